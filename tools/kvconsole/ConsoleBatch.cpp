// kvconsole check, calc and import: batch work on the filled reports of a period.

#include "BatchSelection.h"
#include "Console.h"
#include "ConsoleSupport.h"

#include "ExImpData.h"
#include "ExImpFile.h"

#include "components/TerminalProgress.h"
#include "components/db/Query.h"
#include "model/RecordTexts.h"
#include "print/FormErrorLog.h"
#include "print/PDFFilter.h"
#include "print/QRLabel.h"
#include "print/QRPrinter.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// Three batch commands built to one pattern. The options are checked first, then a TBatchSession
// is opened and the work is done inside one transaction, so a failure part way leaves the database
// unchanged. Check and Calc let TBatchSelection turn the options into a list of entries and pass
// over those with a free number of rows; Import takes its entries from an exchange file instead.
// Tables and totals are printed only after the commit, so the output describes what was really
// stored.
const QStringList kSelection{QStringLiteral("alias"), QStringLiteral("user"), QStringLiteral("period"),
                             QStringLiteral("report"), QStringLiteral("branch")};

// Stops the command by throwing, before its session is opened. With several stray arguments the
// message names only the first.
void NoPositional(const TConsoleOptions &o, const QString &command)
{
    if (!o.Positional().isEmpty())
        throw UsageProblem{QStringLiteral("%1: лишний аргумент %2").arg(command, o.Positional().first())};
}

// A file the command writes: its folder must exist.
QString OutputFile(const QString &path)
{
    const QFileInfo info(path);
    // Check calls this before it opens the session, so a mistyped folder is reported at once and
    // not after every report has been checked.
    if (!info.absoluteDir().exists())
        throw EDatabaseError(QStringLiteral("Папка не существует: %1").arg(info.absolutePath()));
    return info.absoluteFilePath();
}

} // namespace

int TConsole::Check(const QStringList &args)
{
    const TConsoleOptions o(args, kSelection + QStringList{QStringLiteral("errors")}, {});
    NoPositional(o, QStringLiteral("check"));
    TBatchSelection selection(o);
    // Without --errors the path stays empty, and both places that use it test wantErrors first.
    const bool wantErrors = o.Has(QStringLiteral("errors"));
    const QString errorsFile = wantErrors ? OutputFile(o.Value(QStringLiteral("errors"))) : QString();

    TBatchSession session(o, QStringLiteral("check"));
    selection.Resolve(session);
    const QList<TBatchEntry> entries = selection.Entries(session);

    // Every state is written in one transaction, committed only when every check and the
    // error file succeeded.
    TDatabase &db = session.Database();
    // Runs parallel to entries: the second loop reads it by index, so each path through the first
    // loop must append exactly one number. -1 means not checked, 0 no errors, and a larger number
    // is the count of failed cells.
    QList<int> failedCells;
    QList<TQRPage> pages;
    db.StartTransaction();
    try {
        TTerminalProgress progress(QStringLiteral("Проверка"), int(entries.size()));
        for (const TBatchEntry &e : entries) {
            // A report with a free number of rows has no conditions the server checks.
            if (e.FloatRows) {
                failedCells << -1;
                progress.Step();
                continue;
            }
            TFormErrorLog sheet(&db);
            // CheckRep is read only when OpenCheck returned true; false counts as a report with 0
            // failed cells.
            const int failed = sheet.OpenCheck(e.DataID) ? sheet.CheckRep->RecordCount() : 0;
            failedCells << failed;
            if (failed > 0 && wantErrors) {
                sheet.LOwner->Caption = e.BranchName;
                sheet.ReportTitle = QStringLiteral("Обнаруженные ошибки\r") + e.ReportName;
                sheet.LPeriod->Caption = e.PeriodName;
                // Each failing report gets a sheet of its own, but the pages are gathered in entry
                // order into one list, which outlives the sheet and becomes a single PDF.
                pages += sheet.generate()->pages();
            }
            progress.Step();
        }
        progress.Finish();
        // The file is written before the commit, so that an error while writing it still reaches
        // the rollback below.
        if (wantErrors && !pages.isEmpty())
            TQRPDFFilter().exportPages(pages, QStringLiteral("Обнаруженные ошибки"), errorsFile);
        db.Commit();
    } catch (...) {
        // The exception may come out of Commit itself, so the transaction's state is asked before
        // rolling back.
        if (db.InTransaction())
            db.Rollback();
        throw;
    }

    QList<QStringList> rows;
    int failing = 0;
    int skipped = 0;
    for (int i = 0; i < entries.size(); ++i) {
        const TBatchEntry &e = entries.at(i);
        const int failed = failedCells.at(i);
        if (failed < 0) {
            ++skipped;
            rows << QStringList{e.BranchName, e.ReportName, QStringLiteral("не проверяется"), QStringLiteral("-")};
            continue;
        }
        // Counts reports, not cells: a report with 7 failed cells adds 1 here and shows 7 in its
        // own row.
        failing += failed > 0 ? 1 : 0;
        // The state shown is derived from the count just found, without reading the report's
        // status from the database again.
        rows << QStringList{e.BranchName, e.ReportName, ReportStatusText(failed > 0 ? QStringLiteral("E") : QStringLiteral("1")),
                            QString::number(failed)};
    }
    // With 10 entries, 2 of them skipped and 3 failing, the totals read 8 checked, 5 without
    // errors and 3 with errors.
    const qsizetype checked = entries.size() - skipped;
    if (!rows.isEmpty())
        PrintTable(m_out, {QStringLiteral("Организация"), QStringLiteral("Отчет"), QStringLiteral("Состояние"),
                           QStringLiteral("Ошибок")},
                   rows);
    m_out << QStringLiteral("Проверено отчетов: %1, без ошибок: %2, с ошибками: %3")
                 .arg(checked).arg(checked - failing).arg(failing)
          << (skipped > 0 ? QStringLiteral("; с произвольным количеством строк не проверяются: %1").arg(skipped) : QString())
          << Qt::endl;
    if (wantErrors)
        m_out << (pages.isEmpty() ? QStringLiteral("Ошибок нет, файл %1 не записан").arg(errorsFile)
                                  : QStringLiteral("Списки ошибок записаны в %1").arg(errorsFile))
              << Qt::endl;
    // Failed cells are a result and not a breakdown: the states are already committed when this
    // code is returned. Skipped reports do not affect it.
    return failing > 0 ? CheckFailed : Done;
}

int TConsole::Calc(const QStringList &args)
{
    const TConsoleOptions o(args, kSelection, {});
    NoPositional(o, QStringLiteral("calc"));
    TBatchSelection selection(o);
    TBatchSession session(o, QStringLiteral("calc"));
    selection.Resolve(session);
    const QList<TBatchEntry> entries = selection.Entries(session);

    // One transaction: an entry the server cannot calculate (a cycle of formulas) leaves every
    // entry as it was, and the message names the entry.
    {
        // The block ends the transaction before the entries are read again for the table.
        fb::Transaction tr(session.Attachment());
        TTerminalProgress progress(QStringLiteral("Расчет"), int(entries.size()));
        for (const TBatchEntry &e : entries) {
            // A report with a free number of rows has nothing the server calculates.
            if (e.FloatRows) {
                progress.Step();
                continue;
            }
            try {
                fb::Statement st(tr, QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"));
                st.setParam(0, e.DataID);
                st.execute();
            } catch (const EDBEngineError &error) {
                // Only engine errors are rewrapped with the names of the report and the
                // organisation; other exceptions pass through unchanged. Either way the loop is
                // left before the commit.
                throw EDatabaseError(QStringLiteral("Расчет отчета \"%1\" организации \"%2\" не выполнен, ничего не "
                                                    "изменено: %3")
                                         .arg(e.ReportName, e.BranchName, DescribeFailure(error)));
            }
            progress.Step();
        }
        progress.Finish();
        tr.commit();
    }

    QList<QStringList> rows;
    // The statuses in the first list date from before the calculation, so the same resolved
    // selection is queried again for the states to print.
    const QList<TBatchEntry> after = selection.Entries(session);
    int skipped = 0;
    for (const TBatchEntry &e : after) {
        skipped += e.FloatRows ? 1 : 0;
        rows << QStringList{e.BranchName, e.ReportName,
                            e.FloatRows ? QStringLiteral("не рассчитывается") : ReportStatusText(e.Status)};
    }
    if (!rows.isEmpty())
        PrintTable(m_out, {QStringLiteral("Организация"), QStringLiteral("Отчет"), QStringLiteral("Состояние")}, rows);
    m_out << QStringLiteral("Рассчитано отчетов: %1").arg(after.size() - skipped)
          << (skipped > 0 ? QStringLiteral("; с произвольным количеством строк не рассчитываются: %1").arg(skipped) : QString())
          << Qt::endl;
    return Done;
}

int TConsole::Import(const QStringList &args)
{
    const TConsoleOptions o(args, {QStringLiteral("alias"), QStringLiteral("user")}, {});
    if (o.Positional().size() != 1)
        throw UsageProblem{QStringLiteral("import: нужен один файл обмена")};
    const QString file = QFileInfo(o.Positional().first()).absoluteFilePath();
    TBatchSession session(o, QStringLiteral("import"));
    // The whole file is read and checked before anything is written; the import itself is one
    // transaction.
    const QList<TExImpEntry> entries = TExImpFile::LoadFromFile(file);
    // The report ids present before the import. They must be collected before Import runs, because
    // afterwards the new ids would be in REPORTLIST too and every report would be shown as
    // replaced.
    QSet<int> existing;
    {
        fb::Transaction tr(session.Attachment(), {fb::Isolation::Snapshot, true});
        fb::Statement st(tr, QStringLiteral("SELECT DATAID FROM REPORTLIST"));
        st.execute();
        while (st.fetch())
            existing.insert(st.value(0).toInt());
        st.close();
        tr.commit();
    }
    TExImpData data(session.Attachment().get());
    // Returns the report ids written. If 4 and 7 existed and the result is 7 and 9, then 7 is
    // listed as replaced and 9 as new, giving totals of 2 loaded, 1 new and 1 replaced.
    const QList<int> written = data.Import(entries);

    QList<QStringList> rows;
    int created = 0;
    // Entry i is paired with id i, so the table depends on Import returning ids in the order of
    // the entries. The double bound keeps the loop inside the shorter list.
    for (int i = 0; i < entries.size() && i < written.size(); ++i) {
        const TExImpEntry &e = entries.at(i);
        const bool isNew = !existing.contains(written.at(i));
        created += isNew ? 1 : 0;
        // A template without a code is listed by its name alone, otherwise as the code, a full
        // stop and the name.
        rows << QStringList{e.OrganisationName, e.TemplateCode.isEmpty() ? e.TemplateName : e.TemplateCode + QStringLiteral(". ") + e.TemplateName,
                            e.PeriodName, QString::number(e.Rows.size()),
                            isNew ? QStringLiteral("новый отчет") : QStringLiteral("данные заменены")};
    }
    if (!rows.isEmpty())
        PrintTable(m_out, {QStringLiteral("Организация"), QStringLiteral("Отчет"), QStringLiteral("Период"),
                           QStringLiteral("Строк"), QStringLiteral("Изменение")},
                   rows);
    m_out << QStringLiteral("Загружено отчетов: %1 (новых: %2, замененных: %3) из %4")
                 .arg(written.size()).arg(created).arg(written.size() - created).arg(file)
          << Qt::endl;
    return Done;
}
