// kvconsole's batch work run as a process on a copy of the demo database: check, calc, export,
// import, sum, backup and restore, with their exit codes, their output and the files they
// write read back by their real readers (pdftotext, xlsx2csv, the exchange file reader).

#include "ConsoleProcess.h"
#include "PrivateServer.h"

#include "ExImpFile.h"

#include "components/db/FbClient.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QDir>
#include <QTest>
#include <QThread>

namespace {

// Must match PERIOD.NAME in the demo data character for character: init() looks the key up by
// equality, and RunBatch() hands the same text to the program as --period.
const QString kPeriodName = QStringLiteral("I квартал 2026 года");

// Looks the program up in PATH. Tests that need an outside reader ask this first and skip
// themselves when it is absent, so a machine without the tool does not report failures.
bool HaveTool(const QString &name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

} // namespace

// Each test works on its own copy of a demo database that is created once for the whole run. A
// test starts the console through Run() or RunBatch(), waits for it to end, and then compares exit
// code, output and files with what it reads from the database itself through Rows(). Nothing
// carries over between tests except the template, so a test may spoil its copy freely.
class TestKvBatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void checkWritesStatesAndReportsFailures();
    // QtTest calls a slot ending in _data to fill the table for the slot of the same name, and
    // runs init() again before each row, so every row starts from an unspoilt copy.
    void checkSelections_data();
    void checkSelections();
    void checkErrorListPdf();
    void checkKeepsStatesWhenTheErrorFileFails();
    void selectionRefusals_data();
    void selectionRefusals();
    void calcRecalculatesSelectedEntriesOnly();
    void exportOnePdf();
    void exportSpreadsheetsPerEntry();
    void exportCsvTableOfOneEntry();
    void exportWorkbookOfSeveralEntries();
    void exportXmlReadsBack();
    void exportFloatingRowsAsTable();
    void exportFloatingRowsAsPdf();
    void exportOfNothingFails();
    void exportRefusals_data();
    void exportRefusals();
    void importRestoresFigures();
    void importOfBrokenFileChangesNothing();
    void sumPrintsConsolidations_data();
    void sumPrintsConsolidations();
    void sumRefusals_data();
    void sumRefusals();
    void backupAndRestore();
    void restoreNeverOverwritesWithoutReplace();
    void restoreOfDamagedCopyKeepsTheDatabase();
    void truncatedBackupsAreRefused_data();
    void truncatedBackupsAreRefused();
    void failedBackupKeepsTheEarlierCopy();
    void leftoversOfEndedRunsAreRemoved();
    void batchCommandsKeepStandardErrorClean_data();
    void batchCommandsKeepStandardErrorClean();
    void engineFailuresInRussian();
    void serverStoppedDuringRestoreKeepsTheDatabase_data();
    void serverStoppedDuringRestoreKeepsTheDatabase();
    void serverDatabase();
    void progressOnlyOnATerminal();
    void transactionOfEachCommand_data();
    void transactionOfEachCommand();

private:
    // Values in env are applied after the default password, so an ISC_PASSWORD given there
    // replaces masterkey; the server tests rely on that. With withPassword false and no such entry
    // the program gets no password at all.
    TConsoleResult Run(const QStringList &args, const QMap<QString, QString> &env = {}, bool withPassword = true)
    {
        return RunProgram(m_program, args, Path(QStringLiteral("aliases.conf")), env, withPassword);
    }
    // The command with the alias, the user and the period of the fixture.
    TConsoleResult RunBatch(const QString &command, const QStringList &more)
    {
        // The options of the test come last: RunBatch("check", {"--branch", "2"}) runs check
        // -alias Demo -user SYSDBA --period with the fixture's period, then --branch 2.
        return Run(QStringList{command, QStringLiteral("-alias"), QStringLiteral("Demo"), QStringLiteral("-user"),
                               QStringLiteral("SYSDBA"), QStringLiteral("--period"), kPeriodName}
                   + more);
    }
    // Names a file in the current test's folder. init() replaces that folder, so a path made here
    // is good for one test only.
    QString Path(const QString &name) const { return m_dir->filePath(name); }
    void RegisterAlias(const QString &name, const QString &database);
    // Opens a connection of its own for each call and closes it again. It also serves for UPDATE
    // and DDL statements, whose empty result the callers drop. Database errors are thrown, not
    // returned.
    QList<QVariantList> Rows(const QString &database, const QString &sql, const QVariantList &params = {},
                             const QString &password = QString()) const;
    // Reads from the test's local copy only. With no row the result is an invalid QVariant, which
    // toInt() turns into 0 and toString() into an empty text, so callers check for those values
    // where a row must exist.
    QVariant Scalar(const QString &sql, const QVariantList &params = {}) const
    {
        const auto rows = Rows(m_db, sql, params);
        return rows.isEmpty() ? QVariant() : rows.first().value(0);
    }
    QString PdfText(const QString &file);

    QString m_program;
    // Lives as long as the test object, because init() copies the template out of this folder
    // before every test.
    QTemporaryDir m_templateDir;
    QString m_template;
    // Held by pointer so that init() can put a fresh folder in place; the assignment destroys the
    // previous one, and its files go with it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;
    // Key of kPeriodName in the current copy, read anew by init(). Queries use it where the
    // program is given the name.
    int m_period = 0;
};

// Creating the demo database is the slow part, so the console does it once here and each test
// copies the file. If this fails, QtTest runs none of the tests.
void TestKvBatch::initTestCase()
{
    m_program = qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvconsole");
    // With KV_BIN_DIR unset the path becomes /kvconsole, and the message then shows where the
    // program was looked for.
    QVERIFY2(QFile::exists(m_program), qPrintable(m_program + " is not built"));
    QVERIFY(m_templateDir.isValid());
    m_template = m_templateDir.filePath(QStringLiteral("demo.fdb"));
    // The alias file named here lies beside the template, so this run does not touch the alias
    // file of a test folder, which does not exist yet.
    const TConsoleResult r = RunProgram(m_program, {QStringLiteral("create"), m_template, QStringLiteral("--demo")},
                                        m_templateDir.filePath(QStringLiteral("aliases.conf")));
    CONSOLE_OK(r);
}

void TestKvBatch::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_db = Path(QStringLiteral("demo.fdb"));
    QVERIFY(QFile::copy(m_template, m_db));
    // QFile::copy carries the template's permissions over; the copy is set to reading and writing
    // by its owner, whatever the template had.
    QFile::setPermissions(m_db, QFile::ReadOwner | QFile::WriteOwner);
    RegisterAlias(QStringLiteral("Demo"), m_db);
    // A period missing from the demo data reads as 0 and is stopped by the next check, before any
    // test builds queries on it.
    m_period = Scalar(QStringLiteral("SELECT PERID FROM PERIOD WHERE NAME = ?"), {kPeriodName}).toInt();
    QVERIFY(m_period > 0);
}

// Appends one section to the alias file, so a test may register several aliases. For Demo it
// writes a [Demo] header followed by driver, database path and user. The file is closed when the
// function returns, which puts the text on disk before the program is started.
void TestKvBatch::RegisterAlias(const QString &name, const QString &database)
{
    QFile f(Path(QStringLiteral("aliases.conf")));
    QVERIFY(f.open(QIODevice::Append));
    f.write(QStringLiteral("[%1]\nDRIVER=INTRBASE\nSERVER NAME=%2\nUSER NAME=SYSDBA\n\n").arg(name, database).toUtf8());
}

// Values are copied out while the statement is open, so the returned rows stay usable after the
// connection is gone. Callers that compare two results need an ORDER BY in the SQL, because the
// lists are compared in order.
QList<QVariantList> TestKvBatch::Rows(const QString &database, const QString &sql, const QVariantList &params,
                                      const QString &password) const
{
    fb::ConnectParams p;
    p.database = database;
    p.user = QStringLiteral("SYSDBA");
    p.password = password;
    auto att = fb::Attachment::connect(p);
    fb::Transaction tr(att);
    fb::Statement st(tr, sql);
    for (int i = 0; i < params.size(); ++i)
        st.setParam(i, params.at(i));
    st.execute();
    QList<QVariantList> rows;
    while (st.fetch()) {
        QVariantList row;
        for (int i = 0; i < st.columnCount(); ++i)
            row << st.value(i);
        rows << row;
    }
    st.close();
    tr.commit();
    // The commit and the detach both come before returning: the console, started next as another
    // process, then sees the changes and does not meet a connection still held by the test.
    att->detach();
    return rows;
}

// The final dash makes pdftotext write to standard output, which ReaderOutput collects, and
// -layout keeps the cells of a row on one line. A failed read gives an empty string, the same as a
// document without text, so callers test for emptiness first.
QString TestKvBatch::PdfText(const QString &file)
{
    bool ok = false;
    const QString text = ReaderOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")}, &ok);
    return ok ? text : QString();
}

// Compares three views of one run: the states stored in REPORTLIST, the totals line, and the lines
// printed per entry. The number of failures is counted from the stored states and then demanded
// from the output.
void TestKvBatch::checkWritesStatesAndReportsFailures()
{
    // The server's own check, entry by entry, is what the console must have written.
    // Reports with a free number of rows have no conditions: they are listed, not checked.
    const auto entries = Rows(m_db, QStringLiteral("SELECT L.DATAID FROM REPORTLIST L JOIN REPORT R ON R.REPID = L.REPORT "
                                                   "WHERE L.PERIOD = ? AND R.FLOATNUMROWS = '0'"),
                              {m_period});
    const auto floating = Rows(m_db, QStringLiteral("SELECT L.DATAID, L.STATUS FROM REPORTLIST L JOIN REPORT R ON R.REPID = L.REPORT "
                                                    "WHERE L.PERIOD = ? AND R.FLOATNUMROWS = '1' ORDER BY 1"),
                               {m_period});
    // Both groups must be present in the demo data, otherwise the comparisons below would pass
    // without having compared anything.
    QVERIFY(entries.size() > 2);
    QVERIFY(!floating.isEmpty());
    // Taken before the run, to show afterwards that the period limited what was written.
    const auto others = Rows(m_db, QStringLiteral("SELECT DATAID, STATUS FROM REPORTLIST WHERE PERIOD <> ? ORDER BY DATAID"), {m_period});

    const TConsoleResult r = RunBatch(QStringLiteral("check"), {});
    // Exit code 3 means that the check ran and found at least one failing entry; checkSelections()
    // expects 0 when there is none.
    QCOMPARE(r.Code, 3);
    int failing = 0;
    for (const QVariantList &e : entries) {
        // Each checkable entry must have left the run with one of two states: E for an entry with
        // errors, 1 for an entry without. Any other value would mean that it was passed over.
        const QString status = Scalar(QStringLiteral("SELECT STATUS FROM REPORTLIST WHERE DATAID = ?"), {e.at(0)}).toString();
        QVERIFY2(status == QLatin1String("E") || status == QLatin1String("1"), qPrintable(status));
        failing += status == QLatin1String("E") ? 1 : 0;
    }
    QVERIFY(failing > 0);
    // Entries of other periods were not touched.
    QCOMPARE(Rows(m_db, QStringLiteral("SELECT DATAID, STATUS FROM REPORTLIST WHERE PERIOD <> ? ORDER BY DATAID"), {m_period}),
             others);
    // With 10 entries of which 3 fail, the expected totals are 10 checked, 7 without errors and 3
    // with errors. Floating-row reports are not part of the first number.
    QVERIFY2(r.Out.contains(QStringLiteral("Проверено отчетов: %1, без ошибок: %2, с ошибками: %3")
                                .arg(entries.size()).arg(entries.size() - failing).arg(failing)),
             qPrintable(r.Out));
    // One line per entry under the header, each naming its state.
    const QStringList lines = r.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The header must be the very first line, so nothing may be printed ahead of the table.
    QVERIFY2(lines.first().startsWith(QStringLiteral("Организация")), qPrintable(r.Out));
    QCOMPARE(lines.filter(QStringLiteral("Ошибки ")).size(), failing);
    // The 2 stands for the header and the totals line. With 10 checkable and 2 floating-row
    // entries the output has 14 lines that are not empty.
    QCOMPARE(lines.size(), int(entries.size() + floating.size()) + 2);
    QCOMPARE(lines.filter(QStringLiteral("не проверяется")).size(), int(floating.size()));
    // The same query as before the run, with the same order, so equal lists mean that no
    // floating-row entry changed its state.
    QCOMPARE(Rows(m_db, QStringLiteral("SELECT L.DATAID, L.STATUS FROM REPORTLIST L JOIN REPORT R ON R.REPID = L.REPORT "
                                       "WHERE L.PERIOD = ? AND R.FLOATNUMROWS = '1' ORDER BY 1"),
                  {m_period}),
             floating);
}

// Each row pairs command-line options with the SQL condition that should pick the same entries.
// When a row is added, both sides must describe the same selection, because the test counts with
// the one and runs with the other.
void TestKvBatch::checkSelections_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("where");
    QTest::newRow("period by key") << QStringList{} << QString();
    QTest::newRow("one template code") << QStringList{"--report", "0710002"}
                                       << QStringLiteral("AND REPORT IN (SELECT REPID FROM REPORT WHERE REPCODE = '0710002')");
    QTest::newRow("one organisation") << QStringList{"--branch", "2"} << QStringLiteral("AND BRANCH = 2");
}

// Checks that the options select neither too few nor too many entries, by marking all states first
// and counting what the run changed.
void TestKvBatch::checkSelections()
{
    QFETCH(QStringList, options);
    QFETCH(QString, where);
    // No check writes N as a result here, so after the run any state other than N belongs to an
    // entry this run has checked.
    Rows(m_db, QStringLiteral("UPDATE REPORTLIST SET STATUS = 'N'"));
    // The period is passed by its key instead of its name, so this test covers the other way of
    // naming a period; that is why it does not go through RunBatch().
    const TConsoleResult r = Run(QStringList{QStringLiteral("check"), QStringLiteral("-alias"), QStringLiteral("Demo"),
                                             QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("--period"),
                                             QString::number(m_period)}
                                 + options);
    // Both endings are possible, depending on the demo figures of the selection; the last
    // comparison of the test decides which one was right.
    QVERIFY2(r.Code == 0 || r.Code == 3, qPrintable(r.Err));
    // Reports with floating rows are listed but not checked, so they are taken out of the expected
    // number. The trailing blank separates this condition from the one in where.
    const QString checkable = QStringLiteral("AND REPORT IN (SELECT REPID FROM REPORT WHERE FLOATNUMROWS = '0') ");
    const int selected = Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORTLIST WHERE PERIOD = ? ") + checkable + where, {m_period}).toInt();
    QVERIFY(selected > 0);
    // Exactly the selected entries were checked; every other one keeps its state.
    QCOMPARE(Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORTLIST WHERE STATUS <> 'N'")).toInt(), selected);
    // This count together with the one before it rules out strays: if 4 entries changed in the
    // whole table and 4 changed inside the selection, none changed outside it.
    QCOMPARE(Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORTLIST WHERE STATUS <> 'N' AND PERIOD = ? ") + checkable + where, {m_period}).toInt(),
             selected);
    // May look at the whole table, since the reset above removed every earlier E.
    const int failing = Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORTLIST WHERE STATUS = 'E'")).toInt();
    QCOMPARE(r.Code, failing > 0 ? 3 : 0);
}

// Runs the check twice: once over the whole period, where failures must give a PDF, and once over
// a single entry without errors, where no file may appear. The second part picks its entry by the
// states the first run has stored.
void TestKvBatch::checkErrorListPdf()
{
    if (!HaveTool(QStringLiteral("pdftotext")))
        QSKIP("pdftotext is not installed");
    const QString pdf = Path(QStringLiteral("errors.pdf"));
    const TConsoleResult r = RunBatch(QStringLiteral("check"), {QStringLiteral("--errors"), pdf});
    QCOMPARE(r.Code, 3);
    const QString text = PdfText(pdf);
    QVERIFY2(!text.isEmpty(), qPrintable(r.Err));
    // One error list per failing entry, each with its organisation, its heading and its total.
    const auto failing = Rows(m_db, QStringLiteral("SELECT C.NAME, (SELECT COUNT(*) FROM CHECKREPCOND(L.DATAID)) "
                                                   "FROM REPORTLIST L JOIN COMPANY C ON C.COMPID = L.BRANCH "
                                                   "WHERE L.PERIOD = ? AND L.STATUS = 'E'"),
                              {m_period});
    QVERIFY(!failing.isEmpty());
    // The heading and the totals text are counted, not just looked for, so a list that is missing
    // or printed twice is noticed.
    QCOMPARE(text.count(QStringLiteral("Обнаруженные ошибки")), int(failing.size()));
    QCOMPARE(text.count(QStringLiteral("Всего ошибок:")), int(failing.size()));
    for (const QVariantList &f : failing)
        QVERIFY2(text.contains(f.at(0).toString()), qPrintable(f.at(0).toString() + "\n" + text));
    QVERIFY(text.contains(QStringLiteral("Формула:")));

    // A selection without failures writes no file and exits 0: an entry of the demo whose
    // balance sheet holds.
    const QString none = Path(QStringLiteral("none.pdf"));
    // State 1 was written by the check above, so this query must stay after it. Without such an
    // entry the text is empty and the test stops at the next line.
    const QString cleanBranch = Scalar(QStringLiteral("SELECT L.BRANCH FROM REPORTLIST L JOIN REPORT R ON R.REPID = L.REPORT "
                                                       "WHERE L.PERIOD = ? AND R.REPCODE = '0710001' AND L.STATUS = '1'"),
                                        {m_period}).toString();
    QVERIFY(!cleanBranch.isEmpty());
    const TConsoleResult clean = RunBatch(QStringLiteral("check"), {QStringLiteral("--report"), QStringLiteral("0710001"),
                                                                    QStringLiteral("--branch"), cleanBranch,
                                                                    QStringLiteral("--errors"), none});
    QCOMPARE(clean.Code, 0);
    QVERIFY(!QFile::exists(none));
}

// States and error file belong together: when the file cannot be written, the states found by the
// same run must not remain in the database.
void TestKvBatch::checkKeepsStatesWhenTheErrorFileFails()
{
    Rows(m_db, QStringLiteral("UPDATE REPORTLIST SET STATUS = 'N'"));
    // The error file's name is taken by a folder: writing it fails after every check ran.
    QVERIFY(QDir().mkpath(Path(QStringLiteral("taken.pdf"))));
    const TConsoleResult r = RunBatch(QStringLiteral("check"), {QStringLiteral("--errors"), Path(QStringLiteral("taken.pdf"))});
    // Code 1 and not 3: the failure to write the file takes precedence over the failing entries
    // that the same selection has.
    QCOMPARE(r.Code, 1);
    QVERIFY2(r.Err.contains(QStringLiteral("Ошибка")), qPrintable(r.Err));
    // N on every entry shows that the results of the checks were not kept.
    QCOMPARE(Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORTLIST WHERE STATUS <> 'N'")).toInt(), 0);
}

// Each row gives a complete command line with one thing wrong, and the fragment that the error
// text must contain: the option that is missing or the value that was not accepted. The base has
// no period, so the rows add it unless its absence is the case under test.
void TestKvBatch::selectionRefusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("withPassword");
    QTest::addColumn<QString>("message");
    const QStringList base{"check", "-alias", "Demo", "-user", "SYSDBA"};
    QTest::newRow("no period") << base << true << QStringLiteral("--period");
    QTest::newRow("unknown period") << base + QStringList{"--period", "XIII квартал"} << true << QStringLiteral("XIII квартал");
    QTest::newRow("unknown period key") << base + QStringList{"--period", "99999"} << true << QStringLiteral("99999");
    QTest::newRow("unknown template") << base + QStringList{"--period", kPeriodName, "--report", "NOPE"} << true << QStringLiteral("NOPE");
    QTest::newRow("unknown organisation") << base + QStringList{"--period", kPeriodName, "--branch", "9999"} << true << QStringLiteral("9999");
    QTest::newRow("organisation not a number") << base + QStringList{"--period", kPeriodName, "--branch", "x"} << true << QStringLiteral("x");
    QTest::newRow("no alias") << QStringList{"calc", "-user", "SYSDBA", "--period", kPeriodName} << true << QStringLiteral("-alias");
    QTest::newRow("no user") << QStringList{"calc", "-alias", "Demo", "--period", kPeriodName} << true << QStringLiteral("-user");
    // The arguments are complete here; withPassword false makes RunProgram leave ISC_PASSWORD out
    // of the environment, and that variable must be named in the message.
    QTest::newRow("no password") << base + QStringList{"--period", kPeriodName} << false << QStringLiteral("ISC_PASSWORD");
    // A password on the command line is refused even though the environment holds one, and the
    // message must point to the variable instead.
    QTest::newRow("password given") << base + QStringList{"--period", kPeriodName, "-pass", "x"} << true << QStringLiteral("ISC_PASSWORD");
    QTest::newRow("stray argument") << base + QStringList{"--period", kPeriodName, "extra"} << true << QStringLiteral("extra");
}

// Uses Run() and not RunBatch(), because the rows must be able to leave out the alias, the user or
// the period that RunBatch() adds.
void TestKvBatch::selectionRefusals()
{
    QFETCH(QStringList, args);
    QFETCH(bool, withPassword);
    QFETCH(QString, message);
    Rows(m_db, QStringLiteral("UPDATE REPORTLIST SET STATUS = 'N'"));
    const TConsoleResult r = Run(args, {}, withPassword);
    // Code 2 is the answer to a command line that cannot be carried out as given, as opposed to 1
    // for work that failed underway.
    QCOMPARE(r.Code, 2);
    QVERIFY2(r.Err.contains(message), qPrintable(r.Err));
    // The refusal has to come before any entry is checked, so the marker N must still stand
    // everywhere.
    QCOMPARE(Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORTLIST WHERE STATUS <> 'N'")).toInt(), 0);
}

void TestKvBatch::calcRecalculatesSelectedEntriesOnly()
{
    // Every computed cell of the profit and loss statements is spoilt; calc of one organisation's
    // statement must mend exactly that one.
    const QString computed = QStringLiteral(
        "SELECT D.DATAID, D.\"ROW\", D.COL1 FROM REPDATA D JOIN REPORTLIST L ON L.DATAID = D.DATAID "
        "JOIN REPORT R ON R.REPID = L.REPORT JOIN \"ROW\" W ON W.ROW_ID = D.\"ROW\" "
        "WHERE R.REPCODE = '0710002' AND L.PERIOD = ? AND W.SUMMARY = '1' ORDER BY D.DATAID, D.\"ROW\"");
    // Guards the loop at the end: with no computed cells it would have nothing to compare and the
    // test would pass empty.
    QVERIFY(!Rows(m_db, computed, {m_period}).isEmpty());
    // Sets a recognisable wrong value in the computed cells of all organisations, not just the
    // chosen one, so that both effects can be seen: the chosen entry mended and the others left
    // alone.
    Rows(m_db, QStringLiteral("UPDATE REPDATA D SET COL1 = -777 WHERE D.DATAID IN (SELECT L.DATAID FROM REPORTLIST L "
                              "JOIN REPORT R ON R.REPID = L.REPORT WHERE R.REPCODE = '0710002' AND L.PERIOD = ?) "
                              "AND D.\"ROW\" IN (SELECT ROW_ID FROM \"ROW\" WHERE SUMMARY = '1')"),
         {m_period});
    // Scalar() takes the first row, so the ordering makes this the lowest organisation number that
    // has such a report.
    const int branch = Scalar(QStringLiteral("SELECT L.BRANCH FROM REPORTLIST L JOIN REPORT R ON R.REPID = L.REPORT "
                                             "WHERE R.REPCODE = '0710002' AND L.PERIOD = ? ORDER BY L.BRANCH"),
                              {m_period}).toInt();
    const TConsoleResult r = RunBatch(QStringLiteral("calc"), {QStringLiteral("--report"), QStringLiteral("0710002"),
                                                               QStringLiteral("--branch"), QString::number(branch)});
    CONSOLE_OK(r);
    QVERIFY2(r.Out.contains(QStringLiteral("Рассчитано отчетов: 1")), qPrintable(r.Out));
    // Entry key of the one report that was calculated; the loop uses it to tell the mended rows
    // from the spoilt ones.
    const int dataId = Scalar(QStringLiteral("SELECT L.DATAID FROM REPORTLIST L JOIN REPORT R ON R.REPID = L.REPORT "
                                             "WHERE R.REPCODE = '0710002' AND L.PERIOD = ? AND L.BRANCH = ?"),
                              {m_period, branch}).toInt();
    // Reads the same cells again; column 0 is the entry and column 2 the figure. In the chosen
    // entry no cell may still hold -777, in the others each one must.
    for (const QVariantList &row : Rows(m_db, computed, {m_period})) {
        if (row.at(0).toInt() == dataId) {
            QVERIFY2(row.at(2).toDouble() != -777, "a computed cell of the selected entry was not recalculated");
        } else {
            // Still -777 means that calc did not reach beyond the selection, even within the same
            // template and period.
            QCOMPARE(row.at(2).toDouble(), -777.0);
        }
    }
}

// An output name ending in .pdf collects the reports of all selected organisations in one
// document, while a folder name gives one file per entry, as exportFloatingRowsAsPdf() shows.
void TestKvBatch::exportOnePdf()
{
    if (!HaveTool(QStringLiteral("pdftotext")))
        QSKIP("pdftotext is not installed");
    const QString pdf = Path(QStringLiteral("all.pdf"));
    const TConsoleResult r = RunBatch(QStringLiteral("export"), {QStringLiteral("--report"), QStringLiteral("0710002"),
                                                                 QStringLiteral("--format"), QStringLiteral("pdf"),
                                                                 QStringLiteral("--out"), pdf});
    CONSOLE_OK(r);
    const QString text = PdfText(pdf);
    // Organisations with this report in the period; their number is the number of sheets to
    // expect, and at least two are needed to show that reports are joined in one file.
    const auto names = Rows(m_db, QStringLiteral("SELECT C.NAME FROM REPORTLIST L JOIN COMPANY C ON C.COMPID = L.BRANCH "
                                                 "JOIN REPORT R ON R.REPID = L.REPORT WHERE R.REPCODE = '0710002' AND L.PERIOD = ?"),
                            {m_period});
    QVERIFY(names.size() >= 2);
    // Every entry's sheet, one after the other in the one file.
    QCOMPARE(text.count(QStringLiteral("Отчет о финансовых результатах")), int(names.size()));
    for (const QVariantList &n : names)
        QVERIFY2(text.contains(n.at(0).toString()), qPrintable(n.at(0).toString()));
    // The work table keeps no rows of the printed entries (they are erased after printing).
    QVERIFY2(r.Out.contains(QStringLiteral("записано файлов: 1")), qPrintable(r.Out));
}

// Checks the folder form of --out: the name has no extension, does not exist beforehand, and must
// end up holding exactly one workbook per selected entry.
void TestKvBatch::exportSpreadsheetsPerEntry()
{
    if (!HaveTool(QStringLiteral("xlsx2csv")))
        QSKIP("xlsx2csv is not installed");
    const QString folder = Path(QStringLiteral("sheets"));
    const TConsoleResult r = RunBatch(QStringLiteral("export"), {QStringLiteral("--report"), QStringLiteral("0710002"),
                                                                 QStringLiteral("--format"), QStringLiteral("xlsx"),
                                                                 QStringLiteral("--out"), folder});
    CONSOLE_OK(r);
    const auto entries = Rows(m_db, QStringLiteral("SELECT L.BRANCH, L.DATAID, C.NAME FROM REPORTLIST L JOIN REPORT R ON R.REPID = L.REPORT "
                                                   "JOIN COMPANY C ON C.COMPID = L.BRANCH "
                                                   "WHERE R.REPCODE = '0710002' AND L.PERIOD = ?"),
                              {m_period});
    // Counting the files in the folder also catches extra ones, which the loop over the expected
    // names would not see.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), int(entries.size()));
    for (const QVariantList &e : entries) {
        // A file is named by template code, organisation and period key, so organisation 2 in the
        // period with key 5 gives 0710002_2_5.xlsx.
        const QString file = QDir(folder).filePath(QStringLiteral("0710002_%1_%2.xlsx").arg(e.at(0).toInt()).arg(m_period));
        bool ok = false;
        const QString csv = ReaderOutput(QStringLiteral("xlsx2csv"), {file}, &ok);
        QVERIFY2(ok, qPrintable(file));
        QVERIFY2(csv.contains(e.at(2).toString()), qPrintable(csv));
        // The revenue of the entry as the sheet prints it (whole numbers in the demo).
        const double revenue = Scalar(QStringLiteral("SELECT D.COL1 FROM REPDATA D JOIN \"ROW\" W ON W.ROW_ID = D.\"ROW\" "
                                                     "WHERE D.DATAID = ? AND W.ROWNUM = 10"),
                                      {e.at(1)}).toDouble();
        // The figure is turned into a whole number to drop the notation of a double: 1500000.0 is
        // searched as 1500000 and not as 1.5e+06.
        QVERIFY2(csv.contains(QString::number(qint64(revenue))), qPrintable(QString::number(revenue) + "\n" + csv));
    }
}

// A CSV file holds a single table, so the selection is narrowed to one entry with --branch;
// exportRefusals_data() has the case where several entries are refused.
void TestKvBatch::exportCsvTableOfOneEntry()
{
    const QString csv = Path(QStringLiteral("one.csv"));
    // An entry whose revenue is filled in.
    const auto entry = Rows(m_db, QStringLiteral("SELECT FIRST 1 L.BRANCH, L.DATAID FROM REPORTLIST L JOIN REPORT R ON R.REPID = L.REPORT "
                                                 "JOIN REPDATA D ON D.DATAID = L.DATAID JOIN \"ROW\" W ON W.ROW_ID = D.\"ROW\" "
                                                 "WHERE R.REPCODE = '0710002' AND L.PERIOD = ? AND W.ROWNUM = 10 "
                                                 "AND D.COL1 > 0 ORDER BY L.BRANCH"),
                            {m_period});
    // Must hold before first() is used below, since first() on an empty list is not allowed.
    QCOMPARE(entry.size(), 1);
    const TConsoleResult r = RunBatch(QStringLiteral("export"), {QStringLiteral("--report"), QStringLiteral("0710002"),
                                                                 QStringLiteral("--branch"), entry.first().at(0).toString(),
                                                                 QStringLiteral("--format"), QStringLiteral("csv"),
                                                                 QStringLiteral("--out"), csv});
    CONSOLE_OK(r);
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The report as a table: a header row, then the rows with their figures.
    QVERIFY2(text.contains(QStringLiteral("Наименование показателя;Код")), qPrintable(text));
    const double revenue = Scalar(QStringLiteral("SELECT D.COL1 FROM REPDATA D JOIN \"ROW\" W ON W.ROW_ID = D.\"ROW\" "
                                                 "WHERE D.DATAID = ? AND W.ROWNUM = 10"),
                                  {entry.first().at(1)}).toDouble();
    // The separator in front pins the start of the cell: for 1500 the text ;1500 is searched, so a
    // cell such as 21500 does not match.
    QVERIFY2(text.contains(QStringLiteral(";%1").arg(qint64(revenue))), qPrintable(text));
}

// The counterpart of exportSpreadsheetsPerEntry(): the output name ends in .xlsx, so all entries
// go into one workbook with a worksheet for each.
void TestKvBatch::exportWorkbookOfSeveralEntries()
{
    if (!HaveTool(QStringLiteral("xlsx2csv")))
        QSKIP("xlsx2csv is not installed");
    const QString xlsx = Path(QStringLiteral("all.xlsx"));
    const TConsoleResult r = RunBatch(QStringLiteral("export"), {QStringLiteral("--report"), QStringLiteral("0710002"),
                                                                 QStringLiteral("--format"), QStringLiteral("xlsx"),
                                                                 QStringLiteral("--out"), xlsx});
    CONSOLE_OK(r);
    bool ok = false;
    // The option -a makes xlsx2csv print all worksheets one after another; without it only the
    // first would be read and the count below would be 1. The converter separates cells with
    // commas, unlike the program's own CSV files.
    const QString all = ReaderOutput(QStringLiteral("xlsx2csv"), {QStringLiteral("-a"), xlsx}, &ok);
    QVERIFY(ok);
    const auto names = Rows(m_db, QStringLiteral("SELECT C.NAME FROM REPORTLIST L JOIN COMPANY C ON C.COMPID = L.BRANCH "
                                                 "JOIN REPORT R ON R.REPID = L.REPORT WHERE R.REPCODE = '0710002' AND L.PERIOD = ?"),
                            {m_period});
    QVERIFY(names.size() >= 2);
    // A worksheet per report.
    QCOMPARE(all.count(QStringLiteral("Наименование показателя,Код")), int(names.size()));
    for (const QVariantList &n : names)
        QVERIFY2(all.contains(n.at(0).toString()), qPrintable(all));
}

void TestKvBatch::exportFloatingRowsAsTable()
{
    // A report whose rows are entered with it goes out as the table of its own rows: every
    // row, every column, the twelve digits of a person's taxpayer number whole.
    const QString csv = Path(QStringLiteral("debtors.csv"));
    // An entry of this template may be without rows, so the query asks for an organisation whose
    // entry has some; FIRST 1 takes any one of them.
    const QVariant branch = Scalar(QStringLiteral(
        "SELECT FIRST 1 L.BRANCH FROM REPORTLIST L JOIN REPORT R ON R.REPID = L.REPORT "
        "WHERE R.REPCODE = 'ДЗ-1' AND L.PERIOD = ? AND EXISTS (SELECT 1 FROM REPFLOATROWDATA F WHERE F.DATAID = L.DATAID)"),
        {m_period});
    QVERIFY(branch.isValid());
    const TConsoleResult r = RunBatch(QStringLiteral("export"), {QStringLiteral("--report"), QStringLiteral("ДЗ-1"),
                                                                 QStringLiteral("--branch"), branch.toString(),
                                                                 QStringLiteral("--format"), QStringLiteral("csv"),
                                                                 QStringLiteral("--out"), csv});
    // Code 4 is accepted beside 0, so the exit code alone does not prove that the file was
    // written; the next line asks the output for that.
    QVERIFY2(r.Code == 0 || r.Code == 4, qPrintable(r.Out + r.Err));
    QVERIFY2(r.Out.contains(QStringLiteral("записано файлов: 1")), qPrintable(r.Out));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Rows are separated by CRLF in the file. Splitting at the pair, not at the line feed alone,
    // makes the count of lines below check the line ends as well.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QVERIFY2(lines.value(0).contains(QStringLiteral("Срок просрочки, дней")), qPrintable(lines.value(0)));
    const auto stored = Rows(m_db, QStringLiteral(
        "SELECT F.NAME, F.ROWCODE, F.COL1 FROM REPFLOATROWDATA F JOIN REPORTLIST L ON L.DATAID = F.DATAID "
        "JOIN REPORT R ON R.REPID = L.REPORT WHERE R.REPCODE = 'ДЗ-1' AND L.PERIOD = ? AND L.BRANCH = ? "
        "ORDER BY F.ROWNUM"), {m_period, branch});
    QVERIFY(stored.size() >= 4);
    // One header line and one line per stored row: 4 rows must give 5 lines.
    QCOMPARE(lines.size(), 1 + stored.size());
    for (int i = 0; i < stored.size(); ++i) {
        QVERIFY2(lines.at(i + 1).contains(stored.at(i).at(1).toString()), qPrintable(lines.at(i + 1)));
        // Rebuilds the figure as the file writes it, with a decimal comma and no trailing zeros:
        // 1234.5 goes through 1234,50 to 1234,5, and 1200 through 1200,00 to 1200. The pattern is
        // tied to the end of the text, so zeros before the comma stay.
        QVERIFY2(lines.at(i + 1).contains(QString::number(stored.at(i).at(2).toDouble(), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','))
                                              .remove(QRegularExpression(QStringLiteral(",?0+$")))),
                 qPrintable(lines.at(i + 1)));
    }
    // Searched in the whole file, since the test does not fix which row carries it. A number of
    // this length would lose its digits if it were written in exponent form.
    QVERIFY(lines.join(QLatin1Char('\n')).contains(QStringLiteral("667100123456")));
}

void TestKvBatch::exportFloatingRowsAsPdf()
{
    // A report whose rows are entered with it prints as its window prints its grid: a file per
    // entry, each row's name, taxpayer number and every column, the last one on a page of its
    // own beside the names.
    if (!HaveTool(QStringLiteral("pdftotext")))
        QSKIP("pdftotext is not installed");
    const QString folder = Path(QStringLiteral("debtors-pdf"));
    const TConsoleResult r = RunBatch(QStringLiteral("export"), {QStringLiteral("--report"), QStringLiteral("ДЗ-1"),
                                                                 QStringLiteral("--format"), QStringLiteral("pdf"),
                                                                 QStringLiteral("--out"), folder});
    CONSOLE_OK(r);
    // Counts all entries of the template in the period, including any without rows, because each
    // one gets a file.
    const int entries = Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORTLIST L JOIN REPORT R ON R.REPID = L.REPORT "
                                              "WHERE R.REPCODE = 'ДЗ-1' AND L.PERIOD = ?"), {m_period}).toInt();
    QVERIFY(entries >= 2);
    QVERIFY2(r.Out.contains(QStringLiteral("записано файлов: %1").arg(entries)), qPrintable(r.Out));
    // No entry may be reported as skipped; the count of files alone would not say why one was
    // missing.
    QVERIFY(!r.Out.contains(QStringLiteral("пропущен")));
    // One result row per stored report row, with the organisation for the file name and the row's
    // name and code for the text. A file is therefore read again for each of its rows.
    const auto stored = Rows(m_db, QStringLiteral(
        "SELECT L.DATAID, L.BRANCH, L.REPORT, F.NAME, F.ROWCODE FROM REPFLOATROWDATA F JOIN REPORTLIST L ON L.DATAID = F.DATAID "
        "JOIN REPORT R ON R.REPID = L.REPORT WHERE R.REPCODE = 'ДЗ-1' AND L.PERIOD = ? ORDER BY L.DATAID, F.ROWNUM"),
        {m_period});
    QVERIFY(stored.size() >= 4);
    for (const QVariantList &row : stored) {
        const QString file = QDir(folder).filePath(QStringLiteral("ДЗ-1_%1_%2.pdf").arg(row.at(1).toInt()).arg(m_period));
        const QString text = PdfText(file);
        QVERIFY2(!text.isEmpty(), qPrintable(file));
        QVERIFY2(text.contains(row.at(4).toString()), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Срок просрочки")), qPrintable(text));
        // pdftotext ends each page with a form feed, so the right side is the number of pages: two
        // feeds with the text ending in one give 2, and one feed in the middle gives 2 as well.
        // The row's name must appear once on every page.
        QCOMPARE(text.count(row.at(3).toString()), text.count(QLatin1Char('\f')) + (text.endsWith(QLatin1Char('\f')) ? 0 : 1));
    }
}

// Has two parts: a template code that does not exist, and a template and organisation that both
// exist but have no entry together. The second is the stricter one, with a single accepted exit
// code and fixed texts.
void TestKvBatch::exportOfNothingFails()
{
    // A selection that matches no report writes nothing and says so with its exit code.
    const QString folder = Path(QStringLiteral("none"));
    const TConsoleResult r = RunBatch(QStringLiteral("export"), {QStringLiteral("--report"), QStringLiteral("НЕТ-ТАКОГО"),
                                                                 QStringLiteral("--format"), QStringLiteral("xlsx"),
                                                                 QStringLiteral("--out"), folder});
    // An unknown code may be refused as a wrong argument (2) or end as an empty selection (5);
    // either will do, as long as nothing is written.
    QVERIFY2(r.Code == 5 || r.Code == 2, qPrintable(QStringLiteral("exit %1\n%2\n%3").arg(r.Code).arg(r.Out, r.Err)));
    // A folder that was created but left empty is accepted; only files in it would be wrong.
    QVERIFY(!QFileInfo::exists(folder) || QDir(folder).isEmpty());
    // A template and an organisation that exist, without an entry of that organisation.
    const QVariant owner = Scalar(QStringLiteral(
        "SELECT C.COMPID FROM COMPANY C WHERE C.HIGHER IS NULL AND NOT EXISTS (SELECT 1 FROM REPORTLIST L "
        "JOIN REPORT R ON R.REPID = L.REPORT WHERE R.REPCODE = 'ДЗ-1' AND L.BRANCH = C.COMPID)"));
    QVERIFY(owner.isValid());
    const TConsoleResult none = RunBatch(QStringLiteral("export"), {QStringLiteral("--report"), QStringLiteral("ДЗ-1"),
                                                                    QStringLiteral("--branch"), owner.toString(),
                                                                    QStringLiteral("--format"), QStringLiteral("csv"),
                                                                    QStringLiteral("--out"), folder});
    // All arguments are valid here, so this must be 5 and not the 2 of a refused command line.
    QCOMPARE(none.Code, 5);
    QVERIFY2(none.Err.contains(QStringLiteral("ни один отчет")), qPrintable(none.Err));
    QVERIFY2(none.Out.contains(QStringLiteral("записано файлов: 0")), qPrintable(none.Out));
    QVERIFY(!QFileInfo::exists(folder) || QDir(folder).isEmpty());
}

// The exported file is read with TExImpFile, so the test checks what a reader gets from it and not
// the wording of the XML.
void TestKvBatch::exportXmlReadsBack()
{
    const QString xml = Path(QStringLiteral("all.xml"));
    const TConsoleResult r = RunBatch(QStringLiteral("export"), {QStringLiteral("--format"), QStringLiteral("xml"),
                                                                 QStringLiteral("--out"), xml});
    CONSOLE_OK(r);
    QList<TExImpEntry> entries;
    try {
        // A file that cannot be read raises an exception; it is turned into a test failure here
        // because an exception must not leave a QtTest slot.
        entries = TExImpFile::LoadFromFile(xml);
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
    // The expected number has no condition on the kind of report, so entries with floating rows
    // must be in the file too.
    QCOMPARE(entries.size(),
             Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORTLIST WHERE PERIOD = ?"), {m_period}).toInt());
    for (const TExImpEntry &e : entries)
        QCOMPARE(e.PeriodName, kPeriodName);
}

// The first four rows are refused for what the command line says, with code 2. The last one is a
// valid command whose target folder is absent, so it fails at writing, with code 1.
void TestKvBatch::exportRefusals_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("code");
    QTest::newRow("no format") << QStringList{"--out", "x.pdf"} << 2;
    QTest::newRow("unknown format") << QStringList{"--format", "doc", "--out", "x.doc"} << 2;
    QTest::newRow("no out") << QStringList{"--format", "pdf"} << 2;
    // No --report and no --branch: the whole period is selected, which is more than one entry.
    QTest::newRow("several entries into one CSV file") << QStringList{"--format", "csv", "--out", "all.csv"} << 2;
    QTest::newRow("folder of the file missing") << QStringList{"--format", "pdf", "--out", "nowhere/all.pdf"} << 1;
}

void TestKvBatch::exportRefusals()
{
    QFETCH(QStringList, options);
    QFETCH(int, code);
    // An option with a dot is a file name and is moved into the test folder; format names and
    // option names have none. So nowhere/all.pdf becomes a path through a subfolder that does not
    // exist, and x.pdf a file directly in the folder.
    for (QString &o : options)
        if (o.contains(QLatin1Char('.')))
            o = Path(o);
    const TConsoleResult r = RunBatch(QStringLiteral("export"), options);
    QCOMPARE(r.Code, code);
    // Looks for every extension used in the rows, so a file that was begun and then left behind by
    // a refused export is noticed.
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("*.pdf"), QStringLiteral("*.csv"), QStringLiteral("*.doc")}, QDir::Files),
             QStringList());
}

// A round trip: export the figures, erase them, import the file, and compare with what was read
// before the erasure.
void TestKvBatch::importRestoresFigures()
{
    const QString xml = Path(QStringLiteral("pl.xml"));
    CONSOLE_OK(RunBatch(QStringLiteral("export"), {QStringLiteral("--report"), QStringLiteral("0710002"),
                                                   QStringLiteral("--format"), QStringLiteral("xml"),
                                                   QStringLiteral("--out"), xml}));
    // Ordered by entry and row, because the two results are compared as lists. Only the exported
    // template and period are covered.
    const QString figures = QStringLiteral("SELECT D.DATAID, D.\"ROW\", D.COL1, D.COL2 FROM REPDATA D "
                                           "JOIN REPORTLIST L ON L.DATAID = D.DATAID JOIN REPORT R ON R.REPID = L.REPORT "
                                           "WHERE R.REPCODE = '0710002' AND L.PERIOD = ? ORDER BY 1, 2");
    const auto before = Rows(m_db, figures, {m_period});
    // Erases the figures of all reports, not just the exported ones, so the comparison can only
    // succeed with values that came out of the file.
    Rows(m_db, QStringLiteral("UPDATE REPDATA SET COL1 = NULL, COL2 = NULL"));
    const TConsoleResult r = Run({QStringLiteral("import"), xml, QStringLiteral("-alias"), QStringLiteral("Demo"),
                                  QStringLiteral("-user"), QStringLiteral("SYSDBA")});
    CONSOLE_OK(r);
    QCOMPARE(Rows(m_db, figures, {m_period}), before);
    const int count = Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORTLIST L JOIN REPORT R ON R.REPID = L.REPORT "
                                            "WHERE R.REPCODE = '0710002' AND L.PERIOD = ?"),
                             {m_period}).toInt();
    // arg() fills both places marked %1 with the same number: for 3 entries the text reads 3
    // loaded, 0 new, 3 replaced. None may count as new, since the entries themselves were not
    // deleted.
    QVERIFY2(r.Out.contains(QStringLiteral("Загружено отчетов: %1 (новых: 0, замененных: %1)").arg(count)), qPrintable(r.Out));
    QCOMPARE(r.Out.count(QStringLiteral("данные заменены")), count);
}

// The import has to be all or nothing. The file is damaged in its last entry only, so a program
// that saved entry by entry would already have written the earlier ones.
void TestKvBatch::importOfBrokenFileChangesNothing()
{
    const QString xml = Path(QStringLiteral("pl.xml"));
    CONSOLE_OK(RunBatch(QStringLiteral("export"), {QStringLiteral("--format"), QStringLiteral("xml"), QStringLiteral("--out"), xml}));
    // The file's last entry names a template the database does not have: the entries before it
    // must not be imported either.
    QFile f(xml);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(f.readAll());
    f.close();
    // Searches from the end to reach the last entry of the file. The result is -1 when the text is
    // absent, which the next line rejects.
    const qsizetype last = text.lastIndexOf(QStringLiteral("<Template code=\""));
    QVERIFY(last > 0);
    // Inserted right after the opening quote, so code 0710002 becomes НЕТ0710002. The XML stays
    // well formed, and only the template it names is unknown.
    text.insert(last + int(QStringLiteral("<Template code=\"").size()), QStringLiteral("НЕТ"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
    f.close();
    // Gives all figures a value the file does not repeat, so that even one imported entry would
    // make the two lists differ.
    Rows(m_db, QStringLiteral("UPDATE REPDATA SET COL1 = 5"));
    const auto before = Rows(m_db, QStringLiteral("SELECT DATAID, \"ROW\", COL1, COL2 FROM REPDATA ORDER BY 1, 2"));
    const TConsoleResult r = Run({QStringLiteral("import"), xml, QStringLiteral("-alias"), QStringLiteral("Demo"),
                                  QStringLiteral("-user"), QStringLiteral("SYSDBA")});
    QCOMPARE(r.Code, 1);
    // The message must name the template that was not found, which is recognised by the inserted
    // letters.
    QVERIFY2(r.Err.contains(QStringLiteral("НЕТ")), qPrintable(r.Err));
    QCOMPARE(Rows(m_db, QStringLiteral("SELECT DATAID, \"ROW\", COL1, COL2 FROM REPDATA ORDER BY 1, 2")), before);

    // A file that does not exist ends with the same code as one whose content cannot be imported.
    const TConsoleResult missing = Run({QStringLiteral("import"), Path(QStringLiteral("none.xml")), QStringLiteral("-alias"),
                                        QStringLiteral("Demo"), QStringLiteral("-user"), QStringLiteral("SYSDBA")});
    QCOMPARE(missing.Code, 1);
}

// organisation tells whose name the result must carry, and branchesMark whether the text that
// marks a consolidation of branches must be there or must be absent.
void TestKvBatch::sumPrintsConsolidations_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("organisation"); // 0: the owner
    QTest::addColumn<bool>("branchesMark");
    QTest::newRow("owner with branches") << QStringList{"--type", "owner"} << 0 << false;
    QTest::newRow("all branches") << QStringList{"--type", "branches"} << 0 << true;
    QTest::newRow("one organisation's subtree") << QStringList{"--type", "subtree", "--branch", "2"} << 2 << false;
}

// Makes the same consolidation twice, as PDF and as workbook. No format is passed: the ending of
// the --out name decides which is written.
void TestKvBatch::sumPrintsConsolidations()
{
    if (!HaveTool(QStringLiteral("pdftotext")))
        QSKIP("pdftotext is not installed");
    QFETCH(QStringList, options);
    QFETCH(int, organisation);
    QFETCH(bool, branchesMark);
    const QString pdf = Path(QStringLiteral("sum.pdf"));
    const TConsoleResult r = RunBatch(QStringLiteral("sum"), options + QStringList{QStringLiteral("--report"), QStringLiteral("0710002"),
                                                                                   QStringLiteral("--out"), pdf});
    CONSOLE_OK(r);
    const QString text = PdfText(pdf);
    // For 0 the owner is looked up through CONFIG.OWNER, so the test does not fix its key;
    // otherwise the number is the key in COMPANY.
    const QString name = organisation == 0
        ? Scalar(QStringLiteral("SELECT C.NAME FROM COMPANY C JOIN CONFIG G ON G.OWNER = C.COMPID")).toString()
        : Scalar(QStringLiteral("SELECT NAME FROM COMPANY WHERE COMPID = ?"), {organisation}).toString();
    QVERIFY2(text.contains(name), qPrintable(name + "\n" + text));
    QVERIFY(text.contains(QStringLiteral("Отчет о финансовых результатах")));
    // Compared with the expected value in both directions: the mark must appear for the branches
    // and must not appear for the other two kinds.
    QCOMPARE(text.contains(QStringLiteral("(филиалы)")), branchesMark);

    // The same consolidation as a spreadsheet.
    const QString xlsx = Path(QStringLiteral("sum.xlsx"));
    CONSOLE_OK(RunBatch(QStringLiteral("sum"), options + QStringList{QStringLiteral("--report"), QStringLiteral("0710002"),
                                                                     QStringLiteral("--out"), xlsx}));
    // Without the converter the workbook is still made and its exit code checked; only its content
    // goes unread. The test is not skipped, because the PDF part has already run.
    if (HaveTool(QStringLiteral("xlsx2csv"))) {
        bool ok = false;
        const QString csv = ReaderOutput(QStringLiteral("xlsx2csv"), {xlsx}, &ok);
        QVERIFY(ok);
        QVERIFY2(csv.contains(name), qPrintable(csv));
    }
}

// In every row the command line itself is at fault, by a missing option, an unknown kind or an
// output name with an ending that cannot be written, so all expect code 2.
void TestKvBatch::sumRefusals_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("code");
    QTest::newRow("no type") << QStringList{"--report", "0710002", "--out", "s.pdf"} << 2;
    QTest::newRow("unknown type") << QStringList{"--type", "all", "--report", "0710002", "--out", "s.pdf"} << 2;
    QTest::newRow("subtree without organisation") << QStringList{"--type", "subtree", "--report", "0710002", "--out", "s.pdf"} << 2;
    QTest::newRow("no template") << QStringList{"--type", "owner", "--out", "s.pdf"} << 2;
    QTest::newRow("neither pdf nor xlsx") << QStringList{"--type", "owner", "--report", "0710002", "--out", "s.txt"} << 2;
}

void TestKvBatch::sumRefusals()
{
    QFETCH(QStringList, options);
    QFETCH(int, code);
    // Moves the file names into the test folder. An option beginning with 0 is a template code and
    // stays as it is.
    for (QString &o : options)
        if (o.contains(QLatin1Char('.')) && !o.startsWith(QLatin1Char('0')))
            o = Path(o);
    const TConsoleResult r = RunBatch(QStringLiteral("sum"), options);
    QCOMPARE(r.Code, code);
    QVERIFY(!QFile::exists(Path(QStringLiteral("s.pdf"))));
}

// Backup and restore take the database by its path and use neither an alias nor a period, so the
// tests call Run() directly. The database made from the copy must give the same rows as the
// original for entries, figures and schema version.
void TestKvBatch::backupAndRestore()
{
    const QString backup = Path(QStringLiteral("demo.fbk"));
    const TConsoleResult b = Run({QStringLiteral("backup"), m_db, backup});
    CONSOLE_OK(b);
    QVERIFY(QFileInfo(backup).size() > 0);
    // The copy and its description, nothing else, readable by the owner only.
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("*.fbk*")}, QDir::Files),
             (QStringList{QStringLiteral("demo.fbk"), QStringLiteral("demo.fbk.manifest")}));
    // QFileInfo reports the rights of the current user beside those of the owner. These are masked
    // out, and what is left must be exactly reading and writing by the owner; a right for group or
    // others would make the values differ.
    for (const QString &f : {backup, backup + QStringLiteral(".manifest")})
        QCOMPARE(QFileInfo(f).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
    // The backup has to report that it tried the copy by restoring it.
    QVERIFY2(b.Out.contains(QStringLiteral("проверена пробным восстановлением")), qPrintable(b.Out));
    const QString restored = Path(QStringLiteral("restored.fdb"));
    const TConsoleResult r = Run({QStringLiteral("restore"), backup, restored});
    CONSOLE_OK(r);
    // The restored database holds what the original held.
    for (const QString &sql : {QStringLiteral("SELECT DATAID, STATUS, BRANCH, PERIOD, REPORT FROM REPORTLIST ORDER BY 1"),
                               QStringLiteral("SELECT DATAID, \"ROW\", COL1, COL2, COL12 FROM REPDATA ORDER BY 1, 2"),
                               QStringLiteral("SELECT DBCODE, VERSION FROM R_VERSION")})
        QCOMPARE(Rows(restored, sql), Rows(m_db, sql));
}

// Restores onto an existing database twice, first without and then with --replace. The figures are
// changed after the backup, so it can be seen at each step whether the file holds the current
// state or that of the copy.
void TestKvBatch::restoreNeverOverwritesWithoutReplace()
{
    const QString backup = Path(QStringLiteral("demo.fbk"));
    CONSOLE_OK(Run({QStringLiteral("backup"), m_db, backup}));
    Rows(m_db, QStringLiteral("UPDATE REPDATA SET COL1 = 42"));
    const TConsoleResult refused = Run({QStringLiteral("restore"), backup, m_db});
    QCOMPARE(refused.Code, 1);
    QVERIFY2(refused.Err.contains(QStringLiteral("--replace")), qPrintable(refused.Err));
    // IS DISTINCT FROM also counts empty cells, which a plain <> 42 would leave out because a
    // comparison with NULL is not true. A count of 0 therefore means that each cell still holds
    // 42.
    QCOMPARE(Scalar(QStringLiteral("SELECT COUNT(*) FROM REPDATA WHERE COL1 IS DISTINCT FROM 42")).toInt(), 0);

    const TConsoleResult replaced = Run({QStringLiteral("restore"), backup, m_db, QStringLiteral("--replace")});
    CONSOLE_OK(replaced);
    // Some figure differs from 42 again, so the contents now come from the copy that was made
    // before the change.
    QVERIFY(Scalar(QStringLiteral("SELECT COUNT(*) FROM REPDATA WHERE COL1 IS DISTINCT FROM 42")).toInt() > 0);
    // The pattern also matches names that extend the database's name, so a temporary file left
    // beside it would fail the comparison.
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("demo.fdb*")}, QDir::Files), QStringList{QStringLiteral("demo.fdb")});
}

// With --replace the existing database may only give way to a complete restore. A copy cut short
// must fail and leave the present database as it is.
void TestKvBatch::restoreOfDamagedCopyKeepsTheDatabase()
{
    const QString backup = Path(QStringLiteral("demo.fbk"));
    CONSOLE_OK(Run({QStringLiteral("backup"), m_db, backup}));
    QFile full(backup);
    QVERIFY(full.open(QIODevice::ReadOnly));
    const QByteArray data = full.readAll();
    QFile cut(Path(QStringLiteral("cut.fbk")));
    QVERIFY(cut.open(QIODevice::WriteOnly));
    // Keeps the first third of the bytes: of 300000 there remain 100000. The file has no
    // description beside it, so the cut has to be noticed from the copy itself.
    cut.write(data.left(data.size() / 3));
    // Closed before the program starts, so the bytes are on disk when the other process reads
    // them.
    cut.close();
    Rows(m_db, QStringLiteral("UPDATE REPDATA SET COL1 = 42"));
    const TConsoleResult r = Run({QStringLiteral("restore"), cut.fileName(), m_db, QStringLiteral("--replace")});
    QCOMPARE(r.Code, 1);
    QCOMPARE(Scalar(QStringLiteral("SELECT COUNT(*) FROM REPDATA WHERE COL1 IS DISTINCT FROM 42")).toInt(), 0);
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("demo.fdb*")}, QDir::Files), QStringList{QStringLiteral("demo.fdb")});
    // A copy that does not exist must not leave an empty target database behind.
    const TConsoleResult missing = Run({QStringLiteral("restore"), Path(QStringLiteral("none.fbk")), Path(QStringLiteral("n.fdb"))});
    QCOMPARE(missing.Code, 1);
    QVERIFY(!QFile::exists(Path(QStringLiteral("n.fdb"))));
}

// Fills 16 rows: four cuts, each with and without the description, each on the local file and
// through a server.
void TestKvBatch::truncatedBackupsAreRefused_data()
{
    // A copy cut at several points, restored over a database: every one is refused and the
    // database stays. Without the copy's description the restored database is compared with
    // what the program's scripts create; with it, with the original.
    QTest::addColumn<double>("keep");      // share of the file kept; above 1: bytes cut off the end
    QTest::addColumn<bool>("withManifest");
    QTest::addColumn<bool>("onServer");
    for (bool server : {false, true}) {
        for (bool manifest : {false, true}) {
            const QString where = QString::fromLatin1(server ? "server" : "local")
                + QString::fromLatin1(manifest ? ", described" : "");
            // The value 50.0 is above 1 and so means bytes taken off the end, whereas 0.1, 0.5 and
            // 0.9 are the share that is kept.
            QTest::newRow(qPrintable(where + QStringLiteral(", 50 bytes cut"))) << 50.0 << manifest << server;
            QTest::newRow(qPrintable(where + QStringLiteral(", 10 %"))) << 0.1 << manifest << server;
            QTest::newRow(qPrintable(where + QStringLiteral(", 50 %"))) << 0.5 << manifest << server;
            QTest::newRow(qPrintable(where + QStringLiteral(", 90 %"))) << 0.9 << manifest << server;
        }
    }
}

// Makes a good copy, shortens it, marks the figures of the database with 42 and restores the short
// copy over it. The mark then tells whether the database was replaced, and the triggers tell
// whether it is still whole.
void TestKvBatch::truncatedBackupsAreRefused()
{
    QFETCH(double, keep);
    QFETCH(bool, withManifest);
    QFETCH(bool, onServer);
    const QString server = qEnvironmentVariable("KV_TEST_SERVER");
    // The password goes both into the program's environment and into the test's own connections;
    // the local rows use the default of RunProgram.
    const QString password = onServer ? qEnvironmentVariable("KV_TEST_SERVER_PASSWORD") : QStringLiteral("masterkey");
    // Only the server rows are skipped when no server is named; the local ones run in any case.
    if (onServer && server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    QMap<QString, QString> env;
    QString database = m_db;
    if (onServer) {
        QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The same file, but reached through the server: server name, a colon, then the path. From
        // here on the test uses this name and not m_db, for the program as well as for its own
        // queries.
        database = server + QLatin1Char(':') + m_db;
        env.insert(QStringLiteral("ISC_PASSWORD"), password);
    }
    const QString backup = Path(QStringLiteral("demo.fbk"));
    CONSOLE_OK(Run({QStringLiteral("backup"), database, backup}, env));
    QFile full(backup);
    QVERIFY(full.open(QIODevice::ReadOnly));
    const QByteArray data = full.readAll();
    // Of a copy of 1000000 bytes, 50.0 leaves 999950 and 0.9 leaves 900000.
    const qsizetype size = keep > 1 ? data.size() - qsizetype(keep) : qsizetype(data.size() * keep);
    const QString cutName = Path(QStringLiteral("cut.fbk"));
    QFile cut(cutName);
    QVERIFY(cut.open(QIODevice::WriteOnly));
    cut.write(data.left(size));
    cut.close();
    // The description is that of the full copy and is not adjusted, so it tells of more than the
    // shortened file holds. The program finds it by the copy's name with .manifest added.
    if (withManifest)
        QVERIFY(QFile::copy(backup + QStringLiteral(".manifest"), cutName + QStringLiteral(".manifest")));
    // Done after the backup, so that the database and the copy differ in their figures.
    Rows(database, QStringLiteral("UPDATE REPDATA SET COL1 = 42"), {}, password);
    const TConsoleResult r = Run({QStringLiteral("restore"), cutName, database, QStringLiteral("--replace")}, env);
    // The one case in which success is allowed: a few bytes missing from the end and no
    // description to compare with. The larger cuts, and any cut with a description, must fail.
    if (r.Code == 0 && keep > 1 && !withManifest) {
        // The last bytes of a copy may hold nothing the engine needs: without the copy's
        // description such a copy is taken only when what it restored is complete.
        QCOMPARE(Rows(database, QStringLiteral("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES"), {}, password),
                 Rows(m_template, QStringLiteral("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES")));
        QCOMPARE(Rows(database, QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS"), {}, password),
                 Rows(m_template, QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS")));
        // The database was replaced here, so the checks below for an untouched one do not apply.
        return;
    }
    QVERIFY2(r.Code == 1, qPrintable(QStringLiteral("exit %1\n%2%3").arg(r.Code).arg(r.Out, r.Err)));
    // Code 1 alone could come from another failure; the text shows that it was the restore that
    // was refused.
    QVERIFY2(r.Err.contains(QStringLiteral("не восстановлена")), qPrintable(r.Err));
    // The database is the one it was, whole: figures, triggers and privileges.
    QCOMPARE(Rows(database, QStringLiteral("SELECT COUNT(*) FROM REPDATA WHERE COL1 IS DISTINCT FROM 42"), {}, password)
                 .first().first().toInt(), 0);
    // Only triggers that are not the system's own are counted. The template serves as the measure
    // because the test's database is a copy of it and the test adds no triggers.
    QCOMPARE(Rows(database, QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"), {}, password)
                 .first().first().toInt(),
             Rows(m_template, QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))
                 .first().first().toInt());
    // Nothing left beside it.
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("demo.fdb*")}, QDir::Files), QStringList{QStringLiteral("demo.fdb")});
}

// The second backup goes to the same file name as the first. It has to fail without having opened
// the way to losing the earlier copy, which is compared byte by byte.
void TestKvBatch::failedBackupKeepsTheEarlierCopy()
{
    const QString backup = Path(QStringLiteral("demo.fbk"));
    CONSOLE_OK(Run({QStringLiteral("backup"), m_db, backup}));
    QFile f(backup);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    // A file that is no database: the new copy cannot be made, the earlier one stays whole.
    const QString broken = Path(QStringLiteral("broken.fdb"));
    QFile b(broken);
    QVERIFY(b.open(QIODevice::WriteOnly));
    // A file of 64 KiB that exists and can be read but has no database in it, so the failure comes
    // from the engine and not from a missing file.
    b.write(QByteArray(64 * 1024, 'x'));
    b.close();
    const TConsoleResult r = Run({QStringLiteral("backup"), broken, backup});
    QCOMPARE(r.Code, 1);
    // The same QFile object is opened again by name, so it reads what lies there now.
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll() == before);
    // The description of the earlier copy must have survived as well, and no partial file may
    // remain beside the two.
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("demo.fbk*")}, QDir::Files),
             (QStringList{QStringLiteral("demo.fbk"), QStringLiteral("demo.fbk.manifest")}));
}

// The leftovers are imitated by small files with names of the right form. What decides about each
// is the process number in its name: one belongs to an ended process, the other to this test,
// which is running.
void TestKvBatch::leftoversOfEndedRunsAreRemoved()
{
    // A backup and a restore killed midway leave their temporary files (named for their
    // process); the next run beside the same files removes those of ended processes and
    // leaves a running one's alone.
    const QString backup = Path(QStringLiteral("demo.fbk"));
    const QString restored = Path(QStringLiteral("restored.fdb"));
    QProcess dead;
    // Starts a program that ends at once, to have a process that is no longer there.
    dead.start(QStringLiteral("true"));
    QVERIFY(dead.waitForFinished());
    // QProcess reports 0 once its process has ended, and the fixed number is used in that case.
    const QString gone = QString::number(dead.processId() ? dead.processId() : 999999);
    // The test's own process number is certain to belong to a running process while the console
    // looks at the files.
    const QString running = QString::number(QCoreApplication::applicationPid());
    // Two names lie beside the copy and one beside the restored database, so it takes both a
    // backup and a restore to clear all three.
    const QStringList stale{backup + QStringLiteral(".kvpart-") + gone + QStringLiteral("-1"),
                            backup + QStringLiteral(".kvpart-") + gone + QStringLiteral("-2.fdb"),
                            restored + QStringLiteral(".kvpart-") + gone + QStringLiteral("-3.fdb")};
    // Differs from the stale names beside the copy only in the process number and the counter, so
    // its survival shows that the number is looked at.
    const QString live = backup + QStringLiteral(".kvpart-") + running + QStringLiteral("-4");
    for (const QString &name : stale + QStringList{live}) {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("partial");
    }
    CONSOLE_OK(Run({QStringLiteral("backup"), m_db, backup}));
    CONSOLE_OK(Run({QStringLiteral("restore"), backup, restored}));
    // Checked after both commands, since each of them cleans up beside the file it writes.
    for (const QString &name : stale)
        QVERIFY2(!QFile::exists(name), qPrintable(name));
    QVERIFY(QFile::exists(live));
}

// The rows cover commands that print and commands that only compute. The check row expects code 3:
// failing reports are a result, and they belong on standard output.
void TestKvBatch::batchCommandsKeepStandardErrorClean_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    // Every report of the period prints, its floating-row report as its window prints it.
    QTest::newRow("export pdf") << QStringList{"export", "--format", "pdf", "--out", "o.pdf"} << 0;
    QTest::newRow("sum pdf") << QStringList{"sum", "--type", "owner", "--report", "0710002", "--out", "s.pdf"} << 0;
    QTest::newRow("check") << QStringList{"check"} << 3;
    QTest::newRow("calc") << QStringList{"calc"} << 0;
}

void TestKvBatch::batchCommandsKeepStandardErrorClean()
{
    // Standard error is for the user's errors: the printing platform's notes stay off it.
    QFETCH(QStringList, args);
    QFETCH(int, code);
    // The first element is the command, which RunBatch() takes separately so that it can put
    // alias, user and period right behind it.
    QStringList more = args.mid(1);
    const int out = int(more.indexOf(QStringLiteral("--out")));
    // indexOf gives -1 for the commands without an output file. Otherwise the element after --out
    // is the file name, which is moved into the test folder.
    if (out >= 0)
        more[out + 1] = Path(more[out + 1]);
    const TConsoleResult r = RunBatch(args.first(), more);
    QCOMPARE(r.Code, code);
    // Empty means not a single character, so even a harmless warning from a library fails the test
    // and is shown.
    QVERIFY2(r.Err.isEmpty(), qPrintable(r.Err));
}

void TestKvBatch::engineFailuresInRussian()
{
    // A file that is no backup: the engine's English comes only as the detail in brackets.
    const QString junk = Path(QStringLiteral("junk.fbk"));
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Fills the file with one repeated byte, so that it exists and has some length but is no
    // backup.
    f.write(QByteArray(4096, '\x5a'));
    f.close();
    const TConsoleResult r = Run({QStringLiteral("restore"), junk, Path(QStringLiteral("j.fdb"))});
    QCOMPARE(r.Code, 1);
    QVERIFY2(r.Err.contains(QStringLiteral("не является резервной копией")), qPrintable(r.Err));
    // Takes out each bracketed server detail, up to its first closing bracket; what remains is the
    // program's own text.
    const QString outside = QString(r.Err).remove(QRegularExpression(QStringLiteral("\\(сервер:[^)]*\\)")));
    // Looks for two Latin words in a row, of at least four and three letters: database file would
    // match, while a lone file name such as junk.fbk does not, since no blank and second word
    // follow it.
    QVERIFY2(!outside.contains(QRegularExpression(QStringLiteral("[A-Za-z]{4,} [a-z]{3,}"))), qPrintable(r.Err));
    // The failed restore must not leave a target file that could be taken for a database.
    QVERIFY(!QFile::exists(Path(QStringLiteral("j.fdb"))));
}

void TestKvBatch::serverStoppedDuringRestoreKeepsTheDatabase_data()
{
    // Milliseconds between the start of the restore and the stop of the server. How far the
    // restore has come by then depends on the machine, so the test accepts both outcomes.
    QTest::addColumn<int>("stopAfterMs");
    // The demo database restores in about half a second here: stopped early or midway
    // (a restore done before the stop must have replaced the database whole).
    QTest::newRow("early") << 60;
    QTest::newRow("midway") << 200;
}

void TestKvBatch::serverStoppedDuringRestoreKeepsTheDatabase()
{
    // A restore with --replace onto a server database, the server stopped under it: the
    // old database opens afterwards with every figure, trigger and privilege.
    try {
        QFETCH(int, stopAfterMs);
        if (qEnvironmentVariable("KV_TEST_SERVER").isEmpty())
            QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
        // A server of the test's own, because it is going to be stopped; KV_TEST_SERVER only
        // decides whether server tests run at all.
        TPrivateServer server;
        QVERIFY2(server.Start(), qPrintable(server.ErrorText()));
        const QString folder = server.DataFolder();
        QVERIFY(QDir().mkpath(folder));
        // Opens the folder to everybody, so that the server process can create files there under
        // whatever user it runs.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                          | QFile::WriteOther | QFile::ExeOther);
        const QString database = server.Address() + QLatin1Char(':') + QDir(folder).filePath(QStringLiteral("office.fdb"));
        const QMap<QString, QString> env{{QStringLiteral("ISC_PASSWORD"), server.Password()}};
        CONSOLE_OK(Run({QStringLiteral("create"), database, QStringLiteral("--demo")}, env));
        const QString backup = QDir(folder).filePath(QStringLiteral("office.fbk"));
        CONSOLE_OK(Run({QStringLiteral("backup"), database, backup, QStringLiteral("--no-proof")}, env));
        Rows(database, QStringLiteral("UPDATE REPDATA SET COL1 = 42"), {}, server.Password());
        // A server just started may take a moment to take connections.
        const auto count = [&](const QString &sql) {
            // Makes at most 21 attempts with 20 pauses of 250 ms between them, about 5 seconds of
            // waiting, and then lets the last exception through. A COUNT query gives one row, so
            // first() has something to take.
            for (int attempt = 0;; ++attempt) {
                try {
                    return Rows(database, sql, {}, server.Password()).first().first().toInt();
                } catch (const std::exception &) {
                    if (attempt >= 20)
                        throw;
                    QThread::msleep(250);
                }
            }
        };
        // Counted before the restore; the same three numbers must come out afterwards, whichever
        // way the restore ended. The counts do not depend on the mark 42, which only changes
        // values.
        const int triggers = count(QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
        const int grants = count(QStringLiteral("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES"));
        const int figures = count(QStringLiteral("SELECT COUNT(*) FROM REPDATA"));

        // Started directly and not through Run(), which would wait for the end and leave no moment
        // to stop the server in. The environment therefore has to be set up here, with the alias
        // file and the password.
        QProcess restore;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("KV_ALIAS_FILE"), Path(QStringLiteral("aliases.conf")));
        e.insert(QStringLiteral("ISC_PASSWORD"), server.Password());
        restore.setProcessEnvironment(e);
        restore.start(m_program, {QStringLiteral("restore"), backup, database, QStringLiteral("--replace")});
        // The waiting time below counts from a started process, not from the request to start it.
        QVERIFY(restore.waitForStarted());
        QTest::qWait(stopAfterMs);
        QVERIFY(server.Stop());
        // waitForFinished() also returns false for a process that has already ended, so the state
        // is asked first. The restore has 60 seconds to notice that its server is gone.
        QVERIFY(restore.state() == QProcess::NotRunning || restore.waitForFinished(60000));
        const QString err = QString::fromUtf8(restore.readAllStandardError());
        // The server has to run again before the database can be looked at; count() bridges the
        // time until it takes connections.
        QVERIFY2(server.Start(), qPrintable(server.ErrorText()));
        qInfo("restore stopped after %d ms: exit %d %s", stopAfterMs, restore.exitCode(), qPrintable(err.left(300)));
        // The exit code says which database must be there now: after success the one from the
        // copy, without the mark, and after a failure the old one, with 42 in each cell.
        if (restore.exitCode() == 0) {
            // Done before the server went: the copy replaced the database whole.
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM REPDATA WHERE COL1 = 42")), 0);
        } else {
            QVERIFY2(err.startsWith(QStringLiteral("Ошибка: ")), qPrintable(err));
            // Not one cell may differ from 42, so a mixture of old and restored figures is
            // excluded too.
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM REPDATA WHERE COL1 IS DISTINCT FROM 42")), 0);
        }
        // Holds for both outcomes, since the copy was made from this same database and has as many
        // rows, triggers and privileges.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM REPDATA")), figures);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")), triggers);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES")), grants);
        // The next restore removes what the stopped one left beside the database.
        CONSOLE_OK(Run({QStringLiteral("restore"), backup, database, QStringLiteral("--replace")}, env));
        QCOMPARE(QDir(folder).entryList({QStringLiteral("office.fdb*")}, QDir::Files), QStringList{QStringLiteral("office.fdb")});
    } catch (const std::exception &e) {
        // Rows() throws when the database cannot be reached or refuses a statement. Caught here,
        // such a failure ends this row only and not the whole test program.
        QFAIL(qPrintable(QStringLiteral("database failure: ") + QString::fromUtf8(e.what())));
    }
}

// Walks through all batch commands against one server database in a single test, each step
// building on the one before. The exchange file and the backup made on the way are used by the
// steps that follow.
void TestKvBatch::serverDatabase()
{
    const QString server = qEnvironmentVariable("KV_TEST_SERVER");
    const QString password = qEnvironmentVariable("KV_TEST_SERVER_PASSWORD");
    if (server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    // The server runs as this user and reaches the test's folder.
    QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString database = server + QLatin1Char(':') + Path(QStringLiteral("server.fdb"));
    const QMap<QString, QString> env{{QStringLiteral("ISC_PASSWORD"), password}};
    // The --alias option makes the program enter the new database in the test's alias file under
    // Srv. RegisterAlias() is not called here, so the later commands depend on this entry.
    CONSOLE_OK(Run({QStringLiteral("create"), database, QStringLiteral("--demo"), QStringLiteral("--alias"), QStringLiteral("Srv")}, env));
    const QStringList login{QStringLiteral("-alias"), QStringLiteral("Srv"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                            QStringLiteral("--period"), kPeriodName};

    const TConsoleResult check = Run(QStringList{QStringLiteral("check")} + login, env);
    QCOMPARE(check.Code, 3);
    // Read through the server as well, to see that the states were stored there and not just
    // reported.
    QVERIFY(Rows(database, QStringLiteral("SELECT COUNT(*) FROM REPORTLIST WHERE STATUS = 'E'"), {}, password).first().at(0).toInt() > 0);
    CONSOLE_OK(Run(QStringList{QStringLiteral("calc")} + login + QStringList{QStringLiteral("--report"), QStringLiteral("0710002")}, env));
    const QString pdf = Path(QStringLiteral("server.pdf"));
    CONSOLE_OK(Run(QStringList{QStringLiteral("export")} + login
                       + QStringList{QStringLiteral("--report"), QStringLiteral("0710002"), QStringLiteral("--format"),
                                     QStringLiteral("pdf"), QStringLiteral("--out"), pdf},
                   env));
    QVERIFY(QFileInfo(pdf).size() > 0);
    const QString xml = Path(QStringLiteral("server.xml"));
    CONSOLE_OK(Run(QStringList{QStringLiteral("export")} + login
                       + QStringList{QStringLiteral("--format"), QStringLiteral("xml"), QStringLiteral("--out"), xml},
                   env));
    // Loads the file just exported into the database it came from; the import takes no period, so
    // it is given the login without it.
    CONSOLE_OK(Run({QStringLiteral("import"), xml, QStringLiteral("-alias"), QStringLiteral("Srv"), QStringLiteral("-user"),
                    QStringLiteral("SYSDBA")},
                   env));
    CONSOLE_OK(Run(QStringList{QStringLiteral("sum")} + login
                       + QStringList{QStringLiteral("--type"), QStringLiteral("owner"), QStringLiteral("--report"),
                                     QStringLiteral("0710002"), QStringLiteral("--out"), Path(QStringLiteral("s.pdf"))},
                   env));

    // The server writes and reads the backup itself.
    const QString backup = Path(QStringLiteral("server.fbk"));
    CONSOLE_OK(Run({QStringLiteral("backup"), database, backup}, env));
    const QString copy = server + QLatin1Char(':') + Path(QStringLiteral("copy.fdb"));
    // Restores under a second name on the same server, so that the original stays available for
    // the comparison.
    CONSOLE_OK(Run({QStringLiteral("restore"), backup, copy}, env));
    const QString sql = QStringLiteral("SELECT DATAID, \"ROW\", COL1, COL2 FROM REPDATA ORDER BY 1, 2");
    QCOMPARE(Rows(copy, sql, {}, password), Rows(database, sql, {}, password));
    // The same command a second time: the target exists now, and without --replace it must be
    // refused.
    const TConsoleResult again = Run({QStringLiteral("restore"), backup, copy}, env);
    QCOMPARE(again.Code, 1);
    // The value in env takes the place of the default password, so the server turns the login
    // down; no copy may be begun in that case.
    const TConsoleResult wrong = Run({QStringLiteral("backup"), database, Path(QStringLiteral("w.fbk"))},
                                     {{QStringLiteral("ISC_PASSWORD"), QStringLiteral("wrong")}});
    QCOMPARE(wrong.Code, 1);
    QVERIFY(!QFile::exists(Path(QStringLiteral("w.fbk"))));
}

// Runs the same check twice, once with its output collected through pipes and once under a
// terminal, and looks for the progress text in each.
void TestKvBatch::progressOnlyOnATerminal()
{
    if (!HaveTool(QStringLiteral("script")))
        QSKIP("script (util-linux) is not installed");
    // Redirected: no progress line at all.
    const TConsoleResult quiet = RunBatch(QStringLiteral("check"), {});
    QVERIFY2(!quiet.Err.contains(QStringLiteral("Проверка:")), qPrintable(quiet.Err));
    // On a terminal (script gives the command one): the count of entries done.
    const QString command = QStringLiteral("'%1' check -alias Demo -user SYSDBA --period '%2'").arg(m_program, kPeriodName);
    // Of the options, -q drops the messages of script itself, -e passes on the exit code of the
    // command and -c names the command; the record of the session goes to /dev/null.
    const TConsoleResult tty = RunProgram(QStringLiteral("script"), {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")},
                                          Path(QStringLiteral("aliases.conf")));
    // The 3 is that of the check, handed through by script.
    QCOMPARE(tty.Code, 3);
    const int entries = Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORTLIST WHERE PERIOD = ?"), {m_period}).toInt();
    // Both numbers are the same at the end: for 12 entries the text must show 12 of 12. On a
    // terminal both output streams of the command arrive together, so the progress is found in
    // Out.
    QVERIFY2(tty.Out.contains(QStringLiteral("Проверка: %1 из %1").arg(entries)), qPrintable(tty.Out));
}

void TestKvBatch::transactionOfEachCommand_data()
{
    // What the command writes first on the server, and the transaction it must write it in:
    // reads of stored figures see them at one instant (snapshot); consolidation and export
    // write only the connection's work table (read-only).
    QTest::addColumn<QStringList>("args");
    // Made of three parts: the kind of table written first, the isolation level, and 1 for a
    // read-only or 0 for a writing transaction. So state:SNAPSHOT:0 is a snapshot that may write,
    // seen at the first change of a state.
    QTest::addColumn<QString>("seen");
    QTest::newRow("sum") << QStringList{"sum", "--type", "owner", "--report", "0710002", "--out", "sum.pdf"}
                         << "buffer:SNAPSHOT:1";
    QTest::newRow("sum of a subtree") << QStringList{"sum", "--type", "subtree", "--branch", "2", "--report", "0710002",
                                                     "--out", "sum.xlsx"}
                                      << "buffer:SNAPSHOT:1";
    QTest::newRow("export pdf") << QStringList{"export", "--report", "0710002", "--format", "pdf", "--out", "e.pdf"}
                                << "buffer:SNAPSHOT:1";
    QTest::newRow("export xlsx") << QStringList{"export", "--report", "0710002", "--format", "xlsx", "--out", "e.xlsx"}
                                 << "buffer:SNAPSHOT:1";
    QTest::newRow("check") << QStringList{"check", "--report", "0710002"} << "state:SNAPSHOT:0";
    QTest::newRow("calc") << QStringList{"calc", "--report", "0710002"} << "figures:SNAPSHOT:0";
}

// The exit code is not compared, because the triggers make each command fail on purpose; what
// counts is the mark they put into the error text.
void TestKvBatch::transactionOfEachCommand()
{
    // Triggers of the test database stop the command at its first write and name the
    // transaction it wrote in: the server tells, whatever the console believes it asked for.
    QFETCH(QStringList, args);
    QFETCH(QString, seen);
    // An SQL expression that is placed inside the trigger and worked out there, so it describes
    // the transaction of the command that fired it. For a read-only snapshot it gives SNAPSHOT:1.
    const QString tx = QStringLiteral(
        "RDB$GET_CONTEXT('SYSTEM', 'ISOLATION_LEVEL') || ':' || (SELECT T.MON$READ_ONLY FROM MON$TRANSACTIONS T "
        "WHERE T.MON$TRANSACTION_ID = CURRENT_TRANSACTION)");
    // Has to exist before the triggers are created, since they refer to it by name.
    Rows(m_db, QStringLiteral("CREATE EXCEPTION KV_TXSEEN 'seen'"));
    // One trigger for each table a command may write first; the second word goes into the mark and
    // tells which of them fired.
    for (const auto &[table, what] : {std::pair{"REPBUFFER", "buffer"}, std::pair{"REPORTLIST", "state"},
                                      std::pair{"REPDATA", "figures"}})
        Rows(m_db, QStringLiteral("CREATE TRIGGER KV_TXSEEN_%1 FOR %1 AFTER INSERT OR UPDATE POSITION 99 AS BEGIN "
                                  "EXCEPTION KV_TXSEEN 'KVTX:%2:' || %3; END")
                       .arg(QString::fromLatin1(table), QString::fromLatin1(what), tx));
    // A spoilt computed cell gives the calculation something to write.
    Rows(m_db, QStringLiteral("ALTER TRIGGER KV_TXSEEN_REPDATA INACTIVE"));
    Rows(m_db, QStringLiteral("UPDATE REPDATA D SET COL1 = -777 WHERE D.\"ROW\" IN (SELECT ROW_ID FROM \"ROW\" W "
                              "JOIN REPORT R ON R.REPID = W.REPORT WHERE R.REPCODE = '0710002' AND W.SUMMARY = '1')"));
    Rows(m_db, QStringLiteral("ALTER TRIGGER KV_TXSEEN_REPDATA ACTIVE"));
    QStringList more = args.mid(1);
    const int out = int(more.indexOf(QStringLiteral("--out")));
    if (out >= 0)
        more[out + 1] = Path(more[out + 1]);
    const TConsoleResult r = RunBatch(args.first(), more);
    // Searches both streams together, so the test does not depend on where a command prints the
    // engine's text.
    const QString text = r.Out + r.Err;
    // From KVTX:buffer:SNAPSHOT:1 it takes buffer:SNAPSHOT:1. The middle part allows blanks, so
    // that a level of two words is captured whole and shown in the comparison.
    static const QRegularExpression mark(QStringLiteral("KVTX:(\\w+:[A-Z ]+:\\d)"));
    const QRegularExpressionMatch m = mark.match(text);
    QVERIFY2(m.hasMatch(), qPrintable(text));
    QCOMPARE(m.captured(1), seen);
}

// Starts the tests with a core application, without a graphical one: printing and spreadsheets are
// the work of the console process.
QTEST_GUILESS_MAIN(TestKvBatch)
#include "tst_kvbatch.moc"
