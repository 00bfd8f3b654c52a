// A Firebird server of the test's own stopped and started again under the program's open
// connection: the failure is reported in Russian, nothing crashes, the data module ends
// cleanly, the first reconnect succeeds, and an open data window's typed figures are kept for
// a save after the reconnect. Also SIGTERM and SIGINT of the running program (a child process
// of this test): it ends at once and cleanly, saving nothing it was not told to, also after
// its server went away.

#include "app/MainForm.h"
#include "app/Startup.h"
#include "catalogue/CatalogueWindows.h"
#include "components/ErrorHandler.h"
#include "components/Guard.h"
#include "components/MessageService.h"
#include "components/Resources.h"
#include "components/db/AliasFile.h"
#include "components/db/Query.h"
#include "components/db/Table.h"
#include "components/rFormErrorMes.h"
#include "components/widgets/DBGrid.h"
#include "frame/rPasswordDlg.h"
#include "model/DM1.h"
#include "reports/FormRepData.h"
#include "reports/RepDataCommands.h"

#include "PrivateServer.h"
#include "TestData.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

// The data every test works on: an owner, a branch, a month, a template of three rows and two
// columns, and the branch's entry filled with 1 + 10 r + c.
struct TLayout
{
    int RepId = 0;
    int Entry = 0;
    QList<int> RowIds;
};

// Builds the database with the embedded engine and copies it to path (detached first).
bool BuildDatabase(const QString &path, TLayout &layout, QString &error)
{
    TTestDatabase db(TTestDatabase::SchemaOnly);
    if (!db.IsValid()) {
        error = db.ErrorText();
        return false;
    }
    try {
        TTestData data(db);
        const int owner = data.Owner(QStringLiteral("Уральская группа"));
        const int branch = data.Company(QStringLiteral("Северный филиал"), owner);
        const int month = data.Month(2026, 1);
        data.SetWorkPeriod(month);
        TTemplateDef def;
        def.Rows = 3;
        def.Columns = 2;
        const TTestTemplate t = data.Template(def);
        layout.RepId = t.RepId;
        layout.RowIds = t.RowIds;
        layout.Entry = data.FilledEntry(branch, t, month, 1, QStringLiteral("N"));
    } catch (const std::exception &e) {
        error = TTestDatabase::Describe(e);
        return false;
    }
    db.Attachment()->detach();
    QFile::remove(path);
    if (!QFile::copy(db.Path(), path)) {
        error = QStringLiteral("cannot copy the database to ") + path;
        return false;
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

QString Rcc()
{
    return qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc");
}

// Answers the login dialog with the alias and password; records error windows' texts.
void AnswerLogins(const QString &alias, const QString &password, QStringList *errors)
{
    TMessageService::SetDialogAnswerer([=](QDialog &d) {
        if (auto *login = qobject_cast<TrPasswordDlg *>(&d)) {
            bool accepted = false;
            QObject::connect(login, &QDialog::accepted, login, [&] { accepted = true; });
            login->SelectAlias(alias);
            login->EditUser()->setText(QStringLiteral("SYSDBA"));
            login->EditPassword()->setText(password);
            login->OKBtn()->click();
            return accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
        }
        if (auto *error = qobject_cast<TrFormErrorMes *>(&d); error && errors)
            errors->append(error->LMessage->text());
        return int(QDialog::Accepted);
    });
}

// The child program: logs in to the alias, opens the entry's figures for editing and types a
// figure into the grid's cache, tells "ready" and runs until a signal ends it.
int RunChild(int &argc, char **argv)
{
    const QStringList args = qEnvironmentVariable("KV_LOSTCONN_CHILD").split(u'|');
    SetDpiAttributes();
    QApplication app(argc, argv);
    InitApplication();
    RegisterReportWindows();
    RegisterCatalogueWindows();
    TMessageService::SetAnswerer([](const TMessageRequest &r) {
        return r.DefaultButton != QMessageBox::NoButton ? r.DefaultButton : QMessageBox::Ok;
    });
    AnswerLogins(args.value(0), args.value(1), nullptr);
    const int code = StartProgram(Rcc());
    if (code >= 0)
        return 10 + code;
    try {
        DM1->ReportList->Locate(QStringLiteral("DATAID"), args.value(2).toInt());
        OpenFromRegister(DM1->ReportList, TFormRepData::ModeEdit);
        TDataSet *buffer = DM1->RepBuffer;
        buffer->First();
        buffer->Edit();
        buffer->FieldByName(QStringLiteral("COL1"))->SetValue(777.0);
        buffer->Post();
    } catch (const std::exception &e) {
        fprintf(stderr, "%s\n", qPrintable(TTestDatabase::Describe(e)));
        return 20;
    }
    printf("ready\n");
    fflush(stdout);
    const int result = app.exec();
    FinishProgram();
    return result;
}

} // namespace

class TestLostConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void serverStoppedUnderTheModule();
    void dataWindowKeepsFiguresOverReconnect();
    void dataWindowClosesWithoutServer();
    void signalEndsTheProgram_data();
    void signalEndsTheProgram();

private:
    bool StartServerDatabase();
    QStringList m_errors;
    QList<TMessageRequest> m_messages;
    QTemporaryDir m_dir;
    std::unique_ptr<TPrivateServer> m_server;
    TLayout m_layout;
    QString m_serverName;
};

void TestLostConnection::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("KV_ALIAS_FILE", m_dir.filePath(QStringLiteral("aliases.conf")).toUtf8());
    qputenv("KV_REGISTRY_FILE", m_dir.filePath(QStringLiteral("registry.reg")).toUtf8());
    TResources::LoadResourceLibrary(Rcc());
    RegisterReportWindows();
    RegisterCatalogueWindows();
}

void TestLostConnection::init()
{
    m_errors.clear();
    m_messages.clear();
    TMessageService::SetAnswerer([this](const TMessageRequest &r) {
        m_messages << r;
        return r.DefaultButton != QMessageBox::NoButton ? r.DefaultButton : QMessageBox::Ok;
    });
}

void TestLostConnection::cleanup()
{
    TMessageService::SetAnswerer([](const TMessageRequest &) { return QMessageBox::No; });
    FinishProgram();
    TMessageService::SetAnswerer({});
    TMessageService::SetDialogAnswerer({});
    m_server.reset();
}

bool TestLostConnection::StartServerDatabase()
{
    m_server = std::make_unique<TPrivateServer>();
    if (!m_server->Start()) {
        qWarning("%s", qPrintable(m_server->ErrorText()));
        return false;
    }
    const QString path = QDir(m_server->DataFolder()).filePath(QStringLiteral("lost.fdb"));
    QString error;
    if (!BuildDatabase(path, m_layout, error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    m_serverName = m_server->Address() + u':' + path;
    TAliasInfo alias;
    alias.Name = QStringLiteral("Server");
    alias.ServerName = m_serverName;
    alias.UserName = QStringLiteral("SYSDBA");
    RegisterAlias(alias);
    return true;
}

void TestLostConnection::serverStoppedUnderTheModule()
{
    QVERIFY(StartServerDatabase());
    AnswerLogins(QStringLiteral("Server"), m_server->Password(), &m_errors);
    QCOMPARE(StartProgram(Rcc()), -1);
    QVERIFY(DM1->Connected());
    // The program's own rules, as installed beside it.
    MainForm->errorHandler()->SetIniFile(
        qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/resources/VeskErr.ini"));

    QVERIFY(m_server->Stop());
    QVERIFY(DM1->Vesk->ConnectionLost());
    // A command on the lost connection: a Russian message, the engine's text in the details.
    Guarded([] { DM1->ReportList->Refresh(); }, MainForm);
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.first().contains(QStringLiteral("сервер"), Qt::CaseInsensitive)
            || m_errors.first().contains(QStringLiteral("связ"), Qt::CaseInsensitive),
        qPrintable(m_errors.first()));

    // The server comes back: the first reconnect succeeds.
    QVERIFY(m_server->Start());
    MainForm->onOpenDatabase(MainForm);
    QCOMPARE(m_errors.size(), 1);
    QVERIFY(DM1->Connected());
    QVERIFY(!DM1->Vesk->ConnectionLost());
    QVERIFY(DM1->ReportList->Active());
    QVERIFY(DM1->ReportList->Locate(QStringLiteral("DATAID"), m_layout.Entry));

    // Lost again, and the program ends: freeing the data module on a dead connection is clean.
    QVERIFY(m_server->Stop());
    FinishProgram();
    QVERIFY(!DM1);
}

void TestLostConnection::dataWindowKeepsFiguresOverReconnect()
{
    QVERIFY(StartServerDatabase());
    AnswerLogins(QStringLiteral("Server"), m_server->Password(), &m_errors);
    QCOMPARE(StartProgram(Rcc()), -1);
    QVERIFY(DM1->ReportList->Locate(QStringLiteral("DATAID"), m_layout.Entry));
    KV_DB(OpenFromRegister(DM1->ReportList, TFormRepData::ModeEdit));
    TFormRepData *window = TFormRepData::Instance();
    QVERIFY(window);
    // A figure typed into the first row's first column, posted into the grid's cache.
    TDataSet *buffer = DM1->RepBuffer;
    buffer->First();
    const int row = buffer->FieldByName(QStringLiteral("ROW"))->AsInteger();
    buffer->Edit();
    buffer->FieldByName(QStringLiteral("COL1"))->SetValue(555.5);
    buffer->Post();
    QVERIFY(window->Modified);

    QVERIFY(m_server->Stop());
    // Saving fails with a clear message; the window stays with its figures.
    Guarded([] { ASaveRepExecute(); }, MainForm);
    QCOMPARE(m_errors.size(), 1);
    QCOMPARE(TFormRepData::Instance(), window);
    QVERIFY(window->Modified);

    // The server is back; opening the database again keeps the window and its typed figure.
    QVERIFY(m_server->Start());
    MainForm->onOpenDatabase(MainForm);
    QVERIFY2(m_errors.size() == 1, qPrintable(m_errors.join(u'\n')));
    QCOMPARE(TFormRepData::Instance(), window);
    QVERIFY(window->Modified);
    QVERIFY(buffer->Locate(QStringLiteral("ROW"), row));
    QCOMPARE(buffer->FieldByName(QStringLiteral("COL1"))->AsFloat(), 555.5);
    // Other figures come from storage, as saved: row 1 column 2 holds 1 + 0 + 1.
    QCOMPARE(buffer->FieldByName(QStringLiteral("COL2"))->AsFloat(), 2.0);

    // Saved now, the figure reaches the server.
    KV_DB(ASaveRepExecute());
    QVERIFY(!window->Modified);
    {
        TQuery q;
        q.SetDatabase(DM1->Vesk);
        q.SetSQL({ QStringLiteral("SELECT COL1 FROM REPDATA WHERE DATAID = :D AND \"ROW\" = :R") });
        q.ParamByName(QStringLiteral("D"))->SetValue(m_layout.Entry);
        q.ParamByName(QStringLiteral("R"))->SetValue(row);
        q.Open();
        QCOMPARE(q.FieldByName(QStringLiteral("COL1"))->AsFloat(), 555.5);
    }
    QVERIFY(m_errors.size() == 1);
}

void TestLostConnection::dataWindowClosesWithoutServer()
{
    // The server does not come back: declining to save lets the window close, and the program
    // can end.
    QVERIFY(StartServerDatabase());
    AnswerLogins(QStringLiteral("Server"), m_server->Password(), &m_errors);
    QCOMPARE(StartProgram(Rcc()), -1);
    QVERIFY(DM1->ReportList->Locate(QStringLiteral("DATAID"), m_layout.Entry));
    KV_DB(OpenFromRegister(DM1->ReportList, TFormRepData::ModeEdit));
    QPointer<TFormRepData> window = TFormRepData::Instance();
    QVERIFY(window);
    TDataSet *buffer = DM1->RepBuffer;
    buffer->First();
    buffer->Edit();
    buffer->FieldByName(QStringLiteral("COL1"))->SetValue(321.0);
    buffer->Post();
    QVERIFY(m_server->Stop());
    TMessageService::SetAnswerer([this](const TMessageRequest &r) {
        m_messages << r;
        return (r.Buttons & QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
    });
    QWidget *frame = window->parentWidget() ? window->parentWidget() : window.data();
    frame->close();
    QApplication::processEvents();
    QVERIFY(!TFormRepData::Instance());
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    QVERIFY(MainForm->close());
}

void TestLostConnection::signalEndsTheProgram_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("stopServerFirst");
    QTest::newRow("SIGTERM, embedded database") << int(SIGTERM) << false << false;
    QTest::newRow("SIGINT, embedded database") << int(SIGINT) << false << false;
    QTest::newRow("SIGTERM after the server stopped") << int(SIGTERM) << true << true;
}

void TestLostConnection::signalEndsTheProgram()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, server);
    QFETCH(bool, stopServerFirst);
    QString alias = QStringLiteral("Local");
    QString password = QStringLiteral("masterkey");
    QString path;
    if (server) {
        QVERIFY(StartServerDatabase());
        alias = QStringLiteral("Server");
        password = m_server->Password();
    } else {
        path = m_dir.filePath(QStringLiteral("local.fdb"));
        QString error;
        QVERIFY2(BuildDatabase(path, m_layout, error), qPrintable(error));
        TAliasInfo info;
        info.Name = alias;
        info.ServerName = path;
        info.UserName = QStringLiteral("SYSDBA");
        RegisterAlias(info);
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KV_LOSTCONN_CHILD"),
        alias + u'|' + password + u'|' + QString::number(m_layout.Entry));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForStarted());
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    while (
        !out.contains("ready") && timer.elapsed() < 60000 && child.state() == QProcess::Running) {
        child.waitForReadyRead(500);
        out += child.readAllStandardOutput();
    }
    QVERIFY2(out.contains("ready"), child.readAllStandardError().constData());
    if (stopServerFirst) {
        QVERIFY(m_server->Stop());
        QTest::qWait(300);
    }
    ::kill(pid_t(child.processId()), signalNumber);
    QVERIFY2(child.waitForFinished(20000), "the program did not end on the signal");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    if (!server) {
        // The typed figure was not saved: the entry holds what it held.
        auto att
            = fb::Attachment::connect({ path, QStringLiteral("SYSDBA"), QString(), QString() });
        fb::Transaction tr(att);
        fb::Statement st(tr, QStringLiteral("SELECT MAX(COL1) FROM REPDATA WHERE DATAID = ?"));
        st.setParam(0, m_layout.Entry);
        st.execute();
        QVERIFY(st.fetch());
        QVERIFY(st.value(0).toDouble() < 777.0);
        st.close();
        tr.commit();
        att->detach();
    }
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("KV_LOSTCONN_CHILD"))
        return RunChild(argc, argv);
    SetDpiAttributes();
    QApplication app(argc, argv);
    InitApplication();
    TestLostConnection test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lostconnection.moc"
