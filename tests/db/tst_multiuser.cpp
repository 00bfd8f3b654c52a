// Many users at once on the private test server (KV_TEST_SERVER), through the program's own
// data-access layer: writers save their entries while others consolidate the same period and
// check, each on a connection of its own; a client killed in the middle of a save; the server
// stopped and started under an open connection.
//
// Every save of generation k writes COL1 = k and COL2 = k * (row index + 1) into all twelve rows
// of its entry in one transaction, so a read that sees one save whole finds COL1 equal in all
// rows and COL2 = COL1 * (row index + 1); the template's condition (row 3 = row 1 + row 2 in
// column 2) holds for every whole save. A consolidation sums whole saves, so the same two rules
// hold for its rows.

#include "components/db/DBUtils.h"
#include "components/db/Database.h"
#include "components/db/Query.h"
#include "components/db/StoredProc.h"

#include "model/ReportOperations.h"

#include "../tools/ConsoleProcess.h"
#include "TestData.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr int Writers = 8;
constexpr int Consolidators = 3;
constexpr int Checkers = 2;
constexpr int SavesPerWriter = 25;
constexpr int ConsolidationsPerClient = 30;
constexpr int ChecksPerClient = 25;
// Rounds of the console's sum, check and calc beside the writers (bench/ runs more).
const int ConsoleRounds = qEnvironmentVariableIntValue("KV_MULTIUSER_ROUNDS") > 0
    ? qEnvironmentVariableIntValue("KV_MULTIUSER_ROUNDS") : 5;

QString ServerPassword()
{
    return qEnvironmentVariable("KV_TEST_SERVER_PASSWORD");
}

// A connection of the layer to a database on the server.
std::unique_ptr<TDatabase> Connect(const QString &database)
{
    auto db = std::make_unique<TDatabase>(QStringLiteral("Vesk"));
    db->Params() << QStringLiteral("SERVER NAME=") + database << QStringLiteral("USER NAME=SYSDBA")
                 << QStringLiteral("PASSWORD=") + ServerPassword();
    db->SetLockTimeout(5);
    db->Open();
    return db;
}

std::unique_ptr<TStoredProc> Proc(TDatabase *db, const QString &name)
{
    auto proc = std::make_unique<TStoredProc>(name);
    proc->SetDatabase(db);
    proc->SetStoredProcName(name);
    proc->Prepare();
    return proc;
}

// What the fixture built: the template's keys, the owner, the period and the entries.
struct TLayout
{
    int RepId = 0;
    int Owner = 0;
    int Period = 0;
    QList<int> RowIds;
    QList<int> Entries; // one per branch
};

// The program's save of the figures of one entry: copy into the work table, change the rows
// there, write them back, erase the work table's rows.
class TSaver
{
public:
    TSaver(TDatabase *db, const TLayout &layout)
        : m_db(db)
        , m_layout(layout)
        , m_toBuffer(Proc(db, QStringLiteral("REPTOBUFFER")))
        , m_fromBuffer(Proc(db, QStringLiteral("REPFROMBUFFER")))
        , m_erase(Proc(db, QStringLiteral("ERASEBUFFER")))
    { }

    void Save(int dataId, int generation)
    {
        m_toBuffer->ParamByName(QStringLiteral("DATAID"))->SetValue(dataId);
        ExecProcInSnapshot(m_toBuffer.get(), TSnapshotMode::ReadOnly);
        for (int r = 0; r < m_layout.RowIds.size(); ++r)
            m_db->ExecSQLDirect(
                QStringLiteral(
                    "UPDATE REPBUFFER SET COL1 = ?, COL2 = ? WHERE DATAID = ? AND \"ROW\" = ?"),
                { generation, generation * (r + 1), dataId, m_layout.RowIds.at(r) });
        // The program's save: a check writing the entry's state meanwhile is waited for and
        // the save retried.
        ReportOps::SaveFromWorkTable(*m_db, dataId);
        m_erase->ParamByName(QStringLiteral("DATAID"))->SetValue(dataId);
        ExecProcInTransaction(m_erase.get());
    }

private:
    TDatabase *m_db;
    TLayout m_layout;
    std::unique_ptr<TStoredProc> m_toBuffer;
    std::unique_ptr<TStoredProc> m_fromBuffer;
    std::unique_ptr<TStoredProc> m_erase;
};

// Rows (COL1, COL2) in row order; empty list when a read fails.
QList<QPair<double, double>> Figures(TDatabase *db, const QString &sql, int key)
{
    TQuery q;
    q.SetDatabase(db);
    q.SetSQL({ sql });
    q.ParamByName(QStringLiteral("K"))->SetValue(key);
    q.Open();
    QList<QPair<double, double>> rows;
    for (q.First(); !q.Eof(); q.Next())
        rows << qMakePair(q.FieldByName(QStringLiteral("COL1"))->AsFloat(),
            q.FieldByName(QStringLiteral("COL2"))->AsFloat());
    return rows;
}

// Empty when the rows are one whole save (or a sum of whole saves); otherwise what is wrong.
QString WholeSave(const QList<QPair<double, double>> &rows, int expectedRows)
{
    if (rows.size() != expectedRows)
        return QStringLiteral("%1 rows instead of %2").arg(rows.size()).arg(expectedRows);
    for (int r = 0; r < rows.size(); ++r) {
        if (rows.at(r).first != rows.at(0).first
            || std::abs(rows.at(r).second - rows.at(0).first * (r + 1)) > 1e-9)
            return QStringLiteral("row %1 holds (%2, %3) beside a first row of %4")
                .arg(r + 1)
                .arg(rows.at(r).first)
                .arg(rows.at(r).second)
                .arg(rows.at(0).first);
    }
    return QString();
}

const QString kStoredRows
    = QStringLiteral("SELECT V.COL1, V.COL2 FROM REPDATA V JOIN \"ROW\" R ON R.ROW_ID = V.\"ROW\" "
                     "WHERE V.DATAID = :K ORDER BY R.ROWNUM");

// The saver child process: saves one entry again and again, telling each commit on stdout,
// until it is killed.
int RunSaver(int &argc, char **argv)
{
    const QStringList args = qEnvironmentVariable("KV_MULTIUSER_SAVER").split(u'|');
    if (args.size() != 3)
        return 2;
    QCoreApplication app(argc, argv);
    try {
        auto db = Connect(args.at(0));
        TLayout layout;
        for (const QString &id : args.at(2).split(u','))
            layout.RowIds << id.toInt();
        TSaver saver(db.get(), layout);
        const int dataId = args.at(1).toInt();
        for (int k = 1;; ++k) {
            saver.Save(dataId, k);
            printf("saved %d\n", k);
            fflush(stdout);
        }
    } catch (const std::exception &e) {
        fprintf(stderr, "%s\n", qPrintable(TTestDatabase::Describe(e)));
        return 1;
    }
}

} // namespace

class TestMultiUser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void writersConsolidatorsAndCheckersAtOnce();
    void clientKilledInTheMiddleOfASave();
    void consoleBesideConcurrentSaves();

private:
    // A database file on the server built from db/ with the fixture's data; its server name.
    QString BuildDatabase(const QString &folder, TLayout &layout);

    QString m_server;
    QTemporaryDir m_dir;
    QString m_database;
    TLayout m_layout;
};

void TestMultiUser::initTestCase()
{
    m_server = qEnvironmentVariable("KV_TEST_SERVER");
    if (m_server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    QVERIFY(m_dir.isValid());
    // The server reads and writes the database file itself.
    QFile::setPermissions(m_dir.path(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    fb::ensureEmbeddedEnvironment();
    m_database = BuildDatabase(m_dir.path(), m_layout);
    QVERIFY(!m_database.isEmpty());
}

void TestMultiUser::cleanupTestCase() { }

QString TestMultiUser::BuildDatabase(const QString &folder, TLayout &layout)
{
    // Built with the embedded engine, then detached before the server opens the file.
    QString path;
    {
        TTestDatabase db(TTestDatabase::SchemaOnly);
        if (!db.IsValid()) {
            qWarning("%s", qPrintable(db.ErrorText()));
            return {};
        }
        try {
            TTestData data(db);
            layout.Owner = data.Owner(QStringLiteral("Головная организация"));
            QList<int> branches;
            for (int i = 0; i < Writers; ++i)
                branches << data.Company(QStringLiteral("Филиал %1").arg(i + 1), layout.Owner);
            layout.Period = data.Month(2026, 3);
            data.SetWorkPeriod(layout.Period);
            TTemplateDef def;
            def.Code = QStringLiteral("МП");
            def.Rows = 12;
            def.Columns = 2;
            const TTestTemplate t = data.Template(def);
            layout.RepId = t.RepId;
            layout.RowIds = t.RowIds;
            data.Condition(t.RepId, t.RowIds.at(2), t.ColIds.at(1), QStringLiteral("E"), false,
                { TTestElement { t.RowIds.at(0), t.ColIds.at(1), 1 },
                    TTestElement { t.RowIds.at(1), t.ColIds.at(1), 1 } });
            for (int b : branches) {
                const int entry = data.Entry(b, t.RepId, layout.Period, QStringLiteral("N"));
                for (int r = 0; r < t.RowIds.size(); ++r)
                    data.Figures(entry, t.RowIds.at(r), { 0.0, 0.0 });
                layout.Entries << entry;
            }
        } catch (const std::exception &e) {
            qWarning("%s", qPrintable(TTestDatabase::Describe(e)));
            return {};
        }
        db.Attachment()->detach();
        path = QDir(folder).filePath(QStringLiteral("multiuser.fdb"));
        if (!QFile::copy(db.Path(), path)) {
            qWarning("cannot copy the database to %s", qPrintable(path));
            return {};
        }
    }
    QFile::setPermissions(path,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
            | QFileDevice::WriteOther);
    return m_server + u':' + path;
}

void TestMultiUser::writersConsolidatorsAndCheckersAtOnce()
{
    QMutex mutex;
    QStringList faults;
    auto fault = [&](const QString &text) {
        QMutexLocker lock(&mutex);
        if (faults.size() < 20)
            faults << text;
    };
    std::atomic<int> saves { 0 }, consolidations { 0 }, checks { 0 }, conflicts { 0 };
    std::vector<int> lastSaved(Writers, 0); // each writer its own element

    QList<QThread *> clients;
    for (int w = 0; w < Writers; ++w) {
        clients << QThread::create([&, w] {
            try {
                auto db = Connect(m_database);
                TSaver saver(db.get(), m_layout);
                for (int k = 1; k <= SavesPerWriter; ++k) {
                    try {
                        saver.Save(m_layout.Entries.at(w), k);
                        lastSaved[size_t(w)] = k;
                        ++saves;
                    } catch (const EDBEngineError &) {
                        ++conflicts; // a checker held the entry's state: this save is not made
                    }
                }
            } catch (const std::exception &e) {
                fault(QStringLiteral("writer %1: %2").arg(w).arg(TTestDatabase::Describe(e)));
            }
        });
    }
    for (int c = 0; c < Consolidators; ++c) {
        clients << QThread::create([&, c] {
            try {
                auto db = Connect(m_database);
                auto sum = Proc(db.get(), QStringLiteral("SUMREPTOBUFFER"));
                auto erase = Proc(db.get(), QStringLiteral("ERASEBUFFER"));
                const int key = -m_layout.RepId;
                double previous = -1;
                for (int i = 0; i < ConsolidationsPerClient; ++i) {
                    sum->ParamByName(QStringLiteral("TYPE"))->SetValue(-1);
                    sum->ParamByName(QStringLiteral("BRANCH"))->SetValue(m_layout.Owner);
                    sum->ParamByName(QStringLiteral("REPORT"))->SetValue(m_layout.RepId);
                    sum->ParamByName(QStringLiteral("PERIOD"))->SetValue(m_layout.Period);
                    ExecProcInSnapshot(sum.get(), TSnapshotMode::ReadOnly);
                    const auto rows = Figures(db.get(),
                        QStringLiteral(
                            "SELECT COL1, COL2 FROM REPBUFFER WHERE DATAID = :K ORDER BY ROWNUM"),
                        key);
                    const QString wrong = WholeSave(rows, m_layout.RowIds.size());
                    if (!wrong.isEmpty())
                        fault(QStringLiteral("consolidation %1 of client %2: %3")
                                  .arg(i)
                                  .arg(c)
                                  .arg(wrong));
                    else if (rows.at(0).first < previous)
                        fault(
                            QStringLiteral("consolidation %1 of client %2 went back from %3 to %4")
                                .arg(i)
                                .arg(c)
                                .arg(previous)
                                .arg(rows.at(0).first));
                    else
                        previous = rows.at(0).first;
                    TQuery foreign;
                    foreign.SetDatabase(db.get());
                    foreign.SetSQL({ QStringLiteral(
                        "SELECT COUNT(*) AS N FROM REPBUFFER WHERE DATAID <> :K") });
                    foreign.ParamByName(QStringLiteral("K"))->SetValue(key);
                    foreign.Open();
                    if (const int n = foreign.FieldByName(QStringLiteral("N"))->AsInteger())
                        fault(QStringLiteral("client %1 saw %2 foreign work-table rows")
                                  .arg(c)
                                  .arg(n));
                    erase->ParamByName(QStringLiteral("DATAID"))->SetValue(key);
                    ExecProcInTransaction(erase.get());
                    ++consolidations;
                }
            } catch (const std::exception &e) {
                fault(QStringLiteral("consolidator %1: %2").arg(c).arg(TTestDatabase::Describe(e)));
            }
        });
    }
    for (int c = 0; c < Checkers; ++c) {
        clients << QThread::create([&, c] {
            try {
                auto db = Connect(m_database);
                TQuery check;
                check.SetDatabase(db.get());
                check.SetSQL({ QStringLiteral("SELECT SUM1, SUM2 FROM CHECKREPCOND(:K)") });
                for (int i = 0; i < ChecksPerClient; ++i) {
                    const int entry = m_layout.Entries.at((c * 3 + i) % Writers);
                    check.ParamByName(QStringLiteral("K"))->SetValue(entry);
                    // As the program checks: a snapshot that writes the entry's state.
                    db->StartTransaction(db->SnapshotOptions(false));
                    try {
                        check.Open();
                        check.FetchAll();
                        const bool violated = !check.IsEmpty();
                        check.Close();
                        db->Commit();
                        if (violated)
                            fault(QStringLiteral("check %1 of client %2 found entry %3 violated")
                                      .arg(i)
                                      .arg(c)
                                      .arg(entry));
                        ++checks;
                    } catch (const EDBEngineError &) {
                        // Someone saved the entry after the check's snapshot began: the state is
                        // not written over figures the check did not see.
                        check.Close();
                        if (db->InTransaction())
                            db->Rollback();
                        ++conflicts;
                    }
                }
            } catch (const std::exception &e) {
                fault(QStringLiteral("checker %1: %2").arg(c).arg(TTestDatabase::Describe(e)));
            }
        });
    }

    QElapsedTimer timer;
    timer.start();
    for (QThread *t : clients)
        t->start();
    for (QThread *t : clients) {
        t->wait();
        delete t;
    }
    const qint64 elapsed = timer.elapsed();
    qInfo("%d clients: %d saves, %d consolidations, %d checks, %d refused by conflicts, in %lld ms",
        int(Writers + Consolidators + Checkers), saves.load(), consolidations.load(), checks.load(),
        conflicts.load(), elapsed);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    QCOMPARE(consolidations.load(), Consolidators * ConsolidationsPerClient);
    QVERIFY(saves.load() > 0);

    // Every entry holds exactly its writer's last save.
    auto db = Connect(m_database);
    for (int w = 0; w < Writers; ++w) {
        const auto rows = Figures(db.get(), kStoredRows, m_layout.Entries.at(w));
        QCOMPARE(WholeSave(rows, m_layout.RowIds.size()), QString());
        QCOMPARE(rows.at(0).first, double(lastSaved[size_t(w)]));
    }
}

void TestMultiUser::clientKilledInTheMiddleOfASave()
{
    // A client that saves one entry in a loop is killed at a random moment, three times: the
    // entry is wholly the last save the client reported or the one it was making.
    const int entry = m_layout.Entries.at(0);
    QStringList rowIds;
    for (int id : m_layout.RowIds)
        rowIds << QString::number(id);
    auto db = Connect(m_database);
    for (int round = 0; round < 3; ++round) {
        QProcess saver;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KV_MULTIUSER_SAVER"),
            m_database + u'|' + QString::number(entry) + u'|' + rowIds.join(u','));
        saver.setProcessEnvironment(env);
        saver.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(saver.waitForStarted());
        int reported = 0;
        const int target = 3 + QRandomGenerator::global()->bounded(5);
        QElapsedTimer timer;
        timer.start();
        QByteArray out;
        while (reported < target && timer.elapsed() < 60000) {
            if (!saver.waitForReadyRead(1000) && saver.state() != QProcess::Running)
                break;
            out += saver.readAllStandardOutput();
            const qsizetype last = out.lastIndexOf("saved ");
            if (last >= 0)
                reported = out.mid(last + 6).split('\n').first().toInt();
        }
        QVERIFY2(reported >= target, saver.readAllStandardError().constData());
        QThread::usleep(QRandomGenerator::global()->bounded(20000));
        saver.kill(); // SIGKILL: no clean-up of any kind
        QVERIFY(saver.waitForFinished());
        out += saver.readAllStandardOutput();
        const qsizetype last = out.lastIndexOf("saved ");
        reported = out.mid(last + 6).split('\n').first().toInt();

        const auto rows = Figures(db.get(), kStoredRows, entry);
        QCOMPARE(WholeSave(rows, m_layout.RowIds.size()), QString());
        const int stored = int(rows.at(0).first);
        QVERIFY2(stored == reported || stored == reported + 1,
            qPrintable(QStringLiteral("stored %1, last reported %2").arg(stored).arg(reported)));
    }
}

namespace {

// The figures of a consolidation the console wrote as a workbook: per template row (the last
// 'count' sheet rows with numbers; the column numbers' row comes before them) the last two
// numbers of the row, the consolidated COL1 and COL2.
QList<QPair<double, double>> WorkbookFigures(const QString &file, int count, QString *problem)
{
    bool ok = false;
    const QString xml = ReaderOutput(QStringLiteral("unzip"),
                                     {QStringLiteral("-p"), file, QStringLiteral("xl/worksheets/sheet1.xml")}, &ok);
    if (!ok) {
        *problem = QStringLiteral("cannot read %1").arg(file);
        return {};
    }
    QList<QPair<double, double>> rows;
    static const QRegularExpression rowTag(QStringLiteral("<row [^>]*>(.*?)</row>"));
    static const QRegularExpression number(QStringLiteral("<c [^>]*><v>([-0-9.E+]+)</v></c>"));
    for (auto r = rowTag.globalMatch(xml); r.hasNext();) {
        const QString cells = r.next().captured(1);
        QList<double> values;
        for (auto c = number.globalMatch(cells); c.hasNext();)
            values << c.next().captured(1).toDouble();
        if (values.size() >= 2)
            rows << qMakePair(values.at(values.size() - 2), values.at(values.size() - 1));
    }
    return rows.mid(qMax(0, int(rows.size()) - count));
}

} // namespace

void TestMultiUser::consoleBesideConcurrentSaves()
{
    // The console's sum, check and calc run as an office runs them, beside eight writers
    // saving the period's entries: every consolidation is a sum of whole saves, no check finds
    // an error in an entry that holds whole saves, no English engine text reaches the user,
    // a report left busy is listed and the batch exits 4, and every entry ends as its
    // writer's last save.
    const QString program = qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvconsole");
    if (!QFile::exists(program))
        QSKIP("kvconsole is not built");
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        QSKIP("unzip is not installed");
    const QString aliases = QDir(m_dir.path()).filePath(QStringLiteral("aliases.conf"));
    {
        QFile f(aliases);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Shared]\nDRIVER=INTRBASE\nSERVER NAME=%1\nUSER NAME=SYSDBA\n\n").arg(m_database).toUtf8());
    }
    const QMap<QString, QString> env{{QStringLiteral("ISC_PASSWORD"), ServerPassword()}};
    const QStringList login{QStringLiteral("-alias"), QStringLiteral("Shared"), QStringLiteral("-user"),
                            QStringLiteral("SYSDBA"), QStringLiteral("--period"), QString::number(m_layout.Period)};

    std::atomic<bool> writing{true};
    std::atomic<int> saves{0};
    QMutex mutex;
    QStringList faults;
    auto fault = [&](const QString &text) {
        QMutexLocker lock(&mutex);
        if (faults.size() < 20)
            faults << text;
    };
    std::vector<int> lastSaved(Writers, 0);
    QList<QThread *> writers;
    for (int w = 0; w < Writers; ++w) {
        writers << QThread::create([&, w] {
            try {
                auto db = Connect(m_database);
                TSaver saver(db.get(), m_layout);
                // Generations of their own, above the earlier test's.
                for (int k = 1000 * (w + 1); writing.load(); ++k) {
                    saver.Save(m_layout.Entries.at(w), k);
                    lastSaved[size_t(w)] = k;
                    ++saves;
                }
            } catch (const std::exception &e) {
                fault(QStringLiteral("writer %1: %2").arg(w).arg(TTestDatabase::Describe(e)));
            }
        });
    }
    for (QThread *t : writers)
        t->start();

    static const QRegularExpression english(QStringLiteral("[A-Za-z]{3,} [a-z]{2,} [a-z]{3,}"));
    auto noEnglish = [&](const QString &what, const TConsoleResult &r) {
        for (const QString &line : (r.Out + r.Err).split(u'\n'))
            if (english.match(line).hasMatch())
                fault(QStringLiteral("%1 printed English text: %2").arg(what, line));
    };
    int sums = 0, checks = 0, calcs = 0, skipped = 0;
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < ConsoleRounds; ++round) {
        const QString out = QDir(m_dir.path()).filePath(QStringLiteral("sum%1.xlsx").arg(round));
        const TConsoleResult sum = RunProgram(program,
            QStringList{QStringLiteral("sum")} + login
                + QStringList{QStringLiteral("--type"), QStringLiteral("owner"), QStringLiteral("--report"),
                              QStringLiteral("МП"), QStringLiteral("--out"), out},
            aliases, env);
        noEnglish(QStringLiteral("sum"), sum);
        if (sum.Code != 0) {
            fault(QStringLiteral("sum exited %1: %2%3").arg(sum.Code).arg(sum.Out, sum.Err));
        } else {
            QString problem;
            const auto rows = WorkbookFigures(out, int(m_layout.RowIds.size()), &problem);
            const QString wrong = problem.isEmpty() ? WholeSave(rows, m_layout.RowIds.size()) : problem;
            if (!wrong.isEmpty())
                fault(QStringLiteral("sum %1 is torn: %2").arg(round).arg(wrong));
            ++sums;
        }
        const TConsoleResult check = RunProgram(program, QStringList{QStringLiteral("check")} + login, aliases, env);
        noEnglish(QStringLiteral("check"), check);
        if (check.Code == 3 || !check.Out.contains(QStringLiteral("с ошибками: 0")))
            fault(QStringLiteral("check found errors in whole saves (exit %1):\n%2%3").arg(check.Code).arg(check.Out, check.Err));
        else if (check.Code == 4)
            skipped += int(check.Out.count(QStringLiteral("пропущен:")));
        else if (check.Code != 0)
            fault(QStringLiteral("check exited %1: %2%3").arg(check.Code).arg(check.Out, check.Err));
        ++checks;
        const TConsoleResult calc = RunProgram(program, QStringList{QStringLiteral("calc")} + login, aliases, env);
        noEnglish(QStringLiteral("calc"), calc);
        if (calc.Code == 4)
            skipped += int(calc.Out.count(QStringLiteral("пропущен")));
        else if (calc.Code != 0)
            fault(QStringLiteral("calc exited %1: %2%3").arg(calc.Code).arg(calc.Out, calc.Err));
        ++calcs;
    }
    writing = false;
    for (QThread *t : writers) {
        t->wait();
        delete t;
    }
    qInfo("console beside %d writers: %d sums, %d checks, %d calcs, %d reports skipped busy, %d saves, in %lld ms",
          Writers, sums, checks, calcs, skipped, saves.load(), timer.elapsed());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    QVERIFY(saves.load() > 0);
    auto db = Connect(m_database);
    for (int w = 0; w < Writers; ++w) {
        const auto rows = Figures(db.get(), kStoredRows, m_layout.Entries.at(w));
        QCOMPARE(WholeSave(rows, m_layout.RowIds.size()), QString());
        QCOMPARE(rows.at(0).first, double(lastSaved[size_t(w)]));
    }
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("KV_MULTIUSER_SAVER"))
        return RunSaver(argc, argv);
    QCoreApplication app(argc, argv);
    TestMultiUser test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_multiuser.moc"
