// The evaluation plan the server keeps for every template (RP_PLANCELL, RP_PLANELEM): a
// template edited after its plan was made still calculates and checks right, and the plan the
// triggers keep is the one a rebuild from scratch makes.

#include "ProcTestUtil.h"

#include <QTest>

#include <memory>
#include <utility>

class TestEvalPlan : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void recalcFollowsTemplateEdits_data();
    void recalcFollowsTemplateEdits();
    void checkFollowsNewCondition();
    void planOfNewDatabaseIsComplete();
    void conditionWithLongFormulaIsSaved();
    void checkListsTextAfterElementsDeleted_data();
    void checkListsTextAfterElementsDeleted();

private:
    // Every row of the plan's cells and elements (texts: false) or of its texts (true),
    // ordered, as text.
    QStringList Plan(bool texts = false) const;
    // The plan the triggers kept is the one a rebuild from scratch makes; a condition's text
    // may be missing (the check makes it then), a text kept must be the rebuilt one.
    void ComparePlanToRebuild() const;
    std::unique_ptr<TTestDatabase> m_db;
    int m_branch = 0;
    int m_period = 0;
};

void TestEvalPlan::init()
{
    m_db = std::make_unique<TTestDatabase>();
    QVERIFY2(m_db->IsValid(), qPrintable(m_db->ErrorText()));
    TTestData d(*m_db);
    KV_DB(m_branch = d.Company(QStringLiteral("Филиал")));
    KV_DB(m_period = d.Month(2025, 6));
}

void TestEvalPlan::cleanup()
{
    m_db.reset();
}

QStringList TestEvalPlan::Plan(bool texts) const
{
    QStringList rows;
    const QStringList queries =
        texts ? QStringList{QStringLiteral("SELECT * FROM RP_PLANTEXT ORDER BY RCONDID")}
              : QStringList{QStringLiteral("SELECT * FROM RP_PLANCELL ORDER BY REPORT, RCONDID, ROW_ID, COLID"),
                            QStringLiteral("SELECT * FROM RP_PLANELEM ORDER BY CONDREPID")};
    for (const QString &q : queries) {
        for (const QVariantList &row : m_db->Rows(q)) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            rows << cells.join(QLatin1Char('|'));
        }
    }
    return rows;
}

void TestEvalPlan::ComparePlanToRebuild() const
{
    QStringList kept, keptTexts;
    KV_DB(kept = Plan());
    KV_DB(keptTexts = Plan(true));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE RP_PLANALL")));
    QStringList rebuilt, rebuiltTexts;
    KV_DB(rebuilt = Plan());
    KV_DB(rebuiltTexts = Plan(true));
    QCOMPARE(kept, rebuilt);
    for (const QString &text : std::as_const(keptTexts))
        QVERIFY2(rebuiltTexts.contains(text), qPrintable(QStringLiteral("kept text not rebuilt: ") + text));
}

void TestEvalPlan::recalcFollowsTemplateEdits_data()
{
    // Template: rows 010-040, columns 1-4; column 3 = 1 + 2 (column condition), row 040 =
    // 010 + 020 (row condition, in column 3 too, where it wins over the column condition).
    // Figures: row r, column c hold 10 * r + c (010: 11, 12, 13, 14; column 5 as well). The
    // entry is calculated once (the plan is in use), then the template is edited (ROW: $r<i>,
    // COLUMN: $c<i>, the conditions $rowcond and $colcond), the entry calculated again, and one
    // cell read (row index, column number).
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<double>("expected");
    QTest::newRow("unedited") << QStringList() << 3 << 3 << 66.0;
    QTest::newRow("row added: the column condition reaches it")
        << QStringList{"INSERT INTO \"ROW\" (ROW_ID, REPORT, ROWNUM, NAME, DATE1) VALUES (1, $rep, 5, 'Новая', '2025-01-01')",
                       "INSERT INTO REPDATA (DATAID, \"ROW\", COL1, COL2, COL3) "
                       "SELECT $data, ROW_ID, 51, 52, 999 FROM \"ROW\" WHERE REPORT = $rep AND ROWNUM = 5"}
        << 4 << 3 << 103.0;
    QTest::newRow("column added: the row condition reaches it")
        << QStringList{"INSERT INTO \"COLUMN\" (COLID, REPORT, COLNUM, TITLE, DATE1) VALUES (1, $rep, 5, 'Пятая', '2025-01-01')"}
        << 3 << 5 << 40.0;
    QTest::newRow("main row moved") << QStringList{"UPDATE REPCONDITION SET MAINROW = $r2 WHERE RCONDID = $rowcond"}
                                    << 2 << 1 << 32.0;
    QTest::newRow("main row moved: the old row keeps its figure")
        << QStringList{"UPDATE REPCONDITION SET MAINROW = $r2 WHERE RCONDID = $rowcond"} << 3 << 1 << 41.0;
    QTest::newRow("main column moved") << QStringList{"UPDATE REPCONDITION SET MAINCOL = $c3 WHERE RCONDID = $colcond"}
                                       << 0 << 4 << 23.0;
    QTest::newRow("element added") << QStringList{"EXECUTE PROCEDURE SAVEREPCOND($rowcond, $r2, $r2, NULL, 1)"}
                                   << 3 << 1 << 63.0;
    QTest::newRow("factor changed")
        << QStringList{"UPDATE CONDREP SET FACTOR = 2 WHERE REPCOND = $rowcond AND SECONDROW = $r1"} << 3 << 1 << 53.0;
    QTest::newRow("element deleted") << QStringList{"DELETE FROM CONDREP WHERE REPCOND = $rowcond AND SECONDROW = $r1"}
                                     << 3 << 1 << 11.0;
    QTest::newRow("element's row ended before the period")
        << QStringList{"UPDATE \"ROW\" SET DATE2 = '2025-05-31' WHERE ROW_ID = $r1"} << 3 << 1 << 11.0;
    QTest::newRow("element's row starts after the period")
        << QStringList{"UPDATE \"ROW\" SET DATE1 = '2025-07-01' WHERE ROW_ID = $r1"} << 3 << 1 << 11.0;
    QTest::newRow("element's row deleted") << QStringList{"DELETE FROM \"ROW\" WHERE ROW_ID = $r1"} << 3 << 1 << 11.0;
    QTest::newRow("main row ended: its cells are not computed")
        << QStringList{"UPDATE \"ROW\" SET DATE2 = '2025-05-31' WHERE ROW_ID = $r3"} << 3 << 1 << 41.0;
    QTest::newRow("condition disabled") << QStringList{"UPDATE REPCONDITION SET ENABLED = '0' WHERE RCONDID = $rowcond"}
                                        << 3 << 1 << 41.0;
    QTest::newRow("condition disabled and enabled again")
        << QStringList{"UPDATE REPCONDITION SET ENABLED = '0' WHERE RCONDID = $rowcond",
                       "UPDATE REPCONDITION SET ENABLED = '1' WHERE RCONDID = $rowcond"}
        << 3 << 1 << 32.0;
    QTest::newRow("condition no longer calculating: the column condition takes the cell")
        << QStringList{"UPDATE REPCONDITION SET CALCULATE = '0' WHERE RCONDID = $rowcond"} << 3 << 3 << 83.0;
    QTest::newRow("condition ended") << QStringList{"UPDATE REPCONDITION SET DATE2 = '2025-05-31' WHERE RCONDID = $rowcond"}
                                     << 3 << 1 << 41.0;
    QTest::newRow("condition deleted") << QStringList{"DELETE FROM REPCONDITION WHERE RCONDID = $colcond"}
                                       << 0 << 3 << 13.0;
    QTest::newRow("element's column renumbered")
        << QStringList{"UPDATE \"COLUMN\" SET COLNUM = 5 WHERE COLID = $c1"} << 0 << 3 << 26.0;
    QTest::newRow("element's column ended")
        << QStringList{"UPDATE \"COLUMN\" SET DATE2 = '2025-05-31' WHERE COLID = $c1"} << 0 << 3 << 11.0;
    QTest::newRow("element's column deleted") << QStringList{"DELETE FROM \"COLUMN\" WHERE COLID = $c1"} << 0 << 3 << 11.0;
    QTest::newRow("main column renumbered")
        << QStringList{"UPDATE \"COLUMN\" SET COLNUM = 6 WHERE COLID = $c2",
                       "UPDATE REPDATA SET COL6 = 0 WHERE DATAID = $data"}
        << 0 << 6 << 23.0;
    // Edits that change only the conditions' formula texts (kept in the plan as well).
    QTest::newRow("relation changed") << QStringList{"UPDATE REPCONDITION SET CONDITION = 'G' WHERE RCONDID = $rowcond"}
                                      << 3 << 1 << 32.0;
    QTest::newRow("relation renamed") << QStringList{"UPDATE REPCONDTYPE SET NAME = 'равно' WHERE CODE = 'E'"}
                                      << 3 << 1 << 32.0;
    QTest::newRow("element's row renumbered") << QStringList{"UPDATE \"ROW\" SET ROWNUM = 25 WHERE ROW_ID = $r1"}
                                              << 3 << 1 << 32.0;
    QTest::newRow("element's row given a line code")
        << QStringList{"UPDATE \"ROW\" SET ROWCODE = '1210' WHERE ROW_ID = $r1"} << 3 << 1 << 32.0;
    QTest::newRow("row-number width changed") << QStringList{"UPDATE REPORT SET ROWNUMSIZE = 4 WHERE REPID = $rep"}
                                              << 3 << 1 << 32.0;
    QTest::newRow("main column ended: its cells are not computed")
        << QStringList{"UPDATE \"COLUMN\" SET DATE2 = '2025-05-31' WHERE COLID = $c2",
                       "UPDATE REPCONDITION SET ENABLED = '0' WHERE RCONDID = $rowcond"}
        << 0 << 3 << 13.0;
}

void TestEvalPlan::recalcFollowsTemplateEdits()
{
    QFETCH(QStringList, edits);
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(double, expected);
    TTestData d(*m_db);
    TTemplateDef def;
    def.Rows = 4;
    def.Columns = 4;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    const auto &r = t.RowIds;
    const auto &c = t.ColIds;
    int colCond = 0, rowCond = 0;
    KV_DB(colCond = d.Condition(t.RepId, QVariant(), c[2], QStringLiteral("E"), true, {{0, c[0], 1}, {0, c[1], 1}}));
    KV_DB(rowCond = d.Condition(t.RepId, r[3], QVariant(), QStringLiteral("E"), true,
                                {{r[0], QVariant(), 1}, {r[1], QVariant(), 1}}));
    int dataId = 0;
    KV_DB(dataId = d.FilledEntry(m_branch, t, m_period, 11));
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPDATA SET COL5 = COL1 + 4 WHERE DATAID = ?"), {dataId}));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {dataId}));
    // Back to the figures entered, so each case shows only what its edit changed.
    for (int i = 0; i < 4; ++i)
        KV_DB(d.Figures(dataId, r[i], {10.0 * (i + 1) + 1, 10.0 * (i + 1) + 2, 10.0 * (i + 1) + 3, 10.0 * (i + 1) + 4}));

    for (QString sql : edits) {
        sql.replace(QStringLiteral("$rowcond"), QString::number(rowCond))
            .replace(QStringLiteral("$colcond"), QString::number(colCond))
            .replace(QStringLiteral("$rep"), QString::number(t.RepId))
            .replace(QStringLiteral("$data"), QString::number(dataId));
        for (int i = 0; i < 4; ++i)
            sql.replace(QStringLiteral("$r%1").arg(i), QString::number(r[i])).replace(QStringLiteral("$c%1").arg(i),
                                                                                      QString::number(c[i]));
        KV_DB(m_db->Exec(sql));
    }
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {dataId}));
    int rowId = 0;
    KV_DB(rowId = m_db->Scalar(QStringLiteral("SELECT ROW_ID FROM \"ROW\" WHERE REPORT = ? AND ROWNUM = ?"),
                               {t.RepId, row == 4 ? 5 : (row + 1) * 10}).toInt());
    if (row < 4)
        rowId = r[row];
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, rowId, col), expected);

    // The plan the triggers kept is the one made from scratch.
    ComparePlanToRebuild();
}

void TestEvalPlan::checkFollowsNewCondition()
{
    // A check-only condition added after the entry was checked: 030 >= 010 + 020 fails in both
    // columns (31 against 11 + 21, 32 against 12 + 22); then one column, then the condition
    // itself, leave the period's template.
    TTestData d(*m_db);
    TTemplateDef def;
    def.Rows = 3;
    def.Columns = 2;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    const auto &r = t.RowIds;
    int dataId = 0;
    KV_DB(dataId = d.FilledEntry(m_branch, t, m_period, 11));
    QList<QVariantList> failed;
    KV_DB(failed = m_db->Rows(QStringLiteral("SELECT \"ROW\", \"COLUMN\" FROM CHECKREPCOND(?)"), {dataId}));
    QCOMPARE(failed.size(), 0);
    int cond = 0;
    KV_DB(cond = d.Condition(t.RepId, r[2], QVariant(), QStringLiteral("G"), false,
                             {{r[0], QVariant(), 1}, {r[1], QVariant(), 1}}));
    KV_DB(failed = m_db->Rows(QStringLiteral("SELECT \"ROW\", \"COLUMN\", SUM1, SUM2 FROM CHECKREPCOND(?)"), {dataId}));
    QCOMPARE(failed.size(), 2);
    QCOMPARE(failed.at(0).at(0).toInt(), r[2]);
    QCOMPARE(failed.at(0).at(2).toDouble(), 31.0);
    QCOMPARE(failed.at(0).at(3).toDouble(), 32.0);
    // Its second column moved out of the period: only column 1 is left to fail.
    KV_DB(m_db->Exec(QStringLiteral("UPDATE \"COLUMN\" SET DATE1 = '2025-07-01' WHERE COLID = ?"), {t.ColIds[1]}));
    KV_DB(failed = m_db->Rows(QStringLiteral("SELECT \"ROW\", \"COLUMN\" FROM CHECKREPCOND(?)"), {dataId}));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(1).toInt(), t.ColIds[0]);
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPCONDITION SET ENABLED = '0' WHERE RCONDID = ?"), {cond}));
    KV_DB(failed = m_db->Rows(QStringLiteral("SELECT \"ROW\" FROM CHECKREPCOND(?)"), {dataId}));
    QCOMPARE(failed.size(), 0);
}

void TestEvalPlan::planOfNewDatabaseIsComplete()
{
    // A database made with the demo figures: the plan its triggers kept while the templates
    // were filled is the one a rebuild makes, and it holds every template with conditions.
    m_db = std::make_unique<TTestDatabase>(TTestDatabase::WithDemo);
    QVERIFY2(m_db->IsValid(), qPrintable(m_db->ErrorText()));
    QStringList kept;
    KV_DB(kept = Plan());
    QVERIFY(!kept.isEmpty());
    int templates = 0, planned = 0;
    KV_DB(templates = m_db->Scalar(QStringLiteral("SELECT COUNT(DISTINCT REPORT) FROM REPCONDITION WHERE ENABLED = '1'")).toInt());
    KV_DB(planned = m_db->Scalar(QStringLiteral("SELECT COUNT(DISTINCT REPORT) FROM RP_PLANCELL")).toInt());
    QVERIFY(templates > 0);
    QCOMPARE(planned, templates);
    QStringList texts;
    KV_DB(texts = Plan(true));
    QVERIFY(!texts.isEmpty());
    ComparePlanToRebuild();
}

void TestEvalPlan::conditionWithLongFormulaIsSaved()
{
    // A total over 600 rows: its formula's text ("[001] + [002] + ...") is longer than the
    // text the check lists, yet the condition and its elements are saved and calculate.
    TTestData d(*m_db);
    TTemplateDef def;
    def.Rows = 601;
    def.RowStep = 1;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    int cond = 0;
    KV_DB(cond = d.Condition(t.RepId, t.RowIds[600], QVariant(), QStringLiteral("E"), true, {}));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE SAVEREPCOND(?, ?, ?, NULL, 1)"),
                     {cond, t.RowIds[0], t.RowIds[599]}));
    int dataId = 0;
    KV_DB(dataId = d.FilledEntry(m_branch, t, m_period, 1));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {dataId}));
    // Row r holds 1 + 10 r: the sum over r = 0 .. 599.
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[600], 1), 600.0 + 10.0 * 599 * 600 / 2);
}

void TestEvalPlan::checkListsTextAfterElementsDeleted_data()
{
    // Condition: row 040 = 010 + 020 + 030 + rows 010 and 020 of template Ф2 (check only; it
    // fails in every case). Elements are deleted ($r<i>: rows of the checked template, $s<i>:
    // of Ф2), then the check lists the condition's text.
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing deleted") << QStringList()
                                     << QStringLiteral("[040] = [010] + [020] + [030] + [Ф2: 010] + [Ф2: 020]");
    QTest::newRow("one element deleted")
        << QStringList{"DELETE FROM CONDREP WHERE REPCOND = $cond AND SECONDROW = $r1"}
        << QStringLiteral("[040] = [010] + [030] + [Ф2: 010] + [Ф2: 020]");
    QTest::newRow("several elements deleted at once")
        << QStringList{"DELETE FROM CONDREP WHERE REPCOND = $cond AND SECONDROW IN ($r0, $r2, $s0)"}
        << QStringLiteral("[040] = [020] + [Ф2: 020]");
    QTest::newRow("every element deleted") << QStringList{"DELETE FROM CONDREP WHERE REPCOND = $cond"}
                                           << QStringLiteral("[040] = 0");
    QTest::newRow("the other template's rows deleted") << QStringList{"DELETE FROM \"ROW\" WHERE REPORT = $rep2"}
                                                       << QStringLiteral("[040] = [010] + [020] + [030]");
    QTest::newRow("an element deleted, then one added")
        << QStringList{"DELETE FROM CONDREP WHERE REPCOND = $cond AND SECONDROW = $r1",
                       "EXECUTE PROCEDURE SAVEREPCOND($cond, $r1, $r1, NULL, -1)"}
        << QStringLiteral("[040] = [010] + [030] + [Ф2: 010] + [Ф2: 020] - [020]");
    QTest::newRow("an element deleted, then the relation changed")
        << QStringList{"DELETE FROM CONDREP WHERE REPCOND = $cond AND SECONDROW = $s1",
                       "UPDATE REPCONDITION SET CONDITION = 'G' WHERE RCONDID = $cond"}
        << QStringLiteral("[040] ≥ [010] + [020] + [030] + [Ф2: 010]");
    QTest::newRow("an element deleted, then another's factor changed")
        << QStringList{"DELETE FROM CONDREP WHERE REPCOND = $cond AND SECONDROW = $r0",
                       "UPDATE CONDREP SET FACTOR = 2 WHERE REPCOND = $cond AND SECONDROW = $r2"}
        << QStringLiteral("[040] = [020] + 2*[030] + [Ф2: 010] + [Ф2: 020]");
}

void TestEvalPlan::checkListsTextAfterElementsDeleted()
{
    QFETCH(QStringList, edits);
    QFETCH(QString, expected);
    TTestData d(*m_db);
    TTemplateDef def;
    def.Rows = 4;
    def.Columns = 1;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    TTemplateDef def2;
    def2.Code = QStringLiteral("Ф2");
    def2.Rows = 2;
    def2.Columns = 1;
    TTestTemplate t2;
    KV_DB(t2 = d.Template(def2));
    const auto &r = t.RowIds;
    const auto &s2 = t2.RowIds;
    int cond = 0;
    KV_DB(cond = d.Condition(t.RepId, r[3], QVariant(), QStringLiteral("E"), false,
                             {{r[0], QVariant(), 1},
                              {r[1], QVariant(), 1},
                              {r[2], QVariant(), 1},
                              {s2[0], QVariant(), 1},
                              {s2[1], QVariant(), 1}}));
    int dataId = 0;
    KV_DB(dataId = d.FilledEntry(m_branch, t, m_period, 11));
    // Checked once before the edits, so the text kept in the plan is in use.
    KV_DB(m_db->Rows(QStringLiteral("SELECT FORMULA FROM CHECKREPCOND(?)"), {dataId}));
    for (QString sql : edits) {
        sql.replace(QStringLiteral("$cond"), QString::number(cond))
            .replace(QStringLiteral("$rep2"), QString::number(t2.RepId));
        for (int i = 0; i < 3; ++i)
            sql.replace(QStringLiteral("$r%1").arg(i), QString::number(r[i]));
        for (int i = 0; i < 2; ++i)
            sql.replace(QStringLiteral("$s%1").arg(i), QString::number(s2[i]));
        KV_DB(m_db->Exec(sql));
    }
    QList<QVariantList> failed;
    KV_DB(failed = m_db->Rows(QStringLiteral("SELECT FORMULA, \"ROW\" FROM CHECKREPCOND(?)"), {dataId}));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(1).toInt(), r[3]);
    QCOMPARE(failed.at(0).at(0).toString(), expected);
    // Checked again: the same text.
    KV_DB(failed = m_db->Rows(QStringLiteral("SELECT FORMULA FROM CHECKREPCOND(?)"), {dataId}));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), expected);
    ComparePlanToRebuild();
}

QTEST_GUILESS_MAIN(TestEvalPlan)
#include "tst_evalplan.moc"
