/*
 * Exports the figures behind a printed report instead of its pages: exportReport takes the table
 * held by the report's column sheet and writes it as a workbook or as CSV, depending on m_kind.
 */
#include "print/ReportTableFilter.h"

#include "print/FormQRList2.h"
#include "print/QRPrinter.h"
#include "print/ReportError.h"
#include "print/ReportTable.h"

QString TReportTableFilter::description() const
{
    return m_kind == Xlsx ? QStringLiteral("Таблица показателей Excel") : QStringLiteral("Таблица показателей CSV");
}

QString TReportTableFilter::extension() const
{
    return m_kind == Xlsx ? QStringLiteral("XLSX") : QStringLiteral("CSV");
}

void TReportTableFilter::exportPages(const QList<TQRPage> &, const QString &title, const QString &) const
{
    throw EReportError(QStringLiteral("Отчет \"%1\" нельзя выгрузить таблицей: у него нет "
                                      "строк и граф шаблона. Выберите выгрузку страниц.")
                           .arg(title));
}

void TReportTableFilter::exportReport(const TQRPrinter &printer, const QString &fileName) const
{
    // The cast gives null for a form of another class, and a column sheet may have no Table. Both
    // cases end in exportPages, which throws, so no file is written.
    const auto *sheet = qobject_cast<const TFormQRList2 *>(printer.reportForm());
    if (!sheet || !sheet->Table) {
        exportPages(printer.pages(), printer.title(), fileName);
        return;
    }
    if (m_kind == Xlsx)
        WriteReportTableXlsx({ *sheet->Table }, fileName);
    else
        WriteReportTableCsv(*sheet->Table, fileName, CsvDecimalSeparator());
}
