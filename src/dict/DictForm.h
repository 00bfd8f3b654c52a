#pragma once

// The main window of the dictionaries program: the MDI frame with the windows of the suite's
// reference data (organisations, periods, units of measure, banks). It logs in the same way as
// the reporting program (the same aliases and remembered user, the database type and version
// check); started by the reporting program it is given the alias, the user and, through its
// environment, the password, and connects without asking when they fit.
// GUI thread only; one instance for the run.

#include "frame/MainFormMDI.h"

#include <memory>

namespace Ui {
class DictFormCommands;
}
class QAction;
class QMenu;
class TDictDM;
class TrDBConnect;

// The login the program was started with (command line "-alias NAME -user USER"; the password
// only from the environment variable ISC_PASSWORD, never from the command line).
struct TDictLogin
{
    QString Alias;
    QString User;
    QString Password;
    bool HasPassword = false;
    // Reads the command line and the environment; the password is removed from the
    // environment once read.
    static TDictLogin FromCommandLine(const QStringList &arguments);
};

class TDictForm : public TMainFormMDI
{
    Q_OBJECT

public:
    explicit TDictForm(TDictDM *dm, QWidget *parent = nullptr);
    ~TDictForm() override;

    // Opens a database: the given login without a dialog when one was given and works, else
    // the login dialog; then the tables. sender is the menu item, or null at start-up.
    void onOpenDatabase(QObject *sender) override;
    void SetStartLogin(const TDictLogin &login) { m_startLogin = login; }

    TDictDM *DataModule() const { return m_dm; }
    TrDBConnect *VeskConnect() const { return m_connect.get(); }
    QString DBUserName() const override;
    TDatabase *ConnectedDatabase() const override;
    void UpdateActions() override;

    // Opens a child window once (reveals it when it exists): "FormCompanies", "FormPeriods",
    // "FormUnits", "FormBanks", "FormUsers".
    QWidget *OpenChildOnce(const QString &name);

    QMenu *dictionariesMenu = nullptr; // Dict1: "Спр&авочники"
    QAction *ACompanies = nullptr;
    QAction *APeriods = nullptr;
    QAction *AUnits = nullptr;
    QAction *ABanks = nullptr;
    QAction *AUsers = nullptr; // "Пользователи и права...", administrators of a server database

private:
    void CreateDictActions();
    void GuardRecordsByRights();

    TDictDM *m_dm;
    std::unique_ptr<TrDBConnect> m_connect;
    std::unique_ptr<Ui::DictFormCommands> ui;
    TDictLogin m_startLogin;
};

// The main window of the running dictionaries program, or null.
extern TDictForm *DictForm;
