#pragma once

// Closed periods: the entries of a closed period cannot be changed by any path (the server's
// triggers refuse it with the period's name). Closing and reopening need the right to close
// periods (R_USERS.CLOSEPERIODS) or an administrator, and are recorded in the history of
// every entry of the period.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

class TDatabase;
namespace fb {
class Transaction;
}

struct TPeriodClosure
{
    bool Closed = false;
    QString ClosedBy;
    QDateTime ClosedAt;
    QString PeriodName; // PERIOD.NAME, as the server's refusals name it
};

namespace ClosedPeriods {

// Closes or reopens period 'period' in a transaction of its own (or the open one). The one way
// the program and the console close and reopen a period; the server refuses a user without the
// right (E_REP_NO_CLOSE).
void SetClosed(TDatabase &database, int period, bool closed);
TPeriodClosure State(fb::Transaction &transaction, int period);
// Every closed period (PERID) with who closed it, when, and its name.
QHash<int, TPeriodClosure> ClosedList(TDatabase &database);
// The name of period PERID (PERIOD.NAME), empty for an unknown one.
QString PeriodName(TDatabase &database, int period);
// Every period (PERID, NAME), the latest first, with its closure.
struct TPeriodState
{
    int Period = 0;
    QString Name;
    TPeriodClosure Closure;
};
QList<TPeriodState> Periods(TDatabase &database);
// What a window says of a closed period, e.g. "закрыт 04.01.2027 в 12:30, закрыл SYSDBA".
QString ClosureText(const TPeriodClosure &closure);

} // namespace ClosedPeriods
