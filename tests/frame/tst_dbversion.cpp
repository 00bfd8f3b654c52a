// The check of database type and version after connecting.

#include "components/Errors.h"
#include "frame/DBVersion.h"

#include <QTest>

// The functions under test compare against the globals DBVersionValue and DBCodeValue, so the
// tests assign these directly and need no database. Each value must be set before the call, as it
// stays from one row to the next.
class tst_DBVersion : public QObject
{
    Q_OBJECT

private slots:
    void checkVersion_data();
    void checkVersion();
    void versionErrorTexts_data();
    void versionErrorTexts();
    void checkCode_data();
    void checkCode();
    void codeErrorText();
};

void tst_DBVersion::checkVersion_data()
{
    QTest::addColumn<QString>("dbVersion");
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("maximum");
    QTest::addColumn<bool>("accepted");

    // Parts compare as texts, so "15" sorts before "9".
    QTest::newRow("1.1.9 passes 1.1.15 (text order)") << "1.1.9"
                                                      << "1.1.15"
                                                      << "" << true;
    // Just the parts present on both sides count: 1 equals 1 and 1 equals 1, and the 15 has no
    // counterpart, so the version passes.
    QTest::newRow("1.1 passes 1.1.15 (two parts compared)") << "1.1"
                                                            << "1.1.15"
                                                            << "" << true;
    // The second part decides, "0" being below "1"; the 20 is not looked at.
    QTest::newRow("1.0.20 refused by 1.1.15") << "1.0.20"
                                              << "1.1.15"
                                              << "" << false;
    QTest::newRow("equal versions") << "1.1.15"
                                    << "1.1.15"
                                    << "" << true;
    // "2" is above "1" in the second part, so the lower last part, 0 against 15, does not matter.
    QTest::newRow("higher minor") << "1.2.0"
                                  << "1.1.15"
                                  << "" << true;
    // As texts "100" and "15" share the "1", then "0" sorts before "5", so 100 counts as the lower
    // one.
    QTest::newRow("1.1.100 refused by 1.1.15 (text order)") << "1.1.100"
                                                            << "1.1.15"
                                                            << "" << false;
    // "2" sorts after "10" because the first characters already differ.
    QTest::newRow("2.0 passes 10.0 (text order)") << "2.0"
                                                  << "10.0"
                                                  << "" << true;
    // Without case "b" follows "a" and passes. By character code "B" (66) would come before "a"
    // (97) and be refused.
    QTest::newRow("letters without regard to case") << "1.1.B"
                                                    << "1.1.a"
                                                    << "" << true;
    // An empty maximum in the rows above means no upper limit. Here 1.1.15 meets both bounds: "15"
    // is above "0", and "1" is below "2".
    QTest::newRow("below maximum") << "1.1.15"
                                   << "1.1.0"
                                   << "1.2" << true;
    QTest::newRow("above maximum") << "1.3.0"
                                   << "1.1.0"
                                   << "1.2" << false;
    // The upper bound is inclusive, like the lower one in the row with equal versions.
    QTest::newRow("at maximum") << "1.2"
                                << "1.1.0"
                                << "1.2" << true;
    QTest::newRow("maximum not tried when the minimum fails") << "1.0"
                                                              << "1.1"
                                                              << "0.9" << false;
}

void tst_DBVersion::checkVersion()
{
    QFETCH(QString, dbVersion);
    QFETCH(QString, minimum);
    QFETCH(QString, maximum);
    QFETCH(bool, accepted);

    DBVersionValue = dbVersion;
    // With false as the last argument a refusal is just the return value; with true, as below, it
    // is raised as EAnyError.
    QCOMPARE(CheckDBVersion(minimum, maximum, false), accepted);
    bool raised = false;
    try {
        // For a refused version the call throws before QCOMPARE can compare, and for an accepted
        // one it must return true. An exception of another type is not caught and fails the test.
        QCOMPARE(CheckDBVersion(minimum, maximum, true), true);
    } catch (const EAnyError &) {
        raised = true;
    }
    QCOMPARE(raised, !accepted);
}

void tst_DBVersion::versionErrorTexts_data()
{
    QTest::addColumn<QString>("dbVersion");
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("maximum");
    QTest::addColumn<QString>("message");

    QTest::newRow("lower bound") << "1.0.20"
                                 << "1.1.15"
                                 << ""
                                 << "Требуется база данных версии 1.1.15 или выше.";
    // 1.3 passes the minimum 1.1 and fails the maximum at the second part, "3" against "2", so the
    // message has to name 1.2.5 and not 1.1.
    QTest::newRow("upper bound") << "1.3"
                                 << "1.1"
                                 << "1.2.5"
                                 << "Требуется база данных версии 1.2.5 или ниже.";
}

void tst_DBVersion::versionErrorTexts()
{
    QFETCH(QString, dbVersion);
    QFETCH(QString, minimum);
    QFETCH(QString, maximum);
    QFETCH(QString, message);

    DBVersionValue = dbVersion;
    try {
        CheckDBVersion(minimum, maximum, true);
        // Reached when nothing was thrown; without it a missing error would pass unnoticed.
        QFAIL("no error raised");
    } catch (const EAnyError &e) {
        QCOMPARE(e.Title(), QStringLiteral("Ошибка проверки версии базы данных:"));
        QCOMPARE(e.Message(), message);
    }
}

void tst_DBVersion::checkCode_data()
{
    QTest::addColumn<QString>("dbCode");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("same code") << "vesk" << true;
    QTest::newRow("differs only in case") << "VESK" << true;
    QTest::newRow("mixed case") << "VeSk" << true;
    QTest::newRow("other code") << "sklad" << false;
    // An empty code matches no required type, so a database whose code could not be read is
    // refused.
    QTest::newRow("empty (failed read)") << "" << false;
}

void tst_DBVersion::checkCode()
{
    QFETCH(QString, dbCode);
    QFETCH(bool, accepted);

    DBCodeValue = dbCode;
    QCOMPARE(CheckDBCode(QStringLiteral("vesk"), false), accepted);
}

void tst_DBVersion::codeErrorText()
{
    // The message names the type found first and the type needed second. The title is the same as
    // for version errors.
    DBCodeValue = QStringLiteral("sklad");
    try {
        CheckDBCode(QStringLiteral("vesk"), true);
        QFAIL("no error raised");
    } catch (const EAnyError &e) {
        QCOMPARE(e.Title(), QStringLiteral("Ошибка проверки версии базы данных:"));
        QCOMPARE(e.Message(),
            QStringLiteral("Программа не может работать с базами данных типа sklad.\n"
                           "Нужна база данных типа vesk."));
    }
}

// Nothing here needs widgets, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_DBVersion)
#include "tst_dbversion.moc"
