#pragma once

// Closing and reopening a period from a window: the right is checked first (refused in Russian
// without it), the period's state is read again from the server (another user may have
// changed it: then the user is told so instead of asked), the user is asked, the period is
// closed or reopened through ClosedPeriods::SetClosed (the same code as the console's "period
// close|open"), and the user is told what was done. Shared by the register's popup and the
// closed-periods dialog. GUI thread only.

class TDatabase;
class TUserRights;

// Returns true when the period was closed (close) or reopened (!close).
bool AskAndSetPeriodClosed(TDatabase &database, const TUserRights &rights, int period, bool close);
