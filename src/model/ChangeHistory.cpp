/*
 * Reads the history of changed report figures, rebuilds a report as it stood at an earlier moment
 * and can write that state back. Writes are labelled with a command code kept in a Firebird
 * context variable, set either for one transaction by SetCommand or for the whole session by
 * TChangeCommandScope. FiguresAsOf starts from the current figures and undoes the later changes
 * that Read returns; RestoreAsOf compares its result with the current rows and writes the
 * difference in a transaction of its own. Purge and the retention setting work in the caller's
 * transaction and leave the commit to the caller.
 */
#include "model/ChangeHistory.h"

#include "components/db/DBErrors.h"
#include "components/db/Database.h"
#include "components/db/FbClient.h"

namespace {

// Pairs of stored code and displayed text. The codes must agree with those CommandCode returns,
// since CommandName compares them exactly and shows an unlisted code as it is.
const QList<QPair<QString, QString>> &CommandList()
{
    static const QList<QPair<QString, QString>> list = {
        {QStringLiteral("INPUT"), QStringLiteral("ввод")},
        {QStringLiteral("CALC"), QStringLiteral("расчет")},
        {QStringLiteral("IMPORT_XML"), QStringLiteral("загрузка из файла обмена")},
        {QStringLiteral("IMPORT_SHEET"), QStringLiteral("загрузка из электронной таблицы")},
        {QStringLiteral("CARRYOVER"), QStringLiteral("перенос данных")},
        {QStringLiteral("CONSOLIDATION"), QStringLiteral("копирование свода")},
        {QStringLiteral("RESTORE"), QStringLiteral("восстановление прежней версии")},
        {QStringLiteral("SQL"), QStringLiteral("запись не из программы (SQL)")},
    };
    return list;
}

// Turns a database NULL into an invalid QVariant, so an empty cell stays distinct from 0.
// FiguresAsOf relies on this when it looks for rows without figures.
QVariant Value(const fb::Statement &st, int column)
{
    return st.isNull(column) ? QVariant() : st.value(column);
}

} // namespace

QString ChangeHistory::CommandCode(TChangeCommand command)
{
    switch (command) {
    case TChangeCommand::Input: return QStringLiteral("INPUT");
    case TChangeCommand::Calculation: return QStringLiteral("CALC");
    case TChangeCommand::ImportFile: return QStringLiteral("IMPORT_XML");
    case TChangeCommand::ImportSheet: return QStringLiteral("IMPORT_SHEET");
    case TChangeCommand::CarryOver: return QStringLiteral("CARRYOVER");
    case TChangeCommand::ConsolidationCopy: return QStringLiteral("CONSOLIDATION");
    case TChangeCommand::Restore: return QStringLiteral("RESTORE");
    }
    // Reached only by a value outside the enumerators. Leaving out a default case lets the
    // compiler warn when a new command is not handled above.
    return QStringLiteral("SQL");
}

QString ChangeHistory::CommandName(const QString &code)
{
    for (const auto &c : CommandList())
        if (c.first == code)
            return c.second;
    return code;
}

QList<QPair<QString, QString>> ChangeHistory::Commands()
{
    return CommandList();
}

// The variable lives in the USER_TRANSACTION context and ends with the transaction, so this must
// run in the same transaction as the writes it labels, and before them.
void ChangeHistory::SetCommand(fb::Transaction &transaction, TChangeCommand command)
{
    fb::Statement st(transaction, QStringLiteral(
        "SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'KV_COMMAND', ?) FROM RDB$DATABASE"));
    st.setParam(0, CommandCode(command));
    st.execute();
    // The function is evaluated as the row is fetched, so the fetch is needed although its result
    // is not used. RDB$DATABASE has a single row, hence a single call.
    st.fetch();
    st.close();
}

// Names the command for the whole session and remembers the earlier name for the destructor.
// Scopes can nest: with CALC set outside and INPUT inside, the end of the inner scope brings back
// CALC. With unlessNamed, a name already in force is kept.
TChangeCommandScope::TChangeCommandScope(TDatabase &database, TChangeCommand command, bool unlessNamed)
    : m_database(database)
{
    auto tr = database.StartReadTransaction();
    // Read first, then set: the order of two calls in one statement is not fixed.
    {
        fb::Statement get(*tr, QStringLiteral("SELECT RDB$GET_CONTEXT('USER_SESSION', 'KV_COMMAND') FROM RDB$DATABASE"));
        get.execute();
        if (get.fetch())
            m_previous = Value(get, 0);
        get.close();
    }
    // On this path the destructor still writes m_previous back, which is the value already in
    // force.
    if (unlessNamed && m_previous.isValid() && !m_previous.toString().isEmpty()) {
        tr->commit();
        return;
    }
    fb::Statement st(*tr, QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'KV_COMMAND', ?) FROM RDB$DATABASE"));
    st.setParam(0, ChangeHistory::CommandCode(command));
    st.execute();
    st.fetch();
    st.close();
    // The commit does not clear the variable, because it belongs to the session and not to this
    // transaction.
    tr->commit();
}

TChangeCommandScope::~TChangeCommandScope()
{
    // An exception must not leave a destructor: during the handling of another one it would end
    // the program.
    try {
        if (!m_database.Connected())
            return;
        auto tr = m_database.StartReadTransaction();
        fb::Statement st(*tr, QStringLiteral(
            "SELECT RDB$SET_CONTEXT('USER_SESSION', 'KV_COMMAND', ?) FROM RDB$DATABASE"));
        // If no command was named before, m_previous is invalid and goes in as NULL, which removes
        // the variable.
        st.setParam(0, m_previous);
        st.execute();
        st.fetch();
        st.close();
        tr->commit();
    } catch (...) {
        // A lost connection takes its session's variables with it.
    }
}

QString ChangeHistory::RowText(const THistoryChange &change)
{
    if (change.Kind != QLatin1Char('D') && change.Kind != QLatin1Char('F'))
        return QString();
    // For kind 'D' the number comes from the join with the "ROW" table in Read, which finds
    // nothing once the row is gone; for kind 'F' it is the row value of the change itself.
    return change.RowNumber != 0 ? QString::number(change.RowNumber) : QStringLiteral("строка удалена");
}

// Runs one fixed query for every filter; a criterion that is not set is passed as NULL and
// switches its condition off. A report or a period is required, so the whole history cannot be
// requested by accident.
QList<THistoryChange> ChangeHistory::Read(fb::Transaction &transaction, const THistoryFilter &filter)
{
    if (filter.DataId == 0 && filter.Period == 0)
        throw EDatabaseError(QStringLiteral("Не задан отчет или период для истории изменений"));
    // Placeholders are positional, so a value that is both tested for NULL and compared has to be
    // passed twice. The casts give the tested placeholders a type, which the server cannot derive
    // from IS NULL alone.
    fb::Statement st(transaction, QStringLiteral(
        "SELECT H.HISTID, H.ENTRY, H.KIND, H.ACT, H.\"ROW\", H.COLNUM, H.OLDVALUE, H.NEWVALUE, H.OLDTEXT, "
        "H.NEWTEXT, H.USERNAME, H.CHANGED, H.CMD, IIF(H.KIND = 'F', H.\"ROW\", R.ROWNUM) "
        "FROM REPHISTORYCELLS(?, ?, ?, ?, ?) H LEFT JOIN \"ROW\" R ON H.KIND = 'D' AND R.ROW_ID = H.\"ROW\" "
        "WHERE (CAST(? AS VARCHAR(63) CHARACTER SET UTF8) IS NULL OR H.USERNAME = ?) "
        "AND (CAST(? AS VARCHAR(20)) IS NULL OR H.CMD = ?) "
        "AND (CAST(? AS INTEGER) IS NULL OR (H.\"ROW\" = ? AND H.COLNUM = ?))"));
    auto orNull = [](int v) { return v == 0 ? QVariant() : QVariant(v); };
    auto textOrNull = [](const QString &v) { return v.isEmpty() ? QVariant() : QVariant(v); };
    st.setParam(0, orNull(filter.DataId));
    // A report id takes precedence: with DataId 7 the period and branch go in as NULL. With DataId
    // 0, Period 5 and Branch 0 the first three parameters are NULL, 5, NULL.
    st.setParam(1, orNull(filter.DataId == 0 ? filter.Period : 0));
    st.setParam(2, orNull(filter.DataId == 0 ? filter.Branch : 0));
    st.setParam(3, filter.Since.isValid() ? QVariant(filter.Since) : QVariant());
    st.setParam(4, filter.Until.isValid() ? QVariant(filter.Until) : QVariant());
    st.setParam(5, textOrNull(filter.User));
    st.setParam(6, textOrNull(filter.User));
    st.setParam(7, textOrNull(filter.Command));
    st.setParam(8, textOrNull(filter.Command));
    // A cell filter needs both coordinates. Row 12 and Column 3 give the parameters 1, 12, 3,
    // where the 1 only switches the condition on; Row 12 with Column 0 gives three NULLs and no
    // cell filter.
    const bool cell = filter.Row != 0 && filter.Column != 0;
    st.setParam(9, cell ? QVariant(1) : QVariant());
    st.setParam(10, cell ? QVariant(filter.Row) : QVariant());
    st.setParam(11, cell ? QVariant(filter.Column) : QVariant());
    st.execute();
    QList<THistoryChange> result;
    while (st.fetch()) {
        THistoryChange c;
        c.HistId = st.value(0).toLongLong();
        c.DataId = st.value(1).toInt();
        c.Kind = st.value(2).toString().at(0);
        c.Act = st.value(3).toString().at(0);
        c.Row = st.value(4).toInt();
        c.Column = st.value(5).toInt();
        c.OldValue = Value(st, 6);
        c.NewValue = Value(st, 7);
        c.OldText = st.value(8).toString();
        c.NewText = st.value(9).toString();
        c.User = st.value(10).toString().trimmed();
        c.Changed = st.value(11).toDateTime();
        // Trimmed because CommandName looks for an exact match, which padding would prevent.
        c.Command = st.value(12).toString().trimmed();
        c.RowNumber = st.value(13).toInt();
        result << c;
    }
    st.close();
    return result;
}

QList<THistoryChange> ChangeHistory::Read(TDatabase &database, const THistoryFilter &filter)
{
    auto tr = database.StartReadTransaction();
    QList<THistoryChange> result = Read(*tr, filter);
    tr->commit();
    return result;
}

// Returns the stored rows of one report, keyed by row, each with exactly 25 values. COL1 is at
// index 0 of the vector but is field 1 of the query, since field 0 holds the row key.
ChangeHistory::TEntryFigures ChangeHistory::CurrentFigures(fb::Transaction &transaction, int dataId)
{
    TEntryFigures figures;
    QStringList columns;
    for (int i = 1; i <= 25; ++i)
        columns << QStringLiteral("COL%1").arg(i);
    fb::Statement st(transaction, QStringLiteral("SELECT \"ROW\", %1 FROM V_REPDATA WHERE DATAID = ?")
                                      .arg(columns.join(QStringLiteral(", "))));
    st.setParam(0, dataId);
    st.execute();
    while (st.fetch()) {
        QVector<QVariant> row(25);
        for (int i = 0; i < 25; ++i)
            row[i] = Value(st, i + 1);
        figures.insert(st.value(0).toInt(), row);
    }
    st.close();
    return figures;
}

ChangeHistory::TEntryFigures ChangeHistory::FiguresAsOf(fb::Transaction &transaction, int dataId, const QDateTime &at)
{
    TEntryFigures figures = CurrentFigures(transaction, dataId);
    THistoryFilter filter;
    filter.DataId = dataId;
    // One millisecond later, so a change made exactly at the given moment belongs to the wanted
    // state and is not undone.
    filter.Since = at.addMSecs(1);
    QList<THistoryChange> later = Read(transaction, filter);
    // Undone from the newest back: each cell ends with the value before its first later change.
    for (auto it = later.crbegin(); it != later.crend(); ++it) {
        // Only kind 'D' changes concern the figures held here, and the column check keeps the
        // index below within 0 to 24.
        if (it->Kind != QLatin1Char('D') || it->Column < 1 || it->Column > 25)
            continue;
        // A row deleted since then is missing from the current figures. The lookup creates it as
        // an empty vector, which is widened to 25 empty cells before its old values are filled in.
        QVector<QVariant> &row = figures[it->Row];
        if (row.isEmpty())
            row.resize(25);
        // For a cell that went from 10 to 20 to 30 after the moment, 30 is replaced by 20 and then
        // by 10. This needs the list to run from oldest to newest.
        row[it->Column - 1] = it->OldValue;
    }
    // A row added after the moment has only empty cells once its changes are undone. Dropping it
    // here is what makes RestoreAsOf delete it.
    for (auto it = figures.begin(); it != figures.end();) {
        bool empty = true;
        for (const QVariant &v : it.value())
            empty = empty && !v.isValid();
        it = empty ? figures.erase(it) : std::next(it);
    }
    return figures;
}

// Brings a report back to its state at the given moment and returns the number of rows deleted,
// updated or inserted, not of cells. All of it is committed together or rolled back.
int ChangeHistory::RestoreAsOf(TDatabase &database, int dataId, const QDateTime &at)
{
    if (database.InTransaction())
        throw EDatabaseError(QStringLiteral("Восстановление отчета выполняется в своей транзакции: сначала "
                                            "завершите начатую"));
    int changed = 0;
    database.StartTransaction(database.SnapshotOptions(false));
    try {
        fb::Transaction &tr = *database.Transaction();
        {
            // Free rows are kept apart from the template's rows, and the restore puts back only
            // the latter: an entry with free rows would be left as it is while reported restored.
            fb::Statement kind(tr, QStringLiteral("SELECT R.FLOATNUMROWS FROM REPORTLIST L JOIN REPORT R ON R.REPID = L.REPORT "
                                                  "WHERE L.DATAID = ?"));
            kind.setParam(0, dataId);
            kind.execute();
            const bool floating = kind.fetch() && kind.value(0).toString() == QLatin1String("1");
            kind.close();
            if (floating)
                throw EDatabaseError(QStringLiteral("Отчет с произвольным количеством строк по истории не "
                                                    "восстанавливается: его строки можно только просмотреть на "
                                                    "выбранный момент и ввести заново"));
        }
        // Set before the first write, so that the changes below run under the RESTORE command.
        SetCommand(tr, TChangeCommand::Restore);
        // Both states are read before anything is written; afterwards the current figures would
        // already contain part of the restore.
        const TEntryFigures then = FiguresAsOf(tr, dataId, at);
        const TEntryFigures now = CurrentFigures(tr, dataId);
        QStringList sets, names, marks;
        for (int i = 1; i <= 25; ++i) {
            sets << QStringLiteral("COL%1 = ?").arg(i);
            names << QStringLiteral("COL%1").arg(i);
            marks << QStringLiteral("?");
        }
        // Rows that exist now but did not exist then are deleted; the second loop handles the rows
        // of the earlier state.
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            if (then.contains(it.key()))
                continue;
            fb::Statement del(tr, QStringLiteral("DELETE FROM V_REPDATA WHERE DATAID = ? AND \"ROW\" = ?"));
            del.setParam(0, dataId);
            del.setParam(1, it.key());
            del.execute();
            ++changed;
        }
        for (auto it = then.cbegin(); it != then.cend(); ++it) {
            // Rows whose 25 values all agree are left alone and not counted, so a report already
            // in the wanted state returns 0.
            if (now.value(it.key()) == it.value())
                continue;
            // A row present in both states is updated and one that has gone since is inserted.
            // Both statements take their parameters in the same order, so the code below serves
            // either: 0 to 24 are the figures, 25 the report and 26 the row.
            const bool exists = now.contains(it.key());
            fb::Statement st(tr, exists ? QStringLiteral("UPDATE V_REPDATA SET %1 WHERE DATAID = ? AND \"ROW\" = ?")
                                              .arg(sets.join(QStringLiteral(", ")))
                                        : QStringLiteral("INSERT INTO V_REPDATA (%1, DATAID, \"ROW\") VALUES (%2, ?, ?)")
                                              .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
            for (int i = 0; i < 25; ++i)
                st.setParam(i, it.value().at(i));
            st.setParam(25, dataId);
            st.setParam(26, it.key());
            st.execute();
            ++changed;
        }
        // Runs in the same transaction, and only when at least one row was written.
        if (changed > 0) {
            fb::Statement mark(tr, QStringLiteral("EXECUTE PROCEDURE RP_MARKWRITTEN(?)"));
            mark.setParam(0, dataId);
            mark.execute();
        }
        database.Commit();
    } catch (...) {
        // A failure may come from Commit as well, so the transaction is rolled back only if it is
        // still open. The original exception then goes to the caller.
        if (database.InTransaction())
            database.Rollback();
        throw;
    }
    return changed;
}

// Deletes the changes older than the given moment and returns how many were removed; one made
// exactly at that moment stays.
int ChangeHistory::Purge(fb::Transaction &transaction, const QDateTime &before)
{
    // The history table is closed to users; a user who is not an administrator would meet the
    // server's bare refusal of the DELETE, so the rule is said first, in the program's words.
    {
        fb::Statement admin(transaction, QStringLiteral("SELECT FIRST 1 ISADMIN FROM RP_MYRIGHTS"));
        admin.execute();
        // A missing row counts as no administrator rights.
        const bool isAdmin = admin.fetch() && admin.value(0).toInt() == 1;
        admin.close();
        if (!isAdmin)
            throw EDatabaseError(QStringLiteral("Удалять историю изменений может только администратор"));
    }
    fb::Statement st(transaction, QStringLiteral("DELETE FROM REPHISTORY WHERE CHANGED < ?"));
    st.setParam(0, before);
    st.execute();
    return int(st.rowsAffected());
}

// Returns 0 both when the setting is NULL and when CONFIG has no row.
int ChangeHistory::RetentionDays(fb::Transaction &transaction)
{
    fb::Statement st(transaction, QStringLiteral("SELECT HISTORYDAYS FROM CONFIG"));
    st.execute();
    const int days = st.fetch() && !st.isNull(0) ? st.value(0).toInt() : 0;
    st.close();
    return days;
}

void ChangeHistory::SetRetentionDays(fb::Transaction &transaction, int days)
{
    fb::Statement st(transaction, QStringLiteral("UPDATE CONFIG SET HISTORYDAYS = ?"));
    // Zero and negative numbers are stored as NULL, which RetentionDays reads back as 0: setting
    // -5 or 0 has the same effect.
    st.setParam(0, days > 0 ? QVariant(days) : QVariant());
    st.execute();
}
