/*
 * Builds the budget expenses sheet on the shared official form. The static functions give the base
 * constructor its column widths and code block, then the constructor renumbers the columns and
 * adds a note below the signatures. Row names arrive as "name//code", and while the rows print one
 * half goes to the name column and the other to the indicator column. The date captions are
 * written just before printing from RepDate2, which has to be set by then.
 */
#include "print/QRForm2_2.h"

#include "model/LongDateGenitive.h"
#include "print/QRDBText.h"
#include "print/QRLabel.h"
#include "print/ReportDataSource.h"

TQRSheetGeometry TQRForm2_2::SheetGeometry()
{
    TQRSheetGeometry g;
    g.NameWidth = 84.4;
    g.CodeWidth = 18.5;
    g.NumWidth = 9.0;
    g.ValueWidths = { 21.4, 20.6, 20.6 };
    return g;
}

// The box names are the keys by which FormQRListBeforePrint finds the labels, so a rename has to
// be made in both places. The day box gets its "01" here and is not written again in this class.
TQROfficialLayout TQRForm2_2::SheetLayout()
{
    TQROfficialLayout layout;
    // The date boxes: day, month, year (formerly QRLabel8, QRLabel9, QRLabel10).
    layout.AfterFormCode << TQRCodeRow({}, {}, QStringLiteral("Дата"),
        { QStringLiteral("LDateDay"), QStringLiteral("LDateMonth"), QStringLiteral("LDateYear") },
        { QStringLiteral("01") }, { 0.3, 0.3, 0.4 })
                         << TQRCodeRow({},
                                QStringLiteral("Периодичность: годовая, на 1 июля и 1 октября"),
                                QStringLiteral("по ОКУД"), { QString() }, { QStringLiteral("28") });
    layout.AfterOwner
        << TQRCodeRow({},
               QStringLiteral(
                   "Министерство, ведомство______________________________________________"),
               QStringLiteral("по КВСР"), { QString() })
        << TQRCodeRow({},
               QStringLiteral(
                   "Раздел и подраздел____________________________________________________"),
               QStringLiteral("по КФСР"), { QString() })
        << TQRCodeRow({},
               QStringLiteral(
                   "Целевая статья_______________________________________________________"),
               QStringLiteral("по КЦСР"), { QString() });
    layout.BranchCaption
        = QStringLiteral("Вид расходов________________________________________________________");
    layout.BranchCode = QStringLiteral("по КВР");
    return layout;
}

TQRForm2_2::TQRForm2_2(QObject *parent)
    : TFormQROfficial(SheetGeometry(), SheetLayout(), parent)
{
    setObjectName(QStringLiteral("QRForm2_2"));
    Label(QStringLiteral("LTitleCode"))->Caption = QStringLiteral("Код показателя");
    Label(QStringLiteral("LNumberCode"))->Caption = QStringLiteral("2");
    LNumberRowNo->Caption = QStringLiteral("3");
    if (auto *code = findChild<TQRDBText *>(QStringLiteral("LValueCode"))) {
        // Replaces the cell's own text with the code half of the current record's NAME; without a
        // data source the cell prints empty.
        code->OnPrint = [this](TQRControl *, QString &text) {
            const TReportDataSource *data = dataSource();
            text = data ? IndicatorCode(data->fieldValue(QStringLiteral("NAME")).toString())
                        : QString();
        };
    }

    // The note under the signatures.
    SummaryBand->Height += 14;
    // The 14 mm just added hold the rule and two lines: the lines start at top + 4.5 and top +
    // 8.5, and the second ends at top + 12.5, half a millimetre inside the band.
    const double top = SummaryBand->Height - 13;
    auto *rule = new TQRLabel(SummaryBand, QStringLiteral("____________________________"));
    rule->setObjectName(QStringLiteral("LNoteRule"));
    rule->setFont(TimesFont(9));
    rule->setGeometry(0, top, 60, 4);
    const QStringList lines { QStringLiteral(
                                  "По графе 5 \"Кассовые расходы\" организации и предприятия, "
                                  "получающие финансирование из бюджета, приводят "),
        QStringLiteral("данные по показателям экономической классификации, утвержденным "
                       "вышестоящим распорядителем ассигнований.") };
    for (int i = 0; i < lines.size(); ++i) {
        auto *note = new TQRLabel(SummaryBand, lines.at(i));
        note->setObjectName(QStringLiteral("LNote%1").arg(i + 1));
        note->setFont(TimesFont(9));
        note->setGeometry(0, top + 4.5 + i * 4, TableWidth(), 4);
    }
}

QString TQRForm2_2::RowNamePart(const QString &name)
{
    const qsizetype at = name.indexOf(QStringLiteral("//"));
    return at < 0 ? name : name.left(at);
}

// "Оплата труда//110100" gives "110100"; a longer code is cut to six characters, and a name
// without "//" gives an empty code.
QString TQRForm2_2::IndicatorCode(const QString &name)
{
    const qsizetype at = name.indexOf(QStringLiteral("//"));
    return at < 0 ? QString() : name.mid(at + 2, 6);
}

void TQRForm2_2::LValueNamePrint(QString &value)
{
    value = RowNamePart(value);
}

void TQRForm2_2::FormQRListBeforePrint(bool &printReport)
{
    TFormQROfficial::FormQRListBeforePrint(printReport);
    const QDate d = RepDate2;
    if (!d.isValid())
        return;
    // The form is dated the day after the period: for 31 December 2025 the purpose line says 2025,
    // while the boxes show 01, 01 and 2026. The fixed day "01" fits a period that ends with a
    // month.
    const QDate d1 = d.addDays(1);
    LPurpose->Caption
        = QStringLiteral("Для квартальной бухгалтерской отчетности за %1 г.").arg(d.year());
    Label(QStringLiteral("LDateMonth"))->Caption
        = QStringLiteral("%1").arg(d1.month(), 2, 10, QLatin1Char('0'));
    Label(QStringLiteral("LDateYear"))->Caption = QString::number(d1.year());
    LPeriod->Caption = QStringLiteral("на ") + LongDateGenitive(d1);
    LOKONH->Caption.clear();
}
