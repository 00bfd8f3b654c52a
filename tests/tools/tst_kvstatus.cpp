// kvconsole status run as a process on the demo database: the matrix it prints and writes
// (read back with xlsx2csv and pdftotext) against the states in the register, the subtree and
// problems options, and refusals of a wrong command line.

#include "ConsoleProcess.h"

#include "components/db/FbClient.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

namespace {

// Looks the reader program up on PATH. The tests that read a written file back skip themselves
// when it is absent, so a machine without xlsx2csv or pdftotext gets a skip and not a failure.
bool HaveTool(const QString &name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

// Maps the register's STATUS codes to the texts expected in the matrix cells. A code that is not
// listed here yields an empty string from value(), so an entry with a new state needs its text
// added before the workbook test can match it.
const QHash<QString, QString> kStateTexts = {
    {QStringLiteral("0"), QStringLiteral("Пустая")}, {QStringLiteral("N"), QStringLiteral("Новая")},
    {QStringLiteral("U"), QStringLiteral("Изменена")}, {QStringLiteral("C"), QStringLiteral("Изм.усл.")},
    {QStringLiteral("E"), QStringLiteral("Ошибки")}, {QStringLiteral("1"), QStringLiteral("OK")}};

} // namespace

// All tests share one demo database, which initTestCase creates through kvconsole itself. Status
// runs the command as a separate process under the alias Demo, while Rows and Exec reach the same
// file directly, so the output is judged against the tables and not against fixed lists. A test
// that changes the data must put it back, since the tests after it read the same database.
class TestKvStatus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void workbookHoldsTheRegistersStates_data();
    void workbookHoldsTheRegistersStates();
    void pdfNamesEveryOrganisation();
    void subtreeAndProblems();
    void groupOfTemplates();
    void refusals_data();
    void refusals();

private:
    TConsoleResult Status(const QStringList &args) const;
    QList<QVariantList> Rows(const QString &sql, const QVariantList &params = {}) const;
    void Exec(const QString &sql) const;

    // Holds the database, the alias file and the output files, and removes them when the test
    // object is destroyed.
    QTemporaryDir m_dir;
    QString m_program, m_db, m_aliases;
};

void TestKvStatus::initTestCase()
{
    // With KV_BIN_DIR unset the path becomes /kvconsole, and the next check stops the run with
    // that path in its message. A failure in initTestCase keeps Qt Test from running the other
    // tests.
    m_program = qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvconsole");
    QVERIFY2(QFile::exists(m_program), qPrintable(m_program + " is not built"));
    QVERIFY(m_dir.isValid());
    m_db = m_dir.filePath(QStringLiteral("demo.fdb"));
    m_aliases = m_dir.filePath(QStringLiteral("aliases.conf"));
    // The database and its alias come from one create call. The alias file path given here is also
    // given to each status run, because that is where Demo has to be found.
    const TConsoleResult r = RunProgram(m_program, {QStringLiteral("create"), m_db, QStringLiteral("--demo"),
                                                    QStringLiteral("--alias"), QStringLiteral("Demo")},
                                        m_aliases);
    QVERIFY2(r.Code == 0, qPrintable(r.Err));
}

// The connection options come first and the test's own arguments are appended, so a test states
// only what it varies. An empty list gives a call that is complete except for the period, which
// the "no period" refusal relies on.
TConsoleResult TestKvStatus::Status(const QStringList &args) const
{
    return RunProgram(m_program, QStringList{QStringLiteral("status"), QStringLiteral("-alias"), QStringLiteral("Demo"),
                                             QStringLiteral("-user"), QStringLiteral("SYSDBA")} + args,
                      m_aliases);
}

// Binds the parameters by position from 0 and copies the whole result into memory before closing.
// Each call opens its own connection and detaches at the end, so a query sees what was committed
// before it and keeps no transaction open between tests.
QList<QVariantList> TestKvStatus::Rows(const QString &sql, const QVariantList &params) const
{
    fb::ConnectParams p;
    p.database = m_db;
    p.user = QStringLiteral("SYSDBA");
    p.password = QStringLiteral("masterkey");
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
    att->detach();
    return rows;
}

void TestKvStatus::Exec(const QString &sql) const
{
    fb::ConnectParams p;
    p.database = m_db;
    p.user = QStringLiteral("SYSDBA");
    p.password = QStringLiteral("masterkey");
    auto att = fb::Attachment::connect(p);
    fb::Transaction tr(att);
    fb::Statement(tr, sql).execute();
    // The change must be committed before the next status run: kvconsole reads through another
    // connection and cannot see uncommitted rows.
    tr.commit();
    att->detach();
}

void TestKvStatus::workbookHoldsTheRegistersStates_data()
{
    // The same text serves twice, as the --period argument and as the value compared with
    // PERIOD.NAME, so a row added here needs the exact NAME and not NAME1.
    QTest::addColumn<QString>("period");
    QTest::newRow("all filed") << QStringLiteral("IV квартал 2025 года");
    QTest::newRow("partly filed") << QStringLiteral("I квартал 2026 года");
}

// Reads the sheet back as CSV and compares it in three ways: each template cell with the register,
// the count of missing reports at the end of each organisation's row, and the totals row under the
// templates.
void TestKvStatus::workbookHoldsTheRegistersStates()
{
    QFETCH(QString, period);
    if (!HaveTool(QStringLiteral("xlsx2csv")))
        QSKIP("xlsx2csv is not installed");
    const QString file = m_dir.filePath(QStringLiteral("status.xlsx"));
    // Both data rows write to the same path. Removing the file first keeps the second run from
    // passing on the workbook the first one left.
    QFile::remove(file);
    const TConsoleResult r = Status({QStringLiteral("--period"), period, QStringLiteral("--out"), file});
    QVERIFY2(r.Code == 0, qPrintable(r.Err + r.Out));
    bool ok = false;
    const QString csv = ReaderOutput(QStringLiteral("xlsx2csv"), {file}, &ok);
    QVERIFY(ok);
    const QStringList lines = csv.split(QLatin1Char('\n'));
    // The table does not have to start on the first line, so the header is searched for by its
    // first cell. The loop ends at the first match, and -1 means no table was found.
    int headerLine = -1;
    for (int i = 0; i < lines.size() && headerLine < 0; ++i)
        if (lines.at(i).startsWith(QStringLiteral("Организация,")))
            headerLine = i;
    QVERIFY2(headerLine >= 0, qPrintable(csv));
    // Each comma is taken as a cell border here and in the rows below, so the comparison holds
    // only while the demo names and codes contain no commas.
    const QStringList header = lines.at(headerLine).split(QLatin1Char(','));
    // Every cell against the register: by organisation name and template code.
    const auto entries = Rows(QStringLiteral(
        "SELECT C.NAME, C.FORM, R.REPCODE, L.STATUS FROM REPORTLIST L JOIN COMPANY C ON C.COMPID = L.BRANCH "
        "JOIN REPORT R ON R.REPID = L.REPORT JOIN PERIOD P ON P.PERID = L.PERIOD WHERE P.NAME = ?"),
                              {period});
    // The key is the organisation as the sheet prints it plus the template code: NAME
    // "Уралмаш-Сервис" with FORM "ООО" becomes "Уралмаш-Сервис (ООО)". Only existing register
    // entries get a key, so an absent key means a missing report.
    QHash<QPair<QString, QString>, QString> expected;
    for (const QVariantList &e : entries)
        expected.insert({QStringLiteral("%1 (%2)").arg(e.at(0).toString(), e.at(1).toString()), e.at(2).toString()},
                        kStateTexts.value(e.at(3).toString()));
    // Counts the whole COMPANY table, not the entries, because an organisation that filed nothing
    // must still have its row.
    const int companies = Rows(QStringLiteral("SELECT COUNT(*) FROM COMPANY")).first().first().toInt();
    int checked = 0, organisations = 0;
    const int missingColumn = int(header.indexOf(QStringLiteral("нет отчета")));
    // The template columns lie between the name in column 0 and this one. An index above 1 proves
    // there is at least one of them, and it also rejects the -1 of a header without the column.
    QVERIFY(missingColumn > 1);
    for (int i = headerLine + 1; i < lines.size(); ++i) {
        const QStringList cells = lines.at(i).split(QLatin1Char(','));
        // Passes over lines that are not organisations: the totals rows, and short lines such as
        // the empty string that split() leaves after a final newline.
        if (cells.size() < header.size() || cells.first().startsWith(QStringLiteral("Итого")))
            continue;
        ++organisations;
        int missing = 0;
        for (int c = 1; c < missingColumn; ++c) {
            const QString want = expected.value({cells.first(), header.at(c)}, QStringLiteral("нет отчета"));
            QCOMPARE(cells.at(c), want);
            // The comparison adds 1 for a missing report and 0 otherwise, which builds the figure
            // expected at the end of the row.
            missing += want == QStringLiteral("нет отчета");
            ++checked;
        }
        // Compared as numbers, so the way the reader prints a count, 2 or 2.0, does not matter.
        QCOMPARE(cells.at(missingColumn).toDouble(), double(missing));
    }
    // The loop checks only the rows it meets. This comparison is what catches an organisation left
    // out of the sheet.
    QCOMPARE(organisations, companies);
    QVERIFY(checked > 0);
    // The totals row of the missing entries under each template.
    for (int i = headerLine + 1; i < lines.size(); ++i)
        if (lines.at(i).startsWith(QStringLiteral("Итого: нет отчета,"))) {
            const QStringList cells = lines.at(i).split(QLatin1Char(','));
            for (int c = 1; c < missingColumn; ++c) {
                // Counts the register entries of this template. With 10 organisations and 7
                // entries for a code, the totals cell must show 3.
                int filed = 0;
                for (auto it = expected.cbegin(); it != expected.cend(); ++it)
                    filed += it.key().second == header.at(c);
                QCOMPARE(cells.at(c).toDouble(), double(companies - filed));
            }
        }
}

void TestKvStatus::pdfNamesEveryOrganisation()
{
    if (!HaveTool(QStringLiteral("pdftotext")))
        QSKIP("pdftotext is not installed");
    const QString file = m_dir.filePath(QStringLiteral("status.pdf"));
    const TConsoleResult r = Status({QStringLiteral("--period"), QStringLiteral("IV квартал 2025 года"),
                                     QStringLiteral("--out"), file});
    QVERIFY2(r.Code == 0, qPrintable(r.Err + r.Out));
    bool ok = false;
    // The final "-" sends the text to standard output, where ReaderOutput can return it, and
    // -layout keeps table rows on their lines.
    const QString text = ReaderOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")}, &ok);
    QVERIFY(ok);
    QVERIFY(text.contains(QStringLiteral("Мониторинг сдачи отчетов за IV квартал 2025 года")));
    // Looks for NAME without the form, since a text search cannot tie a name to its cell. The
    // exact cells are the workbook test's work.
    for (const QVariantList &c : Rows(QStringLiteral("SELECT NAME FROM COMPANY")))
        QVERIFY2(text.contains(c.first().toString()), qPrintable(c.first().toString()));
    QVERIFY(text.contains(QStringLiteral("Ошибки")));
    QVERIFY(text.contains(QStringLiteral("Итого: нет отчета")));
}

void TestKvStatus::subtreeAndProblems()
{
    // The key is looked up by name because --branch takes a COMPID. The size check guards the
    // first() calls below against an empty result.
    const auto branch = Rows(QStringLiteral("SELECT COMPID FROM COMPANY WHERE NAME = 'Уралмаш-Сервис'"));
    QCOMPARE(branch.size(), 1);
    // The branch and its two service centres; one centre has changed figures, one is new.
    TConsoleResult r = Status({QStringLiteral("--period"), QStringLiteral("IV квартал 2025 года"), QStringLiteral("--branch"),
                               branch.first().first().toString(), QStringLiteral("--report"), QStringLiteral("0710001")});
    QVERIFY2(r.Code == 0, qPrintable(r.Err + r.Out));
    QVERIFY(r.Out.contains(QStringLiteral("Уралмаш-Сервис (ООО) с филиалами")));
    QVERIFY(r.Out.contains(QStringLiteral("Сервисный центр Нижний Тагил")));
    QVERIFY(r.Out.contains(QStringLiteral("Сервисный центр Каменск-Уральский")));
    // An organisation outside the subtree and a template other than the requested one must both be
    // absent, which shows that --branch and --report narrow the matrix together.
    QVERIFY(!r.Out.contains(QStringLiteral("Пермская")));
    QVERIFY(!r.Out.contains(QStringLiteral("0710002")));
    // Repeats the same selection with --problems added, so a difference in the output comes from
    // that option alone. The centre with changed figures stays and the one whose report is merely
    // new disappears.
    r = Status({QStringLiteral("--period"), QStringLiteral("IV квартал 2025 года"), QStringLiteral("--branch"),
                branch.first().first().toString(), QStringLiteral("--report"), QStringLiteral("0710001"),
                QStringLiteral("--problems")});
    QVERIFY2(r.Code == 0, qPrintable(r.Err + r.Out));
    QVERIFY(r.Out.contains(QStringLiteral("Сервисный центр Нижний Тагил")));
    QVERIFY(!r.Out.contains(QStringLiteral("Сервисный центр Каменск-Уральский")));
}

// One group of templates: the table's columns are the group's templates of the period, and no
// other; the name is found whatever its case; an unknown group is refused naming the groups.
void TestKvStatus::groupOfTemplates()
{
    Exec(QStringLiteral("INSERT INTO REPGROUP (GROUPID, NAME) VALUES (0, 'Баланс')"));
    Exec(QStringLiteral("UPDATE REPORT SET REPGROUP = (SELECT GROUPID FROM REPGROUP WHERE NAME = 'Баланс') "
                        "WHERE REPCODE = '0710001'"));
    // A failed QVERIFY returns from the function at once, so the cleanup hangs on a scope guard
    // and runs on each way out. Otherwise the group would remain in the shared database.
    const auto restore = qScopeGuard([this] { Exec(QStringLiteral("DELETE FROM REPGROUP")); });
    const QString period = QStringLiteral("IV квартал 2025 года");
    TConsoleResult r = Status({QStringLiteral("--period"), period});
    QVERIFY2(r.Code == 0, qPrintable(r.Err + r.Out));
    QVERIFY(r.Out.contains(QStringLiteral("0710002"))); // the whole matrix has other templates too
    // The name is asked for in capitals, while the heading checked below must carry it as stored.
    r = Status({QStringLiteral("--period"), period, QStringLiteral("--group"), QStringLiteral("БАЛАНС")});
    QVERIFY2(r.Code == 0, qPrintable(r.Err + r.Out));
    QVERIFY(r.Out.contains(QStringLiteral("Группа шаблонов: Баланс")));
    // value(0) gives an empty string when no line matches. The check for 0710001 that follows then
    // fails, which matters because the "not contained" checks in the loop would all pass on an
    // empty header.
    const QString header = r.Out.split(QLatin1Char('\n')).filter(QStringLiteral("Организация")).value(0);
    QVERIFY2(header.contains(QStringLiteral("0710001")), qPrintable(r.Out));
    // Every other template of the period is left out.
    for (const QVariantList &t : Rows(QStringLiteral("SELECT DISTINCT R.REPCODE FROM REPORTLIST L JOIN REPORT R "
                                                     "ON R.REPID = L.REPORT JOIN PERIOD P ON P.PERID = L.PERIOD "
                                                     "WHERE P.NAME = ? AND R.REPGROUP IS NULL"),
                                      {period}))
        QVERIFY2(!header.contains(t.first().toString().trimmed()), qPrintable(header));
    r = Status({QStringLiteral("--period"), period, QStringLiteral("--group"), QStringLiteral("Нет такой")});
    QVERIFY(r.Code != 0);
    QVERIFY2(r.Err.contains(QStringLiteral("Группа шаблонов \"Нет такой\" не найдена")), qPrintable(r.Err));
    QVERIFY2(r.Err.contains(QStringLiteral("\"Баланс\"")), qPrintable(r.Err));
}

// Each row expects exit code 2, the one the help text gives for a wrong call, and a fragment of
// the message on the error stream.
void TestKvStatus::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("no period") << QStringList{} << 2 << QStringLiteral("не задан период");
    QTest::newRow("unknown period") << QStringList{QStringLiteral("--period"), QStringLiteral("Нет такого")} << 2
                                    << QStringLiteral("период не найден");
    // The period is a valid one and 99999 is a proper number, so the refusal can only come from
    // looking the organisation up.
    QTest::newRow("unknown branch") << QStringList{QStringLiteral("--period"), QStringLiteral("I квартал 2026 года"),
                                                   QStringLiteral("--branch"), QStringLiteral("99999")}
                                    << 2 << QStringLiteral("организация с кодом 99999 не найдена");
    QTest::newRow("wrong file kind") << QStringList{QStringLiteral("--period"), QStringLiteral("I квартал 2026 года"),
                                                    QStringLiteral("--out"), QStringLiteral("x.csv")}
                                     << 2 << QStringLiteral(".pdf или .xlsx");
}

void TestKvStatus::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    const TConsoleResult r = Status(args);
    QCOMPARE(r.Code, code);
    QVERIFY2(r.Err.contains(message), qPrintable(r.Err));
}

// A main without a GUI is enough, since kvconsole does its page layout in its own process.
QTEST_GUILESS_MAIN(TestKvStatus)
#include "tst_kvstatus.moc"
