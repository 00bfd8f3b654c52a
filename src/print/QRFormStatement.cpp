/*
 * Prepares the common parts of the financial statements twice over: as labels and bands for the
 * printed sheet, and as a changed TReportTable in AdaptTable. The constructor adds the heading
 * bands and wraps the value columns' print handlers; FormQRListBeforePrint then fills the captions
 * and the maps from row id to heading that those bands consult row by row. A derived form supplies
 * the period texts and, if it has them, the sides. RepDate1, RepDate2 and SubtractedRows must be
 * set before printing starts, since the handlers read them as the rows go by.
 */
#include "print/QRFormStatement.h"

#include "print/QRDBText.h"
#include "print/QRLabel.h"
#include "print/ReportDataSource.h"
#include "print/ReportTable.h"

#include "components/db/Field.h"
#include "components/db/Query.h"

namespace {

// Height of a side or chapter heading before stretching; its label takes 1 mm less and starts at
// 0.6, which leaves 0.4 below it.
constexpr double kHeadingHeight = 5.5;

} // namespace

// The box names given here are looked up by the constructor and by FormQRListBeforePrint, so both
// depend on their spelling. A derived form that passes its own layout has to keep LINN, LOKOPF,
// LOKFS and the three date boxes.
TQROfficialLayout TQRFormStatement::StatementLayout()
{
    TQROfficialLayout layout;
    // The date boxes: day, month, year (formerly QRLabel8, QRLabel9, QRLabel10).
    layout.AfterFormCode << TQRCodeRow({}, {}, QStringLiteral("Дата (число, месяц, год)"),
        { QStringLiteral("LDateDay"), QStringLiteral("LDateMonth"), QStringLiteral("LDateYear") }, {},
        { 0.3, 0.3, 0.4 });
    layout.AfterOwner << TQRCodeRow({}, QStringLiteral("Идентификационный номер налогоплательщика"),
        QStringLiteral("ИНН"), { QStringLiteral("LINN") });
    layout.BranchCaption = QStringLiteral("Вид экономической деятельности");
    layout.BranchCode = QStringLiteral("по ОКВЭД 2");
    layout.AfterBranch << TQRCodeRow({},
        QStringLiteral("Организационно-правовая форма / форма собственности"),
        QStringLiteral("по ОКОПФ / ОКФС"), { QStringLiteral("LOKOPF"), QStringLiteral("LOKFS") },
        {}, { 0.6, 0.4 });
    layout.UnitCode = QStringLiteral("по ОКЕИ");
    layout.ControlSum = false;
    return layout;
}

TQRFormStatement::TQRFormStatement(
    const TQRSheetGeometry &geometry, const TQROfficialLayout &layout, QObject *parent)
    : TFormQROfficial(geometry, layout, parent)
{
    LINN = Label(QStringLiteral("LINN"));
    LOKOPF = Label(QStringLiteral("LOKOPF"));
    LOKFS = Label(QStringLiteral("LOKFS"));
    // A taxpayer number has up to twelve digits, an ОКВЭД 2 code eight characters.
    LINN->setFont(ArialFont(8));
    LOKONH->setFont(ArialFont(8));
    // The side band is added before the chapter band, because the generator prints group headers
    // in band order: where both are due at one row, the side stands above the chapter.
    SideBand = AddHeadingBand(QStringLiteral("SideBand"), &LSide);
    ChapterBand = AddHeadingBand(QStringLiteral("ChapterBand"), &LChapter);
    // A row without an entry in m_sides gives an empty string, which suppresses the band. The map
    // has to be filled before the first row prints.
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
    // Walks LValue1, LValue2 and so on until a number is missing, so the columns must be numbered
    // without gaps.
    for (int i = 1; auto *t = findChild<TQRDBText *>(QStringLiteral("LValue%1").arg(i)); ++i) {
        // The handler already installed is kept and called first, so StatementFigure works on the
        // text that handler leaves. Assigning OnPrint without it would lose the base's formatting.
        auto aligned = t->OnPrint;
        t->OnPrint = [this, aligned](TQRControl *c, QString &text) {
            if (aligned)
                aligned(c, text);
            text = StatementFigure(text, SubtractedRows.contains(CurrentRow().toLongLong()));
        };
    }
    BuildSignatures();
}

// Returns the label itself. With an empty name the label gets no object name and cannot be found
// by name later.
TQRLabel *TQRFormStatement::AddTitleText(
    const QString &name, const QString &text, double top, double left, double width, bool underline)
{
    auto *l = new TQRLabel(TitleBand, text);
    if (!name.isEmpty())
        l->setObjectName(name);
    l->setFont(TimesFont(9));
    l->setGeometry(left, top, width, 4.5);
    l->WordWrap = false;
    if (underline) {
        l->Frame.DrawBottom = true;
        l->Frame.Width = 0.5;
    }
    return l;
}

// Reuses the base's labels for the head and adds the rest. The three parts stand side by side: the
// title from 0 to 30, the signature line from 32 to 72 and the name from 76 to 136.
void TQRFormStatement::BuildSignatures()
{
    // "Руководитель ______ ______" with "(подпись)" and "(расшифровка подписи)" under the lines;
    // the chief accountant's line of the older forms is not printed.
    for (const char *name : { "LMainAcc", "LMainAccLine", "LMainAccHint", "LMainAccName" })
        if (TQRLabel *l = Label(QString::fromLatin1(name)))
            l->Enabled = false;
    const double top = 8;
    LChief->setGeometry(0, top, 30, 5);
    if (TQRLabel *line = Label(QStringLiteral("LChiefLine")))
        line->setGeometry(32, top, 40, 5);
    if (TQRLabel *hint = Label(QStringLiteral("LChiefHint")))
        hint->setGeometry(32, top + 5.3, 40, 3);
    LChiefLine = Label(QStringLiteral("LChiefLine"));
    auto *nameLine = new TQRLabel(SummaryBand);
    nameLine->setObjectName(QStringLiteral("LChiefNameLine"));
    nameLine->setGeometry(76, top, 60, 5);
    nameLine->Frame.DrawBottom = true;
    nameLine->Frame.Width = 0.5;
    auto *nameHint = new TQRLabel(SummaryBand, QStringLiteral("(расшифровка подписи)"));
    nameHint->setObjectName(QStringLiteral("LChiefNameHint"));
    nameHint->setFont(ArialFont(6));
    nameHint->setGeometry(76, top + 5.3, 60, 3);
    nameHint->Alignment = Qt::AlignHCenter;
    // The name lies on the same rectangle as LChiefNameLine, so it prints above that label's
    // bottom frame, and an empty name still leaves a line to write on.
    LChiefName->setGeometry(76, top, 60, 5);
    LChiefName->Alignment = Qt::AlignHCenter;
    LSignDate = new TQRLabel(SummaryBand, QStringLiteral("«____» ________________ 20___ г."));
    LSignDate->setObjectName(QStringLiteral("LSignDate"));
    LSignDate->setGeometry(0, top + 11, 80, 5);
    // Set outright, not added to the base's height: the date ends at top + 16, which leaves 2 mm
    // below it.
    SummaryBand->Height = top + 18;
}

TQRBand *TQRFormStatement::AddHeadingBand(const QString &name, TQRLabel **label)
{
    // A group header whose group is the row itself: it is asked before every row and prints
    // only where a heading is due. The heading stands in the name column.
    TQRBand *band = addBand(rbGroupHeader, name);
    band->setExpression(QStringLiteral("ROW"));
    band->Height = kHeadingHeight;
    const QList<double> edges = ColumnEdges();
    // The name column is looked up because the notes column may stand before it.
    const int nameColumn = NameColumn();
    *label = new TQRLabel(band);
    (*label)->setObjectName(name == QLatin1String("SideBand") ? QStringLiteral("LSide") : QStringLiteral("LChapter"));
    (*label)->setFont(TimesFont(10, true));
    (*label)->setGeometry(edges.at(nameColumn) + 0.8, 0.6,
        edges.at(nameColumn + 1) - edges.at(nameColumn) - 1.6, kHeadingHeight - 1);
    (*label)->Alignment = Qt::AlignHCenter;
    (*label)->WordWrap = true;
    (*label)->AutoStretch = true;
    // The vertical rules are drawn through the heading too, so the table's column lines are not
    // interrupted there.
    for (double x : edges)
        AddRule(band, x);
    AddHLine(band, 0, edges.constLast(), false);
    return band;
}

// Without a data source or a ROW field the result is an invalid variant, which the callers turn
// into row 0 by toLongLong.
QVariant TQRFormStatement::CurrentRow() const
{
    const TReportDataSource *data = dataSource();
    return data && data->hasField(QStringLiteral("ROW")) ? data->fieldValue(QStringLiteral("ROW"))
                                                         : QVariant();
}

// With no side for any row, m_sides stays empty and the side band does not print; a form with
// sides overrides this.
QString TQRFormStatement::SideOfRow(const QString &, const QString &) const
{
    return QString();
}

// Takes the sign off, checks that the rest is a plain figure, and puts the sign back as
// parentheses. Any other character returns the text untouched, so "(1 234)" or a word passes
// through as it came.
QString TQRFormStatement::StatementFigure(const QString &text, bool subtracted)
{
    QString digits = text.trimmed();
    if (digits.isEmpty())
        return text;
    bool negative = false;
    // Both the hyphen and the typographic minus U+2212 count as a sign.
    if (digits.startsWith(QLatin1Char('-')) || digits.startsWith(QChar(0x2212))) {
        negative = true;
        digits = digits.mid(1).trimmed();
    }
    // Only plain figures: digits with group separators and the decimal comma.
    bool anyNonZero = false;
    for (const QChar c : digits) {
        if (c.isDigit()) {
            anyNonZero = anyNonZero || c != QLatin1Char('0');
            continue;
        }
        if (!(c.isSpace() || c == QLatin1Char(',') || c == QLatin1Char('.') || c == QChar(0x00A0)
                || c == QChar(0x202F)))
            return text;
    }
    // A zero carries no sign and no parentheses, even in a subtracted row: "-0,00" prints as
    // "0,00".
    if (!anyNonZero)
        return digits;
    // Subtracting turns the sign round, so a negative figure in a subtracted row ends up positive
    // and prints plain.
    if (subtracted)
        negative = !negative;
    return negative ? QLatin1Char('(') + digits + QLatin1Char(')') : digits;
}

// Follows each row upwards from total to total and multiplies the signs on the way. If row 10
// enters 20 with -1 and 20 enters 30 with -1, row 10 comes out positive and is left out, while row
// 20 is subtracted.
QSet<qint64> TQRFormStatement::SubtractedRowsOf(const QList<TTotalElement> &elements)
{
    QHash<qint64, TTotalElement> firstTotal;
    // The first element that names a row wins, so the list must come in calculation order, as
    // TotalElementsOf gives it. Zero factors and rows that sum themselves have no bearing on the
    // sign and are skipped.
    for (const TTotalElement &e : elements)
        if (e.Factor != 0 && e.Row != e.Total && !firstTotal.contains(e.Row))
            firstTotal.insert(e.Row, e);
    QSet<qint64> out;
    for (auto it = firstTotal.cbegin(); it != firstTotal.cend(); ++it) {
        int sign = 1;
        qint64 row = it.key();
        // A cycle (which the calculation refuses) ends the walk where it comes round.
        QSet<qint64> seen;
        while (firstTotal.contains(row) && !seen.contains(row)) {
            seen.insert(row);
            const TTotalElement &e = firstTotal[row];
            if (e.Factor < 0)
                sign = -sign;
            row = e.Total;
        }
        if (sign < 0)
            out.insert(it.key());
    }
    return out;
}

// Takes the enabled calculating conditions that name a row but no column, and returns one entry
// for each row they sum. A condition counts when its dates overlap the period: one that ended on
// 31 December 2024 is left out of a period starting on 1 January 2025, and an empty DATE2 means no
// end. The ORDER BY matters, because SubtractedRowsOf lets the first total decide.
QList<TQRFormStatement::TTotalElement> TQRFormStatement::TotalElementsOf(
    TDatabase *db, const QVariant &report, const QDate &first, const QDate &last)
{
    TQuery q;
    q.SetDatabase(db);
    q.SetSQLText(QStringLiteral(
        "SELECT C.MAINROW, E.SECONDROW, E.FACTOR FROM REPCONDITION C "
        "JOIN CONDREP E ON E.REPCOND = C.RCONDID "
        "WHERE C.REPORT = :REP AND C.CALCULATE = '1' AND C.ENABLED = '1' "
        "AND C.MAINROW IS NOT NULL AND C.MAINCOL IS NULL AND E.SECONDROW > 0 "
        "AND C.DATE1 <= :LAST AND (C.DATE2 IS NULL OR C.DATE2 >= :FIRST) "
        "ORDER BY C.RCONDID, E.CONDREPID"));
    q.ParamByName(QStringLiteral("REP"))->SetValue(report);
    q.ParamByName(QStringLiteral("LAST"))->SetValue(last);
    q.ParamByName(QStringLiteral("FIRST"))->SetValue(first);
    q.Open();
    QList<TTotalElement> out;
    for (; !q.Eof(); q.Next()) {
        TTotalElement e;
        e.Total = q.FieldByName(QStringLiteral("MAINROW"))->AsVariant().toLongLong();
        e.Row = q.FieldByName(QStringLiteral("SECONDROW"))->AsVariant().toLongLong();
        e.Factor = q.FieldByName(QStringLiteral("FACTOR"))->AsFloat();
        out << e;
    }
    q.Close();
    return out;
}

// For accumulating figures, a period from 1 July to 30 September 2025 starts on 1 January 2025.
// Without a valid last day the first day is returned unchanged.
QDate TQRFormStatement::FiguresFrom(bool increasing, const QDate &first, const QDate &last)
{
    return increasing && last.isValid() ? QDate(last.year(), 1, 1) : first;
}

// Runs the base version first and then overrides its headings and rows. The side logic here
// repeats the one in FormQRListBeforePrint, so a change to one belongs in the other as well.
void TQRFormStatement::AdaptTable(TReportTable &table) const
{
    TFormQROfficial::AdaptTable(table);
    table.NotesHeading = QStringLiteral("Пояснения");
    table.Parentheses = true;
    const QDate first = FiguresFrom(table.Increasing, table.PeriodFirst, table.PeriodLast);
    if (table.PeriodLast.isValid()) {
        table.Period = PeriodCaption(first, table.PeriodLast);
        const QStringList headings = ValueHeadings(first, table.PeriodLast);
        for (int i = 0; i < table.Columns.size() && i < headings.size(); ++i)
            table.Columns[i].Heading = headings.at(i);
    }
    QList<TReportTableRow> rows;
    QString side;
    int pendingFrom = -1; // where the chapter heading before a row stands
    for (TReportTableRow r : table.Rows) {
        if (r.RowKind == TReportTableRow::Chapter) {
            pendingFrom = int(rows.size());
            rows << r;
            continue;
        }
        if (r.RowKind == TReportTableRow::Data) {
            const QString rowSide = SideOfRow(r.RowCode, side);
            if (!rowSide.isEmpty() && rowSide != side) {
                TReportTableRow heading;
                heading.RowKind = TReportTableRow::Side;
                heading.Name = rowSide;
                // The side goes above a chapter heading that directly precedes the row: with the
                // chapter at index 5, the side is inserted at 5 and the chapter moves to 6.
                // Without such a chapter it is simply appended.
                rows.insert(pendingFrom >= 0 ? pendingFrom : int(rows.size()), heading);
            }
            // A row without a side leaves the last one in force, so the same side coming back
            // after it gets no second heading.
            if (!rowSide.isEmpty())
                side = rowSide;
            r.Subtracted = SubtractedRows.contains(r.RowId.toLongLong());
        }
        pendingFrom = -1;
        rows << r;
    }
    table.Rows = rows;
}

// Runs after the base handler so that its captions are the ones printed.
void TQRFormStatement::FormQRListBeforePrint(bool &printReport)
{
    TFormQROfficial::FormQRListBeforePrint(printReport);
    LFormCode->Caption = QStringLiteral("Форма по ОКУД");
    LPurpose->Caption.clear();
    // The unit's code by OKEI has three digits.
    bool numeric = false;
    // Pads a numeric code with zeros, so "6" becomes "006"; a code that is not a number stays as
    // it is.
    const int okei = LSOEI->Caption.toInt(&numeric);
    if (numeric)
        LSOEI->Caption = QStringLiteral("%1").arg(okei, 3, 10, QLatin1Char('0'));
    // The prefix check keeps a unit that already begins with "в " from getting it twice.
    if (!LUnit->Caption.isEmpty() && !LUnit->Caption.startsWith(QStringLiteral("в ")))
        LUnit->Caption = QStringLiteral("в ") + LUnit->Caption;

    const QDate d = RepDate2;
    if (d.isValid()) {
        Label(QStringLiteral("LDateDay"))->Caption = QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'));
        Label(QStringLiteral("LDateMonth"))->Caption = QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'));
        Label(QStringLiteral("LDateYear"))->Caption = QString::number(d.year());
        // Without a valid RepDate1 the figures are taken to start on 1 January of the reporting
        // year.
        const QDate first = RepDate1.isValid() ? RepDate1 : QDate(d.year(), 1, 1);
        LPeriod->Caption = PeriodCaption(first, d);
        const QStringList headings = ValueHeadings(first, d);
        for (int i = 0; i < headings.size(); ++i)
            if (TQRLabel *title = Label(QStringLiteral("LTitleValue%1").arg(i + 1)))
                title->Caption = headings.at(i);
    }

    // Section headings from the template's chapters, and the sides from the row codes.
    m_sides.clear();
    // Both maps are rebuilt on each printing, so headings of a previous table do not linger.
    m_chapters.clear();
    if (!Table)
        return;
    QString pendingChapter;
    QString side;
    for (const TReportTableRow &r : Table->Rows) {
        if (r.RowKind == TReportTableRow::Chapter) {
            // A chapter waits here for the next data row, because the band can be hung only on a
            // row that prints; if two chapters follow each other, the later one is kept.
            pendingChapter = r.Name;
            continue;
        }
        if (r.RowKind != TReportTableRow::Data)
            continue;
        // The key must equal the ROW value of the same record in the data source, since the
        // heading bands look it up through CurrentRow.
        const qint64 row = r.RowId.toLongLong();
        const QString rowSide = SideOfRow(r.RowCode, side);
        if (!rowSide.isEmpty() && rowSide != side)
            m_sides.insert(row, rowSide);
        if (!rowSide.isEmpty())
            side = rowSide;
        if (!pendingChapter.isEmpty())
            m_chapters.insert(row, pendingChapter);
        pendingChapter.clear();
    }
}
