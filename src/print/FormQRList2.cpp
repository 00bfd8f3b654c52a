/*
 * Builds a table sheet from a geometry of column widths: titles, column numbers, one detail row
 * per record and signatures, with all of them placed on the same list of column edges. Build makes
 * the controls under fixed names, and the value columns can be bound to fields later. When
 * printing starts, one pass over the records finds the decimals each bound value column needs; the
 * print handlers then pad the values to that count, format the row numbers and add line codes to
 * the names. Title type sizes are fitted just before the titles print.
 */
#include "print/FormQRList2.h"

#include "print/QRDBText.h"
#include "print/QRLabel.h"
#include "print/QRPage.h"
#include "print/ReportDataSource.h"
#include "print/ReportTable.h"

#include "components/db/DisplayFormat.h"
#include "model/RowTitles.h"

#include <QFontMetricsF>
#include <QRegularExpression>

namespace {

// The type size at which every word of a title fits its column (down to 6 pt).
double FittingSize(const TQRLabel *label, double designSize)
{
    // Sizes are tried in half-point steps. Words are measured one by one because the label wraps
    // between them, and the division turns layout units into the millimetres of the label's width.
    // If nothing fits, the loop runs out and 6 is returned for a design size of 10; a blank
    // caption keeps the design size.
    QFont font = label->font();
    const QStringList words
        = label->Caption.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    double size = designSize;
    for (; size > 6; size -= 0.5) {
        font.setPointSizeF(size);
        const QFontMetricsF fm(TQRPage::layoutFont(font));
        double widest = 0;
        for (const QString &w : words)
            widest = std::max(widest, fm.horizontalAdvance(w) / TQRPage::kUnitsPerMm);
        if (widest <= label->Width)
            break;
    }
    return size;
}

constexpr double kPad = 0.8; // text inset from the rules (mm)
constexpr double kRuleWidth = 0.75; // points

} // namespace

TFormQRList2::TFormQRList2(QObject *parent)
    : TFormQRList2(TQRSheetGeometry(), parent)
{ }

TFormQRList2::TFormQRList2(const QString &code, const TQRSheetGeometry &geometry, QObject *parent)
    : TFormQRList2(geometry, parent)
{
    // The constructor called first has already built the sheet and named it FormQRList2, so the
    // code can only rename it here: code "7" gives "FormQRList7".
    m_code = code;
    setObjectName(QStringLiteral("FormQRList") + code);
}

TFormQRList2::TFormQRList2(const TQRSheetGeometry &geometry, QObject *parent)
    : TFormQRList(parent)
    , m_geometry(geometry)
{
    setObjectName(QStringLiteral("FormQRList2"));
    Page.Orientation = m_geometry.Orientation;
    Page.TopMargin = m_geometry.TopMargin;
    Page.BottomMargin = m_geometry.BottomMargin;
    Page.LeftMargin = m_geometry.LeftMargin;
    Page.RightMargin = m_geometry.RightMargin;
    // Build comes before ArrangeBands, which places controls that Build makes. The width passed is
    // the table's and not the page's, so the headings line up with the table.
    Build();
    ArrangeBands(TableWidth());
}

QList<double> TFormQRList2::ColumnEdges() const
{
    // The result holds one more entry than there are columns: column i lies between edges i and i
    // + 1. The order is notes, name, code, number, values, and an absent notes or code column adds
    // no edge. A name of 80, a number of 10 and two values of 25 give 0, 80, 90, 115, 140.
    QList<double> edges;
    double x = 0;
    edges << x;
    if (m_geometry.NotesWidth > 0) {
        x += m_geometry.NotesWidth;
        edges << x;
    }
    x += m_geometry.NameWidth;
    edges << x;
    if (m_geometry.CodeWidth > 0) {
        x += m_geometry.CodeWidth;
        edges << x;
    }
    x += m_geometry.NumWidth;
    edges << x;
    // A negative EnabledValues means all value columns. A positive one must not exceed the number
    // of widths, as the loop reads them by index.
    const int enabled = m_geometry.EnabledValues < 0 ? int(m_geometry.ValueWidths.size())
                                                     : m_geometry.EnabledValues;
    for (int i = 0; i < enabled; ++i) {
        x += m_geometry.ValueWidths.at(i);
        edges << x;
    }
    return edges;
}

double TFormQRList2::TableWidth() const
{
    return ColumnEdges().constLast();
}

int TFormQRList2::ValueColumnCount() const
{
    // Counts up to the first missing name, so the numbering must have no gaps. Disabled value
    // columns are counted too, because Build makes a control for them.
    int n = 0;
    while (findChild<TQRDBText *>(QStringLiteral("LValue%1").arg(n + 1)))
        ++n;
    return n;
}

TQRLabel *TFormQRList2::AddRule(TQRBand *band, double x, double top, const QString &name)
{
    auto *rule = new TQRLabel(band);
    if (!name.isEmpty())
        rule->setObjectName(name);
    // The rule starts at top and reaches the band's bottom; the lower limit of 0 avoids a negative
    // height when top lies below the band.
    rule->setGeometry(x, top, 0, std::max(0.0, band->Height - top));
    rule->Frame.DrawLeft = true;
    rule->Frame.Width = kRuleWidth;
    rule->FrameToBandBottom = true;
    return rule;
}

TQRLabel *TFormQRList2::AddHLine(
    TQRBand *band, double x, double width, bool top, const QString &name)
{
    auto *line = new TQRLabel(band);
    if (!name.isEmpty())
        line->setObjectName(name);
    // The label covers the whole band and draws just one of its sides, so a bottom line moves down
    // with a row that stretches.
    line->setGeometry(x, 0, width, band->Height);
    (top ? line->Frame.DrawTop : line->Frame.DrawBottom) = true;
    line->Frame.Width = kRuleWidth;
    line->FrameToBandBottom = true;
    return line;
}

void TFormQRList2::Build()
{
    const TQRSheetGeometry &g = m_geometry;
    const QList<double> edges = ColumnEdges();
    const double tableWidth = edges.constLast();
    const bool hasCode = g.CodeWidth > 0;
    const int nameIndex = NameColumn();
    // The code column stands between the name and the number. With notes and code columns and the
    // name at 1, the code is at 2, the number at 3 and the first value at 4.
    const int numIndex = nameIndex + (hasCode ? 2 : 1); // the number column's index in edges
    const int firstValue = numIndex + 1;

    // "Сводный" across the top left corner of a consolidated report.
    LSummary = new TQRLabel(TitleBand, QStringLiteral("Сводный"));
    LSummary->setObjectName(QStringLiteral("LSummary"));
    LSummary->setFont(ArialFont(8));
    LSummary->Angle = 45;
    LSummary->Alignment = Qt::AlignCenter;
    // Made switched off, so an ordinary report prints without it.
    LSummary->Enabled = false;

    TitleChildBand->Height = 13;
    LFormCode = new TQRLabel(TitleChildBand);
    LFormCode->setObjectName(QStringLiteral("LFormCode"));
    LFormCode->setFont(ArialFont(10));
    LUnit = new TQRLabel(TitleChildBand);
    LUnit->setObjectName(QStringLiteral("LUnit"));
    LUnit->setFont(ArialFont(10));
    LUnit->Alignment = Qt::AlignRight;

    // Column titles, once under the title or on top of every page.
    TitlesOnceBand = addChildBand(TitleChildBand, QStringLiteral("TitlesOnceBand"));
    TitlesOnceBand->setFont(TimesFont(10));
    TitlesOnceBand->Height = 10;
    // From here on TitlesBand is whichever band carries the titles, and the code below must use it
    // instead of naming either band. The other choice moves the titles to the column header band,
    // which is repeated on the pages.
    TitlesBand = TitlesOnceBand;
    if (g.TitlesOnEveryPage) {
        TitlesOnceBand->Enabled = false;
        TitlesBand = ColumnHeaderBand;
        ColumnHeaderBand->Height = 10;
    }
    auto title = [&](const QString &name, int column, double size) {
        auto *l = new TQRLabel(TitlesBand);
        l->setObjectName(name);
        l->setFont(TimesFont(size));
        // The padding is taken off on both sides: a column from 80 to 90 gets a label at 80.8 that
        // is 8.4 wide.
        l->setGeometry(edges.at(column) + kPad, kPad,
            edges.at(column + 1) - edges.at(column) - 2 * kPad, TitlesBand->Height - 2 * kPad);
        l->Alignment = Qt::AlignCenter;
        l->WordWrap = true;
        l->AutoStretch = true;
        return l;
    };
    if (g.NotesWidth > 0)
        title(QStringLiteral("LNotesCol"), 0, g.TitleSize)->Caption = QStringLiteral("Пояснения");
    LTitleName = title(QStringLiteral("LTitleName"), nameIndex, g.TitleSize);
    LTitleRowNo = title(QStringLiteral("LTitleRowNo"), numIndex, g.TitleSize);
    if (hasCode)
        title(QStringLiteral("LTitleCode"), nameIndex + 1, g.TitleSize);
    for (int i = 0; i < g.ValueWidths.size(); ++i) {
        // A value column is enabled when its right edge exists. With edges 0, 80, 90, 115 the
        // first value starts at index 2: column 1 passes (3 < 4), column 2 does not (4 < 4) and
        // gets a disabled label, so that a lookup by name still finds it.
        if (firstValue + i + 1 < edges.size()) {
            title(QStringLiteral("LTitleValue%1").arg(i + 1), firstValue + i, g.TitleSize);
        } else {
            auto *l = new TQRLabel(TitlesBand);
            l->setObjectName(QStringLiteral("LTitleValue%1").arg(i + 1));
            l->Enabled = false;
        }
    }
    for (int e = 0; e < edges.size(); ++e)
        AddRule(TitlesBand, edges.at(e), 0, QStringLiteral("RuleTitle%1").arg(e));
    AddHLine(TitlesBand, 0, tableWidth, true);
    // When the titles print once, the top line of the column numbers below closes them, and a
    // second line here would double it.
    if (g.TitlesOnEveryPage)
        AddHLine(TitlesBand, 0, tableWidth, false);
    // Narrow columns take long words ("первоначальная"): the value column titles print in the
    // one smaller type in which every word fits its column, instead of running over the rules.
    TitlesBand->BeforePrint = [this](TQRBand *, bool &) {
        QList<TQRLabel *> titles;
        double size = m_geometry.TitleSize;
        for (TQRControl *c : TitlesBand->controls())
            if (auto *l = qobject_cast<TQRLabel *>(c);
                l && l->objectName().startsWith(QStringLiteral("LTitle"))) {
                // Every title goes back to the design size first, so a reprint with other captions
                // does not start from type that was shrunk earlier.
                QFont design = l->font();
                design.setPointSizeF(m_geometry.TitleSize);
                l->setFont(design);
                if (l->objectName().startsWith(QStringLiteral("LTitleValue"))) {
                    titles << l;
                    // The smallest fitting size wins for all value titles: with 10, 9 and 7.5 they
                    // all print at 7.5. The other titles shrink each on its own. The common size
                    // is known only after the loop, which is why it is applied in a second one.
                    size = std::min(size, FittingSize(l, m_geometry.TitleSize));
                } else {
                    l->setFont(design);
                    if (FittingSize(l, m_geometry.TitleSize) < m_geometry.TitleSize) {
                        design.setPointSizeF(FittingSize(l, m_geometry.TitleSize));
                        l->setFont(design);
                    }
                }
            }
        for (TQRLabel *l : titles) {
            QFont f = l->font();
            f.setPointSizeF(size);
            l->setFont(f);
        }
    };

    // Column numbers, on top of every page (made but not printed where the titles are there).
    if (!g.TitlesOnEveryPage)
        ColumnHeaderBand->Height = 5;
    ColumnHeaderBand->setFont(ArialFont(10));
    auto number = [&](const QString &name, int column, const QString &text) {
        auto *l = new TQRLabel(ColumnHeaderBand, text);
        l->setObjectName(name);
        l->setFont(ArialFont(10));
        l->setGeometry(edges.at(column), 0.5, edges.at(column + 1) - edges.at(column), 4);
        l->Alignment = Qt::AlignHCenter;
        // With the titles on every page this band holds them, so the number labels are made only
        // to be found by name.
        l->Enabled = !g.TitlesOnEveryPage;
        return l;
    };
    LNumberName = number(QStringLiteral("LNumberName"), nameIndex, QStringLiteral("1"));
    LNumberRowNo = number(QStringLiteral("LNumberRowNo"), numIndex, QStringLiteral("2"));
    if (hasCode)
        number(QStringLiteral("LNumberCode"), nameIndex + 1, QStringLiteral("2"));
    for (int i = 0; i < g.ValueWidths.size(); ++i) {
        if (firstValue + i + 1 < edges.size()) {
            number(QStringLiteral("LNumberValue%1").arg(i + 1), firstValue + i, QString());
        } else {
            auto *l = new TQRLabel(ColumnHeaderBand);
            l->setObjectName(QStringLiteral("LNumberValue%1").arg(i + 1));
            l->Enabled = false;
        }
    }
    if (!g.TitlesOnEveryPage) {
        for (double x : edges)
            AddRule(ColumnHeaderBand, x);
        AddHLine(ColumnHeaderBand, 0, tableWidth, true);
        AddHLine(ColumnHeaderBand, 0, tableWidth, false);
    }

    // One row of the report per record.
    DetailBand->Height = 5;
    auto value = [&](const QString &name, int column, const QString &field, const QFont &font,
                     Qt::Alignment align) {
        // The field may be empty here, as it is for the value, notes and code columns; such a
        // control has to be bound before it can show data.
        auto *t = new TQRDBText(DetailBand, field);
        t->setObjectName(name);
        t->setFont(font);
        t->setGeometry(
            edges.at(column) + kPad, 0.5, edges.at(column + 1) - edges.at(column) - 2 * kPad, 4.2);
        t->Alignment = align;
        return t;
    };
    if (g.NotesWidth > 0)
        value(QStringLiteral("LNotesValue"), 0, QString(), ArialFont(g.NumSize), Qt::AlignHCenter);
    LValueName = value(QStringLiteral("LValueName"), nameIndex, QStringLiteral("NAME"),
        TimesFont(g.NameSize), Qt::AlignLeft);
    LValueName->AutoStretch = true;
    LValueName->WordWrap = true;
    LValueName->OnPrint = [this](TQRControl *, QString &text) { LValueNamePrint(text); };
    LValueRowNo = value(QStringLiteral("LValueRowNo"), numIndex, QStringLiteral("ROWNUM"),
        ArialFont(g.NumSize), Qt::AlignHCenter);
    LValueRowNo->OnPrint = [this](TQRControl *, QString &text) { text = RowNumberText(text); };
    if (hasCode)
        value(QStringLiteral("LValueCode"), nameIndex + 1, QString(), ArialFont(g.NumSize), Qt::AlignHCenter);
    for (int i = 0; i < g.ValueWidths.size(); ++i) {
        if (firstValue + i + 1 < edges.size()) {
            TQRDBText *t = value(QStringLiteral("LValue%1").arg(i + 1), firstValue + i, QString(),
                ArialFont(g.ValueSize), Qt::AlignRight);
            // Padding happens as the text prints, with the count found by FormQRListBeforePrint
            // under the control's name. A column without an entry there gets -1, which leaves the
            // text alone.
            t->OnPrint = [this, t](TQRControl *, QString &text) {
                text = AlignedValue(text, m_decimals.value(t->objectName(), -1));
            };
        } else {
            // Without this control the numbered names would end early for ValueColumnCount and for
            // the search in FormQRListBeforePrint, both of which stop at the first gap.
            auto *t = new TQRDBText(DetailBand);
            t->setObjectName(QStringLiteral("LValue%1").arg(i + 1));
            t->Enabled = false;
        }
    }
    for (double x : edges)
        AddRule(DetailBand, x);
    // Only a bottom line is drawn: the top of a row is the bottom line of the row or header above
    // it.
    AddHLine(DetailBand, 0, tableWidth, false);

    // Signatures, never on a page of their own: the last rows come along.
    SummaryBand->Height = 26;
    SummaryBand->KeepWithPrevious = true;
    auto sign = [&](double top, const QString &captionName, const QString &caption,
                    const QString &nameName) {
        // A signature takes one line: the caption up to 40 mm, the line from 42 to 80 and the name
        // from 84. The hint sits under the line, so the second one, at 17, ends at 17 + 5.3 + 3 =
        // 25.3, inside the band's 26 mm.
        auto *c = new TQRLabel(SummaryBand, caption);
        c->setObjectName(captionName);
        c->setGeometry(0, top, 40, 5);
        auto *line = new TQRLabel(SummaryBand);
        line->setObjectName(captionName + QStringLiteral("Line"));
        line->setGeometry(42, top, 38, 5);
        line->Frame.DrawBottom = true;
        line->Frame.Width = 0.5;
        auto *hint = new TQRLabel(SummaryBand, QStringLiteral("(подпись)"));
        hint->setObjectName(captionName + QStringLiteral("Hint"));
        hint->setFont(ArialFont(6));
        hint->setGeometry(42, top + 5.3, 38, 3);
        hint->Alignment = Qt::AlignHCenter;
        auto *n = new TQRLabel(SummaryBand);
        n->setObjectName(nameName);
        n->setGeometry(84, top, 70, 5);
        return std::pair { c, n };
    };
    std::tie(LChief, LChiefName) = sign(
        8, QStringLiteral("LChief"), QStringLiteral("Руководитель"), QStringLiteral("LChiefName"));
    std::tie(LMainAcc, LMainAccName) = sign(17, QStringLiteral("LMainAcc"),
        QStringLiteral("Главный бухгалтер"), QStringLiteral("LMainAccName"));
}

void TFormQRList2::ArrangeBands(double width)
{
    TFormQRList::ArrangeBands(width);
    // LSummary is the first control Build makes, so while it is null the others placed below do
    // not exist either.
    if (!LSummary)
        return;
    // The 16 mm on the left is room for the slanted LSummary; the same is left free on the right,
    // so that the centred headings stay in the middle of the table.
    LOwner->setGeometry(16, 1, width - 32, 4.5);
    LOwner->AutoStretch = true;
    LOwner->WordWrap = true;
    LName->setGeometry(16, 7, width - 32, 7);
    LSummary->setGeometry(0, 0, 16, 14);
    LPeriod->setGeometry(0, 0.5, width, 5.5);
    LFormCode->setGeometry(0, 7.5, width / 2, 4.5);
    LUnit->setGeometry(width / 2, 7.5, width / 2, 4.5);
}

int TFormQRList2::DecimalsOf(const QString &text)
{
    const QChar point = DefaultFormatLocale().decimalPoint().at(0);
    // The last separator counts, and the digits are followed only up to the first other character.
    // Where the separator is a comma, "12,50" gives 2, "1,5%" gives 1 and "12" gives 0.
    const qsizetype at = text.lastIndexOf(point);
    if (at < 0)
        return 0;
    int n = 0;
    for (qsizetype i = at + 1; i < text.size() && text.at(i).isDigit(); ++i)
        ++n;
    return n;
}

QString TFormQRList2::AlignedValue(const QString &text, int decimals)
{
    // Only plain numbers ending in a digit are padded; texts, exponents and negative numbers
    // in brackets print as their format gives them.
    if (decimals <= 0 || text.isEmpty() || !text.back().isDigit() || text.contains(QLatin1Char('E'))
        || text.contains(QLatin1Char('e')))
        return text;
    // Digits are added and never cut. For 3 decimals, "12,5" becomes "12,500" and "12" first gets
    // the separator and becomes "12,000"; "1,2345" stays as it is.
    const int have = DecimalsOf(text);
    if (have >= decimals)
        return text;
    QString out = text;
    if (have == 0)
        out += DefaultFormatLocale().decimalPoint();
    return out + QString(decimals - have, QLatin1Char('0'));
}

void TFormQRList2::FormQRListBeforePrint(bool &printReport)
{
    TFormQRList::FormQRListBeforePrint(printReport);
    // The counts of an earlier run are dropped, since the records or the bound fields may have
    // changed before a reprint.
    m_decimals.clear();
    TReportDataSource *data = dataSource();
    if (!data)
        return;
    QList<TQRDBText *> values;
    // Only columns that will print and whose field the source has are measured; reading the others
    // would serve no purpose.
    for (int i = 1; auto *t = findChild<TQRDBText *>(QStringLiteral("LValue%1").arg(i)); ++i)
        if (t->Enabled && !t->DataField.isEmpty() && data->hasField(t->DataField))
            values << t;
    if (values.isEmpty())
        return;
    for (data->first(); !data->eof(); data->next())
        for (TQRDBText *t : values) {
            const QString text = data->fieldText(t->DataField);
            // The column keeps its largest count: 1,5 and 2,25 give 2, so the first prints as
            // 1,50. Texts not ending in a digit are passed over, as AlignedValue does not pad them
            // either.
            if (!text.isEmpty() && text.back().isDigit())
                m_decimals[t->objectName()] = std::max(m_decimals.value(t->objectName()), DecimalsOf(text));
        }
    // The pass leaves the source at its end, and printing must find it on the first record again.
    data->first();
}

QString TFormQRList2::RowNumberText(const QString &text) const
{
    bool number = false;
    const int n = text.trimmed().toInt(&number);
    // Anything but a non-negative whole number prints unchanged, as does any number when
    // RowNumSize is not positive. RowNumSize is a minimum: with 3, "7" becomes "007" and "1234"
    // keeps its four digits.
    if (!number || RowNumSize <= 0 || n < 0)
        return text;
    return QStringLiteral("%1").arg(n, RowNumSize, 10, QLatin1Char('0'));
}

void TFormQRList2::AdaptTable(TReportTable &table) const
{
    // A blank title leaves the heading the table came with.
    if (!table.RowNameTitle.trimmed().isEmpty())
        table.NameHeading = table.RowNameTitle;
    table.CodeHeading = CodeColumnTitle(table.RowNumTitle, table.RowCodeTitle);
    // The heading above and this flag both depend on FormRowCodes, so the column's title and its
    // content stay of the same kind.
    table.CodeIsRowCode = FormRowCodes();
}

QString TFormQRList2::CodeColumnTitle(const QString &rowNumTitle, const QString &rowCodeTitle) const
{
    return FormRowCodes() ? RowTitles::FormCodeTitle(rowCodeTitle) : RowTitles::NumberTitle(rowNumTitle);
}

void TFormQRList2::LValueNamePrint(QString &value)
{
    const TReportDataSource *data = dataSource();
    if (!data || !data->hasField(QStringLiteral("ROWCODE")))
        return;
    // The code is added only to the printed text, not to the record. The name "Cash" with code 010
    // prints as "Cash(010)"; a null code adds nothing, and neither does a source without the
    // ROWCODE field.
    const QVariant code = data->fieldValue(QStringLiteral("ROWCODE"));
    if (!code.isNull())
        value += QLatin1Char('(') + code.toString() + QLatin1Char(')');
}
