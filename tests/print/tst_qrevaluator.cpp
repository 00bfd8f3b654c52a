/*
 * Runs the report expression evaluator over small in-memory tables: single expressions against one
 * current record, texts that must be refused, and totals gathered over a record loop. An evaluator
 * gets its text through setExpression first; evaluate then gives a value at once, while a total
 * needs accumulate called for each record before it. The context handed to both holds a pointer to
 * the data source, so one const context serves a whole loop as the source moves on.
 */
#include "print/MemoryDataSource.h"
#include "print/QREvaluator.h"
#include "print/ReportError.h"

#include <QTest>

class TestQREvaluator : public QObject
{
    Q_OBJECT
private slots:
    void evaluate_data();
    void evaluate();
    void errors_data();
    void errors();
    void aggregates();
    void nullsStayOutOfTotals();
};

void TestQREvaluator::evaluate_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QVariant>("expected");
    // evaluate() supplies one record with SUM1 = 10 and SUM2 = 12.5, hence 10 - 12.5 = -2.5.
    QTest::newRow("difference of fields") << "SUM1-SUM2" << QVariant(-2.5);
    QTest::newRow("precedence") << "2+3*4" << QVariant(14.0);
    QTest::newRow("parentheses") << "(2+3)*4" << QVariant(20.0);
    // The minus binds to SUM1 alone: -10 + 1 = -9, where negating the whole sum would give -11.
    QTest::newRow("unary minus") << "-SUM1+1" << QVariant(-9.0);
    QTest::newRow("division") << "SUM1/4" << QVariant(2.5);
    QTest::newRow("report title") << "REPORTTITLE" << QVariant(QStringLiteral("Баланс"));
    QTest::newRow("string concatenation") << "NAME+' ('+REPORTTITLE+')'" << QVariant(QStringLiteral("Касса (Баланс)"));
    QTest::newRow("qualified field") << "RepBuffer.SUM2" << QVariant(12.5);
    QTest::newRow("field names ignore case") << "sum1" << QVariant(10.0);
    // 10 > 12.5 is false, so the third argument is the result.
    QTest::newRow("if true branch") << "IF(SUM1>SUM2, 'больше', 'меньше')" << QVariant(QStringLiteral("меньше"));
    QTest::newRow("comparison and") << "(SUM1=10) AND (NAME='Касса')" << QVariant(true);
    QTest::newRow("not equal") << "NAME<>'Касса'" << QVariant(false);
    QTest::newRow("page number") << "PAGENUMBER" << QVariant(3);
    // Blank text is accepted and yields an invalid QVariant, not an error.
    QTest::newRow("empty expression") << "  " << QVariant();
}

void TestQREvaluator::evaluate()
{
    QFETCH(QString, expr);
    QFETCH(QVariant, expected);
    TMemoryDataSource data({QStringLiteral("NAME"), QStringLiteral("SUM1"), QStringLiteral("SUM2")});
    data.appendRecord({QStringLiteral("Касса"), 10.0, 12.5});
    data.first();
    TQREvaluator e;
    e.setExpression(expr);
    TQREvalContext ctx{&data, QStringLiteral("Баланс"), 3};
    const QVariant v = e.evaluate(ctx);
    if (expected.typeId() == QMetaType::Double)
        QCOMPARE(v.toDouble(), expected.toDouble());
    else
        QCOMPARE(v, expected);
}

void TestQREvaluator::errors_data()
{
    QTest::addColumn<QString>("expr");
    // With true, setExpression alone has to throw, because errors() then skips evaluate; with
    // false, evaluate is called too.
    QTest::addColumn<bool>("atParse");
    QTest::newRow("unclosed call") << "SUM(SUM1" << true;
    QTest::newRow("dangling operator") << "SUM1-" << true;
    QTest::newRow("unclosed string") << "'abc" << true;
    QTest::newRow("trailing text") << "SUM1 SUM2" << true;
    QTest::newRow("nested totals") << "SUM(COUNT)" << true;
    QTest::newRow("sum without argument") << "SUM" << true;
    QTest::newRow("unknown field") << "NOFIELD+1" << false;
    QTest::newRow("division by zero") << "SUM1/0" << false;
}

void TestQREvaluator::errors()
{
    QFETCH(QString, expr);
    QFETCH(bool, atParse);
    TMemoryDataSource data({QStringLiteral("SUM1")});
    data.appendRecord({1.0});
    data.first();
    TQREvaluator e;
    bool thrown = false;
    try {
        e.setExpression(expr);
        if (!atParse)
            e.evaluate(TQREvalContext{&data, QString(), 1});
    } catch (const EReportError &err) {
        thrown = true;
        QVERIFY(!err.message().isEmpty());
    }
    QVERIFY(thrown);
}

void TestQREvaluator::aggregates()
{
    TMemoryDataSource data({QStringLiteral("V")});
    for (double v : {3.0, -1.0, 7.5})
        data.appendRecord({v});
    TQREvaluator sum, count, mn, mx, avg, mixed;
    sum.setExpression(QStringLiteral("SUM(V)"));
    count.setExpression(QStringLiteral("COUNT"));
    mn.setExpression(QStringLiteral("MIN(V)"));
    mx.setExpression(QStringLiteral("MAX(V)"));
    avg.setExpression(QStringLiteral("AVERAGE(V)"));
    // An aggregate takes a whole expression and its result enters further arithmetic: (6 - 2 + 15)
    // - 3 = 16.
    mixed.setExpression(QStringLiteral("SUM(V*2)-COUNT"));
    QVERIFY(sum.isAggregate());
    const TQREvalContext ctx{&data, QString(), 1};
    for (data.first(); !data.eof(); data.next())
        for (TQREvaluator *e : {&sum, &count, &mn, &mx, &avg, &mixed})
            e->accumulate(ctx);
    // The source is at its end by now, so these values come from what accumulate stored, not from
    // a current record.
    QCOMPARE(sum.evaluate(ctx).toDouble(), 9.5);
    QCOMPARE(count.evaluate(ctx).toInt(), 3);
    QCOMPARE(mn.evaluate(ctx).toDouble(), -1.0);
    QCOMPARE(mx.evaluate(ctx).toDouble(), 7.5);
    QCOMPARE(avg.evaluate(ctx).toDouble(), 9.5 / 3);
    QCOMPARE(mixed.evaluate(ctx).toDouble(), 16.0);
    sum.reset();
    QCOMPARE(sum.evaluate(ctx).toDouble(), 0.0);
}

void TestQREvaluator::nullsStayOutOfTotals()
{
    TMemoryDataSource data({QStringLiteral("V")});
    // The invalid QVariant is the null. Counted as zero it would make the average 4 / 2 = 2 and
    // the count 2.
    data.appendRecord({QVariant()});
    data.appendRecord({4.0});
    TQREvaluator avg, cnt;
    avg.setExpression(QStringLiteral("AVERAGE(V)"));
    cnt.setExpression(QStringLiteral("COUNT(V)"));
    const TQREvalContext ctx{&data, QString(), 1};
    for (data.first(); !data.eof(); data.next()) {
        avg.accumulate(ctx);
        cnt.accumulate(ctx);
    }
    QCOMPARE(avg.evaluate(ctx).toDouble(), 4.0);
    QCOMPARE(cnt.evaluate(ctx).toInt(), 1);
}

QTEST_GUILESS_MAIN(TestQREvaluator)
#include "tst_qrevaluator.moc"
