/*
 * Runs the main window of the dictionaries program: it takes the start login, connects, opens the
 * tables and keeps the commands in line with the connection and the user's rights. The constructor
 * creates the actions first, then wraps the frame's record commands in a rights check and brings
 * all states up to date. onOpenDatabase does the login and ends in UpdateActions however it is
 * left. A dictionary command leads through OpenChildOnce to the window factory registered under
 * the same name.
 */
#include "dict/DictForm.h"

#include "ui_DictForm.h"

#include "components/ErrorHandler.h"
#include "components/Guard.h"
#include "components/Resources.h"
#include "components/rDBActions.h"
#include "dict/DictRights.h"
#include "frame/AppSettings.h"
#include "frame/ChildWindows.h"
#include "frame/DBVersion.h"
#include "frame/SystemUser.h"
#include "frame/rDBConnect.h"
#include "model/DbSchema.h"
#include "model/DictDM.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

TDictForm *DictForm = nullptr;

TDictLogin TDictLogin::FromCommandLine(const QStringList &arguments)
{
    TDictLogin login;
    // Starts after the program name and stops where no value can follow an option. The value is
    // consumed by the second ++i, so it is not read as an option itself: "-alias -user" gives the
    // alias "-user". Option names ignore case, values keep theirs.
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        const QString option = arguments.at(i).toLower();
        if (option == QLatin1String("-alias"))
            login.Alias = arguments.at(++i);
        else if (option == QLatin1String("-user"))
            login.User = arguments.at(++i);
    }
    if (qEnvironmentVariableIsSet("ISC_PASSWORD")) {
        login.Password = qEnvironmentVariable("ISC_PASSWORD");
        // Tells a password that is set but empty from none at all.
        login.HasPassword = true;
        // Nothing started from here inherits it.
        qunsetenv("ISC_PASSWORD");
    }
    return login;
}

TDictForm::TDictForm(TDictDM *dm, QWidget *parent)
    : TMainFormMDI(parent)
    , m_dm(dm)
    , m_connect(std::make_unique<TrDBConnect>())
    , ui(std::make_unique<Ui::DictFormCommands>())
{
    setObjectName(QStringLiteral("DictForm"));
    m_connect->setObjectName(QStringLiteral("VeskConnect"));
    errorHandler()->SetIniFile(QStringLiteral("VeskErr.ini"));
    errorHandler()->SetLogFile(QStringLiteral("VeskErr.log"));
    // This program is the dictionaries program: the frame's command that starts it has no use.
    ADict->setVisible(false);
    if (QToolButton *button = ToolButton(QStringLiteral("SBDict")))
        button->setVisible(false);
    CreateDictActions();
    GuardRecordsByRights();
    // The first form made becomes the global one, and the destructor clears the pointer only for
    // that form.
    if (!DictForm)
        DictForm = this;
    UpdateActions();
}

TDictForm::~TDictForm()
{
    if (DictForm == this)
        DictForm = nullptr;
}

void TDictForm::GuardRecordsByRights()
{
    // The frame's record commands on the dictionaries need the dictionaries right; viewing a
    // record does not.
    for (TrDBActions *action : { AInsert, AEdit, ADelete }) {
        if (!action)
            continue;
        // Keeps the handler that was there, since the assignment below replaces it. It runs first,
        // and the rights can then only take away what it allowed.
        auto previous = action->ActiveChanged;
        action->ActiveChanged = [this, previous](TrCustomDBActions *a, TDataLink *link, bool &enabled) {
            if (previous)
                previous(a, link, enabled);
            // The reason is asked for only while the command would otherwise be enabled; one
            // disabled for another cause keeps its plain hint.
            const QString why = enabled && m_dm ? m_dm->Rights.WhyNotDict() : QString();
            enabled = enabled && why.isEmpty();
            const QString tip = why.isEmpty() ? a->Hint() : a->Hint() + QStringLiteral(": ") + why;
            if (a->toolTip() != tip) {
                a->setToolTip(tip);
                a->setStatusTip(tip);
            }
        };
    }
}

void TDictForm::CreateDictActions()
{
    ui->setupUi(this);
    ACompanies = ui->ACompanies;
    APeriods = ui->APeriods;
    AUnits = ui->AUnits;
    ABanks = ui->ABanks;
    AUsers = ui->AUsers;
    const std::pair<QAction *, const char *> windows[] = {
        { ACompanies, "FormCompanies" },
        { APeriods, "FormPeriods" },
        { AUnits, "FormUnits" },
        { ABanks, "FormBanks" },
        { AUsers, "FormUsers" },
    };
    for (const auto &[action, window] : windows) {
        addAction(action);
        // The name is captured by value because the lambda outlives the loop and its table.
        ConnectGuarded(action, &QAction::triggered, this,
            [this, name = QString::fromLatin1(window)] { OpenChildOnce(name); });
    }

    dictionariesMenu = new QMenu(QStringLiteral("Спр&авочники"), this);
    dictionariesMenu->setObjectName(QStringLiteral("dictionariesMenu"));
    dictionariesMenu->addActions({ ACompanies, APeriods, AUnits, ABanks });
    dictionariesMenu->addSeparator();
    dictionariesMenu->addAction(AUsers);
    // Starts disabled, as the others do below; UpdateActions enables what the connection and the
    // rights allow.
    AUsers->setEnabled(false);
    menuBar()->insertMenu(setupMenu->menuAction(), dictionariesMenu);
    const int dictImage = ActionImageIndex(ADict);
    for (QAction *action : { ACompanies, APeriods, AUnits, ABanks }) {
        if (dictImage >= 0)
            SetActionImage(action, dictImage);
        // Replaces the leading A of the action's name: ACompanies gets the button SBCompanies.
        AddToolButton(ToolBarSpecial, action, QStringLiteral("SB") + action->objectName().mid(1));
        action->setEnabled(false);
    }
}

void TDictForm::onOpenDatabase(QObject *sender)
{
    // Runs on every way out of the function, be it success, a cancelled login or an exception, so
    // the user name, title and commands match the connection that is really there. The work is
    // guarded because an exception leaving a destructor would end the program.
    struct Finally
    {
        TDictForm *form;
        ~Finally()
        {
            Guarded(
                [this] {
                    form->errorHandler()->SetUserName(form->DBUserName());
                    form->SetTitleText(form->m_dm->Vesk->AliasName());
                    form->UpdateActions();
                },
                form);
        }
    } finally { this };

    // A handler that is already set is kept.
    if (!m_dm->Vesk->AfterConnect)
        m_dm->Vesk->AfterConnect = VeskAfterConnect;
    m_connect->SetDatabase(m_dm->Vesk);
    // The same remembered alias and user as the reporting program.
    m_connect->SetRegKey(AppSettings::SettingsKey());
    m_connect->SetDrivers(AppSettings::AllowedDrivers());

    bool connected = false;
    // The start login counts only at start-up, when sender is null; opening from the menu goes
    // straight to the dialog.
    if (!sender && !m_startLogin.Alias.isEmpty()) {
        m_connect->SetAlias(m_startLogin.Alias);
        if (!m_startLogin.User.isEmpty())
            m_connect->SetUser(m_startLogin.User);
        if (m_startLogin.HasPassword) {
            // The reporting program's own login: no second question. When it no longer works,
            // the dialog asks, with the alias and user already chosen.
            m_connect->SetPassword(m_startLogin.Password);
            m_connect->SetAutoLogon(true);
            try {
                connected = m_connect->Execute();
            } catch (const std::exception &) {
                // Rethrows the caught exception inside Guarded, so it is handled like other errors
                // there. connected stays false and the dialog below follows.
                Guarded([] { throw; }, this);
            }
            // Switched off again, so that the next Execute asks the user.
            m_connect->SetAutoLogon(false);
        }
        m_startLogin.Password.clear();
    }
    // The dialog comes only when the automatic login did not connect. If it gives no connection
    // either, no tables are opened.
    if (!connected && !m_connect->Execute())
        return;
    ShowStatus(QStringLiteral("Открытие таблиц ..."));
    m_dm->OpenTables();
    ShowStatus(QStringLiteral("Готово"));
}

QString TDictForm::DBUserName() const
{
    if (m_dm && m_dm->Connected())
        return m_dm->Vesk->ParamValue(QStringLiteral("USER NAME")) + QStringLiteral(" (БД)");
    return SystemUserName() + QStringLiteral(" (ОС)");
}

TDatabase *TDictForm::ConnectedDatabase() const
{
    return m_dm ? m_dm->Vesk : nullptr;
}

void TDictForm::UpdateActions()
{
    TMainFormMDI::UpdateActions();
    if (!ACompanies)
        return; // still being created
    const bool connected = m_dm && m_dm->Connected();
    dictionariesMenu->menuAction()->setEnabled(connected);
    // A command also needs its window to be registered. The name is derived from the action:
    // APeriods gives FormPeriods.
    for (QAction *action : { ACompanies, APeriods, AUnits, ABanks })
        action->setEnabled(connected && TChildWindows::IsRegistered(
                               QStringLiteral("Form") + action->objectName().mid(1)));
    // Users and their rights exist only on a server, and only an administrator keeps them.
    QString why;
    // The local case is tested first, so the administrator's right is asked about only for a
    // database on a server. Without a connection the reason stays empty and the command is simply
    // disabled.
    if (connected && TDbSchema::IsLocalPath(m_dm->Vesk->ServerName()))
        why = QStringLiteral("права пользователей действуют только в базе данных на сервере");
    else if (connected && !m_dm->Rights.IsAdministrator())
        why = QStringLiteral("пользователей ведет администратор базы данных (SYSDBA, владелец базы данных или "
                             "пользователь с ролью RDB$ADMIN)");
    SetCommandAllowed(AUsers, connected && TChildWindows::IsRegistered(QStringLiteral("FormUsers")), why,
        QStringLiteral("Пользователи базы данных и их права"));
}

QWidget *TDictForm::OpenChildOnce(const QString &name)
{
    if (QWidget *existing = ChildByName(name)) {
        RevealChild(existing);
        return existing;
    }
    QWidget *window = TChildWindows::Create(name, this);
    // A factory that returns null opens nothing, and the caller gets null.
    if (!window)
        return nullptr;
    // A window its factory left unnamed takes the registered name, the same one that is passed to
    // ChildByName above.
    if (window->objectName().isEmpty())
        window->setObjectName(name);
    AddChild(window);
    return window;
}
