// A figure's dynamics against the stored figures (one organisation) and against sums of the
// stored figures made by the server alone (consolidations); periods the database lacks; the
// work table left clean, and a consolidation key in use refused; branches' shares.

#include "TestData.h"
#include "TestDatabase.h"

#include "components/db/Database.h"
#include "model/DM1.h"
#include "model/FigureDynamics.h"
#include "model/ReportOperations.h"

#include <QTest>

Q_DECLARE_METATYPE(TDynamicsScope)

namespace {

QDate QuarterStart(int year, int q)
{
    return QDate(year, 3 * q - 2, 1);
}

// The work table's rows on the data module's own connection.
int BufferRows(TDM1 &dm)
{
    fb::Transaction tr(dm.Vesk->Attachment());
    fb::Statement st(tr, QStringLiteral("SELECT COUNT(*) FROM REPBUFFER"));
    st.execute();
    const int n = st.fetch() ? st.value(0).toInt() : -1;
    st.close();
    tr.commit();
    return n;
}

// What the work table holds on the data module's connection: keys, rows and figures.
QString WorkTableContent(TDM1 &dm)
{
    fb::Transaction tr(dm.Vesk->Attachment());
    fb::Statement st(tr, QStringLiteral("SELECT DATAID, \"ROW\", COL1, COL2 FROM REPBUFFER ORDER BY DATAID, \"ROW\""));
    st.execute();
    QStringList rows;
    while (st.fetch())
        rows << QStringLiteral("%1/%2:%3;%4").arg(st.value(0).toString(), st.value(1).toString(),
                                                 st.value(2).toString(), st.value(3).toString());
    st.close();
    tr.commit();
    return rows.join(QLatin1Char(' '));
}

// The value of row `row`, column `column` in the consolidation of one period made by the
// consolidation operation itself (the summary report's), and the count it left out; the work
// table is left clean.
struct TPeriodSum
{
    QVariant Value;
    int LeftOut = 0;
};

TPeriodSum PeriodConsolidation(TDM1 &dm, TSumKind kind, int branch, int report, int period, int row, int column)
{
    const TWorkRows rows = ReportOps::Consolidate(dm, kind, branch, report, period);
    TPeriodSum sum;
    sum.LeftOut = rows.LeftOut;
    fb::Transaction tr(dm.Vesk->Attachment());
    fb::Statement st(tr, QStringLiteral("SELECT COL%1 FROM REPBUFFER WHERE DATAID = ? AND \"ROW\" = ?").arg(column));
    st.setParam(0, rows.DataID);
    st.setParam(1, row);
    st.execute();
    if (st.fetch())
        sum.Value = st.value(0);
    st.close();
    tr.commit();
    ReportOps::EraseWorkRows(*dm.Vesk, rows.DataID);
    return sum;
}

TSumKind SumKind(TDynamicsScope scope)
{
    switch (scope) {
    case TDynamicsScope::OwnerWithBranches:
        return TSumKind::OwnerWithBranches;
    case TDynamicsScope::OwnerBranches:
        return TSumKind::Branches;
    default:
        return TSumKind::Subtree;
    }
}

// Every row and column of the template over `count` periods up to `last` against the
// consolidation of each period on its own: the same values (null where it has none) and the
// same count left out. Returns the number of points with a value.
int CompareWithPeriodConsolidations(TDM1 &dm, TDynamicsRequest r, const QList<int> &rows, int columns)
{
    int valued = 0;
    for (const int row : rows)
        for (int column = 1; column <= columns; ++column) {
            r.Row = row;
            r.Column = column;
            TDynamicsSeries s;
            try {
                s = ReadFigureDynamics(dm, r);
            } catch (const std::exception &e) {
                QTest::qFail(qPrintable(TTestDatabase::Describe(e)), __FILE__, __LINE__);
                return -1;
            }
            int leftOut = 0;
            for (const TDynamicsPoint &p : s.Points) {
                if (p.PerId == 0)
                    continue;
                const TPeriodSum sum = PeriodConsolidation(dm, SumKind(r.Scope), r.Branch, r.Report, p.PerId, row, column);
                leftOut = std::max(leftOut, sum.LeftOut);
                const QString where = QStringLiteral("row %1, column %2, %3").arg(row).arg(column).arg(p.PeriodName);
                if (p.Value.isNull() != sum.Value.isNull()) {
                    QTest::qFail(qPrintable(where + QStringLiteral(": null differs")), __FILE__, __LINE__);
                    return -1;
                }
                if (!sum.Value.isNull()) {
                    ++valued;
                    if (!QTest::qCompare(p.Value.toDouble(), sum.Value.toDouble(), "series", qPrintable(where),
                                         __FILE__, __LINE__))
                        return -1;
                }
            }
            if (!QTest::qCompare(s.LeftOut, leftOut, "s.LeftOut", "leftOut", __FILE__, __LINE__))
                return -1;
        }
    return valued;
}

} // namespace

class TestFigureDynamics : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void organisationFollowsStoredFigures();
    void consolidationsAgainstSums_data();
    void consolidationsAgainstSums();
    void seriesAgreesWithEachPeriodsConsolidation_data();
    void seriesAgreesWithEachPeriodsConsolidation();
    void workTableLeftCleanAndKeyInUseRefused();
    void branchShares();
    void refusals_data();
    void refusals();
    void boundUserSeesOnlyReadable();
    void boundUsersSeriesAgreesWithConsolidation();

private:
    // Owner H with branches A (A1 below it) and B; an unrelated organisation X. A template of
    // two rows and two columns; the quarters of 2025 and I 2026 (no IV 2024 in the database).
    // Entries: every organisation in every quarter but B in II 2025; row 0 column 2 of
    // organisation o in quarter q holds base(o) + q.
    std::unique_ptr<TTestDatabase> m_db;
    std::unique_ptr<TDM1> m_dm; // opened on the database as the program opens it
    QHash<QString, int> m_org;
    QList<int> m_quarters; // I 2025 .. I 2026
    TTestTemplate m_t;
    // For the series against each period's consolidation: template U (three rows, two
    // columns; its third row valid from II 2025 on, its second column from III 2025 on) filed by every organisation, A11 (below A1)
    // too, with gaps and empty cells; the consolidating template P whose cells are formulas
    // over U and over P's own cells.
    TTestTemplate m_u, m_p;
};

void TestFigureDynamics::initTestCase()
{
    m_db = std::make_unique<TTestDatabase>();
    QVERIFY2(m_db->IsValid(), qPrintable(m_db->ErrorText()));
    TTestData d(*m_db);
    KV_DB(m_org[QStringLiteral("H")] = d.Owner(QStringLiteral("Головная")));
    KV_DB(m_org[QStringLiteral("A")] = d.Company(QStringLiteral("Филиал А"), m_org.value(QStringLiteral("H"))));
    KV_DB(m_org[QStringLiteral("A1")] = d.Company(QStringLiteral("Участок А1"), m_org.value(QStringLiteral("A"))));
    KV_DB(m_org[QStringLiteral("B")] = d.Company(QStringLiteral("Филиал Б"), m_org.value(QStringLiteral("H"))));
    KV_DB(m_org[QStringLiteral("X")] = d.Company(QStringLiteral("Сторонняя")));
    for (int i = 0; i < 5; ++i) {
        const int year = 2025 + i / 4;
        const int q = i % 4 + 1;
        int id = 0;
        KV_DB(id = d.Period(QuarterStart(year, q), QuarterStart(year, q).addMonths(3).addDays(-1)));
        m_quarters << id;
    }
    TTemplateDef def;
    def.Rows = 2;
    def.Columns = 2;
    KV_DB(m_t = d.Template(def));
    const QHash<QString, double> base = {{QStringLiteral("H"), 1000}, {QStringLiteral("A"), 100},
                                         {QStringLiteral("A1"), 10}, {QStringLiteral("B"), 1},
                                         {QStringLiteral("X"), 50000}};
    for (auto it = base.cbegin(); it != base.cend(); ++it)
        for (int i = 0; i < m_quarters.size(); ++i) {
            if (it.key() == QLatin1String("B") && i == 1)
                continue;
            int entry = 0;
            KV_DB(entry = d.Entry(m_org.value(it.key()), m_t.RepId, m_quarters.at(i), QStringLiteral("N")));
            KV_DB(d.Figures(entry, m_t.RowIds.at(0), {it.value() * 7, it.value() + i}));
            KV_DB(d.Figures(entry, m_t.RowIds.at(1), {3.0, QVariant()}));
        }
    KV_DB(m_org[QStringLiteral("A11")] = d.Company(QStringLiteral("Участок А11"), m_org.value(QStringLiteral("A1"))));
    TTemplateDef du;
    du.Code = QStringLiteral("U");
    du.Rows = 3;
    du.Columns = 2;
    KV_DB(m_u = d.Template(du));
    KV_DB(m_db->Exec(QStringLiteral("UPDATE \"ROW\" SET DATE1 = '2025-04-01' WHERE ROW_ID = ?"), {m_u.RowIds.at(2)}));
    // Its second column from III 2025 on: the figures stored in it before are no sum.
    KV_DB(m_db->Exec(QStringLiteral("UPDATE \"COLUMN\" SET DATE1 = '2025-07-01' WHERE COLID = ?"), {m_u.ColIds.at(1)}));
    TTemplateDef dp = du;
    dp.Code = QStringLiteral("P");
    dp.Rows = 2;
    dp.Parent = true;
    KV_DB(m_p = d.Template(dp));
    KV_DB(d.Condition(m_p.RepId, m_p.RowIds[0], QVariant(), QStringLiteral("E"), true, {{m_u.RowIds[0], QVariant(), 2}}));
    KV_DB(d.Condition(m_p.RepId, m_p.RowIds[1], m_p.ColIds[0], QStringLiteral("E"), true,
                      {{m_p.RowIds[0], m_p.ColIds[0], 1}, {m_u.RowIds[1], m_u.ColIds[1], 1}}));
    const QHash<QString, double> ubase = {{QStringLiteral("H"), 3000}, {QStringLiteral("A"), 300},
                                          {QStringLiteral("A1"), 30}, {QStringLiteral("A11"), 3},
                                          {QStringLiteral("B"), 0.5}, {QStringLiteral("X"), 70000}};
    for (auto it = ubase.cbegin(); it != ubase.cend(); ++it)
        for (int i = 0; i < m_quarters.size(); ++i) {
            if ((it.key() == QLatin1String("A11") && i == 2) || (it.key() == QLatin1String("A") && i == 3))
                continue;
            int entry = 0;
            KV_DB(entry = d.Entry(m_org.value(it.key()), m_u.RepId, m_quarters.at(i), QStringLiteral("N")));
            KV_DB(d.Figures(entry, m_u.RowIds.at(0), {it.value() + i, it.value() * 2}));
            if (it.key() != QLatin1String("B"))
                KV_DB(d.Figures(entry, m_u.RowIds.at(1), {QVariant(), it.value() + 10 * i}));
            KV_DB(d.Figures(entry, m_u.RowIds.at(2), {it.value() - i, QVariant()}));
        }
    KV_DB(d.SetWorkPeriod(m_quarters.last()));
    m_dm = std::make_unique<TDM1>();
    m_dm->Vesk->SetParamValue(QStringLiteral("SERVER NAME"), m_db->Path());
    m_dm->Vesk->SetParamValue(QStringLiteral("USER NAME"), QStringLiteral("SYSDBA"));
    KV_DB(m_dm->Vesk->Open());
    KV_DB(m_dm->OpenTables());
}

void TestFigureDynamics::organisationFollowsStoredFigures()
{
    TDynamicsRequest r;
    r.Report = m_t.RepId;
    r.Row = m_t.RowIds.at(0);
    r.Column = 2;
    r.Branch = m_org.value(QStringLiteral("B"));
    r.LastPeriod = m_quarters.last();
    r.Count = 6;
    TDynamicsSeries s;
    KV_DB(s = ReadFigureDynamics(*m_dm, r));
    QCOMPARE(s.Points.size(), 6);
    QCOMPARE(s.Subject, QStringLiteral("Филиал Б (ООО)"));
    // IV 2024 is not in the database: named by the period rules, no value.
    QCOMPARE(s.Points.at(0).PerId, 0);
    QCOMPARE(s.Points.at(0).PeriodName, QStringLiteral("IV квартал 2024 года"));
    QVERIFY(s.Points.at(0).Value.isNull());
    for (int i = 1; i < 6; ++i) {
        QCOMPARE(s.Points.at(i).PerId, m_quarters.at(i - 1));
        const QVariant stored = m_db->Scalar(
            QStringLiteral("SELECT D.COL2 FROM REPDATA D JOIN REPORTLIST L ON L.DATAID = D.DATAID "
                           "WHERE L.BRANCH = ? AND L.REPORT = ? AND L.PERIOD = ? AND D.\"ROW\" = ?"),
            {r.Branch, r.Report, m_quarters.at(i - 1), r.Row});
        QCOMPARE(s.Points.at(i).Value.isNull(), !stored.isValid());
        if (stored.isValid())
            QCOMPARE(s.Points.at(i).Value.toDouble(), stored.toDouble());
    }
    QVERIFY(s.Points.at(2).Value.isNull()); // no entry in II 2025
    const QString rowName = m_db->Scalar(QStringLiteral("SELECT NAME FROM \"ROW\" WHERE ROW_ID = ?"), {r.Row}).toString();
    QCOMPARE(s.RowName, QStringLiteral("010. ") + rowName);
}

void TestFigureDynamics::consolidationsAgainstSums_data()
{
    QTest::addColumn<TDynamicsScope>("scope");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QStringList>("summed");
    QTest::newRow("owner with branches") << TDynamicsScope::OwnerWithBranches << QString()
                                         << QStringList{"H", "A", "A1", "B"};
    QTest::newRow("owner's branches") << TDynamicsScope::OwnerBranches << QString() << QStringList{"A", "A1", "B"};
    QTest::newRow("one subtree") << TDynamicsScope::Subtree << QStringLiteral("A") << QStringList{"A", "A1"};
}

void TestFigureDynamics::consolidationsAgainstSums()
{
    QFETCH(TDynamicsScope, scope);
    QFETCH(QString, root);
    QFETCH(QStringList, summed);
    TDynamicsRequest r;
    r.Report = m_t.RepId;
    r.Row = m_t.RowIds.at(0);
    r.Column = 2;
    r.Scope = scope;
    r.Branch = root.isEmpty() ? 0 : m_org.value(root);
    r.LastPeriod = m_quarters.last();
    r.Count = 5;
    TDynamicsSeries s;
    KV_DB(s = ReadFigureDynamics(*m_dm, r));
    QCOMPARE(s.Points.size(), 5);
    QStringList ids;
    for (const QString &o : summed)
        ids << QString::number(m_org.value(o));
    for (int i = 0; i < 5; ++i) {
        const QVariant sum = m_db->Scalar(
            QStringLiteral("SELECT SUM(D.COL2) FROM REPDATA D JOIN REPORTLIST L ON L.DATAID = D.DATAID "
                           "WHERE L.REPORT = ? AND L.PERIOD = ? AND D.\"ROW\" = ? AND L.BRANCH IN (%1)")
                .arg(ids.join(QLatin1Char(','))),
            {r.Report, m_quarters.at(i), r.Row});
        QCOMPARE(s.Points.at(i).PerId, m_quarters.at(i));
        QCOMPARE(s.Points.at(i).Value.toDouble(), sum.toDouble());
    }
    QCOMPARE(s.LeftOut, 0);
}

void TestFigureDynamics::seriesAgreesWithEachPeriodsConsolidation_data()
{
    QTest::addColumn<TDynamicsScope>("scope");
    QTest::addColumn<QString>("root");
    QTest::addColumn<bool>("consolidating");
    QTest::newRow("owner with branches") << TDynamicsScope::OwnerWithBranches << QString() << false;
    QTest::newRow("owner's branches") << TDynamicsScope::OwnerBranches << QString() << false;
    QTest::newRow("subtree of two levels") << TDynamicsScope::Subtree << QStringLiteral("A") << false;
    QTest::newRow("subtree of one branch") << TDynamicsScope::Subtree << QStringLiteral("A1") << false;
    QTest::newRow("organisation without branches") << TDynamicsScope::Subtree << QStringLiteral("B") << false;
    QTest::newRow("consolidating, owner with branches") << TDynamicsScope::OwnerWithBranches << QString() << true;
    QTest::newRow("consolidating, subtree") << TDynamicsScope::Subtree << QStringLiteral("A") << true;
}

void TestFigureDynamics::seriesAgreesWithEachPeriodsConsolidation()
{
    QFETCH(TDynamicsScope, scope);
    QFETCH(QString, root);
    QFETCH(bool, consolidating);
    const TTestTemplate &t = consolidating ? m_p : m_u;
    TDynamicsRequest r;
    r.Report = t.RepId;
    r.Scope = scope;
    r.Branch = root.isEmpty() ? 0 : m_org.value(root);
    r.LastPeriod = m_quarters.last();
    r.Count = 6; // IV 2024 is not in the database
    const int valued = CompareWithPeriodConsolidations(*m_dm, r, t.RowIds, 2);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(valued > 0);
    QCOMPARE(BufferRows(*m_dm), 0);
    QVERIFY(!m_dm->Vesk->InTransaction());
    // The third row of U is not valid in I 2025: no value there, though the entries hold one.
    if (!consolidating) {
        r.Row = m_u.RowIds.at(2);
        r.Column = 1;
        TDynamicsSeries s;
        KV_DB(s = ReadFigureDynamics(*m_dm, r));
        QCOMPARE(s.Points.at(1).PerId, m_quarters.first());
        QVERIFY(s.Points.at(1).Value.isNull());
        QVERIFY(!s.Points.at(2).Value.isNull());
    }
}

void TestFigureDynamics::workTableLeftCleanAndKeyInUseRefused()
{
    TDynamicsRequest r;
    r.Report = m_t.RepId;
    r.Row = m_t.RowIds.at(1);
    r.Column = 1;
    r.Scope = TDynamicsScope::Subtree;
    r.Branch = m_org.value(QStringLiteral("A"));
    r.LastPeriod = m_quarters.last();
    r.Count = 3;
    KV_DB(ReadFigureDynamics(*m_dm, r));
    QCOMPARE(BufferRows(*m_dm), 0);
    QVERIFY(!m_dm->Vesk->InTransaction());
    // An open summary report of organisation A keeps its rows under -A on this connection:
    // the sums of an ordinary template are read without the work table and leave them as
    // they are.
    KV_DB(m_dm->Vesk->ExecSQLDirect(QStringLiteral("EXECUTE PROCEDURE PARENTREPTOBUFFER(?, ?, ?)"),
                                    {r.Branch, r.Report, m_quarters.first()}));
    const QString held = WorkTableContent(*m_dm);
    QVERIFY(BufferRows(*m_dm) > 0);
    TDynamicsSeries s;
    KV_DB(s = ReadFigureDynamics(*m_dm, r));
    QCOMPARE(s.Points.last().Value.toDouble(), 3.0 + 3.0); // row 020, column 1 of A and A1
    QCOMPARE(WorkTableContent(*m_dm), held);
    // A consolidating template's formulas need the work table: refused while the key is held.
    r.Report = m_p.RepId;
    r.Row = m_p.RowIds.at(0);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ReadFigureDynamics(*m_dm, r));
    QCOMPARE(WorkTableContent(*m_dm), held);
    QVERIFY(!m_dm->Vesk->InTransaction());
    KV_DB(m_dm->Vesk->ExecSQLDirect(QStringLiteral("DELETE FROM REPBUFFER")));
}

void TestFigureDynamics::branchShares()
{
    TBranchShares s;
    KV_DB(s = ReadBranchShares(*m_dm, m_t.RepId, m_t.RowIds.at(0), 1, m_quarters.at(1),
                               m_org.value(QStringLiteral("H"))));
    // B has no entry in II 2025; the owner itself and the unrelated organisation are not branches.
    QStringList names;
    double shares = 0;
    for (const TBranchShare &b : s.Branches) {
        names << b.Name;
        shares += b.Share;
    }
    QCOMPARE(names, (QStringList{"Участок А1 (ООО)", "Филиал А (ООО)"}));
    QCOMPARE(s.Total, 770.0);
    QCOMPARE(s.Branches.at(0).Value.toDouble(), 70.0);
    QCOMPARE(s.Branches.at(0).Share, 70.0 / 770.0);
    QCOMPARE(shares, 1.0);
    QCOMPARE(BufferRows(*m_dm), 0);
}

void TestFigureDynamics::refusals_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("otherRow");
    QTest::addColumn<int>("count");
    QTest::newRow("column 0") << 0 << false << 4;
    QTest::newRow("column 26") << 26 << false << 4;
    QTest::newRow("row of no template") << 1 << true << 4;
    QTest::newRow("no periods") << 1 << false << 0;
}

void TestFigureDynamics::refusals()
{
    QFETCH(int, column);
    QFETCH(bool, otherRow);
    QFETCH(int, count);
    TDynamicsRequest r;
    r.Report = m_t.RepId;
    r.Row = otherRow ? 987654 : m_t.RowIds.at(0);
    r.Column = column;
    r.Branch = m_org.value(QStringLiteral("A"));
    r.LastPeriod = m_quarters.last();
    r.Count = count;
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ReadFigureDynamics(*m_dm, r));
}

void TestFigureDynamics::boundUserSeesOnlyReadable()
{
    const QString server = qEnvironmentVariable("KV_TEST_SERVER");
    if (server.isEmpty())
        QSKIP("needs the test server (KV_TEST_SERVER)");
    // Owner H with branches A (A1 below) and B, each with an entry of January; the user reads
    // A with its subtree only.
    TTestDatabase db(TTestDatabase::SchemaOnly, server, qEnvironmentVariable("KV_TEST_SERVER_PASSWORD"));
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    TTestData d(db);
    QHash<QString, int> org;
    int jan = 0;
    TTestTemplate t;
    KV_DB(jan = d.Month(2026, 1));
    KV_DB(d.SetWorkPeriod(jan));
    KV_DB(org[QStringLiteral("H")] = d.Owner(QStringLiteral("Головная")));
    KV_DB(org[QStringLiteral("A")] = d.Company(QStringLiteral("Филиал А"), org.value(QStringLiteral("H"))));
    KV_DB(org[QStringLiteral("A1")] = d.Company(QStringLiteral("Участок А1"), org.value(QStringLiteral("A"))));
    KV_DB(org[QStringLiteral("B")] = d.Company(QStringLiteral("Филиал Б"), org.value(QStringLiteral("H"))));
    TTemplateDef def;
    def.Rows = 1;
    KV_DB(t = d.Template(def));
    const QHash<QString, double> base = {{QStringLiteral("H"), 1000}, {QStringLiteral("A"), 100},
                                         {QStringLiteral("A1"), 10}, {QStringLiteral("B"), 1}};
    for (auto it = base.cbegin(); it != base.cend(); ++it)
        KV_DB(d.FilledEntry(org.value(it.key()), t, jan, it.value()));
    const QString user = QStringLiteral("KVD_READER");
    const QString password = QStringLiteral("Kv-dynamics-1");
    KV_DB(db.Exec(QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2' USING PLUGIN Srp").arg(user, password)));
    KV_DB(db.Exec(QStringLiteral("INSERT INTO R_USERS (USERNAME, SETUP) VALUES (?, '0')"), {user}));
    KV_DB(db.Exec(QStringLiteral("INSERT INTO R_RIGHTS (USERNAME, BRANCH, SUBTREE, RIGHTLEVEL) VALUES (?, ?, '1', 1)"),
                  {user, org.value(QStringLiteral("A"))}));
    TDM1 dm;
    dm.Vesk->SetParams({QStringLiteral("SERVER NAME=") + db.Params().database, QStringLiteral("USER NAME=") + user,
                        QStringLiteral("PASSWORD=") + password});
    KV_DB(dm.Vesk->Open());
    KV_DB(dm.OpenTables());
    // Across the owner's branches: only A and A1; H's own entry is no branch, B's is left out.
    TBranchShares shares;
    KV_DB(shares = ReadBranchShares(dm, t.RepId, t.RowIds.at(0), 1, jan, org.value(QStringLiteral("H"))));
    QStringList names;
    for (const TBranchShare &b : shares.Branches)
        names << b.Name;
    QCOMPARE(names, (QStringList{"Участок А1 (ООО)", "Филиал А (ООО)"}));
    QCOMPARE(shares.Total, 110.0);
    QVERIFY(shares.LeftOut >= 1);
    // The owner with its branches: the sum of the readable entries only, and the count left out.
    TDynamicsRequest r;
    r.Report = t.RepId;
    r.Row = t.RowIds.at(0);
    r.Scope = TDynamicsScope::OwnerWithBranches;
    r.LastPeriod = jan;
    r.Count = 1;
    TDynamicsSeries s;
    KV_DB(s = ReadFigureDynamics(dm, r));
    QCOMPARE(s.Points.first().Value.toDouble(), 110.0);
    QCOMPARE(s.LeftOut, 2);
    // One unreadable organisation: refused.
    r.Scope = TDynamicsScope::Organisation;
    r.Branch = org.value(QStringLiteral("B"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ReadFigureDynamics(dm, r));
    dm.CloseDatabase();
    KV_DB(db.Exec(QStringLiteral("DROP USER %1 USING PLUGIN Srp").arg(user)));
}

void TestFigureDynamics::boundUsersSeriesAgreesWithConsolidation()
{
    const QString server = qEnvironmentVariable("KV_TEST_SERVER");
    if (server.isEmpty())
        QSKIP("needs the test server (KV_TEST_SERVER)");
    // Owner H with branches A (A1 below) and B (B1 below), entries of three months with a gap;
    // the user reads A with its subtree and B alone (not B1).
    TTestDatabase db(TTestDatabase::SchemaOnly, server, qEnvironmentVariable("KV_TEST_SERVER_PASSWORD"));
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    TTestData d(db);
    QHash<QString, int> org;
    QList<int> months;
    for (int m = 1; m <= 3; ++m)
        KV_DB(months << d.Month(2026, m));
    KV_DB(d.SetWorkPeriod(months.last()));
    KV_DB(org[QStringLiteral("H")] = d.Owner(QStringLiteral("Головная")));
    KV_DB(org[QStringLiteral("A")] = d.Company(QStringLiteral("Филиал А"), org.value(QStringLiteral("H"))));
    KV_DB(org[QStringLiteral("A1")] = d.Company(QStringLiteral("Участок А1"), org.value(QStringLiteral("A"))));
    KV_DB(org[QStringLiteral("B")] = d.Company(QStringLiteral("Филиал Б"), org.value(QStringLiteral("H"))));
    KV_DB(org[QStringLiteral("B1")] = d.Company(QStringLiteral("Участок Б1"), org.value(QStringLiteral("B"))));
    TTemplateDef def;
    def.Rows = 2;
    def.Columns = 2;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    const QHash<QString, double> base = {{QStringLiteral("H"), 1000}, {QStringLiteral("A"), 100},
                                         {QStringLiteral("A1"), 10}, {QStringLiteral("B"), 1},
                                         {QStringLiteral("B1"), 20000}};
    for (auto it = base.cbegin(); it != base.cend(); ++it)
        for (int i = 0; i < months.size(); ++i)
            if (!(it.key() == QLatin1String("A1") && i == 1))
                KV_DB(d.FilledEntry(org.value(it.key()), t, months.at(i), it.value() + i));
    const QString user = QStringLiteral("KVD_SERIES");
    const QString password = QStringLiteral("Kv-series-1");
    KV_DB(db.Exec(QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2' USING PLUGIN Srp").arg(user, password)));
    KV_DB(db.Exec(QStringLiteral("INSERT INTO R_USERS (USERNAME, SETUP) VALUES (?, '0')"), {user}));
    KV_DB(db.Exec(QStringLiteral("INSERT INTO R_RIGHTS (USERNAME, BRANCH, SUBTREE, RIGHTLEVEL) VALUES (?, ?, '1', 1)"),
                  {user, org.value(QStringLiteral("A"))}));
    KV_DB(db.Exec(QStringLiteral("INSERT INTO R_RIGHTS (USERNAME, BRANCH, SUBTREE, RIGHTLEVEL) VALUES (?, ?, '0', 1)"),
                  {user, org.value(QStringLiteral("B"))}));
    TDM1 dm;
    dm.Vesk->SetParams({QStringLiteral("SERVER NAME=") + db.Params().database, QStringLiteral("USER NAME=") + user,
                        QStringLiteral("PASSWORD=") + password});
    KV_DB(dm.Vesk->Open());
    KV_DB(dm.OpenTables());
    const struct
    {
        TDynamicsScope Scope;
        const char *Root;
    } cases[] = {{TDynamicsScope::OwnerWithBranches, nullptr},
                 {TDynamicsScope::OwnerBranches, nullptr},
                 {TDynamicsScope::Subtree, "A"},
                 {TDynamicsScope::Subtree, "B"}};
    for (const auto &c : cases) {
        TDynamicsRequest r;
        r.Report = t.RepId;
        r.Scope = c.Scope;
        r.Branch = c.Root ? org.value(QString::fromLatin1(c.Root)) : 0;
        r.LastPeriod = months.last();
        r.Count = 3;
        QVERIFY(CompareWithPeriodConsolidations(dm, r, t.RowIds, 2) > 0);
        if (QTest::currentTestFailed())
            return;
    }
    // The owner's branches hold only what the user reads: A, A1 and B, never B1 or H.
    TDynamicsRequest r;
    r.Report = t.RepId;
    r.Row = t.RowIds.at(0);
    r.Scope = TDynamicsScope::OwnerBranches;
    r.LastPeriod = months.last();
    r.Count = 3;
    TDynamicsSeries s;
    KV_DB(s = ReadFigureDynamics(dm, r));
    QCOMPARE(s.Points.at(0).Value.toDouble(), 100.0 + 10 + 1);
    QCOMPARE(s.Points.at(1).Value.toDouble(), 101.0 + 2);
    QCOMPARE(s.LeftOut, 1); // B1: the owner itself is no branch
    dm.CloseDatabase();
    KV_DB(db.Exec(QStringLiteral("DROP USER %1 USING PLUGIN Srp").arg(user)));
}

QTEST_GUILESS_MAIN(TestFigureDynamics)
#include "tst_figuredynamics.moc"
