/*
 * Lays out the balance sheet on the official form and fills in what depends on the date and the
 * table. The constructor adds the address line, the signing date and two heading bands whose
 * handlers look up the current row in m_sides and m_chapters. The before-print step runs the base
 * class first, then adjusts its captions and rebuilds both maps from Table. The maps must be
 * complete before the first row prints, since the bands only read them.
 */
#include "print/QRForm1.h"

#include "model/LongDateGenitive.h"
#include "print/QRLabel.h"
#include "print/ReportDataSource.h"
#include "print/ReportTable.h"

namespace {

constexpr double kHeadingHeight = 5.5;

// The side of the balance a row's form code belongs to: codes 11xx, 12xx and 16xx are assets,
// 13xx, 14xx, 15xx and 17xx liabilities; empty when the code says nothing.
QString SideOfCode(const QString &code)
{
    if (code.size() != 4 || !code.startsWith(QLatin1Char('1')))
        return QString();
    // A character outside Latin-1 converts to 0 here and so falls to the default.
    switch (code.at(1).toLatin1()) {
    case '1': case '2': case '6': return QStringLiteral("АКТИВ");
    case '3': case '4': case '5': case '7': return QStringLiteral("ПАССИВ");
    default: return QString();
    }
}

} // namespace

// Static, as is SheetLayout(), because the constructor passes the results to the base class before
// this object's own members exist.
TQRSheetGeometry TQRForm1::SheetGeometry()
{
    TQRSheetGeometry g;
    g.NameWidth = 86.0;
    g.NumWidth = 14.0;
    g.ValueWidths = { 26.6, 26.6, 26.6 };
    return g;
}

TQROfficialLayout TQRForm1::SheetLayout()
{
    TQROfficialLayout layout;
    // The box names are the link to the before-print step, which writes day, month and year by
    // them in this order. The shares add up to 1, the largest going to the four-digit year.
    layout.AfterFormCode << TQRCodeRow({}, {}, QStringLiteral("Дата (число, месяц, год)"),
        { QStringLiteral("QRLabel8"), QStringLiteral("QRLabel9"), QStringLiteral("QRLabel10") }, {},
        { 0.3, 0.3, 0.4 });
    layout.AfterOwner << TQRCodeRow({}, QStringLiteral("Идентификационный номер налогоплательщика"),
        QStringLiteral("ИНН"), { QStringLiteral("LINN") });
    layout.BranchCaption = QStringLiteral("Вид экономической деятельности");
    layout.BranchCode = QStringLiteral("по ОКВЭД 2");
    layout.AfterBranch << TQRCodeRow({},
        QStringLiteral("Организационно-правовая форма / форма собственности"),
        QStringLiteral("по ОКОПФ / ОКФС"), { QStringLiteral("LOKOPF"), QStringLiteral("LOKFS") });
    layout.UnitCode = QStringLiteral("по ОКЕИ");
    layout.ControlSum = false;
    return layout;
}

TQRForm1::TQRForm1(QObject *parent)
    : TFormQROfficial(SheetGeometry(), SheetLayout(), parent)
{
    setObjectName(QStringLiteral("QRForm1"));
    LINN = Label(QStringLiteral("LINN"));
    // A taxpayer number has up to twelve digits: the box is as wide as the code boxes allow.
    LINN->setFont(ArialFont(8));
    // The address line under the code block.
    const double addressTop = TitleBand1->Height - 1;
    auto *addressCaption = new TQRLabel(TitleBand1, QStringLiteral("Местонахождение (адрес)"));
    addressCaption->setObjectName(QStringLiteral("LabelAddress"));
    addressCaption->setFont(TimesFont(9));
    addressCaption->setGeometry(0, addressTop + 0.5, 40, 4.5);
    LAddress = new TQRLabel(TitleBand1);
    LAddress->setObjectName(QStringLiteral("LAddress"));
    LAddress->setFont(TimesFont(9));
    LAddress->setGeometry(40, addressTop + 0.5, TableWidth() - 40, 4.5);
    LAddress->WordWrap = false;
    LAddress->Frame.DrawBottom = true;
    LAddress->Frame.Width = 0.5;
    // addressTop is one less than the old height, so the band grows by 7 and the address line fits
    // inside it.
    TitleBand1->Height = addressTop + 8;
    SideBand = AddHeadingBand(QStringLiteral("SideBand"), &LSide, true, 10);
    ChapterBand = AddHeadingBand(QStringLiteral("ChapterBand"), &LChapter, true, 10);
    // A row without an entry gives an empty string, which keeps the band from printing. This is
    // how a band asked before each row shows up only at a change of side.
    SideBand->BeforePrint = [this](TQRBand *, bool &printBand) {
        const QString side = m_sides.value(CurrentRow().toLongLong());
        LSide->Caption = side;
        printBand = !side.isEmpty();
    };
    ChapterBand->BeforePrint = [this](TQRBand *, bool &printBand) {
        const QString chapter = m_chapters.value(CurrentRow().toLongLong());
        LChapter->Caption = chapter;
        printBand = !chapter.isEmpty();
    };

    // The date of signing, filled in by hand, under the signatures.
    SummaryBand1->Height += 8;
    // The band has already grown by 8, so the label starts 1 below the old bottom edge and stays
    // clear of what was there.
    LSignDate = new TQRLabel(SummaryBand1, QStringLiteral("«____» ________________ 20___ г."));
    LSignDate->setObjectName(QStringLiteral("LSignDate"));
    LSignDate->setGeometry(0, SummaryBand1->Height - 7, 80, 5);
}

TQRBand *TQRForm1::AddHeadingBand(const QString &name, TQRLabel **label, bool bold, double size)
{
    // A group header whose group is the row itself: it is asked before every row and prints
    // only where a heading is due.
    TQRBand *band = addBand(rbGroupHeader, name);
    band->setExpression(QStringLiteral("ROW"));
    band->Height = kHeadingHeight;
    // The heading stays within the first column, from 0.8 to edges.at(1) - 0.8, while the lines at
    // every edge carry the table's columns through the band.
    const QList<double> edges = ColumnEdges();
    *label = new TQRLabel(band);
    (*label)->setObjectName(name == QLatin1String("SideBand") ? QStringLiteral("LSide") : QStringLiteral("LChapter"));
    (*label)->setFont(TimesFont(size, bold));
    (*label)->setGeometry(0.8, 0.6, edges.at(1) - 1.6, kHeadingHeight - 1);
    (*label)->Alignment = Qt::AlignHCenter;
    for (double x : edges)
        AddRule(band, x);
    AddHLine(band, 0, edges.constLast(), false);
    return band;
}

// Without a data source or a ROW field the result is null, which the callers convert to 0 and look
// up like any other row.
QVariant TQRForm1::CurrentRow() const
{
    const TReportDataSource *data = dataSource();
    return data && data->hasField(QStringLiteral("ROW")) ? data->fieldValue(QStringLiteral("ROW"))
                                                         : QVariant();
}

// The second and third dates are the ends of the two preceding years, whatever the day of d: 30
// June 2024 gives 30 June 2024, 31 December 2023 and 31 December 2022.
QStringList TQRForm1::ColumnHeadings(const QDate &d)
{
    if (!d.isValid())
        return {};
    return { QStringLiteral("На ") + LongDateGenitive(d),
        QStringLiteral("На ") + LongDateGenitive(QDate(d.year() - 1, 12, 31)),
        QStringLiteral("На ") + LongDateGenitive(QDate(d.year() - 2, 12, 31)) };
}

void TQRForm1::FormQRListBeforePrint(bool &printReport)
{
    // The base step must come first, because the lines below overwrite or extend captions such as
    // LSOEI and LUnit.
    TFormQROfficial::FormQRListBeforePrint(printReport);
    LFormCode->Caption = QStringLiteral("Форма по ОКУД");
    LOKONH->Caption.clear();
    LPurpose->Caption.clear();
    // The unit's code by OKEI has three digits.
    bool numeric = false;
    const int okei = LSOEI->Caption.toInt(&numeric);
    // Pads with zeros, so 6 becomes "006" and 383 stays as it is; text that is not a number is
    // left alone.
    if (numeric)
        LSOEI->Caption = QStringLiteral("%1").arg(okei, 3, 10, QLatin1Char('0'));
    if (!LUnit->Caption.isEmpty())
        LUnit->Caption = QStringLiteral("в ") + LUnit->Caption;

    const QDate d = RepDate2;
    if (d.isValid()) {
        Label(QStringLiteral("QRLabel8"))->Caption = QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'));
        Label(QStringLiteral("QRLabel9"))->Caption = QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'));
        Label(QStringLiteral("QRLabel10"))->Caption = QString::number(d.year());
        LPeriod->Caption = QStringLiteral("на ") + LongDateGenitive(d);
        const QStringList headings = ColumnHeadings(d);
        for (int i = 0; i < headings.size(); ++i)
            if (TQRLabel *title = Label(QStringLiteral("LNameColN%1").arg(i + 1)))
                title->Caption = headings.at(i);
    }
    // Columns numbered across the form: name 1, code 2, values 3 to 5.
    for (int i = 1; i <= 3; ++i)
        if (TQRLabel *number = Label(QStringLiteral("LNumColN%1").arg(i)))
            number->Caption = QString::number(i + 2);

    // Section headings from the template's chapters, and the sides from the row codes.
    m_sides.clear();
    // Both maps are emptied before the check for a table, so a repeated run keeps no headings from
    // an earlier one and a sheet without a table prints none.
    m_chapters.clear();
    if (!Table)
        return;
    QString pendingChapter;
    // Empty at the start, so the first row differs from it and gets a side heading.
    QString side;
    for (const TReportTableRow &r : Table->Rows) {
        // A chapter row only leaves its name for the next ordinary row. Of two chapters in a row
        // the later name wins, and one at the end of the table heads nothing.
        if (r.RowKind == TReportTableRow::Chapter) {
            pendingChapter = r.Name;
            continue;
        }
        // The key must match the ROW field of the printed records; both sides convert to a 64-bit
        // integer before they are compared.
        const qint64 row = r.RowId.toLongLong();
        QString rowSide = SideOfCode(r.RowCode);
        // A code that names no side takes the side of the row above, or the assets when there is
        // none. Codes 1110, blank, 1310 put "АКТИВ" above the first row and "ПАССИВ" above the
        // third, with nothing above the second.
        if (rowSide.isEmpty())
            rowSide = side.isEmpty() ? QStringLiteral("АКТИВ") : side;
        if (rowSide != side)
            m_sides.insert(row, rowSide);
        side = rowSide;
        if (!pendingChapter.isEmpty())
            m_chapters.insert(row, pendingChapter);
        // Cleared after each ordinary row, so the chapter heads only the first row below it.
        pendingChapter.clear();
    }
}
