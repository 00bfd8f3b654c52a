// Number and date display formats, and the parse of typed numbers.

#include "components/db/DisplayFormat.h"

#include <QTest>

// Checks FormatFloat, TryStrToFloat, StrToFloatDef and FormatDateTime against tables of cases.
// Each _data slot fills a table that Qt Test feeds row by row to the slot of the same name, which
// fetches the columns by name and compares. The number cases pass no locale and so pin the default
// output: a decimal comma and no-break spaces between groups. One slot without a table passes the
// C locale to show that both separators follow the argument.
class TestDisplayFormat : public QObject
{
    Q_OBJECT

private slots:
    void formatFloat_data();
    void formatFloat();
    void formatFloatWithLocale();
    void parse_data();
    void parse();
    void formatDateTime_data();
    void formatDateTime();
};

// The group separator in the expected texts is U+00A0. A plain space typed in its place would look
// the same here but make the comparison fail.
static const QString nbsp(QChar(0x00A0));

void TestDisplayFormat::formatFloat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("grouped, two optional decimals") << "#,##0.##" << 1234567.891 << "1" + nbsp + "234" + nbsp + "567,89";
    QTest::newRow("grouped, trailing zeros dropped") << "#,##0.##" << 1234.5 << "1" + nbsp + "234,5";
    QTest::newRow("grouped, integer shows no point") << "#,##0.##" << 12.0 << "12";
    // With two decimals 0.004 rounds to 0.00. Both decimals are optional and drop out, and the
    // comma goes with them.
    QTest::newRow("grouped, small value") << "#,##0.##" << 0.004 << "0";
    QTest::newRow("grouped, negative") << "#,##0.##" << -9876.543 << "-9" + nbsp + "876,54";
    QTest::newRow("grouped, exactly thousand") << "#,##0.##" << 1000.0 << "1" + nbsp + "000";
    QTest::newRow("seven zeros pad a code") << "0000000" << 610001.0 << "0610001";
    // Zeros set a minimum width, not a maximum: nine digits through seven placeholders lose
    // nothing.
    QTest::newRow("seven zeros, longer value kept whole") << "0000000" << 123456789.0 << "123456789";
    QTest::newRow("four zeros") << "0000" << 7.0 << "0007";
    QTest::newRow("four zeros round") << "0000" << 7.5 << "0008";
    QTest::newRow("three zeros") << "000" << 42.0 << "042";
    QTest::newRow("one decimal") << "0.0" << 3.14159 << "3,1";
    QTest::newRow("one decimal pads") << "0.0" << 3.0 << "3,0";
    // 0.25 is exact in binary, so this is a true tie; rounding half to even would give 0,2.
    QTest::newRow("half away from zero") << "0.0" << 0.25 << "0,3";
    QTest::newRow("half away from zero, negative") << "0.0" << -0.25 << "-0,3";
    // The double nearest to 1.005 lies slightly below it, so rounding the stored binary value
    // would give 1,00. The expected 1,01 needs rounding on the decimal digits.
    QTest::newRow("decimal half of a binary fraction") << "0.00" << 1.005 << "1,01";
    QTest::newRow("round to integer") << "0" << 2.5 << "3";
    QTest::newRow("carry through nines") << "0.00" << 9.999 << "10,00";
    // The sign is judged after rounding, otherwise this would read -0,00.
    QTest::newRow("negative rounding to zero has no minus") << "0.00" << -0.001 << "0,00";
    QTest::newRow("sections, positive") << "0.00;(0.00);'ноль'" << 5.0 << "5,00";
    QTest::newRow("sections, negative") << "0.00;(0.00);'ноль'" << -5.0 << "(5,00)";
    QTest::newRow("sections, zero") << "0.00;(0.00);'ноль'" << 0.0 << "ноль";
    // The section is also chosen after rounding: 0.001 becomes 0.00 at two decimals and takes the
    // zero section.
    QTest::newRow("sections, rounds to zero") << "0.00;(0.00);'ноль'" << 0.001 << "ноль";
    QTest::newRow("two sections, positive") << "0.00;(0.00)" << 5.0 << "5,00";
    QTest::newRow("two sections, negative takes the second") << "0.00;(0.00)" << -5.0 << "(5,00)";
    QTest::newRow("two sections, zero takes the first") << "0.00;(0.00)" << 0.0 << "0,00";
    // A section written for negatives gets the value without its sign, so the minus here comes
    // from the format itself and must not appear twice.
    QTest::newRow("two sections, grouped negative with its own minus") << "#,##0.00;-#,##0.00" << -1234.5
                                                                      << "-1" + nbsp + "234,50";
    // The second section has no decimals, so 2.5 rounds to 3; the two decimals of the first
    // section play no part.
    QTest::newRow("two sections, negative rounds by its own decimals") << "0.00;(0)" << -2.5 << "(3)";
    QTest::newRow("three sections, negative rounding to zero takes the third") << "0.0;-0.0;'—'" << -0.04 << "—";
    QTest::newRow("three sections, negative not rounding to zero") << "0.0;-0.0;'—'" << -0.05 << "-0,1";
    // The section (0) turns 0.4 into 0, which sends the value on to the zero section, although the
    // first section would have shown 0,40.
    QTest::newRow("three sections, negative judged by its own decimals") << "0.00;(0);'ноль'" << -0.4 << "ноль";
    QTest::newRow("three sections, negative with more decimals than the positive") << "0;(0.00);'ноль'" << -0.4 << "(0,40)";
    QTest::newRow("three sections, positive judged by its decimals") << "0;(0.00);'ноль'" << 0.4 << "ноль";
    QTest::newRow("three sections, grouped positive") << "#,##0;(#,##0);'-'" << 1234567.0
                                                      << "1" + nbsp + "234" + nbsp + "567";
    // An empty second section falls back to the first, and then the minus has to be added by the
    // formatter.
    QTest::newRow("empty negative section uses positive") << "0.0;;-" << -2.0 << "-2,0";
    QTest::newRow("empty negative section, zero") << "0.0;;-" << 0.0 << "-";
    QTest::newRow("quoted literal") << "0 \"руб.\"" << 15.0 << "15 руб.";
    QTest::newRow("single-quoted literal with semicolon") << "'a;b' 0" << 1.0 << "a;b 1";
    // Digits fill the placeholders around the literal: 1234 over two and two gives 12-34.
    QTest::newRow("literal between digits") << "00-00" << 1234.0 << "12-34";
    QTest::newRow("hash only, value zero") << "#.##" << 0.0 << "";
    QTest::newRow("percent literal") << "0%" << 50.0 << "50%";
    QTest::newRow("scientific") << "0.00E+00" << 12345.0 << "1,23E+04";
    // 0.00125 is 1.25E-3; the tie in the mantissa goes away from zero to 1,3.
    QTest::newRow("scientific, negative exponent") << "0.0E-0" << 0.00125 << "1,3E-3";
    // The mantissa 9.999 rounds to 10.00, so it has to be scaled back to 1,00 and the exponent
    // raised by one.
    QTest::newRow("scientific, rounding carry") << "0.00E+00" << 9.999 << "1,00E+01";
    QTest::newRow("empty format: general") << "" << 1.5 << "1,5";
    QTest::newRow("empty format: integer") << "" << 100.0 << "100";
    QTest::newRow("large grouped") << "#,##0" << 1e15 << "1" + nbsp + "000" + nbsp + "000" + nbsp + "000" + nbsp + "000" + nbsp + "000";
}

void TestDisplayFormat::formatFloat()
{
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(FormatFloat(format, value), expected);
}

void TestDisplayFormat::formatFloatWithLocale()
{
    const QLocale c(QLocale::C);
    QCOMPARE(FormatFloat(QStringLiteral("#,##0.##"), 1234.5, c), QStringLiteral("1,234.5"));
}

void TestDisplayFormat::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");

    QTest::newRow("comma") << "12,5" << true << 12.5;
    QTest::newRow("point") << "12.5" << true << 12.5;
    QTest::newRow("groups with spaces") << "1 234 567,25" << true << 1234567.25;
    QTest::newRow("groups with no-break space") << "1" + nbsp + "234" << true << 1234.0;
    QTest::newRow("blanks around") << "  -3  " << true << -3.0;
    QTest::newRow("plus sign") << "+7" << true << 7.0;
    QTest::newRow("exponent") << "1,5E3" << true << 1500.0;
    QTest::newRow("leading separator") << ",5" << true << 0.5;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blank") << "   " << false << 0.0;
    // Comma and point each serve as the decimal separator, but only one may occur; neither is
    // taken as a group separator.
    QTest::newRow("two separators") << "1,234.5" << false << 0.0;
    QTest::newRow("letters") << "12abc" << false << 0.0;
    QTest::newRow("sign only") << "-" << false << 0.0;
    QTest::newRow("sign in the middle") << "1-2" << false << 0.0;
    QTest::newRow("space in fraction") << "1,2 3" << false << 0.0;
}

void TestDisplayFormat::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    // No row expects -999, so the check after a failed parse proves that the output argument was
    // left untouched.
    double parsed = -999.0;
    QCOMPARE(TryStrToFloat(text, parsed), ok);
    if (ok)
        QCOMPARE(parsed, value);
    else
        QCOMPARE(parsed, -999.0);
    QCOMPARE(StrToFloatDef(text, -1.0), ok ? value : -1.0);
}

void TestDisplayFormat::formatDateTime_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("expected");
    const QDateTime dt(QDate(2024, 3, 5), QTime(14, 7, 9));
    // With an empty format the time is left off at midnight and shown otherwise, as the next row
    // has it.
    QTest::newRow("default date") << "" << QDateTime(QDate(2024, 3, 5), QTime(0, 0)) << "05.03.2024";
    QTest::newRow("default date-time") << "" << dt << "05.03.2024 14:07:09";
    QTest::newRow("short") << "d.m.yy" << dt << "5.3.24";
    // After hours mm means minutes: 07 here, where the month would give 03.
    QTest::newRow("minutes after hours") << "hh:mm" << dt << "14:07";
    QTest::newRow("month name") << "d mmmm yyyy" << dt << "5 март 2024";
    QTest::newRow("literal") << "yyyy 'г.'" << dt << "2024 г.";
    QTest::newRow("invalid value") << "dd.mm.yyyy" << QDateTime() << "";
}

void TestDisplayFormat::formatDateTime()
{
    QFETCH(QString, format);
    QFETCH(QDateTime, value);
    QFETCH(QString, expected);
    QCOMPARE(FormatDateTime(format, value), expected);
}

QTEST_APPLESS_MAIN(TestDisplayFormat)
#include "tst_displayformat.moc"
