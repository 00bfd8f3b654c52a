/*
 * Runs backup, restore and login administration as actions of Firebird's service manager. The
 * public functions supply the target and a callback that fills the start block; runService does
 * the rest in a fixed order: attach, start, read the output to its end, wait for the service to
 * stop, detach. readServiceOutput decodes one reply buffer and tells whether the output is over.
 * The calls block the calling thread meanwhile, and onLine is invoked on that same thread, between
 * two queries.
 */
#include "components/db/FbService.h"

#include "components/db/FbStatus.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QFile>

#include <chrono>
#include <thread>

using namespace Firebird;

namespace fb {

namespace {

using detail::master;
using detail::StatusHolder;

// A parameter block, disposed of with its owner.
class Xpb
{
public:
    // The builder starts from an empty block of the given kind. The status is borrowed, not owned,
    // so its StatusHolder has to be declared before the Xpb in order to outlive it.
    Xpb(ThrowStatusWrapper *st, unsigned kind)
        : m_st(st)
        , m_builder(master()->getUtilInterface()->getXpbBuilder(st, kind, nullptr, 0))
    {
    }
    ~Xpb() { m_builder->dispose(); }
    IXpbBuilder *operator->() { return m_builder; }
    unsigned Length() { return m_builder->getBufferLength(m_st); }
    const unsigned char *Buffer() { return m_builder->getBuffer(m_st); }

private:
    ThrowStatusWrapper *m_st;
    IXpbBuilder *m_builder;
};

QByteArray fileName(const QString &path)
{
    return QFile::encodeName(path);
}

// Attaches to the service manager, starts the action the block describes and reads its
// output until the service ends. The engine reports a failed service as an error of the
// query that follows its last line.
void runService(const ConnectParams &params, const QString &serviceManager,
                const std::function<void(ThrowStatusWrapper *, Xpb &)> &describe, const ServiceLine &onLine)
{
    // Stays outside the try: its EDatabaseError passes to the caller as it is, while the handler
    // at the end translates FbException only.
    ensureEmbeddedEnvironment();
    try {
        StatusHolder st;
        Xpb attach(&st, IXpbBuilder::SPB_ATTACH);
        attach->insertString(&st, isc_spb_user_name,
                             (params.user.isEmpty() ? QStringLiteral("SYSDBA") : params.user).toUtf8().constData());
        if (!params.password.isEmpty())
            attach->insertString(&st, isc_spb_password, params.password.toUtf8().constData());
        if (!params.role.isEmpty())
            attach->insertString(&st, isc_spb_sql_role_name, params.role.toUtf8().constData());
        attach->insertTag(&st, isc_spb_utf8_filename);

        IProvider *provider = master()->getDispatcher();
        IService *service = nullptr;
        try {
            // The provider is needed for this one call, so its reference is given back on the
            // failing path as well as on the normal one.
            service = provider->attachServiceManager(&st, serviceManager.toUtf8().constData(),
                                                     attach.Length(), attach.Buffer());
        } catch (...) {
            provider->release();
            throw;
        }
        provider->release();

        try {
            Xpb start(&st, IXpbBuilder::SPB_START);
            describe(&st, start);
            service->start(&st, start.Length(), start.Buffer());

            const unsigned char items[] = { isc_info_svc_line };
            unsigned char result[16384];
            for (;;) {
                service->query(&st, 0, nullptr, sizeof(items), items, sizeof(result), result);
                const ServiceOutput output = readServiceOutput(result, sizeof(result));
                if (onLine)
                    for (const QString &line : output.Lines)
                        onLine(line);
                if (output.Ended)
                    break;
                // No lines and no end means that the engine answered "not ready" or "timed out";
                // the pause keeps the loop from spinning on queries.
                if (output.Lines.isEmpty())
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // The output ends before the service does; detaching (or ending the process) while
            // its thread still runs crashes the embedded engine, so wait until it has stopped.
            const unsigned char running[] = { isc_info_svc_running };
            // At most 6000 rounds with a pause of 10 ms, so about a minute plus the time of the
            // queries; after that the code goes on to detach.
            for (int i = 0; i < 6000; ++i) {
                service->query(&st, 0, nullptr, sizeof(running), running, sizeof(result), result);
                // The reply is the item byte followed by a four-byte number, which is 0 once the
                // service has stopped. A reply that begins with another item ends the wait as
                // well.
                if (result[0] != isc_info_svc_running || isc_portable_integer(result + 1, 4) == 0)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        } catch (...) {
            // Errors of the engine and exceptions thrown by onLine arrive here with the service
            // still attached. The detach gets a status of its own and its failure is swallowed, so
            // the first error is the one rethrown. release is needed only after a failed detach,
            // because a successful one gives up the reference itself.
            try {
                StatusHolder detachStatus;
                service->detach(&detachStatus);
            } catch (const FbException &) {
                service->release();
            }
            throw;
        }
        service->detach(&st);
    } catch (const FbException &e) {
        throw EDBEngineError(errorChain(e.getStatus()->getErrors()));
    }
}

} // namespace

// Each line comes as an item byte, a two-byte length with the low byte first, and the text. For
// example, the line item, 5, 0, "hello" and the end item give one line and Ended false; the line
// item, 0, 0 and the end item give no lines and Ended true.
ServiceOutput readServiceOutput(const unsigned char *reply, size_t size)
{
    ServiceOutput output;
    bool pending = false;
    const unsigned char *p = reply;
    const unsigned char *const end = reply + size;
    while (p < end && *p != isc_info_end) {
        const unsigned char item = *p++;
        if (item == isc_info_data_not_ready || item == isc_info_svc_timeout) {
            pending = true;
            continue;
        }
        if (item == isc_info_truncated) {
            // The buffer held only part of the line: the rest comes with the next query.
            pending = true;
            break;
        }
        // An unknown item, or a length that does not fit into the rest of the buffer, stops the
        // reading; lines gathered so far are kept.
        if (item != isc_info_svc_line || end - p < 2)
            break;
        const int length = isc_portable_integer(p, 2);
        p += 2;
        if (length > end - p)
            break;
        // A zero length adds no entry, so Lines stays empty and the reply can count as the end of
        // the output.
        if (length > 0)
            output.Lines << QString::fromUtf8(reinterpret_cast<const char *>(p), length);
        p += length;
    }
    output.Ended = output.Lines.isEmpty() && !pending;
    return output;
}

ServiceTarget serviceTargetFor(const QString &database)
{
    // "host:path" and "host/port:path" name a server; an absolute path (or one without a colon)
    // is a file of the embedded engine.
    if (database.startsWith(QLatin1Char('/')) || !database.contains(QLatin1Char(':')))
        return { QStringLiteral("service_mgr"), database };
    // Only the first colon divides, so later ones stay in the path: "srv/3050:/data/a.fdb" gives
    // "srv/3050:service_mgr" and "/data/a.fdb".
    const qsizetype colon = database.indexOf(QLatin1Char(':'));
    return { database.left(colon) + QStringLiteral(":service_mgr"), database.mid(colon + 1) };
}

void backupDatabase(const ConnectParams &params, const QString &backupFile, const ServiceLine &onLine)
{
    const ServiceTarget target = serviceTargetFor(params.database);
    runService(params, target.ServiceManager,
               [&](ThrowStatusWrapper *st, Xpb &spb) {
                   // The action tag has to come first in a start block, since it determines how
                   // the tags after it are encoded.
                   spb->insertTag(st, isc_action_svc_backup);
                   spb->insertString(st, isc_spb_dbname, fileName(target.Database).constData());
                   spb->insertString(st, isc_spb_bkp_file, fileName(backupFile).constData());
                   spb->insertTag(st, isc_spb_verbose);
               },
               onLine);
}

void restoreDatabase(const QString &backupFile, const ConnectParams &params, bool replace, const ServiceLine &onLine)
{
    const ServiceTarget target = serviceTargetFor(params.database);
    runService(params, target.ServiceManager,
               [&](ThrowStatusWrapper *st, Xpb &spb) {
                   spb->insertTag(st, isc_action_svc_restore);
                   spb->insertString(st, isc_spb_bkp_file, fileName(backupFile).constData());
                   spb->insertString(st, isc_spb_dbname, fileName(target.Database).constData());
                   // Exactly one of the two flags is set, so the service always learns what to do
                   // about an existing database.
                   spb->insertInt(st, isc_spb_options, replace ? isc_spb_res_replace : isc_spb_res_create);
                   spb->insertTag(st, isc_spb_verbose);
               },
               onLine);
}

void addServerUser(const ConnectParams &params, const QString &login, const QString &password)
{
    // No callback is passed, yet runService still reads the output to its end, and that is where a
    // refusal by the service turns up as an exception.
    runService(params, serviceTargetFor(params.database).ServiceManager,
               [&](ThrowStatusWrapper *st, Xpb &spb) {
                   spb->insertTag(st, isc_action_svc_add_user);
                   spb->insertString(st, isc_spb_sec_username, login.toUtf8().constData());
                   spb->insertString(st, isc_spb_sec_password, password.toUtf8().constData());
               },
               {});
}

void deleteServerUser(const ConnectParams &params, const QString &login)
{
    runService(params, serviceTargetFor(params.database).ServiceManager,
               [&](ThrowStatusWrapper *st, Xpb &spb) {
                   spb->insertTag(st, isc_action_svc_delete_user);
                   spb->insertString(st, isc_spb_sec_username, login.toUtf8().constData());
               },
               {});
}

} // namespace fb
