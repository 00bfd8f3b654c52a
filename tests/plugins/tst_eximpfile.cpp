// The exchange file of the import/export plug-in: a round trip keeps every figure exactly, and
// malformed files are refused with the reason.
#include "ExImpFile.h"

#include <QTemporaryDir>
#include <QTest>

// Drives TExImpFile by two routes, bytes in memory (Write, Read) and a named file (SaveToFile,
// LoadFromFile). Good entries come from SampleEntry and are compared after the trip; broken
// documents are glued from kHead, often kEntryHead, and a faulty tail, and must end in an
// EExImpError whose message names the fault. QTest runs malformed once per row of malformed_data.
// The tests share only constants and the sample, and files go to a temporary directory of each
// test.
class TestExImpFile : public QObject
{
    Q_OBJECT
private slots:
    void roundTripKeepsEverything();
    void malformed_data();
    void malformed();
    void unwritableFileIsRefused();
    void oversizedFileRefusedBeforeReading();
    void largeFileReadFromItsFile();
};

namespace {

// One row with figures and one with only a number, so a row without code or values must survive
// the trip too.
TExImpEntry SampleEntry()
{
    TExImpEntry e;
    e.TemplateCode = QStringLiteral("0710001");
    // The characters <, >, " and & have to be escaped in XML, so a writer that skips this breaks
    // the file or the name.
    e.TemplateName = QStringLiteral("Баланс <и> \"отчет\" & прочее");
    e.PeriodName = QStringLiteral("I квартал 2026 года");
    e.PeriodFirst = QDate(2026, 1, 1);
    e.PeriodLast = QDate(2026, 3, 31);
    e.OrganisationName = QStringLiteral("ООО \"Ромашка\"");
    e.OrganisationInn = QStringLiteral("7701234567");
    TExImpRow r1;
    r1.Num = 10;
    r1.Code = QStringLiteral("1110");
    // 0.1 has no exact binary form, and 1e-300 would become 0 with a fixed number of decimals.
    // Column 25 is accepted here, while malformed_data expects 26 to be refused.
    r1.Values = {{1, 0.1}, {2, -1234567.891}, {25, 1e-300}};
    TExImpRow r2;
    r2.Num = 20;
    e.Rows = {r1, r2};
    return e;
}

// Leaves the root element open: a case must close it itself unless the missing end is its point.
const QByteArray kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KestrumReportData format=\"1\">";
// A valid start of an entry, left open, so that the rows added after it hold the only fault.
const QByteArray kEntryHead = "<Entry><Template code=\"T1\"/><Period first=\"2026-01-01\" last=\"2026-03-31\"/>"
                              "<Organisation name=\"A\"/>";

} // namespace

void TestExImpFile::roundTripKeepsEverything()
{
    TExImpEntry floating = SampleEntry();
    floating.FloatRows = true;
    floating.OrganisationInn.clear();
    floating.Rows[0].Name = QStringLiteral("Плавающая строка");
    // The rows now run 10, 2; as they are compared by index, a reader that sorted them by number
    // would fail.
    floating.Rows[1].Num = 2;
    const QList<TExImpEntry> back = TExImpFile::Read(TExImpFile::Write({SampleEntry(), floating}));
    QCOMPARE(back.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // The two branches give a temporary copy, which the const reference keeps alive to the end
        // of the loop body.
        const TExImpEntry &want = i == 0 ? SampleEntry() : floating;
        const TExImpEntry &got = back.at(i);
        QCOMPARE(got.TemplateCode, want.TemplateCode);
        QCOMPARE(got.TemplateName, want.TemplateName);
        QCOMPARE(got.PeriodName, want.PeriodName);
        QCOMPARE(got.PeriodFirst, want.PeriodFirst);
        QCOMPARE(got.PeriodLast, want.PeriodLast);
        QCOMPARE(got.OrganisationName, want.OrganisationName);
        QCOMPARE(got.OrganisationInn, want.OrganisationInn);
        QCOMPARE(got.FloatRows, want.FloatRows);
        // QCOMPARE leaves the test on a mismatch, so the loop below can index got.Rows by the
        // wanted count.
        QCOMPARE(got.Rows.size(), want.Rows.size());
        for (int r = 0; r < want.Rows.size(); ++r) {
            QCOMPARE(got.Rows[r].Num, want.Rows[r].Num);
            QCOMPARE(got.Rows[r].Code, want.Rows[r].Code);
            QCOMPARE(got.Rows[r].Name, want.Rows[r].Name);
            // Bit-exact, not fuzzy: the file must not lose precision.
            QCOMPARE(got.Rows[r].Values.keys(), want.Rows[r].Values.keys());
            // QCOMPARE on doubles lets a relative difference of about 1e-12 pass, hence the plain
            // == here.
            for (int col : want.Rows[r].Values.keys())
                QVERIFY(got.Rows[r].Values[col] == want.Rows[r].Values[col]);
        }
    }
}

void TestExImpFile::malformed_data()
{
    QTest::addColumn<QByteArray>("data");
    // A fragment the error message must contain, not its whole text.
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty file") << QByteArray(" \n") << QStringLiteral("Файл пуст");
    QTest::newRow("not xml") << QByteArray("DATAID;ROW;COL1\n1;2;3") << QStringLiteral("XML");
    QTest::newRow("other root") << QByteArray("<Other format=\"1\"/>") << QStringLiteral("не является");
    QTest::newRow("newer format") << QByteArray("<KestrumReportData format=\"2\"/>") << QStringLiteral("версия формата");
    QTest::newRow("no entries") << kHead + "</KestrumReportData>" << QStringLiteral("нет данных");
    // The text stops inside a value; the 5 must not be taken for a complete figure.
    QTest::newRow("truncated") << kHead + kEntryHead + "<Row num=\"10\"><Value col=\"1\">5" << QStringLiteral("XML");
    QTest::newRow("no period") << kHead + "<Entry><Template code=\"T1\"/><Organisation name=\"A\"/></Entry></KestrumReportData>"
                               << QStringLiteral("период");
    // Well-formed but not in the calendar. The entry also lacks its template and organisation, yet
    // the date is the fault to report.
    QTest::newRow("bad date") << kHead + "<Entry><Period first=\"2026-02-30\" last=\"2026-03-31\"/></Entry></KestrumReportData>"
                              << QStringLiteral("Неверная дата \"2026-02-30\"");
    QTest::newRow("period backwards")
        << kHead + "<Entry><Period first=\"2026-04-01\" last=\"2026-03-31\"/></Entry></KestrumReportData>"
        << QStringLiteral("раньше");
    QTest::newRow("number with comma") << kHead + kEntryHead + "<Row num=\"10\"><Value col=\"1\">1,5</Value></Row></Entry></KestrumReportData>"
                                       << QStringLiteral("Неверное число \"1,5\" в графе 1 строки 10");
    QTest::newRow("not a number") << kHead + kEntryHead + "<Row num=\"10\"><Value col=\"1\">nan</Value></Row></Entry></KestrumReportData>"
                                  << QStringLiteral("Неверное число");
    QTest::newRow("column 26") << kHead + kEntryHead + "<Row num=\"10\"><Value col=\"26\">1</Value></Row></Entry></KestrumReportData>"
                               << QStringLiteral("\"col\"");
    QTest::newRow("row twice") << kHead + kEntryHead + "<Row num=\"10\"/><Row num=\"10\"/></Entry></KestrumReportData>"
                               << QStringLiteral("Строка 10 указана дважды");
    // The two values differ (1 and 3), so letting either one win would silently change a figure.
    QTest::newRow("value twice")
        << kHead + kEntryHead + "<Row num=\"10\"><Value col=\"2\">1</Value><Value col=\"2\">3</Value></Row></Entry></KestrumReportData>"
        << QStringLiteral("Графа 2 строки 10 указана дважды");
    QTest::newRow("unknown element") << kHead + kEntryHead + "<Cell/></Entry></KestrumReportData>"
                                     << QStringLiteral("<Cell>");
    // The numbers differ (10 and 1), so the refusal must come from mixing the kinds and not from a
    // repeated number.
    QTest::newRow("mixed row kinds") << kHead + kEntryHead + "<Row num=\"10\"/><FloatRow num=\"1\"/></Entry></KestrumReportData>"
                                     << QStringLiteral("<FloatRow>");
}

void TestExImpFile::malformed()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, reason);
    try {
        TExImpFile::Read(data);
        QFAIL("a malformed file was accepted");
    } catch (const EExImpError &e) {
        QVERIFY2(e.Message().contains(reason), qPrintable(e.Message()));
        // The match is case-sensitive: neither "Строка 10" nor "строки 10" in a reason satisfies
        // it, so the message must also name the line of the file.
        QVERIFY2(e.Message().contains(QStringLiteral("строка")), qPrintable(e.Message()));
    }
}

void TestExImpFile::unwritableFileIsRefused()
{
    QTemporaryDir dir;
    // The temporary directory exists but the folders below it do not, so the file cannot be
    // created.
    const QString name = dir.filePath(QStringLiteral("missing/folder/data.xml"));
    QVERIFY_THROWS_EXCEPTION(EExImpError, TExImpFile::SaveToFile(name, {SampleEntry()}));
    QVERIFY(!QFile::exists(name));
}

void TestExImpFile::oversizedFileRefusedBeforeReading()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("big.xml"));
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A valid beginning, so the content's first bytes give no cause for refusal; the size, one
    // byte over the limit, does.
    f.write(kHead);
    QVERIFY(f.resize(kExImpMaxFileSize + 1));  // sparse: nothing is written
    f.close();
    try {
        TExImpFile::LoadFromFile(name);
        QFAIL("an oversized file was read");
    } catch (const EExImpError &e) {
        // The expected megabytes are computed from the constant, so changing the limit does not
        // break the test.
        QVERIFY2(e.Message().contains(QStringLiteral("больше %1 МБ").arg(kExImpMaxFileSize / (1024 * 1024))), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(name), qPrintable(e.Message()));
    }
}

void TestExImpFile::largeFileReadFromItsFile()
{
    // Read from the file as it goes: the same entries as from its bytes, and errors name the line.
    QList<TExImpEntry> entries;
    for (int i = 0; i < 200; ++i) {
        TExImpEntry e = SampleEntry();
        // Codes run from "0" to "199", so finding "199" last shows that the order held and the end
        // was reached.
        e.TemplateCode = QString::number(i);
        entries << e;
    }
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("data.xml"));
    TExImpFile::SaveToFile(name, entries);
    const QList<TExImpEntry> read = TExImpFile::LoadFromFile(name);
    QCOMPARE(read.size(), 200);
    QCOMPARE(read.last().TemplateCode, QStringLiteral("199"));
    QCOMPARE(read.last().Rows.first().Values.value(25), 1e-300);

    QFile f(name);
    QVERIFY(f.open(QIODevice::Append));
    // The damage follows the closed root, after 200 good entries: the load must still throw
    // instead of returning what it has read.
    f.write("\n<broken");
    f.close();
    QVERIFY_THROWS_EXCEPTION(EExImpError, TExImpFile::LoadFromFile(name));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Only whitespace: the file route must call this empty, as Read does for the "empty file" row.
    f.write("  \n ");
    f.close();
    try {
        TExImpFile::LoadFromFile(name);
        QFAIL("an empty file was read");
    } catch (const EExImpError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("Файл пуст")), qPrintable(e.Message()));
    }
}

QTEST_GUILESS_MAIN(TestExImpFile)
#include "tst_eximpfile.moc"
