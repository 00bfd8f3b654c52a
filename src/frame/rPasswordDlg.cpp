/*
 * Shows the login form and hands what was entered to the owning connection component. The
 * constructor wires the signals and loads the aliases the owner's driver list allows; the caller
 * then selects one with SelectAlias. Changes of alias, user or password all end in
 * EditPasswordChange, which decides whether OK is available. OK calls the owner's Connect, and its
 * outcome together with the owner's remaining attempts decides whether the dialog is accepted,
 * rejected or kept open.
 */
#include "frame/rPasswordDlg.h"

#include "ui_rPasswordDlg.h"

#include "components/Guard.h"
#include "components/MessageService.h"
#include "components/Resources.h"
#include "frame/AppSettings.h"
#include "frame/DialogHelp.h"
#include "frame/rDBConnect.h"

#include <QEvent>
#include <QFocusEvent>
#include <QShortcut>

TrPasswordDlg::TrPasswordDlg(TrDBConnect *owner, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TrPasswordDlg>())
    , m_owner(owner)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("rPasswordDlg"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    SetHelpFile(this, AppSettings::ComponentsHelpFile());
    SetHelpContext(this, 10200);
    SetHelpContext(ui->CBAlias, 10201);
    SetHelpContext(ui->EditUser, 10202);
    SetHelpContext(ui->EditPassword, 10203);
    SetHelpContext(ui->OKBtn, 10204);
    SetHelpContext(ui->CancelBtn, 10205);

    ui->keyImage->setPixmap(TResources::LoadPixmap(QStringLiteral("CONNECT"), rkBitmap));
    ui->OKBtn->setIcon(TResources::LoadGlyph(QStringLiteral("BBOK"), 2));
    ui->CancelBtn->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    ui->HelpBtn->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    ui->OpenPanel->setVisible(false);
    ui->OKBtn->setEnabled(false);
    ui->EditPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));

    connect(ui->CBAlias, &QComboBox::currentIndexChanged, this,
        [this] { Guarded([this] { CBAliasChange(); }, this); });
    ConnectGuarded(ui->EditUser, &QLineEdit::textChanged, this, &TrPasswordDlg::EditPasswordChange);
    ConnectGuarded(
        ui->EditPassword, &QLineEdit::textChanged, this, &TrPasswordDlg::EditPasswordChange);
    // Lets eventFilter see the user field lose focus, which is when the name is trimmed.
    ui->EditUser->installEventFilter(this);
    ConnectGuarded(ui->OKBtn, &QPushButton::clicked, this, &TrPasswordDlg::OKBtnClick);
    ConnectGuarded(ui->CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
    ConnectGuarded(ui->HelpBtn, &QPushButton::clicked, this, [this] { ShowWindowHelp(this); });
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    ConnectGuarded(help, &QShortcut::activated, this, [this] { ShowWindowHelp(this); });

    // Runs last because it needs the widgets and the owner pointer in place.
    FormCreate();
}

TrPasswordDlg::~TrPasswordDlg() = default;

QComboBox *TrPasswordDlg::CBAlias() const
{
    return ui->CBAlias;
}
QLineEdit *TrPasswordDlg::EditUser() const
{
    return ui->EditUser;
}
QLineEdit *TrPasswordDlg::EditPassword() const
{
    return ui->EditPassword;
}
QPushButton *TrPasswordDlg::OKBtn() const
{
    return ui->OKBtn;
}
QPushButton *TrPasswordDlg::CancelBtn() const
{
    return ui->CancelBtn;
}
QFrame *TrPasswordDlg::OpenPanel() const
{
    return ui->OpenPanel;
}

void TrPasswordDlg::FormCreate()
{
    const QString drivers = m_owner ? m_owner->Drivers() : QString();
    for (const TAliasInfo &alias : ReadAliases())
        if (TrDBConnect::DriverAllowed(alias.Driver, drivers))
            m_aliases.append(alias);
    // Both names are case-folded before the comparison, so "beta" sorts between "Alpha" and
    // "Gamma" whatever the case of its letters.
    std::sort(m_aliases.begin(), m_aliases.end(), [](const TAliasInfo &a, const TAliasInfo &b) {
        return QString::localeAwareCompare(a.Name.toCaseFolded(), b.Name.toCaseFolded()) < 0;
    });
    {
        // Filling the box would otherwise fire the change handler when the first item becomes
        // current. The index is put back to -1 so that nothing counts as chosen until SelectAlias
        // is called.
        const QSignalBlocker block(ui->CBAlias);
        for (const TAliasInfo &alias : std::as_const(m_aliases))
            ui->CBAlias->addItem(alias.Name);
        ui->CBAlias->setCurrentIndex(-1);
    }
    if (!m_aliases.isEmpty())
        CBAliasChange();
    else
        TMessageService::ShowMessageBox(QStringLiteral("Нет зарегистрированных баз данных.\n"
                                                       "Обратитесь к администратору базы данных."),
            QMessageBox::Critical);
}

const TAliasInfo *TrPasswordDlg::SelectedInfo() const
{
    const int index = ui->CBAlias->currentIndex();
    if (index < 0)
        return nullptr;
    const QString name = ui->CBAlias->itemText(index);
    // Matched by the text shown in the box. The returned pointer leads into m_aliases, so it holds
    // only while that list is unchanged; FormCreate fills it once, during construction.
    for (const TAliasInfo &alias : m_aliases)
        if (alias.Name == name)
            return &alias;
    return nullptr;
}

QString TrPasswordDlg::SelectedAlias() const
{
    const TAliasInfo *info = SelectedInfo();
    return info ? info->Name : QString();
}

void TrPasswordDlg::SelectAlias(const QString &alias)
{
    // MatchFixedString compares the whole text without regard to case, so a remembered "Main"
    // finds "MAIN". An index of -1 means that no alias is selected.
    int index = alias.isEmpty() ? -1 : ui->CBAlias->findText(alias, Qt::MatchFixedString);
    // Nothing remembered (the first login) and one database only: that one.
    if (index < 0 && ui->CBAlias->count() == 1)
        index = 0;
    {
        // The signal is blocked and the handler called by hand below, so it runs exactly once,
        // even when the index does not change.
        const QSignalBlocker block(ui->CBAlias);
        ui->CBAlias->setCurrentIndex(index);
    }
    CBAliasChange();
}

void TrPasswordDlg::CBAliasChange()
{
    const TAliasInfo *info = SelectedInfo();
    if (!info)
        return;
    // The alias's default user goes only into an empty field: a default of "sysdba" appears as
    // "SYSDBA", while a name already there stays together with its password when the alias is
    // switched.
    if (ui->EditUser->text().isEmpty()) {
        ui->EditUser->setText(info->UserName.toUpper());
        ui->EditPassword->clear();
    }
    // Called explicitly because a change of alias alone alters no text and so would not update the
    // OK button.
    EditPasswordChange();
    FocusAfterAlias();
}

void TrPasswordDlg::FocusAfterAlias()
{
    // With a user name present only the password is left to enter. The password field also gets
    // the focus when the name is empty but its field is locked.
    if (!ui->EditUser->text().isEmpty())
        ui->EditPassword->setFocus();
    else if (ui->EditUser->isEnabled())
        ui->EditUser->setFocus();
    else
        ui->EditPassword->setFocus();
}

void TrPasswordDlg::EditPasswordChange()
{
    const TAliasInfo *info = SelectedInfo();
    // Local tables ("STANDARD") need no login.
    ui->OKBtn->setEnabled(info
        && (info->Driver.compare(QStringLiteral("STANDARD"), Qt::CaseInsensitive) == 0
            || (!ui->EditUser->text().isEmpty() && !ui->EditPassword->text().isEmpty())));
}

void TrPasswordDlg::EditUserExit()
{
    const QString trimmed = ui->EditUser->text().trimmed();
    // Writing the text only when it differs avoids a needless textChanged signal.
    if (trimmed != ui->EditUser->text())
        ui->EditUser->setText(trimmed);
}

void TrPasswordDlg::OKBtnClick()
{
    if (!m_owner) {
        accept();
        return;
    }
    // OK can be triggered from the keyboard while the user field still has the focus, so the
    // trimming cannot rely on the focus-out event alone.
    EditUserExit();
    ui->OpenPanel->setVisible(true);
    // Connect runs on this same thread and holds up the event loop, so the panel must be painted
    // at once to be seen during the attempt.
    ui->OpenPanel->repaint();
    try {
        m_owner->Connect(SelectedAlias(), ui->EditUser->text(), ui->EditPassword->text());
    } catch (...) {
        // Connect has already counted this failure. With a maximum of 3, the first two failures
        // leave 2 and 1 and keep the dialog open; the third leaves 0 and rejects it, which makes
        // Execute return false.
        if (m_owner->Attempts() > 0) {
            ui->OpenPanel->setVisible(false);
            // The name can be empty here although OK was enabled: a name made only of spaces is
            // trimmed away above, and a STANDARD alias needs none.
            if (ui->EditUser->text().isEmpty()) {
                ui->EditUser->setFocus();
            } else {
                ui->EditPassword->setFocus();
                ui->EditPassword->selectAll();
            }
        } else {
            reject();
        }
        // The error still goes to the guarded signal connection after the form has been put in
        // order.
        throw;
    }
    ui->OpenPanel->setVisible(false);
    accept();
}

void TrPasswordDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The focus is chosen again on showing, because the user name may have been set after
    // SelectAlias made its choice.
    if (ui->CBAlias->currentIndex() < 0)
        ui->CBAlias->setFocus();
    else
        FocusAfterAlias();
}

bool TrPasswordDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->EditUser && event->type() == QEvent::FocusOut)
        Guarded([this] { EditUserExit(); }, this);
    // The event is passed on in either case, so the field still handles its own loss of focus.
    return QDialog::eventFilter(watched, event);
}

bool TrPasswordDlg::event(QEvent *event)
{
    // Taken as handled here, so QDialog's own processing does not receive it.
    if (event->type() == QEvent::EnterWhatsThisMode)
        return true;
    return QDialog::event(event);
}
