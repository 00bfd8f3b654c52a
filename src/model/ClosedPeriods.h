#pragma once

// Closed periods: the entries of a closed period cannot be changed by any path (the server's
// triggers refuse it with the period's name). Closing and reopening need the right to close
// periods (R_USERS.CLOSEPERIODS) or an administrator, and are recorded in the history of
// every entry of the period.

#include <QDateTime>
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
};

namespace ClosedPeriods {

// Closes or reopens period 'period' in a transaction of its own (or the open one).
void SetClosed(TDatabase &database, int period, bool closed);
TPeriodClosure State(fb::Transaction &transaction, int period);

} // namespace ClosedPeriods
