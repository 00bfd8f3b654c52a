#pragma once

// The base of the modal dialogs that take a few parameters and then run one operation
// ("Выполнить"). Descendants put their controls into GroupBox1 and do their work when the dialog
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

    QGroupBox *GroupBox1() const;
    QPushButton *BitBtn1() const;
    QPushButton *BitBtn2() const;
    QPushButton *BitBtn3() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void BitBtn1Click();

private:
    std::unique_ptr<Ui::TFormAction> ui;
};
