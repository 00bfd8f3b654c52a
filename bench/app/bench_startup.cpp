// Start-up of the program as main() runs it, offscreen, on a demo database: the time from the
// process start to the login dialog on the screen, and from the password given to the main
// window on the screen (the database opened, its tables read, the splash window gone). The
// first round pays for the application object and the first load of everything; later rounds
// start again from the resource file.
//
// Usage: bench_startup [--rounds N]   (default 5)

#include "../BenchUtil.h"
#include "app/MainForm.h"
#include "app/Startup.h"
#include "catalogue/CatalogueWindows.h"
#include "catalogue/SetupWindows.h"
#include "components/GuardedApplication.h"
#include "components/MessageService.h"
#include "components/db/AliasFile.h"
#include "frame/rPasswordDlg.h"
#include "reports/PrintWindows.h"
#include "reports/RepDataCommands.h"
#include "reports/SummaryWindows.h"

#include "TestDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

// Milliseconds since the process was started, from the kernel's record of its start.
double SinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray s = stat.readAll();
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble(); // field 22 of the line
    const double up = uptime.readAll().split(' ').value(0).toDouble();
    return (up - startTicks / double(sysconf(_SC_CLK_TCK))) * 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    const double atMain = SinceProcessStart();
    QElapsedTimer clock;
    clock.start();
    const int rounds = bench::TArgs(argc, argv).Int("rounds", 5, 1);
    QTemporaryDir dir;
    qputenv("KV_ALIAS_FILE", dir.filePath(QStringLiteral("aliases.conf")).toUtf8());
    qputenv("KV_REGISTRY_FILE", dir.filePath(QStringLiteral("registry.reg")).toUtf8());
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));

    RegisterCatalogueWindows();
    RegisterSetupWindows();
    RegisterReportWindows();
    RegisterSummaryWindows();
    RegisterPrintWindows();
    SetDpiAttributes();
    TGuardedApplication app(argc, argv);
    InitApplication();
    const double appMade = clock.nsecsElapsed() / 1e6;

    // The database is made before the clock of a round runs (the first round's clock starts at
    // the process start, so this time is taken off it).
    QElapsedTimer making;
    making.start();
    TTestDatabase db(TTestDatabase::WithDemo);
    if (!db.IsValid()) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(db.ErrorText()));
        return 1;
    }
    db.Attachment()->detach();
    TAliasInfo alias;
    alias.Name = QStringLiteral("Bench");
    alias.ServerName = db.Path();
    alias.UserName = QStringLiteral("SYSDBA");
    RegisterAlias(alias);
    const double makingMs = making.nsecsElapsed() / 1e6;
    TMessageService::SetAnswerer([](const TMessageRequest &r) {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.Text));
        return QMessageBox::Ok;
    });

    const QString resources = QCoreApplication::applicationDirPath() + QStringLiteral("/kvres.rcc");
    std::vector<double> toLogin, toMain;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer t;
        t.start();
        // The first round counts from the process start, without the making of the database.
        const double offset = round == 0 ? atMain + appMade : 0;
        double loginShown = -1, passwordGiven = -1;
        TMessageService::SetDialogAnswerer([&](QDialog &d) {
            auto *login = qobject_cast<TrPasswordDlg *>(&d);
            if (!login)
                return int(QDialog::Rejected);
            login->show();
            if (!QTest::qWaitForWindowExposed(login))
                return int(QDialog::Rejected);
            loginShown = offset + t.nsecsElapsed() / 1e6;
            bool accepted = false;
            QObject::connect(login, &QDialog::accepted, login, [&] { accepted = true; });
            login->SelectAlias(alias.Name);
            login->EditPassword()->setText(QStringLiteral("masterkey"));
            passwordGiven = t.nsecsElapsed() / 1e6;
            login->OKBtn()->click();
            return accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        const int code = StartProgram(resources);
        if (code >= 0 || !MainForm) {
            std::fprintf(stderr, "start-up ended with code %d\n", code);
            return 1;
        }
        if (!QTest::qWaitForWindowExposed(MainForm)) {
            std::fprintf(stderr, "the main window did not show\n");
            return 1;
        }
        QCoreApplication::processEvents();
        const double mainShown = t.nsecsElapsed() / 1e6;
        toLogin.push_back(loginShown);
        toMain.push_back(mainShown - passwordGiven);
        std::printf("round %d: login on screen %.1f ms%s, main window %.1f ms after the password\n", round + 1,
                    loginShown, round == 0 ? " (from the process start)" : "", mainShown - passwordGiven);
        TMessageService::SetDialogAnswerer({});
        FinishProgram();
        QCoreApplication::processEvents();
    }
    std::printf("(making the demo database, not counted: %.0f ms; the process ran %.0f ms before main)\n", makingMs,
                atMain);
    const double firstLogin = toLogin.front();
    const double laterLogin = toLogin.size() > 1 ? bench::Median({toLogin.begin() + 1, toLogin.end()}) : firstLogin;
    const double main = bench::Median(toMain);
    std::printf("login on screen: first start %.1f ms, later starts %.1f ms (aim < 500 ms)\n", firstLogin, laterLogin);
    std::printf("main window after the password: %.1f ms, median (aim < 1000 ms)\n", main);
    bench::ScaleLine("start-up: login on screen", QStringLiteral("first start"), firstLogin, 0, 0, 1, "start",
                     QStringLiteral("aim < 500 ms: %1; later starts %2 ms")
                         .arg(firstLogin < 500 ? "ok" : "OVER")
                         .arg(laterLogin, 0, 'f', 1));
    bench::ScaleLine("start-up: main window", QStringLiteral("after the password"), main, 0, 0, 1, "start",
                     QStringLiteral("aim < 1000 ms: %1").arg(main < 1000 ? "ok" : "OVER"));
    return 0;
}
