/*
 * Turns the failures of a report check into a printed list grouped by formula. The constructor
 * adds its own bands and columns to the common sheet and gives it an in-memory record source that
 * starts empty. OpenCheck refills that source and has to run before the sheet is printed; the
 * bands then read the records by field name. The source is shared: the base class owns it, while
 * this class keeps a plain pointer to fill and count it.
 */
#include "print/FormErrorLog.h"

#include "components/db/Database.h"
#include "components/rProgressDlg.h"
#include "model/ReportOperations.h"
#include "print/MemoryDataSource.h"
#include "print/QRDBText.h"
#include "print/QRExpr.h"
#include "print/QRLabel.h"
#include "print/QRSysData.h"

namespace {

// Left and Width place the column's header label; the detail cell starts at the same Left but is 1
// mm narrower, which keeps right-aligned numbers off the next rule.
struct TErrorColumn
{
    double Left, Width;
    const char *Title;
};

// Строка, Столбец, Введено, Вычислено, Разница (mm from the left margin).
const TErrorColumn kColumns[] = { { 1.1, 28.8, "Строка" }, { 30.7, 28.8, "Столбец" },
    { 60.6, 35.2, "Введено" }, { 96.6, 34.9, "Вычислено" }, { 132.6, 34.4, "Разница" } };
// The outer rules stand just outside the texts: the first column starts at 1.1 and the last ends
// at 132.6 + 34.4 = 167.0. The usable width is 210 - 20 - 15 = 175 mm, so the table fits.
constexpr double kTableLeft = 0.6;
constexpr double kTableRight = 167.4;
const QString kNumberMask = QStringLiteral("#,##0.00");

// The table's rules on a band: the outer ones always, the ones between the columns where the
// band prints in columns (a formula or a recommendation runs across them).
void addRules(TQRBand *band, bool top, bool bottom, bool inner = true)
{
    // With inner set, the rules stand at 0.6, 30.2, 60.1, 96.1, 132.1 and 167.4. The loop starts
    // at 1 because the first column's left rule is the table's edge.
    QList<double> xs { kTableLeft };
    if (inner)
        for (int i = 1; i < 5; ++i)
            xs << kColumns[i].Left - 0.5;
    xs << kTableRight;
    for (double x : xs) {
        auto *rule = new TQRLabel(band);
        // A label of zero width with only its left side framed serves as a vertical line; running
        // the frame to the band's bottom keeps it whole when a wrapped text stretches the band.
        rule->setGeometry(x, 0, 0, band->Height);
        rule->Frame.DrawLeft = true;
        rule->FrameToBandBottom = true;
    }
    if (top || bottom) {
        auto *line = new TQRLabel(band);
        line->setGeometry(kTableLeft, 0, kTableRight - kTableLeft, band->Height);
        line->Frame.DrawTop = top;
        line->Frame.DrawBottom = bottom;
        line->FrameToBandBottom = true;
    }
}

} // namespace

TFormErrorLog::TFormErrorLog(TDatabase *database, QObject *parent)
    : TFormQRList(parent)
{
    setObjectName(QStringLiteral("FormErrorLog"));
    Page.TopMargin = 10;
    Page.BottomMargin = 10;
    Page.LeftMargin = 20;
    Page.RightMargin = 15;
    // The base class arranged its controls for its own right margin of 10 mm, so the layout is
    // repeated for the new width.
    ArrangeBands(Page.usableWidth());

    m_database = database;
    auto failures = std::make_unique<TMemoryDataSource>(QStringList { QStringLiteral("SUM1"),
        QStringLiteral("SUM2"), QStringLiteral("DESCRIPT"), QStringLiteral("FORMULA"),
        QStringLiteral("ROWNUM"), QStringLiteral("COLNUM"), QStringLiteral("ROWTEXT") });
    // SetRecords takes the ownership, so this pointer holds only as long as the sheet keeps these
    // records: no other source may be set later.
    m_failures = failures.get();
    SetRecords(std::move(failures));

    // These placements must follow ArrangeBands, which spreads the footer over the full page
    // width. Here the rule spans the table and the time ends at its right edge.
    LFooterRule->setGeometry(kTableLeft, 0, kTableRight - kTableLeft, 0.5);
    PrintedAt->setGeometry(kTableRight - 45, 1, 45, 4);
    TitleBand->Height = 22;
    LName->setGeometry(0, 7, Page.usableWidth(), 13);

    ColumnHeaderBand->Height = 6;
    ColumnHeaderBand->setFont(ArialFont(10));
    for (const TErrorColumn &c : kColumns) {
        auto *l = new TQRLabel(ColumnHeaderBand, QString::fromUtf8(c.Title));
        l->setGeometry(c.Left, 1, c.Width, 4.5);
        l->Alignment = Qt::AlignHCenter;
    }
    addRules(ColumnHeaderBand, true, true);

    FormulaBand = addBand(rbGroupHeader, QStringLiteral("FormulaBand"));
    // Nothing here sorts the records: they print in the order the check returns them, so a formula
    // gets a single heading only if its failures come together.
    FormulaBand->setExpression(QStringLiteral("FORMULA"));
    FormulaBand->Height = 6;
    auto *formulaCaption = new TQRLabel(FormulaBand, QStringLiteral("Формула:"));
    formulaCaption->setObjectName(QStringLiteral("LFormula"));
    formulaCaption->setFont(ArialFont(10, true));
    formulaCaption->setGeometry(1.1, 1, 28, 4.5);
    auto *formula = new TQRDBText(FormulaBand, QStringLiteral("FORMULA"));
    formula->setObjectName(QStringLiteral("QRDBTextFormula"));
    formula->setGeometry(30.7, 1, kTableRight - 31.5, 4.5);
    formula->AutoStretch = true;
    formula->WordWrap = true;
    // No bottom line is needed, as the detail row that follows draws its own top line.
    addRules(FormulaBand, true, false, false);

    RecommendationsBand = addChildBand(FormulaBand, QStringLiteral("RecommendationsBand"));
    RecommendationsBand->Height = 5.5;
    auto *descCaption = new TQRLabel(RecommendationsBand, QStringLiteral("Рекомендации:"));
    descCaption->setObjectName(QStringLiteral("LDescript"));
    descCaption->setFont(ArialFont(10, false, true));
    descCaption->setGeometry(1.1, 0.5, 28, 4.5);
    auto *desc = new TQRDBText(RecommendationsBand, QStringLiteral("DESCRIPT"));
    desc->setObjectName(QStringLiteral("QRDBTextDescript"));
    desc->setFont(ArialFont(10, false, true));
    desc->setGeometry(30.7, 0.5, kTableRight - 31.5, 4.5);
    desc->AutoStretch = true;
    desc->WordWrap = true;
    addRules(RecommendationsBand, false, false, false);
    RecommendationsBand->BeforePrint
        = [this](TQRBand *, bool &printBand) { RecommendationsBandBeforePrint(printBand); };

    DetailBand->Height = 5.5;
    auto field = [this](const QString &name, int column, Qt::Alignment align) {
        auto *t = new TQRDBText(DetailBand, name);
        t->setObjectName(QStringLiteral("QRDBText") + name);
        t->setFont(ArialFont(10));
        t->setGeometry(kColumns[column].Left, 0.5, kColumns[column].Width - 1, 4.5);
        t->Alignment = align;
        return t;
    };
    // The row's number with the form's line code beside it, as the formula names it.
    field(QStringLiteral("ROWTEXT"), 0, Qt::AlignHCenter)->setObjectName(QStringLiteral("QRDBTextROWNUM"));
    field(QStringLiteral("COLNUM"), 1, Qt::AlignHCenter);
    field(QStringLiteral("SUM1"), 2, Qt::AlignRight)->Mask = kNumberMask;
    field(QStringLiteral("SUM2"), 3, Qt::AlignRight)->Mask = kNumberMask;
    QRExprDiff = new TQRExpr(DetailBand, QStringLiteral("SUM1-SUM2"));
    QRExprDiff->setObjectName(QStringLiteral("QRExprDiff"));
    QRExprDiff->Mask = kNumberMask;
    QRExprDiff->setGeometry(kColumns[4].Left, 0.5, kColumns[4].Width - 1, 4.5);
    QRExprDiff->Alignment = Qt::AlignRight;
    addRules(DetailBand, true, true);

    SummaryBand->Height = 9;
    auto *total = new TQRLabel(SummaryBand, QStringLiteral("Всего ошибок:"));
    total->setObjectName(QStringLiteral("LTotal"));
    total->setFont(ArialFont(10, true));
    total->setGeometry(96.6, 3, 34.9, 4.5);
    total->Alignment = Qt::AlignRight;
    QRExprCount = new TQRExpr(SummaryBand, QStringLiteral("COUNT"));
    QRExprCount->setObjectName(QStringLiteral("QRExprCount"));
    QRExprCount->setFont(ArialFont(10, true));
    QRExprCount->setGeometry(kColumns[4].Left, 3, kColumns[4].Width - 1, 4.5);
    QRExprCount->Alignment = Qt::AlignRight;
}

TFormErrorLog::~TFormErrorLog() = default;

// Counts the records on hand, so it gives 0 before the first check and after an OpenCheck that
// threw.
int TFormErrorLog::ErrorCount() const
{
    return m_failures->recordCount();
}

bool TFormErrorLog::OpenCheck(const QVariant &dataId)
{
    m_failures->clear();
    if (!m_database)
        throw EDatabaseError(QStringLiteral("Для проверки отчета не задана база данных."));
    if (dataId.isNull())
        throw EDatabaseError(QStringLiteral("Не выбран отчет для проверки."));
    // With an attachment, the check's calls run under a progress message; without one, run stays
    // empty and is passed on like that.
    TServerRun run;
    if (m_database->Attachment())
        run = [this](const std::function<void()> &call) {
            RunWithProgress(m_database->Attachment(), QStringLiteral("Идет проверка отчета..."), call);
        };
    // The values must keep the order of the field names given in the constructor. ROWTEXT, the
    // last one, is "12 (010)" for row 12 with line code 010 and plain "12" without a code.
    for (const ReportOps::TCheckFailure &f : ReportOps::CheckEntry(*m_database, dataId.toInt(), run))
        m_failures->appendRecord({ f.Sum1, f.Sum2, f.Descript, f.Formula, f.RowNum, f.ColNum,
            f.RowCode.isEmpty() ? QString::number(f.RowNum)
                                : QStringLiteral("%1 (%2)").arg(f.RowNum).arg(f.RowCode) });
    // Appending may leave the position elsewhere, and printing has to start from the first
    // failure.
    m_failures->first();
    return ErrorCount() > 0;
}

void TFormErrorLog::RecommendationsBandBeforePrint(bool &printBand)
{
    const TReportDataSource *data = dataSource();
    printBand = data && !data->fieldText(QStringLiteral("DESCRIPT")).isEmpty();
}
