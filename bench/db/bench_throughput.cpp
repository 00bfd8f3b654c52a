// Many users at once on a Firebird server: N clients save their 300-row entries through the
// program's save path while two clients consolidate the same template and period, each client
// a process of its own (as every user runs the program), for a fixed time. Prints saves per
// second, the p50 and p95 latency of a save, consolidations per second, and what the server
// and the machine used meanwhile (the server's processor time, the machine's idle share), so
// the figure can be read against what bounds it. The same is run with a bound user (rights
// checked) against the administrator.
//
// A save is what the program's Save command does below its window: the data module's work
// table (TDM1::RepBuffer, cached updates) takes the edited figures of every row, applies them in
// one transaction, and ReportOps::SaveFromWorkTable writes the entry back (REPFROMBUFFER). A
// consolidation is ReportOps::Consolidate followed by erasing its rows.
//
// Needs the private test server: eval "$(scripts/test-server.sh start build/fb-server)".
// Usage: bench_throughput [--clients 1,4,16,32] [--seconds 6] [--rows 300] [--consolidators 2]
//                         [--rights-clients 16]

#include "../BenchUtil.h"
#include "components/db/DBUtils.h"
#include "components/db/DataSet.h"
#include "components/db/Database.h"
#include "components/db/Field.h"
#include "components/db/StoredProc.h"
#include "components/db/Table.h"
#include "model/DM1.h"
#include "model/ReportOperations.h"

#include "TestData.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QMap>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kColumns = 12;
const char *kChildVar = "KV_THROUGHPUT_CHILD";       // role|database|user|key|seconds
const char *kPasswordVar = "KV_THROUGHPUT_PASSWORD"; // the child's password, never on a command line

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// Jiffies of the whole machine (busy, all) and of one process, for shares of the run.
struct TCpu
{
    qint64 Busy = 0, All = 0, Server = 0;
};

TCpu ReadCpu(qint64 serverPid)
{
    TCpu c;
    QFile stat(QStringLiteral("/proc/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> f = stat.readLine().simplified().split(' ');
        for (int i = 1; i < f.size(); ++i) {
            const qint64 v = f[i].toLongLong();
            c.All += v;
            if (i != 4 && i != 5) // idle, iowait
                c.Busy += v;
        }
    }
    if (serverPid > 0) {
        QFile ps(QStringLiteral("/proc/%1/stat").arg(serverPid));
        if (ps.open(QIODevice::ReadOnly)) {
            const QByteArray line = ps.readAll();
            const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
            // Fields after the name: state is 0, utime 11, stime 12, cutime 13, cstime 14.
            if (f.size() > 14)
                c.Server = f[11].toLongLong() + f[12].toLongLong() + f[13].toLongLong() + f[14].toLongLong();
        }
    }
    return c;
}

// ---------------------------------------------------------------------------------------------
// A client

std::unique_ptr<TDM1> OpenModule(const QString &database, const QString &user, const QString &password)
{
    auto dm = std::make_unique<TDM1>();
    dm->Vesk->SetParamValue(QStringLiteral("SERVER NAME"), database);
    dm->Vesk->SetParamValue(QStringLiteral("USER NAME"), user);
    dm->Vesk->SetParamValue(QStringLiteral("PASSWORD"), password);
    dm->Vesk->Open();
    dm->OpenTables();
    return dm;
}

// Runs the child's part: connects, says "ready", waits for "go" on stdin, works for the given
// seconds and prints one line per finished operation ("op MS") and "conflicts N" at the end.
int RunChild()
{
    const QStringList a = qEnvironmentVariable(kChildVar).split(QLatin1Char('|'));
    if (a.size() != 5)
        return 2;
    const QString role = a[0];
    const int key = a[3].toInt();
    const double seconds = a[4].toDouble();
    try {
        auto dm = OpenModule(a[1], a[2], qEnvironmentVariable(kPasswordVar));
        TDataSet *buffer = dm->RepBuffer;
        int report = 0, period = 0;
        if (role == QLatin1String("save")) {
            // Opening the entry's figures, as the register's command and the data window do.
            ReportOps::EntryToWorkTable(*dm->Vesk, key);
            buffer->Refresh();
            SetDataSetFilter(buffer, QStringLiteral("DATAID=") + QString::number(key));
            buffer->FetchAll();
        } else {
            report = a[3].section(QLatin1Char(':'), 0, 0).toInt();
            period = a[3].section(QLatin1Char(':'), 1, 1).toInt();
        }
        std::printf("ready\n");
        std::fflush(stdout);
        std::string go;
        std::getline(std::cin, go);
        QElapsedTimer run;
        run.start();
        const double cpu0 = bench::ProcessCpuMs();
        int conflicts = 0;
        for (int k = 1; run.nsecsElapsed() < qint64(seconds * 1e9); ++k) {
            if (role == QLatin1String("save")) {
                // The user's edits: every row's first column, held in the work table's cache.
                for (buffer->First(); !buffer->Eof(); buffer->Next()) {
                    buffer->Edit();
                    buffer->FieldByName(QStringLiteral("COL1"))->SetValue(double(k * 1000 + buffer->RecNo()));
                    buffer->Post();
                }
                QElapsedTimer t;
                t.start();
                try {
                    // The save: the cached edits applied, then the entry written back.
                    buffer->ApplyUpdates();
                    ReportOps::SaveFromWorkTable(*dm->Vesk, key);
                    std::printf("save %.3f\n", t.nsecsElapsed() / 1e6);
                } catch (const EDBEngineError &e) {
                    if (!ReportOps::IsConflict(e))
                        throw;
                    ++conflicts;
                    buffer->CancelUpdates();
                }
            } else {
                QElapsedTimer t;
                t.start();
                const TWorkRows rows = ReportOps::Consolidate(*dm, TSumKind::OwnerWithBranches, QVariant(), report, period);
                ReportOps::EraseWorkRows(*dm->Vesk, rows.DataID);
                std::printf("sum %.3f\n", t.nsecsElapsed() / 1e6);
            }
        }
        std::printf("conflicts %d\n", conflicts);
        std::printf("cpu %.1f\n", bench::ProcessCpuMs() - cpu0);
        std::fflush(stdout);
        dm->CloseDatabase();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "client %s %d: %s\n", qPrintable(role), key, qPrintable(TTestDatabase::Describe(e)));
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The run

struct TLayout
{
    QString Database;
    int Report = 0;
    int Period = 0;
    QList<int> Entries; // one per branch
};

struct TResult
{
    double SavesPerSecond = 0, P50 = 0, P95 = 0, SumsPerSecond = 0, SumP50 = 0;
    int Saves = 0, Sums = 0, Conflicts = 0, Failed = 0;
    double SaverCpuMs = 0; // processor time of the saving clients, over the run
    double ServerCores = 0, MachineBusy = 0;
};

TResult RunClients(const char *program, const TLayout &layout, int clients, int consolidators, double seconds,
                   const QString &user, const QString &password, qint64 serverPid)
{
    std::vector<std::unique_ptr<QProcess>> procs;
    auto start = [&](const QString &role, const QString &key) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVar),
                   QStringList{role, layout.Database, user, key, QString::number(seconds)}.join(QLatin1Char('|')));
        env.insert(QString::fromLatin1(kPasswordVar), password);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QString::fromLocal8Bit(program), {});
        procs.push_back(std::move(p));
    };
    for (int c = 0; c < clients; ++c)
        start(QStringLiteral("save"), QString::number(layout.Entries.at(c)));
    for (int c = 0; c < consolidators; ++c)
        start(QStringLiteral("sum"), QStringLiteral("%1:%2").arg(layout.Report).arg(layout.Period));
    TResult r;
    // Everyone connected and opened first, then all begin at once.
    for (auto &p : procs) {
        while (p->state() != QProcess::NotRunning && !p->canReadLine())
            p->waitForReadyRead(200);
        const QByteArray line = p->readLine().trimmed();
        if (line != "ready")
            ++r.Failed;
    }
    const TCpu before = ReadCpu(serverPid);
    QElapsedTimer wall;
    wall.start();
    for (auto &p : procs)
        p->write("go\n");
    std::vector<double> saves, sums;
    for (size_t i = 0; i < procs.size(); ++i) {
        auto &p = procs[i];
        const bool saver = int(i) < clients;
        p->closeWriteChannel();
        p->waitForFinished(int(seconds * 1000) + 120000);
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
            ++r.Failed;
        for (const QByteArray &line : p->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.trimmed().split(' ');
            if (f.size() != 2)
                continue;
            if (f[0] == "save")
                saves.push_back(f[1].toDouble());
            else if (f[0] == "sum")
                sums.push_back(f[1].toDouble());
            else if (f[0] == "conflicts")
                r.Conflicts += f[1].toInt();
            else if (f[0] == "cpu" && saver)
                r.SaverCpuMs += f[1].toDouble();
        }
    }
    const double elapsed = std::max(seconds, wall.nsecsElapsed() / 1e9);
    const TCpu after = ReadCpu(serverPid);
    const double ticks = double(sysconf(_SC_CLK_TCK));
    r.ServerCores = double(after.Server - before.Server) / ticks / elapsed;
    r.MachineBusy = after.All > before.All ? double(after.Busy - before.Busy) / double(after.All - before.All) : 0;
    r.Saves = int(saves.size());
    r.Sums = int(sums.size());
    // Operations counted over the asked time (the last ones may end a little after it).
    r.SavesPerSecond = double(r.Saves) / seconds;
    r.SumsPerSecond = double(r.Sums) / seconds;
    r.P50 = Percentile(saves, 0.5);
    r.P95 = Percentile(saves, 0.95);
    r.SumP50 = Percentile(sums, 0.5);
    return r;
}

QList<int> IntList(const QString &text)
{
    QList<int> v;
    for (const QString &s : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        v << s.toInt();
    return v;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kChildVar)) {
        QCoreApplication app(argc, argv);
        return RunChild();
    }
    QCoreApplication app(argc, argv);
    const bench::TArgs args(argc, argv);
    const QList<int> counts = IntList(args.Text("clients", QStringLiteral("1,4,16,32")));
    const double seconds = std::max(1, args.Int("seconds", 6));
    const int rows = args.Int("rows", 300, 10);
    const int consolidators = args.Int("consolidators", 2, 0);
    const int rightsClients = args.Int("rights-clients", 16, 1);
    const QString server = qEnvironmentVariable("KV_TEST_SERVER");
    const QString sysdba = qEnvironmentVariable("KV_TEST_SERVER_PASSWORD");
    if (server.isEmpty()) {
        std::fprintf(stderr, "no Firebird test server: eval \"$(scripts/test-server.sh start build/fb-server)\" first\n");
        return 2;
    }
    const qint64 serverPid = qEnvironmentVariable("KV_TEST_SERVER_PID").toLongLong();
    int maxClients = rightsClients;
    for (int n : counts)
        maxClients = std::max(maxClients, n);

    fb::ensureEmbeddedEnvironment();
    TTestDatabase db(TTestDatabase::SchemaOnly, server, sysdba);
    if (!db.IsValid()) {
        std::fprintf(stderr, "cannot create the database: %s\n", qPrintable(db.ErrorText()));
        return 1;
    }
    TLayout layout;
    layout.Database = db.Path();
    // A random password for the bound user of this run, never written anywhere.
    const QString userPassword = QStringLiteral("Kv%1").arg(QRandomGenerator::system()->generate64(), 0, 36);
    const QString boundUser = QStringLiteral("KVBENCH_CLERK");
    try {
        std::printf("building: owner + %d branches, %d rows x %d columns each...\n", maxClients, rows, kColumns);
        TTestData d(db);
        const int owner = d.Owner(QStringLiteral("Головная организация"));
        QList<int> branches;
        for (int i = 0; i < maxClients; ++i)
            branches << d.Company(QStringLiteral("Филиал %1").arg(i + 1), owner);
        layout.Period = d.Month(2026, 3);
        d.SetWorkPeriod(layout.Period);
        TTemplateDef def;
        def.Code = QStringLiteral("ПП");
        def.Rows = rows;
        def.Columns = kColumns;
        for (int r = 9; r < rows; r += 10)
            def.SummaryRows << r;
        const TTestTemplate t = d.Template(def);
        layout.Report = t.RepId;
        QStringList cols, values;
        for (int c = 1; c <= kColumns; ++c) {
            cols << QStringLiteral("COL%1").arg(c);
            values << QStringLiteral("MOD(L.DATAID * 7 + R.ROW_ID * %1, 97) + 0.25").arg(c);
        }
        for (int b : branches)
            layout.Entries << d.Entry(b, t.RepId, layout.Period, QStringLiteral("N"));
        db.Exec(QStringLiteral("INSERT INTO REPDATA (DATAID, \"ROW\", %1) SELECT L.DATAID, R.ROW_ID, %2 "
                               "FROM REPORTLIST L CROSS JOIN \"ROW\" R WHERE L.REPORT = ? AND R.REPORT = ?")
                    .arg(cols.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))),
                {t.RepId, t.RepId});
        // The bound user: entering on the owner's whole tree; privileges as the console gives them.
        db.Exec(QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2' USING PLUGIN Srp").arg(boundUser, userPassword));
        db.Exec(QStringLiteral("INSERT INTO R_USERS (USERNAME, SETUP, DICT) VALUES (?, '0', '0')"), {boundUser});
        db.Exec(QStringLiteral("INSERT INTO R_RIGHTS (USERNAME, BRANCH, SUBTREE, RIGHTLEVEL) VALUES (?, ?, '1', 2)"),
                {boundUser, owner});
        db.Exec(QStringLiteral("EXECUTE PROCEDURE RP_GRANTRIGHTS"));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "cannot fill the database: %s\n", qPrintable(TTestDatabase::Describe(e)));
        return 1;
    }

    // Per save: the saving client's own processor time; the server's processor time over the
    // run shared among the saves (the consolidations' part included); the rest of a save's
    // latency is waiting (network round trips, the scheduler, locks).
    std::printf("\n%-22s %7s %8s %8s %8s %7s %7s %5s %9s %10s %10s %8s\n", "clients (+ consolid.)", "saves", "saves/s",
                "p50, ms", "p95, ms", "sums/s", "sum p50", "confl", "server", "client/save", "server/save", "machine");
    auto show = [&](const QString &what, const TResult &r) {
        std::printf("%-22s %7d %8.1f %8.1f %8.1f %7.2f %7.0f %5d %7.2f c %8.1f ms %8.1f ms %7.0f%%%s\n", qPrintable(what),
                    r.Saves, r.SavesPerSecond, r.P50, r.P95, r.SumsPerSecond, r.SumP50, r.Conflicts, r.ServerCores,
                    r.Saves ? r.SaverCpuMs / r.Saves : 0, r.Saves ? r.ServerCores * seconds * 1000 / r.Saves : 0,
                    100 * r.MachineBusy, r.Failed ? qPrintable(QStringLiteral("  (%1 clients failed)").arg(r.Failed)) : "");
        std::fflush(stdout);
    };
    QMap<int, TResult> admin;
    for (int n : counts) {
        const TResult r = RunClients(argv[0], layout, n, consolidators, seconds, QStringLiteral("SYSDBA"), sysdba, serverPid);
        admin[n] = r;
        show(QStringLiteral("%1 (+%2) SYSDBA").arg(n).arg(consolidators), r);
    }
    if (!admin.contains(rightsClients)) {
        admin[rightsClients] = RunClients(argv[0], layout, rightsClients, consolidators, seconds, QStringLiteral("SYSDBA"), sysdba, serverPid);
        show(QStringLiteral("%1 (+%2) SYSDBA").arg(rightsClients).arg(consolidators), admin[rightsClients]);
    }
    const TResult bound = RunClients(argv[0], layout, rightsClients, consolidators, seconds, boundUser, userPassword, serverPid);
    show(QStringLiteral("%1 (+%2) bound user").arg(rightsClients).arg(consolidators), bound);

    std::printf("\n");
    if (admin.contains(1) && admin.contains(16) && admin[1].SavesPerSecond > 0) {
        const TResult &one = admin[1], &many = admin[16];
        const double scale = many.SavesPerSecond / one.SavesPerSecond;
        const double p95 = one.P95 > 0 ? many.P95 / one.P95 : 0;
        std::printf("16 clients: %.2f x one client's saves per second (aim >= 8), p95 %.2f x one client's (aim <= 3)\n",
                    scale, p95);
        bench::ScaleLine("throughput, 16 clients", QStringLiteral("%1 rows, +%2 consolidating").arg(rows).arg(consolidators),
                         many.P95, one.P95, 3.0, many.Saves, "save",
                         QStringLiteral("%1 saves/s = %2 x one client's %3 (aim 8); server %4 cores, machine busy %5%")
                             .arg(many.SavesPerSecond, 0, 'f', 1)
                             .arg(scale, 0, 'f', 2)
                             .arg(one.SavesPerSecond, 0, 'f', 1)
                             .arg(many.ServerCores, 0, 'f', 2)
                             .arg(100 * many.MachineBusy, 0, 'f', 0));
    }
    if (admin[rightsClients].SavesPerSecond > 0) {
        const double cost = admin[rightsClients].SavesPerSecond / std::max(1e-9, bound.SavesPerSecond) - 1;
        std::printf("rights checked: %.0f %% fewer saves per second than the administrator (aim <= 20 %%), p50 %.1f against %.1f ms\n",
                    100 * cost, bound.P50, admin[rightsClients].P50);
        bench::ScaleLine("throughput, bound user", QStringLiteral("%1 clients").arg(rightsClients), bound.P50,
                         admin[rightsClients].P50, 1.2, bound.Saves, "save",
                         QStringLiteral("%1 against %2 saves/s").arg(bound.SavesPerSecond, 0, 'f', 1).arg(admin[rightsClients].SavesPerSecond, 0, 'f', 1));
    }
    return 0;
}
