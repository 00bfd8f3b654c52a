// The import/export plug-in on a throwaway demo database: loaded through the program's loader
// with its version checked, an export and a re-import give the same figures, and a file that
// does not fit the database is refused with nothing changed.
#include "ExImpData.h"
#include "ModalDriver.h"

#include "TestDatabase.h"

#include "components/Errors.h"
#include "components/rDLLloader.h"

#include <QLabel>
#include <QMainWindow>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

namespace {

using TPiInit = void (*)(void *, void *);
using TPiCall = void (*)();

// Handed to the loader as required entry points, both in RunPlugin and in the version test, which
// also looks up each name.
const QStringList kEntryPoints{QStringLiteral("piInit"), QStringLiteral("piExport"), QStringLiteral("piImport"),
                               QStringLiteral("piDone")};

// The plug-in as built, not an installed copy.
QString PluginFile()
{
    return qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/libeximp.so");
}

} // namespace

// The tests reach the import and export in two ways: RunPlugin loads the library and drives its
// dialogs through a TModalDriver, while the data-driven tests call TExImpData directly. They share
// one demo database, created in initTestCase, and leave some changes in it, so a test takes its
// own snapshot with Figures just before the step it examines. Equal snapshots mean that nothing
// changed or that everything was restored. Tests that add organisations or periods remove them
// through a scope guard.
class TestExImp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void pluginCarriesItsVersion();
    void exportAndImportThroughPlugin();
    void exportAsksBeforeReplacingAFile();
    void mismatchedFileRefusedThroughPlugin();
    void refusals_data();
    void refusals();
    void importCreatesMissingEntry();
    void emptyEntryEmptiesFloatingRows();
    void organisationMatching_data();
    void organisationMatching();
    void oneDayPeriods_data();
    void oneDayPeriods();

private:
    // Every stored figure, keyed by template code, period, organisation and row number (not by
    // keys, which a re-created entry changes).
    QStringList Figures() const;
    QList<TExImpEntry> ExportAll();
    TExImpEntry OrdinaryEntry();
    // Runs one plug-in operation as the main window does: load, piInit, the call, piDone, release.
    // Returns the message of the error the operation raised (empty when none).
    QString RunPlugin(const char *entry);

    // One database for all slots; Qt Test runs them in the order of declaration, so a later slot
    // sees what an earlier one left.
    std::unique_ptr<TTestDatabase> m_db;
    QMainWindow m_window;
    // Shared by the slots as well, hence a different file name in each test.
    QTemporaryDir m_dir;
};

void TestExImp::initTestCase()
{
    m_db = std::make_unique<TTestDatabase>(TTestDatabase::WithDemo);
    QVERIFY2(m_db->IsValid(), qPrintable(m_db->ErrorText()));
    m_window.setWindowTitle(QStringLiteral("Отчетность - test"));
    m_window.show();
    // With few or no figures the later comparisons of two snapshots would prove little.
    QVERIFY(Figures().size() > 10);
}

QStringList TestExImp::Figures() const
{
    QStringList cols;
    // Builds D.COL1 to D.COL25. The list is inserted in both halves of the query, since arg()
    // replaces every %1 with the same text.
    for (int i = 1; i <= 25; ++i)
        cols << QStringLiteral("D.COL%1").arg(i);
    QStringList result;
    // The first half reads the template rows, the second the floating rows, which have no "ROW"
    // record and are identified by number and name. COALESCE is needed because joining a NULL name
    // would make the whole text NULL. UNION ALL keeps identical rows, so a row imported twice
    // shows up as a difference.
    const auto rows = m_db->Rows(QStringLiteral("SELECT R.REPCODE, P.REPDATE1, C.NAME, W.ROWNUM, %1 FROM REPDATA D "
                                                "JOIN REPORTLIST L ON L.DATAID = D.DATAID JOIN REPORT R ON R.REPID = L.REPORT "
                                                "JOIN PERIOD P ON P.PERID = L.PERIOD JOIN COMPANY C ON C.COMPID = L.BRANCH "
                                                "JOIN \"ROW\" W ON W.ROW_ID = D.\"ROW\" "
                                                "UNION ALL SELECT R.REPCODE, P.REPDATE1, C.NAME, D.ROWNUM || ' ' || COALESCE(D.NAME, ''), %1 "
                                                "FROM REPFLOATROWDATA D "
                                                "JOIN REPORTLIST L ON L.DATAID = D.DATAID JOIN REPORT R ON R.REPID = L.REPORT "
                                                "JOIN PERIOD P ON P.PERID = L.PERIOD JOIN COMPANY C ON C.COMPID = L.BRANCH")
                                     .arg(cols.join(QStringLiteral(", "))));
    for (const QVariantList &row : rows) {
        // NULL becomes "-", so an empty cell differs from a zero and from an empty text.
        QStringList texts;
        for (const QVariant &v : row)
            texts << (v.isNull() ? QStringLiteral("-") : v.toString());
        result << texts.join(QLatin1Char('|'));
    }
    // The query has no ORDER BY; sorting makes two snapshots comparable whatever order the rows
    // arrive in.
    result.sort();
    return result;
}

QString TestExImp::RunPlugin(const char *entry)
{
    TrDLLloader loader;
    loader.SetLibraryName(PluginFile());
    loader.SetRequiredProcs(kEntryPoints);
    loader.SetRequiredVersion(QStringLiteral(KV_VERSION));
    int inits = 0, dones = 0;
    // The hooks are set before SetActive(true), because piInit has to run as part of the loading.
    // The casts must match the signatures in the library; the compiler cannot check them.
    loader.AfterLoadLibrary = [&](TrDLLloader *l) {
        ++inits;
        // The plug-in works on the test's own attachment and gets the main window's native handle.
        reinterpret_cast<TPiInit>(l->GetProc(QStringLiteral("piInit")))(reinterpret_cast<void *>(m_window.winId()),
                                                                         m_db->Attachment().get());
    };
    // piDone is called while the library is still loaded; afterwards its address would no longer
    // be valid.
    loader.BeforeFreeLibrary = [&](TrDLLloader *l) {
        ++dones;
        reinterpret_cast<TPiCall>(l->GetProc(QStringLiteral("piDone")))();
    };
    loader.SetActive(true);
    QString error;
    // The error is caught here so that the unloading below also runs after a refused operation.
    try {
        loader.Call([&] { reinterpret_cast<TPiCall>(loader.GetProc(QString::fromLatin1(entry)))(); });
    } catch (const EAnyError &e) {
        error = e.Message();
    }
    loader.SetActive(false);
    // QCOMPARE leaves its function with a plain return, which a method returning QString does not
    // allow, hence the lambda. A failure here is recorded, but RunPlugin still returns its result.
    [&] {
        QCOMPARE(inits, 1);
        QCOMPARE(dones, 1);
    }();
    return error;
}

void TestExImp::pluginCarriesItsVersion()
{
    const QStringList info = TrDLLloader::ReadVersionInfo(PluginFile());
    QVERIFY2(info.contains(QStringLiteral("FileVersion=" KV_VERSION ".0")), qPrintable(info.join(QLatin1Char(','))));
    TrDLLloader loader;
    loader.SetLibraryName(PluginFile());
    loader.SetRequiredProcs(kEntryPoints);
    loader.SetRequiredVersion(QStringLiteral(KV_VERSION));
    loader.SetActive(true);
    for (const QString &name : kEntryPoints)
        QVERIFY2(loader.GetProc(name), qPrintable(name));
    loader.SetActive(false);
    // A newer program refuses this plug-in.
    loader.SetRequiredVersion(QStringLiteral("99"));
    QVERIFY_THROWS_EXCEPTION(EDLLLoadError, loader.SetActive(true));
    // A refused load has to leave the loader inactive, although the same object was active before.
    QVERIFY(!loader.Active());
}

void TestExImp::exportAndImportThroughPlugin()
{
    // Taken before the export; the last comparison of the test goes back to it.
    const QStringList before = Figures();
    const QString file = m_dir.filePath(QStringLiteral("all.xml"));
    int exported = 0;
    {
        // The block ends the driver's life, and its timer with it, before the import creates
        // another one. Two drivers would both answer the same window.
        TModalDriver driver;
        // The steps are queued before RunPlugin, which returns only after the dialogs are closed.
        // They run from the driver's timer inside the dialog's event loop, so the captured
        // variables must outlive that call.
        driver.Then([&](QWidget *w) {
            QCOMPARE(w->objectName(), QStringLiteral("FormExport"));
            auto *grid = w->findChild<QTableWidget *>(QStringLiteral("GridEntries"));
            // The caption's mnemonic leads to the list; the states read as in the register.
            auto *caption = w->findChild<QLabel *>();
            QVERIFY(caption && caption->buddy() == grid);
            const QStringList words { QStringLiteral("Пустая"), QStringLiteral("Новая"), QStringLiteral("Изменена"),
                                      QStringLiteral("Изм.усл."), QStringLiteral("Ошибки"), QStringLiteral("OK") };
            // Column 4 holds the state of the entry; any text outside the list fails.
            for (int r = 0; r < grid->rowCount(); ++r)
                QVERIFY2(words.contains(grid->item(r, 4)->text()), qPrintable(grid->item(r, 4)->text()));
            grid->selectAll();
            // Read before the click, as the grid belongs to the dialog. All rows are selected, so
            // the row count is the number of entries the message has to report.
            exported = grid->rowCount();
            w->findChild<QLineEdit *>(QStringLiteral("EditFile"))->setText(file);
            w->findChild<QPushButton *>(QStringLiteral("BtnOK"))->click();
        });
        driver.ThenMessage();
        RunPlugin("piExport");
        // No step left over means that both the dialog and the message box appeared.
        QCOMPARE(driver.Pending(), 0);
        QCOMPARE(driver.UnexpectedWindows, QStringList());
        // The label with its space has 19 characters, so 20 take in the first digit of the count:
        // for 12 entries, "Выгружено отчетов: 1" is compared.
        QCOMPARE(driver.Messages.value(0).left(20), QStringLiteral("Выгружено отчетов: %1").arg(exported).left(20));
    }
    QVERIFY(exported > 1);
    QVERIFY(QFile::exists(file));

    // Lose the figures (and change a few), then read them back from the file.
    KV_DB(m_db->Exec(QStringLiteral("DELETE FROM REPDATA WHERE MOD(\"ROW\", 2) = 0")));
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPDATA SET COL1 = 7, COL2 = NULL")));
    KV_DB(m_db->Exec(QStringLiteral("DELETE FROM REPFLOATROWDATA")));
    // Proves that the damage is visible in the snapshot; otherwise the equality at the end would
    // say nothing about the import.
    QVERIFY(Figures() != before);
    {
        TModalDriver driver;
        driver.Then([&](QWidget *w) {
            QCOMPARE(w->objectName(), QStringLiteral("FormImport"));
            w->findChild<QLineEdit *>(QStringLiteral("EditFile"))->setText(file);
            w->findChild<QPushButton *>(QStringLiteral("BtnOK"))->click();
        });
        // The import first asks for confirmation and reports the result in a second box, which is
        // why the count is read from message 1 below.
        driver.ThenMessage(QMessageBox::Yes);
        driver.ThenMessage();
        RunPlugin("piImport");
        QCOMPARE(driver.UnexpectedWindows, QStringList());
        QCOMPARE(driver.Messages.value(1), QStringLiteral("Загружено отчетов: %1.").arg(exported));
    }
    QCOMPARE(Figures(), before);
}

void TestExImp::exportAsksBeforeReplacingAFile()
{
    const QString file = m_dir.filePath(QStringLiteral("kept.xml"));
    {
        // The inner scope closes this file, so its contents are on disk before the plug-in looks
        // at it.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    TModalDriver driver;
    driver.Then([&](QWidget *w) {
        w->findChild<QTableWidget *>(QStringLiteral("GridEntries"))->selectRow(0);
        w->findChild<QLineEdit *>(QStringLiteral("EditFile"))->setText(file);
        w->findChild<QPushButton *>(QStringLiteral("BtnOK"))->click();
    });
    // Declines the replacement. With no further step queued, any window still open after this
    // answer would be recorded as unexpected.
    driver.ThenMessage(QMessageBox::No);
    RunPlugin("piExport");
    QCOMPARE(driver.UnexpectedWindows, QStringList());
    // value(0) gives an empty text if no box appeared, so the check fails instead of reading
    // beyond the list.
    QVERIFY2(driver.Messages.value(0).contains(QStringLiteral("уже существует")), qPrintable(driver.Messages.value(0)));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("keep me"));
}

void TestExImp::mismatchedFileRefusedThroughPlugin()
{
    const QString good = m_dir.filePath(QStringLiteral("good.xml"));
    // Written directly, not through the plug-in: this test is about the import only.
    TExImpFile::SaveToFile(good, ExportAll());
    QFile in(good);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QByteArray data = in.readAll();
    in.close();
    // The last row of the file names a row no template has: the whole file must be refused,
    // the entries before it included.
    const int at = data.lastIndexOf("<Row num=\"");
    QVERIFY(at > 0);
    // The searched text has 10 characters, so at + 10 is just behind the opening quote. The digits
    // go before the old number: num="5" becomes num="99995", and the expected "нет строки 9999"
    // matches as the beginning of that.
    data.insert(at + 10, "9999");
    const QString bad = m_dir.filePath(QStringLiteral("bad.xml"));
    QFile out(bad);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(data);
    out.close();

    // Makes the database differ from the file, so that even one imported entry would change the
    // snapshot. COALESCE is needed because NULL + 1 stays NULL.
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPDATA SET COL1 = COALESCE(COL1, 0) + 1")));
    const QStringList before = Figures();
    TModalDriver driver;
    driver.Then([&](QWidget *w) {
        w->findChild<QLineEdit *>(QStringLiteral("EditFile"))->setText(bad);
        w->findChild<QPushButton *>(QStringLiteral("BtnOK"))->click();
    });
    driver.ThenMessage(QMessageBox::Yes);
    // The refusal leaves the plug-in as the program's own error, for its error handler.
    const QString error = RunPlugin("piImport");
    QCOMPARE(driver.UnexpectedWindows, QStringList());
    // The confirmation is the only box; the refusal arrives as RunPlugin's return value.
    QCOMPARE(driver.Messages.size(), 1);
    QVERIFY2(error.contains(QStringLiteral("нет строки 9999")), qPrintable(error));
    // The other entries of the file were not loaded either, and the message says so.
    QVERIFY2(error.contains(QStringLiteral("Ни один из отчетов файла")), qPrintable(error));
    QCOMPARE(Figures(), before);
}

// Reads every entry of the register through TExImpData, without plug-in or dialogs. Tests alter
// the returned copies to build the input they need.
QList<TExImpEntry> TestExImp::ExportAll()
{
    TExImpData data(m_db->Attachment().get());
    QList<int> ids;
    for (const TExImpRegisterEntry &e : data.RegisterEntries())
        ids << e.DataID;
    return data.ReadEntries(ids);
}

void TestExImp::refusals_data()
{
    // "change" selects the branch in refusals() that spoils the entry; "reason" is a part of the
    // message the refusal must contain.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason");
    QTest::newRow("unknown template") << QStringLiteral("template") << QStringLiteral("отчет, действующий в этом периоде, не найден");
    QTest::newRow("unknown period") << QStringLiteral("period") << QStringLiteral("Период не найден");
    QTest::newRow("unknown organisation") << QStringLiteral("organisation") << QStringLiteral("Организация не найдена");
    QTest::newRow("column the template lacks") << QStringLiteral("column") << QStringLiteral("нет графы 25");
    QTest::newRow("same report twice") << QStringLiteral("twice") << QStringLiteral("дважды");
    QTest::newRow("row code of another row") << QStringLiteral("code") << QStringLiteral("не совпадает с кодом");
}

void TestExImp::refusals()
{
    QFETCH(QString, change);
    QFETCH(QString, reason);
    QList<TExImpEntry> entries = ExportAll();
    QVERIFY(entries.size() > 1);
    // The first entry is good but differs from the database, so a partial import would show.
    for (TExImpRow &row : entries.first().Rows)
        row.Values[1] = 424242;
    // A reference into the list: appending to entries, as the "twice" case does, may move the
    // elements, so last must not be used after that.
    TExImpEntry &last = entries.last();
    if (change == QStringLiteral("template"))
        last.TemplateCode = QStringLiteral("NO-SUCH");
    else if (change == QStringLiteral("period"))
        last.PeriodLast = last.PeriodLast.addDays(1);
    else if (change == QStringLiteral("organisation")) {
        // Both are changed, because a known INN would still identify the organisation without its
        // name.
        last.OrganisationName = QStringLiteral("Нет такой");
        last.OrganisationInn.clear();
    } else if (change == QStringLiteral("column")) {
        QVERIFY(!last.Rows.isEmpty());
        // Values is indexed by column number; the case relies on the last entry's template having
        // no column 25.
        last.Rows.first().Values[25] = 1;
    } else if (change == QStringLiteral("twice")) {
        entries.append(entries.first());
    } else if (change == QStringLiteral("code")) {
        // Row codes are tested on template rows, so the case needs a last entry that has them and
        // is not a floating one.
        QVERIFY(!last.FloatRows && !last.Rows.isEmpty());
        last.Rows.first().Code = QStringLiteral("НЕТ-ТАКОГО");
    }
    const QStringList before = Figures();
    // All statuses joined into one text: a refused import must leave these alone as well, and
    // Figures does not contain them.
    const QString status = m_db->Scalar(QStringLiteral("SELECT LIST(STATUS, '') FROM REPORTLIST")).toString();
    TExImpData data(m_db->Attachment().get());
    try {
        // Import has to throw; going on to the next line is itself the failure.
        data.Import(entries);
        QFAIL("the import was accepted");
    } catch (const EExImpError &e) {
        QVERIFY2(e.Message().contains(reason), qPrintable(e.Message()));
    }
    QCOMPARE(Figures(), before);
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT LIST(STATUS, '') FROM REPORTLIST")).toString(), status);
}

void TestExImp::importCreatesMissingEntry()
{
    const QList<TExImpEntry> all = ExportAll();
    const QStringList before = Figures();
    TExImpEntry entry;
    // Keeps the last entry that fits. If none does, entry stays without rows and the check below
    // stops the test.
    for (const TExImpEntry &e : all)
        if (!e.FloatRows && !e.Rows.isEmpty())
            entry = e;
    QVERIFY(!entry.Rows.isEmpty());
    const QString where = QStringLiteral("FROM REPORTLIST L JOIN REPORT R ON R.REPID = L.REPORT JOIN PERIOD P ON P.PERID = L.PERIOD "
                                         "JOIN COMPANY C ON C.COMPID = L.BRANCH WHERE R.REPCODE = ? AND P.REPDATE1 = ? AND C.NAME = ?");
    // The entry is found by template code, period start and organisation name, since DATAID
    // changes when it is created again.
    const QVariantList key{entry.TemplateCode, entry.PeriodFirst, entry.OrganisationName};
    const int oldId = m_db->Scalar(QStringLiteral("SELECT L.DATAID ") + where, key).toInt();
    KV_DB(m_db->Exec(QStringLiteral("DELETE FROM REPORTLIST WHERE DATAID = ?"), {oldId}));
    // Figures joins through REPORTLIST, so the entry's rows disappear from the snapshot together
    // with its record.
    QVERIFY(Figures() != before);
    TExImpData data(m_db->Attachment().get());
    const QList<int> written = data.Import({entry});
    QCOMPARE(written.size(), 1);
    // A new key shows that the entry was really created again; the snapshot below can still match
    // because it contains no keys.
    QVERIFY(written.first() != oldId);
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT L.STATUS ") + where, key).toString(), QStringLiteral("N"));
    QCOMPARE(Figures(), before);
}

void TestExImp::emptyEntryEmptiesFloatingRows()
{
    TExImpEntry entry;
    for (const TExImpEntry &e : ExportAll())
        if (e.FloatRows && !e.Rows.isEmpty())
            entry = e;
    QVERIFY2(!entry.Rows.isEmpty(), "the demo database has floating rows");
    // Written back without rows, as a file of an entry that has none.
    entry.Rows.clear();
    // The flag is cleared too, so the import cannot learn from the entry that there are floating
    // rows to remove. This test does not restore them; the later ones work with ordinary entries
    // and take new snapshots.
    entry.FloatRows = false;
    TExImpData data(m_db->Attachment().get());
    const QList<int> written = data.Import({entry});
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM REPFLOATROWDATA WHERE DATAID = ?"), {written.value(0)}).toInt(), 0);
}

// Returns the last entry with template rows, or an entry without rows if there is none; callers
// check Rows before using it.
TExImpEntry TestExImp::OrdinaryEntry()
{
    TExImpEntry entry;
    for (const TExImpEntry &e : ExportAll())
        if (!e.FloatRows && !e.Rows.isEmpty())
            entry = e;
    return entry;
}

void TestExImp::organisationMatching_data()
{
    QTest::addColumn<QString>("inn");
    QTest::addColumn<QString>("name");
    // A leading "!" marks a refusal: the rest must occur in the message. Without it the text is
    // the name of the organisation that receives the figures.
    QTest::addColumn<QString>("expected"); // the organisation written to, or a part of the refusal

    // Organisations of the fixture: "М-А" 7701000001; "М-Б1" and "М-Б2" both 7701000002;
    // "М-В" without INN; "М-Г" 7701000009; "М-Д" twice, without INN.
    QTest::newRow("INN names one, name differs") << "7701000001" << "Другое имя" << "М-А";
    // An INN held by one organisation decides alone: "М-В" exists, yet the figures go to "М-А".
    QTest::newRow("INN names one, name of another organisation") << "7701000001" << "М-В" << "М-А";
    // Two organisations share this INN, so the name decides between them, but only between them:
    // in the next case "М-Г" is refused for its different INN.
    QTest::newRow("INN names several, name picks one of them") << "7701000002" << "М-Б2" << "М-Б2";
    QTest::newRow("INN names several, name of an organisation with another INN")
        << "7701000002" << "М-Г" << "!ИНН 7701000002";
    QTest::newRow("INN names several, name of none") << "7701000002" << "Нет такой" << "!ИНН 7701000002";
    // The INN is unknown, but "М-В" has none that could contradict it, so the name is accepted. In
    // the next case the stored 7701000009 contradicts 7701000005 and the import is refused.
    QTest::newRow("INN names none, name of one without INN") << "7701000005" << "М-В" << "М-В";
    QTest::newRow("INN names none, name of one with another INN") << "7701000005" << "М-Г" << "!7701000009";
    QTest::newRow("INN names none, name of none") << "7701000005" << "Нет такой" << "!Организация не найдена";
    QTest::newRow("no INN, name of one") << "" << "М-Г" << "М-Г";
    QTest::newRow("no INN, name of none") << "" << "Нет такой" << "!Организация не найдена";
    // The name alone fits two organisations, and choosing either would be a guess.
    QTest::newRow("no INN, name of several") << "" << "М-Д" << "!несколько организаций";
}

void TestExImp::organisationMatching()
{
    QFETCH(QString, inn);
    QFETCH(QString, name);
    QFETCH(QString, expected);

    TExImpEntry entry = OrdinaryEntry();
    QVERIFY(!entry.Rows.isEmpty());
    // The numbers are above 2147483647, the limit of a 32-bit int, and a double holds them
    // exactly. An empty QVariant stores NULL, an organisation without INN.
    const QList<std::pair<QString, QVariant>> companies{
        {QStringLiteral("М-А"), 7701000001.0}, {QStringLiteral("М-Б1"), 7701000002.0},
        {QStringLiteral("М-Б2"), 7701000002.0}, {QStringLiteral("М-В"), QVariant()},
        {QStringLiteral("М-Г"), 7701000009.0}, {QStringLiteral("М-Д"), QVariant()}, {QStringLiteral("М-Д"), QVariant()}};
    QList<int> ids;
    for (const auto &c : companies) {
        KV_DB(m_db->Exec(QStringLiteral("INSERT INTO COMPANY (COMPID, NAME, INN) VALUES (1, ?, ?)"), {c.first, c.second}));
        // The key is read back after each insert and not taken from the 1 in the statement. The
        // highest COMPID is the new one as long as keys grow and nothing else inserts.
        ids << m_db->Scalar(QStringLiteral("SELECT MAX(COMPID) FROM COMPANY")).toInt();
    }
    // Runs on every way out, a failed check included, so the next data row does not find these
    // organisations twice. Report entries go first because they refer to the company.
    auto cleanUp = qScopeGuard([&] {
        for (int id : ids) {
            m_db->Exec(QStringLiteral("DELETE FROM REPORTLIST WHERE BRANCH = ?"), {id});
            m_db->Exec(QStringLiteral("DELETE FROM COMPANY WHERE COMPID = ?"), {id});
        }
    });
    entry.OrganisationInn = inn;
    entry.OrganisationName = name;
    const QStringList before = Figures();
    TExImpData data(m_db->Attachment().get());
    if (expected.startsWith(QLatin1Char('!'))) {
        try {
            data.Import({entry});
            QFAIL("the figures went to an organisation the file does not name");
        } catch (const EExImpError &e) {
            // mid(1) drops the "!" marker before the comparison.
            QVERIFY2(e.Message().contains(expected.mid(1)), qPrintable(e.Message()));
        }
        QCOMPARE(Figures(), before);
        return;
    }
    const QList<int> written = data.Import({entry});
    QCOMPARE(written.size(), 1);
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT C.NAME FROM REPORTLIST L JOIN COMPANY C ON C.COMPID = L.BRANCH "
                                         "WHERE L.DATAID = ?"),
                          {written.first()})
                 .toString(),
             expected);
    // The name alone would not do: it could also belong to an organisation that was in the
    // database before. The key has to be one of those inserted here.
    QVERIFY(ids.contains(m_db->Scalar(QStringLiteral("SELECT BRANCH FROM REPORTLIST WHERE DATAID = ?"), {written.first()}).toInt()));
}

void TestExImp::oneDayPeriods_data()
{
    QTest::addColumn<QString>("templateOnDay");
    QTest::addColumn<QString>("expected"); // the period written to

    // Two periods of one day on the same date: "на 15.03.2026" (a date) and a day of its own.
    QTest::newRow("report on a date goes to the date") << "1" << "на дату";
    QTest::newRow("report for a period goes to the day") << "0" << "за день";
}

void TestExImp::oneDayPeriods()
{
    QFETCH(QString, templateOnDay);
    QFETCH(QString, expected);

    TExImpEntry entry = OrdinaryEntry();
    QVERIFY(!entry.Rows.isEmpty());
    const QDate day(2026, 3, 15);
    const int repId = m_db->Scalar(QStringLiteral("SELECT REPID FROM REPORT WHERE REPCODE = ?"), {entry.TemplateCode}).toInt();
    // Kept for the scope guard, which puts the template's setting back for the tests and data rows
    // that follow.
    const QString onDay = m_db->Scalar(QStringLiteral("SELECT ONDAY FROM REPORT WHERE REPID = ?"), {repId}).toString();
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPORT SET ONDAY = ? WHERE REPID = ?"), {templateOnDay, repId}));
    QList<int> periods;
    // Both periods start and end on the same date, so the dates cannot tell them apart. Only ONDAY
    // differs, and it has to agree with the template's ONDAY: "1" leads to "на дату", "0" to "за
    // день".
    for (const auto &p : {std::pair{QStringLiteral("1"), QStringLiteral("на дату")}, std::pair{QStringLiteral("0"), QStringLiteral("за день")}}) {
        KV_DB(m_db->Exec(QStringLiteral("INSERT INTO PERIOD (PERID, ONDAY, NAME, NAME1, REPDATE1, REPDATE2) VALUES (1, ?, ?, ?, ?, ?)"),
                         {p.first, p.second, p.second, day, day}));
        periods << m_db->Scalar(QStringLiteral("SELECT MAX(PERID) FROM PERIOD")).toInt();
    }
    // Removes the entries before the periods they refer to, then restores the template.
    auto cleanUp = qScopeGuard([&] {
        for (int id : periods) {
            m_db->Exec(QStringLiteral("DELETE FROM REPORTLIST WHERE PERIOD = ?"), {id});
            m_db->Exec(QStringLiteral("DELETE FROM PERIOD WHERE PERID = ?"), {id});
        }
        m_db->Exec(QStringLiteral("UPDATE REPORT SET ONDAY = ? WHERE REPID = ?"), {onDay, repId});
    });
    // Exported from a one-day period, the file names the day twice; read back, it is the same entry.
    entry.PeriodName = expected;
    entry.PeriodFirst = day;
    entry.PeriodLast = day;
    const QString file = m_dir.filePath(QStringLiteral("oneday.xml"));
    // The entry goes through a real file, so writing and reading of the two equal dates are tested
    // before the import.
    KV_DB(TExImpFile::SaveToFile(file, {entry}));
    QList<TExImpEntry> read;
    KV_DB(read = TExImpFile::LoadFromFile(file));
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first().PeriodFirst, day);
    QCOMPARE(read.first().PeriodLast, day);
    TExImpData data(m_db->Attachment().get());
    QList<int> written;
    // Imports what was read from the file, not the entry built above.
    KV_DB(written = data.Import(read));
    QCOMPARE(written.size(), 1);
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT P.NAME FROM REPORTLIST L JOIN PERIOD P ON P.PERID = L.PERIOD WHERE L.DATAID = ?"),
                          {written.first()})
                 .toString(),
             expected);
    // Exported again, the entry names its one day as both ends.
    const QList<TExImpEntry> again = data.ReadEntries({written.first()});
    QCOMPARE(again.size(), 1);
    QCOMPARE(again.first().PeriodFirst, day);
    QCOMPARE(again.first().PeriodLast, day);
}

// The test shows widgets and answers dialogs, so it needs a full QApplication.
QTEST_MAIN(TestExImp)
#include "tst_eximp.moc"
