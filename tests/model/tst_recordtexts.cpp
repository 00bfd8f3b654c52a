// Derived record texts of the data module and the registry of record dialogs.

#include "model/DialogOpeners.h"
#include "model/RecordTexts.h"

#include <QTest>

// Checks free functions that build display strings from stored values, then walks a static
// registry of dialog callbacks through its states. For the text functions, a slot ending in _data
// fills a table and Qt Test runs the slot of the same base name once per row, which fetches the
// columns by name and compares. The registry slot has no table: its steps share static state, so
// their order matters.
class TestRecordTexts : public QObject
{
    Q_OBJECT

private slots:
    void codeName_data();
    void codeName();
    void numName_data();
    void numName();
    void forLookup_data();
    void forLookup();
    void statusText_data();
    void statusText();
    void rowNumFormat_data();
    void rowNumFormat();
    void dialogOpeners();
};

void TestRecordTexts::codeName_data()
{
    QTest::addColumn<QVariant>("code");
    QTest::addColumn<QVariant>("name");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("code and name") << QVariant("12") << QVariant("Баланс") << QVariant("Форма № 12. Баланс");
    // The code goes in untrimmed: " 1-А " keeps both blanks, giving two spaces after the № sign
    // and one before the full stop.
    QTest::newRow("code kept as stored") << QVariant(" 1-А ") << QVariant("Баланс") << QVariant("Форма №  1-А . Баланс");
    // Blanks count as no code at all, so the prefix disappears and the name stands alone, just as
    // for an empty or null code.
    QTest::newRow("blank code") << QVariant("   ") << QVariant("Баланс") << QVariant("Баланс");
    QTest::newRow("empty code") << QVariant("") << QVariant("Баланс") << QVariant("Баланс");
    QTest::newRow("null code") << QVariant() << QVariant("Баланс") << QVariant("Баланс");
    // A null name makes the whole result null even though a code is present; a null code merely
    // drops the prefix.
    QTest::newRow("null name") << QVariant("12") << QVariant() << QVariant();
}

void TestRecordTexts::codeName()
{
    QFETCH(QVariant, code);
    QFETCH(QVariant, name);
    QFETCH(QVariant, expected);
    QCOMPARE(CodeNameText(code, name), expected);
}

void TestRecordTexts::numName_data()
{
    QTest::addColumn<QVariant>("number");
    QTest::addColumn<QVariant>("name");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("padded code") << QVariant("007") << QVariant("Выручка") << QVariant("007. Выручка");
    // Stricter than the code-and-name text: a null number gives null here, not the bare name.
    QTest::newRow("null number") << QVariant() << QVariant("Выручка") << QVariant();
    QTest::newRow("null name") << QVariant("1") << QVariant() << QVariant();
    // Empty is not null, so the separator is still added and the text ends in a blank.
    QTest::newRow("empty name") << QVariant("1") << QVariant("") << QVariant("1. ");
}

void TestRecordTexts::numName()
{
    QFETCH(QVariant, number);
    QFETCH(QVariant, name);
    QFETCH(QVariant, expected);
    QCOMPARE(NumNameText(number, name), expected);
}

void TestRecordTexts::forLookup_data()
{
    QTest::addColumn<QVariant>("name");
    QTest::addColumn<QVariant>("form");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("bare name") << QVariant("Север") << QVariant() << QVariant("Север");
    QTest::newRow("with form") << QVariant("Север") << QVariant("ООО") << QVariant("Север (ООО)");
    QTest::newRow("null name") << QVariant() << QVariant("ООО") << QVariant();
}

void TestRecordTexts::forLookup()
{
    QFETCH(QVariant, name);
    QFETCH(QVariant, form);
    QFETCH(QVariant, expected);
    QCOMPARE(ForLookupText(name, form), expected);
}

void TestRecordTexts::statusText_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("text");

    QTest::newRow("0") << "0" << "Пустая";
    QTest::newRow("N") << "N" << "Новая";
    QTest::newRow("U") << "U" << "Изменена";
    QTest::newRow("C") << "C" << "Изм.усл.";
    QTest::newRow("E") << "E" << "Ошибки";
    QTest::newRow("1") << "1" << "OK";
    QTest::newRow("unknown") << "X" << "?";
    // Matching is case-sensitive: "E" is a known status, "e" falls through to "?".
    QTest::newRow("lower case is unknown") << "e" << "?";
    QTest::newRow("empty") << "" << "";
}

void TestRecordTexts::statusText()
{
    QFETCH(QString, status);
    QFETCH(QString, text);
    QCOMPARE(ReportStatusText(status), text);
}

void TestRecordTexts::rowNumFormat_data()
{
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("format");
    // A streamed value must have exactly the column's type, hence the qint64 casts in the rows.
    QTest::addColumn<qint64>("maxValue");

    // The format has one zero per digit and the maximum is 10^digits - 1, so 3 digits give "000"
    // and 999.
    QTest::newRow("1") << 1 << "0" << qint64(9);
    QTest::newRow("3") << 3 << "000" << qint64(999);
    QTest::newRow("4") << 4 << "0000" << qint64(9999);
    QTest::newRow("9") << 9 << "000000000" << qint64(999999999);
}

void TestRecordTexts::rowNumFormat()
{
    QFETCH(int, digits);
    QFETCH(QString, format);
    QFETCH(qint64, maxValue);
    QCOMPARE(RowNumDisplayFormat(digits), format);
    QCOMPARE(RowNumMaxValue(digits), maxValue);
}

void TestRecordTexts::dialogOpeners()
{
    // Registrations are static, so a leftover "Row" entry would spoil the mrNone expected from the
    // first Open.
    TDialogOpeners::Clear();
    TDialogRequest request;
    request.NewWordForm = 2;
    QCOMPARE(TDialogOpeners::Open("Row", request), int(mrNone));

    int seenForm = -1;
    // The callback captures a local by reference, so it must not stay registered after this slot
    // returns; the empty registration further down replaces it.
    TDialogOpeners::Register("Row", [&](const TDialogRequest &r) {
        seenForm = r.NewWordForm;
        return int(mrOk);
    });
    QVERIFY(TDialogOpeners::IsRegistered("Row"));
    QVERIFY(!TDialogOpeners::IsRegistered("Column"));
    QCOMPARE(TDialogOpeners::Open("Row", request), int(mrOk));
    QCOMPARE(seenForm, 2);

    // Registering an empty callable withdraws the name: it counts as unregistered and Open answers
    // mrNone again.
    TDialogOpeners::Register("Row", {});
    QVERIFY(!TDialogOpeners::IsRegistered("Row"));
    QCOMPARE(TDialogOpeners::Open("Row", request), int(mrNone));
}

QTEST_GUILESS_MAIN(TestRecordTexts)
#include "tst_recordtexts.moc"
