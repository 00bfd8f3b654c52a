/*
 * Extends the statement's title band with an address line and an audit block, and supplies the
 * wording that depends on the balance date. The constructor works downwards from the bottom of
 * what the base class placed, moving top past each group, and finally enlarges the band to fit.
 * The overrides derive the caption, the column headings and the side of a row from their arguments
 * alone.
 */
#include "print/QRForm1.h"

#include "model/LongDateGenitive.h"
#include "print/QRLabel.h"

TQRSheetGeometry TQRForm1::SheetGeometry()
{
    // A4 portrait, 180 mm of table between the margins of sheet "2".
    TQRSheetGeometry g;
    // The widths must add up to the table: 16 + 80 + 12 + 3 * 24 = 180. ColumnHeadings returns one
    // heading for each of the three value widths.
    g.NotesWidth = 16.0;
    g.NameWidth = 80.0;
    g.NumWidth = 12.0;
    g.ValueWidths = { 24.0, 24.0, 24.0 };
    g.TitleSize = 9;
    g.NumSize = 9;
    g.ValueSize = 9;
    g.TitlesOnEveryPage = true;
    return g;
}

TQRForm1::TQRForm1(QObject *parent)
    : TQRFormStatement(SheetGeometry(), SheetLayout(), parent)
{
    setObjectName(QStringLiteral("QRForm1"));
    const double w = TableWidth();
    // The two number boxes are 26 mm wide and end at the table's right edge; in a 180 mm table
    // they start at 154.
    const double boxLeft = w - 26;
    // Starts 1 mm inside the band the base built. The steps below add 46.5 mm, so the band ends up
    // 45.5 mm taller than before.
    double top = TitleBand->Height - 1;
    // The address line under the code block.
    AddTitleText(QStringLiteral("LabelAddress"), QStringLiteral("Местонахождение (адрес)"), top + 0.5, 0, 40);
    LAddress = AddTitleText(QStringLiteral("LAddress"), QString(), top + 0.5, 40, w - 40, true);
    top += 8;

    // The audit block: whether the statements are subject to a mandatory audit, and the
    // auditor, as the organisation's card gives them (the sheet's builder fills them in).
    AddTitleText(QStringLiteral("LabelAudit"),
        QStringLiteral("Бухгалтерская отчетность подлежит обязательному аудиту"), top + 0.5, 0, 95);
    auto box = [&](const QString &name, const QString &caption, double x, double y, double width) {
        auto *b = new TQRLabel(TitleBand, caption);
        b->setObjectName(name);
        b->setFont(ArialFont(8));
        b->setGeometry(x, y, width, 5);
        b->Alignment = Qt::AlignCenter;
        b->Frame.setAll(true);
        b->Frame.Width = 0.75;
        return b;
    };
    LAuditYes = box(QStringLiteral("LAuditYes"), QString(), 97, top, 5);
    AddTitleText(QStringLiteral("LabelAuditYes"), QStringLiteral("ДА"), top + 0.5, 103.5, 8);
    LAuditNo = box(QStringLiteral("LAuditNo"), QString(), 113, top, 5);
    AddTitleText(QStringLiteral("LabelAuditNo"), QStringLiteral("НЕТ"), top + 0.5, 119.5, 10);
    top += 7;
    AddTitleText(QStringLiteral("LabelAuditor"),
        QStringLiteral("Наименование аудиторской организации/фамилия, имя, отчество (при наличии) "
                       "индивидуального аудитора"),
        top + 0.5, 0, w);
    top += 5;
    LAuditorName = AddTitleText(QStringLiteral("LAuditorName"), QString(), top + 0.5, 0, w, true);
    top += 6.5;
    // The description takes two lines, at 0.5 and 4.5 mm, with the box and its short caption set
    // midway between them; the next group repeats this pattern.
    AddTitleText(QStringLiteral("LabelAuditorINN"),
        QStringLiteral("Идентификационный номер налогоплательщика аудиторской организации/"),
        top + 0.5, 0, boxLeft - 20);
    AddTitleText(QStringLiteral("LabelAuditorINNTail"), QStringLiteral("индивидуального аудитора"),
        top + 4.5, 0, boxLeft - 20);
    AddTitleText(QStringLiteral("LabelAuditorINNCode"), QStringLiteral("ИНН"), top + 2.5, boxLeft - 19, 18)
        ->Alignment = Qt::AlignRight;
    LAuditorINN = box(QStringLiteral("LAuditorINN"), QString(), boxLeft, top + 2, 26);
    top += 9;
    AddTitleText(QStringLiteral("LabelAuditorOGRN"),
        QStringLiteral("Основной государственный регистрационный номер аудиторской организации/"),
        top + 0.5, 0, boxLeft - 20);
    AddTitleText(QStringLiteral("LabelAuditorOGRNTail"), QStringLiteral("индивидуального аудитора"),
        top + 4.5, 0, boxLeft - 20);
    AddTitleText(QStringLiteral("LabelAuditorOGRNCode"), QStringLiteral("ОГРН/ОГРНИП"), top + 2.5,
        boxLeft - 25, 24)
        ->Alignment = Qt::AlignRight;
    LAuditorOGRN = box(QStringLiteral("LAuditorOGRN"), QString(), boxLeft, top + 2, 26);
    top += 11;
    TitleBand->Height = top;
}

// The comparison dates are the two preceding year ends whatever the month of d: 30 June 2026 gives
// 31 December 2025 and 31 December 2024. An invalid date gives an empty list.
QStringList TQRForm1::ColumnHeadings(const QDate &d)
{
    if (!d.isValid())
        return {};
    return { QStringLiteral("На ") + LongDateGenitive(d),
        QStringLiteral("На ") + LongDateGenitive(QDate(d.year() - 1, 12, 31)),
        QStringLiteral("На ") + LongDateGenitive(QDate(d.year() - 2, 12, 31)) };
}

// For the codes 1250, empty and 1310 in turn, each result passed on as previous, the sides are
// АКТИВ, АКТИВ, ПАССИВ. A five-character code such as 12501 also keeps the previous side, since
// the length must be exactly four.
QString TQRForm1::SideOfRow(const QString &code, const QString &previous) const
{
    // Codes 11xx, 12xx and 16xx are assets, 13xx, 14xx, 15xx and 17xx liabilities; a row
    // whose code says nothing stays on the side before it (the first: assets).
    if (code.size() == 4 && code.startsWith(QLatin1Char('1'))) {
        switch (code.at(1).toLatin1()) {
        case '1': case '2': case '6': return QStringLiteral("АКТИВ");
        case '3': case '4': case '5': case '7': return QStringLiteral("ПАССИВ");
        default: break;
        }
    }
    return previous.isEmpty() ? QStringLiteral("АКТИВ") : previous;
}

// A balance is struck at a date, so the start of the period is ignored.
QString TQRForm1::PeriodCaption(const QDate &, const QDate &last) const
{
    return QStringLiteral("на ") + LongDateGenitive(last);
}

QStringList TQRForm1::ValueHeadings(const QDate &, const QDate &last) const
{
    return ColumnHeadings(last);
}
