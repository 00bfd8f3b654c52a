// kvconsole export and sum: filled reports and consolidations printed on their templates' print
// sheets, through the report engine the program prints with, or written as exchange files.

#include "BatchSelection.h"
#include "Console.h"
#include "ConsoleSupport.h"

#include "ExImpData.h"
#include "ExImpFile.h"

#include "components/TerminalProgress.h"
#include "components/db/DBUtils.h"
#include "components/db/Field.h"
#include "components/db/Param.h"
#include "model/RecordTexts.h"
#include "model/ReportOperations.h"
#include "print/FloatRowPrint.h"
#include "print/PDFFilter.h"
#include "print/PrintReport.h"
#include "print/QRPage.h"
#include "print/QRPrinter.h"
#include "print/ReportTable.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Turns entries and consolidations into PDF, XLSX, CSV or XML files. Export selects the entries,
// gathers the content for each planned file and then writes the files in a separate loop; Sum
// consolidates one template for a period and writes a single PDF or XLSX. Printing goes through a
// shared work table: the caller fills the rows of one data key, a helper sets the report context
// in the data module, reads the rows back filtered by that key, and erases them whether it
// succeeds or throws. Tables of single entries are read from the database without the work table.
enum class TFormat { Pdf, Xlsx, Csv, Xml };

TFormat FormatOf(const QString &text)
{
    // Spaces and case are ignored, so " PDF " is the same as pdf; the error message still quotes
    // the text as it was typed.
    const QString f = text.trimmed().toLower();
    if (f == QLatin1String("pdf"))
        return TFormat::Pdf;
    if (f == QLatin1String("xlsx"))
        return TFormat::Xlsx;
    if (f == QLatin1String("csv"))
        return TFormat::Csv;
    if (f == QLatin1String("xml"))
        return TFormat::Xml;
    throw UsageProblem{QStringLiteral("неизвестный формат %1 (pdf, xlsx, csv или xml)").arg(text)};
}

QString Extension(TFormat format)
{
    // There is no default branch, so a compiler can warn when a format is added without an
    // extension. The empty string after the switch only satisfies the return type.
    switch (format) {
    case TFormat::Pdf: return QStringLiteral("pdf");
    case TFormat::Xlsx: return QStringLiteral("xlsx");
    case TFormat::Csv: return QStringLiteral("csv");
    case TFormat::Xml: return QStringLiteral("xml");
    }
    return QString();
}

// PDF files are printed pages; spreadsheets and CSV files are the report as a table (the
// program's "Таблица показателей Excel" and "Таблица показателей CSV"), one worksheet per report in a workbook.
void WriteFile(TFormat format, const QList<TQRPage> &pages, const QList<TReportTable> &tables, const QString &title,
               const QString &file)
{
    switch (format) {
    case TFormat::Pdf:
        TQRPDFFilter().exportPages(pages, title, file);
        return;
    case TFormat::Xlsx:
        WriteReportTableXlsx(tables, file);
        return;
    case TFormat::Csv:
        // A CSV file holds one table, so the list must not be empty. Export refuses several
        // entries for one CSV file and skips files with no content before it gets here.
        WriteReportTableCsv(tables.first(), file, CsvDecimalSeparator());
        return;
    case TFormat::Xml:
        // XML leaves the switch and throws: Export writes that format from the entry keys, so
        // arriving here is a programming error.
        break;
    }
    throw EDatabaseError(QStringLiteral("Формат XML пишется модулем обмена"));
}

// The work table's fields show the figures as the data window does: each value column in its
// template column's format, the row code with the template's number of digits.
void ApplyDisplayFormats(TDM1 &dm)
{
    // The report dataset must already stand on the right template, which is why PrintBuffer calls
    // Locate before this function.
    TDataSet *buffer = dm.RepBuffer;
    TDataSet *report = dm.Report;
    if (report->FieldByName(QStringLiteral("SHOWROWNUM"))->AsString() == QLatin1String("1"))
        buffer->FieldByName(QStringLiteral("ROWNUM"))
            ->SetDisplayFormat(RowNumDisplayFormat(report->FieldByName(QStringLiteral("ROWNUMSIZE"))->AsInteger()));
    // This loop moves the column dataset's cursor and leaves it at the end.
    TDataSet *columns = dm.Column;
    for (columns->First(); !columns->Eof(); columns->Next()) {
        const int n = dm.ColumnCOLNUM->AsInteger();
        // Only COL1 to COL25 get a format here; columns numbered otherwise are passed over, so no
        // other COLn field is looked up.
        if (n < 1 || n > 25)
            continue;
        TField *format = columns->FieldByName(QStringLiteral("FORMAT"));
        // The default applies only to a NULL format: under "#,##0.##" up to two decimals are
        // shown. An empty but non-NULL format is passed on unchanged.
        buffer->FieldByName(QStringLiteral("COL%1").arg(n))
            ->SetDisplayFormat(format->IsNull() ? QStringLiteral("#,##0.##") : format->AsString());
    }
}

void EraseBuffer(TDM1 &dm, int dataId)
{
    // Removes only the rows of this data key, through the same Vesk object that Export fills them
    // with.
    ReportOps::EraseWorkRows(*dm.Vesk, dataId);
}

// Prints the work table's rows of 'dataId' (filled by the caller) on the template's sheet in
// the given report context; the rows are erased again in any case. Empty, with the reason,
// when the template names no print sheet or there is nothing to print.
QList<TQRPage> PrintBuffer(TDM1 &dm, int dataId, const QVariant &branch, int report, int period,
                           const QVariant &unit, QString *title, QString *emptyReason)
{
    QList<TQRPage> pages;
    try {
        // The sheet builder receives only the data module and the buffer, so branch, report,
        // period and unit have to be set in the module before it is called.
        dm.CurBranch = branch;
        dm.CurReport = report;
        dm.CurPeriod = period;
        dm.CurUnit = unit;
        // Thrown inside the try block, so the rows the caller has already put in the work table
        // are erased in this case too.
        if (!dm.Report->Locate(QStringLiteral("REPID"), report))
            throw EDatabaseError(QStringLiteral("Шаблон отчета %1 не найден в списке шаблонов.").arg(report));
        TDataSet *buffer = dm.RepBuffer;
        // The rows were written past this dataset, so it is reread before use. The filter then
        // narrows it to one data key, keeping other rows in the table off the sheet.
        buffer->Refresh();
        SetDataSetFilter(buffer, QStringLiteral("DATAID=") + QString::number(dataId));
        ApplyDisplayFormats(dm);
        TReportSheets sheets = BuildReportSheets(&dm, buffer);
        if (sheets.Main) {
            *title = sheets.Main->ReportTitle;
            pages = sheets.Main->generate()->pages();
            // Continuation pages follow all the main sheet's pages, and the two are generated
            // separately.
            if (sheets.Continuation)
                pages += sheets.Continuation->generate()->pages();
            if (pages.isEmpty())
                *emptyReason = QStringLiteral("в отчете нет строк");
        } else {
            *emptyReason = QStringLiteral("у шаблона нет печатной формы (код формы \"%1\")").arg(dm.ReportREPORT->AsString());
        }
    } catch (...) {
        // Erases the rows and passes the original exception on. If the erasing itself throws, that
        // newer exception is the one the caller sees.
        EraseBuffer(dm, dataId);
        throw;
    }
    // The pages have been generated by now, so the rows are no longer needed.
    EraseBuffer(dm, dataId);
    return pages;
}

// The work table's rows of 'dataId' as a table in the given report context; the rows are
// erased again in any case.
TReportTable TableOfBuffer(TDM1 &dm, int dataId, const QVariant &branch, int report, int period, const QVariant &unit)
{
    TReportTable table;
    // Follows the same order as PrintBuffer: context, refresh, filter, read, erase. It neither
    // looks the template up nor sets display formats, and it expects the caller to have filled the
    // rows.
    try {
        dm.CurBranch = branch;
        dm.CurReport = report;
        dm.CurPeriod = period;
        dm.CurUnit = unit;
        TDataSet *buffer = dm.RepBuffer;
        buffer->Refresh();
        SetDataSetFilter(buffer, QStringLiteral("DATAID=") + QString::number(dataId));
        table = ReportTableOfWorkTable(&dm, buffer);
    } catch (...) {
        EraseBuffer(dm, dataId);
        throw;
    }
    EraseBuffer(dm, dataId);
    return table;
}

// A file name for an entry that every file system takes: template code, organisation and
// period keys.
QString EntryFileName(const TBatchEntry &e, TFormat format)
{
    // A blank template code is replaced by the template's key, so the name never starts with an
    // empty part.
    QString code = e.ReportCode.trimmed().isEmpty() ? QString::number(e.Report) : e.ReportCode.trimmed();
    // Unicode properties make \w match Cyrillic letters too, so they survive. Each run of other
    // characters becomes one underscore: "1-т (год)" turns into "1-т_год_".
    static const QRegularExpression unsafe(QStringLiteral("[^\\w.-]+"), QRegularExpression::UseUnicodePropertiesOption);
    code.replace(unsafe, QStringLiteral("_"));
    // With code 1-т, branch 12 and period 5 the result is 1-т_12_5.pdf. The replacement above has
    // already removed any percent sign, so the chained arg calls cannot mistake part of the code
    // for a placeholder.
    return QStringLiteral("%1_%2_%3.%4").arg(code).arg(e.Branch).arg(e.Period).arg(Extension(format));
}

// One planned output file with what will go into it. The format decides which list is filled:
// Pages for PDF, Tables for XLSX and CSV, DataIds for XML.
struct TOutputFile
{
    QString File;
    QString Title;
    QList<TQRPage> Pages;
    QList<TReportTable> Tables;
    QList<int> DataIds; // exchange files

    // True for a planned file that received nothing, for example a single PDF whose every entry
    // was skipped; the write loop passes over it.
    bool IsEmpty() const { return Pages.isEmpty() && Tables.isEmpty() && DataIds.isEmpty(); }
};

} // namespace

// Checks the options and the path before opening the session, then resolves the selection,
// prepares the files, writes them and prints one table row per entry. The exit code tells apart a
// full export, one with skipped entries or no files, and an empty selection.
int TConsole::Export(const QStringList &args)
{
    const TConsoleOptions o(args,
                            {QStringLiteral("alias"), QStringLiteral("user"), QStringLiteral("period"),
                             QStringLiteral("report"), QStringLiteral("branch"), QStringLiteral("format"),
                             QStringLiteral("out")},
                            {});
    if (!o.Positional().isEmpty())
        throw UsageProblem{QStringLiteral("export: лишний аргумент %1").arg(o.Positional().first())};
    if (!o.Has(QStringLiteral("format")))
        throw UsageProblem{QStringLiteral("export: не задан формат (--format pdf|xlsx|csv|xml)")};
    if (!o.Has(QStringLiteral("out")) || o.Value(QStringLiteral("out")).trimmed().isEmpty())
        throw UsageProblem{QStringLiteral("export: не задан файл или папка (--out)")};
    const TFormat format = FormatOf(o.Value(QStringLiteral("format")));
    TBatchSelection selection(o);
    const QFileInfo out(o.Value(QStringLiteral("out")));
    // PATH ending in the format's extension is one file; anything else is a folder with a file
    // per entry. PDF, XML and XLSX files hold every entry (a workbook a worksheet per report);
    // a CSV file holds one.
    const bool oneFile = out.suffix().compare(Extension(format), Qt::CaseInsensitive) == 0;
    // For a single file the parent folder must exist. For a folder it is enough that either it or
    // its parent exists, because the folder itself is created just before writing.
    if (oneFile ? !out.absoluteDir().exists() : (!out.exists() && !out.absoluteDir().exists()))
        throw EDatabaseError(QStringLiteral("Папка не существует: %1").arg(oneFile ? out.absolutePath() : out.absoluteFilePath()));
    // An existing ordinary file with that name would block the folder, so it is refused before any
    // entry is read.
    if (!oneFile && out.exists() && !out.isDir())
        throw UsageProblem{QStringLiteral("export: %1 - не папка и не файл .%2").arg(out.absoluteFilePath(), Extension(format))};

    TBatchSession session(o, QStringLiteral("export"));
    selection.Resolve(session);
    int leftOut = 0;
    const QList<TBatchEntry> entries = selection.Entries(session, &leftOut);
    // This can be decided only once the entries are known, since one entry may still go into a
    // single CSV file.
    if (oneFile && entries.size() > 1 && format == TFormat::Csv)
        throw UsageProblem{QStringLiteral("export: отчетов %1; для нескольких отчетов в формате %2 --out должен "
                                          "быть папкой").arg(entries.size()).arg(Extension(format))};

    // Every file is prepared first and written at the end, so a failure leaves no partial set.
    QList<TOutputFile> files;
    QList<QStringList> rows;
    int skipped = 0;
    // The shared file is added before the loops, which is what makes files.last() valid in them
    // when no file is added per entry.
    if (oneFile)
        files << TOutputFile{out.absoluteFilePath(), QString(), {}, {}, {}};
    // For XML this stage collects only the entry keys; the data itself is read in the write loop.
    if (format == TFormat::Xml) {
        for (const TBatchEntry &e : entries) {
            if (!oneFile)
                files << TOutputFile{QDir(out.absoluteFilePath()).filePath(EntryFileName(e, format)), QString(), {}, {}, {}};
            // last() is either the shared file or the one just added for this entry, so the same
            // line serves both modes.
            files.last().DataIds << e.DataID;
            rows << QStringList{e.BranchName, e.ReportName, QFileInfo(files.last().File).fileName()};
        }
    } else {
        TDM1 &dm = session.Dm();
        dm.OpenTables();
        TTerminalProgress progress(QStringLiteral("Печать"), int(entries.size()));
        for (const TBatchEntry &e : entries) {
            QString note;
            QList<TQRPage> pages;
            QList<TReportTable> tables;
            QString title;
            if (e.FloatRows && format == TFormat::Pdf) {
                // Printed as the row editor's window prints its grid.
                pages = PrintFloatRowEntry(dm, e.DataID, &title);
            } else if (format == TFormat::Pdf) {
                // Fills the work table that PrintBuffer reads and clears, so the two calls belong
                // together and in this order for each entry.
                ReportOps::EntryToWorkTable(*dm.Vesk, e.DataID);
                QString reason;
                pages = PrintBuffer(dm, e.DataID, e.Branch, e.Report, e.Period, e.Unit, &title, &reason);
                // An entry without pages gets the reason in place of a file name. The non-empty
                // note also keeps the block below from planning a file for it.
                if (pages.isEmpty()) {
                    note = QStringLiteral("пропущен: ") + reason;
                    ++skipped;
                }
            } else {
                tables << ReadReportTable(&session.Database(), e.DataID);
                title = e.ReportName;
            }
            if (note.isEmpty()) {
                if (!oneFile)
                    files << TOutputFile{QDir(out.absoluteFilePath()).filePath(EntryFileName(e, format)), title, {}, {}, {}};
                files.last().Pages += pages;
                files.last().Tables += tables;
                // In a shared file the first title that is not empty stands, and later entries add
                // only their content.
                if (files.last().Title.isEmpty())
                    files.last().Title = title;
                note = QFileInfo(files.last().File).fileName();
            }
            rows << QStringList{e.BranchName, e.ReportName, note};
            progress.Step();
        }
    }

    // The folder is created only now, so a failure while preparing entries does not leave an empty
    // one behind.
    if (!oneFile && !files.isEmpty() && !QDir().mkpath(out.absoluteFilePath()))
        throw EDatabaseError(QStringLiteral("Не могу создать папку %1").arg(out.absoluteFilePath()));
    int written = 0;
    for (const TOutputFile &f : std::as_const(files)) {
        // Files left empty are not created and not counted, so a run in which nothing was printed
        // ends with written at 0.
        if (f.IsEmpty())
            continue;
        if (format == TFormat::Xml) {
            TExImpData data(session.Attachment().get());
            TExImpFile::SaveToFile(f.File, data.ReadEntries(f.DataIds));
        } else {
            WriteFile(format, f.Pages, f.Tables, f.Title, f.File);
        }
        ++written;
    }
    if (!rows.isEmpty())
        PrintTable(m_out, {QStringLiteral("Организация"), QStringLiteral("Отчет"), QStringLiteral("Файл")}, rows);
    m_out << QStringLiteral("Отчетов: %1, записано файлов: %2").arg(entries.size()).arg(written)
          << (leftOut > 0 ? QStringLiteral("; нет права чтения, не выгружены: %1").arg(leftOut) : QString()) << Qt::endl;
    // A call that wrote nothing did not do what it was asked: a script must not take it for
    // a finished export.
    if (entries.isEmpty()) {
        m_err << QStringLiteral("Ошибка: export: ни один отчет не подходит под условия выборки, файлы не записаны")
              << Qt::endl;
        return NothingFound;
    }
    // The || binds tighter than ?:, so either condition gives Skipped: three entries with one
    // skipped return it although two files were written. Entries left out for lack of read rights
    // are only mentioned in the message and do not change the code.
    return skipped > 0 || written == 0 ? Skipped : Done;
}

// Finds the template version for the period, consolidates its figures into the work table, then
// prints them or reads them back as a table. Everything that can be judged from the options alone
// is refused before the session opens.
int TConsole::Sum(const QStringList &args)
{
    const TConsoleOptions o(args,
                            {QStringLiteral("alias"), QStringLiteral("user"), QStringLiteral("period"),
                             QStringLiteral("report"), QStringLiteral("branch"), QStringLiteral("type"),
                             QStringLiteral("out")},
                            {});
    if (!o.Positional().isEmpty())
        throw UsageProblem{QStringLiteral("sum: лишний аргумент %1").arg(o.Positional().first())};
    const QString type = o.Value(QStringLiteral("type")).trimmed().toLower();
    if (type != QLatin1String("owner") && type != QLatin1String("branches") && type != QLatin1String("subtree"))
        throw UsageProblem{QStringLiteral("sum: вид свода (--type) - owner, branches или subtree")};
    if (!o.Has(QStringLiteral("report")))
        throw UsageProblem{QStringLiteral("sum: не задан код отчета (--report)")};
    // The subtree kind dereferences the branch further down, so its absence has to be caught here.
    if (type == QLatin1String("subtree") && !o.Has(QStringLiteral("branch")))
        throw UsageProblem{QStringLiteral("sum: для свода по организации нужна организация (--branch)")};
    if (!o.Has(QStringLiteral("out")))
        throw UsageProblem{QStringLiteral("sum: не задан файл (--out FILE.pdf или FILE.xlsx)")};
    const QFileInfo out(o.Value(QStringLiteral("out")));
    const QString suffix = out.suffix().toLower();
    if (suffix != QLatin1String("pdf") && suffix != QLatin1String("xlsx"))
        throw UsageProblem{QStringLiteral("sum: файл должен быть .pdf или .xlsx: %1").arg(out.fileName())};
    if (!out.absoluteDir().exists())
        throw EDatabaseError(QStringLiteral("Папка не существует: %1").arg(out.absolutePath()));
    const TFormat format = suffix == QLatin1String("pdf") ? TFormat::Pdf : TFormat::Xlsx;
    TBatchSelection selection(o);

    TBatchSession session(o, QStringLiteral("sum"));
    selection.Resolve(session);
    TDM1 &dm = session.Dm();
    dm.OpenTables();

    // Of several versions of a template code, the one valid in the period.
    int report = 0;
    {
        fb::Transaction tr(session.Attachment(), {fb::Isolation::Snapshot, true});
        // A version qualifies when its dates overlap the period, and a NULL DATE2 means it has no
        // end. If one version ended on 15 February and the next began on 16 February, both overlap
        // a first quarter; the descending order puts the later one first, and only the first row
        // is fetched.
        fb::Statement st(tr, QStringLiteral("SELECT R.REPID FROM REPORT R, PERIOD P WHERE R.REPCODE = ? AND P.PERID = ? "
                                            "AND R.DATE1 <= P.REPDATE2 AND (R.DATE2 IS NULL OR R.DATE2 >= P.REPDATE1) "
                                            "ORDER BY R.DATE1 DESC"));
        st.setParam(0, selection.ReportCode);
        st.setParam(1, *selection.Period);
        st.execute();
        if (st.fetch())
            report = st.value(0).toInt();
        st.close();
        tr.commit();
    }
    // The key stays 0 when the query returned no row, so 0 serves as "not found".
    if (report == 0)
        throw UsageProblem{QStringLiteral("sum: у отчета %1 нет шаблона, действующего в периоде %2")
                               .arg(selection.ReportCode, selection.PeriodText)};

    // The same consolidation as the program's window: one snapshot of every branch's figures.
    const TSumKind kind = type == QLatin1String("subtree") ? TSumKind::Subtree
                        : type == QLatin1String("owner")   ? TSumKind::OwnerWithBranches
                                                           : TSumKind::Branches;
    // The negative values serve only as the report context for printing or building the table.
    // Consolidate receives an empty variant for these two kinds.
    const QVariant branch = kind == TSumKind::Subtree ? QVariant(*selection.Branch)
                          : kind == TSumKind::OwnerWithBranches ? QVariant(-10) : QVariant(-1);
    // This key ties the steps together: the consolidated rows are filtered by it for output and
    // erased by it afterwards, so it must be built from the same kind, branch and report as the
    // consolidation.
    const int dataId = ReportOps::SumDataID(kind, kind == TSumKind::Subtree ? *selection.Branch : 0, report);
    TWorkRows sum;
    try {
        // On success the rows stay in the work table, and PrintBuffer or TableOfBuffer takes them
        // from there and erases them.
        sum = ReportOps::Consolidate(dm, kind, kind == TSumKind::Subtree ? branch : QVariant(), report, *selection.Period);
    } catch (...) {
        // A failed consolidation never reaches the helpers that erase, so its rows are removed
        // here. The inner handler swallows an error in the erasing, and the throw after it
        // rethrows the outer exception.
        try {
            EraseBuffer(dm, dataId);
        } catch (...) {
            // The consolidation's failure is the one reported.
        }
        throw;
    }
    QString title, reason;
    QList<TQRPage> pages;
    QList<TReportTable> tables;
    // A consolidation has no entry of its own to take the unit from, so the template's unit is
    // used.
    const QVariant unit = dm.Report->Lookup(QStringLiteral("REPID"), report, QStringLiteral("UNIT"));
    if (format == TFormat::Pdf) {
        pages = PrintBuffer(dm, dataId, branch, report, *selection.Period, unit, &title, &reason);
        // Export notes an entry without pages and goes on; here it was the only result asked for,
        // so it is an error and no file is written.
        if (pages.isEmpty())
            throw EDatabaseError(QStringLiteral("Сводный отчет %1 не напечатан: %2").arg(selection.ReportCode, reason));
    } else {
        tables << TableOfBuffer(dm, dataId, branch, report, *selection.Period, unit);
    }
    // Only one of pages and tables is filled, matching the format. The title stays empty for a
    // workbook, where WriteFile does not use it.
    WriteFile(format, pages, tables, title, out.absoluteFilePath());
    const QString what = type == QLatin1String("subtree") ? dm.GetObjectName(branch)
                       : type == QLatin1String("owner")   ? dm.OwnerName + QStringLiteral(" с филиалами")
                                                          : QStringLiteral("Филиалы");
    m_out << QStringLiteral("Сводный отчет %1 %2 (%3) записан в %4: %5")
                 .arg(selection.ReportCode, selection.PeriodText, what, out.absoluteFilePath())
                 .arg(format == TFormat::Pdf ? QStringLiteral("страниц %1").arg(pages.size())
                                             : QStringLiteral("строк %1").arg(tables.first().Rows.size()))
          << Qt::endl;
    // Figures left out of the consolidation are mentioned after the result, and the command still
    // returns Done.
    if (sum.LeftOut > 0)
        m_out << ReportOps::SumLeftOutText(sum.LeftOut) << Qt::endl;
    return Done;
}
