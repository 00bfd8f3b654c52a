// A modal window that no test step answers ends the test at once and names the window, instead
// of waiting for the test's time to run out. The test runs itself as a child process that
// opens such a window (with the watch set as the test registration sets it) and reads what the
// child says.

#include "components/MessageService.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QtTest>

namespace {
// The child's part: what it opens, chosen by its first argument.
int RunChild(const QString &what)
{
    if (what == QLatin1String("message")) {
        TMessageService::ShowMessageBox(QStringLiteral("Сохранить изменения?"), QMessageBox::Question,
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
                                        QStringLiteral("Данные"));
    } else if (what == QLatin1String("dialog")) {
        QDialog dialog;
        dialog.setObjectName(QStringLiteral("FormRepFind"));
        dialog.setWindowTitle(QStringLiteral("Поиск отчетов"));
        dialog.exec();
    } else if (what == QLatin1String("answered")) {
        // A step that answers in time, as the tests' own drivers do.
        QDialog dialog;
        QTimer::singleShot(50, &dialog, &QDialog::accept);
        return dialog.exec() == QDialog::Accepted ? 0 : 1;
    }
    return 0;
}
} // namespace

class TestUnansweredDialog : public QObject
{
    Q_OBJECT

private slots:
    void unansweredWindowEndsTheTest_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("named");
        QTest::newRow("message box") << "message" << 3 << "QMessageBox \"Данные\": Сохранить изменения? [";
        QTest::newRow("dialog") << "dialog" << 3 << "QDialog \"Поиск отчетов\" (FormRepFind)";
        QTest::newRow("answered in time") << "answered" << 0 << "";
    }

    void unansweredWindowEndsTheTest()
    {
        QFETCH(QString, what);
        QFETCH(int, exitCode);
        QFETCH(QString, named);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KV_TEST_UNANSWERED_DIALOG_MS"), QStringLiteral("500"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), what});
        QVERIFY(child.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(child.readAllStandardError());
        QCOMPARE(child.exitCode(), exitCode);
        if (!named.isEmpty()) {
            QVERIFY2(err.contains(QStringLiteral("a modal window no test step answers")), qPrintable(err));
            QVERIFY2(err.contains(named), qPrintable(err));
        }
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--child"));
    if (at >= 0 && at + 1 < args.size())
        return RunChild(args.at(at + 1));
    TestUnansweredDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_unanswereddialog.moc"
