// Users and rights on a Firebird server: what each user may do with the figures, entries and
// templates of each organisation, through the server procedures and through plain SQL, and
// what a consolidation sums for them. Needs the private test server (KV_TEST_SERVER); the
// embedded case runs without it.

#include "ProcTestUtil.h"

#include <QTest>

#include <memory>

namespace {

// One value per way of touching the database, each performed by its own case in Run. KV_ROW turns
// the enumerator's name into part of the test row's name, so renaming a value also renames its
// rows in the results. A new value needs a case in Run: the switch has no default, and an action
// it does not know would run nothing and come back as allowed.
enum Action {
    ReadBuffer,     // RepToBuffer
    SaveBuffer,     // RepFromBuffer of a changed work-table row
    Recalc,         // RECALCREPORT
    Check,          // CheckRepCond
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
    SumCond,        // SUMREPCOND of a cell of the entry
    RealReport,     // GETREALREPORT of the organisation
    MarkWritten,    // RP_MARKWRITTEN of the entry
    FloatInsert,    // INSERT INTO V_REPFLOATROWDATA
    FloatUpdate,    // UPDATE V_REPFLOATROWDATA
    FloatDelete,    // DELETE FROM V_REPFLOATROWDATA
    EditCompany,    // UPDATE COMPANY of the organisation
    AddCompany,     // INSERT INTO COMPANY below the organisation
    AddPeriod,      // INSERT INTO PERIOD
    SetWorkPeriod,  // UPDATE MODULE
    AddUnit,        // INSERT INTO UNIT
    SetOwner,       // UPDATE CONFIG
    AddTemplateGroup, // INSERT INTO REPGROUP
};

// Shared by the KVR_ accounts: initTestCase sets it and As logs in with it. It is pasted into a
// quoted SQL literal there, so it must not contain an apostrophe.
const char *const kPassword = "Kv-rights-1";

} // namespace

// Lets QTest::addColumn and QFETCH carry an Action inside a QVariant. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace and before the first use of the type
// as a column.
Q_DECLARE_METATYPE(Action)

class TestRights : public QObject
{
    Q_OBJECT

private slots:
    // Builds one set of organisations, entries, accounts and rights for all the server tests.
    // Since they share it, each test has to leave it as it was: Run rolls back, and the tests that
    // commit undo their changes themselves.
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
    void conditionChangeMarksOnlyWhatTheUserMayEnter_data();
    void conditionChangeMarksOnlyWhatTheUserMayEnter();
    void foreignObjectsGetNoGrants();

private:
    // Connects as the given account. SYSDBA gets the password from the environment, any other name
    // gets kPassword.
    std::shared_ptr<fb::Attachment> As(const QString &user) const;
    // Runs the action as `user` on the entry of organisation `org` in a transaction that is
    // rolled back. Returns an empty text when the server did it, else why not.
    QString Run(const QString &user, Action action, const QString &org);

    // Owner H with branches A (A1 below it) and B; one entry of m_t per organisation in
    // m_period (row 0, column 1: H 1000, A 100, A1 10, B 1); A1's entry is checked ("1").
    // Users: KVR_HEAD reads H with its subtree and sets up templates; KVR_BRA enters A with
    // its subtree; KVR_BRB enters B alone; KVR_APPR approves A1; KVR_NONE is listed with no
    // organisation; KVR_DICT keeps the dictionaries and reads B; KVR_ANOSUB enters A without
    // its subtree; KVR_SETA sets up templates and enters A with its subtree. Every entry has a
    // floating row 1.
    std::unique_ptr<TTestDatabase> m_db;
    // An empty m_server means there is no test server. m_db is then never created, so each test
    // that uses it has to skip first.
    QString m_server, m_sysdbaPassword;
    // Short key (H, A, A1, B) to the organisation's id. A key that is not there, such as the "-"
    // of actions that concern no organisation, reads as 0 through value().
    QHash<QString, int> m_org;
    // The same keys to the DATAID of the organisation's entry in m_period.
    QHash<QString, int> m_entry;
    TTestTemplate m_t;
    int m_period = 0;
    // February 2026. It holds m_ownEntry and is also the period that SetWorkPeriod switches to.
    int m_newPeriod = 0;
    int m_entryPeriod = 0; // a period without entries, for new ones
    int m_ownEntry = 0; // an entry of B in m_newPeriod, the target of carrying over
};

// The steps depend on each other: an organisation needs the id of the one above it, entries need
// organisations, template and period, and rights need the organisation ids. Failing checks here
// stop the fixture, while a missing server only ends the method early.
void TestRights::initTestCase()
{
    m_server = qEnvironmentVariable("KV_TEST_SERVER");
    m_sysdbaPassword = qEnvironmentVariable("KV_TEST_SERVER_PASSWORD");
    // A plain return instead of a skip or a failure, so that the embedded case still runs. The
    // other tests skip themselves on the same condition.
    if (m_server.isEmpty())
        return;
    m_db = std::make_unique<TTestDatabase>(TTestDatabase::SchemaOnly, m_server, m_sysdbaPassword);
    QVERIFY2(m_db->IsValid(), qPrintable(m_db->ErrorText()));
    TTestData d(*m_db);
    // Three separate months: January has the filled entries, February the target for carrying
    // over, March stays empty so that NewEntry cannot meet an existing entry of the same
    // organisation and template.
    KV_DB(m_period = d.Month(2026, 1));
    KV_DB(m_newPeriod = d.Month(2026, 2));
    KV_DB(m_entryPeriod = d.Month(2026, 3));
    // The names return in the expected refusal texts, there with "ООО" in front, for example "ООО
    // Филиал Б". Renaming an organisation here means changing those texts too.
    KV_DB(m_org[QStringLiteral("H")] = d.Owner(QStringLiteral("Головная")));
    KV_DB(m_org[QStringLiteral("A")] = d.Company(QStringLiteral("Филиал А"), m_org.value(QStringLiteral("H"))));
    KV_DB(m_org[QStringLiteral("A1")] = d.Company(QStringLiteral("Участок А1"), m_org.value(QStringLiteral("A"))));
    KV_DB(m_org[QStringLiteral("B")] = d.Company(QStringLiteral("Филиал Б"), m_org.value(QStringLiteral("H"))));
    TTemplateDef def;
    def.Rows = 2;
    KV_DB(m_t = d.Template(def));
    // Each organisation has its own decimal place, so a sum shows at once which entries went into
    // it: 1111 is all four, 111 leaves out H, 110 is A with A1, and 1 is B alone.
    const QList<QPair<QString, double>> bases = {
        {QStringLiteral("H"), 1000}, {QStringLiteral("A"), 100}, {QStringLiteral("A1"), 10}, {QStringLiteral("B"), 1}};
    for (const auto &[org, base] : bases) {
        // A1 alone starts in state "1", the others in "N". The rows that expect "enter" to be too
        // little for changing A1 rest on this difference.
        KV_DB(m_entry[org] = d.FilledEntry(m_org.value(org), m_t, m_period, base,
                                          org == QLatin1String("A1") ? QStringLiteral("1") : QStringLiteral("N")));
    }
    // An entry without figures. Carrying over writes into it, and as it belongs to B, KVR_BRB has
    // the right on the target, leaving only the right on the source to decide.
    KV_DB(m_ownEntry = d.Entry(m_org.value(QStringLiteral("B")), m_t.RepId, m_newPeriod));

    // Row number 1 is the one that FloatUpdate and FloatDelete look for. FloatInsert uses 0 and so
    // does not touch it.
    for (const auto &[org, base] : bases)
        KV_DB(m_db->Exec(QStringLiteral("INSERT INTO REPFLOATROWDATA (DATAID, ROWNUM, NAME, COL1) VALUES (?, 1, 'Строка', ?)"),
                         {m_entry.value(org), base}));

    // KVR_OTHER has to stay last, because the list of registered users below is made by cutting
    // off the last name.
    const QStringList users = {QStringLiteral("KVR_HEAD"), QStringLiteral("KVR_BRA"),   QStringLiteral("KVR_BRB"),
                               QStringLiteral("KVR_APPR"), QStringLiteral("KVR_NONE"),  QStringLiteral("KVR_DICT"),
                               QStringLiteral("KVR_ANOSUB"), QStringLiteral("KVR_SETA"), QStringLiteral("KVR_OTHER")};
    // Accounts belong to the server and not to this database, so they may still be there from an
    // earlier run. OR ALTER accepts that and sets the password again. The statement takes no
    // parameters for the name and the password, hence the text substitution.
    for (const QString &u : users)
        KV_DB(m_db->Exec(QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2' USING PLUGIN Srp").arg(u, QLatin1String(kPassword))));
    // Eight of the nine names. KVR_OTHER can log in but has no line in R_USERS, which is the "not
    // listed at all" case.
    const QStringList listed = users.mid(0, users.size() - 1);
    for (const QString &u : listed) {
        // SETUP and DICT are given separately from the rights on organisations. KVR_HEAD and
        // KVR_SETA both have SETUP and differ in their level on A1 (1 against 2), which is what
        // the condition tests compare.
        const bool setup = u == QLatin1String("KVR_HEAD") || u == QLatin1String("KVR_SETA");
        KV_DB(m_db->Exec(QStringLiteral("INSERT INTO R_USERS (USERNAME, SETUP, DICT) VALUES (?, ?, ?)"),
                         {u, setup ? QStringLiteral("1") : QStringLiteral("0"),
                          u == QLatin1String("KVR_DICT") ? QStringLiteral("1") : QStringLiteral("0")}));
    }
    // One line of R_RIGHTS. The levels are 1 read, 2 enter, 3 approve, a higher one including the
    // lower. With subtree the right also covers the organisations below: KVR_BRA's line on A
    // reaches A1, KVR_ANOSUB's does not.
    const auto grant = [&](const QString &user, const QString &org, bool subtree, int level) {
        KV_DB(m_db->Exec(QStringLiteral("INSERT INTO R_RIGHTS (USERNAME, BRANCH, SUBTREE, RIGHTLEVEL) VALUES (?, ?, ?, ?)"),
                         {user, m_org.value(org), subtree ? QStringLiteral("1") : QStringLiteral("0"), level}));
    };
    grant(QStringLiteral("KVR_HEAD"), QStringLiteral("H"), true, 1);
    grant(QStringLiteral("KVR_BRA"), QStringLiteral("A"), true, 2);
    grant(QStringLiteral("KVR_BRB"), QStringLiteral("B"), false, 2);
    grant(QStringLiteral("KVR_APPR"), QStringLiteral("A1"), false, 3);
    grant(QStringLiteral("KVR_DICT"), QStringLiteral("B"), false, 1);
    grant(QStringLiteral("KVR_ANOSUB"), QStringLiteral("A"), false, 2);
    grant(QStringLiteral("KVR_SETA"), QStringLiteral("A"), true, 2);
}

void TestRights::cleanupTestCase()
{
    // Lets go of the database before the test object itself is destroyed. Without a server the
    // pointer is already null and this does nothing.
    m_db.reset();
}

std::shared_ptr<fb::Attachment> TestRights::As(const QString &user) const
{
    if (user == QLatin1String("SYSDBA"))
        return m_db->ConnectAs(user, m_sysdbaPassword);
    return m_db->ConnectAs(user, QLatin1String(kPassword));
}

// Tries one action and turns the outcome into text: empty for done, otherwise the reason. A
// refusal comes in two forms, an exception from the server or a statement that succeeds but finds
// no row the user may see or change, and the second needs a check in the case itself.
QString TestRights::Run(const QString &user, Action action, const QString &org)
{
    // For "-" this is 0. The actions used with "-" do not read it.
    const int e = m_entry.value(org);
    const int row0 = m_t.RowIds.value(0);
    // Connecting stays outside the try block on purpose of the result: a failed login leaves Run
    // as an exception and is not mistaken for the refusal that a row with allowed = false expects.
    std::shared_ptr<fb::Attachment> att = As(user);
    fb::Transaction tr(att);
    // Runs one statement in the shared transaction and returns its rows. A select is fetched to
    // the end; EXECUTE PROCEDURE and RETURNING deliver at most one row, read without fetch;
    // anything else gives an empty list. The full fetch matters for CHECKREPCOND: a selectable
    // procedure runs while its rows are fetched, so an error may only come up then.
    const auto exec = [&](const QString &sql, const QVariantList &params = {}) {
        fb::Statement st(tr, sql);
        for (int i = 0; i < params.size(); ++i)
            st.setParam(i, params.at(i));
        st.execute();
        QList<QVariantList> rows;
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
        // The three tests cover no row at all, a row without columns and a null first column.
        // Statements checked this way return DATAID, which is filled whenever a row was really
        // changed.
        return !rows.isEmpty() && !rows.first().isEmpty() && !rows.first().first().isNull();
    };
    // Any exception from the action counts as a refusal, whatever its cause. That the cause is the
    // missing right is checked by text in refusalNamesOrganisationAndRight.
    try {
        switch (action) {
        case ReadBuffer:
            exec(QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {e});
            break;
        // Two steps in one transaction: a changed row is put into the work table, then the
        // procedure takes it over into the entry. A refusal at either step counts.
        case SaveBuffer:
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
        // The organisation under test is the source, the target is always B's February entry. For
        // KVR_BRB, source B succeeds and source A fails, though the target is the same.
        case CarryFrom:
            exec(QStringLiteral("EXECUTE PROCEDURE COPYREPDATA(?, NULL, NULL, ?, NULL, NULL)"), {e, m_ownEntry});
            break;
        case ReadView:
            // The view hides figures without an error, so a count of 0 is the refusal here.
            // COUNT(*) always gives exactly one row, which makes the two first() calls valid.
            if (exec(QStringLiteral("SELECT COUNT(*) FROM V_REPDATA WHERE DATAID = ?"), {e}).first().first().toInt() == 0)
                return QStringLiteral("the view shows no figures");
            break;
        case ReadTable:
            // The count itself is not looked at: the table either may be selected from or the
            // server raises an error.
            exec(QStringLiteral("SELECT COUNT(*) FROM REPDATA WHERE DATAID = ?"), {e});
            break;
        case WriteView:
            // An update that meets no visible row succeeds without changing anything. RETURNING
            // tells that apart from a real change.
            if (!changed(exec(QStringLiteral("UPDATE V_REPDATA SET COL1 = 7 WHERE DATAID = ? AND \"ROW\" = ? RETURNING DATAID"),
                              {e, row0})))
                return QStringLiteral("no row changed");
            break;
        case WriteTable:
            // Clears the entry's rows first, so that the insert below does not collide with the
            // figure already stored for the same row.
            exec(QStringLiteral("DELETE FROM V_REPDATA WHERE DATAID = ?"), {e});
            exec(QStringLiteral("INSERT INTO REPDATA (DATAID, \"ROW\", COL1) VALUES (?, ?, 7)"), {e, row0});
            break;
        case NewEntry:
            // March has no entries, so a failure cannot come from an entry that is already there.
            exec(QStringLiteral("INSERT INTO REPORTLIST (DATAID, BRANCH, PERIOD, REPORT) VALUES (1, ?, ?, ?)"),
                 {m_org.value(org), m_entryPeriod, m_t.RepId});
            break;
        case DeleteEntry:
            if (!changed(exec(QStringLiteral("DELETE FROM REPORTLIST WHERE DATAID = ? RETURNING DATAID"), {e})))
                return QStringLiteral("no row deleted");
            break;
        case SetState:
            // No look at the number of rows: a user who may not set the state is expected to get
            // an error, not a silent miss.
            exec(QStringLiteral("UPDATE REPORTLIST SET STATUS = 'E' WHERE DATAID = ?"), {e});
            break;
        case ChangeTemplate:
            exec(QStringLiteral("UPDATE REPORT SET NAME = 'Другая форма' WHERE REPID = ?"), {m_t.RepId});
            break;
        case AddCondition:
            // An enabled condition on the first row, with a date before all the periods of the
            // test. Adding it touches the entries of the template as well, which is why the right
            // to enter for A1 plays a part.
            exec(QStringLiteral("INSERT INTO REPCONDITION (RCONDID, MAINROW, CONDITION, CALCULATE, ENABLED, REPORT, DATE1) "
                                "VALUES (1, ?, 'G', '0', '1', ?, DATE '2025-01-01')"),
                 {row0, m_t.RepId});
            break;
        case SumCond:
            exec(QStringLiteral("EXECUTE PROCEDURE SUMREPCOND(?, ?, 1)"), {e, row0});
            break;
        case RealReport:
            exec(QStringLiteral("EXECUTE PROCEDURE GETREALREPORT(?, ?, ?, 0)"), {m_org.value(org), m_t.RepId, m_period});
            break;
        case MarkWritten:
            exec(QStringLiteral("EXECUTE PROCEDURE RP_MARKWRITTEN(?)"), {e});
            break;
        case FloatInsert:
            exec(QStringLiteral("INSERT INTO V_REPFLOATROWDATA (DATAID, ROWNUM, NAME, COL1) VALUES (?, 0, 'Новая', 3)"), {e});
            break;
        case FloatUpdate:
            // Row 1 was stored for each of the four entries in initTestCase, so "no row changed"
            // means the user could not reach it, not that it is missing.
            if (!changed(exec(QStringLiteral("UPDATE V_REPFLOATROWDATA SET COL1 = 7 WHERE DATAID = ? AND ROWNUM = 1 "
                                             "RETURNING DATAID"),
                              {e})))
                return QStringLiteral("no row changed");
            break;
        case FloatDelete:
            if (!changed(exec(QStringLiteral("DELETE FROM V_REPFLOATROWDATA WHERE DATAID = ? AND ROWNUM = 1 RETURNING DATAID"),
                              {e})))
                return QStringLiteral("no row deleted");
            break;
        case EditCompany:
            exec(QStringLiteral("UPDATE COMPANY SET INN = '7700000001' WHERE COMPID = ?"), {m_org.value(org)});
            break;
        case AddCompany:
            exec(QStringLiteral("INSERT INTO COMPANY (COMPID, NAME, HIGHER) VALUES (1, 'Новый участок', ?)"),
                 {m_org.value(org)});
            break;
        case AddPeriod:
            exec(QStringLiteral("INSERT INTO PERIOD (PERID, NAME, NAME1, REPDATE1, REPDATE2) "
                                "VALUES (1, 'Апрель', 'апрель', DATE '2026-04-01', DATE '2026-04-30')"));
            break;
        case SetWorkPeriod:
            exec(QStringLiteral("UPDATE MODULE SET PERIOD = ? WHERE MODID = 'R'"), {m_newPeriod});
            break;
        case AddUnit:
            exec(QStringLiteral("INSERT INTO UNIT (UNITID, SHORTNAME, FULLNAME) VALUES (1, 'т', 'тонна')"));
            break;
        case SetOwner:
            exec(QStringLiteral("UPDATE CONFIG SET OWNER = ?"), {m_org.value(org)});
            break;
        case AddTemplateGroup:
            exec(QStringLiteral("INSERT INTO REPGROUP (GROUPID, NAME) VALUES (0, 'Годовые')"));
            break;
        }
    } catch (const std::exception &ex) {
        const QString text = TTestDatabase::Describe(ex);
        // An empty text would mean success to the caller, so an exception without a description
        // still has to yield some word.
        return text.isEmpty() ? QStringLiteral("refused") : text;
    }
    // Undoes the action, so the rows of the table do not depend on their order: after KVR_BRA
    // deletes A's entry, the next row finds it again. The failure paths leave before this line and
    // end the transaction with the object.
    tr.rollback();
    return QString();
}

// One row per user, action and organisation. The rows come in pairs where possible, the same
// action allowed in one place and refused in another, so that neither a server that allows
// everything nor one that refuses everything could pass.
void TestRights::actions_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("org");
    QTest::addColumn<bool>("allowed");

    // The row's name is made of user, action and organisation, for example "KVR_BRA SaveBuffer B",
    // so each combination should be listed once.
    const auto row = [](const char *user, Action action, const char *actionName, const char *org, bool allowed) {
        QTest::addRow("%s %s %s", user, actionName, org)
            << QString::fromLatin1(user) << action << QString::fromLatin1(org) << allowed;
    };
// #action supplies the enumerator's name as text, which an enum value cannot give at run time.
#define KV_ROW(user, action, org, allowed) row(user, action, #action, org, allowed)
    // The administrator does everything, the state included.
    KV_ROW("SYSDBA", ReadBuffer, "B", true);
    KV_ROW("SYSDBA", ReadTable, "B", true);
    KV_ROW("SYSDBA", SetState, "B", true);
    KV_ROW("SYSDBA", SaveBuffer, "A1", true);
    KV_ROW("SYSDBA", ChangeTemplate, "-", true);

    // The head office reads everything below it, changes nothing of the figures, sets up.
    KV_ROW("KVR_HEAD", ReadBuffer, "H", true);
    // A1 lies two levels below H, so this needs the subtree to be followed all the way down and
    // not just to the direct branches.
    KV_ROW("KVR_HEAD", ReadBuffer, "A1", true);
    KV_ROW("KVR_HEAD", ReadView, "B", true);
    KV_ROW("KVR_HEAD", SaveBuffer, "A", false);
    KV_ROW("KVR_HEAD", Recalc, "B", false);
    // Checking takes the right to enter: level 1 is not enough here, while level 2 is enough for
    // KVR_BRA below, even on A1, whose entry that user may not change.
    KV_ROW("KVR_HEAD", Check, "B", false);
    KV_ROW("KVR_HEAD", NewEntry, "B", false);
    KV_ROW("KVR_HEAD", WriteView, "A", false);
    KV_ROW("KVR_HEAD", ChangeTemplate, "-", true);
    // A1's entry is checked and the head office may not enter for it (see the condition test).
    KV_ROW("KVR_HEAD", AddCondition, "-", false);
    KV_ROW("KVR_SETA", AddCondition, "-", true);

    // A branch with its subtree: its own and A1's figures, no one else's.
    KV_ROW("KVR_BRA", ReadBuffer, "A", true);
    KV_ROW("KVR_BRA", ReadBuffer, "A1", true);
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
    // Allowed although A1's January entry is checked: that state protects the entry itself, not
    // the organisation, and the new entry is in March.
    KV_ROW("KVR_BRA", NewEntry, "A1", true);
    KV_ROW("KVR_BRA", NewEntry, "B", false);
    KV_ROW("KVR_BRA", DeleteEntry, "A", true);
    KV_ROW("KVR_BRA", DeleteEntry, "B", false);
    // A1's entry is checked without errors: changing it takes the approve right.
    KV_ROW("KVR_BRA", SaveBuffer, "A1", false);
    KV_ROW("KVR_BRA", DeleteEntry, "A1", false);
    KV_ROW("KVR_BRA", WriteView, "A1", false);
    KV_ROW("KVR_BRA", Check, "A1", true);
    // No route around the procedures.
    KV_ROW("KVR_BRA", ReadTable, "A", false);
    KV_ROW("KVR_BRA", SetState, "A", false);
    KV_ROW("KVR_BRA", ChangeTemplate, "-", false);
    KV_ROW("KVR_BRA", AddCondition, "-", false);

    // A branch without its subtree's neighbours; carrying over reads the source.
    KV_ROW("KVR_BRB", ReadBuffer, "B", true);
    KV_ROW("KVR_BRB", ReadBuffer, "A", false);
    KV_ROW("KVR_BRB", CarryFrom, "B", true);
    KV_ROW("KVR_BRB", CarryFrom, "A", false);

    // Approve on A1 alone.
    KV_ROW("KVR_APPR", SaveBuffer, "A1", true);
    KV_ROW("KVR_APPR", WriteView, "A1", true);
    // Rights do not spread upwards: approve on A1 gives not even reading on A above it.
    KV_ROW("KVR_APPR", ReadBuffer, "A", false);

    // Listed without organisations, or not listed at all while rights are given: nothing.
    KV_ROW("KVR_NONE", ReadBuffer, "H", false);
    KV_ROW("KVR_NONE", ReadView, "H", false);
    KV_ROW("KVR_NONE", NewEntry, "H", false);
    KV_ROW("KVR_OTHER", ReadBuffer, "B", false);
    KV_ROW("KVR_OTHER", ChangeTemplate, "-", false);

    // Every procedure that checks rights, each way.
    KV_ROW("KVR_BRA", SumCond, "A1", true);
    KV_ROW("KVR_BRA", SumCond, "B", false);
    KV_ROW("KVR_BRA", RealReport, "A", true);
    KV_ROW("KVR_BRA", RealReport, "H", false);
    KV_ROW("KVR_BRA", MarkWritten, "A", true);
    // Marking counts as changing the entry, so on the checked A1 it takes approve: KVR_BRA with
    // level 2 is refused and KVR_APPR with level 3 is not.
    KV_ROW("KVR_BRA", MarkWritten, "A1", false);
    KV_ROW("KVR_HEAD", MarkWritten, "A", false);
    KV_ROW("KVR_APPR", MarkWritten, "A1", true);

    // Floating rows through their view.
    KV_ROW("KVR_BRA", FloatInsert, "A", true);
    KV_ROW("KVR_BRA", FloatInsert, "B", false);
    KV_ROW("KVR_BRA", FloatUpdate, "A", true);
    KV_ROW("KVR_BRA", FloatUpdate, "B", false);
    KV_ROW("KVR_BRA", FloatUpdate, "A1", false);
    KV_ROW("KVR_APPR", FloatUpdate, "A1", true);
    KV_ROW("KVR_BRA", FloatDelete, "A", true);
    KV_ROW("KVR_BRA", FloatDelete, "B", false);
    KV_ROW("KVR_HEAD", FloatInsert, "H", false);
    KV_ROW("KVR_HEAD", FloatDelete, "A", false);

    // A right without the subtree on an organisation that has branches: not its branches.
    KV_ROW("KVR_ANOSUB", ReadBuffer, "A", true);
    KV_ROW("KVR_ANOSUB", SaveBuffer, "A", true);
    // The counterpart of KVR_BRA, which has the same level on A but with the subtree and so reads
    // A1.
    KV_ROW("KVR_ANOSUB", ReadBuffer, "A1", false);
    KV_ROW("KVR_ANOSUB", ReadView, "A1", false);
    KV_ROW("KVR_ANOSUB", NewEntry, "A1", false);

    // The dictionaries: the right of their own, whatever the rights on organisations.
    KV_ROW("SYSDBA", EditCompany, "B", true);
    KV_ROW("SYSDBA", AddPeriod, "-", true);
    // KVR_DICT has only a read right on B, so editing A shows that the dictionary right does not
    // look at organisations. The other direction is SaveBuffer on B: keeping dictionaries does not
    // allow entering figures.
    KV_ROW("KVR_DICT", EditCompany, "A", true);
    KV_ROW("KVR_DICT", AddCompany, "A", true);
    KV_ROW("KVR_DICT", AddPeriod, "-", true);
    KV_ROW("KVR_DICT", SetWorkPeriod, "-", true);
    KV_ROW("KVR_DICT", AddUnit, "-", true);
    KV_ROW("KVR_DICT", SetOwner, "B", true);
    KV_ROW("KVR_DICT", SaveBuffer, "B", false);
    KV_ROW("KVR_HEAD", EditCompany, "H", false);
    KV_ROW("KVR_HEAD", AddPeriod, "-", false);
    KV_ROW("KVR_BRA", EditCompany, "A", false);
    KV_ROW("KVR_BRA", AddCompany, "A", false);
    KV_ROW("KVR_BRA", SetWorkPeriod, "-", false);
    KV_ROW("KVR_BRA", AddUnit, "-", false);
    KV_ROW("KVR_BRA", SetOwner, "A", false);
    KV_ROW("KVR_NONE", AddPeriod, "-", false);
    KV_ROW("KVR_OTHER", EditCompany, "B", false);

    // The groups of templates are part of the setup.
    KV_ROW("SYSDBA", AddTemplateGroup, "-", true);
    KV_ROW("KVR_HEAD", AddTemplateGroup, "-", true);
    KV_ROW("KVR_BRA", AddTemplateGroup, "-", false);
    KV_ROW("KVR_DICT", AddTemplateGroup, "-", false);
#undef KV_ROW
}

// The data rows are gone through even without a server; each of them then skips here, before Run
// could use the missing m_db.
void TestRights::actions()
{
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

// Makes sure that a refusal is for the expected reason, which the yes or no of actions() does not
// show. The words чтение, ввод and утверждение stand for levels 1, 2 and 3. Setup and dictionaries
// have texts of their own that name no organisation.
void TestRights::refusalNamesOrganisationAndRight()
{
    if (m_server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    const QString read = Run(QStringLiteral("KVR_BRA"), ReadBuffer, QStringLiteral("B"));
    QVERIFY2(read.contains(QStringLiteral("Нет права \"чтение\" на организацию \"ООО Филиал Б\"")), qPrintable(read));
    QVERIFY2(read.contains(QStringLiteral("KVR_BRA")), qPrintable(read));
    const QString enter = Run(QStringLiteral("KVR_HEAD"), Recalc, QStringLiteral("A"));
    QVERIFY2(enter.contains(QStringLiteral("Нет права \"ввод\" на организацию \"ООО Филиал А\"")), qPrintable(enter));
    // KVR_BRA has level 2 on A1, so the text has to ask for the next level, because the entry is
    // checked, and not for "ввод".
    const QString approve = Run(QStringLiteral("KVR_BRA"), SaveBuffer, QStringLiteral("A1"));
    QVERIFY2(approve.contains(QStringLiteral("Нет права \"утверждение\"")), qPrintable(approve));
    const QString setup = Run(QStringLiteral("KVR_BRA"), ChangeTemplate, QStringLiteral("-"));
    QVERIFY2(setup.contains(QStringLiteral("Нет права настройки шаблонов и условий")), qPrintable(setup));
    const QString dict = Run(QStringLiteral("KVR_BRA"), AddUnit, QStringLiteral("-"));
    QVERIFY2(dict.contains(QStringLiteral("Нет права ведения справочников")), qPrintable(dict));
    QVERIFY2(dict.contains(QStringLiteral("KVR_BRA")), qPrintable(dict));
}

void TestRights::consolidationSumsOnlyReadable_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("type"); // -1 owner with branches, -2 branches only, 0 PARENTREPTOBUFFER of H
    QTest::addColumn<double>("sum");
    QTest::addColumn<int>("leftOut");

    // Worked out from the bases: KVR_HEAD reads all four, 1000 + 100 + 10 + 1 = 1111, and without
    // the owner 111. KVR_BRA gets 100 + 10 = 110 with H and B left out, KVR_BRB only its 1 with
    // the three others left out. In the "branches only" row H is not part of the sum and is not
    // counted as left out either.
    QTest::newRow("head office, owner with branches") << QStringLiteral("KVR_HEAD") << -1 << 1111.0 << 0;
    QTest::newRow("head office, branches only") << QStringLiteral("KVR_HEAD") << -2 << 111.0 << 0;
    QTest::newRow("branch A, owner with branches") << QStringLiteral("KVR_BRA") << -1 << 110.0 << 2;
    QTest::newRow("branch B, one organisation") << QStringLiteral("KVR_BRB") << 0 << 1.0 << 3;
    QTest::newRow("administrator") << QStringLiteral("SYSDBA") << 0 << 1111.0 << 0;
}

// Fills the work table through one of two procedures, then compares the number of organisations
// left out and the sum in the first row. A user who may not read everything gets a smaller sum
// together with that count, not an error.
void TestRights::consolidationSumsOnlyReadable()
{
    if (m_server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    QFETCH(QString, user);
    QFETCH(int, type);
    QFETCH(double, sum);
    QFETCH(int, leftOut);
    // One connection for the whole test: the call, the count and the buffer rows belong together.
    std::shared_ptr<fb::Attachment> att = As(user);
    int dataId = 0;
    const int owner = m_org.value(QStringLiteral("H"));
    KV_DB(type == 0 ? proc::RowsOn(att, QStringLiteral("EXECUTE PROCEDURE PARENTREPTOBUFFER(?, ?, ?)"),
                                   {owner, m_t.RepId, m_period})
                    : proc::RowsOn(att, QStringLiteral("EXECUTE PROCEDURE SUMREPTOBUFFER(?, ?, ?, ?)"),
                                   {type, owner, m_t.RepId, m_period}));
    // The consolidated rows are kept under a negative DATAID: minus the organisation's id for
    // PARENTREPTOBUFFER, minus the template's id for SUMREPTOBUFFER. The queries below have to use
    // the same key.
    dataId = type == 0 ? -owner : -m_t.RepId;
    // The count is asked for after the call, on the same connection.
    QList<QVariantList> count;
    KV_DB(count = proc::RowsOn(att, QStringLiteral("SELECT LEFTOUT FROM BUFFERLEFTOUT(?)"), {dataId}));
    QCOMPARE(count.size(), 1);
    QCOMPARE(count.first().value(0).toInt(), leftOut);
    QList<QVariantList> rows;
    KV_DB(rows = proc::RowsOn(att, QStringLiteral("SELECT COL1 FROM REPBUFFER WHERE DATAID = ? AND \"ROW\" = ?"),
                              {dataId, m_t.RowIds.value(0)}));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(0).toDouble(), sum);
}

// Breaks one row of the template down by organisation. In the result "ROW" holds the
// organisation's id and not a row of the template, and the rows are kept under DATAID -10 * RepId.
void TestRights::rowDetailShowsOnlyReadable()
{
    if (m_server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    std::shared_ptr<fb::Attachment> att = As(QStringLiteral("KVR_BRA"));
    KV_DB(proc::RowsOn(att, QStringLiteral("EXECUTE PROCEDURE REPROWTOBUFFER(?, ?, ?)"),
                       {m_t.RepId, m_period, m_t.RowIds.value(0)}));
    // A lambda because the count is needed twice, before and after erasing. An empty result reads
    // as 0.
    auto leftOut = [&]() -> int {
        return proc::RowsOn(att, QStringLiteral("SELECT LEFTOUT FROM BUFFERLEFTOUT(?)"), {-10 * m_t.RepId})
            .value(0).value(0).toInt();
    };
    QCOMPARE(leftOut(), 2);
    QList<QVariantList> rows;
    KV_DB(rows = proc::RowsOn(att, QStringLiteral("SELECT \"ROW\", COL1 FROM REPBUFFER WHERE DATAID = ? ORDER BY COL1"),
                              {-10 * m_t.RepId}));
    // Sorted by COL1, A1 with 10 comes before A with 100. H and B are missing and make up the
    // count of 2 above.
    const QList<QVariantList> expected = {{m_org.value(QStringLiteral("A1")), 10.0},
                                          {m_org.value(QStringLiteral("A")), 100.0}};
    QCOMPARE(rows, expected);
    // Erasing the rows forgets their count too.
    KV_DB(proc::RowsOn(att, QStringLiteral("EXECUTE PROCEDURE ERASEBUFFER(?)"), {-10 * m_t.RepId}));
    QCOMPARE(leftOut(), 0);
}

// Compares the view's levels with the rights given in initTestCase: KVR_BRA's single line on A
// must show as 2 for both A and A1, and as 0 for H above and B beside it.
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
        QCOMPARE(r.value(2).toInt(), 1);
        QCOMPARE(r.value(3).toInt(), 0);
    }
    // QHash::value gives 0 for a missing key, so an organisation that the view leaves out and one
    // listed with level 0 both pass.
    QCOMPARE(levels.value(m_org.value(QStringLiteral("H"))), 0);
    QCOMPARE(levels.value(m_org.value(QStringLiteral("A"))), 2);
    QCOMPARE(levels.value(m_org.value(QStringLiteral("A1"))), 2);
    QCOMPARE(levels.value(m_org.value(QStringLiteral("B"))), 0);
    // The minimum over all rows stands in for checking each: 3 means that no organisation has a
    // lower level for the administrator.
    KV_DB(rows = proc::RowsOn(As(QStringLiteral("SYSDBA")), QStringLiteral("SELECT MIN(RIGHTLEVEL), MIN(BOUND), MIN(SETUP) FROM RP_MYRIGHTS")));
    QCOMPARE(rows.first(), (QVariantList{3, 0, 1}));
}

// Uses a database of its own, since m_db has listed users. The account KVR_OTHER comes from
// initTestCase and works here because accounts belong to the server.
void TestRights::withoutListedUsersEverythingIsAllowed()
{
    if (m_server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    // A server database nobody was given rights on works for every user as before.
    TTestDatabase db(TTestDatabase::SchemaOnly, m_server, m_sysdbaPassword);
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    TTestData d(db);
    int b = 0, p = 0, e = 0;
    TTestTemplate t;
    KV_DB(b = d.Owner(QStringLiteral("Головная")));
    KV_DB(p = d.Month(2026, 1));
    KV_DB(t = d.Template(TTemplateDef()));
    KV_DB(e = d.FilledEntry(b, t, p, 1));
    std::shared_ptr<fb::Attachment> att;
    KV_DB(att = db.ConnectAs(QStringLiteral("KVR_OTHER"), QLatin1String(kPassword)));
    KV_DB(proc::RowsOn(att, QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {e}));
    KV_DB(proc::RowsOn(att, QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {e}));
    KV_DB(proc::RowsOn(att, QStringLiteral("UPDATE V_REPDATA SET COL1 = 5 WHERE DATAID = ?"), {e}));
    KV_DB(proc::RowsOn(att, QStringLiteral("UPDATE REPORT SET NAME = 'Другая' WHERE REPID = ?"), {t.RepId}));
    // Read back through the other connection, so the user's change really was stored and did not
    // just pass without an error.
    QCOMPARE(proc::Stored(db, e, t.RowIds.value(0), 1).toDouble(), 5.0);
    // The dictionaries too.
    KV_DB(proc::RowsOn(att, QStringLiteral("UPDATE COMPANY SET INN = '7700000001' WHERE COMPID = ?"), {b}));
    KV_DB(proc::RowsOn(att, QStringLiteral("INSERT INTO UNIT (UNITID, SHORTNAME, FULLNAME) VALUES (1, 'т', 'тонна')")));
    KV_DB(proc::RowsOn(att, QStringLiteral("UPDATE MODULE SET PERIOD = ? WHERE MODID = 'R'"), {p}));
}

// The only test that does not ask for m_server. KVR_NONE is listed without any organisation, which
// on the server means that every action is refused; here the same user reads and recalculates.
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
    KV_DB(db.Exec(QStringLiteral("INSERT INTO R_USERS (USERNAME) VALUES ('KVR_NONE')")));
    std::shared_ptr<fb::Attachment> att;
    KV_DB(att = db.ConnectAs(QStringLiteral("KVR_NONE"), QString()));
    KV_DB(proc::RowsOn(att, QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {e}));
    KV_DB(proc::RowsOn(att, QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {e}));
    QList<QVariantList> rows;
    // The lowest level is 3 and the highest BOUND is 0, so no row limits the user, although
    // R_USERS is not empty.
    KV_DB(rows = proc::RowsOn(att, QStringLiteral("SELECT MIN(RIGHTLEVEL), MAX(BOUND) FROM RP_MYRIGHTS")));
    QCOMPARE(rows.first(), (QVariantList{3, 0}));
}

// Changing a condition turns a checked entry from "1" to "C", and that takes the right to enter
// for its organisation. KVR_HEAD is therefore refused for a real change because of A1, but not
// when the same values are posted again, as no entry is marked then.
void TestRights::conditionChangeMarksOnlyWhatTheUserMayEnter_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("change"); // a real change, or the condition posted as it is
    QTest::addColumn<QString>("refusal"); // empty: allowed
    QTest::addColumn<QString>("a1State"); // A1's entry afterwards

    // Only A1's entry is checked; KVR_SETA may enter for it, KVR_HEAD may not.
    QTest::newRow("setup with enter on A1") << QStringLiteral("KVR_SETA") << true << QString() << QStringLiteral("C");
    QTest::newRow("setup, read only on A1") << QStringLiteral("KVR_HEAD") << true
                                            << QStringLiteral("\"ООО Участок А1\"") << QStringLiteral("1");
    QTest::newRow("setup, read only, nothing changed") << QStringLiteral("KVR_HEAD") << false << QString()
                                                       << QStringLiteral("1");
    QTest::newRow("administrator") << QStringLiteral("SYSDBA") << true << QString() << QStringLiteral("C");
}

// Unlike Run, this commits, because the state of the entry is read afterwards through the
// administrator's connection. So the test has to remove its condition and restore A1's state
// itself.
void TestRights::conditionChangeMarksOnlyWhatTheUserMayEnter()
{
    if (m_server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    QFETCH(QString, user);
    QFETCH(bool, change);
    QFETCH(QString, refusal);
    QFETCH(QString, a1State);
    int cond = 0;
    // Created by the administrator for each data row, so that every row starts from the same
    // condition with the value 'G'.
    KV_DB(cond = proc::ExecRow(m_db->Attachment(),
                               QStringLiteral("INSERT INTO REPCONDITION (RCONDID, MAINROW, CONDITION, CALCULATE, ENABLED, "
                                              "REPORT, DATE1, DESCRIPT) VALUES (1, ?, 'G', '0', '1', ?, DATE '2025-01-01', "
                                              "'Остаток') RETURNING RCONDID"),
                               {m_t.RowIds.value(0), m_t.RepId})
                     .value(0)
                     .toInt());
    const auto state = [&](const QString &org) {
        return proc::RowsOn(m_db->Attachment(), QStringLiteral("SELECT STATUS FROM REPORTLIST WHERE DATAID = ?"),
                            {m_entry.value(org)})
            .value(0)
            .value(0)
            .toString();
    };
    // Adding it as the administrator made A1's entry "C": check it again.
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPORTLIST SET STATUS = '1' WHERE DATAID = ?"), {m_entry.value(QStringLiteral("A1"))}));
    QString why;
    try {
        std::shared_ptr<fb::Attachment> att = As(user);
        fb::Transaction tr(att);
        // The real change goes from 'G' to 'L'. The other statement assigns the values that are
        // already there, so it is an UPDATE without any difference.
        fb::Statement st(tr, change ? QStringLiteral("UPDATE REPCONDITION SET CONDITION = 'L' WHERE RCONDID = ?")
                                    : QStringLiteral("UPDATE REPCONDITION SET CONDITION = CONDITION, DESCRIPT = 'Остаток' "
                                                     "WHERE RCONDID = ?"));
        st.setParam(0, cond);
        st.execute();
        st.close();
        tr.commit();
    } catch (const std::exception &ex) {
        why = TTestDatabase::Describe(ex);
    }
    // Read before the clean-up, which sets the state back to "1" and would hide the result.
    const QString a1 = state(QStringLiteral("A1"));
    // The clean-up comes before the checks, since a failing check returns from the method and
    // would leave the condition to the tests after it. The state is restored last, so that it is
    // right whatever the delete does to it.
    KV_DB(m_db->Exec(QStringLiteral("DELETE FROM REPCONDITION WHERE RCONDID = ?"), {cond}));
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPORTLIST SET STATUS = '1' WHERE DATAID = ?"), {m_entry.value(QStringLiteral("A1"))}));
    // A refusal has to name the organisation in the way and say that the conditions were not
    // changed; some other error does not pass.
    if (refusal.isEmpty())
        QVERIFY2(why.isEmpty(), qPrintable(why));
    else
        QVERIFY2(why.contains(refusal) && why.contains(QStringLiteral("Условия шаблона не изменены")), qPrintable(why));
    QCOMPARE(a1, a1State);
    // A's entry was not checked to begin with, so there is nothing to mark, whoever makes the
    // change.
    QCOMPARE(state(QStringLiteral("A")), QStringLiteral("N"));
}

// Renewing the privileges must not extend them to objects that users or the administrator made
// themselves. The test makes one of each, renews, and expects KVR_NONE to be refused on both.
void TestRights::foreignObjectsGetNoGrants()
{
    if (m_server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    // A clerk allowed to create procedures writes one that gives him approve everywhere, and
    // the administrator makes a view over the figures for himself; then the privileges are
    // renewed, as every "users add" does.
    KV_DB(m_db->Exec(QStringLiteral("GRANT CREATE PROCEDURE TO USER KVR_NONE")));
    {
        std::shared_ptr<fb::Attachment> clerk = As(QStringLiteral("KVR_NONE"));
        // The procedure gives level 3 with the subtree on every organisation that has none above
        // it, here H, which would cover all four. Creating it is allowed; it is running it that
        // must fail.
        KV_DB(proc::RowsOn(clerk, QStringLiteral("CREATE OR ALTER PROCEDURE KVR_TAKEALL AS BEGIN "
                                                 "INSERT INTO R_RIGHTS (USERNAME, BRANCH, SUBTREE, RIGHTLEVEL) "
                                                 "SELECT 'KVR_NONE', COMPID, '1', 3 FROM COMPANY WHERE HIGHER IS NULL; END")));
    }
    KV_DB(m_db->Exec(QStringLiteral("CREATE OR ALTER VIEW KVR_ADMINFIGURES AS SELECT DATAID, COL1 FROM REPDATA")));
    QVariantList out;
    KV_DB(out = proc::ExecRow(m_db->Attachment(), QStringLiteral("EXECUTE PROCEDURE RP_GRANTRIGHTS")));
    // The renewal returns a text, and the foreign procedure has to be named in it.
    QVERIFY2(out.value(0).toString().contains(QStringLiteral("KVR_TAKEALL")), qPrintable(out.value(0).toString()));

    // Stays empty if the call goes through, so empty is the bad outcome here. seen works the same
    // way for the view.
    QString taken;
    try {
        proc::RowsOn(As(QStringLiteral("KVR_NONE")), QStringLiteral("EXECUTE PROCEDURE KVR_TAKEALL"));
    } catch (const std::exception &ex) {
        taken = TTestDatabase::Describe(ex);
    }
    QString seen;
    try {
        proc::RowsOn(As(QStringLiteral("KVR_NONE")), QStringLiteral("SELECT COUNT(*) FROM KVR_ADMINFIGURES"));
    } catch (const std::exception &ex) {
        seen = TTestDatabase::Describe(ex);
    }
    // Undone before the checks for the same reason as in the condition test. KVR_NONE has no lines
    // in R_RIGHTS from initTestCase, so deleting by name loses nothing that other tests need.
    KV_DB(m_db->Exec(QStringLiteral("DELETE FROM R_RIGHTS WHERE USERNAME = 'KVR_NONE'")));
    KV_DB(m_db->Exec(QStringLiteral("DROP VIEW KVR_ADMINFIGURES")));
    KV_DB(m_db->Exec(QStringLiteral("DROP PROCEDURE KVR_TAKEALL")));
    KV_DB(m_db->Exec(QStringLiteral("REVOKE CREATE PROCEDURE FROM USER KVR_NONE")));
    QVERIFY2(!taken.isEmpty(), "the clerk's procedure gave him rights");
    QVERIFY2(!seen.isEmpty(), "the administrator's view is open to a user without rights");
}

// Gives the test a QCoreApplication, enough for code without windows. The class with Q_OBJECT is
// defined in a .cpp file, so its generated moc code has to be included at the end.
QTEST_GUILESS_MAIN(TestRights)
#include "tst_rights.moc"
