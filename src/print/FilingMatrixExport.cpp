/*
 * Presents a filing matrix, organisations down and templates across, as a workbook or as printed
 * pages. Both forms take their title lines, state colours and list of counted states from the same
 * helpers, so they show the same content. The workbook is written cell by cell, while the pages
 * are composed as one HTML table that QTextDocument lays out on the device. The PDF is those same
 * pages painted into memory and then committed to the file.
 */
#include "print/FilingMatrixExport.h"

#include "print/ReportError.h"
#include "print/XlsxBook.h"

#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QTextDocument>

#include <xlsxwriter.h>

#include <algorithm>

QColor FilingStateColor(TFilingState state)
{
    // Every state without a case of its own, a newly added one included, comes out yellow.
    switch (state) {
    case TFilingState::Missing:
        return QColor(0xD9, 0xD9, 0xD9);
    case TFilingState::Ok:
        return QColor(Qt::green); // the register's clLime
    case TFilingState::Errors:
        return QColor(Qt::red);
    default:
        return QColor(Qt::yellow);
    }
}

// The first line is always present, so callers may use first() on the result without a check.
QStringList FilingMatrixTitle(const TFilingMatrix &matrix)
{
    QStringList lines{QStringLiteral("Мониторинг сдачи отчетов %1").arg(matrix.PeriodHeading)};
    // The "with branches" line appears only when the matrix begins with its own root organisation
    // at depth 0; the emptiness test must stay in front, because first() needs an element.
    if (!matrix.Organisations.isEmpty() && matrix.Organisations.first().Depth == 0
        && matrix.Organisations.first().CompId == matrix.Root)
        lines << QStringLiteral("%1 с филиалами").arg(matrix.Organisations.first().Name);
    if (!matrix.GroupName.isEmpty())
        lines << QStringLiteral("Группа шаблонов: %1").arg(matrix.GroupName);
    if (!matrix.LeftOutText().isEmpty())
        lines << matrix.LeftOutText();
    return lines;
}

// The states that get a column and a total row, in enum order. Other is listed only when some cell
// has it; the rest are listed even with a count of zero. Positions in this list are not enum
// values, so totals must be indexed by the state itself.
QList<TFilingState> FilingTotalStates(const TFilingMatrix &matrix)
{
    QList<TFilingState> states;
    const TFilingTotals totals = matrix.Totals();
    for (int s = 0; s < FilingStateCount; ++s)
        if (TFilingState(s) != TFilingState::Other || totals[size_t(s)] > 0)
            states << TFilingState(s);
    return states;
}

namespace {

void Check(lxw_error err)
{
    CheckXlsx(err);
}


// QColor::rgb() carries alpha in its top byte, while the workbook library takes plain 0xRRGGBB:
// 0xFFD9D9D9 becomes 0xD9D9D9.
quint32 Rgb(const QColor &c)
{
    return quint32(c.rgb() & 0xFFFFFF);
}

// Names and titles may hold an ampersand or an angle bracket, which would otherwise be read as
// markup.
QString Html(const QString &s)
{
    return s.toHtmlEscaped();
}

} // namespace

// The sheet runs from the title lines over a blank row to the header, then one row per
// organisation and one total row per listed state. Columns are the name, the templates, then the
// states.
void WriteFilingMatrixXlsx(const TFilingMatrix &matrix, const QString &fileName)
{
    TXlsxBook book(fileName);
    lxw_workbook *wb = book.Workbook();
    {
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Мониторинг");
        if (!ws)
            throw EReportError(QStringLiteral("Не удалось добавить лист книги"));
        lxw_format *title = workbook_add_format(wb);
        format_set_bold(title);
        format_set_font_size(title, 12);
        lxw_format *header = workbook_add_format(wb);
        format_set_bold(header);
        format_set_text_wrap(header);
        format_set_align(header, LXW_ALIGN_CENTER);
        format_set_align(header, LXW_ALIGN_VERTICAL_CENTER);
        format_set_border(header, LXW_BORDER_THIN);
        format_set_bg_color(header, 0xEDEDED);
        lxw_format *bold = workbook_add_format(wb);
        format_set_bold(bold);
        format_set_border(bold, LXW_BORDER_THIN);
        lxw_format *number = workbook_add_format(wb);
        format_set_border(number, LXW_BORDER_THIN);
        format_set_align(number, LXW_ALIGN_CENTER);
        lxw_format *boldNumber = workbook_add_format(wb);
        format_set_bold(boldNumber);
        format_set_border(boldNumber, LXW_BORDER_THIN);
        format_set_align(boldNumber, LXW_ALIGN_CENTER);
        // Filled in enum order, so that int(state) is the index of a state's format.
        QList<lxw_format *> stateFormats;
        for (int s = 0; s < FilingStateCount; ++s) {
            lxw_format *f = workbook_add_format(wb);
            format_set_bg_color(f, Rgb(FilingStateColor(TFilingState(s))));
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_align(f, LXW_ALIGN_CENTER);
            format_set_border(f, LXW_BORDER_THIN);
            stateFormats << f;
        }
        // Formats are made on demand and reused, with the list index equal to the indent: a first
        // request for depth 2 creates 0, 1 and 2. Depths above 15 share the last format.
        QList<lxw_format *> indents;
        auto indented = [&](int depth) {
            depth = std::clamp(depth, 0, 15);
            while (indents.size() <= depth) {
                lxw_format *f = workbook_add_format(wb);
                format_set_indent(f, uint8_t(indents.size()));
                format_set_border(f, LXW_BORDER_THIN);
                indents << f;
            }
            return indents.at(depth);
        };
        auto str = [&](lxw_row_t r, lxw_col_t c, const QString &s, lxw_format *f) {
            const QByteArray u = s.toUtf8();
            Check(worksheet_write_string(ws, r, c, u.constData(), f));
        };

        lxw_row_t row = 0;
        const QStringList lines = FilingMatrixTitle(matrix);
        for (int i = 0; i < lines.size(); ++i)
            str(row++, 0, lines.at(i), i == 0 ? title : nullptr);
        // Leaves one blank row: three title lines take rows 0 to 2, and the header lands on row 4.
        ++row;
        const lxw_row_t headerRow = row;
        const int templates = int(matrix.Templates.size());
        const QList<TFilingState> states = FilingTotalStates(matrix);
        str(headerRow, 0, QStringLiteral("Организация"), header);
        for (int c = 0; c < templates; ++c)
            str(headerRow, lxw_col_t(c + 1), matrix.Templates.at(c).ShortTitle(), header);
        // State columns begin right after the templates: with 5 templates the first state is in
        // column 6.
        for (int s = 0; s < states.size(); ++s)
            str(headerRow, lxw_col_t(templates + 1 + s), FilingStateText(states.at(s)), header);
        ++row;
        double nameWidth = 20;
        for (int r = 0; r < matrix.Organisations.size(); ++r, ++row) {
            const TFilingOrganisation &o = matrix.Organisations.at(r);
            str(row, 0, o.Name, indented(o.Depth));
            // The width is estimated in characters, with two more per level for the indent: a
            // 30-character name at depth 2 counts as 34.
            nameWidth = std::max(nameWidth, o.Name.size() + 2.0 * o.Depth);
            for (int c = 0; c < templates; ++c) {
                const TFilingState state = matrix.Cell(r, c).State();
                str(row, lxw_col_t(c + 1), FilingStateText(state), stateFormats.at(int(state)));
            }
            const TFilingTotals totals = matrix.RowTotals(r);
            for (int s = 0; s < states.size(); ++s)
                Check(worksheet_write_number(ws, row, lxw_col_t(templates + 1 + s), totals[size_t(states.at(s))], number));
        }
        // Computed once per template, since every total row below reads them again.
        QList<TFilingTotals> columnTotals;
        for (int c = 0; c < templates; ++c)
            columnTotals << matrix.ColumnTotals(c);
        const TFilingTotals all = matrix.Totals();
        for (int s = 0; s < states.size(); ++s, ++row) {
            str(row, 0, QStringLiteral("Итого: %1").arg(FilingStateText(states.at(s))), bold);
            for (int c = 0; c < templates; ++c)
                Check(worksheet_write_number(ws, row, lxw_col_t(c + 1), columnTotals.at(c)[size_t(states.at(s))], boldNumber));
            // The grand total of a state stands where its row meets its own column; the other
            // state columns of that row stay empty.
            Check(worksheet_write_number(ws, row, lxw_col_t(templates + 1 + s), all[size_t(states.at(s))], boldNumber));
        }
        Check(worksheet_set_column(ws, 0, 0, std::clamp(nameWidth + 2, 24.0, 70.0), nullptr));
        // The last column's index is templates plus states, because column 0 holds the names. The
        // test avoids a range that would end before it starts.
        if (templates + int(states.size()) > 0)
            Check(worksheet_set_column(ws, 1, lxw_col_t(templates + states.size()), 12, nullptr));
        // Keeps the rows down to the header and the name column in view while scrolling.
        worksheet_freeze_panes(ws, headerRow + 1, 1);
        worksheet_set_paper(ws, 9); // A4
        worksheet_set_landscape(ws);
        // One page wide and as many pages high as the rows need; the header is repeated on each of
        // them.
        worksheet_fit_to_pages(ws, 1, 0);
        Check(worksheet_repeat_rows(ws, headerRow, headerRow));
    }
    book.Commit();
}

// Changes the device's page layout to A4 landscape, whatever it was before.
void PaintFilingMatrix(const TFilingMatrix &matrix, QPagedPaintDevice *device)
{
    const int templates = int(matrix.Templates.size());
    const QList<TFilingState> states = FilingTotalStates(matrix);
    QString html = QStringLiteral("<html><body style=\"font-family: 'Liberation Sans'; font-size: 8pt;\">");
    const QStringList lines = FilingMatrixTitle(matrix);
    for (int i = 0; i < lines.size(); ++i)
        html += i == 0 ? QStringLiteral("<p style=\"font-size: 11pt;\"><b>%1</b></p>").arg(Html(lines.at(i)))
                       : QStringLiteral("<p>%1</p>").arg(Html(lines.at(i)));
    // The header row sits in thead so that QTextDocument can repeat it when the table runs over
    // several pages.
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\"><thead><tr>"
                           "<th bgcolor=\"#EDEDED\">Организация</th>");
    for (const TFilingTemplate &t : matrix.Templates)
        html += QStringLiteral("<th bgcolor=\"#EDEDED\">%1</th>").arg(Html(t.ShortTitle()));
    for (TFilingState s : states)
        html += QStringLiteral("<th bgcolor=\"#EDEDED\">%1</th>").arg(Html(FilingStateText(s)));
    html += QStringLiteral("</tr></thead><tbody>");
    for (int r = 0; r < matrix.Organisations.size(); ++r) {
        const TFilingOrganisation &o = matrix.Organisations.at(r);
        // The name is substituted last, so a "%1" inside it stays as written. Depth 3 gives a
        // padding of 32 pixels.
        html += QStringLiteral("<tr><td style=\"padding-left: %1px;\">%2</td>").arg(2 + 10 * o.Depth).arg(Html(o.Name));
        for (int c = 0; c < templates; ++c) {
            const TFilingState state = matrix.Cell(r, c).State();
            html += QStringLiteral("<td align=\"center\" bgcolor=\"%1\">%2</td>")
                        .arg(FilingStateColor(state).name(), Html(FilingStateText(state)));
        }
        const TFilingTotals totals = matrix.RowTotals(r);
        for (TFilingState s : states)
            html += QStringLiteral("<td align=\"center\">%1</td>").arg(totals[size_t(s)]);
        html += QStringLiteral("</tr>");
    }
    const TFilingTotals all = matrix.Totals();
    QList<TFilingTotals> columnTotals;
    for (int c = 0; c < templates; ++c)
        columnTotals << matrix.ColumnTotals(c);
    for (int i = 0; i < states.size(); ++i) {
        html += QStringLiteral("<tr><td><b>Итого: %1</b></td>").arg(Html(FilingStateText(states.at(i))));
        for (int c = 0; c < templates; ++c)
            html += QStringLiteral("<td align=\"center\"><b>%1</b></td>").arg(columnTotals.at(c)[size_t(states.at(i))]);
        // The empty cells keep the row as wide as the header; only the state's own column carries
        // its grand total.
        for (int k = 0; k < states.size(); ++k)
            html += k == i ? QStringLiteral("<td align=\"center\"><b>%1</b></td>").arg(all[size_t(states.at(i))])
                           : QStringLiteral("<td></td>");
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</tbody></table></body></html>");

    // Has to precede print(), which breaks the document into pages by the device's page size.
    device->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                      QMarginsF(12, 10, 10, 10), QPageLayout::Millimeter));
    QTextDocument document;
    document.setHtml(html);
    document.print(device);
}

void WriteFilingMatrixPdf(const TFilingMatrix &matrix, const QString &fileName)
{
    // The document is built in memory, so the target file is not touched until the PDF is
    // complete.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block destroys the writer before its output is read from the buffer.
        QPdfWriter pdf(&buffer);
        pdf.setResolution(300);
        pdf.setTitle(FilingMatrixTitle(matrix).first());
        pdf.setCreator(QStringLiteral("Отчетность"));
        PaintFilingMatrix(matrix, &pdf);
    }
    // print() returns no result, so an empty buffer is the sign of failure tested here.
    if (buffer.data().isEmpty())
        throw EReportError(QStringLiteral("Не удалось создать документ PDF"));
    CommitFile(fileName, buffer.data());
}
