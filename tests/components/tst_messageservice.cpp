// A message box shown while a modal dialog is open (the login dialog while it connects and
// upgrades the database) belongs to that dialog, so that it shows above it: the login dialog
// stays on top of other windows, and a box of the splash screen or of no window at all was
// hidden behind it.

#include "components/MessageService.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>

class tst_MessageService : public QObject
{
    Q_OBJECT

private slots:
    void boxBelongsToTheOpenModalDialog_data();
    void boxBelongsToTheOpenModalDialog();
};

void tst_MessageService::boxBelongsToTheOpenModalDialog_data()
{
    QTest::addColumn<bool>("splashActive");
    QTest::newRow("no active window") << false;
    QTest::newRow("the splash screen active") << true;
}

void tst_MessageService::boxBelongsToTheOpenModalDialog()
{
    QFETCH(bool, splashActive);
    QWidget splash;
    splash.show();
    QDialog login;
    login.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    login.setModal(true);
    login.show();
    QApplication::processEvents();
    QVERIFY(QApplication::activeModalWidget() == &login);
    // The window system decides which window is active; here it chose another or none.
    if (splashActive)
        QApplication::setActiveWindow(&splash);
    else
        QApplication::setActiveWindow(nullptr);
    QWidget *owner = reinterpret_cast<QWidget *>(1);
    TMessageService::SetDialogAnswerer([&](QDialog &box) {
        owner = box.parentWidget();
        return int(QMessageBox::Ok);
    });
    TMessageService::ShowMessageBox(QStringLiteral("База данных обновлена."), QMessageBox::Information);
    TMessageService::SetDialogAnswerer({});
    QCOMPARE(owner, static_cast<QWidget *>(&login));
}

QTEST_MAIN(tst_MessageService)
#include "tst_messageservice.moc"
