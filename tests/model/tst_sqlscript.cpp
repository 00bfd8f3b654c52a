// The script splitter and the runner's reading of isql commands.

#include "components/db/DBErrors.h"
#include "model/SqlScript.h"
#include "model/SqlScriptRunner.h"

#include <QTest>

// Checks how a script is cut into statements and how a single statement is sorted into commit,
// rollback, skipped, refused or plain SQL. The splitting cases compare statement texts and
// starting lines, and expect an exception when a literal or comment never closes. Classification
// is tested on separate statement strings, so neither half needs a database connection.
class TestSqlScript : public QObject
{
    Q_OBJECT

private slots:
    void split_data();
    void split();
    void lines();
    void unclosed_data();
    void unclosed();
    void classify_data();
    void classify();
};

void TestSqlScript::split_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("two statements") << "CREATE TABLE A (X INTEGER);\nDROP TABLE A;"
                                    << QStringList{"CREATE TABLE A (X INTEGER)", "DROP TABLE A"};
    QTest::newRow("semicolon in a string")
        << "INSERT INTO T VALUES ('a;b'); SELECT 1 FROM T;"
        << QStringList{"INSERT INTO T VALUES ('a;b')", "SELECT 1 FROM T"};
    // A doubled quote stays inside the string, so the semicolon after it is still text.
    QTest::newRow("doubled quote in a string")
        << "INSERT INTO T VALUES ('it''s; ok');X;"
        << QStringList{"INSERT INTO T VALUES ('it''s; ok')", "X"};
    QTest::newRow("semicolon in a quoted identifier")
        << "SELECT \"A;\"\"B\" FROM T;" << QStringList{"SELECT \"A;\"\"B\" FROM T"};
    // A comment within a statement is kept in its text; only comments ahead of the first word are
    // dropped.
    QTest::newRow("semicolon in a line comment")
        << "SELECT 1 -- one; two\nFROM T;" << QStringList{"SELECT 1 -- one; two\nFROM T"};
    QTest::newRow("semicolon in a block comment")
        << "SELECT 1 /* a; b */ FROM T;" << QStringList{"SELECT 1 /* a; b */ FROM T"};
    // An apostrophe in a comment must not open a string, or it would swallow the terminator.
    QTest::newRow("quote in a comment") << "SELECT 1 -- it's\nFROM T;"
                                         << QStringList{"SELECT 1 -- it's\nFROM T"};
    QTest::newRow("leading comments dropped")
        << "/* header; */\n-- note;\nSELECT 1 FROM T;\n-- end;\n" << QStringList{"SELECT 1 FROM T"};
    QTest::newRow("empty statements dropped") << " ; ;\n;A;;  ;" << QStringList{"A"};
    // The literal closes only at }', so the inner quote and the semicolon before it are both
    // content.
    QTest::newRow("q-string") << "SELECT q'{a;'b}' FROM T;" << QStringList{"SELECT q'{a;'b}' FROM T"};
    // The Q belongs to the name AQ. Read as a q-string, this would use x as delimiter and never
    // find its closing x'.
    QTest::newRow("identifier ending in q is no q-string")
        << "SELECT AQ'x;y' FROM T;" << QStringList{"SELECT AQ'x;y' FROM T"};
    // SET TERM is consumed by the splitter and not returned. Until it is reset, semicolons are
    // ordinary text and ^ ends the statement.
    QTest::newRow("set term")
        << "SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN X = 1; Y = 2; END^\nSET TERM ; ^\nSELECT 1 FROM T;"
        << QStringList{"CREATE PROCEDURE P AS BEGIN X = 1; Y = 2; END", "SELECT 1 FROM T"};
    // A terminator may be longer than one character, and the blank before the old terminator is
    // optional.
    QTest::newRow("set term without blank, lower case")
        << "set term !!;\nA; B!!\nset term ;!!\nC;" << QStringList{"A; B", "C"};
    QTest::newRow("terminator inside a string after set term")
        << "SET TERM ^;\nSELECT '^' FROM T^\nSET TERM ;^" << QStringList{"SELECT '^' FROM T"};
    // The end of the script also ends a statement, provided there is text left.
    QTest::newRow("last statement without terminator") << "A;\nB" << QStringList{"A", "B"};
    QTest::newRow("byte order mark") << QString(QChar(0xFEFF)) + "SELECT 1 FROM T;" << QStringList{"SELECT 1 FROM T"};
    QTest::newRow("windows line ends") << "A;\r\nSET TERM ^ ;\r\nB; C^\r\n" << QStringList{"A", "B; C"};
    QTest::newRow("cyrillic text") << "INSERT INTO T VALUES ('Январь; 2026');"
                                   << QStringList{"INSERT INTO T VALUES ('Январь; 2026')"};
}

void TestSqlScript::split()
{
    QFETCH(QString, script);
    QFETCH(QStringList, expected);
    QStringList got;
    for (const TSqlStatement &s : TSqlScript::Split(script))
        got << s.Text;
    QCOMPARE(got, expected);
}

void TestSqlScript::lines()
{
    const QString script = QStringLiteral("/* head\n   two */\nA;\n\n  B\n  continues;\n"
                                          "SET TERM ^;\nC;\nD^ E^");
    const QList<TSqlStatement> s = TSqlScript::Split(script);
    // QCOMPARE leaves the slot on failure, so the indexed reads below never run on a shorter list.
    QCOMPARE(s.size(), 4);
    QCOMPARE(s.at(0).Line, 3);
    QCOMPARE(s.at(1).Line, 5);
    QCOMPARE(s.at(2).Line, 8);
    QCOMPARE(s.at(2).Text, QStringLiteral("C;\nD"));
    QCOMPARE(s.at(3).Line, 9);
}

void TestSqlScript::unclosed_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("line");

    QTest::newRow("string") << "A;\nINSERT INTO T VALUES ('abc);" << "2";
    QTest::newRow("quoted identifier") << "\n\nSELECT \"A FROM T;" << "3";
    // The number expected is the line where the comment opens, 2, not the last line reached while
    // searching for its end, 3.
    QTest::newRow("block comment") << "A;\n/* never closed;\nB;" << "2";
    QTest::newRow("q-string") << "SELECT q'[a;" << "1";
}

void TestSqlScript::unclosed()
{
    QFETCH(QString, script);
    QFETCH(QString, line);
    try {
        TSqlScript::Split(script);
        // Reached only if Split returns normally, which counts as a failure.
        QFAIL("an unclosed literal was accepted");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().endsWith(line), qPrintable(e.Message()));
    }
}

void TestSqlScript::classify_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("kind");
    using K = TSqlScriptRunner::Kind;

    QTest::newRow("commit") << "COMMIT" << int(K::Commit);
    QTest::newRow("commit work, lower case") << "commit work" << int(K::Commit);
    // RETAIN makes no difference to the kind; it is reported as an ordinary commit.
    QTest::newRow("commit retaining") << "COMMIT RETAIN" << int(K::Commit);
    QTest::newRow("rollback") << "ROLLBACK WORK" << int(K::Rollback);
    QTest::newRow("set autoddl") << "SET AUTODDL OFF" << int(K::Skipped);
    QTest::newRow("set names") << "SET NAMES UTF8" << int(K::Skipped);
    QTest::newRow("set sql dialect") << "SET SQL DIALECT 3" << int(K::Skipped);
    // SET alone does not decide: the next word separates client settings, which are skipped, from
    // real SQL such as this.
    QTest::newRow("set generator is sql") << "SET GENERATOR GEN_ROW_ID TO 5" << int(K::Sql);
    QTest::newRow("set statistics is sql") << "SET STATISTICS INDEX IX_ROW_REPORT_ROWNUM" << int(K::Sql);
    QTest::newRow("connect refused") << "CONNECT 'other.fdb'" << int(K::Refused);
    QTest::newRow("create database refused") << "CREATE DATABASE 'x.fdb'" << int(K::Refused);
    QTest::newRow("input refused") << "INPUT other.sql" << int(K::Refused);
    QTest::newRow("select") << "SELECT * FROM R_VERSION" << int(K::Sql);
    // COMMITS contains a command word, but the statement starts with UPDATE; searching the whole
    // text would misread it.
    QTest::newRow("commit inside a name is sql") << "UPDATE COMMITS SET A = 1" << int(K::Sql);
}

void TestSqlScript::classify()
{
    QFETCH(QString, statement);
    QFETCH(int, kind);
    QCOMPARE(int(TSqlScriptRunner::Classify(statement)), kind);
}

// No application object is created, which suffices because the cases only process text.
QTEST_APPLESS_MAIN(TestSqlScript)
#include "tst_sqlscript.moc"
