#pragma once

// The organisations window: the tree of organisations by their higher organisation (the owner
// at the root, branches below, any depth) beside the grid of the direct branches of the
// organisation chosen in the tree, and the bank accounts of the organisation current in the
// grid. New organisations become branches of the one chosen in the tree ("Организации" at the
// top: organisations without a higher one). An organisation moves under another by dragging it
// in the tree or with "Перенести в...". The owner of the database is shown in bold and chosen
// with "Сделать владельцем". Works on the dictionaries data module; GUI thread only.

#include "frame/FormMDI.h"

#include <QTreeWidget>
#include <QVariant>

#include <memory>

class QAction;
class QLabel;
class QSplitter;
class QToolBar;
class TDictDM;
class TrDBGrid;
namespace Ui {
class FormCompaniesContent;
}

// The tree of organisations; dropping an organisation on another asks the window to move it.
class TCompanyTree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TCompanyTree(QWidget *parent = nullptr);
    static QVariant ItemId(const QTreeWidgetItem *item);

signals:
    void MoveRequested(const QVariant &compId, const QVariant &newHigher);

protected:
    void dropEvent(QDropEvent *event) override;
};

class TFormCompanies : public TFormMDI
{
    Q_OBJECT

public:
    explicit TFormCompanies(TDictDM *dm, QWidget *parent = nullptr);
    ~TFormCompanies() override;

    TCompanyTree *companiesTree = nullptr; // TreeView1
    TrDBGrid *accountsGrid = nullptr; // DBGrid2: bank accounts
    QLabel *LabelOwner = nullptr;
    QToolBar *toolBar = nullptr; // ToolBar1
    QAction *AMove = nullptr;  // "Перенести в..."
    QAction *AOwner = nullptr; // "Сделать владельцем"

    // Rebuilds the tree from the database, keeping the chosen organisation.
    void FillTree();
    // Chooses an organisation in the tree (null: the top item); the grid shows its branches.
    void SelectInTree(const QVariant &compId);
    QVariant SelectedId() const;

    void FormActivate() override;
    void FormDeactivate() override;

    void AMoveExecute();
    void AOwnerExecute();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onTreeCurrentChanged();
    void MoveCompany(const QVariant &compId, const QVariant &newHigher);
    void EnterGrid(TrDBGrid *grid);
    void UpdateCommands();

    std::unique_ptr<Ui::FormCompaniesContent> ui;
    TDictDM *m_dm;
    TrDBGrid *m_focused = nullptr;
    QSplitter *m_splitter = nullptr;
};
