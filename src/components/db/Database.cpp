/*
 * Opens and closes one Firebird connection and runs the work of its data sets on it. Connection
 * settings come from an alias merged with "NAME=value" parameters, and Open() turns them into the
 * shared attachment that the transaction and catalogue functions need. One explicit transaction
 * can be held at a time; RunInTransaction() joins it through a savepoint or, without one, commits
 * a transaction of its own. Table descriptions are read from the system tables on first use and
 * kept until the connection is opened or closed again. Registered data sets are closed before the
 * transaction and the attachment go.
 */
#include "components/db/Database.h"

#include "components/db/AliasFile.h"
#include "components/db/DBDataSet.h"

// Embedded quotes are doubled so the name stays one SQL identifier: A"B becomes "A""B". Quoting
// also makes the name case-sensitive on the server.
QString QuoteIdentifier(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

TDatabase::TDatabase(const QString &databaseName)
    : m_databaseName(databaseName)
{
}

TDatabase::~TDatabase()
{
    try {
        // The disconnect handlers are dropped first so that Close() cannot call out with a
        // half-destroyed object. Exceptions are swallowed because one leaving a destructor would
        // end the program.
        AfterDisconnect = nullptr;
        BeforeDisconnect = nullptr;
        Close();
    } catch (...) {
    }
    // Iterates over a copy, so a data set that unregisters itself meanwhile does not disturb the
    // loop.
    const QList<TDataSet *> sets = m_dataSets;
    for (TDataSet *ds : sets) {
        if (auto *dbds = dynamic_cast<TDBDataSet *>(ds))
            dbds->DatabaseDestroyed();
    }
}

void TDatabase::SetAliasName(const QString &alias)
{
    // ServerName() is worked out from the alias, so changing it while connected could make it name
    // a database other than the attached one.
    if (Connected())
        throw EDatabaseError(QStringLiteral("Нельзя сменить псевдоним открытой базы данных '%1'.").arg(m_databaseName));
    m_aliasName = alias;
}

// The first entry with a matching name wins, and only the first '=' separates, so "PASSWORD=a=b"
// yields "a=b". The value is not trimmed. A missing parameter and an empty one both give an empty
// string.
QString TDatabase::ParamValue(const QString &name) const
{
    for (const QString &p : m_params) {
        const int eq = p.indexOf(QLatin1Char('='));
        if (eq > 0 && p.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return p.mid(eq + 1);
    }
    return QString();
}

// Replaces the first match in place, the same entry ParamValue() finds, and appends otherwise. An
// empty value leaves a "NAME=" entry behind instead of removing it. An open connection is not
// affected; Open() reads the list.
void TDatabase::SetParamValue(const QString &name, const QString &value)
{
    for (QString &p : m_params) {
        const int eq = p.indexOf(QLatin1Char('='));
        if (eq > 0 && p.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            p = name + QLatin1Char('=') + value;
            return;
        }
    }
    m_params << name + QLatin1Char('=') + value;
}

// The same lookup as ParamValue(), but over a list passed in, because TestCredentials() brings
// parameters that are not the object's own.
static QString paramOf(const QStringList &params, const QString &name)
{
    for (const QString &p : params) {
        const int eq = p.indexOf(QLatin1Char('='));
        if (eq > 0 && p.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return p.mid(eq + 1);
    }
    return QString();
}

// Explicit parameters take precedence over the alias: SERVER NAME over its server, USER NAME over
// its user. Password and role come from the parameters alone. Throws when no database results from
// either source.
fb::ConnectParams TDatabase::connectParams(const QString &alias, const QStringList &params, QString *driver)
{
    fb::ConnectParams cp;
    cp.database = paramOf(params, QStringLiteral("SERVER NAME")).trimmed();
    QString user;
    if (!alias.trimmed().isEmpty()) {
        TAliasInfo info;
        if (!FindAlias(alias, &info)) {
            // An unknown alias is tolerated when SERVER NAME already says what to open.
            if (cp.database.isEmpty())
                throw EDatabaseError(QStringLiteral("Псевдоним '%1' не найден.").arg(alias));
        } else {
            if (cp.database.isEmpty())
                cp.database = info.ServerName;
            user = info.UserName;
            // Every database is opened through the Firebird client: an alias written for
            // another driver names something else, and the client's own error would not say so.
            if (!info.Driver.trimmed().isEmpty() && info.Driver.trimmed().compare(QLatin1String("INTRBASE"), Qt::CaseInsensitive) != 0)
                throw EDatabaseError(QStringLiteral("Псевдоним '%1' описан для драйвера %2, а программа открывает только базы "
                                                    "Firebird (драйвер INTRBASE).")
                                         .arg(info.Name, info.Driver.trimmed()));
            // Written only when the alias was found; otherwise the caller's initial value stands,
            // which is why Open() presets it.
            if (driver)
                *driver = info.Driver.trimmed().isEmpty() ? QStringLiteral("INTRBASE") : info.Driver.trimmed();
        }
    }
    if (cp.database.isEmpty())
        throw EDatabaseError(QStringLiteral("Не указана база данных: нет ни псевдонима, ни параметра SERVER NAME."));
    const QString u = paramOf(params, QStringLiteral("USER NAME"));
    cp.user = u.isEmpty() ? user : u;
    cp.password = paramOf(params, QStringLiteral("PASSWORD"));
    cp.role = paramOf(params, QStringLiteral("SQL ROLE NAME"));
    return cp;
}

QString TDatabase::ServerName() const
{
    return connectParams(m_aliasName, m_params, nullptr).database;
}

void TDatabase::Open()
{
    if (Connected())
        return;
    QString driver = QStringLiteral("INTRBASE");
    const fb::ConnectParams cp = connectParams(m_aliasName, m_params, &driver);
    m_driverName = driver;
    // If connecting throws, m_attachment stays empty and Open() can simply be called again.
    m_attachment = fb::Attachment::connect(cp);
    // Descriptions cached from an earlier connection may not fit this database.
    m_tables.clear();
    if (AfterConnect) {
        try {
            AfterConnect(this);
        } catch (...) {
            // A handler that throws makes the whole opening fail: the connection is closed again,
            // with the disconnect events, before the error goes on.
            Close();
            throw;
        }
    }
}

void TDatabase::Close()
{
    if (!m_attachment)
        return;
    // Nothing has been torn down yet, so an exception from this handler leaves the database
    // connected.
    if (BeforeDisconnect)
        BeforeDisconnect(this);
    // Data sets close while the attachment is still there for their cursors. The copy keeps the
    // loop valid if the registered list changes.
    const QList<TDataSet *> sets = m_dataSets;
    for (TDataSet *ds : sets) {
        try {
            ds->Close();
        } catch (const std::exception &e) {
            // A data set whose cursor went with the connection is closed all the same.
            qWarning("closing %s: %s", qPrintable(ds->Name()), e.what());
        }
    }
    // Uncommitted work is rolled back, not committed. Moving the pointer out first leaves no
    // transaction in the object even if the rollback fails.
    if (m_transaction) {
        std::unique_ptr<fb::Transaction> tr = std::move(m_transaction);
        try {
            if (tr->isActive())
                tr->rollback();
        } catch (...) {
        }
    }
    // Moving empties m_attachment, so a Close() called from here on returns at once. The explicit
    // detach ends the connection even if others still hold the shared pointer.
    std::shared_ptr<fb::Attachment> att = std::move(m_attachment);
    m_tables.clear();
    try {
        att->detach();
    } catch (...) {
        // The connection is gone either way.
    }
    if (AfterDisconnect)
        AfterDisconnect(this);
}

void TDatabase::checkConnected() const
{
    if (!Connected())
        throw EDatabaseError(QStringLiteral("База данных '%1' не подключена.").arg(m_databaseName));
}

// The reference is to the member itself, which Close() empties; copy the shared pointer to keep
// the attachment beyond that.
const std::shared_ptr<fb::Attachment> &TDatabase::Attachment() const
{
    checkConnected();
    return m_attachment;
}

fb::TransactionOptions TDatabase::WriteOptions() const
{
    fb::TransactionOptions o;
    o.isolation = fb::Isolation::ReadCommitted;
    o.readOnly = false;
    o.lockTimeout = m_lockTimeout;
    return o;
}

// Snapshot isolation shows the data as it was when the transaction began, whereas WriteOptions()
// lets later commits by others become visible.
fb::TransactionOptions TDatabase::SnapshotOptions(bool readOnly) const
{
    fb::TransactionOptions o;
    o.isolation = fb::Isolation::Snapshot;
    o.readOnly = readOnly;
    o.lockTimeout = m_lockTimeout;
    return o;
}

void TDatabase::StartTransaction()
{
    StartTransaction(WriteOptions());
}

void TDatabase::StartTransaction(const fb::TransactionOptions &options)
{
    checkConnected();
    if (InTransaction()) {
        TDBError e;
        e.Message = QStringLiteral("Транзакция базы данных '%1' уже открыта.").arg(m_databaseName);
        throw EDBEngineError(QList<TDBError>{e});
    }
    m_transaction = std::make_unique<fb::Transaction>(m_attachment, options);
}

void TDatabase::Commit()
{
    if (!InTransaction()) {
        TDBError e;
        e.Message = QStringLiteral("Нет открытой транзакции базы данных '%1'.").arg(m_databaseName);
        throw EDBEngineError(QList<TDBError>{e});
    }
    // If the commit throws, m_transaction is kept so the caller can still roll back;
    // ApplyUpdates() relies on this.
    m_transaction->commit();
    m_transaction.reset();
}

void TDatabase::Rollback()
{
    if (!InTransaction()) {
        TDBError e;
        e.Message = QStringLiteral("Нет открытой транзакции базы данных '%1'.").arg(m_databaseName);
        throw EDBEngineError(QList<TDBError>{e});
    }
    // Unlike Commit(), the transaction is given up before the call, so a failing rollback does not
    // leave it behind.
    std::unique_ptr<fb::Transaction> tr = std::move(m_transaction);
    tr->rollback();
}

// fn must work through the transaction it is given. Without an explicit transaction that one is
// local, so a nested call would open a second, separate transaction that does not see its
// uncommitted changes.
void TDatabase::RunInTransaction(const std::function<void(fb::Transaction &)> &fn)
{
    checkConnected();
    if (InTransaction()) {
        // The counter gives nested calls distinct names, for example KV_SP_1 outside and KV_SP_2
        // inside, so an inner failure undoes only the inner work.
        const QString sp = QStringLiteral("KV_SP_%1").arg(++m_savepoint);
        {
            fb::Statement s(*m_transaction, QStringLiteral("SAVEPOINT ") + sp);
            s.execute();
        }
        try {
            fn(*m_transaction);
        } catch (...) {
            // A failure to undo is swallowed so that the caller gets the original error.
            try {
                fb::Statement undo(*m_transaction, QStringLiteral("ROLLBACK TO SAVEPOINT ") + sp);
                undo.execute();
            } catch (...) {
            }
            throw;
        }
        // Releasing keeps the changes as part of the outer transaction; they become permanent only
        // when that one commits.
        fb::Statement release(*m_transaction, QStringLiteral("RELEASE SAVEPOINT ") + sp);
        release.execute();
        return;
    }
    fb::Transaction tr(m_attachment, WriteOptions());
    fn(tr); // a throw leaves tr to roll back in its destructor
    tr.commit();
}

// Independent of the explicit transaction, so uncommitted changes made there, new tables included,
// are not visible through it. The caller owns the result.
std::unique_ptr<fb::Transaction> TDatabase::StartReadTransaction()
{
    checkConnected();
    fb::TransactionOptions o;
    o.isolation = fb::Isolation::ReadCommitted;
    o.readOnly = true;
    o.lockTimeout = m_lockTimeout;
    return std::make_unique<fb::Transaction>(m_attachment, o);
}

void TDatabase::ApplyUpdates(const QList<TDataSet *> &dataSets)
{
    checkConnected();
    // Only a transaction started here is committed or rolled back here; one that was already open
    // is left to whoever opened it.
    const bool started = !InTransaction();
    if (started)
        StartTransaction();
    try {
        // Each data set writes inside a savepoint of this transaction; its cache is cleared
        // only after the commit, so a failure anywhere keeps every cache.
        for (TDataSet *ds : dataSets) {
            ds->CheckBrowseMode();
            ds->ApplyUpdatesNoCommit();
        }
        if (started)
            Commit();
    } catch (...) {
        if (started && InTransaction()) {
            // A rollback error must not replace the one that caused it.
            try {
                Rollback();
            } catch (...) {
            }
        }
        throw;
    }
    for (TDataSet *ds : dataSets)
        ds->CommitUpdates();
}

// Parameters are bound by position from 0. The statement commits on its own unless an explicit
// transaction is open, in which case it belongs to that.
qint64 TDatabase::ExecSQLDirect(const QString &sql, const QVariantList &params)
{
    qint64 rows = 0;
    RunInTransaction([&](fb::Transaction &tr) {
        fb::Statement st(tr, sql);
        for (int i = 0; i < params.size(); ++i)
            st.setParam(i, params[i]);
        st.execute();
        rows = st.rowsAffected();
    });
    return rows;
}

// Do not hold the returned reference across Open() or Close(), which clear the cache. A table that
// is not found throws before anything is cached, so the next call asks the server again.
const TTableInfo &TDatabase::TableInfo(const QString &tableName)
{
    checkConnected();
    const QString key = tableName.trimmed().toUpper();
    auto it = m_tables.find(key);
    if (it != m_tables.end())
        return *it;
    TTableInfo info;
    auto tr = StartReadTransaction();
    // The name as written first (quoted mixed-case tables), then in upper case.
    for (const QString &candidate : {tableName.trimmed(), tableName.trimmed().toUpper()}) {
        // System names are blank-padded, hence the TRIM. Columns come in table order, and one with
        // a computed expression is also noted in Computed.
        fb::Statement st(*tr, QStringLiteral(
            "SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$COMPUTED_BLR IS NOT NULL, F.RDB$FIELD_TYPE "
            "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
            "WHERE RF.RDB$RELATION_NAME = ? ORDER BY RF.RDB$FIELD_POSITION"));
        st.setParam(0, candidate);
        st.execute();
        while (st.fetch()) {
            const QString col = st.value(0).toString();
            info.Columns << col;
            if (st.value(1).toBool())
                info.Computed.insert(col);
            if (st.value(2).toInt() == 261)
                info.Blobs.insert(col);
        }
        if (!info.Columns.isEmpty()) {
            info.Name = candidate;
            break;
        }
    }
    if (info.Columns.isEmpty())
        throw EDatabaseError(QStringLiteral("Таблица '%1' не найдена в базе данных.").arg(tableName));
    // Uses the spelling that matched above and returns the columns in key order. A table without a
    // primary key leaves the list empty.
    fb::Statement pk(*tr, QStringLiteral(
        "SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS C "
        "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
        "WHERE C.RDB$RELATION_NAME = ? AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
        "ORDER BY S.RDB$FIELD_POSITION"));
    pk.setParam(0, info.Name);
    pk.execute();
    while (pk.fetch())
        info.PrimaryKey << pk.value(0).toString();
    tr->commit();
    return *m_tables.insert(key, info);
}

// Tries the name as written, then in upper case, and hands the matching spelling back through
// storedName. An empty list means a procedure without parameters; an unknown one throws. Nothing
// is cached.
QList<TProcParamInfo> TDatabase::ProcedureParams(const QString &procName, QString *storedName)
{
    checkConnected();
    QList<TProcParamInfo> list;
    auto tr = StartReadTransaction();
    QString found;
    for (const QString &candidate : {procName.trimmed(), procName.trimmed().toUpper()}) {
        fb::Statement exists(*tr, QStringLiteral("SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = ?"));
        exists.setParam(0, candidate);
        exists.execute();
        if (exists.fetch()) {
            found = candidate;
            exists.close();
            break;
        }
    }
    if (found.isEmpty())
        throw EDatabaseError(QStringLiteral("Хранимая процедура '%1' не найдена в базе данных.").arg(procName));
    // Sorting by type first puts the inputs before the outputs, which have type 1.
    fb::Statement st(*tr, QStringLiteral(
        "SELECT TRIM(RDB$PARAMETER_NAME), RDB$PARAMETER_TYPE, RDB$PARAMETER_NUMBER "
        "FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME = ? "
        "ORDER BY RDB$PARAMETER_TYPE, RDB$PARAMETER_NUMBER"));
    st.setParam(0, found);
    st.execute();
    while (st.fetch()) {
        TProcParamInfo p;
        p.Name = st.value(0).toString();
        p.Output = st.value(1).toInt() == 1;
        p.Position = st.value(2).toInt();
        list << p;
    }
    tr->commit();
    if (storedName)
        *storedName = found;
    return list;
}

// Connects separately and detaches at once, leaving this object's own connection alone. Returning
// normally means success; a refusal arrives as an exception. An empty user falls back to the
// alias's user.
void TDatabase::TestCredentials(const QString &alias, const QString &user, const QString &password)
{
    QStringList params;
    params << QStringLiteral("USER NAME=") + user << QStringLiteral("PASSWORD=") + password;
    const fb::ConnectParams cp = connectParams(alias, params, nullptr);
    std::shared_ptr<fb::Attachment> probe = fb::Attachment::connect(cp);
    probe->detach();
}

// Registering twice has no effect. The list holds plain pointers that Close() and the destructor
// follow, so a data set must be unregistered before it is destroyed.
void TDatabase::RegisterDataSet(TDataSet *dataSet)
{
    if (!m_dataSets.contains(dataSet))
        m_dataSets.append(dataSet);
}

void TDatabase::UnregisterDataSet(TDataSet *dataSet)
{
    m_dataSets.removeAll(dataSet);
}
