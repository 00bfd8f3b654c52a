#pragma once

// The users window of the dictionaries program, for administrators of a server database: the
// users with their rights (the organisations with subtree and level, set-up of templates, the
// dictionaries, closing periods), adding a user (with a password dialog), giving a right on an organisation
// chosen in the tree and taking it back, the set-up, dictionaries and closing rights, removing a user
// from the database and, separately and after a question, the login from the server. Every
// change goes through TUsersAdmin, the same code as the console's "users" command.
// GUI thread only.

#include "model/UsersAdmin.h"

#include <QDialog>
#include <QWidget>

#include <memory>

namespace Ui {
class FormAddUser;
class FormGrantRight;
class FormUsers;
}
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableWidget;
class QToolBar;
class QTreeWidget;
class TDictDM;
struct TCompanyNode;

// A new user: login, password and its repetition.
class TFormAddUser : public QDialog
{
    Q_OBJECT

public:
    explicit TFormAddUser(QWidget *parent = nullptr);
    ~TFormAddUser() override;
    QLineEdit *EditLogin = nullptr;
    QLineEdit *EditPassword = nullptr;
    QLineEdit *EditRepeat = nullptr;
    QCheckBox *CheckReset = nullptr; // a listed login: take its rights away

    void accept() override;

private:
    std::unique_ptr<Ui::FormAddUser> ui;
};

// A right on an organisation: the organisation in the tree, with the organisations below it
// or alone, and the level.
class TFormGrantRight : public QDialog
{
    Q_OBJECT

public:
    TFormGrantRight(const QList<TCompanyNode> &nodes, const QString &login, QWidget *parent = nullptr);
    ~TFormGrantRight() override;
    QTreeWidget *TreeCompanies = nullptr;
    QCheckBox *CheckSubtree = nullptr;
    QComboBox *ComboLevel = nullptr;

    QVariant ChosenCompany() const;
    int ChosenLevel() const; // 1 read, 2 enter, 3 approve

    void accept() override;

private:
    std::unique_ptr<Ui::FormGrantRight> ui;
};

class TFormUsers : public QWidget
{
    Q_OBJECT

public:
    explicit TFormUsers(TDictDM *dm, QWidget *parent = nullptr);
    ~TFormUsers() override;

    QTableWidget *GridUsers = nullptr;  // login, set-up, dictionaries, closing periods
    QTableWidget *GridRights = nullptr; // organisations of the chosen user
    QToolBar *toolBar = nullptr; // ToolBar1
    QAction *AAddUser = nullptr;
    QAction *AGrant = nullptr;
    QAction *ARevoke = nullptr;
    QAction *ASetup = nullptr; // checkable
    QAction *ADict = nullptr;  // checkable
    QAction *AClosePeriods = nullptr; // checkable
    QAction *ARemove = nullptr;
    QAction *ADropLogin = nullptr;

    // Reads the users again, keeping the chosen one.
    void Refresh();
    QString ChosenLogin() const;
    void ChooseLogin(const QString &login);

    void AAddUserExecute();
    void AGrantExecute();
    void ARevokeExecute();
    void ASetupExecute();
    void ADictExecute();
    void AClosePeriodsExecute();
    void ARemoveExecute();
    void ADropLoginExecute();

private:
    void ShowRights();
    void UpdateCommands();

    TDictDM *m_dm;
    std::unique_ptr<TUsersAdmin> m_admin;
    std::unique_ptr<Ui::FormUsers> ui;
    QList<TUserInfo> m_users;
};
