// Users and rights on a Firebird server: what each user may do with the figures, entries and
// templates of each organisation, through the server procedures and through plain SQL, and
// what a consolidation sums for them. Needs the private test server (KV_TEST_SERVER); the
// embedded case runs without it.

#include "ProcTestUtil.h"

#include <QTest>

#include <memory>

namespace {

// One thing a user may try. Run has a case for each value, and actions_data pairs the values with
// a user, an organisation and the expected outcome. A new value needs its own case in Run: without
// one the switch does nothing and the empty result counts as allowed. ChangeTemplate and
// AddCondition do not depend on an organisation, so their data rows pass "-".
enum Action {
    ReadBuffer,     // RepToBuffer
    SaveBuffer,     // RepFromBuffer of a changed work-table row
    Recalc,         // RECALCREPORT
    Check,          // CheckRepCond
    // The organisation under test is the source here; the target is m_ownEntry, which belongs to
    // B, whoever the user is.
    CarryFrom,      // COPYREPDATA from the organisation's entry into one's own
    ReadView,       // SELECT from V_REPDATA
    ReadTable,      // SELECT from REPDATA
    WriteView,      // UPDATE V_REPDATA
    WriteTable,     // INSERT INTO REPDATA
    NewEntry,       // INSERT INTO REPORTLIST
    DeleteEntry,    // DELETE FROM REPORTLIST
    SetState,       // UPDATE REPORTLIST SET STATUS
    ChangeTemplate, // UPDATE REPORT
    AddCondition,   // INSERT INTO REPCONDITION
};

// Shared by all the KVR_ users: initTestCase sets it and every login except SYSDBA's on the server
// uses it. It is pasted into a quoted SQL literal, so it must not contain a single quote.
const char *const kPassword = "Kv-rights-1";

} // namespace

// Lets QTest::addColumn and QFETCH carry an Action inside a QVariant. The macro specialises a Qt
// template and therefore stands at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Action)

class TestRights : public QObject
{
    Q_OBJECT

private slots:
    // Runs once for the whole class, so the tests share one database and its users. That is why
    // Run must leave no change behind.
    void initTestCase();
    void cleanupTestCase();

    void actions_data();
    void actions();
    void refusalNamesOrganisationAndRight();
    void consolidationSumsOnlyReadable_data();
    void consolidationSumsOnlyReadable();
    void rowDetailShowsOnlyReadable();
    void myRightsListsLevels();
    void withoutListedUsersEverythingIsAllowed();
    void embeddedIgnoresRights();

private:
    // Opens a new connection at each call. Work table rows are private to a connection, so a test
    // that fills REPBUFFER and then reads it has to keep the pointer and use it for both.
    std::shared_ptr<fb::Attachment> As(const QString &user) const;
    // Runs the action as `user` on the entry of organisation `org` in a transaction that is
    // rolled back. Returns an empty text when the server did it, else why not.
    QString Run(const QString &user, Action action, const QString &org);

    // Owner H with branches A (A1 below it) and B; one entry of m_t per organisation in
    // m_period (row 0, column 1: H 1000, A 100, A1 10, B 1); A1's entry is checked ("1").
    // Users: KVR_HEAD reads H with its subtree and sets up templates; KVR_BRA enters A with
    // its subtree; KVR_BRB enters B alone; KVR_APPR approves A1; KVR_NONE is listed with no
    // organisation.
    std::unique_ptr<TTestDatabase> m_db;
    // An empty m_server means that no server was named; m_db is then null, and the tests that need
    // it skip before they touch it.
    QString m_server, m_sysdbaPassword;
    // Company keys by the short names H, A, A1 and B. Lookups use value(), which gives 0 for a
    // name that is not there, such as "-".
    QHash<QString, int> m_org;
    // Keys of the January entries, under the same short names.
    QHash<QString, int> m_entry;
    TTestTemplate m_t;
    int m_period = 0;
    int m_newPeriod = 0;
    int m_entryPeriod = 0; // a period without entries, for new ones
    int m_ownEntry = 0; // an entry of B in m_newPeriod, the target of carrying over
};

void TestRights::initTestCase()
{
    m_server = qEnvironmentVariable("KV_TEST_SERVER");
    m_sysdbaPassword = qEnvironmentVariable("KV_TEST_SERVER_PASSWORD");
    // Returns instead of calling QSKIP, which in initTestCase would skip every test of the class,
    // the embedded one included.
    if (m_server.isEmpty())
        return;
    m_db = std::make_unique<TTestDatabase>(TTestDatabase::SchemaOnly, m_server, m_sysdbaPassword);
    QVERIFY2(m_db->IsValid(), qPrintable(m_db->ErrorText()));
    TTestData d(*m_db);
    KV_DB(m_period = d.Month(2026, 1));
    KV_DB(m_newPeriod = d.Month(2026, 2));
    KV_DB(m_entryPeriod = d.Month(2026, 3));
    // Parents come first: A and B need the key of H, and A1 needs the key of A.
    KV_DB(m_org[QStringLiteral("H")] = d.Owner(QStringLiteral("Головная")));
    KV_DB(m_org[QStringLiteral("A")] = d.Company(QStringLiteral("Филиал А"), m_org.value(QStringLiteral("H"))));
    KV_DB(m_org[QStringLiteral("A1")] = d.Company(QStringLiteral("Участок А1"), m_org.value(QStringLiteral("A"))));
    KV_DB(m_org[QStringLiteral("B")] = d.Company(QStringLiteral("Филиал Б"), m_org.value(QStringLiteral("H"))));
    TTemplateDef def;
    def.Rows = 2;
    KV_DB(m_t = d.Template(def));
    // Each base is a different power of ten, so a sum tells which organisations are in it: 1111 is
    // all four, 110 is A with A1, 1 is B alone.
    const QList<QPair<QString, double>> bases = {
        {QStringLiteral("H"), 1000}, {QStringLiteral("A"), 100}, {QStringLiteral("A1"), 10}, {QStringLiteral("B"), 1}};
    for (const auto &[org, base] : bases) {
        // A1 alone starts as checked. That lets the tests tell the enter right from the approve
        // right within the subtree of A.
        KV_DB(m_entry[org] = d.FilledEntry(m_org.value(org), m_t, m_period, base,
                                          org == QLatin1String("A1") ? QStringLiteral("1") : QStringLiteral("N")));
    }
    KV_DB(m_ownEntry = d.Entry(m_org.value(QStringLiteral("B")), m_t.RepId, m_newPeriod));

    // The order matters: the first five are entered in R_USERS below, and KVR_OTHER stands last
    // because it has to stay unlisted.
    const QStringList users = {QStringLiteral("KVR_HEAD"), QStringLiteral("KVR_BRA"), QStringLiteral("KVR_BRB"),
                               QStringLiteral("KVR_APPR"), QStringLiteral("KVR_NONE"), QStringLiteral("KVR_OTHER")};
    // Firebird keeps its users in the server's security database, not in the test database, so
    // they can outlast a run; OR ALTER lets the next run set them up again. A user name and
    // password cannot be bound as parameters in this statement, hence the text substitution.
    for (const QString &u : users)
        KV_DB(m_db->Exec(QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2' USING PLUGIN Srp").arg(u, QLatin1String(kPassword))));
    // Takes the first five names and leaves KVR_OTHER out. A further listed user has to go before
    // it, with the count raised to match.
    const QStringList listed = users.mid(0, 5);
    for (const QString &u : listed)
        KV_DB(m_db->Exec(QStringLiteral("INSERT INTO R_USERS (USERNAME, SETUP) VALUES (?, ?)"),
                         {u, u == QLatin1String("KVR_HEAD") ? QStringLiteral("1") : QStringLiteral("0")}));
    // Levels rise from 1 for reading through 2 for entering to 3 for approving. With subtree set,
    // the right also covers the organisations below org at any depth; without it, org alone. The
    // companies must exist by now, because org is looked up in m_org.
    const auto grant = [&](const QString &user, const QString &org, bool subtree, int level) {
        KV_DB(m_db->Exec(QStringLiteral("INSERT INTO R_RIGHTS (USERNAME, BRANCH, SUBTREE, RIGHTLEVEL) VALUES (?, ?, ?, ?)"),
                         {user, m_org.value(org), subtree ? QStringLiteral("1") : QStringLiteral("0"), level}));
    };
    grant(QStringLiteral("KVR_HEAD"), QStringLiteral("H"), true, 1);
    grant(QStringLiteral("KVR_BRA"), QStringLiteral("A"), true, 2);
    grant(QStringLiteral("KVR_BRB"), QStringLiteral("B"), false, 2);
    grant(QStringLiteral("KVR_APPR"), QStringLiteral("A1"), false, 3);
}

void TestRights::cleanupTestCase()
{
    // Also correct when no server was named: resetting an empty pointer does nothing.
    m_db.reset();
}

std::shared_ptr<fb::Attachment> TestRights::As(const QString &user) const
{
    if (user == QLatin1String("SYSDBA"))
        return m_db->ConnectAs(user, m_sysdbaPassword);
    return m_db->ConnectAs(user, QLatin1String(kPassword));
}

// A refusal can show itself in two ways. Procedures and tables raise an error, which the catch
// block turns into text, while a view may simply hide the rows, which the cases for views detect
// by counting or by RETURNING.
QString TestRights::Run(const QString &user, Action action, const QString &org)
{
    // For "-" this is 0, which does no harm because the two template actions do not use it.
    const int e = m_entry.value(org);
    const int row0 = m_t.RowIds.value(0);
    // Connecting and starting the transaction stand outside the try block, so a failed login
    // surfaces as an exception and is not mistaken for a refused action.
    std::shared_ptr<fb::Attachment> att = As(user);
    fb::Transaction tr(att);
    const auto exec = [&](const QString &sql, const QVariantList &params = {}) {
        fb::Statement st(tr, sql);
        // Parameters are bound by position, starting at 0.
        for (int i = 0; i < params.size(); ++i)
            st.setParam(i, params.at(i));
        st.execute();
        QList<QVariantList> rows;
        // A selectable procedure runs as its rows are fetched, so reading to the end is what
        // brings out an error raised inside CHECKREPCOND.
        if (st.kind() == fb::Statement::Kind::Select) {
            while (st.fetch()) {
                const QVector<QVariant> r = st.row();
                rows.append(QVariantList(r.begin(), r.end()));
            }
        } else if (st.columnCount() > 0) {
            const QVector<QVariant> r = st.row();
            rows.append(QVariantList(r.begin(), r.end()));
        }
        return rows;
    };
    // RETURNING of a statement that changed no row gives nulls.
    const auto changed = [](const QList<QVariantList> &rows) {
        // The emptiness checks come first because first() must not be called on an empty list.
        return !rows.isEmpty() && !rows.first().isEmpty() && !rows.first().first().isNull();
    };
    try {
        switch (action) {
        case ReadBuffer:
            exec(QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {e});
            break;
        case SaveBuffer:
            // Places one row in the work table directly, without REPTOBUFFER, so that only the
            // save is tested and not the right to read. A row is needed, since saving an empty
            // work table writes nothing and would look like success.
            exec(QStringLiteral("INSERT INTO REPBUFFER (DATAID, \"ROW\", ROWNUM, SUMMARY, COL1) VALUES (?, ?, 10, '0', 7)"),
                 {e, row0});
            exec(QStringLiteral("EXECUTE PROCEDURE REPFROMBUFFER(?)"), {e});
            break;
        case Recalc:
            exec(QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {e});
            break;
        case Check:
            exec(QStringLiteral("SELECT * FROM CHECKREPCOND(?)"), {e});
            break;
        case CarryFrom:
            // The first argument is the source entry and the fourth the target. For KVR_BRB the
            // target is its own organisation, so its refusal on A can only come from the source.
            exec(QStringLiteral("EXECUTE PROCEDURE COPYREPDATA(?, NULL, NULL, ?, NULL, NULL)"), {e, m_ownEntry});
            break;
        case ReadView:
            // The view leaves out rows the user may not read instead of raising an error. Each
            // January entry has figures, so a count of 0 means they were hidden.
            if (exec(QStringLiteral("SELECT COUNT(*) FROM V_REPDATA WHERE DATAID = ?"), {e}).first().first().toInt() == 0)
                return QStringLiteral("the view shows no figures");
            break;
        case ReadTable:
            // The count itself does not matter: here a refusal is an error from the server.
            exec(QStringLiteral("SELECT COUNT(*) FROM REPDATA WHERE DATAID = ?"), {e});
            break;
        case WriteView:
            // An update that finds no visible row succeeds without an error, so RETURNING is
            // needed to tell it from a real change.
            if (!changed(exec(QStringLiteral("UPDATE V_REPDATA SET COL1 = 7 WHERE DATAID = ? AND \"ROW\" = ? RETURNING DATAID"),
                              {e, row0})))
                return QStringLiteral("no row changed");
            break;
        case WriteTable:
            // The entry already has figures for this row, so they are removed first to make room
            // for the insert. A user who cannot see them deletes nothing and goes on to the
            // insert, which is the step under test.
            exec(QStringLiteral("DELETE FROM V_REPDATA WHERE DATAID = ?"), {e});
            exec(QStringLiteral("INSERT INTO REPDATA (DATAID, \"ROW\", COL1) VALUES (?, ?, 7)"), {e, row0});
            break;
        case NewEntry:
            // Uses the month without entries, so the outcome depends on the right and not on an
            // entry that is already there.
            exec(QStringLiteral("INSERT INTO REPORTLIST (DATAID, BRANCH, PERIOD, REPORT) VALUES (1, ?, ?, ?)"),
                 {m_org.value(org), m_entryPeriod, m_t.RepId});
            break;
        case DeleteEntry:
            // As with the view update, a delete that matches nothing raises no error and has to be
            // recognised by its null result.
            if (!changed(exec(QStringLiteral("DELETE FROM REPORTLIST WHERE DATAID = ? RETURNING DATAID"), {e})))
                return QStringLiteral("no row deleted");
            break;
        case SetState:
            exec(QStringLiteral("UPDATE REPORTLIST SET STATUS = 'E' WHERE DATAID = ?"), {e});
            break;
        case ChangeTemplate:
            exec(QStringLiteral("UPDATE REPORT SET NAME = 'Другая форма' WHERE REPID = ?"), {m_t.RepId});
            break;
        case AddCondition:
            exec(QStringLiteral("INSERT INTO REPCONDITION (RCONDID, MAINROW, CONDITION, CALCULATE, ENABLED, REPORT, DATE1) "
                                "VALUES (1, ?, 'G', '0', '1', ?, DATE '2025-01-01')"),
                 {row0, m_t.RepId});
            break;
        }
    } catch (const std::exception &ex) {
        const QString text = TTestDatabase::Describe(ex);
        // An error without a message must still give some text, because an empty result means that
        // the action was carried out.
        return text.isEmpty() ? QStringLiteral("refused") : text;
    }
    // Undoes the action, deletions included, so each data row meets the same entries and the order
    // of the rows does not matter.
    tr.rollback();
    return QString();
}

void TestRights::actions_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("org");
    QTest::addColumn<bool>("allowed");

    // Builds the name of the data row from its parts, for example "KVR_BRA SaveBuffer A1", so a
    // failure in the log tells who tried what and where.
    const auto row = [](const char *user, Action action, const char *actionName, const char *org, bool allowed) {
        QTest::addRow("%s %s %s", user, actionName, org)
            << QString::fromLatin1(user) << action << QString::fromLatin1(org) << allowed;
    };
// The # operator turns the enumerator into its own text, so the printed name cannot drift from the
// value that is tested.
#define KV_ROW(user, action, org, allowed) row(user, action, #action, org, allowed)
    // The administrator does everything, the state included.
    KV_ROW("SYSDBA", ReadBuffer, "B", true);
    // The administrator is the only user here who may read the table itself; KVR_BRA is refused
    // even on its own organisation and has to go through the view.
    KV_ROW("SYSDBA", ReadTable, "B", true);
    KV_ROW("SYSDBA", SetState, "B", true);
    KV_ROW("SYSDBA", SaveBuffer, "A1", true);
    KV_ROW("SYSDBA", ChangeTemplate, "-", true);

    // The head office reads everything below it, changes nothing of the figures, sets up.
    KV_ROW("KVR_HEAD", ReadBuffer, "H", true);
    // A1 lies two levels below H, so this shows that a subtree right goes deeper than the direct
    // branches.
    KV_ROW("KVR_HEAD", ReadBuffer, "A1", true);
    KV_ROW("KVR_HEAD", ReadView, "B", true);
    KV_ROW("KVR_HEAD", SaveBuffer, "A", false);
    KV_ROW("KVR_HEAD", Recalc, "B", false);
    // Checking conditions takes the enter right: level 1 on B is not enough, while KVR_BRA with
    // level 2 may check A.
    KV_ROW("KVR_HEAD", Check, "B", false);
    KV_ROW("KVR_HEAD", NewEntry, "B", false);
    KV_ROW("KVR_HEAD", WriteView, "A", false);
    // Comes from the SETUP flag in R_USERS, not from a level: KVR_HEAD has only level 1 and still
    // passes, KVR_BRA has level 2 and is refused.
    KV_ROW("KVR_HEAD", ChangeTemplate, "-", true);
    KV_ROW("KVR_HEAD", AddCondition, "-", true);

    // A branch with its subtree: its own and A1's figures, no one else's.
    KV_ROW("KVR_BRA", ReadBuffer, "A", true);
    KV_ROW("KVR_BRA", ReadBuffer, "A1", true);
    // A right reaches downwards only: holding A gives nothing on its parent H.
    KV_ROW("KVR_BRA", ReadBuffer, "H", false);
    KV_ROW("KVR_BRA", ReadBuffer, "B", false);
    KV_ROW("KVR_BRA", SaveBuffer, "A", true);
    KV_ROW("KVR_BRA", SaveBuffer, "B", false);
    KV_ROW("KVR_BRA", Recalc, "A", true);
    KV_ROW("KVR_BRA", Recalc, "H", false);
    KV_ROW("KVR_BRA", Check, "A", true);
    KV_ROW("KVR_BRA", Check, "B", false);
    KV_ROW("KVR_BRA", ReadView, "A", true);
    KV_ROW("KVR_BRA", ReadView, "B", false);
    KV_ROW("KVR_BRA", WriteView, "A", true);
    KV_ROW("KVR_BRA", WriteView, "B", false);
    KV_ROW("KVR_BRA", WriteTable, "A", true);
    KV_ROW("KVR_BRA", WriteTable, "B", false);
    // Allowed although the January entry of A1 is checked, because the new entry is for another
    // month and that state does not apply to it.
    KV_ROW("KVR_BRA", NewEntry, "A1", true);
    KV_ROW("KVR_BRA", NewEntry, "B", false);
    KV_ROW("KVR_BRA", DeleteEntry, "A", true);
    KV_ROW("KVR_BRA", DeleteEntry, "B", false);
    // A1's entry is checked without errors: changing it takes the approve right.
    KV_ROW("KVR_BRA", SaveBuffer, "A1", false);
    KV_ROW("KVR_BRA", DeleteEntry, "A1", false);
    KV_ROW("KVR_BRA", WriteView, "A1", false);
    // Running the check needs only the enter right, even on an entry that is already checked.
    KV_ROW("KVR_BRA", Check, "A1", true);
    // No route around the procedures.
    KV_ROW("KVR_BRA", ReadTable, "A", false);
    // Even on its own organisation a user may not set the state by plain SQL.
    KV_ROW("KVR_BRA", SetState, "A", false);
    KV_ROW("KVR_BRA", ChangeTemplate, "-", false);
    KV_ROW("KVR_BRA", AddCondition, "-", false);

    // A branch without its subtree's neighbours; carrying over reads the source.
    KV_ROW("KVR_BRB", ReadBuffer, "B", true);
    KV_ROW("KVR_BRB", ReadBuffer, "A", false);
    KV_ROW("KVR_BRB", CarryFrom, "B", true);
    // The same target as in the line above, so the missing read right on A is what decides.
    KV_ROW("KVR_BRB", CarryFrom, "A", false);

    // Approve on A1 alone.
    KV_ROW("KVR_APPR", SaveBuffer, "A1", true);
    KV_ROW("KVR_APPR", WriteView, "A1", true);
    // A right on A1 does not extend to A, the organisation above it.
    KV_ROW("KVR_APPR", ReadBuffer, "A", false);

    // Listed without organisations, or not listed at all while rights are given: nothing.
    KV_ROW("KVR_NONE", ReadBuffer, "H", false);
    KV_ROW("KVR_NONE", ReadView, "H", false);
    KV_ROW("KVR_NONE", NewEntry, "H", false);
    // KVR_OTHER can log in but has no row in R_USERS. withoutListedUsersEverythingIsAllowed shows
    // the same user with full access in a database where nobody is listed.
    KV_ROW("KVR_OTHER", ReadBuffer, "B", false);
    KV_ROW("KVR_OTHER", ChangeTemplate, "-", false);
#undef KV_ROW
}

void TestRights::actions()
{
    // Checked for each data row, since the table is built whether or not there is a server.
    if (m_server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    QFETCH(QString, user);
    QFETCH(Action, action);
    QFETCH(QString, org);
    QFETCH(bool, allowed);
    const QString why = Run(user, action, org);
    if (allowed)
        QVERIFY2(why.isEmpty(), qPrintable(why));
    else
        QVERIFY2(!why.isEmpty(), "the server allowed it");
}

// The table of actions accepts any error as a refusal. These cases make sure that the reason is
// the right one, with one case for each of read, enter, approve and setup.
void TestRights::refusalNamesOrganisationAndRight()
{
    if (m_server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    const QString read = Run(QStringLiteral("KVR_BRA"), ReadBuffer, QStringLiteral("B"));
    QVERIFY2(read.contains(QStringLiteral("Нет права \"чтение\" на организацию \"ООО Филиал Б\"")), qPrintable(read));
    QVERIFY2(read.contains(QStringLiteral("KVR_BRA")), qPrintable(read));
    // KVR_HEAD can read A, so the text must name the next right up, the one for entering.
    const QString enter = Run(QStringLiteral("KVR_HEAD"), Recalc, QStringLiteral("A"));
    QVERIFY2(enter.contains(QStringLiteral("Нет права \"ввод\" на организацию \"ООО Филиал А\"")), qPrintable(enter));
    // KVR_BRA has the enter right on A1; what it lacks is the approve right, which the checked
    // state of that entry calls for.
    const QString approve = Run(QStringLiteral("KVR_BRA"), SaveBuffer, QStringLiteral("A1"));
    QVERIFY2(approve.contains(QStringLiteral("Нет права \"утверждение\"")), qPrintable(approve));
    const QString setup = Run(QStringLiteral("KVR_BRA"), ChangeTemplate, QStringLiteral("-"));
    QVERIFY2(setup.contains(QStringLiteral("Нет права настройки шаблонов и условий")), qPrintable(setup));
}

void TestRights::consolidationSumsOnlyReadable_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("type"); // -1 owner with branches, -2 branches only, 0 PARENTREPTOBUFFER of H
    QTest::addColumn<double>("sum");
    QTest::addColumn<int>("leftOut");

    // 1000 + 100 + 10 + 1. The next row leaves out the owner's own 1000, which gives 111.
    QTest::newRow("head office, owner with branches") << QStringLiteral("KVR_HEAD") << -1 << 1111.0 << 0;
    QTest::newRow("head office, branches only") << QStringLiteral("KVR_HEAD") << -2 << 111.0 << 0;
    // 100 + 10 from A and A1. H and B cannot be read, so the sum leaves them out and reports 2
    // instead of failing.
    QTest::newRow("branch A, owner with branches") << QStringLiteral("KVR_BRA") << -1 << 110.0 << 2;
    // Only B's 1 is readable, although the sum is asked for H; H, A and A1 make up the 3 left out.
    QTest::newRow("branch B, one organisation") << QStringLiteral("KVR_BRB") << 0 << 1.0 << 3;
    QTest::newRow("administrator") << QStringLiteral("SYSDBA") << 0 << 1111.0 << 0;
}

void TestRights::consolidationSumsOnlyReadable()
{
    if (m_server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    QFETCH(QString, user);
    QFETCH(int, type);
    QFETCH(double, sum);
    QFETCH(int, leftOut);
    // The same connection runs the procedure and reads the result, because no other connection can
    // see these rows.
    std::shared_ptr<fb::Attachment> att = As(user);
    QVariantList out;
    int dataId = 0;
    const int owner = m_org.value(QStringLiteral("H"));
    KV_DB(out = type == 0 ? proc::ExecRow(att, QStringLiteral("EXECUTE PROCEDURE PARENTREPTOBUFFER(?, ?, ?)"),
                                          {owner, m_t.RepId, m_period})
                          : proc::ExecRow(att, QStringLiteral("EXECUTE PROCEDURE SUMREPTOBUFFER(?, ?, ?, ?)"),
                                          {type, owner, m_t.RepId, m_period}));
    // A sum belongs to no single entry, so it is stored under a negative key: the owner's for
    // PARENTREPTOBUFFER, the template's for SUMREPTOBUFFER.
    dataId = type == 0 ? -owner : -m_t.RepId;
    QCOMPARE(out.value(0).toInt(), leftOut);
    QList<QVariantList> rows;
    KV_DB(rows = proc::RowsOn(att, QStringLiteral("SELECT COL1 FROM REPBUFFER WHERE DATAID = ? AND \"ROW\" = ?"),
                              {dataId, m_t.RowIds.value(0)}));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(0).toDouble(), sum);
}

void TestRights::rowDetailShowsOnlyReadable()
{
    if (m_server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    std::shared_ptr<fb::Attachment> att = As(QStringLiteral("KVR_BRA"));
    QVariantList out;
    // Spreads one template row over the organisations: in the result the "ROW" column holds a
    // company key, and the rows lie under minus ten times the template key.
    KV_DB(out = proc::ExecRow(att, QStringLiteral("EXECUTE PROCEDURE REPROWTOBUFFER(?, ?, ?)"),
                              {m_t.RepId, m_period, m_t.RowIds.value(0)}));
    // H and B are the two organisations left out.
    QCOMPARE(out.value(0).toInt(), 2);
    QList<QVariantList> rows;
    KV_DB(rows = proc::RowsOn(att, QStringLiteral("SELECT \"ROW\", COL1 FROM REPBUFFER WHERE DATAID = ? ORDER BY COL1"),
                              {-10 * m_t.RepId}));
    // Sorted by figure, so A1 with 10 comes before A with 100.
    const QList<QVariantList> expected = {{m_org.value(QStringLiteral("A1")), 10.0},
                                          {m_org.value(QStringLiteral("A")), 100.0}};
    QCOMPARE(rows, expected);
}

void TestRights::myRightsListsLevels()
{
    if (m_server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    QList<QVariantList> rows;
    KV_DB(rows = proc::RowsOn(As(QStringLiteral("KVR_BRA")),
                              QStringLiteral("SELECT COMPID, RIGHTLEVEL, BOUND, SETUP FROM RP_MYRIGHTS ORDER BY COMPID")));
    QHash<int, int> levels;
    for (const QVariantList &r : rows) {
        levels.insert(r.value(0).toInt(), r.value(1).toInt());
        // BOUND is 1 where rights limit the user, as they do here; for SYSDBA and on the embedded
        // engine it is 0.
        QCOMPARE(r.value(2).toInt(), 1);
        QCOMPARE(r.value(3).toInt(), 0);
    }
    // value() also gives 0 for a company that is absent, so this holds whether the view lists H
    // with level 0 or leaves it out.
    QCOMPARE(levels.value(m_org.value(QStringLiteral("H"))), 0);
    QCOMPARE(levels.value(m_org.value(QStringLiteral("A"))), 2);
    QCOMPARE(levels.value(m_org.value(QStringLiteral("A1"))), 2);
    QCOMPARE(levels.value(m_org.value(QStringLiteral("B"))), 0);
    KV_DB(rows = proc::RowsOn(As(QStringLiteral("SYSDBA")), QStringLiteral("SELECT MIN(RIGHTLEVEL), MIN(BOUND), MIN(SETUP) FROM RP_MYRIGHTS")));
    // The minimum level being 3 means that SYSDBA has the highest right on every organisation
    // listed, not just on some.
    QCOMPARE(rows.first(), (QVariantList{3, 0, 1}));
}

void TestRights::withoutListedUsersEverythingIsAllowed()
{
    if (m_server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    // A server database nobody was given rights on works for every user as before.
    TTestDatabase db(TTestDatabase::SchemaOnly, m_server, m_sysdbaPassword);
    // This second database is separate from m_db and has no rows in R_USERS. It is removed when
    // the function ends.
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    TTestData d(db);
    int b = 0, p = 0, e = 0;
    TTestTemplate t;
    KV_DB(b = d.Owner(QStringLiteral("Головная")));
    KV_DB(p = d.Month(2026, 1));
    KV_DB(t = d.Template(TTemplateDef()));
    KV_DB(e = d.FilledEntry(b, t, p, 1));
    std::shared_ptr<fb::Attachment> att;
    // Works because initTestCase created the user on the server, not inside m_db.
    KV_DB(att = db.ConnectAs(QStringLiteral("KVR_OTHER"), QLatin1String(kPassword)));
    KV_DB(proc::RowsOn(att, QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {e}));
    KV_DB(proc::RowsOn(att, QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {e}));
    KV_DB(proc::RowsOn(att, QStringLiteral("UPDATE V_REPDATA SET COL1 = 5 WHERE DATAID = ?"), {e}));
    KV_DB(proc::RowsOn(att, QStringLiteral("UPDATE REPORT SET NAME = 'Другая' WHERE REPID = ?"), {t.RepId}));
    // An update through the view raises no error when it changes nothing, so the stored figure is
    // read back: 5 in place of the original 1 proves that it took effect.
    QCOMPARE(proc::Stored(db, e, t.RowIds.value(0), 1).toDouble(), 5.0);
}

void TestRights::embeddedIgnoresRights()
{
    // The embedded engine checks no password: rights given in the file bind nobody there.
    TTestDatabase db;
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    TTestData d(db);
    int b = 0, p = 0, e = 0;
    TTestTemplate t;
    KV_DB(b = d.Owner(QStringLiteral("Головная")));
    KV_DB(p = d.Month(2026, 1));
    KV_DB(t = d.Template(TTemplateDef()));
    KV_DB(e = d.FilledEntry(b, t, p, 1));
    // On the server, a user listed without any organisation is refused everything, as the KVR_NONE
    // rows of actions_data show. Here the same listing must have no effect.
    KV_DB(db.Exec(QStringLiteral("INSERT INTO R_USERS (USERNAME) VALUES ('KVR_NONE')")));
    std::shared_ptr<fb::Attachment> att;
    KV_DB(att = db.ConnectAs(QStringLiteral("KVR_NONE"), QString()));
    KV_DB(proc::RowsOn(att, QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {e}));
    KV_DB(proc::RowsOn(att, QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {e}));
    QList<QVariantList> rows;
    KV_DB(rows = proc::RowsOn(att, QStringLiteral("SELECT MIN(RIGHTLEVEL), MAX(BOUND) FROM RP_MYRIGHTS")));
    // The lowest level is 3 and the highest BOUND is 0, so the user has full rights on every
    // organisation and is limited on none.
    QCOMPARE(rows.first(), (QVariantList{3, 0}));
}

QTEST_GUILESS_MAIN(TestRights)
#include "tst_rights.moc"
