#include "components/db/DBUtils.h"

#include "components/db/StoredProc.h"

void ExecProcInTransaction(TStoredProc *proc)
{
    TDatabase *db = proc->Database();
    if (!db)
        throw EDatabaseError(QStringLiteral("У компонента '%1' не задана база данных.").arg(proc->Name()));
    const bool started = !db->InTransaction();
    if (started)
        db->StartTransaction();
    try {
        proc->Prepare();
        proc->ExecProc();
        if (started)
            db->Commit();
    } catch (...) {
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

void SetDataSetFilter(TDataSet *dataSet, const QString &text)
{
    if (dataSet->Filter() == text)
        return;
    const bool filtered = !text.trimmed().isEmpty() || bool(dataSet->OnFilterRecord);
    if (!filtered) {
        dataSet->SetFiltered(false);
        dataSet->SetFilter(text);
        return;
    }
    // A malformed text is refused by SetFilter before anything changes.
    dataSet->SetFilter(text);
    dataSet->SetFiltered(true);
}
