#pragma once

// The operations on stored figures that the program's windows and the console tool share:
// consolidation (owner with branches, branches, one organisation's subtree), row detail,
// copying an entry's figures into the work table (to view, print or export them), the
// calculation and the check of an entry. Each exists only here; the callers add what they
// show around it.
//
// Each operation decides its own transaction:
//  - consolidation, row detail and copying an entry read the stored figures at one instant
//    (snapshot) and write only the connection's own work table (read-only transaction);
//  - the calculation and the check read at one instant too and write the entry (snapshot
//    that may write), so a check marks only what it saw in one consistent state of the
//    entry and a calculation computes from one state of every entry it reads.
// A read or write that meets another user's uncommitted change waits the database's lock
// timeout; a conflict (another user saved the entry meanwhile) is retried a few times in a
// new transaction; a row still held when the lock timeout ends is not waited for again.
// When it still fails, the operation's transaction is rolled back, so the
// entry stays exactly as it was, and EAnyError names the busy entry in Russian with the
// server's text as its description.
//
// When the caller already has a transaction open, the operation runs inside it (no retry:
// the caller's transaction decides).
//
// `run` wraps the server call (the windows pass a progress window); empty: called directly.

#include "components/db/Database.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>

class TDM1;
class EDBEngineError;

using TServerRun = std::function<void(const std::function<void()> &call)>;

enum class TSumKind {
    OwnerWithBranches, // the owner and all its branches (DATAID = -REPORT)
    Branches,          // the owner's branches without the owner (DATAID = -REPORT)
    Subtree,           // an organisation with its branches (DATAID = -BRANCH)
};

// Work-table rows an operation prepared on the connection: their DATAID and the number of
// organisations the user's rights left out (0 without rights in force).
struct TWorkRows
{
    int DataID = 0;
    int LeftOut = 0;
};

namespace ReportOps {

// The DATAID under which a consolidation of 'kind' lies in the work table.
int SumDataID(TSumKind kind, int branch, int report);

// Sums template 'report' for 'period' into the work table (TDM1::SumBuffer or ParentBuffer,
// whose parameters keep the choice for the data window). 'branch' is the organisation of a
// Subtree; the other kinds sum under the owner (dm.OwnerID). On failure the caller erases
// the rows of SumDataID (and reports a failure of that apart from the first).
TWorkRows Consolidate(TDM1 &dm, TSumKind kind, const QVariant &branch, int report, int period,
                      const TServerRun &run = {});

// One figure of a consolidation over many periods in one server call: row 'row' (ROW_ID),
// column 'column' (1..25) of template 'report' for every period of TrPeriod kind
// 'periodKind' lying within d1..d2, summed over the organisations Consolidate of the same
// kind and branch sums, with the same rights, by the same sums (FIGURESERIES reads the view
// the consolidation itself reads). Keyed by PERID; a null Value: no figure, or the row or the
// column is not valid in that period. Writes no work-table rows. Not for a consolidating template (refused
// by the server): its cells are formulas, evaluated by Consolidate period by period.
struct TSeriesValue
{
    QVariant Value;
    int LeftOut = 0;
};
QHash<int, TSeriesValue> ConsolidateSeries(TDM1 &dm, TSumKind kind, const QVariant &branch, int report, int row,
                                           int column, int periodKind, const QDate &d1, const QDate &d2);

// What the user is told of organisations a consolidation or a row detail left out.
QString SumLeftOutText(int leftOut);
QString RowDetailLeftOutText(int leftOut);

// One work-table row per organisation with an entry of 'report' for 'period': its figures of
// row 'row' (TDM1::RowDetBuffer), under DATAID -10 * report.
TWorkRows RowDetail(TDM1 &dm, int report, int period, int row, const TServerRun &run = {});

// Copies the stored figures of entry 'dataId' into the work table (REPTOBUFFER) as one save
// left them, never half of a save in progress.
void EntryToWorkTable(TDatabase &db, int dataId, const TServerRun &run = {});

// Saves the work table's rows of entry 'dataId' into its stored figures (REPFROMBUFFER): the
// program's save. The rows stay in the work table; a save that meets another user's change of
// the entry (a check writing its state) waits and is retried, or nothing is written.
void SaveFromWorkTable(TDatabase &db, int dataId);

// Removes the work table's rows of 'dataId' (in the open transaction or one of its own).
void EraseWorkRows(TDatabase &db, int dataId);

// Recalculates entry 'dataId' on the server; returns the number of computed cells. The entry's
// state changes only when a figure changed. Refused while the caller has a transaction open
// (the calculation commits what it wrote).
int Recalculate(TDatabase &db, int dataId, const TServerRun &run = {});

// One failed cell of the check.
struct TCheckFailure
{
    double Sum1 = 0;   // the stored value
    double Sum2 = 0;   // the formula's value
    QString Descript;  // the condition's recommendation
    QString Formula;   // "[010] = [020] + [030]"
    int RowNum = 0;
    QString RowCode;   // the form's line code of the row (may be empty)
    int ColNum = 0;
    int RowId = 0;
    int ColId = 0;
};

// Checks entry 'dataId' against its template's conditions and sets its state ("E" on a
// failure, "1" otherwise); the failures in the server's order (the cells of one condition
// together).
QList<TCheckFailure> CheckEntry(TDatabase &db, int dataId, const TServerRun &run = {});

// Runs 'work' in a transaction of 'options' on 'db', committed at its end; a conflict with
// another user's change is retried (see above). 'what' names the entry for the message. With
// a transaction already open, 'work' runs in it once ('joinOpen'), or the start is refused.
void RunRetrying(TDatabase &db, const fb::TransactionOptions &options, const std::function<QString()> &what,
                 const std::function<void()> &work, bool joinOpen = true);

// True for the engine's errors of a row another transaction changed or holds (lock conflict,
// update conflict, deadlock, lock timeout).
bool IsConflict(const EDBEngineError &error);

// "Отчет \"Форма № 0710002\" организации \"Уралмаш-Сервис (ООО)\" за 2025 год": how messages
// name an entry (the period as its NAME1 reads).
QString EntryText(TDatabase &db, int dataId);

// Attempts and the pause before the n-th retry, milliseconds (tests may shorten them).
int RetryAttempts();
void SetRetryAttempts(int attempts);

} // namespace ReportOps
