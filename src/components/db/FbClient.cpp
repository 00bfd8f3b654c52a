/*
 * Connects to a Firebird database and runs SQL through the client library's object interface,
 * handing values over as Qt types. An Attachment holds the connection, a Transaction is started on
 * it, and a Statement is prepared inside an active transaction. Bound values stay in the statement
 * until execute() packs them into an input message; rows land in one output buffer, which value()
 * decodes on demand. Engine exceptions leave as EDBEngineError with the whole error chain, while
 * wrong use of the classes raises EDatabaseError. Engine handles are freed by the call that ends
 * them, or by release() when that call fails.
 */
#include "components/db/FbClient.h"

#include "components/db/FbStatus.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QLoggingCategory>
#include <QTime>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

// The threshold is warning, so the "prepare:" debug lines with the SQL text appear only when this
// category is switched on in the logging rules.
Q_LOGGING_CATEGORY(lcFbSql, "kv.db.sql", QtWarningMsg)

using namespace Firebird;

namespace fb {

namespace {

using detail::master;
using detail::StatusHolder;

// The pointer is asked for once and kept for the life of the process; the date, time and parameter
// block helpers share it.
IUtil *util()
{
    static IUtil *u = master()->getUtilInterface();
    return u;
}

// Being [[noreturn]] lets guarded() end its catch branch here without a return value. The error
// list is built while the engine's exception, which owns the status vector, is still alive.
[[noreturn]] void rethrow(const FbException &e)
{
    throw EDBEngineError(errorChain(e.getStatus()->getErrors()));
}

// Reports a call made in the wrong state or with a bad argument. It carries no engine codes, so
// callers can tell it from EDBEngineError by type.
[[noreturn]] void misuse(const QString &text)
{
    throw EDatabaseError(text);
}

// Runs f, turning the engine's exception into EDBEngineError.
template<class F>
auto guarded(F &&f) -> decltype(f())
{
    // Only FbException is translated. An EDatabaseError or a standard exception thrown inside f
    // passes through unchanged.
    try {
        return f();
    } catch (const FbException &e) {
        rethrow(e);
    }
}

// Ends an engine object (detach, rollback, close) whose owner has already let go of it: when
// ending fails (a lost connection), the object is released anyway and the error goes on.
template<class Handle, class F>
void finish(Handle *handle, F &&end)
{
    // A successful detach, rollback or close frees the object by itself, so release() belongs to
    // the failure path only; calling it after success would free the object twice. The caller must
    // have cleared its own pointer first, because the handle is gone whichever way this ends.
    try {
        StatusHolder st;
        end(handle, &st);
    } catch (const FbException &e) {
        handle->release();
        rethrow(e);
    }
}

QByteArray toBytes(const QString &s) { return s.toUtf8(); }

// Maps the engine's statement type to Kind. execute() depends on the result: Select and
// SelectForUpdate open a cursor, all other kinds run at once.
Statement::Kind kindOf(unsigned type)
{
    switch (type) {
    case isc_info_sql_stmt_select: return Statement::Kind::Select;
    case isc_info_sql_stmt_select_for_upd: return Statement::Kind::SelectForUpdate;
    case isc_info_sql_stmt_insert: return Statement::Kind::Insert;
    case isc_info_sql_stmt_update: return Statement::Kind::Update;
    case isc_info_sql_stmt_delete: return Statement::Kind::Delete;
    case isc_info_sql_stmt_exec_procedure: return Statement::Kind::ExecProcedure;
    case isc_info_sql_stmt_ddl: return Statement::Kind::DDL;
    default: return Statement::Kind::Other;
    }
}

// Expects the type code without its nullable bit. The engine stores NUMERIC and DECIMAL as
// integers with a negative scale, so SQL_LONG with scale -2 is Numeric while SQL_LONG with scale 0
// is Integer. For blobs, subtype 1 is text and any other subtype counts as binary.
FieldType fieldTypeOf(unsigned sqlType, int scale, int subType)
{
    switch (sqlType) {
    case SQL_SHORT: return scale < 0 ? FieldType::Numeric : FieldType::SmallInt;
    case SQL_LONG: return scale < 0 ? FieldType::Numeric : FieldType::Integer;
    case SQL_INT64: return scale < 0 ? FieldType::Numeric : FieldType::BigInt;
    case SQL_FLOAT: return FieldType::Float;
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return FieldType::Double;
    case SQL_TEXT: return FieldType::Char;
    case SQL_VARYING: return FieldType::VarChar;
    case SQL_TYPE_DATE: return FieldType::Date;
    case SQL_TYPE_TIME: return FieldType::Time;
    case SQL_TIMESTAMP: return FieldType::Timestamp;
    case SQL_BLOB: return subType == 1 ? FieldType::TextBlob : FieldType::Blob;
    case SQL_BOOLEAN: return FieldType::Boolean;
    default: return FieldType::Unknown;
    }
}

// Reads the column or parameter descriptions out of a message layout; null metadata gives an empty
// list. The metadata is only borrowed, so releasing it stays with the caller.
QVector<ColumnInfo> describe(IMessageMetadata *meta)
{
    QVector<ColumnInfo> result;
    if (!meta)
        return result;
    StatusHolder st;
    const unsigned n = meta->getCount(&st);
    result.reserve(int(n));
    for (unsigned i = 0; i < n; ++i) {
        ColumnInfo c;
        c.name = QString::fromUtf8(meta->getField(&st, i));
        c.alias = QString::fromUtf8(meta->getAlias(&st, i));
        c.relation = QString::fromUtf8(meta->getRelation(&st, i));
        // The lowest bit of a type code is the nullable flag, not part of the type. It is masked
        // off so that the comparisons with the SQL_ constants hold.
        const unsigned type = meta->getType(&st, i) & ~1u;
        c.scale = meta->getScale(&st, i);
        c.type = fieldTypeOf(type, c.scale, meta->getSubType(&st, i));
        const unsigned len = meta->getLength(&st, i);
        if (type == SQL_TEXT || type == SQL_VARYING) {
            // Lengths come in bytes of the connection's character set (UTF8: 4 per character).
            const unsigned bpc = 4;
            // A VARCHAR(10) arrives as 40 bytes and is reported as 10 characters. This relies on
            // makeDpb() fixing the connection's character set to UTF8.
            c.length = int(len / bpc);
        } else {
            c.length = int(len);
        }
        c.nullable = meta->isNullable(&st, i);
        result << c;
    }
    return result;
}

ISC_DATE encodeDate(const QDate &d)
{
    return util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day()));
}

// The engine counts fractions of a second in units of 1/10000, hence the factor ten: 250 ms is
// passed as 2500.
ISC_TIME encodeTime(const QTime &t)
{
    return util()->encodeTime(unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()),
                              unsigned(t.msec()) * 10);
}

QDate decodeDate(ISC_DATE d)
{
    unsigned y = 0, m = 0, day = 0;
    util()->decodeDate(d, &y, &m, &day);
    return QDate(int(y), int(m), int(day));
}

QTime decodeTime(ISC_TIME t)
{
    unsigned h = 0, m = 0, s = 0, frac = 0;
    util()->decodeTime(t, &h, &m, &s, &frac);
    // Units of 1/10000 s are cut down to milliseconds, so a stored fraction of 2507 reads as 250
    // ms.
    return QTime(int(h), int(m), int(s), int(frac / 10));
}

// Applies a negative decimal scale by repeated division: 12345 with scale -2 becomes 123.45. A
// scale of zero or above leaves the value as it is.
double scaled(qint64 v, int scale)
{
    double r = double(v);
    for (int i = 0; i < -scale; ++i)
        r /= 10.0;
    return r;
}

} // namespace

// Makes or checks the per-user lock folder under base and returns its path. The order matters:
// create, then look at what is really there, then check the owner, and only then tighten the mode.
// An existing folder is accepted from an earlier run, so EEXIST alone is no error. Each failure
// raises EDatabaseError with a text meant for the user.
QString embeddedLockFolder(const QString &base)
{
    const QString dir = base + QStringLiteral("/kestrum-fb-lock-%1").arg(getuid());
    const QByteArray path = QFile::encodeName(dir);
    // Created for this user alone; a folder of that name that someone else made (in a shared
    // temporary folder anyone may) is not used, since its owner could read or spoil the locks.
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        throw EDatabaseError(
            QStringLiteral("Не удалось создать папку блокировок базы данных %1: %2")
                .arg(dir, QString::fromLocal8Bit(strerror(errno))));
    struct stat info
    {
    };
    // lstat does not follow symbolic links, so a link of that name is refused as "not a folder"
    // even when it points to one.
    if (lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw EDatabaseError(
            QStringLiteral("Папка блокировок базы данных %1 не является папкой.").arg(dir));
    if (info.st_uid != getuid())
        throw EDatabaseError(
            QStringLiteral("Папка блокировок базы данных %1 принадлежит другому пользователю; "
                           "удалите ее или задайте другую папку переменной FIREBIRD_LOCK.")
                .arg(dir));
    // Any permission bit for group or others triggers the chmod: 0755 & 0077 is 0055, so the mode
    // is reset to 0700. A folder that is already 0700 is left alone.
    if ((info.st_mode & 0077) != 0 && chmod(path.constData(), 0700) != 0)
        throw EDatabaseError(
            QStringLiteral("Не удалось закрыть доступ к папке блокировок базы данных %1: %2")
                .arg(dir, QString::fromLocal8Bit(strerror(errno))));
    return dir;
}

// Chooses the engine's lock folder through FIREBIRD_LOCK, and has to run before the attach that
// makes the engine look for it. A value set from outside wins and is not checked here. Otherwise
// the folder goes under XDG_RUNTIME_DIR, or under the temporary folder when that variable is empty
// or names no existing folder.
void ensureEmbeddedEnvironment()
{
    static bool done = false;
    if (done || !qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        done = true;
        return;
    }
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QDir(base).exists())
        base = QDir::tempPath();
    // A failure is raised at every connect until it is mended.
    qputenv("FIREBIRD_LOCK", QFile::encodeName(embeddedLockFolder(base)));
    done = true;
}

namespace {

    // The client library takes SIGTERM and SIGINT for itself when it first attaches (it shuts the
    // engine down and carries on); the program's own handling of them (or the default: ending) is
    // given back after every attach.
    class SignalKeeper
    {
    public:
        // The constructor only reads the current handlers (the new action is null) and the
        // destructor puts them back. The object must therefore be created before the attach and
        // outlive it, also when the attach throws.
        SignalKeeper()
        {
            sigaction(SIGTERM, nullptr, &m_term);
            sigaction(SIGINT, nullptr, &m_int);
        }
        ~SignalKeeper()
        {
            sigaction(SIGTERM, &m_term, nullptr);
            sigaction(SIGINT, &m_int, nullptr);
        }
        // A copy would restore the handlers a second time, at a moment unrelated to the attach.
        SignalKeeper(const SignalKeeper &) = delete;
        SignalKeeper &operator=(const SignalKeeper &) = delete;

    private:
        struct sigaction m_term
        {
        };
        struct sigaction m_int
        {
        };
    };

} // namespace

// Walks the engine's status vector, a flat array of tagged entries closed by isc_arg_end, and
// turns it into one TDBError per error cluster. Warnings are stepped over, and a null vector gives
// an empty list. The SQL code and SQLSTATE are worked out once for the whole vector and copied
// into each entry.
QList<TDBError> errorChain(const intptr_t *status)
{
    QList<TDBError> chain;
    if (!status)
        return chain;
    const int sqlCode = int(isc_sqlcode(status));
    // An SQLSTATE has five characters; the sixth byte is for the terminating zero.
    char state[6] = {};
    fb_sqlstate(state, status);
    const QString sqlState = QString::fromLatin1(state);

    // Each error cluster (a code with its arguments) is interpreted on its own, so every error
    // of the chain keeps its own code beside its text.
    const intptr_t *p = status;
    while (*p != isc_arg_end) {
        const intptr_t *start = p;
        const intptr_t kind = *p;
        if (kind == isc_arg_gds || kind == isc_arg_interpreted || kind == isc_arg_warning) {
            ++p;
            ++p; // the code or the text
            // Collects the arguments of the cluster as tag and value pairs until the next cluster
            // begins. For {gds, code, string, text, end} the walk starts at index 0, stands at 2
            // after the code and at 4 after the string, so the cluster is entries 0 to 3.
            while (*p != isc_arg_end && *p != isc_arg_gds && *p != isc_arg_interpreted
                   && *p != isc_arg_warning && *p != isc_arg_sql_state) {
                p += 2;
            }
            if (kind == isc_arg_warning) {
                continue;
            }
            // The cluster is copied and closed with its own end mark, since fb_interpret needs a
            // terminated vector. It also moves the pointer it is given, so it gets vec and the
            // walk's own p stays put.
            std::vector<intptr_t> one(start, p);
            one.push_back(isc_arg_end);
            const intptr_t *vec = one.data();
            char buffer[1024];
            QString text;
            if (fb_interpret(buffer, sizeof buffer, &vec) > 0)
                text = QString::fromUtf8(buffer);
            TDBError e;
            e.Message = text;
            // Only a gds cluster carries a numeric code; an interpreted one has just text, and its
            // code fields keep their defaults. Category and SubCode are bit fields of the code:
            // 335544321 is hex 14000001, which gives category 0 and subcode 1.
            if (kind == isc_arg_gds) {
                const int code = int(start[1]);
                e.ErrorCode = code;
                e.Category = (code >> 16) & 0x1F;
                e.SubCode = code & 0x3FFF;
                e.NativeError = code;
            }
            e.SqlCode = sqlCode;
            e.SqlState = sqlState;
            chain << e;
        } else {
            p += 2; // sql state and anything else that carries one argument
        }
    }
    return chain;
}

// ---------------------------------------------------------------------------------------------

Attachment::Attachment(IAttachment *handle, ConnectParams params)
    : m_handle(handle)
    , m_params(std::move(params))
{
}

// Exceptions are swallowed because one leaving a destructor would end the program. Call detach()
// directly when its failure has to be seen.
Attachment::~Attachment()
{
    if (m_handle) {
        try {
            detach();
        } catch (...) {
            // The connection may already be lost; the handle is released either way.
        }
    }
}

// Asks the server for a sign of life. Any failure, including a missing handle, is answered with
// false rather than an exception, so it can be called at any time.
bool Attachment::ping() noexcept
{
    if (!m_handle)
        return false;
    try {
        StatusHolder st;
        m_handle->ping(&st);
        return true;
    } catch (...) {
        return false;
    }
}

// Builds the parameter block shared by attach and create; the caller has to dispose of it. An
// empty user name becomes SYSDBA, while an empty password or role is left out of the block
// altogether.
static IXpbBuilder *makeDpb(ThrowStatusWrapper *st, const ConnectParams &p)
{
    IXpbBuilder *dpb = util()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
    const QByteArray user = toBytes(p.user.isEmpty() ? QStringLiteral("SYSDBA") : p.user);
    dpb->insertString(st, isc_dpb_user_name, user.constData());
    if (!p.password.isEmpty())
        dpb->insertString(st, isc_dpb_password, toBytes(p.password).constData());
    if (!p.role.isEmpty())
        dpb->insertString(st, isc_dpb_sql_role_name, toBytes(p.role).constData());
    // The rest of the code counts on this character set: SQL and parameters are sent as UTF-8,
    // texts are decoded as UTF-8, and describe() divides lengths by four.
    dpb->insertString(st, isc_dpb_lc_ctype, "UTF8");
    return dpb;
}

// Attaches to the database of params, or creates it, with the connection's parameter block
// (a new file also gets its page size and dialect 3). The block and the provider are released
// whatever happens. Runs inside guarded().
static IAttachment *openAttachment(ThrowStatusWrapper *st, const ConnectParams &params, bool create)
{
    IXpbBuilder *dpb = makeDpb(st, params);
    IProvider *provider = master()->getDispatcher();
    IAttachment *att = nullptr;
    try {
        if (create) {
            dpb->insertInt(st, isc_dpb_page_size, params.pageSize);
            dpb->insertInt(st, isc_dpb_sql_dialect, 3);
        }
        const QByteArray path = QFile::encodeName(params.database);
        att = create ? provider->createDatabase(st, path.constData(), dpb->getBufferLength(st), dpb->getBuffer(st))
                     : provider->attachDatabase(st, path.constData(), dpb->getBufferLength(st), dpb->getBuffer(st));
    } catch (...) {
        dpb->dispose();
        provider->release();
        throw;
    }
    dpb->dispose();
    provider->release();
    return att;
}

// The environment is prepared first, outside guarded(), so a lock folder problem reaches the
// caller as EDatabaseError. The signal keeper is a named local on purpose: a temporary would be
// destroyed, and the handlers restored, before the attach.
std::shared_ptr<Attachment> Attachment::connect(const ConnectParams &params)
{
    ensureEmbeddedEnvironment();
    const SignalKeeper signalsStay;
    return guarded([&] {
        StatusHolder st;
        return std::shared_ptr<Attachment>(new Attachment(openAttachment(&st, params, false), params));
    });
}

// Creates the file, detaches from it and opens it again through connect(), so the returned
// attachment is made the same way as any other. Options are then applied with SQL on that
// connection.
std::shared_ptr<Attachment> Attachment::create(const ConnectParams &params,
                                               const QString &createOptions)
{
    ensureEmbeddedEnvironment();
    const SignalKeeper signalsStay;
    guarded([&] {
        StatusHolder st;
        // The default character set and collation are set by SQL once the file exists.
        openAttachment(&st, params, true)->detach(&st);
        return 0;
    });
    auto att = connect(params);
    if (!createOptions.trimmed().isEmpty()) {
        try {
            // "DEFAULT CHARACTER SET X COLLATION Y" becomes ALTER DATABASE SET DEFAULT ...
            QString opts = createOptions.trimmed();
            const QString prefix = QStringLiteral("DEFAULT CHARACTER SET ");
            if (opts.startsWith(prefix, Qt::CaseInsensitive)) {
                QString rest = opts.mid(prefix.size()).trimmed();
                // For "DEFAULT CHARACTER SET UTF8 COLLATION UNICODE_CI" rest is "UTF8 COLLATION
                // UNICODE_CI" and coll is 4. The character set is the 4 characters before it, and
                // the collation starts at 4 + 11 = 15, as " COLLATION " with both blanks is 11
                // characters long. Without that word, rest as a whole is the character set.
                const int coll = rest.indexOf(QStringLiteral(" COLLATION "), 0, Qt::CaseInsensitive);
                const QString charset = coll >= 0 ? rest.left(coll).trimmed() : rest;
                att->executeImmediate(QStringLiteral("ALTER DATABASE SET DEFAULT CHARACTER SET %1").arg(charset));
                if (coll >= 0) {
                    const QString collation = rest.mid(coll + 11).trimmed();
                    att->executeImmediate(QStringLiteral("ALTER CHARACTER SET %1 SET DEFAULT COLLATION %2")
                                              .arg(charset, collation));
                }
            } else {
                misuse(QStringLiteral("Неизвестные параметры создания базы данных: %1").arg(opts));
            }
        } catch (...) {
            // A database whose options could not be applied is dropped again, so no half
            // configured file stays behind. An error from the drop is ignored, because the caller
            // needs the first one, which is thrown on below.
            try {
                att->dropDatabase();
            } catch (...) {
            }
            throw;
        }
    }
    return att;
}

// Does nothing when already detached. The member is cleared before the engine is called, so even
// after a failed detach the object counts as disconnected and the destructor does not try again.
void Attachment::detach()
{
    if (!m_handle)
        return;
    IAttachment *h = m_handle;
    m_handle = nullptr;
    finish(h, [](IAttachment *a, ThrowStatusWrapper *st) { a->detach(st); });
}

// The handle is cleared only after success, since a successful drop ends the attachment as well.
// When the drop fails, the connection stays usable and the destructor will still detach it.
void Attachment::dropDatabase()
{
    if (!m_handle)
        misuse(QStringLiteral("База данных не подключена."));
    IAttachment *h = m_handle;
    guarded([&] {
        StatusHolder st;
        h->dropDatabase(&st);
        return 0;
    });
    m_handle = nullptr;
}

// Runs one statement without parameters or result in a transaction of its own with default
// settings, committed at once. Work in other open transactions is neither included nor committed
// by it.
void Attachment::executeImmediate(const QString &sql)
{
    if (!m_handle)
        misuse(QStringLiteral("База данных не подключена."));
    guarded([&] {
        StatusHolder st;
        ITransaction *tr = m_handle->startTransaction(&st, 0, nullptr);
        try {
            const QByteArray text = sql.toUtf8();
            m_handle->execute(&st, tr, unsigned(text.size()), text.constData(), SQL_DIALECT_V6,
                              nullptr, nullptr, nullptr, nullptr);
            tr->commit(&st);
        } catch (...) {
            // The rollback gets its own status holder and its own catch, so trouble there cannot
            // replace the error of the statement. If the rollback fails, the transaction handle is
            // released instead.
            try {
                StatusHolder st2;
                tr->rollback(&st2);
            } catch (...) {
                tr->release();
            }
            throw;
        }
        return 0;
    });
}

// Asks the engine to stop the operation running on this attachment. The stopped call then fails
// with isc_cancelled in its own place, which isCancelError() recognises; nothing is reported from
// here.
void Attachment::cancelOperation()
{
    IAttachment *h = m_handle;
    if (!h)
        return;
    try {
        StatusHolder st;
        h->cancelOperation(&st, fb_cancel_raise);
    } catch (const FbException &) {
        // Nothing was running, or the statement has just finished: nothing to stop.
    }
}

// Uses up a cancel request that came too late to stop anything. Without it the request could
// strike the next, unrelated statement on this attachment. The ping serves as a harmless call for
// it to hit.
void Attachment::clearCancel()
{
    if (!m_handle)
        return;
    try {
        StatusHolder st;
        m_handle->ping(&st);
    } catch (const FbException &) {
        // The pending request fired on the ping, which is what was wanted; a lost connection
        // shows on the next real call.
    }
}

bool isCancelError(const EDBEngineError &error)
{
    return error.HasErrorCode(int(isc_cancelled));
}

// Returns an empty text when not connected or when the reply does not begin with the version item;
// a failing call raises EDBEngineError.
QString Attachment::serverVersion() const
{
    if (!m_handle)
        return {};
    QString result;
    guarded([&] {
        StatusHolder st;
        const unsigned char items[] = { isc_info_firebird_version, isc_info_end };
        unsigned char buffer[512] = {};
        m_handle->getInfo(&st, sizeof items, items, sizeof buffer, buffer);
        if (buffer[0] == isc_info_firebird_version) {
            // item, 2-byte length, count, then length-prefixed strings
            const int count = buffer[3];
            if (count > 0) {
                // Byte 4 is the length of the first string and its characters start at byte 5;
                // only this string is read. One length byte allows at most 255, so the read ends
                // by offset 260, inside the 512 byte buffer.
                const int len = buffer[4];
                result = QString::fromLatin1(reinterpret_cast<const char *>(buffer + 5), len);
            }
        }
        return 0;
    });
    return result;
}

// ---------------------------------------------------------------------------------------------

Transaction::Transaction(std::shared_ptr<Attachment> attachment, const TransactionOptions &options)
    : m_attachment(std::move(attachment))
{
    if (!m_attachment || !m_attachment->isConnected())
        misuse(QStringLiteral("База данных не подключена."));
    // The transaction parameter block is a plain byte sequence that begins with its version,
    // followed by access mode, isolation and lock behaviour.
    std::vector<unsigned char> tpb;
    tpb.push_back(isc_tpb_version3);
    tpb.push_back(options.readOnly ? isc_tpb_read : isc_tpb_write);
    if (options.isolation == Isolation::Snapshot) {
        tpb.push_back(isc_tpb_concurrency);
    } else {
        // Read committed is combined with record versions, so a reader gets the latest committed
        // version of a row instead of running into another transaction's uncommitted change.
        tpb.push_back(isc_tpb_read_committed);
        tpb.push_back(isc_tpb_rec_version);
    }
    // Three cases: 0 fails at once on a lock conflict, a positive value waits that many seconds,
    // and a negative value waits without limit.
    if (options.lockTimeout == 0) {
        tpb.push_back(isc_tpb_nowait);
    } else {
        tpb.push_back(isc_tpb_wait);
        if (options.lockTimeout > 0) {
            tpb.push_back(isc_tpb_lock_timeout);
            // The timeout is a number of four bytes, lowest byte first: 300 is hex 12C and goes
            // out as 2C 01 00 00.
            tpb.push_back(4);
            const quint32 t = quint32(options.lockTimeout);
            tpb.push_back(t & 0xFF);
            tpb.push_back((t >> 8) & 0xFF);
            tpb.push_back((t >> 16) & 0xFF);
            tpb.push_back((t >> 24) & 0xFF);
        }
    }
    m_handle = guarded([&] {
        StatusHolder st;
        return m_attachment->handle()->startTransaction(&st, unsigned(tpb.size()), tpb.data());
    });
}

// A transaction that was not committed is rolled back when it goes out of scope, so an exception
// between start and commit leaves no changes behind. Errors are swallowed, as a destructor must
// not throw.
Transaction::~Transaction()
{
    if (m_handle) {
        try {
            rollback();
        } catch (...) {
        }
    }
}

// The handle is cleared only when the commit succeeded. After a failure the transaction still
// counts as active, so the caller can roll it back, and the destructor will do so otherwise.
void Transaction::commit()
{
    if (!m_handle)
        misuse(QStringLiteral("Транзакция не активна."));
    guarded([&] {
        StatusHolder st;
        m_handle->commit(&st);
        return 0;
    });
    m_handle = nullptr;
}

// Makes the changes permanent but keeps the same transaction handle, so isActive work such as open
// cursors and prepared statements can go on in it.
void Transaction::commitRetaining()
{
    if (!m_handle)
        misuse(QStringLiteral("Транзакция не активна."));
    guarded([&] {
        StatusHolder st;
        m_handle->commitRetaining(&st);
        return 0;
    });
}

// Unlike commit(), this is silent when nothing is active, so cleanup code may call it without
// checking. The transaction is over for this object even if the engine reports an error.
void Transaction::rollback()
{
    if (!m_handle)
        return;
    ITransaction *h = m_handle;
    m_handle = nullptr;
    finish(h, [](ITransaction *t, ThrowStatusWrapper *st) { t->rollback(st); });
}

// ---------------------------------------------------------------------------------------------

Statement::Statement(Transaction &transaction, const QString &sql)
    : m_transaction(transaction)
    , m_sql(sql)
{
    if (!transaction.isActive())
        misuse(QStringLiteral("Транзакция не активна."));
    qCDebug(lcFbSql).noquote() << "prepare:" << sql;
    guarded([&] {
        StatusHolder st;
        const QByteArray text = sql.toUtf8();
        // The metadata is requested together with the prepare, which spares separate server calls
        // for the type, parameters and columns read next.
        m_statement = transaction.attachment().handle()->prepare(
            &st, transaction.handle(), unsigned(text.size()), text.constData(), SQL_DIALECT_V6,
            IStatement::PREPARE_PREFETCH_METADATA);
        m_kind = kindOf(m_statement->getType(&st));
        // The input layout is kept, because bindInput() derives the message from it. The output
        // layout is needed here only to describe the columns and is released; buildOutput()
        // fetches its own reference.
        m_inMeta = m_statement->getInputMetadata(&st);
        IMessageMetadata *out = m_statement->getOutputMetadata(&st);
        m_params = describe(m_inMeta);
        m_columns = describe(out);
        out->release();
        return 0;
    });
    // One empty QVariant per parameter, so a parameter that is never set is sent as NULL.
    m_values.resize(m_params.size());
    buildOutput();
}

// The cursor goes first, then the two layouts, and the statement last, since the cursor depends on
// it. free() releases the statement by itself; release() is the fallback when it fails.
Statement::~Statement()
{
    try {
        close();
    } catch (...) {
    }
    if (m_outMeta)
        m_outMeta->release();
    if (m_inMeta)
        m_inMeta->release();
    if (m_statement) {
        try {
            StatusHolder st;
            m_statement->free(&st);
        } catch (...) {
            m_statement->release();
        }
    }
}

// The output message keeps the server's types except scaled integers (read as double), so a
// row is decoded without further server calls.
void Statement::buildOutput()
{
    guarded([&] {
        StatusHolder st;
        IMessageMetadata *out = m_statement->getOutputMetadata(&st);
        IMetadataBuilder *b = out->getBuilder(&st);
        const unsigned n = out->getCount(&st);
        for (unsigned i = 0; i < n; ++i) {
            const unsigned type = out->getType(&st, i) & ~1u;
            const int scale = out->getScale(&st, i);
            // A NUMERIC(9,2) value stored as 12345 is asked for as a double with scale 0, so the
            // engine does the division and delivers 123.45. Type, scale and length have to be
            // changed together, or the layout would describe a field of the wrong size.
            if ((type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64) && scale < 0) {
                b->setType(&st, i, SQL_DOUBLE + 1);
                b->setScale(&st, i, 0);
                b->setLength(&st, i, sizeof(double));
            } else if (type == SQL_FLOAT || type == SQL_D_FLOAT) {
                b->setType(&st, i, SQL_DOUBLE + 1);
                b->setLength(&st, i, sizeof(double));
            } else {
                // Adding 1 sets the nullable bit. All columns are requested as nullable, so
                // isNull() can read a null flag for any of them.
                b->setType(&st, i, type + 1); // nullable
            }
        }
        m_outMeta = b->getMetadata(&st);
        b->release();
        out->release();
        // Sizes and offsets are taken from the finished layout, not from the server's original
        // one: turning a 2 byte SMALLINT into an 8 byte double moves the fields behind it. They
        // are cached in arrays so that decode() needs no calls into the metadata.
        m_outBuffer.fill(0, int(m_outMeta->getMessageLength(&st)));
        m_outOffset.resize(int(n));
        m_outNullOffset.resize(int(n));
        m_outType.resize(int(n));
        m_outLength.resize(int(n));
        m_outScale.resize(int(n));
        for (unsigned i = 0; i < n; ++i) {
            m_outOffset[int(i)] = m_outMeta->getOffset(&st, i);
            m_outNullOffset[int(i)] = m_outMeta->getNullOffset(&st, i);
            m_outType[int(i)] = m_outMeta->getType(&st, i) & ~1u;
            m_outLength[int(i)] = m_outMeta->getLength(&st, i);
            m_outScale[int(i)] = m_outMeta->getScale(&st, i);
        }
        return 0;
    });
}

// The index counts from 0, while the error text counts from 1 for the user. The value is only
// stored here; conversion and transfer happen in execute(), and it stays bound for later runs
// until replaced or cleared.
void Statement::setParam(int index, const QVariant &value)
{
    if (index < 0 || index >= m_values.size())
        misuse(QStringLiteral("Параметр %1 вне диапазона (у запроса %2 параметров).")
                   .arg(index + 1)
                   .arg(m_values.size()));
    m_values[index] = value;
}

void Statement::clearParams()
{
    for (QVariant &v : m_values)
        v = QVariant();
}

// Builds the input message from the bound values: each value travels in its own natural type
// and the server converts it to the parameter's declared type.
void Statement::bindInput()
{
    if (m_params.isEmpty())
        return;
    guarded([&] {
        StatusHolder st;
        IMetadataBuilder *b = m_inMeta->getBuilder(&st);
        const int n = int(m_params.size());
        // Texts are converted to UTF-8 in the first pass, where their byte length sets the field
        // size, and kept for the second pass, which copies the bytes.
        QVector<QByteArray> texts(n);
        // First pass: choose a wire type for each value. No data can be written yet, since the
        // offsets are known only once the whole layout is settled.
        for (int i = 0; i < n; ++i) {
            const QVariant &v = m_values[i];
            const unsigned u = unsigned(i);
            if (v.isNull() || !v.isValid()) {
                continue; // the server's own type, with the null flag set
            }
            switch (v.metaType().id()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Long:
                b->setType(&st, u, SQL_INT64 + 1);
                b->setScale(&st, u, 0);
                b->setLength(&st, u, sizeof(qint64));
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                b->setType(&st, u, SQL_DOUBLE + 1);
                b->setScale(&st, u, 0);
                b->setLength(&st, u, sizeof(double));
                break;
            case QMetaType::Bool:
                // A bool for a parameter that is not BOOLEAN travels as the text "1" or "0", which
                // the server can convert to a number or character column.
                if (m_params[i].type == FieldType::Boolean) {
                    b->setType(&st, u, SQL_BOOLEAN + 1);
                    b->setLength(&st, u, 1);
                } else {
                    texts[i] = v.toBool() ? "1" : "0";
                    b->setType(&st, u, SQL_VARYING + 1);
                    b->setCharSet(&st, u, 4);
                    b->setLength(&st, u, 1);
                }
                break;
            case QMetaType::QDate:
                b->setType(&st, u, SQL_TYPE_DATE + 1);
                b->setLength(&st, u, sizeof(ISC_DATE));
                break;
            case QMetaType::QDateTime:
                b->setType(&st, u, SQL_TIMESTAMP + 1);
                b->setLength(&st, u, sizeof(ISC_TIMESTAMP));
                break;
            case QMetaType::QTime:
                b->setType(&st, u, SQL_TYPE_TIME + 1);
                b->setLength(&st, u, sizeof(ISC_TIME));
                break;
            case QMetaType::QByteArray:
                b->setType(&st, u, SQL_BLOB + 1);
                b->setSubType(&st, u, 0);
                b->setLength(&st, u, sizeof(ISC_QUAD));
                break;
            default:
                if (m_params[i].type == FieldType::TextBlob || m_params[i].type == FieldType::Blob) {
                    b->setType(&st, u, SQL_BLOB + 1);
                    b->setSubType(&st, u, m_params[i].type == FieldType::TextBlob ? 1 : 0);
                    b->setLength(&st, u, sizeof(ISC_QUAD));
                    texts[i] = v.toString().toUtf8();
                } else {
                    texts[i] = v.toString().toUtf8();
                    b->setType(&st, u, SQL_VARYING + 1);
                    b->setCharSet(&st, u, 4);
                    // The length is counted in bytes, not characters: a Cyrillic letter takes 2.
                    // An empty text still declares a field of 1 byte, and its actual length of 0
                    // is written in the second pass.
                    b->setLength(&st, u, unsigned(qMax(1, int(texts[i].size()))));
                }
                break;
            }
        }
        for (int i = 0; i < n; ++i) {
            // The null flag counts only for a type with the nullable bit, so a NULL bound to a
            // parameter described as NOT NULL gets the bit added: 496 becomes 497. Whether NULL is
            // allowed is then left to the server.
            const unsigned type = m_inMeta->getType(&st, unsigned(i));
            if ((m_values[i].isNull() || !m_values[i].isValid()) && !(type & 1u))
                b->setType(&st, unsigned(i), type | 1u);
        }
        IMessageMetadata *meta = b->getMetadata(&st);
        b->release();
        // The new layout replaces the old one, because execute() passes it along with the buffer
        // and the two must match. The next run starts from this layout, and the first pass sets
        // the types of non-null values afresh.
        m_inMeta->release();
        m_inMeta = meta;
        m_inBuffer.fill(0, int(meta->getMessageLength(&st)));
        unsigned char *buf = reinterpret_cast<unsigned char *>(m_inBuffer.data());
        // Second pass: write the null flags and data at the offsets of the final layout. The
        // buffer was zeroed, so the data area of a NULL stays zero.
        for (int i = 0; i < n; ++i) {
            const unsigned u = unsigned(i);
            const QVariant &v = m_values[i];
            short *nullFlag = reinterpret_cast<short *>(buf + meta->getNullOffset(&st, u));
            unsigned char *data = buf + meta->getOffset(&st, u);
            if (v.isNull() || !v.isValid()) {
                *nullFlag = -1;
                continue;
            }
            *nullFlag = 0;
            const unsigned type = meta->getType(&st, u) & ~1u;
            switch (type) {
            case SQL_INT64: {
                const qint64 x = v.toLongLong();
                // Values are copied with memcpy rather than through a cast pointer, so neither
                // alignment nor aliasing rules of the byte buffer matter.
                std::memcpy(data, &x, sizeof x);
                break;
            }
            case SQL_DOUBLE: {
                const double x = v.toDouble();
                std::memcpy(data, &x, sizeof x);
                break;
            }
            case SQL_BOOLEAN:
                *data = v.toBool() ? 1 : 0;
                break;
            case SQL_TYPE_DATE: {
                const ISC_DATE d = encodeDate(v.toDate());
                std::memcpy(data, &d, sizeof d);
                break;
            }
            case SQL_TYPE_TIME: {
                const ISC_TIME t = encodeTime(v.toTime());
                std::memcpy(data, &t, sizeof t);
                break;
            }
            case SQL_TIMESTAMP: {
                const QDateTime dt = v.toDateTime();
                ISC_TIMESTAMP ts;
                ts.timestamp_date = encodeDate(dt.date());
                ts.timestamp_time = encodeTime(dt.time());
                std::memcpy(data, &ts, sizeof ts);
                break;
            }
            case SQL_BLOB: {
                const QByteArray bytes = v.metaType().id() == QMetaType::QByteArray ? v.toByteArray() : texts[i];
                ISC_QUAD id;
                // The message carries only the blob's id; the content is written first, as a
                // separate blob in the statement's own transaction.
                IBlob *blob = m_transaction.attachment().handle()->createBlob(
                    &st, m_transaction.handle(), &id, 0, nullptr);
                int pos = 0;
                while (pos < bytes.size()) {
                    // A segment's length is a 16 bit number, so longer content is cut up: 70000
                    // bytes go as 32000, 32000 and 6000. Empty content writes no segment and gives
                    // an empty blob, not NULL.
                    const int chunk = qMin(32000, int(bytes.size()) - pos);
                    blob->putSegment(&st, unsigned(chunk), bytes.constData() + pos);
                    pos += chunk;
                }
                blob->close(&st);
                std::memcpy(data, &id, sizeof id);
                break;
            }
            case SQL_VARYING: {
                const QByteArray &t = texts[i];
                // A VARYING field is a 2 byte length followed by the bytes, without a terminating
                // zero.
                const unsigned short len = static_cast<unsigned short>(t.size());
                std::memcpy(data, &len, sizeof len);
                std::memcpy(data + sizeof len, t.constData(), size_t(t.size()));
                break;
            }
            default:
                break;
            }
        }
        return 0;
    });
}

// May be repeated with new parameters without preparing again. A cursor left open by the previous
// run is closed first, and the values are bound before the engine is called.
void Statement::execute()
{
    close();
    if (!m_transaction.isActive())
        misuse(QStringLiteral("Транзакция не активна."));
    bindInput();
    m_hasRow = false;
    guarded([&] {
        StatusHolder st;
        void *in = m_params.isEmpty() ? nullptr : m_inBuffer.data();
        IMessageMetadata *inMeta = m_params.isEmpty() ? nullptr : m_inMeta;
        if (m_kind == Kind::Select || m_kind == Kind::SelectForUpdate) {
            // Opening the cursor delivers no row yet; values are readable only after a fetch()
            // that returned true.
            m_cursor = m_statement->openCursor(&st, m_transaction.handle(), inMeta, in, m_outMeta, 0);
        } else {
            // A statement that returns columns without a cursor, such as a procedure with output
            // parameters, fills the output buffer right here. Its single row is read with value()
            // straight away; fetch() would return false, as there is no cursor.
            const bool hasOut = !m_columns.isEmpty();
            m_statement->execute(&st, m_transaction.handle(), inMeta, in,
                                 hasOut ? m_outMeta : nullptr, hasOut ? m_outBuffer.data() : nullptr);
            m_hasRow = hasOut;
        }
        return 0;
    });
}

// Overwrites the one output buffer, so values of the previous row must have been taken before. At
// the end of the data the cursor is closed, and further calls return false without asking the
// server.
bool Statement::fetch()
{
    if (!m_cursor)
        return false;
    const int rc = guarded([&] {
        StatusHolder st;
        return m_cursor->fetchNext(&st, m_outBuffer.data());
    });
    if (rc == IStatus::RESULT_OK) {
        m_hasRow = true;
        return true;
    }
    m_hasRow = false;
    close();
    return false;
}

// Ends the cursor but keeps the statement prepared. Calling it with no open cursor does nothing,
// and the pointer is cleared first, so a failed close is not repeated.
void Statement::close()
{
    if (!m_cursor)
        return;
    IResultSet *c = m_cursor;
    m_cursor = nullptr;
    finish(c, [](IResultSet *r, ThrowStatusWrapper *st) { r->close(st); });
}

// Aliases of all columns are tried before any original name. With "SELECT A AS B, B AS C" the name
// "B" finds column 0 by its alias, not column 1. Case is ignored, the first match wins, and -1
// means not found.
int Statement::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].alias.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Also answers true when there is no current row or the column does not exist, so the buffer is
// read only when it holds a row.
bool Statement::isNull(int column) const
{
    if (!m_hasRow || column < 0 || column >= m_columns.size())
        return true;
    const short flag = *reinterpret_cast<const short *>(m_outBuffer.constData() + m_outNullOffset[column]);
    return flag != 0;
}

// A column out of range is an error, whereas NULL and "no current row" both give an invalid
// QVariant.
QVariant Statement::value(int column) const
{
    if (column < 0 || column >= m_columns.size())
        misuse(QStringLiteral("Столбец %1 вне диапазона.").arg(column + 1));
    if (isNull(column))
        return QVariant();
    return decode(column);
}

QVector<QVariant> Statement::row() const
{
    QVector<QVariant> r;
    r.reserve(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i)
        r << value(i);
    return r;
}

// Turns the bytes of one column into a QVariant, going by the type requested in buildOutput().
// Range and NULL must have been checked before, as value() does. A blob column costs further
// server calls and needs the transaction to be active still.
QVariant Statement::decode(int column) const
{
    const unsigned char *data = reinterpret_cast<const unsigned char *>(m_outBuffer.constData()) + m_outOffset[column];
    switch (m_outType[column]) {
    case SQL_SHORT: {
        qint16 x;
        std::memcpy(&x, data, sizeof x);
        return int(x);
    }
    case SQL_LONG: {
        qint32 x;
        std::memcpy(&x, data, sizeof x);
        return int(x);
    }
    case SQL_INT64: {
        qint64 x;
        std::memcpy(&x, data, sizeof x);
        if (m_outScale[column] < 0)
            return scaled(x, m_outScale[column]);
        return x;
    }
    case SQL_DOUBLE: {
        double x;
        std::memcpy(&x, data, sizeof x);
        return x;
    }
    case SQL_BOOLEAN:
        return *data != 0;
    // A CHAR(10) field takes 40 bytes in UTF8, so far more blanks than the declared length can
    // follow the text. All trailing blanks are cut, including any that were stored on purpose, and
    // a value of blanks only becomes an empty text.
    case SQL_TEXT: {
        // CHAR is padded with spaces to its byte length; the padding is not data.
        int len = int(m_outLength[column]);
        const char *s = reinterpret_cast<const char *>(data);
        while (len > 0 && s[len - 1] == ' ')
            --len;
        return QString::fromUtf8(s, len);
    }
    case SQL_VARYING: {
        unsigned short len;
        std::memcpy(&len, data, sizeof len);
        return QString::fromUtf8(reinterpret_cast<const char *>(data + sizeof len), len);
    }
    case SQL_TYPE_DATE: {
        ISC_DATE d;
        std::memcpy(&d, data, sizeof d);
        return decodeDate(d);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME t;
        std::memcpy(&t, data, sizeof t);
        return decodeTime(t);
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, data, sizeof ts);
        return QDateTime(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time));
    }
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, data, sizeof id);
        QByteArray bytes;
        guarded([&] {
            StatusHolder st;
            IBlob *blob = m_transaction.attachment().handle()->openBlob(&st, m_transaction.handle(), &id, 0, nullptr);
            char chunk[16384];
            for (;;) {
                unsigned got = 0;
                const int rc = blob->getSegment(&st, sizeof chunk, chunk, &got);
                // RESULT_SEGMENT means that the segment was longer than the buffer and the next
                // call continues it: one of 32000 bytes comes as 16384 and then 15616. Both codes
                // deliver data; any other ends the loop.
                if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT)
                    bytes.append(chunk, int(got));
                else
                    break;
            }
            blob->close(&st);
            return 0;
        });
        // Text is decoded only after all pieces are joined, since a piece may end in the middle of
        // a multibyte UTF-8 character.
        if (m_columns[column].type == FieldType::TextBlob)
            return QString::fromUtf8(bytes);
        return bytes;
    }
    default:
        return QVariant();
    }
}

// The count is asked from the engine on each call and refers to the statement's last execution, so
// read it before executing again.
qint64 Statement::rowsAffected() const
{
    return guarded([&] {
        StatusHolder st;
        return qint64(m_statement->getAffectedRecords(&st));
    });
}

} // namespace fb
