#pragma once

// Operations the program's windows run on data sets and procedures.

#include <QString>

class TDataSet;
class TStoredProc;

// Runs one stored procedure in a transaction of its own unless the database already has one
// open (then it joins it): starts one when none is open, prepares and executes the procedure,
// commits what it started; on any failure rolls back what it started and re-raises.
void ExecProcInTransaction(TStoredProc *proc);

// The same in a snapshot transaction of its own, for procedures that must read the stored
// figures at one instant (consolidation, row detail, copying an entry into the work table):
// read-only when the procedure writes nothing but the connection's own work tables. An open
// transaction is joined as above.
enum class TSnapshotMode { ReadOnly, ReadWrite };
void ExecProcInSnapshot(TStoredProc *proc, TSnapshotMode mode);

// Replaces the data set's filter text only when it differs; after a change the data set is
// filtered exactly when the text (blanks trimmed) is not empty or a record filter handler is set.
void SetDataSetFilter(TDataSet *dataSet, const QString &text);
