/*
 * Runs stored procedures inside a transaction and switches data set filters. Both public procedure
 * calls go through ExecProc and differ only in the options a new transaction gets; a transaction
 * that was already open is left for its owner to commit or roll back.
 */
#include "components/db/DBUtils.h"

#include "components/db/StoredProc.h"

namespace {

void ExecProc(TStoredProc *proc, const fb::TransactionOptions *options)
{
    TDatabase *db = proc->Database();
    if (!db)
        throw EDatabaseError(QStringLiteral("У компонента '%1' не задана база данных.").arg(proc->Name()));
    const bool started = !db->InTransaction();
    if (started)
        db->StartTransaction(options ? *options : db->WriteOptions());
    try {
        proc->Prepare();
        proc->ExecProc();
        if (started)
            db->Commit();
    } catch (...) {
        // A failed Commit may already have ended the transaction, and then there is nothing to
        // roll back.
        if (started && db->InTransaction()) {
            try {
                db->Rollback();
            } catch (...) {
                // The original failure is the one to report.
            }
        }
        throw;
    }
}

} // namespace

void ExecProcInTransaction(TStoredProc *proc)
{
    ExecProc(proc, nullptr);
}

void ExecProcInSnapshot(TStoredProc *proc, TSnapshotMode mode)
{
    if (!proc->Database())
        ExecProc(proc, nullptr); // refused there with the component's name
    const fb::TransactionOptions options
        = proc->Database()->SnapshotOptions(mode == TSnapshotMode::ReadOnly);
    ExecProc(proc, &options);
}

void SetDataSetFilter(TDataSet *dataSet, const QString &text)
{
    if (dataSet->Filter() == text)
        return;
    const bool filtered = !text.trimmed().isEmpty() || bool(dataSet->OnFilterRecord);
    if (!filtered) {
        // Switched off first, so the blank text is then merely stored and the view is rebuilt at
        // most once.
        dataSet->SetFiltered(false);
        dataSet->SetFilter(text);
        return;
    }
    // A malformed text is refused by SetFilter before anything changes.
    dataSet->SetFilter(text);
    dataSet->SetFiltered(true);
}
