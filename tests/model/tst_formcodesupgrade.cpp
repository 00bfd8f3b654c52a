// The organisations' form codes (ОКВЭД 2, ОКОПФ, ОКФС) reach a database made before them: a
// database of the structure files before 050, with organisations, a template and figures,
// takes every later script as an upgrade does, and keeps every figure and every field.

#include "TestDatabase.h"

#include "model/DbSchema.h"

#include <QTest>

namespace {

constexpr int kFormCodesScript = 50;

bool BeforeFormCodes(const TSchemaScript &s)
{
    return s.Number < kFormCodesScript;
}

bool Upgrade(const TSchemaScript &s)
{
    return s.Number >= kFormCodesScript && s.Number < TDbSchema::DemoFirstNumber;
}

} // namespace

class TestFormCodesUpgrade : public QObject
{
    Q_OBJECT
private slots:
    void figuresAndOrganisationsKept();
    void newCodesCheckedByTheServer_data();
    void newCodesCheckedByTheServer();

private:
    // A database of the earlier version with one organisation and a filled report; returns
    // the report's figures as text, row by row, for comparison after the upgrade.
    static QStringList FillOldDatabase(const TTestDatabase &db);
    static QStringList Figures(const TTestDatabase &db);
};

QStringList TestFormCodesUpgrade::Figures(const TTestDatabase &db)
{
    QStringList out;
    const QList<QVariantList> rows = db.Rows(QStringLiteral(
        "SELECT L.DATAID, W.ROWNUM, D.COL1, D.COL2, D.COL3, D.COL25, L.STATUS FROM REPDATA D "
        "JOIN REPORTLIST L ON L.DATAID = D.DATAID JOIN \"ROW\" W ON W.ROW_ID = D.\"ROW\" "
        "ORDER BY L.DATAID, W.ROWNUM"));
    for (const QVariantList &r : rows) {
        QStringList cells;
        for (const QVariant &v : r)
            cells << (v.isNull() ? QStringLiteral("null") : QString::number(v.toDouble(), 'g', 17));
        out << cells.join(QLatin1Char(' '));
    }
    return out;
}

QStringList TestFormCodesUpgrade::FillOldDatabase(const TTestDatabase &db)
{
    const int company = db.InsertKey(QStringLiteral(
        "INSERT INTO COMPANY (COMPID, FORM, NAME, OKPO, OKONH, INN, CHIEF) "
        "VALUES (1, 'АО', 'Старое общество', 40112233, 71100, 6658012345, 'Петров А. Н.') RETURNING COMPID"));
    db.Exec(QStringLiteral("UPDATE CONFIG SET OWNER = ?"), { company });
    const int period = db.InsertKey(QStringLiteral(
        "INSERT INTO PERIOD (PERID, ONDAY, NAME, NAME1, REPDATE1, REPDATE2) "
        "VALUES (1, '0', '2025 год', 'за 2025 год', '2025-01-01', '2025-12-31') RETURNING PERID"));
    const int report = db.InsertKey(QStringLiteral(
        "INSERT INTO REPORT (REPID, REPCODE, NAME, ONDAY, INCREASING, ROWNUMSIZE, ISPARENT, REPORT, "
        "SHOWROWNUM, SHOWROWCODE, SHOWCOLNUM, SHOWCOLCODE, READONLY, FLOATNUMROWS, ONEPERIOD, DATE1) "
        "VALUES (1, '0710001', 'Баланс', '0', '0', 3, '0', 'F1', '1', '1', '1', '0', '0', '0', '0', "
        "'2025-01-01') RETURNING REPID"));
    QList<int> rows;
    for (int n : { 10, 20, 30 })
        rows << db.InsertKey(QStringLiteral("INSERT INTO \"ROW\" (ROW_ID, REPORT, SUMMARY, ROWNUM, NAME, DATE1) "
                                            "VALUES (1, ?, '0', ?, ?, '2025-01-01') RETURNING ROW_ID"),
            { report, n, QStringLiteral("Строка %1").arg(n) });
    for (int n : { 1, 2, 3, 25 })
        db.Exec(QStringLiteral("INSERT INTO \"COLUMN\" (COLID, REPORT, SUMMARY, COLNUM, TITLE, COPYMODE, DATE1) "
                               "VALUES (1, ?, '0', ?, ?, '3', '2025-01-01')"),
            { report, n, QStringLiteral("Графа %1").arg(n) });
    const int entry = db.InsertKey(QStringLiteral(
        "INSERT INTO REPORTLIST (DATAID, STATUS, BRANCH, PERIOD, REPORT) VALUES (1, '1', ?, ?, ?) "
        "RETURNING DATAID"), { company, period, report });
    // Fractions that a float column would not hold exactly, a null, a negative figure and the
    // last value column.
    db.Exec(QStringLiteral("INSERT INTO REPDATA (DATAID, \"ROW\", COL1, COL2, COL3, COL25) VALUES (?, ?, 1234.56, NULL, -0.01, 7)"),
        { entry, rows.at(0) });
    db.Exec(QStringLiteral("INSERT INTO REPDATA (DATAID, \"ROW\", COL1, COL2, COL3, COL25) VALUES (?, ?, 0.1, 0.2, 0.3, NULL)"),
        { entry, rows.at(1) });
    db.Exec(QStringLiteral("INSERT INTO REPDATA (DATAID, \"ROW\", COL1, COL2, COL3, COL25) VALUES (?, ?, 987654321012.5, 0, 1e-7, -5)"),
        { entry, rows.at(2) });
    return Figures(db);
}

void TestFormCodesUpgrade::figuresAndOrganisationsKept()
{
    TTestDatabase db(BeforeFormCodes);
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    // The old database has no form codes yet.
    KV_DB_REFUSED(db.Scalar(QStringLiteral("SELECT OKVED2 FROM COMPANY")), "OKVED2");
    QStringList before;
    KV_DB(before = FillOldDatabase(db));
    QCOMPARE(before.size(), 3);

    KV_DB(db.ApplyScripts(Upgrade));

    QStringList after;
    KV_DB(after = Figures(db));
    QCOMPARE(after, before);
    QList<QVariantList> company;
    KV_DB(company = db.Rows(QStringLiteral(
        "SELECT NAME, OKPO, OKONH, INN, CHIEF, OKVED2, OKOPF, OKFS FROM COMPANY")));
    QCOMPARE(company.size(), 1);
    QCOMPARE(company.at(0).at(0).toString(), QStringLiteral("Старое общество"));
    QCOMPARE(company.at(0).at(1).toLongLong(), 40112233LL);
    QCOMPARE(company.at(0).at(2).toLongLong(), 71100LL);
    QCOMPARE(company.at(0).at(3).toLongLong(), 6658012345LL);
    QCOMPARE(company.at(0).at(4).toString(), QStringLiteral("Петров А. Н."));
    for (int i = 5; i < 8; ++i)
        QVERIFY(company.at(0).at(i).isNull());
    // The upgrade is recorded, and the codes can be written now.
    QVariant recorded;
    KV_DB(recorded = db.Scalar(QStringLiteral("SELECT COUNT(*) FROM R_SCRIPT WHERE FILENUM = ?"), { kFormCodesScript }));
    QCOMPARE(recorded.toInt(), 1);
    KV_DB(db.Exec(QStringLiteral("UPDATE COMPANY SET OKVED2 = '25.11', OKOPF = '12267', OKFS = '16'")));
    // And a column can carry over the previous year's closing figures.
    KV_DB(db.Exec(QStringLiteral("UPDATE \"COLUMN\" SET COPYMODE = '4' WHERE COLNUM = 2")));
    QCOMPARE(db.Scalar(QStringLiteral("SELECT OKVED2 || '/' || OKOPF || '/' || OKFS FROM COMPANY")).toString(),
        QStringLiteral("25.11/12267/16"));
}

void TestFormCodesUpgrade::newCodesCheckedByTheServer_data()
{
    QTest::addColumn<QString>("assignment");
    QTest::addColumn<QString>("constraint");
    QTest::newRow("ОКВЭД 2 with a letter") << "OKVED2 = '25.1A'" << "CK_COMPANY_OKVED2";
    QTest::newRow("ОКВЭД 2 four levels") << "OKVED2 = '25.1.1.1'" << "CK_COMPANY_OKVED2";
    QTest::newRow("ОКОПФ of four digits") << "OKOPF = '1226'" << "CK_COMPANY_OKOPF";
    QTest::newRow("ОКФС with a letter") << "OKFS = '1O'" << "CK_COMPANY_OKFS";
}

void TestFormCodesUpgrade::newCodesCheckedByTheServer()
{
    // A program that writes the table by hand (another module of the suite) meets the same
    // rules as the dictionaries program.
    QFETCH(QString, assignment);
    QFETCH(QString, constraint);
    TTestDatabase db;
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    KV_DB(db.Exec(QStringLiteral("INSERT INTO COMPANY (COMPID, NAME) VALUES (1, 'Общество')")));
    KV_DB_REFUSED(db.Exec(QStringLiteral("UPDATE COMPANY SET ") + assignment), constraint);
}

QTEST_GUILESS_MAIN(TestFormCodesUpgrade)
#include "tst_formcodesupgrade.moc"
