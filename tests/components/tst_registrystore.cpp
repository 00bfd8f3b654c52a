// The settings store: keys and values in order, case, deletion, two writers, .reg export and
// import, and the kvreg tool's command lines.

#include "components/Errors.h"
#include "components/Launcher.h"
#include "components/Registry.h"
#include "components/RegistryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Written without the root name; exported text and .reg files put HKEY_CURRENT_USER in front of
// it.
const QString kKey = QStringLiteral("Software\\Vesk\\Kestrum");

// A file that cannot be opened reads as an empty string, so a comparison with expected text fails
// by itself.
QString ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Replaces the whole content. The file is closed, and so flushed, when the function returns.
void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

// The tests check the store on three levels: through the class itself, through a second instance
// or the raw file to see what was really written, and through the kvreg program run as a separate
// process.
class TestRegistryStore : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void valuesKeepWrittenOrder();
    void namesIgnoreCase();
    void keysListedInOrderAndDeletedWithChildren();
    void defaultFileFollowsEnvironment();
    void cursorReadsAndWrites();
    void twoInstancesKeepEachOthersChanges();
    void twoProcessesWritingAtOnce();

    void exportFormat();
    void roundTrip_data();
    void roundTrip();
    void importMerges();
    void importDeletes();
    void importUtf16AndHex();
    void malformedImportChangesNothing_data();
    void malformedImportChangesNothing();
    void oversizedImportChangesNothing_data();
    void oversizedImportChangesNothing();
    void manyKeysAndValuesThroughDeletions();

    void damagedStoreIsReportedNotOverwritten();
    void damagedStoreSetAsideKeepsTheRest();
    void storeFileIsOwnersOnly();
    void toolCommandLines();
    void toolRefusesDeepKey();
    void launcherRunsTheToolLikeTheRegistryEditor();

private:
    // The two folders in this path are not made by init, so the first write has to create them.
    QString StoreFile() const
    {
        return m_dir->filePath(QStringLiteral("config/Vesk/registry.reg"));
    }
    // The folder of the built programs comes from the environment, so whoever runs the tests must
    // set KV_BIN_DIR.
    QString Tool() const { return qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvreg"); }
    int RunTool(const QStringList &args, QString *output = nullptr);
    // Held by pointer so that init can replace the folder; the old one is deleted with its files
    // at that moment.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Runs before every test and data row, so each starts with no store file at all. Child processes
// inherit the variable, which makes the tool work on the same file as the test.
void TestRegistryStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv("KV_REGISTRY_FILE", StoreFile().toLocal8Bit());
}

// Gives the tool's exit code, -1 when it did not start or finish within 30 seconds, and -2 when it
// crashed. The negative numbers keep these cases apart from the tool's own codes.
int TestRegistryStore::RunTool(const QStringList &args, QString *output)
{
    QProcess p;
    p.setProgram(Tool());
    p.setArguments(args);
    // Messages are wanted whether they go to the standard or the error output.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start();
    if (!p.waitForFinished(30000))
        return -1;
    if (output)
        *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
}

void TestRegistryStore::valuesKeepWrittenOrder()
{
    TRegistryStore store;
    store.WriteString(kKey, QStringLiteral("Zeta"), QStringLiteral("1"));
    store.WriteString(kKey, QStringLiteral("Alpha"), QStringLiteral("2"));
    store.WriteString(kKey, QStringLiteral("Mid"), QStringLiteral("3"));
    store.WriteString(kKey, QStringLiteral("Zeta"), QStringLiteral("changed")); // keeps its place
    const QStringList expected { QStringLiteral("Zeta"), QStringLiteral("Alpha"),
        QStringLiteral("Mid") };
    QCOMPARE(store.ValueNames(kKey), expected);

    TRegistryStore again; // a fresh reader of the file sees the same order
    QCOMPARE(again.ValueNames(kKey), expected);
    QCOMPARE(again.ReadString(kKey, QStringLiteral("Zeta")), QStringLiteral("changed"));
    QCOMPARE(again.ReadString(kKey, QStringLiteral("Nope"), QStringLiteral("def")),
        QStringLiteral("def"));

    // Deleting ignores case like reading does. The second call finds nothing and has to say so.
    QVERIFY(again.DeleteValue(kKey, QStringLiteral("alpha")));
    QVERIFY(!again.DeleteValue(kKey, QStringLiteral("alpha")));
    // The value was deleted through the other instance, so the first must notice the changed file
    // instead of answering from what it had read.
    QCOMPARE(
        store.ValueNames(kKey), (QStringList { QStringLiteral("Zeta"), QStringLiteral("Mid") }));
}

void TestRegistryStore::namesIgnoreCase()
{
    TRegistryStore store;
    // The root's full name, its short form HKCU and a path without either all lead to the same
    // key, as the reads below show.
    store.WriteString(QStringLiteral("HKEY_CURRENT_USER\\Software\\Vesk"),
        QStringLiteral("Dictionary"), QStringLiteral("/opt/d"));
    QVERIFY(store.KeyExists(QStringLiteral("software\\VESK")));
    // Empty parts made by leading, doubled or trailing backslashes are ignored.
    QVERIFY(store.KeyExists(QStringLiteral("\\Software\\\\Vesk\\")));
    QCOMPARE(store.ReadString(QStringLiteral("HKCU\\SOFTWARE\\vesk"), QStringLiteral("DICTIONARY")),
        QStringLiteral("/opt/d"));
    // Writing under another case changes the existing value and keeps its first spelling, so the
    // name list below still has the one entry.
    store.WriteString(
        QStringLiteral("SOFTWARE\\VESK"), QStringLiteral("dictionary"), QStringLiteral("/opt/e"));
    QCOMPARE(store.ValueNames(QStringLiteral("Software\\Vesk")),
        QStringList { QStringLiteral("Dictionary") });
    // Neither the root names nor the other spellings may leave a key of their own.
    QCOMPARE(store.SubKeys(QString()), QStringList { QStringLiteral("Software") });
}

void TestRegistryStore::keysListedInOrderAndDeletedWithChildren()
{
    TRegistryStore store;
    store.CreateKey(kKey + QStringLiteral("\\Grids\\B"));
    store.CreateKey(kKey + QStringLiteral("\\Grids\\A"));
    store.WriteString(
        kKey + QStringLiteral("\\Grids\\A\\Deep"), QStringLiteral("x"), QStringLiteral("1"));
    store.CreateKey(kKey + QStringLiteral("\\Background"));
    // Only direct children are listed, in the order of their creation: Deep does not appear, and
    // Grids exists although it was only ever named as part of a longer path.
    QCOMPARE(store.SubKeys(kKey),
        (QStringList { QStringLiteral("Grids"), QStringLiteral("Background") }));
    QCOMPARE(store.SubKeys(kKey + QStringLiteral("\\Grids")),
        (QStringList { QStringLiteral("B"), QStringLiteral("A") }));

    // Takes the whole branch with it, down to the key two levels below.
    QVERIFY(store.DeleteKey(kKey + QStringLiteral("\\grids")));
    QVERIFY(!store.KeyExists(kKey + QStringLiteral("\\Grids\\A\\Deep")));
    QVERIFY(!store.DeleteKey(kKey + QStringLiteral("\\Grids")));
    // A new instance reads the file, so the deletion was saved and not just made in memory.
    QCOMPARE(TRegistryStore().SubKeys(kKey), QStringList { QStringLiteral("Background") });
    QVERIFY(!store.DeleteKey(QString())); // the root itself is never deleted
}

void TestRegistryStore::defaultFileFollowsEnvironment()
{
    QCOMPARE(TRegistryStore::DefaultFileName(), StoreFile());
    // The first write creates both the folders and the file, beginning with the header line the
    // registry editor uses.
    TRegistryStore().WriteString(kKey, QStringLiteral("User"), QStringLiteral("SYSDBA"));
    QVERIFY(QFile::exists(StoreFile()));
    QVERIFY(
        ReadAll(StoreFile()).startsWith(QStringLiteral("Windows Registry Editor Version 5.00\n")));
    qunsetenv("KV_REGISTRY_FILE");
    // Only the name is asked for while the variable is unset. No store is opened, so the user's
    // real settings are not touched.
    QVERIFY(TRegistryStore::DefaultFileName().endsWith(QStringLiteral("/Vesk/registry.reg")));
    qputenv("KV_REGISTRY_FILE", StoreFile().toLocal8Bit());
}

void TestRegistryStore::cursorReadsAndWrites()
{
    TRegistry reg;
    // Without permission to create, opening a missing key fails and must not leave the key behind;
    // the next line makes it.
    QVERIFY(!reg.OpenKey(kKey, false));
    QVERIFY(reg.OpenKey(kKey, true));
    reg.WriteInteger(QStringLiteral("Left"), -12);
    reg.WriteBool(QStringLiteral("Max"), true);
    reg.WriteString(QStringLiteral("Database"), QStringLiteral("Vesk"));
    QVERIFY(reg.OpenKey(QStringLiteral("Sub"), true)); // relative to the open key
    QCOMPARE(reg.CurrentPath(), kKey + QStringLiteral("\\Sub"));
    // The leading backslash makes the path count from the root. Without it the key would be looked
    // for below Sub.
    QVERIFY(reg.OpenKey(QStringLiteral("\\") + kKey, false));
    QCOMPARE(reg.ReadInteger(QStringLiteral("Left")), -12);
    // A text that is not a number gives the default, just like a missing value.
    QCOMPARE(reg.ReadInteger(QStringLiteral("Database"), 7), 7);
    QVERIFY(reg.ReadBool(QStringLiteral("Max")));
    QVERIFY(!reg.ReadBool(QStringLiteral("Missing")));
    QCOMPARE(reg.GetKeyNames(), QStringList { QStringLiteral("Sub") });
    // Numbers and booleans are listed with the strings, in the order written.
    QCOMPARE(reg.GetValueNames(),
        (QStringList {
            QStringLiteral("Left"), QStringLiteral("Max"), QStringLiteral("Database") }));
}

void TestRegistryStore::twoInstancesKeepEachOthersChanges()
{
    TRegistryStore first;
    TRegistryStore second;
    first.WriteString(kKey, QStringLiteral("A"), QStringLiteral("1"));
    // The second instance was made before this value existed, so it has to see that the file has
    // changed.
    QCOMPARE(second.ReadString(kKey, QStringLiteral("A")), QStringLiteral("1"));
    second.WriteString(kKey, QStringLiteral("B"), QStringLiteral("2")); // re-reads before writing
    // The first instance last saw only A. Unless it reads the file again before writing, B is lost
    // here.
    first.WriteString(kKey, QStringLiteral("C"), QStringLiteral("3"));
    QCOMPARE(TRegistryStore().ValueNames(kKey),
        (QStringList { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") }));
    QCOMPARE(second.ReadString(kKey, QStringLiteral("C")), QStringLiteral("3"));
}

void TestRegistryStore::twoProcessesWritingAtOnce()
{
    // Several tool processes import at the same time; every one's values must survive.
    constexpr int kWriters = 6;
    // Six writers with 40 values each make 240 values, and every file is imported by three
    // processes, so 18 run side by side.
    constexpr int kValues = 40;
    QList<QProcess *> processes;
    for (int w = 0; w < kWriters; ++w) {
        QString text = QStringLiteral("Windows Registry Editor Version 5.00\n\n");
        // The section header is repeated before every value, so each file also checks that
        // repeated sections add to the same key.
        for (int v = 0; v < kValues; ++v)
            text += QStringLiteral("[HKEY_CURRENT_USER\\%1\\W%2]\n\"V%3\"=\"%2-%3\"\n\n")
                        .arg(kKey)
                        .arg(w)
                        .arg(v);
        const QString file = m_dir->filePath(QStringLiteral("w%1.reg").arg(w));
        WriteAll(file, text.toUtf8());
        // The same file imported three times must not double its values; the counts below would
        // show it.
        for (int round = 0; round < 3; ++round) {
            auto *p = new QProcess(this);
            // start returns at once, so the processes overlap and compete for the store file.
            p->start(Tool(), { QStringLiteral("/s"), file });
            processes.append(p);
        }
    }
    for (QProcess *p : processes) {
        QVERIFY(p->waitForFinished(60000));
        QCOMPARE(p->exitCode(), 0);
        delete p;
    }
    TRegistryStore store;
    QCOMPARE(store.SubKeys(kKey).size(), kWriters);
    for (int w = 0; w < kWriters; ++w) {
        const QString key = kKey + QStringLiteral("\\W%1").arg(w);
        QCOMPARE(store.ValueNames(key).size(), kValues);
    }
    // Each match adds one, so a single value that is lost or mixed up with another writer's shows
    // in the sum.
    int total = 0;
    for (int w = 0; w < kWriters; ++w)
        for (int v = 0; v < kValues; ++v)
            total += store.ReadString(
                         kKey + QStringLiteral("\\W%1").arg(w), QStringLiteral("V%1").arg(v))
                == QStringLiteral("%1-%2").arg(w).arg(v);
    QCOMPARE(total, kWriters * kValues);
}

void TestRegistryStore::exportFormat()
{
    TRegistryStore store;
    store.WriteString(kKey, QStringLiteral("Database"), QStringLiteral("Vesk"));
    // The value without a name is the key's default one, exported as @. It keeps its place after
    // Database instead of moving to the front.
    store.WriteString(kKey, QString(), QStringLiteral("default"));
    // Backslashes and quotes inside a value each get a backslash in front in the exported text.
    store.WriteString(
        kKey + QStringLiteral("\\Grids"), QStringLiteral("Path"), QStringLiteral("C:\\dir \"q\""));
    // Lies outside the exported key and must not appear in the text.
    store.WriteString(QStringLiteral("Software\\Other"), QStringLiteral("x"), QStringLiteral("y"));
    const QString expected = QStringLiteral("Windows Registry Editor Version 5.00\n\n"
                                            "[HKEY_CURRENT_USER\\Software\\Vesk\\Kestrum]\n"
                                            "\"Database\"=\"Vesk\"\n"
                                            "@=\"default\"\n\n"
                                            "[HKEY_CURRENT_USER\\Software\\Vesk\\Kestrum\\Grids]\n"
                                            "\"Path\"=\"C:\\\\dir \\\"q\\\"\"\n\n");
    // The key is asked for in lower case, but the text has the spelling it was created with.
    QCOMPARE(
        store.ExportText(QStringLiteral("HKEY_CURRENT_USER\\software\\vesk\\kestrum")), expected);
    // A missing key makes the export return false instead of throwing.
    QVERIFY(!store.ExportFile(
        QStringLiteral("Software\\Missing"), m_dir->filePath(QStringLiteral("m.reg"))));
}

void TestRegistryStore::roundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "Vesk";
    // Has a backslash straight before a quote and doubled backslashes, where a mistake in the
    // order of escaping or reading back would change the text.
    QTest::newRow("quotes and backslashes") << "\"C:\\Program Files\\\" \\\\ end";
    QTest::newRow("line breaks and tab") << "first\r\nsecond\nthird\tcol";
    QTest::newRow("cyrillic") << "Отчетность - Весна";
    QTest::newRow("empty") << "";
    QTest::newRow("long with breaks")
        << QString(300, u'я') + QStringLiteral("\n") + QString(50, u'x');
}

void TestRegistryStore::roundTrip()
{
    QFETCH(QString, value);
    TRegistryStore store;
    // The name of the value needs escaping just as its content does.
    store.WriteString(
        kKey + QStringLiteral("\\Form"), QStringLiteral("Name \"with\" quotes"), value);
    // A second value after the difficult one shows that the reader goes on at the right place.
    store.WriteString(
        kKey + QStringLiteral("\\Form"), QStringLiteral("After"), QStringLiteral("1"));
    const QString file = m_dir->filePath(QStringLiteral("export.reg"));
    QVERIFY(store.ExportFile(kKey, file));
    // With the key gone, everything read back after this can only come from the file.
    QVERIFY(store.DeleteKey(kKey));
    QVERIFY(!store.KeyExists(kKey + QStringLiteral("\\Form")));
    store.ImportFile(file);
    QCOMPARE(
        store.ReadString(kKey + QStringLiteral("\\Form"), QStringLiteral("Name \"with\" quotes")),
        value);
    QCOMPARE(store.ValueNames(kKey + QStringLiteral("\\Form")),
        (QStringList { QStringLiteral("Name \"with\" quotes"), QStringLiteral("After") }));
    // Exporting once more must give the same text, so nothing is changed or added by a round trip.
    QCOMPARE(store.ExportText(kKey), ReadAll(file));
}

void TestRegistryStore::importMerges()
{
    TRegistryStore store;
    store.WriteString(kKey, QStringLiteral("Keep"), QStringLiteral("old"));
    store.WriteString(kKey, QStringLiteral("Change"), QStringLiteral("old"));
    // The text has CR LF line ends, a comment, a number and a section without values, all of which
    // an import has to accept.
    store.ImportText(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                    "; a comment\r\n"
                                    "[HKEY_CURRENT_USER\\Software\\Vesk\\Kestrum]\r\n"
                                    "\"Change\"=\"new\"\r\n"
                                    "\"Added\"=\"a\"\r\n"
                                    "\"Count\"=dword:0000001f\r\n\r\n"
                                    "[HKEY_CURRENT_USER\\Software\\Vesk\\Kestrum\\New]\r\n"));
    // An import adds to the key and does not replace it: a value that the text does not name
    // stays.
    QCOMPARE(store.ReadString(kKey, QStringLiteral("Keep")), QStringLiteral("old"));
    QCOMPARE(store.ReadString(kKey, QStringLiteral("Change")), QStringLiteral("new"));
    // The number is kept as decimal text: hexadecimal 1f is 31.
    QCOMPARE(store.ReadString(kKey, QStringLiteral("Count")), QStringLiteral("31"));
    // A changed value keeps its place and new ones go to the end in the order of the text.
    QCOMPARE(store.ValueNames(kKey),
        (QStringList { QStringLiteral("Keep"), QStringLiteral("Change"), QStringLiteral("Added"),
            QStringLiteral("Count") }));
    // A section header alone is enough to create its key.
    QVERIFY(store.KeyExists(kKey + QStringLiteral("\\New")));
}

void TestRegistryStore::importDeletes()
{
    TRegistryStore store;
    store.WriteString(
        kKey + QStringLiteral("\\Gone\\Deep"), QStringLiteral("x"), QStringLiteral("1"));
    store.WriteString(kKey, QStringLiteral("Drop"), QStringLiteral("1"));
    store.WriteString(kKey, QStringLiteral("Stay"), QStringLiteral("1"));
    // A minus inside the brackets deletes the key with its children, and a minus as the value
    // deletes that value. The older header REGEDIT4 is accepted as well.
    store.ImportText(
        QStringLiteral("REGEDIT4\n\n[-HKEY_CURRENT_USER\\Software\\Vesk\\Kestrum\\Gone]\n\n"
                       "[HKEY_CURRENT_USER\\Software\\Vesk\\Kestrum]\n\"Drop\"=-\n"));
    QVERIFY(!store.KeyExists(kKey + QStringLiteral("\\Gone")));
    QCOMPARE(store.ValueNames(kKey), QStringList { QStringLiteral("Stay") });
}

void TestRegistryStore::importUtf16AndHex()
{
    // What the registry editor itself writes: UTF-16LE with a byte order mark, long hex(1)
    // strings split over lines.
    const QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                        "[HKEY_CURRENT_USER\\Software\\Vesk\\Kestrum]\r\n"
                                        "\"Multi\"=hex(1):41,00,0d,00,0a,00,\\\r\n  42,00,00,00\r\n"
                                        "\"Name\"=\"Весна\"\r\n");
    // The length is given because the two bytes are a byte order mark and not text.
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        // Low byte first, then the high one, as UTF-16LE wants it whatever the byte order of the
        // machine.
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    const QString file = m_dir->filePath(QStringLiteral("utf16.reg"));
    WriteAll(file, bytes);
    TRegistryStore store;
    store.ImportFile(file);
    // The bytes are read in pairs: 41,00 is A, 0d,00 and 0a,00 the line break, 42,00 is B, and the
    // closing 00,00 ends the string without being part of it. The backslash joins the two lines of
    // the value.
    QCOMPARE(store.ReadString(kKey, QStringLiteral("Multi")), QStringLiteral("A\r\nB"));
    QCOMPARE(store.ReadString(kKey, QStringLiteral("Name")), QStringLiteral("Весна"));
}

void TestRegistryStore::malformedImportChangesNothing_data()
{
    QTest::addColumn<QString>("text");
    // A piece of the message that must be shown, so that each row fails for its own reason and not
    // for another one.
    QTest::addColumn<QString>("reason");
    const QString head = QStringLiteral("Windows Registry Editor Version 5.00\n\n");
    QTest::newRow("no header") << "[HKEY_CURRENT_USER\\X]\n"
                               << "строка 1";
    QTest::newRow("other hive") << head + "[HKEY_LOCAL_MACHINE\\Software]\n\"a\"=\"b\"\n"
                                << "HKEY_CURRENT_USER";
    QTest::newRow("unterminated string") << head + "[HKEY_CURRENT_USER\\X]\n\"a\"=\"b\n"
                                         << "кавычки";
    QTest::newRow("value outside a section") << head + "\"a\"=\"b\"\n"
                                             << "вне раздела";
    QTest::newRow("unknown type") << head + "[HKEY_CURRENT_USER\\X]\n\"a\"=hex(4):01,00,00,00\n"
                                  << "hex(4)";
    QTest::newRow("bad hex") << head + "[HKEY_CURRENT_USER\\X]\n\"a\"=hex(1):zz\n"
                             << "zz";
    QTest::newRow("error after good lines") << head
            + "[HKEY_CURRENT_USER\\Software\\Vesk\\Kestrum]\n\"Keep\"=\"overwritten?\"\n[broken\n"
                                            << "строка 5";
}

void TestRegistryStore::malformedImportChangesNothing()
{
    QFETCH(QString, text);
    QFETCH(QString, reason);
    TRegistryStore store;
    store.WriteString(kKey, QStringLiteral("Keep"), QStringLiteral("1"));
    // The file is compared as text before and after, which would also show a mere rewrite in
    // another form.
    const QString before = ReadAll(StoreFile());
    try {
        store.ImportText(text);
        QFAIL("a malformed file was imported");
    } catch (const EInOutError &e) {
        QVERIFY2(e.Message().contains(reason), qPrintable(e.Message()));
    }
    // An import takes effect as a whole or not at all.
    QCOMPARE(ReadAll(StoreFile()), before);
}

void TestRegistryStore::oversizedImportChangesNothing_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");
    const QByteArray head("Windows Registry Editor Version 5.00\n\n");
    QByteArray deep = "HKEY_CURRENT_USER";
    // Counting from 0 up to and including the limit adds one level more than is allowed.
    for (int i = 0; i <= TRegistryStore::MaxKeyDepth; ++i)
        deep += "\\k";
    QTest::newRow("key too deep") << head + '[' + deep + "]\n" << QStringLiteral("уровней");
    QTest::newRow("key path too long")
        << head + "[HKEY_CURRENT_USER\\" + QByteArray(TRegistryStore::MaxKeyPathLength + 1, 'k') + "]\n"
        << QStringLiteral("длиннее");
    QTest::newRow("line too long")
        << head + "[HKEY_CURRENT_USER\\X]\n\"a\"=\"" + QByteArray(TRegistryStore::MaxLineLength, 'v') + "\"\n"
        << QStringLiteral("строка 4");
    // A long continued hexadecimal value is one line.
    QByteArray hex = head + "[HKEY_CURRENT_USER\\X]\n\"a\"=hex(1):";
    for (int i = 0; i <= TRegistryStore::MaxLineLength / 50; ++i)
        hex += "41,00,41,00,41,00,41,00,41,00,41,00,41,00,41,00,41,00,41,00,\\\n  ";
    hex += "00,00\n";
    QTest::newRow("continued value too long") << hex << QStringLiteral("строка 4");
    QByteArray big = head + "[HKEY_CURRENT_USER\\X]\n";
    const QByteArray line = "\"a\"=\"" + QByteArray(1000, 'v') + "\"\n";
    // Each line is short and valid; only the size of the whole file is too much.
    while (big.size() <= TRegistryStore::MaxFileSize)
        big += line;
    QTest::newRow("file too large") << big << QStringLiteral("МБ");
    // Keys many levels deep each repeat their whole path in the store: a small file must not
    // grow the store past what it can read again.
    QByteArray wide = head;
    const QByteArray level = "\\" + QByteArray(14, 'n');
    // The file stays at about an eighth of the size limit, but each key number starts a branch of
    // its own with MaxKeyDepth levels. If every level is stored with its full path, one line grows
    // to roughly half MaxKeyDepth times its length.
    for (int k = 0; wide.size() < TRegistryStore::MaxFileSize / 8; ++k) {
        wide += "[HKEY_CURRENT_USER\\K" + QByteArray::number(k);
        for (int d = 1; d < TRegistryStore::MaxKeyDepth; ++d)
            wide += level;
        wide += "]\n";
    }
    QTest::newRow("store would grow too large") << wide << QStringLiteral("МБ");
}

void TestRegistryStore::oversizedImportChangesNothing()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    TRegistryStore store;
    store.WriteString(kKey, QStringLiteral("Keep"), QStringLiteral("1"));
    const QString before = ReadAll(StoreFile());
    const QString file = m_dir->filePath(QStringLiteral("big.reg"));
    WriteAll(file, text);
    try {
        // Goes through a file and not a text, so the limit on the file's size is tested too.
        store.ImportFile(file);
        QFAIL("an oversized file was imported");
    } catch (const EInOutError &e) {
        QVERIFY2(e.Message().contains(reason), qPrintable(e.Message()));
    }
    QCOMPARE(ReadAll(StoreFile()), before);
    // A new instance must still be able to read the store and find none of the keys from the
    // refused file in it.
    QCOMPARE(TRegistryStore().SubKeys(QString()), QStringList { QStringLiteral("Software") });
}

void TestRegistryStore::manyKeysAndValuesThroughDeletions()
{
    // Look-ups go through indexes that deletions must keep right, also after they are rebuilt.
    constexpr int kCount = 3000;
    // Every change of this test is made in one import, so the indexes have to stay right between
    // deletions and additions without a fresh read of the file.
    QString text = QStringLiteral("Windows Registry Editor Version 5.00\n\n[HKCU\\%1]\n").arg(kKey);
    for (int i = 0; i < kCount; ++i)
        text += QStringLiteral("\"V%1\"=\"%1\"\n").arg(i);
    for (int i = 0; i < kCount; ++i)
        text += QStringLiteral("[HKCU\\%1\\K%2]\n\"x\"=\"%2\"\n").arg(kKey).arg(i);
    // Every value and key but each tenth goes, then two come back at the end.
    text += QStringLiteral("[HKCU\\%1]\n").arg(kKey);
    // The names are in lower case, so the deletions also have to find their values without regard
    // to case.
    for (int i = 0; i < kCount; ++i)
        if (i % 10 != 0)
            text += QStringLiteral("\"v%1\"=-\n").arg(i);
    for (int i = 0; i < kCount; ++i)
        if (i % 10 != 0)
            text += QStringLiteral("[-HKCU\\%1\\k%2]\n").arg(kKey).arg(i);
    // V7 was deleted above and so comes back at the end, while V10 was never deleted and keeps its
    // place with a new content.
    text += QStringLiteral("[HKCU\\%1]\n\"V7\"=\"back\"\n\"V10\"=\"changed\"\n[HKCU\\%1\\K7]\n").arg(kKey);
    TRegistryStore store;
    store.ImportText(text);

    // The expected order is 0, 10, 20 and so on up to 2990, then 7: 301 names in each list.
    QStringList values, keys;
    for (int i = 0; i < kCount; i += 10) {
        values << QStringLiteral("V%1").arg(i);
        keys << QStringLiteral("K%1").arg(i);
    }
    values << QStringLiteral("V7");
    keys << QStringLiteral("K7");
    // The checks run twice: on the store that made the deletions and on a new one that builds its
    // indexes from the saved file. The second is handed over as a plain pointer and deleted at the
    // end of its pass.
    for (TRegistryStore *s : { &store, std::make_unique<TRegistryStore>().release() }) {
        QCOMPARE(s->ValueNames(kKey), values);
        QCOMPARE(s->SubKeys(kKey), keys);
        QCOMPARE(s->ReadString(kKey, QStringLiteral("v10")), QStringLiteral("changed"));
        QCOMPARE(s->ReadString(kKey, QStringLiteral("V7")), QStringLiteral("back"));
        QCOMPARE(s->ReadString(kKey, QStringLiteral("V20")), QStringLiteral("20"));
        QVERIFY(!s->ValueExists(kKey, QStringLiteral("V11")));
        QCOMPARE(s->ReadString(kKey + QStringLiteral("\\k2990"), QStringLiteral("X")), QStringLiteral("2990"));
        QVERIFY(!s->KeyExists(kKey + QStringLiteral("\\K2999")));
        // The key that came back must be empty: its old value x went with the deletion.
        QVERIFY(s->ValueNames(kKey + QStringLiteral("\\K7")).isEmpty());
        if (s != &store)
            delete s;
    }
}

void TestRegistryStore::damagedStoreIsReportedNotOverwritten()
{
    // The damaged file is written directly, not by the store, so its folder has to be made first.
    QDir().mkpath(QFileInfo(StoreFile()).absolutePath());
    const QByteArray damaged(
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"unterminated\n");
    WriteAll(StoreFile(), damaged);
    // Creating the store does not fail; the damage is reported by the first read.
    TRegistryStore store;
    QVERIFY_THROWS_EXCEPTION(
        EInOutError, store.ReadString(QStringLiteral("A"), QStringLiteral("x")));
    try {
        // Writing has to read the file first, so it meets the same error and must stop there
        // instead of saving just the new value.
        store.WriteString(QStringLiteral("A"), QStringLiteral("y"), QStringLiteral("1"));
        QFAIL("a damaged store was written over");
    } catch (const EInOutError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("строка 4")), qPrintable(e.Message()));
    }
    QFile f(StoreFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file must be the same byte for byte, so that the settings in it can still be rescued.
    QCOMPARE(f.readAll(), damaged);
    // The failed write must also remove its lock file, or the next writer would find it there.
    QVERIFY(!QFile::exists(StoreFile() + QStringLiteral(".lock")));
}

void TestRegistryStore::damagedStoreSetAsideKeepsTheRest()
{
    // A line cut in the middle of the file: the settings before and after it stay usable.
    QDir().mkpath(QFileInfo(StoreFile()).absolutePath());
    const QByteArray damaged("Windows Registry Editor Version 5.00\n\n"
                             "[HKEY_CURRENT_USER\\A]\n\"before\"=\"1\"\n\"cut\"=\"unterminated\n"
                             "\"same key\"=\"2\"\n\n[HKEY_CURRENT_USER\\B]\n\"after\"=\"3\"\n");
    WriteAll(StoreFile(), damaged);
    TRegistryStore store;
    try {
        // Asking for a key that comes before the damage is refused too, since the file is read as
        // a whole.
        store.KeyExists(QStringLiteral("A"));
        QFAIL("a damaged store was read");
    } catch (const ERegistryDamaged &e) {
        QCOMPARE(e.FileName(), StoreFile());
        // The exception carries the file name and the line as data, apart from the text shown to
        // the user.
        QCOMPARE(e.Line(), 5);
        QVERIFY2(
            e.Message().contains(QDir::toNativeSeparators(StoreFile())), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(QStringLiteral("строка 5")), qPrintable(e.Message()));
    }
    // Moves the damaged content to another name in the same folder and leaves a store made of the
    // lines that could be read.
    const QString aside = store.SetAsideDamaged();
    QVERIFY(aside != StoreFile());
    QCOMPARE(QFileInfo(aside).absolutePath(), QFileInfo(StoreFile()).absolutePath());
    QFile kept(aside);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), damaged);
    TRegistryStore fresh;
    QCOMPARE(fresh.ReadString(QStringLiteral("A"), QStringLiteral("before")), QStringLiteral("1"));
    QCOMPARE(
        fresh.ReadString(QStringLiteral("A"), QStringLiteral("same key")), QStringLiteral("2"));
    QCOMPARE(fresh.ReadString(QStringLiteral("B"), QStringLiteral("after")), QStringLiteral("3"));
    // Just the cut line is lost; its neighbours in the same key were found above.
    QVERIFY(!fresh.ValueExists(QStringLiteral("A"), QStringLiteral("cut")));
    // Setting a second damaged file aside keeps the first one.
    WriteAll(StoreFile(), damaged);
    // This instance has not read the file before, so setting aside does not depend on an earlier
    // failed read.
    const QString second = TRegistryStore().SetAsideDamaged();
    QVERIFY(second != aside);
    // The second copy needs a name of its own, or it would replace the only full copy of the first
    // file.
    QVERIFY(QFile::exists(aside) && QFile::exists(second));
}

void TestRegistryStore::storeFileIsOwnersOnly()
{
    TRegistryStore store;
    store.WriteString(kKey, QStringLiteral("x"), QStringLiteral("1"));
    // Masks out the owner's bits, which are not the matter here; no right may remain for the group
    // or for others.
    QCOMPARE(QFile::permissions(StoreFile())
            & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
        QFile::Permissions());
    // A file left readable by others is tightened at the next change.
    QFile::setPermissions(
        StoreFile(), QFile::permissions(StoreFile()) | QFile::ReadGroup | QFile::ReadOther);
    // Writes another content, so that the file is really saved again.
    store.WriteString(kKey, QStringLiteral("x"), QStringLiteral("2"));
    QCOMPARE(QFile::permissions(StoreFile())
            & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
        QFile::Permissions());
}

void TestRegistryStore::toolCommandLines()
{
    const QString key = QStringLiteral("HKEY_CURRENT_USER\\") + kKey;
    TRegistryStore store;
    store.WriteString(
        kKey + QStringLiteral("\\Grids"), QStringLiteral("Cols"), QStringLiteral("1;2;3"));
    const QString file = m_dir->filePath(QStringLiteral("my settings.reg"));
    // The file name has a space but is passed as one argument, so no quotes are needed here,
    // unlike in the launcher's command line.
    QCOMPARE(RunTool({ QStringLiteral("/e"), file, key }), 0);
    QCOMPARE(ReadAll(file), store.ExportText(kKey));

    QString output;
    QCOMPARE(RunTool({ QStringLiteral("/s"), QStringLiteral("/d"), key }), 0);
    QVERIFY(!store.KeyExists(kKey));
    // The key is already gone: the tool says so and ends with 1, even when told to be silent by
    // /s.
    QCOMPARE(RunTool({ QStringLiteral("/s"), QStringLiteral("/d"), key }, &output), 1);
    QVERIFY2(output.contains(QStringLiteral("не найден")), qPrintable(output));

    QCOMPARE(RunTool({ file }), 0); // without a display the import does not ask
    QCOMPARE(store.ReadString(kKey + QStringLiteral("\\Grids"), QStringLiteral("Cols")),
        QStringLiteral("1;2;3"));
    QCOMPARE(RunTool({ QStringLiteral("/s"), file }), 0);

    // Exporting a missing key is an error for the tool, where the class just returns false.
    QCOMPARE(RunTool({ QStringLiteral("/e"), file, QStringLiteral("HKCU\\Software\\Missing") }), 1);
    QCOMPARE(
        RunTool({ QStringLiteral("/s"), m_dir->filePath(QStringLiteral("none.reg")) }, &output), 1);
    QVERIFY2(output.contains(QStringLiteral("none.reg")), qPrintable(output));
    // A call without arguments has a code of its own, 2, apart from the 1 of a command that
    // failed.
    QCOMPARE(RunTool({}), 2);
}

void TestRegistryStore::toolRefusesDeepKey()
{
    // A key nested far deeper than any setting: refused with a message, not a crash.
    QByteArray text("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER");
    // With this many levels, code that calls itself once per level could use up the stack. RunTool
    // would then return -2 instead of the expected 1.
    for (int i = 0; i < 100000; ++i)
        text += "\\k";
    text += "]\n\"a\"=\"b\"\n";
    const QString file = m_dir->filePath(QStringLiteral("deep.reg"));
    WriteAll(file, text);
    QString output;
    QCOMPARE(RunTool({ QStringLiteral("/s"), file }, &output), 1);
    QVERIFY2(output.contains(QStringLiteral("уровней")), qPrintable(output));
    // There was no store before, and a refused import must not create one.
    QVERIFY(!QFile::exists(StoreFile()));
}

void TestRegistryStore::launcherRunsTheToolLikeTheRegistryEditor()
{
    // The settings export and import commands: the registry editor's patterns with the tool.
    TRegistryStore store;
    store.WriteString(kKey, QStringLiteral("Database"), QStringLiteral("Vesk"));
    // The space and the Cyrillic letters show that the quoted name reaches the tool in one piece.
    const QString file = m_dir->filePath(QStringLiteral("с пробелом.reg"));
    TLauncher launcher;
    launcher.TimerInterval = 20;
    bool finished = false;
    launcher.OnFinished = [&](TLauncher *) { finished = true; };
    // The three texts are put in by a single arg call, so a percent sign inside a path is not
    // taken for another place to fill.
    launcher.ProgramName = QStringLiteral("%1 /e \"%2\" %3")
                               .arg(Tool(), file, QStringLiteral("HKEY_CURRENT_USER\\") + kKey);
    // The end of the program is reported through OnFinished, so the test waits with a macro that
    // keeps the event loop running.
    launcher.Execute();
    QTRY_VERIFY_WITH_TIMEOUT(finished, 20000);
    QCOMPARE(ReadAll(file), store.ExportText(kKey));

    // Removes the key so that the value checked at the end can only come from the import.
    store.DeleteKey(kKey);
    // Has to be reset, otherwise the second wait would end at once and the value be read before
    // the import is done.
    finished = false;
    // Without /s the tool may ask first, which it does not do without a display.
    launcher.ProgramName = QStringLiteral("%1 \"%2\"").arg(Tool(), file);
    launcher.Execute();
    QTRY_VERIFY_WITH_TIMEOUT(finished, 20000);
    QCOMPARE(store.ReadString(kKey, QStringLiteral("Database")), QStringLiteral("Vesk"));
}

// The core application is enough: it gives the launcher its event loop and the test needs no
// display.
QTEST_GUILESS_MAIN(TestRegistryStore)
#include "tst_registrystore.moc"
