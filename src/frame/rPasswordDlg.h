#pragma once

// The login dialog of TrDBConnect: a registered alias (of the allowed drivers), the user name
// and the password. OK connects through the owner; a failed connect keeps the dialog open
// while attempts remain.

#include "components/db/AliasFile.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class TrDBConnect;
namespace Ui {
class TrPasswordDlg;
}

class TrPasswordDlg : public QDialog
{
    Q_OBJECT

public:
    // owner: the connection component that runs the login (may be null: then OK only closes).
    explicit TrPasswordDlg(TrDBConnect *owner, QWidget *parent = nullptr);
    ~TrPasswordDlg() override;

    QComboBox *CBAlias() const;
    QLineEdit *EditUser() const;
    QLineEdit *EditPassword() const;
    QPushButton *OKBtn() const;
    QPushButton *CancelBtn() const;
    QFrame *OpenPanel() const;

    // Selects an alias by name (none when it is not offered) and runs the change handler.
    void SelectAlias(const QString &alias);
    // The alias shown, or empty.
    QString SelectedAlias() const;

    void CBAliasChange();
    void EditPasswordChange();
    void EditUserExit();
    void OKBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void FormCreate();
    void FocusAfterAlias();
    const TAliasInfo *SelectedInfo() const;

    std::unique_ptr<Ui::TrPasswordDlg> ui;
    TrDBConnect *m_owner;
    QList<TAliasInfo> m_aliases;
};
