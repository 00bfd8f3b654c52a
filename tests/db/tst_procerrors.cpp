// Bad input to every procedure: a clear server error naming the problem, and nothing
// written (stored figures, floating rows, states, the work table, condition elements).

#include "ProcTestUtil.h"

#include <QTest>

#include <memory>

// Runs a table of SQL calls, each wrong in one chosen way, against a single database that lives as
// long as the test object. The fixture is built first and its generated keys are kept in the
// members. The table refers to those keys by symbolic names, and the test body swaps them for real
// values just before the call. Each row then passes only if the call is refused with the expected
// text and a snapshot taken after it equals the one taken before. Since the rows share the data, a
// call that did change something would also alter the starting point of the rows after it.
class TestProcErrors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test pairs this slot with badInput() through the _data suffix and runs badInput() once
    // per row added here, so renaming one means renaming both.
    void badInput_data();
    void badInput();

private:
    std::unique_ptr<TTestDatabase> m_db;
    // These keys stay 0 until initTestCase() fills them, so they are only meaningful from then on.
    int m_branch = 0;
    int m_period = 0;
    int m_dataId = 0;
    int m_cond = 0;
    TTestTemplate m_t;
    // A second template whose rows and columns really exist but do not belong to m_t. It lets a
    // case pass a valid key in the wrong place, which is a different error from an unknown key.
    TTestTemplate m_other;
};

void TestProcErrors::initTestCase()
{
    // One database for the whole table: every call must leave it as it was.
    m_db = std::make_unique<TTestDatabase>();
    // A failure here makes Qt Test skip the whole table, so no row runs against a database that
    // did not open.
    QVERIFY2(m_db->IsValid(), qPrintable(m_db->ErrorText()));
    TTestData d(*m_db);
    KV_DB(m_branch = d.Company(QStringLiteral("Филиал")));
    KV_DB(m_period = d.Month(2025, 3));
    TTemplateDef def;
    def.Columns = 2;
    KV_DB(m_t = d.Template(def));
    // Only the code changes; the second template keeps the two columns of the first.
    def.Code = QStringLiteral("O");
    KV_DB(m_other = d.Template(def));
    // Makes row 030 equal to row 010, and supplies an existing condition key for the SAVEREPCOND
    // rows.
    KV_DB(m_cond = d.Condition(m_t.RepId, m_t.RowIds[2], QVariant(), QStringLiteral("E"), true,
                               {{m_t.RowIds[0], QVariant(), 1}}));
    // Figures count up from 1: row 010 holds 1 and 2, row 020 holds 11 and 12, row 030 holds 21
    // and 22. As 030 differs from its formula, a recalculation that slipped through would show up
    // as 21 turning into 1, and state "1" turning into "U".
    KV_DB(m_dataId = d.FilledEntry(m_branch, m_t, m_period, 1, QStringLiteral("1")));
    // Puts the entry into the work table too, so the snapshots have working rows in which an
    // unwanted change can be seen.
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {m_dataId}));
}

void TestProcErrors::badInput_data()
{
    // The statement, its parameters (placeholders: "$entry", "$row", "$otherRow", "$col",
    // "$cond", "$report", "$branch", "$period"), and a fragment the error must contain.
    QTest::addColumn<QString>("sql");
    // One item per "?" in the statement, in the same order. Arguments written as literals in the
    // SQL take no item, and "$otherCol" is accepted as well.
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("fragment");
    // Shared by the rows where an entry key does not exist. Other rows look for an exception name
    // or for the wording that names the parameter.
    const QString unknownEntry = QStringLiteral("не найден в реестре");
    QTest::newRow("RepToBuffer, unknown entry") << "EXECUTE PROCEDURE REPTOBUFFER(?)" << QStringList{"987654"} << unknownEntry;
    QTest::newRow("RepToBuffer, null") << "EXECUTE PROCEDURE REPTOBUFFER(?)" << QStringList{"null"}
                                       << "Не задан обязательный параметр DATAID процедуры RepToBuffer";
    QTest::newRow("RepFromBuffer, unknown entry") << "EXECUTE PROCEDURE REPFROMBUFFER(?)" << QStringList{"987654"} << unknownEntry;
    QTest::newRow("RepFromBuffer, null") << "EXECUTE PROCEDURE REPFROMBUFFER(?)" << QStringList{"null"} << "E_REP_NULL_PARAM";
    QTest::newRow("ERASEBUFFER, null") << "EXECUTE PROCEDURE ERASEBUFFER(?)" << QStringList{"null"} << "E_REP_NULL_PARAM";
    // The entry is real, so the buffer type is the only thing left to refuse.
    QTest::newRow("ERASEBUFFER, unknown type") << "EXECUTE PROCEDURE ERASEBUFFER(?, 'X')" << QStringList{"$entry"}
                                               << "Неизвестный вид буфера";
    QTest::newRow("RECALCREPORT, unknown entry") << "EXECUTE PROCEDURE RECALCREPORT(?)" << QStringList{"987654"} << unknownEntry;
    QTest::newRow("RECALCREPORT, null") << "EXECUTE PROCEDURE RECALCREPORT(?)" << QStringList{"null"} << "E_REP_NULL_PARAM";
    QTest::newRow("SUMREPCOND, unknown entry") << "EXECUTE PROCEDURE SUMREPCOND(?, ?, 1)" << QStringList{"987654", "$row"} << unknownEntry;
    QTest::newRow("SUMREPCOND, null row") << "EXECUTE PROCEDURE SUMREPCOND(?, ?, 1)" << QStringList{"$entry", "null"}
                                          << "параметр ROW процедуры SUMREPCOND";
    QTest::newRow("SUMREPCOND, column out of range") << "EXECUTE PROCEDURE SUMREPCOND(?, ?, 26)" << QStringList{"$entry", "$row"}
                                                     << "E_REP_BAD_COLNUM";
    QTest::newRow("SUMREPCOND, row of another template") << "EXECUTE PROCEDURE SUMREPCOND(?, ?, 1)"
                                                         << QStringList{"$entry", "$otherRow"} << "E_REP_NO_ROW";
    // Negative keys denote consolidations, which SUMREPTOBUFFER places in the work table. The
    // fixture prepares none, so there is nothing to read under -5.
    QTest::newRow("SUMREPCOND, consolidation not prepared") << "EXECUTE PROCEDURE SUMREPCOND(-5, ?, 1)"
                                                            << QStringList{"$row"} << "E_REP_NO_BUFFER";
    QTest::newRow("SUMREPTOBUFFER, bad type") << "EXECUTE PROCEDURE SUMREPTOBUFFER(0, ?, ?, ?)"
                                              << QStringList{"$branch", "$report", "$period"} << "E_REP_BAD_TYPE";
    QTest::newRow("SUMREPTOBUFFER, null type") << "EXECUTE PROCEDURE SUMREPTOBUFFER(?, ?, ?, ?)"
                                               << QStringList{"null", "$branch", "$report", "$period"} << "E_REP_NULL_PARAM";
    // The fragment includes the number, so the message has to repeat the offending key and not
    // just say that a template is missing.
    QTest::newRow("SUMREPTOBUFFER, unknown template") << "EXECUTE PROCEDURE SUMREPTOBUFFER(-1, ?, 987654, ?)"
                                                      << QStringList{"$branch", "$period"} << "Шаблон отчета с REPID = 987654";
    QTest::newRow("SUMREPTOBUFFER, unknown organisation") << "EXECUTE PROCEDURE SUMREPTOBUFFER(-1, 987654, ?, ?)"
                                                          << QStringList{"$report", "$period"} << "E_REP_NO_COMPANY";
    QTest::newRow("PARENTREPTOBUFFER, null period") << "EXECUTE PROCEDURE PARENTREPTOBUFFER(?, ?, ?)"
                                                    << QStringList{"$branch", "$report", "null"} << "параметр PERIOD";
    QTest::newRow("PARENTREPTOBUFFER, unknown period") << "EXECUTE PROCEDURE PARENTREPTOBUFFER(?, ?, 987654)"
                                                       << QStringList{"$branch", "$report"} << "E_REP_NO_PERIOD";
    QTest::newRow("REPROWTOBUFFER, null row") << "EXECUTE PROCEDURE REPROWTOBUFFER(?, ?, ?)"
                                              << QStringList{"$report", "$period", "null"} << "E_REP_NULL_PARAM";
    QTest::newRow("REPROWTOBUFFER, row of another template") << "EXECUTE PROCEDURE REPROWTOBUFFER(?, ?, ?)"
                                                             << QStringList{"$report", "$period", "$otherRow"} << "E_REP_NO_ROW";
    QTest::newRow("GETREALREPORT, null template") << "EXECUTE PROCEDURE GETREALREPORT(?, ?, ?)"
                                                  << QStringList{"$branch", "null", "$period"} << "E_REP_NULL_PARAM";
    QTest::newRow("GETREALREPORT, unknown period") << "EXECUTE PROCEDURE GETREALREPORT(?, ?, 987654)"
                                                   << QStringList{"$branch", "$report"} << "E_REP_NO_PERIOD";
    QTest::newRow("COPYREPDATA, null target") << "EXECUTE PROCEDURE COPYREPDATA(NULL, NULL, NULL, NULL, NULL, NULL)"
                                              << QStringList{} << "параметр DATAIDTO";
    QTest::newRow("COPYREPDATA, unknown target") << "EXECUTE PROCEDURE COPYREPDATA(NULL, NULL, NULL, 987654, NULL, NULL)"
                                                 << QStringList{} << unknownEntry;
    // The target exists here, so the refusal has to come from the source, before anything is
    // copied into the target.
    QTest::newRow("COPYREPDATA, unknown source") << "EXECUTE PROCEDURE COPYREPDATA(987654, NULL, NULL, ?, NULL, NULL)"
                                                 << QStringList{"$entry"} << unknownEntry;
    // Source and target are the same entry of m_t, and the first column fits it. Only the last
    // argument, a column of m_other, is wrong.
    QTest::newRow("COPYREPDATA, column of another template") << "EXECUTE PROCEDURE COPYREPDATA(?, NULL, ?, ?, NULL, ?)"
                                                             << QStringList{"$entry", "$col", "$entry", "$otherCol"}
                                                             << "E_REP_NO_COLUMN";
    QTest::newRow("OBJECTNAME, null") << "EXECUTE PROCEDURE OBJECTNAME(NULL)" << QStringList{} << "параметр OBJECT";
    QTest::newRow("SAVEREPCOND, unknown condition") << "EXECUTE PROCEDURE SAVEREPCOND(987654, ?, NULL, NULL, 1)"
                                                    << QStringList{"$row"} << "E_REP_NO_CONDITION";
    QTest::newRow("SAVEREPCOND, null factor") << "EXECUTE PROCEDURE SAVEREPCOND(?, ?, NULL, NULL, NULL)"
                                              << QStringList{"$cond", "$row"} << "параметр FACTOR";
    // Both rows exist, but the range would start in m_t and end in m_other.
    QTest::newRow("SAVEREPCOND, range over two templates") << "EXECUTE PROCEDURE SAVEREPCOND(?, ?, ?, NULL, 1)"
                                                           << QStringList{"$cond", "$row", "$otherRow"} << "разным отчетам";
    // This procedure is queried with SELECT, so its error has to surface while rows are being
    // read.
    QTest::newRow("CheckRepCond, unknown entry") << "SELECT * FROM CHECKREPCOND(987654)" << QStringList{} << unknownEntry;
    QTest::newRow("CheckRepCond, null") << "SELECT * FROM CHECKREPCOND(NULL)" << QStringList{} << "E_REP_NULL_PARAM";
}

void TestProcErrors::badInput()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, params);
    QFETCH(QString, fragment);
    QVariantList values;
    // Values are appended in list order because the "?" marks are bound by position. A new
    // placeholder needs its own branch: text that matches none goes through toInt(), which gives 0
    // for anything that is not a number.
    for (const QString &p : params) {
        if (p == QLatin1String("null"))
            values.append(QVariant());
        else if (p == QLatin1String("$entry"))
            values.append(m_dataId);
        else if (p == QLatin1String("$row"))
            values.append(m_t.RowIds[0]);
        else if (p == QLatin1String("$otherRow"))
            values.append(m_other.RowIds[0]);
        else if (p == QLatin1String("$col"))
            values.append(m_t.ColIds[0]);
        else if (p == QLatin1String("$otherCol"))
            values.append(m_other.ColIds[0]);
        else if (p == QLatin1String("$cond"))
            values.append(m_cond);
        else if (p == QLatin1String("$report"))
            values.append(m_t.RepId);
        else if (p == QLatin1String("$branch"))
            values.append(m_branch);
        else if (p == QLatin1String("$period"))
            values.append(m_period);
        else
            values.append(p.toInt());
    }
    QString before;
    // Taken for each row and not once in initTestCase(), so a change is blamed on the call that
    // made it and not on every later row.
    KV_DB(before = proc::Snapshot(*m_db));
    // Rows() serves both the EXECUTE PROCEDURE and the SELECT statements, so one path covers the
    // whole table.
    KV_DB_REFUSED(m_db->Rows(sql, values), fragment);
    QString after;
    // Read only after the refusal, so it shows what the failed call left behind.
    KV_DB(after = proc::Snapshot(*m_db));
    QCOMPARE(after, before);
}

// Needs no GUI, so the test can run without a display. The .moc include below is required because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestProcErrors)
#include "tst_procerrors.moc"
