#include "dict/FormUsers.h"

#include "ui_FormAddUser.h"
#include "ui_FormGrantRight.h"
#include "ui_FormUsers.h"

#include "components/Guard.h"
#include "components/MessageService.h"
#include "components/db/DBErrors.h"
#include "dict/DictRights.h"
#include "frame/DialogHelp.h"
#include "model/DictDM.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <functional>

namespace {

const int kIdRole = Qt::UserRole + 1;

// The dialog's OK button says what it does.
void NameButtons(QDialogButtonBox *buttons, const QString &okText)
{
    buttons->button(QDialogButtonBox::Ok)->setText(okText);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
}

QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

QString yesNo(bool on)
{
    return on ? QStringLiteral("да") : QStringLiteral("нет");
}

} // namespace

// ---------------------------------------------------------------- TFormAddUser

TFormAddUser::TFormAddUser(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::FormAddUser>())
{
    ui->setupUi(this);
    SetHelpContext(this, 51200);
    EditLogin = ui->EditLogin;
    EditPassword = ui->EditPassword;
    EditRepeat = ui->EditRepeat;
    CheckReset = ui->CheckReset;
    NameButtons(ui->Buttons, QStringLiteral("Добавить"));
}

TFormAddUser::~TFormAddUser() = default;

void TFormAddUser::accept()
{
    try {
        TUsersAdmin::CheckedLogin(EditLogin->text());
    } catch (const EDatabaseError &e) {
        TMessageService::ShowMessageBox(e.Message(), QMessageBox::Warning);
        EditLogin->setFocus();
        return;
    }
    if (EditPassword->text() != EditRepeat->text()) {
        TMessageService::ShowMessageBox(QStringLiteral("Пароль и его повтор не совпадают. Введите их еще раз."),
                                        QMessageBox::Warning);
        EditRepeat->clear();
        EditPassword->setFocus();
        EditPassword->selectAll();
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------- TFormGrantRight

TFormGrantRight::TFormGrantRight(const QList<TCompanyNode> &nodes, const QString &login, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::FormGrantRight>())
{
    ui->setupUi(this);
    setWindowTitle(windowTitle().arg(login));
    SetHelpContext(this, 51200);
    TreeCompanies = ui->TreeCompanies;
    CheckSubtree = ui->CheckSubtree;
    ComboLevel = ui->ComboLevel;
    QHash<QString, QTreeWidgetItem *> items;
    for (const TCompanyNode &node : nodes) {
        auto *item = new QTreeWidgetItem({node.Text});
        item->setData(0, kIdRole, node.Id);
        items.insert(node.Id.toString(), item);
    }
    for (const TCompanyNode &node : nodes) {
        QTreeWidgetItem *item = items.value(node.Id.toString());
        QTreeWidgetItem *parentItem = node.Higher.isNull() ? nullptr : items.value(node.Higher.toString());
        for (QTreeWidgetItem *up = parentItem; up; up = up->parent())
            if (up == item) {
                parentItem = nullptr;
                break;
            }
        if (parentItem)
            parentItem->addChild(item);
        else
            TreeCompanies->addTopLevelItem(item);
    }
    TreeCompanies->expandAll();
    if (TreeCompanies->topLevelItemCount() > 0)
        TreeCompanies->setCurrentItem(TreeCompanies->topLevelItem(0));
    ComboLevel->addItem(QStringLiteral("чтение (просмотр и печать отчетов)"), 1);
    ComboLevel->addItem(QStringLiteral("ввод (создание, ввод, расчет, проверка)"), 2);
    ComboLevel->addItem(QStringLiteral("утверждение (также изменение проверенных отчетов)"), 3);
    NameButtons(ui->Buttons, QStringLiteral("Дать право"));
}

TFormGrantRight::~TFormGrantRight() = default;

QVariant TFormGrantRight::ChosenCompany() const
{
    return TreeCompanies->currentItem() ? TreeCompanies->currentItem()->data(0, kIdRole) : QVariant();
}

int TFormGrantRight::ChosenLevel() const
{
    return ComboLevel->currentData().toInt();
}

void TFormGrantRight::accept()
{
    if (ChosenCompany().isNull()) {
        TMessageService::ShowMessageBox(QStringLiteral("Выберите организацию."), QMessageBox::Warning);
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------- TFormUsers

TFormUsers::TFormUsers(TDictDM *dm, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
    , m_admin(std::make_unique<TUsersAdmin>(dm->Vesk->Attachment(), dm->Vesk->ConnectionParams()))
    , ui(std::make_unique<Ui::FormUsers>())
{
    ui->setupUi(this);
    SetHelpContext(this, 51200);
    toolBar = ui->toolBar;
    GridUsers = ui->GridUsers;
    GridRights = ui->GridRights;
    GridRights->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    AAddUser = ui->AAddUser;
    AGrant = ui->AGrant;
    ARevoke = ui->ARevoke;
    ASetup = ui->ASetup;
    ADict = ui->ADict;
    AClosePeriods = ui->AClosePeriods;
    ARemove = ui->ARemove;
    ADropLogin = ui->ADropLogin;
    const std::pair<QAction *, void (TFormUsers::*)()> commands[] = {
        { AAddUser, &TFormUsers::AAddUserExecute },
        { AGrant, &TFormUsers::AGrantExecute },
        { ARevoke, &TFormUsers::ARevokeExecute },
        { ASetup, &TFormUsers::ASetupExecute },
        { ADict, &TFormUsers::ADictExecute },
        { AClosePeriods, &TFormUsers::AClosePeriodsExecute },
        { ARemove, &TFormUsers::ARemoveExecute },
        { ADropLogin, &TFormUsers::ADropLoginExecute },
    };
    for (const auto &[action, slot] : commands)
        ConnectGuarded(action, &QAction::triggered, this, [this, slot = slot] { (this->*slot)(); });

    ConnectGuarded(GridUsers, &QTableWidget::currentCellChanged, this, [this] {
        ShowRights();
        UpdateCommands();
    });
    ConnectGuarded(GridRights, &QTableWidget::currentCellChanged, this, [this] { UpdateCommands(); });
    Refresh();
}

TFormUsers::~TFormUsers() = default;

void TFormUsers::Refresh()
{
    const QString keep = ChosenLogin();
    m_users = m_admin->List();
    QSignalBlocker block(GridUsers);
    GridUsers->setRowCount(int(m_users.size()));
    for (int r = 0; r < m_users.size(); ++r) {
        const TUserInfo &u = m_users.at(r);
        GridUsers->setItem(r, 0, cell(u.Administrator ? u.Login + QStringLiteral(" (администратор)") : u.Login));
        GridUsers->item(r, 0)->setData(kIdRole, u.Login);
        GridUsers->setItem(r, 1, cell(yesNo(u.Setup)));
        GridUsers->setItem(r, 2, cell(yesNo(u.Dict)));
        GridUsers->setItem(r, 3, cell(yesNo(u.ClosePeriods)));
    }
    GridUsers->resizeColumnsToContents();
    block.unblock();
    ChooseLogin(keep);
    if (GridUsers->currentRow() < 0 && !m_users.isEmpty())
        GridUsers->setCurrentCell(0, 0);
    ShowRights();
    UpdateCommands();
}

QString TFormUsers::ChosenLogin() const
{
    const int r = GridUsers ? GridUsers->currentRow() : -1;
    return r >= 0 && r < m_users.size() ? m_users.at(r).Login : QString();
}

void TFormUsers::ChooseLogin(const QString &login)
{
    for (int r = 0; r < m_users.size(); ++r)
        if (m_users.at(r).Login == login)
            GridUsers->setCurrentCell(r, 0);
}

void TFormUsers::ShowRights()
{
    const int r = GridUsers->currentRow();
    GridRights->setRowCount(0);
    if (r < 0 || r >= m_users.size())
        return;
    const TUserInfo &u = m_users.at(r);
    if (u.Administrator) {
        GridRights->setRowCount(1);
        GridRights->setItem(0, 0, cell(QStringLiteral("-")));
        GridRights->setItem(0, 1, cell(QStringLiteral("все организации: администратор базы данных, без ограничений")));
        GridRights->setItem(0, 2, cell(QStringLiteral("-")));
        GridRights->setItem(0, 3, cell(QStringLiteral("все")));
        return;
    }
    GridRights->setRowCount(int(u.Grants.size()));
    for (int i = 0; i < u.Grants.size(); ++i) {
        const TUserGrant &g = u.Grants.at(i);
        GridRights->setItem(i, 0, cell(QString::number(g.Branch)));
        GridRights->item(i, 0)->setData(kIdRole, g.Branch);
        GridRights->setItem(i, 1, cell(g.BranchName));
        GridRights->setItem(i, 2, cell(yesNo(g.Subtree)));
        GridRights->setItem(i, 3, cell(TUsersAdmin::LevelText(g.Level)));
    }
}

void TFormUsers::UpdateCommands()
{
    const int r = GridUsers->currentRow();
    const bool chosen = r >= 0 && r < m_users.size();
    const bool admin = chosen && m_users.at(r).Administrator;
    const QString whyAdmin = admin ? QStringLiteral("на администратора права не действуют") : QString();
    SetCommandAllowed(AGrant, chosen, whyAdmin, QStringLiteral("Дать право на организацию"));
    SetCommandAllowed(ARevoke, chosen && GridRights->currentRow() >= 0, whyAdmin,
                      QStringLiteral("Отозвать право на выбранную организацию"));
    SetCommandAllowed(ASetup, chosen, whyAdmin, QStringLiteral("Право настройки шаблонов и условий"));
    SetCommandAllowed(ADict, chosen, whyAdmin, QStringLiteral("Право ведения справочников"));
    SetCommandAllowed(AClosePeriods, chosen, whyAdmin, QStringLiteral("Право закрывать и открывать периоды"));
    SetCommandAllowed(ARemove, chosen, whyAdmin, QStringLiteral("Удалить пользователя из этой базы данных"));
    SetCommandAllowed(ADropLogin, chosen, admin ? QStringLiteral("вход администратора не удаляется") : QString(),
                      QStringLiteral("Удалить пользователя с сервера: он не сможет войти ни в одну базу данных"));
    QSignalBlocker setupBlock(ASetup);
    QSignalBlocker dictBlock(ADict);
    QSignalBlocker closeBlock(AClosePeriods);
    ASetup->setChecked(chosen && m_users.at(r).Setup);
    ADict->setChecked(chosen && m_users.at(r).Dict);
    AClosePeriods->setChecked(chosen && m_users.at(r).ClosePeriods);
}

void TFormUsers::AAddUserExecute()
{
    TFormAddUser dialog(this);
    if (TMessageService::ExecDialog(dialog) != QDialog::Accepted)
        return;
    const QString login = TUsersAdmin::CheckedLogin(dialog.EditLogin->text());
    const TUserAdded added = m_admin->Add(login, dialog.EditPassword->text(), dialog.CheckReset->isChecked());
    Refresh();
    ChooseLogin(login);
    QStringList said;
    if (added.WasListed)
        said << (added.RightsReset ? QStringLiteral("Пользователь %1 уже был в базе данных; его права отозваны.")
                                   : QStringLiteral("Пользователь %1 уже есть в базе данных и сохраняет свои права."))
                    .arg(login);
    else if (!added.CreatedLogin)
        said << QStringLiteral("Пользователь %1 уже есть на сервере, его пароль не изменен; он добавлен в базу "
                               "данных без прав.")
                    .arg(login);
    if (!added.Skipped.isEmpty())
        said << QStringLiteral("Объекты других владельцев не получили прав: %1.").arg(added.Skipped);
    if (!said.isEmpty())
        TMessageService::ShowMessageBox(said.join(QLatin1Char('\n')), QMessageBox::Information);
}

void TFormUsers::AGrantExecute()
{
    const QString login = ChosenLogin();
    if (login.isEmpty())
        return;
    TFormGrantRight dialog(m_dm->CompanyTree(), login, this);
    if (TMessageService::ExecDialog(dialog) != QDialog::Accepted)
        return;
    m_admin->Grant(login, dialog.ChosenCompany().toInt(), dialog.CheckSubtree->isChecked(), dialog.ChosenLevel());
    Refresh();
}

void TFormUsers::ARevokeExecute()
{
    const QString login = ChosenLogin();
    const int r = GridRights->currentRow();
    if (login.isEmpty() || r < 0 || !GridRights->item(r, 0))
        return;
    m_admin->Revoke(login, GridRights->item(r, 0)->data(kIdRole).toInt());
    Refresh();
}

void TFormUsers::ASetupExecute()
{
    const QString login = ChosenLogin();
    if (login.isEmpty())
        return;
    const int r = GridUsers->currentRow();
    m_admin->SetSetup(login, !m_users.at(r).Setup);
    Refresh();
}

void TFormUsers::ADictExecute()
{
    const QString login = ChosenLogin();
    if (login.isEmpty())
        return;
    const int r = GridUsers->currentRow();
    m_admin->SetDict(login, !m_users.at(r).Dict);
    Refresh();
}

void TFormUsers::AClosePeriodsExecute()
{
    const QString login = ChosenLogin();
    if (login.isEmpty())
        return;
    const int r = GridUsers->currentRow();
    m_admin->SetClosePeriods(login, !m_users.at(r).ClosePeriods);
    Refresh();
}

void TFormUsers::ARemoveExecute()
{
    const QString login = ChosenLogin();
    if (login.isEmpty())
        return;
    const bool last = m_admin->IsLastListed(login);
    const QString question = last ? TUsersAdmin::OpenWarning() + QStringLiteral("\n\nВсе равно удалить пользователя %1?")
                                  : QStringLiteral("Удалить пользователя %1 из этой базы данных вместе с его правами?\n"
                                                   "Вход на сервер у него останется.");
    if (TMessageService::ShowMessageBox(question.arg(login), last ? QMessageBox::Warning : QMessageBox::Question,
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    m_admin->Remove(login, last);
    Refresh();
}

void TFormUsers::ADropLoginExecute()
{
    const QString login = ChosenLogin();
    if (login.isEmpty())
        return;
    const bool listed = m_admin->Listed(login);
    const bool last = listed && m_admin->IsLastListed(login);
    QString question = QStringLiteral("Удалить вход пользователя %1 на сервер? Он не сможет войти ни в одну базу "
                                      "данных этого сервера, и вернуть его пароль будет нельзя.")
                           .arg(login);
    if (listed)
        question += QStringLiteral("\nИз этой базы данных он будет удален вместе с его правами.");
    if (last)
        question += QStringLiteral("\n\n") + TUsersAdmin::OpenWarning();
    if (TMessageService::ShowMessageBox(question, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No,
                                        QMessageBox::No)
        != QMessageBox::Yes)
        return;
    if (listed)
        m_admin->Remove(login, last);
    Refresh();
    m_admin->DropLogin(login);
}
