#pragma once

// The base of the modal dialogs that take a few parameters and then run one operation
// ("Выполнить"). Descendants put their controls into fieldsBox and do their work when the dialog
// closes with OK (accepted()).

#include "frame/DialogBase.h"

#include <memory>

class QGroupBox;
class QPushButton;
namespace Ui {
class TFormAction;
}

class TFormAction : public TDialogBase
{
    Q_OBJECT

public:
    explicit TFormAction(QWidget *parent = nullptr);
    ~TFormAction() override;

    QGroupBox *fieldsBox() const; // GroupBox1
    QPushButton *acceptButton() const; // BitBtn1
    QPushButton *cancelButton() const; // BitBtn2
    QPushButton *helpButton() const; // BitBtn3

protected:
    void onAcceptClicked();

private:
    std::unique_ptr<Ui::TFormAction> ui;
};
