#pragma once

// The base of the modal dialogs that take a few parameters and then run one operation
// ("Выполнить"). Descendants put their controls into fieldsBox and do their work when the dialog
// closes with OK (accepted()).

#include <QDialog>

#include <memory>

class QGroupBox;
class QPushButton;
namespace Ui {
class TFormAction;
}

class TFormAction : public QDialog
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
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void onAcceptClicked();

private:
    std::unique_ptr<Ui::TFormAction> ui;
};
