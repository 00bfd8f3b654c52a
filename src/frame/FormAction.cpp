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
    SetHelpContext(ui->BitBtn1, 20301);
    SetHelpContext(ui->BitBtn2, 20302);
    ui->BitBtn1->setIcon(TResources::LoadGlyph(QStringLiteral("BBIGNORE"), 2));
    ui->BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    ui->BitBtn3->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    ConnectGuarded(ui->BitBtn1, &QPushButton::clicked, this, &TFormAction::BitBtn1Click);
    ConnectGuarded(ui->BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
    ConnectGuarded(ui->BitBtn3, &QPushButton::clicked, this, [this] { ShowWindowHelp(this); });
    // Ctrl+Enter anywhere in the dialog, also in editors that take Enter themselves.
    for (const QKeySequence &key :
        { QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter) }) {
        auto *shortcut = new QShortcut(key, this);
        ConnectGuarded(shortcut, &QShortcut::activated, this, [this] {
            if (ui->BitBtn1->isEnabled())
                ui->BitBtn1->click();
        });
    }
}

TFormAction::~TFormAction() = default;

QGroupBox *TFormAction::GroupBox1() const
{
    return ui->GroupBox1;
}
QPushButton *TFormAction::BitBtn1() const
{
    return ui->BitBtn1;
}
QPushButton *TFormAction::BitBtn2() const
{
    return ui->BitBtn2;
}
QPushButton *TFormAction::BitBtn3() const
{
    return ui->BitBtn3;
}

void TFormAction::BitBtn1Click()
{
    accept();
}

void TFormAction::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Enter runs the operation from any control of the dialog.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & Qt::ControlModifier)) {
        if (ui->BitBtn1->isEnabled())
            ui->BitBtn1->click();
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
