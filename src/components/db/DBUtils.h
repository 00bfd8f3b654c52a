#pragma once

// Operations the program's windows run on data sets and procedures.

#include <QString>

class TDataSet;
class TStoredProc;

// Runs one stored procedure in a transaction of its own unless the database already has one
// open (then it joins it): starts one when none is open, prepares and executes the procedure,
// commits what it started; on any failure rolls back what it started and re-raises.
void ExecProcInTransaction(TStoredProc *proc);

// Replaces the data set's filter text only when it differs; after a change the data set is
// filtered exactly when the text (blanks trimmed) is not empty or a record filter handler is set.
void SetDataSetFilter(TDataSet *dataSet, const QString &text);
