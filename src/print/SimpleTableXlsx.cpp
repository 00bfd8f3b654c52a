#include "print/SimpleTableXlsx.h"

#include "print/ReportError.h"
#include "print/ReportTable.h"
#include "print/XlsxBook.h"

#include "components/db/DisplayFormat.h"

#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QTextDocument>

#include <xlsxwriter.h>

#include <algorithm>

namespace {

void Check(lxw_error err)
{
    CheckXlsx(err);
}

} // namespace

void WriteSimpleTableXlsx(const QStringList &title, const QStringList &header, const QList<QVariantList> &rows,
                          const QString &numberFormat, const QString &fileName)
{
    TXlsxBook book(fileName);
    lxw_workbook *wb = book.Workbook();
    // Keep stores the UTF-8 bytes in the book, so the pointer outlives the statement; a temporary
    // toUtf8() would not.
    const auto text = [&book](const QString &s) { return book.Keep(s); };
    {
        lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
        lxw_format *bold = workbook_add_format(wb);
        format_set_bold(bold);
        lxw_format *head = workbook_add_format(wb);
        format_set_bold(head);
        format_set_text_wrap(head);
        format_set_border(head, LXW_BORDER_THIN);
        format_set_bg_color(head, 0xEDEDED);
        lxw_format *cell = workbook_add_format(wb);
        format_set_border(cell, LXW_BORDER_THIN);
        lxw_format *number = workbook_add_format(wb);
        format_set_border(number, LXW_BORDER_THIN);
        format_set_num_format(number, text(SpreadsheetNumberFormat(numberFormat)));
        lxw_row_t row = 0;
        // Two title lines take rows 0 and 1, row 2 stays blank and the header lands on row 3;
        // without a title the header is row 0.
        for (int i = 0; i < title.size(); ++i, ++row)
            Check(worksheet_write_string(ws, row, 0, text(title.at(i)), i == 0 ? bold : nullptr));
        if (!title.isEmpty())
            ++row;
        const lxw_row_t headerRow = row++;
        QList<double> widths;
        for (int c = 0; c < header.size(); ++c) {
            Check(worksheet_write_string(ws, headerRow, lxw_col_t(c), text(header.at(c)), head));
            // A heading counts for at most 30 characters because it wraps; a value below may widen
            // the column up to 60. With a heading of 45 characters and a longest value of 12, the
            // width is 30 + 2 = 32.
            widths << std::min(30.0, double(header.at(c).size()));
        }
        for (const QVariantList &values : rows) {
            for (int c = 0; c < values.size(); ++c) {
                const QVariant v = values.at(c);
                if (!v.isValid() || v.isNull())
                    Check(worksheet_write_blank(ws, row, lxw_col_t(c), cell));
                else if (v.typeId() == QMetaType::QString)
                    Check(worksheet_write_string(ws, row, lxw_col_t(c), text(v.toString()), cell));
                else
                    Check(worksheet_write_number(ws, row, lxw_col_t(c), v.toDouble(), number));
                // A row may be longer than the header; its extra cells are written but have no
                // entry in widths.
                if (c < widths.size())
                    widths[c] = std::max(widths[c], std::min(60.0, double(v.toString().size())));
            }
            ++row;
        }
        for (int c = 0; c < widths.size(); ++c)
            Check(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::max(10.0, widths.at(c) + 2), nullptr));
        // Everything above the first data row stays in view, the title lines included.
        worksheet_freeze_panes(ws, headerRow + 1, 0);
        worksheet_set_paper(ws, 9);
        worksheet_set_landscape(ws);
        // One page across, and as many down as the rows need.
        worksheet_fit_to_pages(ws, 1, 0);
        Check(worksheet_repeat_rows(ws, headerRow, headerRow));
    }
    // Commit closes the workbook, so every write must come before it.
    book.Commit();
}

void PaintSimpleTable(const QStringList &title, const QStringList &header, const QList<QVariantList> &rows,
                      const QString &numberFormat, QPagedPaintDevice *device)
{
    QString html = QStringLiteral("<html><body style=\"font-family: 'Liberation Sans'; font-size: 8pt;\">");
    for (int i = 0; i < title.size(); ++i)
        html += i == 0 ? QStringLiteral("<p style=\"font-size: 11pt;\"><b>%1</b></p>").arg(title.at(i).toHtmlEscaped())
                       : QStringLiteral("<p>%1</p>").arg(title.at(i).toHtmlEscaped());
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\"><thead><tr>");
    // Texts are escaped so that "<" or "&" in a value shows as itself instead of being read as
    // markup. The thead element is what makes QTextDocument repeat the header on each page.
    for (const QString &h : header)
        html += QStringLiteral("<th bgcolor=\"#EDEDED\">%1</th>").arg(h.toHtmlEscaped());
    html += QStringLiteral("</tr></thead><tbody>");
    for (const QVariantList &values : rows) {
        html += QStringLiteral("<tr>");
        for (const QVariant &v : values) {
            if (!v.isValid() || v.isNull())
                html += QStringLiteral("<td></td>");
            else if (v.typeId() == QMetaType::QString)
                html += QStringLiteral("<td>%1</td>").arg(v.toString().toHtmlEscaped());
            else
                html += QStringLiteral("<td align=\"right\">%1</td>").arg(FormatFloat(numberFormat, v.toDouble()).toHtmlEscaped());
        }
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</tbody></table></body></html>");
    // Set before printing, since the document is broken into pages by the size the device has at
    // that moment.
    device->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(12, 10, 10, 10),
                                      QPageLayout::Millimeter));
    QTextDocument document;
    document.setHtml(html);
    document.print(device);
}

void WriteSimpleTablePdf(const QStringList &title, const QStringList &header, const QList<QVariantList> &rows,
                         const QString &numberFormat, const QString &fileName)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The block ends the writer's life before the buffer is read, so the PDF is finished by
        // then.
        QPdfWriter pdf(&buffer);
        pdf.setResolution(300);
        // value(0) gives an empty string for an empty title list, where at(0) would be out of
        // range.
        pdf.setTitle(title.value(0));
        pdf.setCreator(QStringLiteral("Отчетность"));
        PaintSimpleTable(title, header, rows, numberFormat, &pdf);
    }
    if (buffer.data().isEmpty())
        throw EReportError(QStringLiteral("Не удалось создать документ PDF"));
    CommitFile(fileName, buffer.data());
}
