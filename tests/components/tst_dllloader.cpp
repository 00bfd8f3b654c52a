// The plug-in loader against three small libraries of its own: complete (version 2.1), lacking
// piImport (1.9.9.9) and without version strings.

#include "components/Errors.h"
#include "components/rDLLloader.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <stdexcept>

namespace {

// The directory comes from the build as a string literal. It must be writable, since two tests
// create files of their own next to the prepared libraries.
const QString kDir = QStringLiteral(KV_TEST_PLUGIN_DIR);
// Builds the full path from the short name: Lib("plain") gives kDir + "/libkvtestplugin_plain.so".
// windowsNameFindsSharedObject depends on the same "lib" prefix and ".so" suffix.
QString Lib(const char *name)
{
    return kDir + QStringLiteral("/libkvtestplugin_") + QLatin1String(name) + QStringLiteral(".so");
}

// Requiring all four names is what turns the partial library into a refused one; tests that leave
// this list out can load it.
const QStringList kEntryPoints { QStringLiteral("piInit"), QStringLiteral("piDone"),
    QStringLiteral("piExport"), QStringLiteral("piImport") };

// Whether the library file is mapped into this process.
bool Mapped(const QString &file)
{
    // The kernel's list of mappings is independent of what the loader says about itself, so
    // Active() and the real state can be compared. The search is for the path as plain text, so
    // callers pass the full path, not a bare file name.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains(file.toUtf8());
}

// Tries to load and turns the outcome into text: an empty string means the library is now loaded
// and stays so, anything else is the loader's message. Exceptions of classes not derived from
// EDLLLoadError pass through and fail the calling test.
QString Refusal(TrDLLloader &loader)
{
    try {
        loader.SetActive(true);
    } catch (const EDLLLoadError &e) {
        return e.Message();
    }
    return QString();
}

} // namespace

class TestDLLloader : public QObject
{
    Q_OBJECT

private slots:
    void versionText_data();
    void versionText();
    void requiredVersionRefusesMalformed();
    void versionInfoReadWithoutLoading();
    void requiredVersion_data();
    void requiredVersion();
    void missingFunctionReleasesLibrary();
    void unloadableLibrary();
    void damagedFileRefusedBeforeLoading_data();
    void damagedFileRefusedBeforeLoading();
    void craftedHeadersReadNothingPastTheFile_data();
    void craftedHeadersReadNothingPastTheFile();
    void exportTwiceLoadsAndReleasesTwice();
    void failingInitReleasesLibrary();
    void exceptionFromLibraryBecomesProgramError();
    void renameWhileLoadedRefused();
    void windowsNameFindsSharedObject();
    void storedFormLoadsAtEnd();
};

void TestDLLloader::versionText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("normal");
    QTest::addColumn<uint>("high");
    QTest::addColumn<uint>("low");
    QTest::newRow("one part") << "2" << true << "2" << 0x20000u << 0u;
    // Leading zeros do not make a part octal: "010" is decimal ten, hence 0x000A in the lower half
    // of 0x2000A.
    QTest::newRow("leading zeros dropped") << "02.010" << true << "2.10" << 0x2000Au << 0u;
    QTest::newRow("four parts") << "1.2.3.4" << true << "1.2.3.4" << 0x10002u << 0x30004u;
    QTest::newRow("blanks around") << " 3.0 " << true << "3.0" << 0x30000u << 0u;
    // An empty text is a valid version that packs to zero in both halves; a requirement left blank
    // therefore refuses nothing.
    QTest::newRow("empty means any") << "" << true << "" << 0u << 0u;
    QTest::newRow("five parts") << "1.2.3.4.5" << false << "" << 0u << 0u;
    QTest::newRow("letter") << "1.x" << false << "" << 0u << 0u;
    QTest::newRow("empty part") << "1..2" << false << "" << 0u << 0u;
    QTest::newRow("sign") << "-1" << false << "" << 0u << 0u;
    // The largest part that fits is 65535. A larger one is refused, because otherwise it would
    // spill into the part beside it.
    QTest::newRow("part too large for 16 bits") << "1.70000" << false << "" << 0u << 0u;
}

void TestDLLloader::versionText()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, normal);
    QFETCH(uint, high);
    QFETCH(uint, low);
    // The value 7 is not the result of any row, so a half that the parser forgot to write shows
    // up, also where zero is expected.
    quint32 h = 7, l = 7;
    QString n;
    QCOMPARE(TrDLLloader::ParseVersion(text, h, l, &n), ok);
    // For a refused text just the return value is fixed; what the output arguments hold then is
    // left open.
    if (ok) {
        QCOMPARE(n, normal);
        QCOMPARE(h, high);
        QCOMPARE(l, low);
    }
}

// The setter stores the normalised text, so "002.1" reads back as "2.1". A refused text throws and
// must leave the earlier requirement in force, which the check after each bad value confirms.
void TestDLLloader::requiredVersionRefusesMalformed()
{
    TrDLLloader loader;
    loader.SetRequiredVersion(QStringLiteral("002.1"));
    QCOMPARE(loader.RequiredVersion(), QStringLiteral("2.1"));
    for (const QString &bad : { QStringLiteral("1.2.3.4.5"), QStringLiteral("2.a") }) {
        try {
            loader.SetRequiredVersion(bad);
            QFAIL("a malformed version was taken");
        } catch (const EDLLLoadError &e) {
            QCOMPARE(e.Message(), QStringLiteral("Ошибка формата версии библиотеки."));
        }
        QCOMPARE(loader.RequiredVersion(), QStringLiteral("2.1"));
    }
}

// The version strings are taken from the file itself. Loading the library to read them would run
// its start-up code before its version could be judged, so the test demands that the file is
// neither active nor mapped afterwards.
void TestDLLloader::versionInfoReadWithoutLoading()
{
    TrDLLloader loader;
    loader.SetLibraryName(Lib("complete"));
    QCOMPARE(loader.VersionInfo(),
        (QStringList { QStringLiteral("FileVersion=2.1"), QStringLiteral("ProductVersion=2.1.0.7"),
            QStringLiteral("ProductName=Тестовый модуль"),
            QStringLiteral("E-Mail=test@example.org") }));
    QVERIFY(!loader.Active());
    QVERIFY(!Mapped(Lib("complete")));

    // The same loader is pointed at another file, so strings kept from the previous library would
    // show here. The quotes inside CompanyName must also come through unchanged.
    loader.SetLibraryName(Lib("partial"));
    QCOMPARE(loader.VersionInfo(),
        (QStringList { QStringLiteral("FileVersion=1.9.9.9"), QStringLiteral("ProductVersion=1.9"),
            QStringLiteral("CompanyName=Vesk \"test\""), QStringLiteral("Comments=lacks piImport"),
            QStringLiteral("HomePage=https://example.org/kv") }));
    // A library without version strings and an empty library name both give an empty list, not an
    // error.
    loader.SetLibraryName(Lib("plain"));
    QCOMPARE(loader.VersionInfo(), QStringList());
    loader.SetLibraryName(QString());
    QCOMPARE(loader.VersionInfo(), QStringList());
}

void TestDLLloader::requiredVersion_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("required");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("2 accepts 2.1") << Lib("complete") << "2"
                                   << "";
    QTest::newRow("2.1 accepts 2.1") << Lib("complete") << "2.1.0.0"
                                     << "";
    // The high halves are equal here (0x20001), so the low halves decide: the library has 0 and
    // the requirement is 1.
    QTest::newRow("2.1.0.1 refuses 2.1") << Lib("complete") << "2.1.0.1"
                                         << "Версия библиотеки не поддерживается.";
    QTest::newRow("2 refuses 1.9.9.9") << Lib("partial") << "2"
                                       << "Версия библиотеки не поддерживается.";
    QTest::newRow("1.9.9.9 accepts 1.9.9.9") << Lib("partial") << "1.9.9.9"
                                             << "";
    QTest::newRow("no version passes empty requirement") << Lib("plain") << ""
                                                         << "";
    // A library without a version counts as 0.0.0.0. It meets a requirement of zero and fails the
    // smallest one above it, as the next row shows.
    QTest::newRow("no version passes all-zero requirement") << Lib("plain") << "0.0.0.0"
                                                            << "";
    QTest::newRow("no version refused by 0.0.0.1") << Lib("plain") << "0.0.0.1"
                                                   << "Версия библиотеки не поддерживается.";
}

void TestDLLloader::requiredVersion()
{
    QFETCH(QString, library);
    QFETCH(QString, required);
    QFETCH(QString, refusal);
    TrDLLloader loader;
    loader.SetLibraryName(library);
    loader.SetRequiredVersion(required);
    // One outcome is checked in three ways: the message, the loader's own flag and the process's
    // mappings must agree on whether the library was loaded.
    QCOMPARE(Refusal(loader), refusal);
    QCOMPARE(loader.Active(), refusal.isEmpty());
    QCOMPARE(Mapped(library), refusal.isEmpty());
    // After a refusal no version may remain from the library that was turned down.
    if (!refusal.isEmpty()) {
        QCOMPARE(loader.LoadedVersionHigh(), 0u);
        QCOMPARE(loader.LoadedVersionLow(), 0u);
    }
    // This runs for refused rows too, so deactivating a loader that is not active has to do
    // nothing.
    loader.SetActive(false);
    QVERIFY(!Mapped(library));
}

// The entry points are checked before AfterLoadLibrary is called, so the hook can rely on all of
// them being present. When one is missing the library is unmapped again, the hook stays silent,
// and the list of required names is kept for another try.
void TestDLLloader::missingFunctionReleasesLibrary()
{
    TrDLLloader loader;
    int afterLoad = 0;
    loader.AfterLoadLibrary = [&](TrDLLloader *) { ++afterLoad; };
    loader.SetLibraryName(Lib("partial"));
    loader.SetRequiredProcs(kEntryPoints);
    QCOMPARE(Refusal(loader), QStringLiteral("В библиотеке не определены необходимые функции."));
    QVERIFY(!loader.Active());
    QVERIFY(!Mapped(Lib("partial")));
    QCOMPARE(afterLoad, 0);
    QCOMPARE(loader.RequiredProcs(), kEntryPoints);
    // After the refusal even a lookup of another entry point gives null, as a pointer into the
    // unmapped library would be unusable.
    QVERIFY(!loader.GetProc(QStringLiteral("piInit")));
}

void TestDLLloader::unloadableLibrary()
{
    TrDLLloader loader;
    // A bare name that is found nowhere is quoted in the message as it was given, without a
    // directory.
    loader.SetLibraryName(QStringLiteral("nosuchplugin.so"));
    QCOMPARE(Refusal(loader), QStringLiteral("Ошибка загрузки библиотеки.\nnosuchplugin.so."));
    QVERIFY(!loader.Active());

    // A file that is no library at all.
    const QString junk = kDir + QStringLiteral("/junk.so");
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a library");
    // Closing writes out the buffered text; otherwise the loader could meet an empty file.
    f.close();
    loader.SetLibraryName(junk);
    QCOMPARE(Refusal(loader),
        QStringLiteral(
            "Ошибка загрузки библиотеки.\n%1.\nФайл не является библиотекой (нет заголовка ELF).")
            .arg(junk));
}

void TestDLLloader::damagedFileRefusedBeforeLoading_data()
{
    // Each row damages a copy of the complete library: the cut length (-1: whole file) and bytes
    // patched at an offset.
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("patchAt");
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<QString>("reason");
    QTest::newRow("cut to 4 KB") << 4096 << -1 << QByteArray() << "поврежден";
    QTest::newRow("cut inside the header") << 40 << -1 << QByteArray() << "поврежден";
    QTest::newRow("last byte cut") << -2 << -1 << QByteArray() << "поврежден";
    QTest::newRow("32-bit library") << -1 << 4 << QByteArray("\x01", 1) << "не подходит";
    QTest::newRow("other processor") << -1 << 18 << QByteArray("\x28\x00", 2) << "не подходит";
    QTest::newRow("executable, not a library")
        << -1 << 16 << QByteArray("\x02\x00", 2) << "не является библиотекой";
    QTest::newRow("section table beyond the end")
        << -1 << 0x28 << QByteArray("\xff\xff\xff\x7f\x00\x00\x00\x00", 8) << "поврежден";
    QTest::newRow("cut inside the identification") << 6 << -1 << QByteArray() << "поврежден";
    QTest::newRow("other byte order") << -1 << 5 << QByteArray("\x02", 1) << "порядок байтов";
    QTest::newRow("no segment table") << -1 << 0x38 << QByteArray("\x00\x00", 2) << "нет таблицы сегментов";
    QTest::newRow("segment entries of another size") << -1 << 0x36 << QByteArray("\x20\x00", 2) << "нет таблицы сегментов";
    QTest::newRow("segment table beyond the end")
        << -1 << 0x20 << QByteArray("\x00\x00\x00\x00\xff\x00\x00\x00", 8) << "поврежден";
    QTest::newRow("section entries of another size") << -1 << 0x3A << QByteArray("\x28\x00", 2) << "таблица разделов";

    // Offsets whose sum with the table's length wraps around to a small number.
    QFile source(Lib("complete"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    auto u16 = [&](int at) { return quint64(uchar(bytes.at(at))) | quint64(uchar(bytes.at(at + 1))) << 8; };
    auto u64 = [&](int at) {
        quint64 v = 0;
        for (int i = 7; i >= 0; --i)
            v = v << 8 | uchar(bytes.at(at + i));
        return v;
    };
    auto le = [](quint64 v) {
        QByteArray out;
        for (int i = 0; i < 8; ++i)
            out.append(char(v >> (8 * i)));
        return out;
    };
    QTest::newRow("segment table offset wraps around") << -1 << 0x20 << le(0 - u16(0x38) * 56) << "поврежден";
    QTest::newRow("section table offset wraps around") << -1 << 0x28 << le(0 - u16(0x3C) * 64 + 64) << "поврежден";
    const int phoff = int(u64(0x20));
    int load = phoff;
    while (u64(load) % (quint64(1) << 32) != 1 /* PT_LOAD */)
        load += 56;
    const quint64 filesz = u64(load + 0x20);
    QTest::newRow("segment offset wraps around") << -1 << load + 8 << le(0 - filesz + 16) << "поврежден";
}

void TestDLLloader::damagedFileRefusedBeforeLoading()
{
    QFETCH(int, length);
    QFETCH(int, patchAt);
    QFETCH(QByteArray, patch);
    QFETCH(QString, reason);
    QFile source(Lib("complete"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QByteArray bytes = source.readAll();
    // A length of -1 matches neither branch and keeps the whole file. The patch replaces as many
    // bytes as it brings, so the other offsets in the file do not move.
    if (length >= 0)
        bytes.truncate(length);
    else if (length == -2)
        bytes.chop(1);
    if (patchAt >= 0)
        bytes.replace(patchAt, patch.size(), patch);
    const QString damaged = kDir + QStringLiteral("/libkvtestplugin_damaged.so");
    // Clears away a copy that an earlier, interrupted run may have left.
    QFile::remove(damaged);
    QFile out(damaged);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    // Loading such a file maps pages past its end (a crash) or runs foreign code: it is refused
    // by its path and the reason, and never mapped.
    TrDLLloader loader;
    loader.SetLibraryName(damaged);
    loader.SetRequiredProcs(kEntryPoints);
    // The fixed opening and the path are compared exactly, the reason by a fragment, so the rest
    // of its wording may change without touching the rows.
    const QString refusal = Refusal(loader);
    QVERIFY2(refusal.startsWith(QStringLiteral("Ошибка загрузки библиотеки.\n") + damaged + u'.'),
        qPrintable(refusal));
    QVERIFY2(refusal.contains(reason), qPrintable(refusal));
    QVERIFY(!loader.Active());
    QVERIFY(!Mapped(damaged));
    QFile::remove(damaged);
}

void TestDLLloader::craftedHeadersReadNothingPastTheFile_data()
{
    // Small files made by hand: a 64-bit header and one section header after it, whose string
    // table lies past the file with a size that wraps the sum around, or the table itself so.
    QTest::addColumn<quint64>("tableOffset");   // the section table
    QTest::addColumn<quint64>("stringsOffset");
    QTest::addColumn<quint64>("stringsSize");
    QTest::addColumn<quint32>("nameOffset");
    QTest::newRow("string table wraps around") << quint64(64) << quint64(0x80) << quint64(0) - 0x80 << quint32(0xFFFFFF00);
    QTest::newRow("string table past the end") << quint64(64) << quint64(0x7FFFFFFFFFFFFFFF) << quint64(0x10) << quint32(0);
    QTest::newRow("section table wraps around") << quint64(0) - 64 << quint64(0) << quint64(0x80) << quint32(0);
    QTest::newRow("name past its table") << quint64(64) << quint64(0) << quint64(0x80) << quint32(0x7F);
}

void TestDLLloader::craftedHeadersReadNothingPastTheFile()
{
    QFETCH(quint64, tableOffset);
    QFETCH(quint64, stringsOffset);
    QFETCH(quint64, stringsSize);
    QFETCH(quint32, nameOffset);
    QByteArray bytes(128, '\0');
    auto put = [&](int at, quint64 v, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at + i] = char(v >> (8 * i));
    };
    bytes.replace(0, 7, QByteArray("\x7f" "ELF\x02\x01\x01", 7));
    put(0x10, 3, 2);      // a shared library
    put(0x12, 62, 2);     // x86-64
    put(0x28, tableOffset, 8);
    put(0x3A, 64, 2);     // section header size
    put(0x3C, 1, 2);      // one section
    put(0x3E, 0, 2);      // its names are in section 0
    put(64, nameOffset, 4);
    put(64 + 0x18, stringsOffset, 8);
    put(64 + 0x20, stringsSize, 8);
    bytes[127] = 'x';  // the last byte of the file is no string's end
    const QString file = kDir + QStringLiteral("/libkvtestplugin_crafted.so");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
    out.close();

    QCOMPARE(TrDLLloader::ReadVersionInfo(file), QStringList());
    TrDLLloader loader;
    loader.SetLibraryName(file);
    QCOMPARE(loader.VersionInfo(), QStringList());
    const QString refusal = Refusal(loader);
    QVERIFY2(refusal.contains(QStringLiteral("поврежден")), qPrintable(refusal));
    QVERIFY(!Mapped(file));
    QFile::remove(file);
}

void TestDLLloader::failingInitReleasesLibrary()
{
    TrDLLloader loader;
    loader.SetLibraryName(Lib("throwing"));
    loader.SetRequiredProcs(kEntryPoints);
    using Init = void (*)(void *, void *);
    int dones = 0;
    loader.AfterLoadLibrary = [](TrDLLloader *l) {
        reinterpret_cast<Init>(l->GetProc(QStringLiteral("piInit")))(
            reinterpret_cast<void *>(1), nullptr);
    };
    loader.BeforeFreeLibrary = [&](TrDLLloader *) { ++dones; };
    QString message, title;
    try {
        loader.SetActive(true);
    } catch (const EAnyError &e) {
        message = e.Message();
        title = e.Title();
    }
    QCOMPARE(message, QStringLiteral("init failed"));
    QVERIFY(title.contains(QFileInfo(Lib("throwing")).fileName()));
    QVERIFY(!loader.Active());
    QVERIFY(!Mapped(Lib("throwing")));
    QCOMPARE(dones, 0);
    // Loading again starts from scratch.
    loader.AfterLoadLibrary = {};
    loader.SetActive(true);
    QVERIFY(Mapped(Lib("throwing")));
    loader.SetActive(false);
    QVERIFY(!Mapped(Lib("throwing")));
}

// Calls into a library go through Call(), which replaces an exception thrown there by one of the
// program's own. Otherwise the exception object's class would live in code that disappears when
// the library is released.
void TestDLLloader::exceptionFromLibraryBecomesProgramError()
{
    TrDLLloader loader;
    loader.SetLibraryName(Lib("throwing"));
    loader.SetRequiredProcs(kEntryPoints);
    loader.SetActive(true);
    using Proc = void (*)();
    // Keeps the exception object alive beyond the catch block, so it can be examined after the
    // library has been unmapped.
    std::exception_ptr failure;
    try {
        loader.Call([&] { reinterpret_cast<Proc>(loader.GetProc(QStringLiteral("piExport")))(); });
    } catch (...) {
        failure = std::current_exception();
    }
    // The release must come before the rethrow below: with the library still mapped, an error that
    // depends on it would go unnoticed.
    loader.SetActive(false);
    QVERIFY(!Mapped(Lib("throwing")));
    QVERIFY(failure);
    // The error outlives the library: it is the program's own class, texts copied.
    try {
        std::rethrow_exception(failure);
    } catch (const EAnyError &e) {
        QCOMPARE(e.Message(), QStringLiteral("export failed"));
        // The class name from inside the library survives as text in the description.
        QVERIFY2(e.Description().contains(QStringLiteral("TPluginFault")), qPrintable(e.Description()));
    } catch (...) {
        QFAIL("not the program's own error");
    }
}

// Walks the full cycle of a plug-in: load, piInit in AfterLoadLibrary, piExport, then piDone in
// BeforeFreeLibrary. The hooks record events in order, so the final comparison proves both the
// sequence and the number of calls.
void TestDLLloader::exportTwiceLoadsAndReleasesTwice()
{
    TrDLLloader loader;
    loader.SetLibraryName(Lib("complete"));
    loader.SetRequiredProcs(kEntryPoints);
    QStringList events;
    using Proc = void (*)();
    using Init = void (*)(void *, void *);
    using Calls = int (*)(int);
    loader.AfterLoadLibrary = [&](TrDLLloader *l) {
        events << QStringLiteral("loaded");
        reinterpret_cast<Init>(l->GetProc(QStringLiteral("piInit")))(nullptr, nullptr);
    };
    // The library is still mapped when this hook runs, so entry points can be looked up and
    // called. The counters are read before piDone.
    loader.BeforeFreeLibrary = [&](TrDLLloader *l) {
        auto calls = reinterpret_cast<Calls>(l->GetProc(QStringLiteral("kvTestCalls")));
        events << QStringLiteral("free init=%1 export=%2").arg(calls(0)).arg(calls(1));
        reinterpret_cast<Proc>(l->GetProc(QStringLiteral("piDone")))();
    };
    for (int round = 0; round < 2; ++round) {
        loader.SetActive(true);
        QVERIFY(Mapped(Lib("complete")));
        // Version 2.1 packs to 2 * 0x10000 + 1.
        QCOMPARE(loader.LoadedVersionHigh(), 0x20001u);
        reinterpret_cast<Proc>(loader.GetProc(QStringLiteral("piExport")))();
        loader.SetActive(false);
        QVERIFY(!Mapped(Lib("complete")));
        // Once the library is released the lookup gives null, so a caller cannot pick up a stale
        // address.
        QVERIFY(!loader.GetProc(QStringLiteral("piExport")));
    }
    // Each use starts a fresh library: the counters begin at zero again.
    QCOMPARE(events,
        (QStringList { QStringLiteral("loaded"), QStringLiteral("free init=1 export=1"),
            QStringLiteral("loaded"), QStringLiteral("free init=1 export=1") }));
    QVERIFY(!loader.GetProc(QStringLiteral("nothing")));
}

// The name may change only while nothing is loaded. The refused call must leave both the old name
// and the loaded library as they were.
void TestDLLloader::renameWhileLoadedRefused()
{
    TrDLLloader loader;
    loader.SetLibraryName(Lib("complete"));
    loader.SetActive(true);
    try {
        loader.SetLibraryName(Lib("partial"));
        QFAIL("renamed while loaded");
    } catch (const EDLLLoadError &e) {
        QCOMPARE(
            e.Message(), QStringLiteral("Невозможно изменить имя\nдля загруженной библиотеки."));
    }
    QCOMPARE(loader.LibraryName(), Lib("complete"));
    QVERIFY(loader.Active());
}

void TestDLLloader::windowsNameFindsSharedObject()
{
    const QByteArray saved = qgetenv("LD_LIBRARY_PATH");
    qputenv("LD_LIBRARY_PATH", kDir.toLocal8Bit());
    TrDLLloader loader;
    loader.SetLibraryName(QStringLiteral("kvtestplugin_complete.dll"));
    QCOMPARE(loader.LibraryFile(), Lib("complete"));
    QCOMPARE(loader.VersionValue(QStringLiteral("fileversion")), QStringLiteral("2.1"));
    loader.SetActive(true);
    QVERIFY(loader.GetProc(QStringLiteral("piImport")));
    // A failure names the file the program has, not the name it was asked for.
    QString title;
    try {
        loader.Call([] { throw std::runtime_error("refused"); });
    } catch (const EAnyError &e) {
        title = e.Title();
    }
    QCOMPARE(title, QStringLiteral("Ошибка в модуле %1:").arg(QFileInfo(Lib("complete")).fileName()));
    loader.SetActive(false);
    qputenv("LD_LIBRARY_PATH", saved);
}

// While stored properties are being read, their order is not fixed: here Active arrives before the
// library name. Between BeginRead and EndRead the values are merely kept; loading at once would
// fail on the empty name. EndRead then acts on all of them together.
void TestDLLloader::storedFormLoadsAtEnd()
{
    TrDLLloader loader;
    loader.BeginRead();
    loader.SetActive(true);
    loader.SetLibraryName(Lib("complete"));
    QVERIFY(!Mapped(Lib("complete")));
    QVERIFY(loader.VersionInfo().isEmpty());
    loader.EndRead();
    QVERIFY(loader.Active());
    QVERIFY(Mapped(Lib("complete")));
    QCOMPARE(loader.VersionInfo().size(), 4);
}

QTEST_GUILESS_MAIN(TestDLLloader)
#include "tst_dllloader.moc"
