/*
 * Sets up a dialog whose accepting button only closes it with accept(); the operation itself is
 * left to whoever handles that result. The base class wires Cancel, Help and Ctrl+Enter.
 */
#include "frame/FormAction.h"

#include "ui_FormAction.h"

#include "components/Guard.h"
#include "components/Resources.h"
#include "frame/DialogHelp.h"


TFormAction::TFormAction(QWidget *parent)
    : TDialogBase(parent)
    , ui(std::make_unique<Ui::TFormAction>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FormAction"));
    SetHelpContext(this, 20300);
    // A field without a context of its own gets the dialog's 20300, because HelpContext climbs to
    // the window.
    SetHelpContext(ui->acceptButton, 20301);
    SetHelpContext(ui->cancelButton, 20302);
    ui->acceptButton->setIcon(TResources::LoadGlyph(QStringLiteral("BBIGNORE"), 2));
    SetUpButtons(ui->acceptButton, ui->cancelButton, ui->helpButton);
    ConnectGuarded(ui->acceptButton, &QPushButton::clicked, this, &TFormAction::onAcceptClicked);
}

// Defined here because unique_ptr needs the complete Ui::TFormAction to delete it.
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
