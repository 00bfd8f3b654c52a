#pragma once

#include "print/FormQROfficial.h"

#include <QHash>
#include <QSet>

class TDatabase;

// The financial statements of the current edition of the statutory forms (Order 66n of the
// Ministry of Finance as last amended): the base of the balance sheet "F1" (form 0710001) and
// of the profit and loss statement "F2N" (form 0710002). What both print:
// - the code block: "Форма по ОКУД", "Дата (число, месяц, год)" with the reporting date,
//   "Организация" with ОКПО, "Идентификационный номер налогоплательщика" with ИНН, "Вид
//   экономической деятельности" with ОКВЭД 2, "Организационно-правовая форма / форма
//   собственности" with ОКОПФ / ОКФС, "Единица измерения" with ОКЕИ;
// - the table: "Пояснения" (left empty for the numbers of the explanations written by hand),
//   the row name, the form's four-digit line code and the value columns, the titles heading
//   every page and no column numbers;
// - the template's chapters as section headings above their first rows;
// - figures the form subtracts in parentheses: a row that enters the form's totals with a minus
//   (an expense, own shares bought back) and every negative result (a loss) print in
//   parentheses without a sign, as the order prescribes;
// - the signature of the head only (the edition no longer has the chief accountant's line),
//   "(подпись)" and "(расшифровка подписи)" under the lines, and the date of signing.
// The sheet's builder fills the codes (LOKONH takes ОКВЭД 2, LOKOPF and LOKFS), RepDate1,
// RepDate2 and the rows the totals subtract. GUI thread only.
class TQRFormStatement : public TFormQROfficial
{
    Q_OBJECT
public:
    static TQROfficialLayout StatementLayout();

    QString BranchCodeField() const override { return QStringLiteral("OKVED2"); }

    // The first day the figures cover: the start of the year for a template whose figures
    // accumulate from the start of the year, otherwise the period's first day.
    QDate RepDate1;
    // Rows (ROW_ID) whose figures the form's totals subtract.
    QSet<qint64> SubtractedRows;

    // A figure as the form prints it: `text` is the display text of the stored value;
    // `subtracted` says the totals subtract the row. The sign goes into parentheses:
    // "-1 234" gives "(1 234)", a subtracted "1 234" gives "(1 234)", a subtracted "-1 234"
    // gives "1 234"; zeros, empty and non-numeric texts stay as they are.
    static QString StatementFigure(const QString &text, bool subtracted);

    // One element of a total: the computed row, a row it sums and the factor.
    struct TTotalElement
    {
        qint64 Total = 0;
        qint64 Row = 0;
        double Factor = 1;
    };
    // The rows whose figures the totals subtract, from the template's calculating conditions
    // of the row kind in their order: a row counts with the sign it has in the first total that
    // sums it, times that total's own sign, up to a total no other sums ("2411" adds into
    // "2410", which "2400" subtracts: both are subtracted).
    static QSet<qint64> SubtractedRowsOf(const QList<TTotalElement> &elements);
    // The elements of a template's totals valid in a period: its calculating conditions of
    // the row kind, in the order the calculation takes them.
    static QList<TTotalElement> TotalElementsOf(
        TDatabase *db, const QVariant &report, const QDate &first, const QDate &last);
    // The first day the figures cover: the start of the year when they accumulate.
    static QDate FiguresFrom(bool increasing, const QDate &first, const QDate &last);

    // The heading of the period under the title and the titles of the value columns, for
    // figures from `first` to `last`.
    virtual QString PeriodCaption(const QDate &first, const QDate &last) const = 0;
    virtual QStringList ValueHeadings(const QDate &first, const QDate &last) const = 0;

    // The table as the form prints it: "Пояснения", the dated columns, the period heading,
    // the line codes, the sides before their first rows and the figures in parentheses.
    void AdaptTable(TReportTable &table) const override;

    TQRLabel *LOKOPF = nullptr;
    TQRLabel *LOKFS = nullptr;
    TQRLabel *LINN = nullptr;
    TQRLabel *LChiefLine = nullptr; // the line of the name under the signature
    TQRLabel *LSignDate = nullptr;
    TQRBand *SideBand = nullptr;    // "АКТИВ" / "ПАССИВ" on the balance
    TQRBand *ChapterBand = nullptr; // the section heading
    TQRLabel *LSide = nullptr;
    TQRLabel *LChapter = nullptr;

protected:
    TQRFormStatement(const TQRSheetGeometry &geometry, const TQROfficialLayout &layout, QObject *parent);
    void FormQRListBeforePrint(bool &printReport) override;
    // The side heading due before a row with this form code when the previous row's side was
    // `previous` (empty: none); the balance names its sides, other forms have none.
    virtual QString SideOfRow(const QString &code, const QString &previous) const;
    QVariant CurrentRow() const;
    // Places a line of text under the code block and returns its bottom (mm in the title band).
    TQRLabel *AddTitleText(const QString &name, const QString &text, double top, double left,
        double width, bool underline = false);

private:
    TQRBand *AddHeadingBand(const QString &name, TQRLabel **label);
    void BuildSignatures();
    QHash<qint64, QString> m_sides;
    QHash<qint64, QString> m_chapters;
};
