// kvconsole check, calc and import: batch work on the filled reports of a period.

#include "BatchSelection.h"
#include "Console.h"
#include "ConsoleSupport.h"

#include "ExImpData.h"
#include "ExImpFile.h"

#include "components/TerminalProgress.h"
#include "components/db/Query.h"
#include "model/RecordTexts.h"
#include "model/ReportOperations.h"
#include "print/FormErrorLog.h"
#include "print/PDFFilter.h"
#include "print/QRLabel.h"
#include "print/QRPrinter.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// Options that take a value and pick the reports. check adds "errors" to them and calc takes them
// as they are; import names its own two, because its reports come from the file and not from a
// selection.
const QStringList kSelection{QStringLiteral("alias"), QStringLiteral("user"), QStringLiteral("period"),
                             QStringLiteral("report"), QStringLiteral("branch")};

// Used by check and calc, which take everything through options. The first stray argument is named
// in the message, and the throw comes before the session is opened, so a mistyped line ends
// without touching the database.
void NoPositional(const TConsoleOptions &o, const QString &command)
{
    if (!o.Positional().isEmpty())
        throw UsageProblem{QStringLiteral("%1: лишний аргумент %2").arg(command, o.Positional().first())};
}

// A file the command writes: its folder must exist.
QString OutputFile(const QString &path)
{
    // Only the folder is tested; the file itself may be absent. The absolute form is returned so
    // that later messages show the full path whatever the current directory is.
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        throw EDatabaseError(QStringLiteral("Папка не существует: %1").arg(info.absolutePath()));
    return info.absoluteFilePath();
}

// How the summary line names entries left out by the user's rights.
QString LeftOutNote(int leftOut)
{
    // Empty for zero, so both summaries can append the result without a test of their own.
    return leftOut > 0 ? QStringLiteral("; нет права чтения, не обработаны: %1").arg(leftOut) : QString();
}

} // namespace

// Works in two passes: the first checks the entries and keeps a result for each, the second turns
// the results into the table and the totals. The error sheets of failing reports are gathered on
// the way and written as one PDF if --errors was given.
int TConsole::Check(const QStringList &args)
{
    const TConsoleOptions o(args, kSelection + QStringList{QStringLiteral("errors")}, {});
    NoPositional(o, QStringLiteral("check"));
    TBatchSelection selection(o);
    const bool wantErrors = o.Has(QStringLiteral("errors"));
    // The output path is tested before the session is opened and any report is checked, so a wrong
    // folder is reported at once and not after a long batch.
    const QString errorsFile = wantErrors ? OutputFile(o.Value(QStringLiteral("errors"))) : QString();
    if (wantErrors && QFileInfo(errorsFile).isDir())
        throw EDatabaseError(QStringLiteral("Файл списков ошибок не может быть записан: %1 - папка").arg(errorsFile));

    TBatchSession session(o, QStringLiteral("check"));
    selection.Resolve(session);
    int leftOut = 0;
    const QList<TBatchEntry> entries = selection.Entries(session, &leftOut);

    // Each entry is checked in a transaction of its own, on one consistent state of its
    // figures (a save under way is waited for, and the check retried). An entry still busy,
    // or refused by the server, keeps its state; it is listed and the others are checked.
    TDatabase &db = session.Database();
    // Negative marks share the list with real error counts, which start at 0. They must be told
    // apart before a value is used as a count, as the second pass does.
    enum { FreeRows = -1, NotDone = -2 };
    // failedCells and reasons run parallel to entries: each pass of the loop must append exactly
    // one value to both, or the second pass would pair results with the wrong reports.
    QList<int> failedCells;
    QStringList reasons;
    QList<TQRPage> pages;
    TTerminalProgress progress(QStringLiteral("Проверка"), int(entries.size()));
    for (const TBatchEntry &e : entries) {
        QString reason;
        // A report with a free number of rows has no conditions the server checks.
        if (e.FloatRows) {
            failedCells << FreeRows;
        } else {
            try {
                TFormErrorLog sheet(&db);
                // When OpenCheck returns false the entry counts as checked with 0 errors.
                const int failed = sheet.OpenCheck(e.DataID) ? sheet.ErrorCount() : 0;
                if (failed > 0 && wantErrors) {
                    sheet.LOwner->Caption = e.BranchName;
                    sheet.ReportTitle = QStringLiteral("Обнаруженные ошибки\r") + e.ReportName;
                    sheet.LPeriod->Caption = e.PeriodName;
                    pages += sheet.generate()->pages();
                }
                // Appended as the last step of the try block: if building the pages throws, the
                // entry gets NotDone alone and the lists stay in step.
                failedCells << failed;
            } catch (const std::exception &error) {
                failedCells << NotDone;
                reason = DescribeFailure(error);
            }
        }
        reasons << reason;
        progress.Step();
    }
    progress.Finish();
    // With no failing report nothing is exported, and the last message says that the file was not
    // written.
    if (wantErrors && !pages.isEmpty())
        TQRPDFFilter().exportPages(pages, QStringLiteral("Обнаруженные ошибки"), errorsFile);

    QList<QStringList> rows;
    int failing = 0;
    int freeRows = 0;
    int notDone = 0;
    for (int i = 0; i < entries.size(); ++i) {
        const TBatchEntry &e = entries.at(i);
        const int failed = failedCells.at(i);
        if (failed == FreeRows) {
            ++freeRows;
            rows << QStringList{e.BranchName, e.ReportName, QStringLiteral("не проверяется"), QStringLiteral("-")};
            continue;
        }
        if (failed == NotDone) {
            ++notDone;
            rows << QStringList{e.BranchName, e.ReportName, QStringLiteral("пропущен: ") + reasons.at(i), QStringLiteral("-")};
            continue;
        }
        failing += failed > 0 ? 1 : 0;
        rows << QStringList{e.BranchName, e.ReportName, ReportStatusText(failed > 0 ? QStringLiteral("E") : QStringLiteral("1")),
                            QString::number(failed)};
    }
    // Only entries that really went through the check count here. With 10 entries, 2 of them with
    // free rows and 1 skipped, checked is 7; if 3 of those fail, the summary shows 4 without
    // errors.
    const qsizetype checked = entries.size() - freeRows - notDone;
    if (!rows.isEmpty())
        PrintTable(m_out, {QStringLiteral("Организация"), QStringLiteral("Отчет"), QStringLiteral("Состояние"),
                           QStringLiteral("Ошибок")},
                   rows);
    m_out << QStringLiteral("Проверено отчетов: %1, без ошибок: %2, с ошибками: %3")
                 .arg(checked).arg(checked - failing).arg(failing)
          << (freeRows > 0 ? QStringLiteral("; с произвольным количеством строк не проверяются: %1").arg(freeRows) : QString())
          << (notDone > 0 ? QStringLiteral("; пропущены, состояние не изменено: %1").arg(notDone) : QString())
          << LeftOutNote(leftOut) << Qt::endl;
    if (wantErrors)
        m_out << (pages.isEmpty() ? QStringLiteral("Ошибок нет, файл %1 не записан").arg(errorsFile)
                                  : QStringLiteral("Списки ошибок записаны в %1").arg(errorsFile))
              << Qt::endl;
    // A skipped entry outranks a failed check: with 1 skipped and 3 failing the exit code is 4,
    // not 3, since the result is incomplete.
    return notDone > 0 ? Skipped : failing > 0 ? CheckFailed : Done;
}

// Calculates the selected reports one by one, then reads the selection again to show the state
// each was left in.
int TConsole::Calc(const QStringList &args)
{
    const TConsoleOptions o(args, kSelection, {});
    NoPositional(o, QStringLiteral("calc"));
    TBatchSelection selection(o);
    TBatchSession session(o, QStringLiteral("calc"));
    selection.Resolve(session);
    int leftOut = 0;
    const QList<TBatchEntry> entries = selection.Entries(session, &leftOut);

    // Each entry is calculated in a transaction of its own. An entry the server cannot
    // calculate (a cycle of formulas, an entry another user keeps saving) stays exactly as it
    // was; it is listed with the reason and the others are calculated.
    QHash<int, QString> refused;
    {
        TTerminalProgress progress(QStringLiteral("Расчет"), int(entries.size()));
        for (const TBatchEntry &e : entries) {
            // A report with a free number of rows has nothing the server calculates.
            if (!e.FloatRows) {
                try {
                    ReportOps::Recalculate(session.Database(), e.DataID);
                } catch (const std::exception &error) {
                    // Keyed by DataID and not by position, because the table below is built from a
                    // second reading of the list, whose order and length need not match the first.
                    refused.insert(e.DataID, DescribeFailure(error));
                }
            }
            progress.Step();
        }
        progress.Finish();
    }

    QList<QStringList> rows;
    int dummy = 0;
    // The statuses in entries date from before the calculation, so they are read afresh. The
    // second count of left-out reports goes to dummy; the summary keeps the one that belongs to
    // the processed list.
    const QList<TBatchEntry> after = selection.Entries(session, &dummy);
    QSet<int> selected;
    for (const TBatchEntry &e : entries)
        selected.insert(e.DataID);
    int freeRows = 0;
    int calculated = 0;
    for (const TBatchEntry &e : after) {
        // A report that came into the selection between the two readings was not calculated, so it
        // gets no row. One that has gone since gets no row either and is not counted as
        // calculated.
        if (!selected.contains(e.DataID))
            continue;
        QString state;
        if (e.FloatRows) {
            ++freeRows;
            state = QStringLiteral("не рассчитывается");
        } else if (refused.contains(e.DataID)) {
            state = QStringLiteral("пропущен, не изменен: ") + refused.value(e.DataID);
        } else {
            ++calculated;
            state = ReportStatusText(e.Status);
        }
        rows << QStringList{e.BranchName, e.ReportName, state};
    }
    if (!rows.isEmpty())
        PrintTable(m_out, {QStringLiteral("Организация"), QStringLiteral("Отчет"), QStringLiteral("Состояние")}, rows);
    m_out << QStringLiteral("Рассчитано отчетов: %1").arg(calculated)
          << (freeRows > 0 ? QStringLiteral("; с произвольным количеством строк не рассчитываются: %1").arg(freeRows) : QString())
          << (!refused.isEmpty() ? QStringLiteral("; пропущены, не изменены: %1").arg(refused.size()) : QString())
          << LeftOutNote(leftOut) << Qt::endl;
    // The statuses are only shown; unlike check, calc does not turn them into an exit code.
    return refused.isEmpty() ? Done : Skipped;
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
    // The ids must be collected before the import: afterwards new reports would be in REPORTLIST
    // too and could not be told from replaced ones.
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
    const QList<int> written = data.Import(entries);

    QList<QStringList> rows;
    int created = 0;
    // written is matched to entries by position, the id at i belonging to the entry at i; the
    // double bound keeps the loop inside both lists.
    for (int i = 0; i < entries.size() && i < written.size(); ++i) {
        const TExImpEntry &e = entries.at(i);
        const bool isNew = !existing.contains(written.at(i));
        created += isNew ? 1 : 0;
        // With code "A1" and name "Balance" the cell reads "A1. Balance"; without a code it holds
        // the name alone.
        rows << QStringList{e.OrganisationName, e.TemplateCode.isEmpty() ? e.TemplateName : e.TemplateCode + QStringLiteral(". ") + e.TemplateName,
                            e.PeriodName, QString::number(e.Rows.size()),
                            isNew ? QStringLiteral("новый отчет") : QStringLiteral("данные заменены")};
    }
    if (!rows.isEmpty())
        PrintTable(m_out, {QStringLiteral("Организация"), QStringLiteral("Отчет"), QStringLiteral("Период"),
                           QStringLiteral("Строк"), QStringLiteral("Изменение")},
                   rows);
    // Replaced reports are the remainder: 5 written with 2 created gives 3.
    m_out << QStringLiteral("Загружено отчетов: %1 (новых: %2, замененных: %3) из %4")
                 .arg(written.size()).arg(created).arg(written.size() - created).arg(file)
          << Qt::endl;
    return Done;
}
