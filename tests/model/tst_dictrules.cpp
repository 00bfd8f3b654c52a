// The checks of the dictionaries program's reference data (INN, BIK, bank accounts, plural
// counts) and the periods it creates for a year, named by the period naming rules.

#include "components/db/DBErrors.h"
#include "model/DictRules.h"
#include "model/PeriodRules.h"

#include <QTest>

// Drives the reference-data and period rules through Qt Test, mostly as tables of inputs with the
// expected verdict or text. Before a check runs, Qt calls the slot of the same name ending in
// _data, and the check body then runs once per row, fetching the columns by name and type. The
// number checks treat an empty message as acceptance and a non-empty one as refusal. The period
// checks build a whole year's list and compare its size, dates and names, so they depend on the
// order of that list. The slots share no state, so each can be run alone.
class TestDictRules : public QObject
{
    Q_OBJECT

private slots:
    // Qt pairs a table with its check purely by the _data suffix, so renaming one slot of a pair
    // without the other leaves the check without rows to fetch.
    void inn_data();
    void inn();
    void innStoredAsNumber_data();
    void innStoredAsNumber();
    void innTypedText();
    void bik_data();
    void bik();
    void formCodes_data();
    void formCodes();
    void auditor_data();
    void auditor();
    void account_data();
    void account();
    void countText_data();
    void countText();
    void yearPeriods_data();
    void yearPeriods();
    void yearPeriodNames_data();
    void yearPeriodNames();
    void recordNamesOnDay();
};

void TestDictRules::inn_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<bool>("valid");
    // Weights 2, 4, 10, 3, 5, 9, 4, 6, 8 over the first nine digits give 267, and 267 mod 11 is 3,
    // the tenth digit. The next row ends in 4 and must fail.
    QTest::newRow("organisation, correct check digit") << "7707083893" << true;
    QTest::newRow("organisation, last digit wrong") << "7707083894" << false;
    QTest::newRow("organisation, leading zero") << "0274062111" << true;
    // Twelve digits carry two check digits. The first ten give 148, and 148 mod 11 is 5; the first
    // eleven give 141, and 141 mod 11 is 9. The two rows below break one of them at a time, so a
    // check that tests only one digit is caught.
    QTest::newRow("individual, both check digits right") << "500100732259" << true;
    QTest::newRow("individual, 11th digit wrong") << "500100732269" << false;
    QTest::newRow("individual, 12th digit wrong") << "500100732258" << false;
    QTest::newRow("nine digits") << "770708389" << false;
    QTest::newRow("eleven digits") << "77070838931" << false;
    QTest::newRow("a letter") << "77070838a3" << false;
    QTest::newRow("empty") << "" << false;
}

void TestDictRules::inn()
{
    QFETCH(QString, digits);
    QFETCH(bool, valid);
    const QString error = InnError(digits);
    QCOMPARE(error.isEmpty(), valid);
    // A refusal must also begin with the name of the field, so the text makes sense when it is
    // shown by itself.
    if (!valid)
        QVERIFY2(error.startsWith(QStringLiteral("ИНН")), qPrintable(error));
}

void TestDictRules::innStoredAsNumber_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("text");
    // A null value has to come back as empty text, not as a zero or a row of padding zeros.
    QTest::newRow("null") << QVariant() << QString();
    // The numbers are doubles because these values do not fit in 32 bits; twelve digits are still
    // well below 2^53, so they are held exactly. The text must come out in full digits, not in
    // exponent form.
    QTest::newRow("ten digits") << QVariant(7707083893.0) << "7707083893";
    // A number cannot keep a leading zero, so the length tells what was lost: nine digits are
    // padded to ten, and eleven digits, as in the last row, to twelve.
    QTest::newRow("organisation that lost its leading zero") << QVariant(274062111.0) << "0274062111";
    QTest::newRow("twelve digits") << QVariant(500100732259.0) << "500100732259";
    QTest::newRow("individual that lost its leading zero") << QVariant(50100732259.0) << "050100732259";
}

void TestDictRules::innStoredAsNumber()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, text);
    QCOMPARE(InnText(stored), text);
}

void TestDictRules::innTypedText()
{
    // Spaces at the ends and between groups are dropped before conversion, and the leading zero
    // disappears in the number. InnText restores it on the way back.
    QCOMPARE(InnValue(QStringLiteral(" 0274 062 111 ")).toDouble(), 274062111.0);
    // Blank input means "not filled in" and must give a null, not 0.
    QVERIFY(InnValue(QStringLiteral("  ")).isNull());
    QCOMPARE(InnValue(QStringLiteral("050100732259")).toDouble(), 50100732259.0);
    // Eleven typed digits would come back as a person's number with a leading zero.
    for (const QString &typed : { QStringLiteral("77-07083893"), QStringLiteral("77070838931") }) {
        bool refused = false;
        try {
            // Control reaches the line after this call only if the input was accepted, which
            // leaves refused false and fails the check. For example, 77070838931 stored as a
            // number would be read back as 077070838931.
            InnValue(typed);
        } catch (const EDatabaseError &e) {
            // The message must quote the input exactly as typed, dash included, so the user can
            // recognise it.
            refused = e.Message().contains(typed);
        }
        QVERIFY2(refused, qPrintable(typed));
    }
}

void TestDictRules::bik_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // The text is padded to nine digits, so 44525225 becomes 044525225. Padding alone does not
    // make a code valid: in the last row 4452522 becomes 004452522, which no longer starts with 04
    // and is refused.
    QTest::newRow("stored without its leading zero") << QVariant(44525225) << "044525225" << true;
    QTest::newRow("another country code") << QVariant(144525225) << "144525225" << false;
    QTest::newRow("too long") << QVariant(1044525225) << "1044525225" << false;
    QTest::newRow("too short") << QVariant(4452522) << "004452522" << false;
}

void TestDictRules::bik()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    // The text column serves twice: as the expected result of the formatting and as the input of
    // the validity check below.
    QCOMPARE(BikText(stored), text);
    QCOMPARE(BikError(text).isEmpty(), valid);
}

void TestDictRules::formCodes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("valid");
    QTest::newRow("ОКВЭД 2 class") << "okved" << "25" << true;
    QTest::newRow("ОКВЭД 2 subclass") << "okved" << "25.1" << true;
    QTest::newRow("ОКВЭД 2 group") << "okved" << "25.11" << true;
    QTest::newRow("ОКВЭД 2 subgroup") << "okved" << "46.69.9" << true;
    QTest::newRow("ОКВЭД 2 kind") << "okved" << "46.69.91" << true;
    QTest::newRow("ОКВЭД 2 one-digit class") << "okved" << "5.11" << false;
    QTest::newRow("ОКВЭД 2 three levels below") << "okved" << "46.69.91.1" << false;
    QTest::newRow("ОКВЭД 2 trailing dot") << "okved" << "25." << false;
    QTest::newRow("ОКВЭД 2 comma") << "okved" << "25,11" << false;
    // An empty code is accepted, since the field may be left blank.
    QTest::newRow("ОКВЭД 2 not filled in") << "okved" << "" << true;
    QTest::newRow("ОКОПФ five digits") << "okopf" << "12267" << true;
    QTest::newRow("ОКОПФ four digits") << "okopf" << "1226" << false;
    // The last character is the letter O, not a zero, so a check of length alone would let it
    // through.
    QTest::newRow("ОКОПФ letter") << "okopf" << "1226O" << false;
    QTest::newRow("ОКФС two digits") << "okfs" << "16" << true;
    QTest::newRow("ОКФС three digits") << "okfs" << "160" << false;
    QTest::newRow("ОКФС one digit") << "okfs" << "6" << false;
}

void TestDictRules::formCodes()
{
    QFETCH(QString, kind);
    QFETCH(QString, code);
    QFETCH(bool, valid);
    // Any kind other than okved and okopf falls through to OkfsError, so a row for a new kind
    // needs its own branch here.
    const QString error = kind == QLatin1String("okved") ? OkvedError(code)
        : kind == QLatin1String("okopf")                 ? OkopfError(code)
                                                         : OkfsError(code);
    QCOMPARE(error.isEmpty(), valid);
    if (!valid)
        QVERIFY2(error.contains(code), qPrintable(error)); // the message quotes what was typed
}

void TestDictRules::auditor_data()
{
    QTest::addColumn<QString>("inn");
    QTest::addColumn<QString>("ogrn");
    QTest::addColumn<QString>("refusal"); // words of the refusal, empty when both pass
    // Published numbers of a large company, and a made-up individual with correct digits.
    QTest::newRow("organisation: ИНН of 10, ОГРН of 13") << "7707083893" << "1027700132195" << "";
    QTest::newRow("individual: ИНН of 12, ОГРНИП of 15") << "500100732259" << "304500200000003" << "";
    QTest::newRow("none filled in") << "" << "" << "";
    QTest::newRow("ОГРН without an ИНН") << "" << "1027700132195" << "";
    QTest::newRow("ИНН of 11 digits") << "77070838931" << "" << "ИНН аудитора";
    QTest::newRow("ИНН with a wrong check digit") << "7707083894" << "" << "контрольные цифры";
    QTest::newRow("ОГРН of 14 digits") << "7707083893" << "10277001321951" << "13 цифр";
    QTest::newRow("ОГРН with a letter") << "7707083893" << "102770013219O" << "102770013219O";
    QTest::newRow("ОГРН with a wrong control digit") << "7707083893" << "1027700132196" << "ОГРН 1027700132196 неверен";
    QTest::newRow("ОГРНИП with a wrong control digit") << "500100732259" << "304500200000004" << "ОГРНИП 304500200000004 неверен";
    // Both numbers are correct by themselves here and in the next row; only the pairing is
    // refused, because the length of the ИНН decides which registration number is expected.
    QTest::newRow("an organisation's ИНН with an ОГРНИП") << "7707083893" << "304500200000003" << "аудиторской организации ОГРН";
    QTest::newRow("an individual's ИНН with an ОГРН") << "500100732259" << "1027700132195" << "ОГРНИП из 15 цифр";
}

void TestDictRules::auditor()
{
    QFETCH(QString, inn);
    QFETCH(QString, ogrn);
    QFETCH(QString, refusal);
    QString error = AuditorInnError(inn);
    // The second check runs only after the ИНН passes, because it relies on that number to choose
    // between the two registration forms. The first refusal is the one compared.
    if (error.isEmpty())
        error = AuditorOgrnError(ogrn, inn);
    // An empty refusal needs its own branch: every string contains the empty string, so the
    // contains test would pass whatever the error was.
    if (refusal.isEmpty())
        QCOMPARE(error, QString());
    else
        QVERIFY2(error.contains(refusal), qPrintable(error));
}

void TestDictRules::account_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("bik");
    QTest::addColumn<bool>("valid");
    // Published requisites of a large bank: its correspondent account and a client account.
    QTest::newRow("correspondent account keyed by the region digits")
        << "30101810400000000225" << "044525225" << true;
    QTest::newRow("correspondent account, one digit changed")
        << "30101810400000000226" << "044525225" << false;
    // Other accounts are prefixed with the last three BIK digits. With 225 the weighted sum is
    // 170, so the key fits; with 593 in the next row it is 192 and the account is refused.
    QTest::newRow("settlement account keyed by the last BIK digits")
        << "40702810938000000001" << "044525225" << true;
    QTest::newRow("settlement account at another bank") << "40702810938000000001" << "044525593" << false;
    QTest::newRow("nineteen digits") << "4070281093800000000" << "044525225" << false;
    // The last three digits are still 225, so the key would fit. The refusal has to come from
    // checking the BIK itself, which has only eight digits.
    QTest::newRow("bank without a valid BIK") << "40702810938000000001" << "44525225" << false;
}

void TestDictRules::account()
{
    QFETCH(QString, account);
    QFETCH(QString, bik);
    QFETCH(bool, valid);
    const QString error = AccountError(account, bik);
    QVERIFY2(error.isEmpty() == valid, qPrintable(error));
}

void TestDictRules::countText_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("1") << 1 << "1 филиал";
    QTest::newRow("2") << 2 << "2 филиала";
    QTest::newRow("4") << 4 << "4 филиала";
    QTest::newRow("5") << 5 << "5 филиалов";
    // Numbers from 11 to 14 take the third form despite their last digit, so the last two digits
    // must be looked at first. 111 shows that the same holds above a hundred, while 21 and 22 go
    // by the last digit again.
    QTest::newRow("11") << 11 << "11 филиалов";
    QTest::newRow("12") << 12 << "12 филиалов";
    QTest::newRow("21") << 21 << "21 филиал";
    QTest::newRow("22") << 22 << "22 филиала";
    QTest::newRow("111") << 111 << "111 филиалов";
    QTest::newRow("0") << 0 << "0 филиалов";
}

void TestDictRules::countText()
{
    QFETCH(int, count);
    QFETCH(QString, text);
    QCOMPARE(CountText(count, QStringLiteral("филиал"), QStringLiteral("филиала"),
                 QStringLiteral("филиалов")),
        text);
}

void TestDictRules::yearPeriods_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("weeks");
    QTest::addColumn<bool>("days");
    QTest::addColumn<int>("count");
    QTest::addColumn<QDate>("lastWeekStart");
    // The base count of 19 is one year, two halves, four quarters and twelve months. Weeks and
    // days are added on top of it, and a null last week means that no weeks are expected.
    QTest::newRow("2027: year, halves, quarters, months") << 2027 << false << false << 19 << QDate();
    // 1 January 2027 is a Friday: the first week of the year begins on 4 January.
    QTest::newRow("2027 with weeks") << 2027 << true << false << 19 + 52 << QDate(2027, 12, 27);
    // 2024 begins on a Monday: 53 Mondays, the last week ends on 5 January 2025.
    QTest::newRow("2024 with weeks") << 2024 << true << false << 19 + 53 << QDate(2024, 12, 30);
    QTest::newRow("2027 with days") << 2027 << false << true << 19 + 365 << QDate();
    QTest::newRow("leap year with days") << 2028 << false << true << 19 + 366 << QDate();
}

void TestDictRules::yearPeriods()
{
    QFETCH(int, year);
    QFETCH(bool, weeks);
    QFETCH(bool, days);
    QFETCH(int, count);
    QFETCH(QDate, lastWeekStart);
    // The options are positional, weeks first and then days. Swapping them would still compile,
    // but the counts would differ: 19 + 365 instead of 19 + 52 for 2027.
    const QList<TPlannedPeriod> planned = YearPeriods(year, { weeks, days });
    QCOMPARE(planned.size(), count);
    QDate lastWeek;
    for (const TPlannedPeriod &plan : planned) {
        // Every period is one of the kind it was made as, so the reporting program's period
        // arithmetic finds it again.
        const int kind = TrPeriod(plan.Date1, plan.Date2).PeriodKind();
        // Weeks are recognised by their dates: a Monday start and an end six days later. A week
        // belongs to the year its Monday falls in, so its end may lie in the next year.
        if (plan.Kind == TrPeriod::pkWeek) {
            QCOMPARE(plan.Date1.dayOfWeek(), int(Qt::Monday));
            QCOMPARE(plan.Date1.daysTo(plan.Date2), qint64(6));
            QCOMPARE(plan.Date1.year(), year);
            // Overwritten by each week in turn, so the final comparison also requires the weeks to
            // be listed in date order. Without weeks it stays null.
            lastWeek = plan.Date1;
        } else {
            QCOMPARE(kind, plan.Kind);
        }
        QVERIFY(plan.Date1.year() == year);
        // This only ties the names to the naming rules for the same dates; the literal wording is
        // checked in yearPeriodNames.
        QCOMPARE(plan.Name, TrPeriod(plan.Date1, plan.Date2).PeriodName(false));
        QCOMPARE(plan.Name1, TrPeriod(plan.Date1, plan.Date2).PeriodName(true));
    }
    QCOMPARE(lastWeek, lastWeekStart);
}

void TestDictRules::yearPeriodNames_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("name1");
    QTest::addColumn<QDate>("date1");
    QTest::addColumn<QDate>("date2");
    // The index is the position in the list: 0 is the year, 1 and 2 the halves, 3 to 6 the
    // quarters, 7 to 18 the months, and weeks start at 19. February is therefore 7 + 1 = 8.
    // Inserting a kind of period earlier in the list shifts all the later rows.
    QTest::newRow("the year") << 0 << "2027 год" << "за 2027 год" << QDate(2027, 1, 1) << QDate(2027, 12, 31);
    QTest::newRow("second half-year") << 2 << "II полугодие 2027 года" << "за II полугодие 2027 года"
                                      << QDate(2027, 7, 1) << QDate(2027, 12, 31);
    QTest::newRow("first quarter") << 3 << "I квартал 2027 года" << "за I квартал 2027 года"
                                   << QDate(2027, 1, 1) << QDate(2027, 3, 31);
    QTest::newRow("fourth quarter") << 6 << "IV квартал 2027 года" << "за IV квартал 2027 года"
                                    << QDate(2027, 10, 1) << QDate(2027, 12, 31);
    QTest::newRow("February") << 8 << "Февраль 2027 года" << "за Февраль 2027 года"
                              << QDate(2027, 2, 1) << QDate(2027, 2, 28);
    QTest::newRow("December") << 18 << "Декабрь 2027 года" << "за Декабрь 2027 года"
                              << QDate(2027, 12, 1) << QDate(2027, 12, 31);
    QTest::newRow("first week") << 19 << "04.01.2027 - 10.01.2027" << "с 04.01.2027 по 10.01.2027"
                                << QDate(2027, 1, 4) << QDate(2027, 1, 10);
}

void TestDictRules::yearPeriodNames()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, name1);
    QFETCH(QDate, date1);
    QFETCH(QDate, date2);
    // Weeks must be switched on, or index 19 would lie past the end of the list.
    const QList<TPlannedPeriod> planned = YearPeriods(2027, { true, false });
    QCOMPARE(planned.at(index).Date1, date1);
    QCOMPARE(planned.at(index).Date2, date2);
    QCOMPARE(planned.at(index).Name, name);
    QCOMPARE(planned.at(index).Name1, name1);
}

void TestDictRules::recordNamesOnDay()
{
    // The dates are the same in both calls; only the last argument differs. It turns the second
    // name from "за", for a period, into "на", for a state as of that day.
    const TPeriodNames onDay = PeriodRecordNames(QDate(2027, 3, 31), QDate(2027, 3, 31), true);
    QCOMPARE(onDay.Name, QStringLiteral("31 марта 2027 г."));
    QCOMPARE(onDay.Name1, QStringLiteral("на 31 марта 2027 г."));
    const TPeriodNames forDay = PeriodRecordNames(QDate(2027, 3, 31), QDate(2027, 3, 31), false);
    QCOMPARE(forDay.Name1, QStringLiteral("за 31 марта 2027 г."));
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc include below has to
// stay after the class, because Q_OBJECT is used in a source file and the generated code needs the
// full declaration.
QTEST_GUILESS_MAIN(TestDictRules)
#include "tst_dictrules.moc"
