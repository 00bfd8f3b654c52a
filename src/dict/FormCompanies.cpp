/*
 * Keeps a tree of organisations and a grid in step over one data module: the id of the current
 * tree item goes to NewHigher and ShowBranchesOf, and the main grid shows the resulting Company
 * dataset. A move starts either as a drop in the tree, passed on by the MoveRequested signal, or
 * in the dialog of AMove; both end in MoveCompany, which checks the rights, writes and rebuilds
 * the tree. The data module holds a callback into this window from the constructor until the
 * destructor clears it, so the module must outlive the window.
 */
#include "dict/FormCompanies.h"

#include "ui_FormCompanies.h"

#include "components/Guard.h"
#include "components/MessageService.h"
#include "components/db/DataSource.h"
#include "components/widgets/DBGrid.h"
#include "dict/DictRights.h"
#include "dict/FormMoveCompany.h"
#include "dict/RecordEditors.h"
#include "frame/DialogHelp.h"
#include "frame/MainFormMDI.h"
#include "model/DictDM.h"

#include <QAction>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>

namespace {

// Item data role that carries the organisation's id; the top item holds a null there.
const int kIdRole = Qt::UserRole + 1;

bool IsNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

} // namespace

TCompanyTree::TCompanyTree(QWidget *parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

// A missing item and the top item both give a null id, so a caller that must tell "nothing chosen"
// from "top level chosen" has to look at currentItem() as well.
QVariant TCompanyTree::ItemId(const QTreeWidgetItem *item)
{
    return item ? item->data(0, kIdRole) : QVariant();
}

void TCompanyTree::dropEvent(QDropEvent *event)
{
    // The tree is rebuilt from the database after the move; Qt's own moving of items is not
    // used, so a refused move leaves the tree as it was.
    QTreeWidgetItem *dragged = currentItem();
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    // When a drag ends as a MoveAction, QAbstractItemView removes the dragged rows itself;
    // reporting IgnoreAction keeps them in place.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    // A drop on the top item passes this test: its null id is sent on as the new higher
    // organisation and means the top level. The top item itself cannot be moved.
    if (!dragged || !target || dragged == target || IsNull(ItemId(dragged)))
        return;
    // The slot runs inside this emit and a successful move clears the tree, so dragged and target
    // may point to deleted items afterwards and must not be used below.
    emit MoveRequested(ItemId(dragged), ItemId(target));
}

TFormCompanies::TFormCompanies(TDictDM *dm, QWidget *parent)
    : TFormMDI(parent)
    , ui(std::make_unique<Ui::FormCompaniesContent>())
    , m_dm(dm)
{
    setObjectName(QStringLiteral("FormCompanies"));
    setWindowTitle(QStringLiteral("Организации"));
    SetHelpContext(this, 50100);
    resize(980, 560);

    ui->setupUi(WindowContent(this));
    toolBar = ui->toolBar;
    AMove = ui->AMove;
    AOwner = ui->AOwner;
    companiesTree = ui->companiesTree;
    LabelOwner = ui->LabelOwner;
    accountsGrid = ui->accountsGrid;
    m_splitter = ui->splitter;
    ui->ownerLayout->addWidget(mainPanel(), 1);
    ui->accountsSplitter->setSizes({ 340, 160 });
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({ 340, 560 });

    DataSource()->SetDataSet(m_dm->Company);
    mainGrid()->SetDataSource(DataSource());
    accountsGrid->SetDataSource(m_dm->DSBankAccount);
    AttachGrid(accountsGrid);
    // FocusIn on either grid reaches eventFilter, which tells the frame which grid its commands
    // work on.
    for (TrDBGrid *grid : { mainGrid(), accountsGrid })
        grid->installEventFilter(this);
    popupMenu()->addSeparator();
    popupMenu()->addActions({ AMove, AOwner });
    m_focused = mainGrid();

    ConnectGuarded(AMove, &QAction::triggered, this, &TFormCompanies::AMoveExecute);
    ConnectGuarded(AOwner, &QAction::triggered, this, &TFormCompanies::AOwnerExecute);
    ConnectGuarded(companiesTree, &QTreeWidget::currentItemChanged, this, &TFormCompanies::onTreeCurrentChanged);
    connect(companiesTree, &TCompanyTree::MoveRequested, this,
        [this](const QVariant &compId, const QVariant &newHigher) {
            // MoveCompany throws when the rights are missing, and an exception must not leave a Qt
            // slot.
            Guarded([&] { MoveCompany(compId, newHigher); }, this);
        });
    m_dm->OnCompaniesChanged = [this] { FillTree(); };
    DataSource()->OnDataChange = [this](TDataSource *, TField *) { UpdateCommands(); };

    // Nothing is current yet, so FillTree builds the items without choosing one; SelectInTree then
    // makes the top item current, and that gives the grid its first set of rows.
    FillTree();
    SelectInTree(QVariant());
}

TFormCompanies::~TFormCompanies()
{
    // Cleared before the calls below, so nothing they set off can rebuild the tree of a window
    // being destroyed.
    m_dm->OnCompaniesChanged = nullptr;
    accountsGrid->SetDataSource(nullptr);
    // The Company dataset belongs to the data module and outlives the window, so the branch
    // restriction is lifted here. Guarded is needed because an exception leaving a destructor ends
    // the program.
    Guarded([this] { m_dm->ShowAllCompanies(); });
}

// Works in two passes, first creating an item for each node and then attaching it, because a node
// may come in the list before its higher organisation.
void TFormCompanies::FillTree()
{
    // Taken before clear() deletes the items. The id alone is not enough: it is null both for the
    // top item and for no choice, and hadSelection tells them apart.
    const QVariant keep = SelectedId();
    const bool hadSelection = companiesTree->currentItem() != nullptr;
    const QList<TCompanyNode> nodes = m_dm->CompanyTree();
    // Without the block, clearing the tree would emit currentItemChanged and requery the grid for
    // a half-built tree.
    QSignalBlocker block(companiesTree);
    companiesTree->clear();
    auto *root = new QTreeWidgetItem(companiesTree, { QStringLiteral("Организации") });
    root->setData(0, kIdRole, QVariant());
    root->setFlags(root->flags() & ~Qt::ItemIsDragEnabled);

    QHash<QString, QTreeWidgetItem *> items;
    for (const TCompanyNode &node : nodes) {
        auto *item = new QTreeWidgetItem({ node.Text });
        item->setData(0, kIdRole, node.Id);
        // The null test matters because a null id converts to 0 and would match an organisation
        // numbered 0.
        if (!IsNull(m_dm->OwnerID) && node.Id.toInt() == m_dm->OwnerID.toInt()) {
            QFont font = item->font(0);
            font.setBold(true);
            item->setFont(0, font);
            item->setToolTip(0, QStringLiteral("Владелец базы данных"));
        }
        items.insert(node.Id.toString(), item);
    }
    // Each organisation goes under its higher one; one whose higher one is missing, or whose
    // chain of higher organisations runs in a circle, is shown at the top.
    for (const TCompanyNode &node : nodes) {
        QTreeWidgetItem *item = items.value(node.Id.toString());
        QTreeWidgetItem *parent = IsNull(node.Higher) ? nullptr : items.value(node.Higher.toString());
        // Walks up from the intended parent looking for the item itself. If A is under B and B
        // under A, A is attached to B first; for B the walk goes A, then B, finds itself, and B
        // goes to the top with A below it. One link is dropped and both stay visible.
        for (QTreeWidgetItem *up = parent; up; up = up->parent())
            if (up == item) {
                parent = nullptr;
                break;
            }
        (parent ? parent : root)->addChild(item);
    }
    companiesTree->expandAll();

    QString owner = QStringLiteral("(не выбран)");
    for (const TCompanyNode &node : nodes)
        if (!IsNull(m_dm->OwnerID) && node.Id.toInt() == m_dm->OwnerID.toInt())
            owner = node.Text;
    LabelOwner->setText(QStringLiteral("Владелец базы данных: ") + owner);
    if (hadSelection) {
        // Signals must flow again before the choice is restored, or onTreeCurrentChanged would not
        // run and the grid would keep its old rows.
        block.unblock();
        SelectInTree(keep);
    }
}

void TFormCompanies::SelectInTree(const QVariant &compId)
{
    // Also the fallback: an id no longer in the tree, such as a deleted organisation, selects the
    // top item.
    QTreeWidgetItem *found = companiesTree->topLevelItem(0);
    if (!IsNull(compId)) {
        QTreeWidgetItemIterator it(companiesTree);
        for (; *it; ++it)
            if (!IsNull(TCompanyTree::ItemId(*it)) && TCompanyTree::ItemId(*it).toInt() == compId.toInt()) {
                found = *it;
                break;
            }
    }
    // setCurrentItem emits nothing when the item is already current, so the grid is refreshed
    // directly in that case.
    if (companiesTree->currentItem() == found)
        onTreeCurrentChanged();
    else
        companiesTree->setCurrentItem(found);
}

QVariant TFormCompanies::SelectedId() const
{
    return TCompanyTree::ItemId(companiesTree->currentItem());
}

void TFormCompanies::onTreeCurrentChanged()
{
    const QVariant id = SelectedId();
    m_dm->NewHigher = id;
    m_dm->ShowBranchesOf(id);
    UpdateCommands();
}

void TFormCompanies::UpdateCommands()
{
    const bool current = m_dm->Company->Active() && !m_dm->Company->IsEmpty();
    const QString why = m_dm->Rights.WhyNotDict();
    SetCommandAllowed(AMove, current, why, QStringLiteral("Подчинить организацию другой организации"));
    SetCommandAllowed(AOwner, current, why, QStringLiteral("Сделать организацию владельцем базы данных"));
    // Dragging depends on the rights alone, not on the grid: an organisation without branches
    // leaves the grid empty but can still be dragged.
    companiesTree->setDragEnabled(why.isEmpty());
}

void TFormCompanies::MoveCompany(const QVariant &compId, const QVariant &newHigher)
{
    if (const QString why = m_dm->Rights.WhyNotDict(); !why.isEmpty())
        throw EDatabaseError(why);
    m_dm->MoveCompany(compId, newHigher);
    // Restoring the choice also calls ShowBranchesOf again, so the grid is requeried after the
    // move.
    FillTree();
}

// Moves the organisation current in the grid, not the one chosen in the tree: with A chosen and
// its branch B current in the grid, B moves.
void TFormCompanies::AMoveExecute()
{
    if (!m_dm->Company->Active() || m_dm->Company->IsEmpty())
        return;
    const QVariant id = m_dm->Company->FieldByName(QStringLiteral("COMPID"))->Value();
    TFormMoveCompany dialog(m_dm->CompanyTree(), id,
        m_dm->Company->FieldByName(QStringLiteral("HIGHER"))->Value(), this);
    if (TMessageService::ExecDialog(dialog) != QDialog::Accepted)
        return;
    MoveCompany(id, dialog.ChosenHigher());
}

void TFormCompanies::AOwnerExecute()
{
    if (!m_dm->Company->Active() || m_dm->Company->IsEmpty())
        return;
    const QVariant id = m_dm->Company->FieldByName(QStringLiteral("COMPID"))->Value();
    const QString name = m_dm->Company->FieldByName(QStringLiteral("ForLookup"))->AsString();
    // No is the default button, so a stray Enter leaves the owner unchanged.
    if (TMessageService::ShowMessageBox(
            QStringLiteral("Сделать организацию «%1» владельцем базы данных?\nСводные отчеты "
                           "строятся по владельцу и его филиалам.")
                .arg(name),
            QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    m_dm->SetOwner(id);
}

bool TFormCompanies::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn)
        if (auto *grid = qobject_cast<TrDBGrid *>(watched))
            Guarded([&] { EnterGrid(grid); }, this);
    // The focus event is passed on, so the grid still handles it itself.
    return TFormMDI::eventFilter(watched, event);
}

void TFormCompanies::EnterGrid(TrDBGrid *grid)
{
    // Remembered even when there is no frame, so FormActivate can return to the grid last used.
    m_focused = grid;
    if (TMainFormMDI *frame = Frame()) {
        frame->SetActiveGrid(grid);
        frame->BindDataSource(grid->DataSource());
    }
}

void TFormCompanies::FormActivate()
{
    TFormMDI::FormActivate();
    EnterGrid(m_focused ? m_focused : mainGrid());
}

void TFormCompanies::FormDeactivate()
{
    TFormMDI::FormDeactivate();
    if (TMainFormMDI *frame = Frame())
        frame->BindDataSource(nullptr);
}
