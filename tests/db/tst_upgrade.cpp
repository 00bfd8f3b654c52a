// Upgrades of databases made by earlier versions of the program (backups kept in fixtures/,
// made by fixtures/make-fixtures.sh from those versions' own scripts): every figure, template,
// register entry, user and right kept; procedures, triggers, views and privileges the same as
// in a database created new, and the procedures' results too; a failing step leaves the
// version before it; a newer database is refused untouched; the evaluation plan is made for
// the templates a database already holds.

#include "TestDatabase.h"

#include "components/db/DBErrors.h"
#include "components/db/FbClient.h"
#include "components/db/FbService.h"
#include "model/DbSchema.h"
#include "model/DbUpgrade.h"
#include "model/SqlScriptRunner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Empty when the variable is not set. CurrentScripts then falls back to the built-in scripts, and
// initTestCase skips the run because the fixtures have no path without it.
QString SourceDir()
{
    return qEnvironmentVariable("KV_SOURCE_DIR");
}

// Takes the scripts from the db folder of the checkout when there is one, so a changed script is
// tested without building it into the program first; otherwise the built-in set is used.
QList<TSchemaScript> CurrentScripts(bool withDemo = false)
{
    QList<TSchemaScript> scripts = SourceDir().isEmpty() ? TDbSchema::BuiltInScripts()
                                                         : TDbSchema::FolderScripts(SourceDir() + QStringLiteral("/db"));
    // Demo scripts are recognised by number alone. They are dropped so that an upgraded database
    // keeps the figures of its own backup, and so that CreateNew can add the one demo file that
    // matches the fixture.
    if (!withDemo)
        scripts.erase(std::remove_if(scripts.begin(), scripts.end(),
                                     [](const TSchemaScript &s) { return s.Number >= TDbSchema::DemoFirstNumber; }),
                      scripts.end());
    return scripts;
}

QString Fixture(const QString &name)
{
    return SourceDir() + QStringLiteral("/tests/db/fixtures/") + name;
}

// Every row of a query as one text, in the query's order.
QStringList Rows(const std::shared_ptr<fb::Attachment> &att, const QString &sql, bool readOnly = true)
{
    // Each call opens a transaction of its own, so it sees what was committed before it and
    // nothing that another open transaction still holds. Pass readOnly as false when the query
    // calls a procedure that may write; the commit at the end then keeps what it wrote.
    QStringList rows;
    fb::Transaction tr(att, fb::TransactionOptions{fb::Isolation::Snapshot, readOnly, 5});
    fb::Statement st(tr, sql);
    st.execute();
    while (st.fetch()) {
        QStringList cells;
        // A null is written as the text <null>, so it stays different from an empty string when
        // two lists are compared. A row of 1, null and 'a' reads 1|<null>|a.
        for (int i = 0; i < st.columnCount(); ++i)
            cells << (st.isNull(i) ? QStringLiteral("<null>") : st.value(i).toString());
        rows << cells.join(QLatin1Char('|'));
    }
    st.close();
    tr.commit();
    return rows;
}

// Returns the text before the first '|' of the first row, so it suits short single values such as
// counts and keys. A count of 12 comes back as the text 12, which toInt reads. With no rows the
// result is an invalid QVariant, whose toInt is 0; a null in the database comes back as the text
// <null>.
QVariant Scalar(const std::shared_ptr<fb::Attachment> &att, const QString &sql)
{
    const QStringList rows = Rows(att, sql);
    return rows.isEmpty() ? QVariant() : QVariant(rows.first().section(QLatin1Char('|'), 0, 0));
}

// Commits at once, because the reads that follow open their own snapshots and would not see
// uncommitted work. In Firebird a DDL statement also takes effect only with its commit.
void Exec(const std::shared_ptr<fb::Attachment> &att, const QString &sql)
{
    fb::Transaction tr(att);
    fb::Statement(tr, sql).execute();
    tr.commit();
}

// The name must be written as the catalogue stores it, in upper case for unquoted names. The
// blanks that pad catalogue names need no TRIM here, since SQL comparison ignores trailing blanks.
// Views are listed in RDB$RELATIONS too, so a view of that name also counts.
bool HasTable(const std::shared_ptr<fb::Attachment> &att, const QString &table)
{
    return Scalar(att, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '%1'").arg(table))
               .toInt()
        > 0;
}

// Gives the names in their declared order, already in double quotes, because some of them, such as
// ROW, are reserved words and would break the SELECT that Content builds. The names are trimmed
// first, or the padding would end up inside the quotes. Code that removes a column from such a
// list must give the quotes as well.
QStringList Columns(const std::shared_ptr<fb::Attachment> &att, const QString &table)
{
    QStringList names;
    for (const QString &c : Rows(att, QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                                     "WHERE RDB$RELATION_NAME = '%1' ORDER BY RDB$FIELD_POSITION")
                                          .arg(table)))
        names << QLatin1Char('"') + c + QLatin1Char('"');
    return names;
}

// What an upgrade must keep, table by table, ordered by key. With 'columnsOf' given, only
// those columns are read (an upgrade may add columns of its own).
QMap<QString, QStringList> Content(const std::shared_ptr<fb::Attachment> &att,
                                   const QMap<QString, QStringList> &columnsOf = {},
                                   QMap<QString, QStringList> *columnsRead = nullptr)
{
    // Each table is paired with the ORDER BY text that fixes the order of its rows. The texts go
    // into the SQL as they stand, so a reserved word in them has to carry its own quotes, as "ROW"
    // does.
    static const QList<QPair<QString, QString>> tables = {
        {QStringLiteral("REPORT"), QStringLiteral("REPID")},
        {QStringLiteral("ROW"), QStringLiteral("ROW_ID")},
        {QStringLiteral("COLUMN"), QStringLiteral("COLID")},
        {QStringLiteral("CHAPTER"), QStringLiteral("CHAPTERID")},
        {QStringLiteral("REPCONDITION"), QStringLiteral("RCONDID")},
        {QStringLiteral("CONDREP"), QStringLiteral("CONDREPID")},
        {QStringLiteral("COMPANY"), QStringLiteral("COMPID")},
        {QStringLiteral("PERIOD"), QStringLiteral("PERID")},
        {QStringLiteral("REPORTLIST"), QStringLiteral("DATAID")},
        {QStringLiteral("REPDATA"), QStringLiteral("DATAID, \"ROW\"")},
        {QStringLiteral("REPFLOATROWDATA"), QStringLiteral("DATAID, ROWNUM")},
        {QStringLiteral("R_USERS"), QStringLiteral("USERNAME")},
        {QStringLiteral("R_RIGHTS"), QStringLiteral("USERNAME, BRANCH")},
    };
    QMap<QString, QStringList> content;
    for (const auto &t : tables) {
        // A table that this version does not have gets no entry at all. Callers looking it up
        // receive an empty list, and a loop over the old content does not visit tables that the
        // upgrade has added.
        if (!HasTable(att, t.first))
            continue;
        // A table absent from 'columnsOf' is read with the columns it has now. That happens after
        // an upgrade for tables the old version lacked.
        const QStringList columns = columnsOf.contains(t.first) ? columnsOf.value(t.first) : Columns(att, t.first);
        // Hands back the lists actually read, so that the caller can pass them in again after the
        // upgrade and compare the same cells on both sides.
        if (columnsRead)
            columnsRead->insert(t.first, columns);
        content.insert(t.first, Rows(att, QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY %3")
                                              .arg(columns.join(QStringLiteral(", ")), t.first, t.second)));
    }
    return content;
}

// The program's objects and privileges, as names.
QStringList Definitions(const std::shared_ptr<fb::Attachment> &att)
{
    // The letter in front keeps the kinds apart in one list and lets a caller pick some with a
    // pattern such as ^[PFTV]. An active trigger reads T NAME 0. Bodies are not compared here;
    // what the procedures do is compared by ProcedureResults. Indexes named RDB$ are left out
    // because Firebird numbers those names itself, in order of creation, which differs between an
    // upgraded and a new database. DISTINCT merges a privilege that several users granted.
    QStringList all;
    all << Rows(att, QStringLiteral("SELECT 'P ' || TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES "
                                    "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"))
        << Rows(att, QStringLiteral("SELECT 'F ' || TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS "
                                    "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"))
        << Rows(att, QStringLiteral("SELECT 'T ' || TRIM(RDB$TRIGGER_NAME) || ' ' || RDB$TRIGGER_INACTIVE "
                                    "FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"))
        << Rows(att, QStringLiteral("SELECT 'V ' || TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                    "WHERE RDB$VIEW_BLR IS NOT NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"))
        << Rows(att, QStringLiteral("SELECT 'X ' || TRIM(RDB$EXCEPTION_NAME) || ' ' || RDB$MESSAGE FROM RDB$EXCEPTIONS "
                                    "ORDER BY 1"))
        << Rows(att, QStringLiteral("SELECT 'R ' || TRIM(RDB$RELATION_NAME) || ' ' || COALESCE(RDB$RELATION_TYPE, 0) "
                                    "FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"))
        << Rows(att, QStringLiteral("SELECT 'C ' || TRIM(F.RDB$RELATION_NAME) || '.' || TRIM(F.RDB$FIELD_NAME) || ' ' "
                                    "|| COALESCE(F.RDB$NULL_FLAG, 0) FROM RDB$RELATION_FIELDS F "
                                    "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = F.RDB$RELATION_NAME "
                                    "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"))
        << Rows(att, QStringLiteral("SELECT 'I ' || TRIM(I.RDB$INDEX_NAME) || ' ' || COALESCE(I.RDB$UNIQUE_FLAG, 0) "
                                    "|| ' ' || (SELECT LIST(TRIM(S.RDB$FIELD_NAME), ',') FROM RDB$INDEX_SEGMENTS S "
                                    "WHERE S.RDB$INDEX_NAME = I.RDB$INDEX_NAME) FROM RDB$INDICES I "
                                    "WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND I.RDB$INDEX_NAME NOT STARTING 'RDB$' "
                                    "ORDER BY 1"))
        << Rows(att, QStringLiteral("SELECT DISTINCT 'G ' || TRIM(RDB$USER) || ' ' || TRIM(RDB$PRIVILEGE) || ' ' || "
                                    "TRIM(RDB$RELATION_NAME) || ' ' || COALESCE(TRIM(RDB$FIELD_NAME), '') "
                                    "FROM RDB$USER_PRIVILEGES WHERE RDB$USER <> 'SYSDBA' ORDER BY 1"));
    return all;
}

// The results of the server procedures over every entry: the check of each fixed-row entry,
// its recalculation (figures after it), and the consolidation of the whole group for each
// template and period.
QStringList ProcedureResults(const std::shared_ptr<fb::Attachment> &att)
{
    // This changes the database: the recalculations are committed. Compare stored figures before
    // calling it, and call it on both databases of a comparison.
    QStringList results;
    const QStringList entries = Rows(att, QStringLiteral(
        "SELECT L.DATAID FROM REPORTLIST L JOIN REPORT R ON R.REPID = L.REPORT "
        "WHERE R.FLOATNUMROWS = '0' ORDER BY L.DATAID"));
    // The checks come before the recalculation, so they report on the figures as stored. In the
    // other order the recalculation could remove the very differences that the check is meant to
    // list.
    for (const QString &id : entries) {
        // The last argument, false, opens a read-write transaction for this call.
        for (const QString &row : Rows(att, QStringLiteral("SELECT SUM1, SUM2, \"ROW\", \"COLUMN\", FORMULA, "
                                                           "CAST(DESCRIPT AS VARCHAR(2000)) FROM CHECKREPCOND(%1)")
                                                .arg(id), false))
            results << QStringLiteral("check %1: %2").arg(id, row);
    }
    for (const QString &id : entries)
        Exec(att, QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(%1)").arg(id));
    // These rows carry no word in front, unlike the check and sum lines; that difference lets a
    // caller filter the result by kind.
    results << Rows(att, QStringLiteral("SELECT * FROM REPDATA ORDER BY DATAID, \"ROW\""));
    results << Rows(att, QStringLiteral("SELECT DATAID, STATUS FROM REPORTLIST ORDER BY DATAID"));
    const QStringList groups = Rows(att, QStringLiteral(
        "SELECT DISTINCT L.REPORT, L.PERIOD FROM REPORTLIST L JOIN REPORT R ON R.REPID = L.REPORT "
        "WHERE R.FLOATNUMROWS = '0' ORDER BY 1, 2"));
    const QString owner = Scalar(att, QStringLiteral("SELECT OWNER FROM CONFIG")).toString();
    // A group is one row of the query above, cut at its '|': 3|12 means template 3 and period 12.
    // Fixed-row templates are the only ones taken, as with the entries.
    for (const QString &g : groups) {
        const QString report = g.section(QLatin1Char('|'), 0, 0);
        const QString period = g.section(QLatin1Char('|'), 1, 1);
        // The consolidation and the reading of REPBUFFER share one transaction, because rows not
        // yet committed are invisible to any other. Rows could not be used here, as it opens a
        // transaction of its own.
        fb::Transaction tr(att);
        fb::Statement sum(tr, QStringLiteral("EXECUTE PROCEDURE SUMREPTOBUFFER(-1, %1, %2, %3)").arg(owner, report, period));
        sum.execute();
        fb::Statement buf(tr, QStringLiteral("SELECT * FROM REPBUFFER ORDER BY DATAID, \"ROW\""));
        buf.execute();
        while (buf.fetch()) {
            QStringList cells;
            for (int i = 0; i < buf.columnCount(); ++i)
                cells << (buf.isNull(i) ? QStringLiteral("<null>") : buf.value(i).toString());
            results << QStringLiteral("sum %1/%2: %3").arg(report, period, cells.join(QLatin1Char('|')));
        }
        buf.close();
        // Rolled back so that nothing of this consolidation stays, and the next template and
        // period start from the same buffer and the same figures.
        tr.rollback();
    }
    return results;
}

// Compares the lists as sorted sets of rows, so the order in which they were read does not matter.
// A difference marks the running test as failed, but QFAIL returns only from this function, and
// the caller goes on to its next check.
void CompareLists(QStringList actual, QStringList expected, const char *what)
{
    actual.sort();
    expected.sort();
    if (actual == expected)
        return;
    // These lists are found by looking up each text, so they do not show a difference in
    // repetitions alone. For an actual list of one 'a' against an expected two, both stay empty
    // and the message shows it by the counts, 1 rows against 2.
    QStringList missing, extra;
    for (const QString &s : expected)
        if (!actual.contains(s))
            missing << s;
    for (const QString &s : actual)
        if (!expected.contains(s))
            extra << s;
    // At most five rows of each list are printed, to keep the message readable when a whole table
    // differs.
    QFAIL(qPrintable(QStringLiteral("%1 differ: %2 rows against %3; missing %4; unexpected %5")
                         .arg(QString::fromLatin1(what))
                         .arg(actual.size())
                         .arg(expected.size())
                         .arg(missing.mid(0, 5).join(QStringLiteral("; ")), extra.mid(0, 5).join(QStringLiteral("; ")))));
}

fb::ConnectParams ParamsFor(const QString &path)
{
    fb::ConnectParams p;
    p.database = path;
    p.user = QStringLiteral("SYSDBA");
    p.password = QStringLiteral("masterkey");
    return p;
}

// A database created new from the given scripts, with a demo script of its own applied.
std::shared_ptr<fb::Attachment> CreateNew(const QString &path, const QList<TSchemaScript> &scripts,
                                          const QString &demoFile)
{
    // An empty demoFile leaves the database with what the scripts alone put in it. Otherwise the
    // file is added as one more script after the given ones. The returned attachment is open, and
    // the caller drops the database when done.
    QList<TSchemaScript> all = scripts;
    if (!demoFile.isEmpty()) {
        QFile f(demoFile);
        // Throws because QFAIL cannot be used in a function that returns a value. The tests that
        // call this catch the exception and turn it into a failure.
        if (!f.open(QIODevice::ReadOnly))
            throw EDatabaseError(QStringLiteral("cannot read %1").arg(demoFile));
        all << TSchemaScript{900, QStringLiteral("900_demo.sql"), QString::fromUtf8(f.readAll())};
    }
    return TDbSchema(all).Create(ParamsFor(path), true);
}

} // namespace

// The tests do not depend on each other: those that need a database either restore a backup to a
// new path or create a TTestDatabase, so one may damage its database without harm to the next. The
// functions ending in _data supply the rows that the test of the same name runs through, once per
// row.
class TestUpgrade : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void oldVersionUpgraded_data();
    void oldVersionUpgraded();
    void newDatabaseIsCurrent();
    void rowTitlesOfFormerDefaultsRenamed();
    void historyKeptWhenItsIndexesGo();
    void failingStepLeavesVersionBefore_data();
    void failingStepLeavesVersionBefore();
    void newerDatabaseRefusedUntouched();
    void definitionsReplacedWhateverTheyWere();
    void evaluationPlanMadeForExistingTemplates();
    void toldWhatIsMissing_data();
    void toldWhatIsMissing();

private:
    // Holds the restored databases, the new ones made for comparison and the copies that upgrades
    // put beside them. The folder and its contents are removed with the test object.
    QTemporaryDir m_dir;
    QString Restore(const QString &fixture);
};

void TestUpgrade::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A skip in initTestCase makes Qt Test leave out every test of the class, including those that
    // use no fixture.
    if (SourceDir().isEmpty())
        QSKIP("KV_SOURCE_DIR is not set: the fixtures are read from the checkout");
}

QString TestUpgrade::Restore(const QString &fixture)
{
    // The counter lives as long as the process, so repeated restores of the same fixture, one for
    // each data row or test, get different files: db1.fdb, db2.fdb and so on.
    static int n = 0;
    const QString path = m_dir.filePath(QStringLiteral("db%1.fdb").arg(++n));
    fb::restoreDatabase(Fixture(fixture), ParamsFor(path), false);
    return path;
}

void TestUpgrade::oldVersionUpgraded_data()
{
    // The demo script must hold the same figures as the backup beside it, since the upgraded
    // database is later compared with a new one filled from that script. hadRights tells whether
    // the old version already had the R_USERS table.
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("demo");
    QTest::addColumn<bool>("hadRights");
    QTest::newRow("first version with figures") << "v1-59b6eee.fbk" << "v1-900_demo.sql" << false;
    QTest::newRow("before users and rights") << "v2-ff35978.fbk" << "v2v3-900_demo.sql" << false;
    QTest::newRow("before numbered upgrades") << "v3-126e77a.fbk" << "v2v3-900_demo.sql" << true;
}

void TestUpgrade::oldVersionUpgraded()
{
    QFETCH(QString, fixture);
    QFETCH(QString, demo);
    QFETCH(bool, hadRights);
    try {
        const QString path = Restore(fixture);
        const TDbUpgrade upgrade{TDbSchema(CurrentScripts())};
        QMap<QString, QStringList> before;
        QMap<QString, QStringList> columns;
        {
            // The block ends with a detach, so this connection is closed before Run, which is
            // given the parameters and connects for itself.
            auto att = fb::Attachment::connect(ParamsFor(path));
            const TSchemaState state = upgrade.Inspect(att);
            QCOMPARE(state.State, TSchemaState::Older);
            QVERIFY(state.Legacy);
            QVERIFY(!state.MissingStructure.isEmpty());
            // In each of these versions none of the numbered steps has been applied, so the list
            // of missing ones has to begin with the very first.
            QCOMPARE(state.MissingStructure.first().Number, TDbUpgrade::FirstUpgradeStep);
            QCOMPARE(HasTable(att, QStringLiteral("R_USERS")), hadRights);
            // This first read serves to fill 'columns' with what the old version has. The content
            // is read again below, once the two title columns are out of the list, so that before
            // and after hold the same cells.
            before = Content(att, {}, &columns);
            // The row columns' titles are what a step changes on purpose
            // (rowTitlesOfFormerDefaultsRenamed); every other value stays.
            columns[QStringLiteral("REPORT")].removeAll(QStringLiteral("\"NAMEROWNUM\""));
            columns[QStringLiteral("REPORT")].removeAll(QStringLiteral("\"NAMEROWCODE\""));
            before = Content(att, columns);
            // Guards against a comparison that proves nothing: with empty tables everything below
            // would match even if the upgrade lost figures.
            QVERIFY(before.value(QStringLiteral("REPDATA")).size() > 50);
            QVERIFY(!before.value(QStringLiteral("REPFLOATROWDATA")).isEmpty());
            att->detach();
        }

        const TDbUpgrade::TResult result = upgrade.Run(ParamsFor(path));
        QVERIFY(QFile::exists(result.BackupFile));
        // The copy made before the upgrade lies in the folder of the database itself.
        QCOMPARE(QFileInfo(result.BackupFile).absolutePath(), QFileInfo(path).absolutePath());

        auto att = fb::Attachment::connect(ParamsFor(path));
        QCOMPARE(upgrade.Inspect(att).State, TSchemaState::Current);
        QCOMPARE(Scalar(att, QStringLiteral("SELECT COUNTER FROM R_VERSION")).toInt(), 0);
        // Everything the old version held, unchanged.
        const QMap<QString, QStringList> after = Content(att, columns);
        // Goes through the old tables only. A table that disappeared in the upgrade gives an empty
        // list here and is reported as missing rows.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            CompareLists(after.value(it.key()), it.value(), qPrintable(it.key()));
        // The groups of templates: every template kept, none in a group; a group made now
        // takes a template, and removing it leaves the template without one.
        QCOMPARE(Scalar(att, QStringLiteral("SELECT COUNT(*) FROM REPORT")).toInt(),
                 before.value(QStringLiteral("REPORT")).size());
        QCOMPARE(Scalar(att, QStringLiteral("SELECT COUNT(*) FROM REPORT WHERE REPGROUP IS NOT NULL")).toInt(), 0);
        QCOMPARE(Scalar(att, QStringLiteral("SELECT COUNT(*) FROM REPGROUP")).toInt(), 0);
        // The statement after this one finds the group by MAX(GROUPID), so the test does not rely
        // on the stored key being the 0 given here.
        Exec(att, QStringLiteral("INSERT INTO REPGROUP (GROUPID, NAME) VALUES (0, 'Годовые')"));
        Exec(att, QStringLiteral("UPDATE REPORT SET REPGROUP = (SELECT MAX(GROUPID) FROM REPGROUP) "
                                 "WHERE REPID = (SELECT MIN(REPID) FROM REPORT)"));
        QCOMPARE(Scalar(att, QStringLiteral("SELECT COUNT(*) FROM REPORT WHERE REPGROUP IS NOT NULL")).toInt(), 1);
        // Deleting the group has to clear REPGROUP in its template and leave the template itself
        // in place; the count and the comparison below check both halves.
        Exec(att, QStringLiteral("DELETE FROM REPGROUP"));
        QCOMPARE(Scalar(att, QStringLiteral("SELECT COUNT(*) FROM REPORT WHERE REPGROUP IS NOT NULL")).toInt(), 0);
        CompareLists(Content(att, columns).value(QStringLiteral("REPORT")), before.value(QStringLiteral("REPORT")),
                     "templates after a group came and went");
        // Without users in the old version the upgrade must not invent one, so the list is empty.
        // With them, the comparison above has already matched the rows, and this makes sure that
        // there were rights to match.
        if (!hadRights) {
            QCOMPARE(after.value(QStringLiteral("R_USERS")), QStringList());
        } else {
            QVERIFY(!after.value(QStringLiteral("R_RIGHTS")).isEmpty());
        }

        // The same procedures, triggers, views, structure and privileges as a new database.
        auto fresh = CreateNew(m_dir.filePath(QStringLiteral("fresh-%1.fdb").arg(fixture)), CurrentScripts(),
                               Fixture(demo));
        CompareLists(Definitions(att), Definitions(fresh), "definitions");
        // Both databases are at the same structure now, so all columns are read. This has to stay
        // before ProcedureResults, which recalculates and commits, after which REPDATA no longer
        // shows what the upgrade left.
        CompareLists(Content(att).value(QStringLiteral("REPDATA")), Content(fresh).value(QStringLiteral("REPDATA")),
                     "figures against a new database");
        // And the same results of the procedures.
        CompareLists(ProcedureResults(att), ProcedureResults(fresh), "procedure results");
        att->detach();
        // The new database is deleted at once, while the upgraded one is only detached and goes
        // with the temporary folder.
        fresh->dropDatabase();
    } catch (const std::exception &e) {
        QFAIL(qPrintable(TTestDatabase::Describe(e)));
    }
}

void TestUpgrade::rowTitlesOfFormerDefaultsRenamed()
{
    // Titles the program gave a template become the words it uses now ("Код" is the form's
    // code, the number is "№ строки"); titles an author typed stay as they are.
    struct TCase
    {
        // The first two are the titles written before the upgrade, the last two those expected
        // after it. An empty QVariant stands for NULL in the database.
        QVariant Number, Code, NumberAfter, CodeAfter;
    };
    const QVariant null;
    const auto t = [](const char *text) { return QVariant(QString::fromUtf8(text)); };
    // The two titles are judged together. "Код" as the number's title changes when the code's
    // title is a former default or null, but stays beside "Шифр", which an author chose. "Код по
    // форме" stays when the number's title is "№ п/п". The last case, with a small first letter,
    // shows that the match is exact as to case.
    const QList<TCase> cases = {
        {t("Код"), t("Обозначение"), t("№ строки"), t("Код")},   // a new template's titles
        {t("Код"), t("Код по форме"), t("№ строки"), t("Код")},  // the demo's
        {t("Код"), null, t("№ строки"), null},
        {t("Код"), t("Шифр"), t("Код"), t("Шифр")},
        {t("№ п/п"), t("Код по форме"), t("№ п/п"), t("Код по форме")},
        {t("код"), t("Обозначение"), t("код"), t("Обозначение")},
    };
    try {
        const QString path = Restore(QStringLiteral("v3-126e77a.fbk"));
        QStringList ids;
        {
            auto att = fb::Attachment::connect(ParamsFor(path));
            ids = Rows(att, QStringLiteral("SELECT REPID FROM REPORT ORDER BY REPID"));
            // Case i is written to the template ids[i], so the fixture needs at least as many
            // templates as there are cases.
            QVERIFY(ids.size() >= cases.size());
            fb::Transaction tr(att);
            for (int i = 0; i < cases.size(); ++i) {
                // The titles go in as parameters, which lets one statement write both texts and
                // nulls.
                fb::Statement st(tr, QStringLiteral("UPDATE REPORT SET NAMEROWNUM = ?, NAMEROWCODE = ? WHERE REPID = %1")
                                         .arg(ids.at(i)));
                st.setParam(0, cases.at(i).Number);
                st.setParam(1, cases.at(i).Code);
                st.execute();
            }
            tr.commit();
            att->detach();
        }
        TDbUpgrade{TDbSchema(CurrentScripts())}.Run(ParamsFor(path));
        auto att = fb::Attachment::connect(ParamsFor(path));
        // Writes a null the way Rows does, so that the expected line can be compared with the one
        // read. For the first case it is № строки|Код.
        const auto text = [](const QVariant &v) { return v.isNull() ? QStringLiteral("<null>") : v.toString(); };
        for (int i = 0; i < cases.size(); ++i)
            QCOMPARE(Rows(att, QStringLiteral("SELECT NAMEROWNUM, NAMEROWCODE FROM REPORT WHERE REPID = %1").arg(ids.at(i))),
                     QStringList{text(cases.at(i).NumberAfter) + QLatin1Char('|') + text(cases.at(i).CodeAfter)});
        att->detach();
    } catch (const std::exception &e) {
        QFAIL(qPrintable(TTestDatabase::Describe(e)));
    }
}

// The step that leaves the history of figures one index keeps every history row, and the
// changes read the same after it.
void TestUpgrade::historyKeptWhenItsIndexesGo()
{
    try {
        const QString path = Restore(QStringLiteral("v3-126e77a.fbk"));
        // The first run uses every script but step 13 and so brings the database to the state just
        // before the index change. The second run, with the full list, then has that step to apply
        // on a history that already has rows.
        QList<TSchemaScript> before = CurrentScripts();
        before.erase(std::remove_if(before.begin(), before.end(), [](const TSchemaScript &s) { return s.Number == 13; }),
                     before.end());
        TDbUpgrade{TDbSchema(before)}.Run(ParamsFor(path));
        const QString indexes = QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES "
                                               "WHERE RDB$RELATION_NAME = 'REPHISTORY' ORDER BY 1");
        const QString history = QStringLiteral("SELECT * FROM REPHISTORY ORDER BY HISTID");
        QString cells;
        QStringList historyBefore, cellsBefore;
        {
            auto att = fb::Attachment::connect(ParamsFor(path));
            // Confirms the starting point: without step 13 the history still has three indexes, so
            // finding one after it means that the step did the work.
            QCOMPARE(Rows(att, indexes).size(), 3);
            const QString entry = Scalar(att, QStringLiteral("SELECT MIN(DATAID) FROM REPDATA")).toString();
            // Makes history of two kinds: a change that raises COL1 by one (an empty one becomes
            // 1) and clears COL3, then the deletion of the entry's last row.
            Exec(att, QStringLiteral("UPDATE REPDATA SET COL1 = COALESCE(COL1, 0) + 1, COL3 = NULL WHERE DATAID = %1").arg(entry));
            Exec(att, QStringLiteral("DELETE FROM REPDATA WHERE DATAID = %1 AND \"ROW\" = (SELECT MAX(\"ROW\") FROM REPDATA "
                                     "WHERE DATAID = %1)").arg(entry));
            historyBefore = Rows(att, history);
            QVERIFY(historyBefore.size() > 1);
            // The query is kept outside this block because it names the entry, and the same entry
            // has to be read again after the upgrade.
            cells = QStringLiteral("SELECT * FROM REPHISTORYCELLS(%1)").arg(entry);
            cellsBefore = Rows(att, cells);
            // Every history row is expected to show at least one changed cell, so that the
            // comparison after the upgrade has something to compare.
            QVERIFY(cellsBefore.size() >= historyBefore.size());
            att->detach();
        }
        const TDbUpgrade::TResult result = TDbUpgrade{TDbSchema(CurrentScripts())}.Run(ParamsFor(path));
        QVERIFY(result.Applied.contains(QStringLiteral("013_history_lean.sql")));
        auto att = fb::Attachment::connect(ParamsFor(path));
        QCOMPARE(Rows(att, indexes), QStringList{QStringLiteral("IX_REPHISTORY_DATAID")});
        // Compared as lists in their order, without sorting: the procedure must return the changes
        // in the same sequence too.
        QCOMPARE(Rows(att, history), historyBefore);
        QCOMPARE(Rows(att, cells), cellsBefore);
        att->detach();
    } catch (const std::exception &e) {
        QFAIL(qPrintable(TTestDatabase::Describe(e)));
    }
}

void TestUpgrade::newDatabaseIsCurrent()
{
    TTestDatabase db;
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    const TDbUpgrade upgrade{TDbSchema(CurrentScripts())};
    KV_DB(QCOMPARE(upgrade.Inspect(db.Attachment()).State, TSchemaState::Current));
    TDbUpgrade::TResult r;
    // Running the upgrade on a current database has to do nothing: no copy is made and no script
    // is applied.
    KV_DB(r = upgrade.Run(db.Params()));
    QVERIFY(r.BackupFile.isEmpty());
    QVERIFY(r.Applied.isEmpty());
}

void TestUpgrade::failingStepLeavesVersionBefore_data()
{
    QTest::addColumn<QString>("failing");
    // A step in one transaction is rolled back; a step that its own COMMIT splits is undone
    // from the copy made just before it.
    QTest::newRow("one transaction") << QStringLiteral(
        "ALTER TABLE PERIOD ADD PROBE INTEGER;\n"
        "UPDATE REPDATA SET COL1 = 1 / 0;\n");
    // By the time of the failure the new column and its values are already committed, so a
    // rollback could no longer take them out. The test expects PROBE to be gone from PERIOD all
    // the same.
    QTest::newRow("split by COMMIT") << QStringLiteral(
        "ALTER TABLE PERIOD ADD PROBE INTEGER;\n"
        "COMMIT;\n"
        "UPDATE PERIOD SET PROBE = 1;\n"
        "COMMIT;\n"
        "UPDATE REPDATA SET COL1 = 1 / 0;\n");
}

void TestUpgrade::failingStepLeavesVersionBefore()
{
    QFETCH(QString, failing);
    try {
        const QString path = Restore(QStringLiteral("v3-126e77a.fbk"));
        QList<TSchemaScript> scripts = CurrentScripts();
        // The checks below count on these two being the highest structure steps: after the failure
        // the level must be exactly 480 and 490 the one step missing. A real step numbered above
        // 480 would break that.
        const int good = 480;
        const int bad = 490;
        scripts << TSchemaScript{good, QStringLiteral("480_probe.sql"), QStringLiteral("ALTER TABLE COMPANY ADD PROBE INTEGER;\n")};
        scripts << TSchemaScript{bad, QStringLiteral("490_probe.sql"), failing};
        const TDbUpgrade upgrade{TDbSchema(scripts)};
        QMap<QString, QStringList> before;
        QMap<QString, QStringList> columns;
        QStringList definitionsBefore;
        {
            auto att = fb::Attachment::connect(ParamsFor(path));
            before = Content(att, {}, &columns);
            // The row columns' titles are what a step changes on purpose
            // (rowTitlesOfFormerDefaultsRenamed); every other value stays.
            columns[QStringLiteral("REPORT")].removeAll(QStringLiteral("\"NAMEROWNUM\""));
            columns[QStringLiteral("REPORT")].removeAll(QStringLiteral("\"NAMEROWCODE\""));
            before = Content(att, columns);
            definitionsBefore = Definitions(att);
            att->detach();
        }
        // Stays empty if Run does not throw, and then the check for the script's name fails, so an
        // upgrade that wrongly succeeds does not pass unnoticed.
        QString error;
        try {
            upgrade.Run(ParamsFor(path));
        } catch (const std::exception &e) {
            error = TTestDatabase::Describe(e);
        }
        QVERIFY2(error.contains(QStringLiteral("490_probe.sql")), qPrintable(error));
        // The message must name the failing script and also the version the database was left at,
        // here "версии 480".
        QVERIFY2(error.contains(QStringLiteral("версии %1").arg(good)), qPrintable(error));

        auto att = fb::Attachment::connect(ParamsFor(path));
        const TSchemaState state = upgrade.Inspect(att);
        QCOMPARE(state.State, TSchemaState::Older);
        QCOMPARE(state.DatabaseLevel, good);
        QCOMPARE(state.MissingStructure.size(), 1);
        QCOMPARE(state.MissingStructure.first().Number, bad);
        // The step before it stays, nothing of the failing one does.
        QCOMPARE(Scalar(att, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
                                            "'COMPANY' AND RDB$FIELD_NAME = 'PROBE'")).toInt(), 1);
        QCOMPARE(Scalar(att, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
                                            "'PERIOD' AND RDB$FIELD_NAME = 'PROBE'")).toInt(), 0);
        const QMap<QString, QStringList> after = Content(att, columns);
        for (const char *t : {"REPDATA", "REPFLOATROWDATA", "REPORTLIST", "R_RIGHTS"})
            CompareLists(after.value(QString::fromLatin1(t)), before.value(QString::fromLatin1(t)), t);
        // The old version's procedures still stand: the definitions are replaced only at the end.
        // The key triggers of the structure steps applied are structure, kept with them.
        QStringList now = Definitions(att).filter(QRegularExpression(QStringLiteral("^[PFTV] ")));
        // Finds plain CREATE TRIGGER statements and captures the name; CREATE OR ALTER TRIGGER
        // does not match.
        const QRegularExpression keyTrigger(QStringLiteral("CREATE\\s+TRIGGER\\s+(\\w+)"),
                                            QRegularExpression::CaseInsensitiveOption);
        for (const TSchemaScript &s : scripts)
            if (s.Number >= TDbUpgrade::FirstUpgradeStep && s.Number <= good)
                for (auto m = keyTrigger.globalMatch(s.Text); m.hasNext();) {
                    // Firebird stores unquoted names in upper case, so the name from the script is
                    // raised before it is looked up among the definitions.
                    const QString name = m.next().captured(1).toUpper();
                    // A trigger that the old version had already is not removed from the list, so
                    // its loss or change of state would still show up in the comparison.
                    if (!definitionsBefore.contains(QStringLiteral("T %1 0").arg(name)))
                        now.removeAll(QStringLiteral("T %1 0").arg(name));
                }
        CompareLists(now, definitionsBefore.filter(QRegularExpression(QStringLiteral("^[PFTV] "))), "definitions");
        att->detach();
    } catch (const std::exception &e) {
        QFAIL(qPrintable(TTestDatabase::Describe(e)));
    }
}

void TestUpgrade::newerDatabaseRefusedUntouched()
{
    TTestDatabase db;
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    // Records a script that the program's list does not contain, as a database upgraded by a newer
    // program would have. The tables themselves are not changed, so the record alone has to be
    // enough for the refusal.
    KV_DB(db.Exec(QStringLiteral("INSERT INTO R_SCRIPT (FILENUM, FILENAME) VALUES (498, '498_future.sql')")));
    const TDbUpgrade upgrade{TDbSchema(CurrentScripts())};
    TSchemaState state;
    KV_DB(state = upgrade.Inspect(db.Attachment()));
    QCOMPARE(state.State, TSchemaState::Newer);
    QCOMPARE(state.Unknown, QStringList{QStringLiteral("498_future.sql")});
    // Kept to show at the end that the refused run has neither added nor removed a record.
    const QStringList scriptsBefore = Rows(db.Attachment(), QStringLiteral("SELECT * FROM R_SCRIPT ORDER BY 1"));
    db.Attachment()->detach();
    QString error;
    try {
        upgrade.Run(db.Params());
    } catch (const std::exception &e) {
        error = TTestDatabase::Describe(e);
    }
    QVERIFY2(error.contains(QStringLiteral("Понижение версии не выполняется")), qPrintable(error));
    QVERIFY(error.contains(QStringLiteral("498_future.sql")));
    // No copy beside the database means that the refusal came before the backup, the first thing
    // an upgrade would leave behind.
    QCOMPARE(QDir(QFileInfo(db.Path()).absolutePath()).entryList({QStringLiteral("*.fbk")}), QStringList());
    auto att = db.Connect();
    QCOMPARE(Rows(att, QStringLiteral("SELECT * FROM R_SCRIPT ORDER BY 1")), scriptsBefore);
    att->detach();
}

void TestUpgrade::definitionsReplacedWhateverTheyWere()
{
    // A database whose definitions are not those of the program: a procedure the scripts no
    // longer have (a view depends on it), a procedure whose signature differs and on which a
    // trigger depends, and an edited definition file. Applying the files again over them
    // would fail; the upgrade drops them first.
    TTestDatabase db;
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    // Taken before anything is spoiled; the upgrade has to bring the database back to exactly this
    // list.
    QStringList fresh;
    KV_DB(fresh = Definitions(db.Attachment()));
    KV_DB(db.Exec(QStringLiteral("CREATE PROCEDURE OLD_TOTAL RETURNS (N INTEGER) AS BEGIN N = 1; SUSPEND; END")));
    // Firebird refuses to drop a procedure that another object uses, so this view and the trigger
    // below force the upgrade to remove dependent objects first.
    KV_DB(db.Exec(QStringLiteral("CREATE VIEW V_OLD_TOTAL AS SELECT N FROM OLD_TOTAL")));
    // Same name as a procedure of the program but with an input parameter and a different result,
    // so the trigger that calls it with 1 fits this signature and not the program's.
    KV_DB(db.Exec(QStringLiteral("CREATE OR ALTER PROCEDURE RP_MYRIGHTS (EXTRA INTEGER) RETURNS (X INTEGER) "
                                 "AS BEGIN X = EXTRA; END")));
    KV_DB(db.Exec(QStringLiteral("CREATE TRIGGER UNIT_OLD FOR UNIT BEFORE INSERT AS DECLARE X INTEGER; "
                                 "BEGIN EXECUTE PROCEDURE RP_MYRIGHTS(1) RETURNING_VALUES :X; END")));
    QList<TSchemaScript> scripts = CurrentScripts();
    for (TSchemaScript &s : scripts)
        if (s.Number == 510)
            s.Text += QStringLiteral("\n/* edited */\n");
    const TDbUpgrade upgrade{TDbSchema(scripts)};
    TSchemaState state;
    KV_DB(state = upgrade.Inspect(db.Attachment()));
    QCOMPARE(state.State, TSchemaState::Older);
    // No structure step is missing, so what follows tests the replacement of definitions on its
    // own.
    QVERIFY(state.MissingStructure.isEmpty());
    QCOMPARE(state.StaleDefinitions, QStringList{QStringLiteral("510_procedures.sql")});
    db.Attachment()->detach();
    TDbUpgrade::TResult r;
    KV_DB(r = upgrade.Run(db.Params()));
    // A copy is made even when only definitions are replaced.
    QVERIFY(QFile::exists(r.BackupFile));
    auto att = db.Connect();
    KV_DB(QCOMPARE(upgrade.Inspect(att).State, TSchemaState::Current));
    KV_DB(CompareLists(Definitions(att), fresh, "definitions"));
    att->detach();
}

void TestUpgrade::evaluationPlanMadeForExistingTemplates()
{
    // A database of the version before the evaluation plan, with figures and formulas: the
    // upgrade makes the plan of every template, so the recalculation and the check give what
    // they give in a database made new with the same figures.
    try {
        const QString path = Restore(QStringLiteral("v4-a23b84f.fbk"));
        const TDbUpgrade upgrade{TDbSchema(CurrentScripts())};
        {
            auto att = fb::Attachment::connect(ParamsFor(path));
            // Makes sure that the fixture really predates the plan, and on the next line that it
            // has conditions that calculate; without them an empty plan would be correct and the
            // test would show nothing.
            QVERIFY(!HasTable(att, QStringLiteral("RP_PLANCELL")));
            QVERIFY(Scalar(att, QStringLiteral("SELECT COUNT(*) FROM REPCONDITION WHERE CALCULATE = '1'")).toInt() > 0);
            att->detach();
        }
        upgrade.Run(ParamsFor(path));
        auto att = fb::Attachment::connect(ParamsFor(path));
        QCOMPARE(upgrade.Inspect(att).State, TSchemaState::Current);
        auto fresh = CreateNew(m_dir.filePath(QStringLiteral("fresh-v4.fdb")), CurrentScripts(),
                               Fixture(QStringLiteral("v4-900_demo.sql")));
        const QString cells = QStringLiteral("SELECT * FROM RP_PLANCELL ORDER BY REPORT, RCONDID, ROW_ID, COLID");
        const QString elements = QStringLiteral("SELECT * FROM RP_PLANELEM ORDER BY CONDREPID");
        QVERIFY(!Rows(att, cells).isEmpty());
        // The rows hold keys as well as values, so this also requires both databases to number
        // their templates, conditions and cells alike. It comes before ProcedureResults so that
        // the plan is compared as the upgrade made it.
        QCOMPARE(Rows(att, cells), Rows(fresh, cells));
        QCOMPARE(Rows(att, elements), Rows(fresh, elements));
        // The checks and the figures after the recalculation; the consolidations' sums are
        // left out: they add the branches' figures in the order the records lie in the file,
        // which a restored database does not share with a new one (the last digit differs).
        const QRegularExpression sums(QStringLiteral("^sum "));
        QStringList upgraded = ProcedureResults(att);
        QStringList made = ProcedureResults(fresh);
        upgraded.removeIf([&](const QString &s) { return sums.match(s).hasMatch(); });
        made.removeIf([&](const QString &s) { return sums.match(s).hasMatch(); });
        // With no check lines on either side the comparison below would pass without having tested
        // the checks, so at least one is required.
        QVERIFY(upgraded.filter(QRegularExpression(QStringLiteral("^check "))).size() > 0);
        CompareLists(upgraded, made, "procedure results");
        att->detach();
        fresh->dropDatabase();
    } catch (const std::exception &e) {
        QFAIL(qPrintable(TTestDatabase::Describe(e)));
    }
}

void TestUpgrade::toldWhatIsMissing_data()
{
    // 'said' lists fragments the line must contain, 'notSaid' those it must not. The program's
    // level is 70 in every row, so a database level of 70 means that no higher version is needed.
    QTest::addColumn<int>("databaseLevel");
    QTest::addColumn<bool>("legacy");
    QTest::addColumn<QList<int>>("missing");
    QTest::addColumn<bool>("stale");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QStringList>("notSaid");
    const QString need = QStringLiteral("программе нужна версия");
    QTest::newRow("only the definitions are old") << 70 << false << QList<int>{} << true
        << QStringList{QStringLiteral("версия 70"), QStringLiteral("процедуры и триггеры")} << QStringList{need};
    // The definitions are stale here too, but the line must not mention the procedures: when
    // structure steps are missing, those are what the administrator is told about.
    QTest::newRow("later steps missing") << 51 << false << QList<int>{52, 60} << true
        << QStringList{QStringLiteral("версия 51, ") + need + QStringLiteral(" 70"), QStringLiteral("шаги обновления 052, 060")}
        << QStringList{QStringLiteral("процедуры")};
    // The level already equals the program's while step 20 was never applied, so the line has to
    // name the step and not ask for a version. With one step the word is in the singular, "шаг";
    // with several it is "шаги".
    QTest::newRow("a step below the latest missing") << 70 << false << QList<int>{20} << true
        << QStringList{QStringLiteral("версия 70"), QStringLiteral("шаг обновления 020")} << QStringList{need};
    // For a legacy database the level of 12 must not be shown as its version; the line says
    // instead that it dates from before the numbered upgrades.
    QTest::newRow("before numbered upgrades") << 12 << true << QList<int>{13, 70} << true
        << QStringList{QStringLiteral("до нумерованных"), need + QStringLiteral(" 70"), QStringLiteral("шаги обновления 013, 070")}
        << QStringList{QStringLiteral("версия 12")};
}

void TestUpgrade::toldWhatIsMissing()
{
    // The line the administrator reads at login and in the console names what is truly
    // missing, without brackets (it is itself put in a sentence).
    QFETCH(int, databaseLevel);
    QFETCH(bool, legacy);
    QFETCH(QList<int>, missing);
    QFETCH(bool, stale);
    QFETCH(QStringList, said);
    QFETCH(QStringList, notSaid);
    // The state is filled in by hand, so Describe is tested without a database and with
    // combinations that no fixture has.
    TSchemaState state;
    state.State = TSchemaState::Older;
    state.DatabaseLevel = databaseLevel;
    state.ProgramLevel = 70;
    state.Legacy = legacy;
    for (int n : missing)
        state.MissingStructure.append(TSchemaScript{n, QStringLiteral("%1_step.sql").arg(n, 3, 10, QLatin1Char('0')), {}});
    if (stale)
        state.StaleDefinitions << QStringLiteral("510_procedures.sql");
    const QString text = state.Describe();
    for (const QString &s : said)
        QVERIFY2(text.contains(s), qPrintable(text));
    for (const QString &s : notSaid)
        QVERIFY2(!text.contains(s), qPrintable(text));
    QVERIFY2(!text.contains(u'(') && !text.contains(u')'), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
