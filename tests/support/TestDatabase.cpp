/*
 * Builds a disposable Firebird database in a temporary folder and runs single statements against
 * it for tests. Construction settles the path and the password first, then runs the schema scripts
 * and keeps the attachment they give; a failure there becomes an error text and an empty
 * attachment instead of an exception. Exec, Scalar and Rows go through runStatement, which gives
 * each statement a transaction of its own, and InsertKey builds on Scalar. These helpers do throw,
 * with the SQL added to database errors.
 */
#include "TestDatabase.h"

#include "model/DbSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TTestDatabase::TTestDatabase(Content content)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot make a temporary folder: %1").arg(m_dir.errorString());
        return;
    }
    m_path = m_dir.filePath(QStringLiteral("test.fdb"));
    Create(content);
}

TTestDatabase::TTestDatabase(Content content, const QString &server, const QString &password)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot make a temporary folder: %1").arg(m_dir.errorString());
        return;
    }
    // The server process writes the file; the folder is removed with the object.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther
                                            | QFileDevice::ExeOther);
    // Firebird takes a remote database as server:path, so a server of host/3050 and a folder
    // /tmp/x give host/3050:/tmp/x/test.fdb.
    m_path = server + QLatin1Char(':') + m_dir.filePath(QStringLiteral("test.fdb"));
    m_password = password;
    Create(content);
}

TTestDatabase::TTestDatabase(const std::function<bool(const TSchemaScript &)> &keep)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot make a temporary folder: %1").arg(m_dir.errorString());
        return;
    }
    m_path = m_dir.filePath(QStringLiteral("test.fdb"));
    try {
        QList<TSchemaScript> kept;
        for (const TSchemaScript &s : SourceScripts())
            if (keep(s))
                kept << s;
        // The flag has the value that Create() passes for WithDemo; the schema holds just the
        // scripts that keep accepted.
        m_attachment = TDbSchema(kept).Create(Params(), true);
    } catch (const std::exception &e) {
        m_error = Describe(e);
        m_attachment.reset();
    }
}

QList<TSchemaScript> TTestDatabase::SourceScripts()
{
    // An unset and an empty variable both read as an empty string, so either one selects the
    // built-in scripts.
    const QString source = qEnvironmentVariable("KV_SOURCE_DIR");
    return source.isEmpty() ? TDbSchema::BuiltInScripts()
                            : TDbSchema::FolderScripts(source + QStringLiteral("/db"));
}

void TTestDatabase::ApplyScripts(const std::function<bool(const TSchemaScript &)> &apply) const
{
    const TDbSchema schema(SourceScripts());
    for (const TSchemaScript &s : schema.Scripts())
        if (apply(s))
            schema.Apply(m_attachment, s);
}

void TTestDatabase::Create(Content content)
{
    try {
        const TDbSchema schema(SourceScripts());
        m_attachment = schema.Create(Params(), content == WithDemo);
    } catch (const std::exception &e) {
        // Kept as text so that construction does not throw: a test asks IsValid() and prints
        // ErrorText().
        m_error = Describe(e);
        m_attachment.reset();
    }
}

TTestDatabase::~TTestDatabase()
{
    if (m_attachment) {
        // An exception leaving a destructor would end the test program, so it is swallowed. The
        // body runs before the members are destroyed, so the detach comes before the folder is
        // removed.
        try {
            m_attachment->detach();
        } catch (...) {
        }
    }
}

fb::ConnectParams TTestDatabase::Params() const
{
    fb::ConnectParams p;
    p.database = m_path;
    p.user = QStringLiteral("SYSDBA");
    p.password = m_password;
    return p;
}

std::shared_ptr<fb::Attachment> TTestDatabase::ConnectAs(const QString &user, const QString &password) const
{
    fb::ConnectParams p = Params();
    p.user = user;
    p.password = password;
    return fb::Attachment::connect(p);
}

std::shared_ptr<fb::Attachment> TTestDatabase::Connect() const
{
    return fb::Attachment::connect(Params());
}

void TTestDatabase::Reconnect()
{
    if (m_attachment)
        m_attachment->detach();
    // A shared pointer copied from Attachment() earlier still refers to the detached connection;
    // fetch it again after this call.
    m_attachment = fb::Attachment::connect(Params());
}

namespace {

template <typename F>
auto runStatement(const std::shared_ptr<fb::Attachment> &att, const QString &sql,
                  const QVariantList &params, F &&body)
{
    if (!att)
        throw EDatabaseError(QStringLiteral("the test database was not created"));
    try {
        fb::Transaction tr(att);
        fb::Statement st(tr, sql);
        for (int i = 0; i < params.size(); ++i)
            st.setParam(i, params.at(i));
        st.execute();
        // The body must read its values while the statement is open. If it or the execution
        // throws, the commit is not reached.
        auto result = body(st);
        st.close();
        tr.commit();
        return result;
    } catch (const EDBEngineError &e) {
        // Tried before the plainer type so that the engine's error list is carried over along with
        // the extended message.
        throw EDBEngineError(e.Message() + QStringLiteral("\n  in: ") + sql, e.Errors());
    } catch (const EDatabaseError &e) {
        throw EDatabaseError(e.Message() + QStringLiteral("\n  in: ") + sql);
    }
}

} // namespace

void TTestDatabase::Exec(const QString &sql, const QVariantList &params) const
{
    runStatement(m_attachment, sql, params, [](fb::Statement &st) {
        if (st.kind() == fb::Statement::Kind::Select) {
            while (st.fetch()) {
            }
        }
        // runStatement stores the body's result in a variable, so the body cannot return void.
        return 0;
    });
}

QVariant TTestDatabase::Scalar(const QString &sql, const QVariantList &params) const
{
    return runStatement(m_attachment, sql, params, [](fb::Statement &st) {
        if (st.kind() == fb::Statement::Kind::Select)
            return st.fetch() ? st.value(0) : QVariant();
        // Not a SELECT: output columns, as from INSERT ... RETURNING, are read without a fetch.
        return st.columnCount() > 0 ? st.value(0) : QVariant();
    });
}

QList<QVariantList> TTestDatabase::Rows(const QString &sql, const QVariantList &params) const
{
    return runStatement(m_attachment, sql, params, [](fb::Statement &st) {
        QList<QVariantList> rows;
        while (st.fetch()) {
            const QVector<QVariant> r = st.row();
            rows.append(QVariantList(r.begin(), r.end()));
        }
        return rows;
    });
}

int TTestDatabase::InsertKey(const QString &sql, const QVariantList &params) const
{
    const QVariant v = Scalar(sql, params);
    if (!v.isValid() || v.isNull())
        throw EDatabaseError(QStringLiteral("the statement gave no key: ") + sql);
    return v.toInt();
}

QString TTestDatabase::Describe(const std::exception &e)
{
    if (const auto *ours = dynamic_cast<const Exception *>(&e))
        return ours->ClassName() + QStringLiteral(": ") + ours->Message();
    return QString::fromUtf8(e.what());
}
