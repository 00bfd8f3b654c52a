#pragma once

// The history of figures as the program uses it. The server records every change of a stored
// figure and of an entry's state (REPHISTORY, written by triggers); the program names the
// command that writes (TChangeCommandScope around it), reads the changes of an entry or a
// period (ReadHistory, rights applied by the server), shows an entry as it was at a moment
// (FiguresAsOf) and puts those figures back as a new change (RestoreAsOf).

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

class TDatabase;
namespace fb {
class Transaction;
}

enum class TChangeCommand {
    Input,             // typed in the data window (the save)
    Calculation,       // the calculation command
    ImportFile,        // import from an exchange file
    ImportSheet,       // import from a spreadsheet
    CarryOver,         // carry-over from an earlier period
    ConsolidationCopy, // a consolidation copied into an entry
    Restore,           // an earlier version of the entry put back
};

namespace ChangeHistory {

// The code the server records ("INPUT", "CALC", ...).
QString CommandCode(TChangeCommand command);
// What the user reads for a recorded code ("ввод", "расчет", ...; "SQL" for a change made
// without a command of the program).
QString CommandName(const QString &code);

// Every code with its name, in the order the program lists them.
QList<QPair<QString, QString>> Commands();

// Names the command for the transaction (context variable of the transaction).
void SetCommand(fb::Transaction &transaction, TChangeCommand command);

} // namespace ChangeHistory

// Names the command for everything the connection writes while the object lives (the
// session's context variable), and restores what was named before. With 'unlessNamed', a
// command already named stays (a save inside an import is part of the import).
class TChangeCommandScope
{
public:
    TChangeCommandScope(TDatabase &database, TChangeCommand command, bool unlessNamed = false);
    ~TChangeCommandScope();
    TChangeCommandScope(const TChangeCommandScope &) = delete;
    TChangeCommandScope &operator=(const TChangeCommandScope &) = delete;

private:
    TDatabase &m_database;
    QVariant m_previous;
};

struct THistoryChange
{
    qint64 HistId = 0;
    int DataId = 0;
    QChar Kind;       // 'D' figure, 'F' floating row, 'S' state, 'P' period closed/reopened
    QChar Act;        // 'I' inserted, 'U' updated, 'D' deleted
    int Row = 0;      // ROW_ID, or ROWNUM of a floating row
    int RowNumber = 0; // the row's number as the form shows it (a template row's ROWNUM); 0: none
    int Column = 0;   // 1-25; 26 a floating row's name, 27 its code; 0 for a state
    QVariant OldValue, NewValue; // figures (null: empty)
    QString OldText, NewText;    // states, names, codes
    QString User;
    QDateTime Changed;
    QString Command;  // code
};

struct THistoryFilter
{
    int DataId = 0;     // one entry, or
    int Period = 0;     // the entries of a period,
    int Branch = 0;     // of one organisation with everything below it (0: all)
    QDateTime Since, Until;
    QString User;       // empty: any
    QString Command;    // code; empty: any
    int Row = 0;        // with Column: one cell of the entry
    int Column = 0;
};

namespace ChangeHistory {

// The row of a change of a figure or a floating row as the form numbers it ("110"), "строка
// удалена" when the template's row is gone; empty for a change of the entry's state or period.
QString RowText(const THistoryChange &change);
// The changes the filter selects, oldest first, in the given transaction.
QList<THistoryChange> Read(fb::Transaction &transaction, const THistoryFilter &filter);
// The same in a read transaction of its own on the program's connection.
QList<THistoryChange> Read(TDatabase &database, const THistoryFilter &filter);

// The figures of a fixed-row entry as they were at 'at': row (ROW_ID) -> 25 values (an
// invalid QVariant for an empty cell). Rows that had no figures then are left out.
using TEntryFigures = QMap<int, QVector<QVariant>>;
TEntryFigures FiguresAsOf(fb::Transaction &transaction, int dataId, const QDateTime &at);
// The entry's figures now.
TEntryFigures CurrentFigures(fb::Transaction &transaction, int dataId);

// Writes the figures of 'at' back into the entry as a new change (command RESTORE), in one
// transaction of its own, with the rules of every write (rights, the approve rule, a closed
// period); the entry is marked changed. Returns how many rows changed.
int RestoreAsOf(TDatabase &database, int dataId, const QDateTime &at);

// Removes the history recorded before 'before' (administrators only on a server); returns
// how many records went.
int Purge(fb::Transaction &transaction, const QDateTime &before);
// CONFIG.HISTORYDAYS: the days the history keeps (0: all of it).
int RetentionDays(fb::Transaction &transaction);
void SetRetentionDays(fb::Transaction &transaction, int days);

} // namespace ChangeHistory
