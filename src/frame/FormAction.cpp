#include "frame/FormAction.h"

#include "ui_FormAction.h"

#include "components/Guard.h"
#include "components/Resources.h"
#include "frame/DialogHelp.h"

#include <QKeyEvent>
#include <QShortcut>
#include <QStyle>

TFormAction::TFormAction(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TFormAction>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FormAction"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    SetHelpContext(this, 20300);
    SetHelpContext(ui->acceptButton, 20301);
    SetHelpContext(ui->cancelButton, 20302);
    ui->acceptButton->setIcon(TResources::LoadGlyph(QStringLiteral("BBIGNORE"), 2));
    ui->cancelButton->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    ui->helpButton->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    ConnectGuarded(ui->acceptButton, &QPushButton::clicked, this, &TFormAction::onAcceptClicked);
    ConnectGuarded(ui->cancelButton, &QPushButton::clicked, this, [this] { reject(); });
    ConnectGuarded(ui->helpButton, &QPushButton::clicked, this, [this] { ShowWindowHelp(this); });
    // Ctrl+Enter anywhere in the dialog, also in editors that take Enter themselves.
    for (const QKeySequence &key :
        { QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter) }) {
        auto *shortcut = new QShortcut(key, this);
        ConnectGuarded(shortcut, &QShortcut::activated, this, [this] {
            if (ui->acceptButton->isEnabled())
                ui->acceptButton->click();
        });
    }
}

TFormAction::~TFormAction() = default;

QGroupBox *TFormAction::fieldsBox() const
{
    return ui->fieldsBox;
}
QPushButton *TFormAction::acceptButton() const
{
    return ui->acceptButton;
}
QPushButton *TFormAction::cancelButton() const
{
    return ui->cancelButton;
}
QPushButton *TFormAction::helpButton() const
{
    return ui->helpButton;
}

void TFormAction::onAcceptClicked()
{
    accept();
}

void TFormAction::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Enter runs the operation from any control of the dialog.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & Qt::ControlModifier)) {
        if (ui->acceptButton->isEnabled())
            ui->acceptButton->click();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F1) {
        ShowWindowHelp(this);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFormAction::event(QEvent *event)
{
    // The title bar's "?" button asks for context help on the dialog itself: that request
    // is swallowed, as the controls carry their own help contexts.
    if (event->type() == QEvent::EnterWhatsThisMode)
        return true;
    return QDialog::event(event);
}
