// The ordered ini file the error rules and other program files are read with: its lines,
// sections and keys in file order, duplicates, case, quotes, comments, and its values as
// booleans.

#include "components/OrderedIniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every section as "name: key=value, key=value", sections joined by " | ".
QString Dump(const TOrderedIniFile &ini)
{
    // Names and values are fetched again through the public look-ups, so the result shows what a
    // caller of the class would see. An ini without sections gives an empty string.
    QStringList sections;
    for (const QString &s : ini.ReadSections()) {
        QStringList keys;
        for (const QString &k : ini.ReadSection(s))
            keys << k + u'=' + ini.ReadString(s, k);
        sections << s + QStringLiteral(": ") + keys.join(QStringLiteral(", "));
    }
    return sections.join(QStringLiteral(" | "));
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the table for
// the slot it is named after, which then runs once per row.
class TestOrderedIniFile : public QObject
{
    Q_OBJECT

private slots:
    void parsing_data();
    void parsing();
    void lookUpsIgnoreCase();
    void readBool_data();
    void readBool();
    void files();
};

void TestOrderedIniFile::parsing_data()
{
    // The text goes to the parser exactly as written; the expected column is in the form Dump
    // produces.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("file order, not sorted") << "[b]\nz=1\na=2\n[a]\nk=v\n" << "b: z=1, a=2 | a: k=v";
    QTest::newRow("comments, blank lines, CR LF") << "; note\r\n\r\n[s]\r\n  ; indented note\r\nk = v \r\n" << "s: k=v";
    QTest::newRow("keys before any section are dropped") << "k=v\n[s]\nx=1\n" << "s: x=1";
    QTest::newRow("names and values trimmed") << "[  Section name  ]\n  key name  =  some value  \n" << "Section name: key name=some value";
    // Only one outer pair is taken off: " spaced " keeps its inner spaces, and "x"y" becomes x"y.
    // A lone quote has no partner and stays as it is, while "" gives an empty value.
    QTest::newRow("a quoted value loses its quotes only") << "[s]\na=\" spaced \"\nb=\"\nc=\"x\"y\"\nd=\"\"\n"
                                                      << "s: a= spaced , b=\", c=x\"y, d=";
    QTest::newRow("the value is after the first =") << "[s]\nk=a=b\n" << "s: k=a=b";
    QTest::newRow("a line without = is a key without value") << "[s]\njust words\n" << "s: just words=";
    QTest::newRow("a line with no key is dropped") << "[s]\n=v\n  \t\nk=1\n" << "s: k=1";
    // The name runs to the last bracket of the line, so [message [1] here] keeps its inner pair. A
    // header that is never closed still opens a section.
    QTest::newRow("section names may hold brackets") << "[message [1] here]\nk=1\n[open\nj=2\n" << "message [1] here: k=1 | open: j=2";
    QTest::newRow("the first of duplicate keys wins") << "[s]\nk=first\nK=second\nk=third\n" << "s: k=first";
    // [s] is the same section as [S], so b joins it and the first spelling and place stay. The
    // later a=3 loses to a=1.
    QTest::newRow("duplicate sections add to the first")
        << "[S]\na=1\n[t]\nx=0\n[s]\nb=2\na=3\n" << "S: a=1, b=2 | t: x=0";
    QTest::newRow("no line break at the end") << "[s]\nk=v" << "s: k=v";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("Cyrillic names") << "[Нарушение ключа]\nПоле;Таблица=Текст\n" << "Нарушение ключа: Поле;Таблица=Текст";
}

void TestOrderedIniFile::parsing()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const TOrderedIniFile ini = TOrderedIniFile::FromText(text);
    // An ini made from text counts as existing even when the text is empty, as in the last but one
    // row.
    QVERIFY(ini.Exists());
    QCOMPARE(Dump(ini), expected);
}

void TestOrderedIniFile::lookUpsIgnoreCase()
{
    // Many sections and keys: every one is found by its name in any case, absent ones are not.
    QString text;
    for (int s = 0; s < 300; ++s) {
        text += QStringLiteral("[Раздел %1]\n").arg(s);
        // The first arg call fills both places marked %1 with the key number and the second puts
        // in the section number, so key 29 of section 123 holds 123.29.
        for (int k = 0; k < 30; ++k)
            text += QStringLiteral("Ключ%1=%2.%1\n").arg(k).arg(s);
    }
    const TOrderedIniFile ini = TOrderedIniFile::FromText(text);
    QCOMPARE(ini.ReadSections().size(), 300);
    // Cyrillic capitals need Unicode case folding; folding only the Latin letters would find
    // nothing here.
    QCOMPARE(ini.ReadSection(QStringLiteral("РАЗДЕЛ 299")).size(), 30);
    QCOMPARE(ini.ReadString(QStringLiteral("раздел 123"), QStringLiteral("КЛЮЧ29")), QStringLiteral("123.29"));
    QCOMPARE(ini.ReadString(QStringLiteral("Раздел 0"), QStringLiteral("ключ0")), QStringLiteral("0.0"));
    QVERIFY(ini.SectionExists(QStringLiteral("раздел 7")));
    QVERIFY(!ini.SectionExists(QStringLiteral("Раздел 300")));
    QVERIFY(ini.ValueExists(QStringLiteral("Раздел 7"), QStringLiteral("ключ7")));
    // Keys run from 0 to 29, so 30 is the first number that must be missing. The same holds for
    // section 300 above and below.
    QVERIFY(!ini.ValueExists(QStringLiteral("Раздел 7"), QStringLiteral("Ключ30")));
    QVERIFY(!ini.ValueExists(QStringLiteral("Раздел 300"), QStringLiteral("Ключ1")));
    QCOMPARE(ini.ReadString(QStringLiteral("Раздел 7"), QStringLiteral("нет"), QStringLiteral("default")), QStringLiteral("default"));
    QVERIFY(ini.ReadSection(QStringLiteral("нет")).isEmpty());
}

void TestOrderedIniFile::readBool_data()
{
    // The same stored text is read twice, with opposite defaults. Where both columns agree the
    // text decided the result; where they differ the default came through.
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("whenTrueByDefault");
    QTest::addColumn<bool>("whenFalseByDefault");
    QTest::newRow("1") << "1" << true << true;
    QTest::newRow("Yes") << "Yes" << true << true;
    QTest::newRow("TRUE") << "TRUE" << true << true;
    QTest::newRow("on") << " on " << true << true;
    QTest::newRow("0") << "0" << false << false;
    QTest::newRow("no") << "no" << false << false;
    QTest::newRow("False") << "False" << false << false;
    QTest::newRow("off") << "off" << false << false;
    // A number other than zero is true whatever the default.
    QTest::newRow("another number") << "2" << true << true;
    // A text that is neither a known word nor a number leaves the decision to the default, and so
    // does the empty value below, although its key exists.
    QTest::newRow("a word") << "maybe" << true << false;
    QTest::newRow("empty") << "" << true << false;
}

void TestOrderedIniFile::readBool()
{
    QFETCH(QString, value);
    QFETCH(bool, whenTrueByDefault);
    QFETCH(bool, whenFalseByDefault);
    // The value passes through the parser, so the spaces round " on " are gone before it is read
    // as a boolean.
    const TOrderedIniFile ini = TOrderedIniFile::FromText(QStringLiteral("[s]\nk=") + value + u'\n');
    QCOMPARE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("K"), true), whenTrueByDefault);
    QCOMPARE(ini.ReadBool(QStringLiteral("s"), QStringLiteral("k"), false), whenFalseByDefault);
    QCOMPARE(ini.ReadBool(QStringLiteral("s"), QStringLiteral("missing"), true), true);
    QCOMPARE(ini.ReadBool(QStringLiteral("s"), QStringLiteral("missing"), false), false);
}

void TestOrderedIniFile::files()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("rules.ini"));
    // Nothing has been written under this name yet, and a missing file must give an ini that
    // reports so.
    QVERIFY(!TOrderedIniFile(name).Exists());
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // If the mark were kept as text, the first line would not begin with a bracket, and k=v would
    // be dropped as a key before any section.
    f.write("\xEF\xBB\xBF[Раздел]\nk=v\n");  // UTF-8 with a byte order mark
    f.close();
    const TOrderedIniFile ini(name);
    QVERIFY(ini.Exists());
    QCOMPARE(Dump(ini), QStringLiteral("Раздел: k=v"));
    // A file far larger than any of the program's is not read.
    QVERIFY(f.open(QIODevice::Append));
    // Growing the file to one byte past the limit leaves its valid first lines in place, so the
    // empty result below shows that the file is refused whole and not read up to the limit.
    QVERIFY(f.resize(TOrderedIniFile::MaxFileSize + 1));
    f.close();
    QCOMPARE(Dump(TOrderedIniFile(name)), QString());
}

// A core application is enough, so the test needs no display. The moc file is included because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestOrderedIniFile)
#include "tst_orderedinifile.moc"
