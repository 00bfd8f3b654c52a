/*
 * Builds a child window with one grid, its data source, its print report and a popup menu, and
 * ties them to the main frame. On activation it hands its grid and report to the frame; on
 * deactivation, closing or destruction it takes them back, so that the frame keeps no pointer into
 * a window that is going. The popup shows the frame's own actions, and a double click triggers one
 * of them. Without a frame the window still works as a plain grid, but its popup stays empty and
 * activation reaches nobody.
 */
#include "frame/FormMDI.h"

#include "components/Guard.h"
#include "components/db/DataSet.h"
#include "components/db/DataSource.h"
#include "components/rBackground.h"
#include "components/rDBActions.h"
#include "components/widgets/DBGrid.h"
#include "frame/AppSettings.h"
#include "frame/MainFormMDI.h"
#include "print/QRDBGridReport.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

// The order matters at the end: the popup must exist before FormCreate fills it, and the grid
// before the report and AttachGrid use it.
TFormMDI::TFormMDI(QWidget *parent)
    : QWidget(parent)
    , m_dataSource(std::make_unique<TDataSource>())
{
    setObjectName(QStringLiteral("FormMDI"));
    resize(436, 300);
    m_dataSource->SetName(QStringLiteral("DataSource"));
    m_dataSource->SetAutoEdit(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("mainPanel"));
    auto *panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    m_grid = new TrDBGrid(m_panel);
    m_grid->setObjectName(QStringLiteral("mainGrid"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->setDefaultSectionSize(17);
    m_grid->setTabKeyNavigation(true);
    m_grid->SetDataSource(m_dataSource.get());
    panelLayout->addWidget(m_grid);
    layout->addWidget(m_panel);

    m_gridReport = std::make_unique<TQRDBGridReport>();
    m_gridReport->setObjectName(QStringLiteral("gridReport"));
    // The window's print: its caption heads the first page, the page header every later one.
    SetUpWindowPrint(*m_gridReport, m_grid, windowTitle());
    // SetUpWindowPrint gets the caption as it is during construction, when a descendant has not
    // yet set its own. This connection carries later captions to the report.
    connect(this, &QWidget::windowTitleChanged, this, [this](const QString &title) { m_gridReport->ReportTitle = title; });

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("popupMenu"));
    connect(m_popup, &QMenu::aboutToShow, this,
        [this] { Guarded([this] { onPopupShown(); }, this); });
    AttachGrid(m_grid);
    // Placement and splitter sizes are kept per user; a child paints nothing of its own.
    TrBackground::Attach(this, AppSettings::SettingsKey() + QStringLiteral("\\Background"),
        TrBackground::NoToolBars)->setObjectName(QStringLiteral("rBackground1"));

    FormCreate();
}

// A closed window has already been deactivated and m_active is false; this covers a window
// destroyed while active. Inside a destructor the virtual call reaches TFormMDI's version, not a
// descendant's override.
TFormMDI::~TFormMDI()
{
    if (m_active)
        Guarded([this] { FormDeactivate(); });
    // The grid goes with the widgets after the data source: let go of it first.
    m_grid->SetDataSource(nullptr);
}

// Looks up the frame once and copies its actions into the public item pointers. The menu does not
// take ownership of actions added this way, so they outlive this window. Without a frame the
// pointers stay null, which is why the handlers below check m_frame before using them.
void TFormMDI::FormCreate()
{
    m_frame = TMainFormMDI::Instance();
    if (!m_frame)
        return;
    insertItem = m_frame->AInsert;
    editItem = m_frame->AEdit;
    viewItem = m_frame->AView;
    deleteItem = m_frame->ADelete;
    groupDeleteItem = m_frame->ADeleteGroup;
    refreshItem = m_frame->ARefresh;
    printItem = m_frame->APrintGrid;
    setupItem = m_frame->ASetupGrid;
    m_popup->addActions({ insertItem, editItem, viewItem });
    m_popup->addSeparator();
    m_popup->addActions({ deleteItem, groupDeleteItem });
    m_popup->addSeparator();
    m_popup->addAction(refreshItem);
    m_popup->addSeparator();
    m_popup->addActions({ printItem, setupItem });
}

void TFormMDI::AttachGrid(TrDBGrid *grid)
{
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in the coordinates of the grid's viewport, since the grid is a scroll
    // area, so it is mapped from the viewport and not from the grid.
    connect(grid, &QWidget::customContextMenuRequested, this,
        [this, grid](const QPoint &pos) { m_popup->popup(grid->viewport()->mapToGlobal(pos)); });
    ConnectGuarded(grid, &TrDBGrid::DblClick, this, &TFormMDI::onGridDoubleClicked);
}

// The data source is not bound here, although FormDeactivate clears it: binding is left to the
// descendant, which knows its focused grid.
void TFormMDI::FormActivate()
{
    m_active = true;
    if (!m_frame)
        return;
    m_frame->SetActiveGrid(m_grid);
    m_gridReport->ReportTitle = windowTitle();
    m_frame->SetActiveGridReport(m_gridReport.get());
    raise();
}

// m_active is cleared before the frame check, so the destructor does not repeat the work after a
// close.
void TFormMDI::FormDeactivate()
{
    m_active = false;
    if (!m_frame)
        return;
    m_frame->SetActiveGrid(nullptr);
    m_frame->SetActiveGridReport(nullptr);
    m_frame->BindDataSource(nullptr);
}

void TFormMDI::closeEvent(QCloseEvent *event)
{
    // The frame lets go of the window's grid and data before the window goes.
    Guarded([this] { FormDeactivate(); }, this);
    event->accept();
}

// Marks the item in bold that fits the current record. Edit wins whenever it is enabled; otherwise
// insert is marked if it is enabled and the data set is empty, and view in the remaining cases.
// For example, a filled set with editing disabled gets view.
void TFormMDI::onPopupShown()
{
    if (!m_frame)
        return;
    // The popup's items may be a window's own; the frame's insert command knows the data.
    auto *insert = qobject_cast<TrCustomDBActions *>(m_frame->AInsert);
    TDataSource *source = insert ? insert->DataSource() : nullptr;
    TDataSet *ds = source ? source->DataSet() : nullptr;
    // Standing at the beginning and at the end at once means there are no records. Without a data
    // set the result is false.
    const bool empty = ds && ds->Bof() && ds->Eof();
    QAction *defaultItem = nullptr;
    if (insertItem->isEnabled() && empty)
        defaultItem = insertItem;
    if (editItem->isEnabled())
        defaultItem = editItem;
    else if (defaultItem != insertItem)
        defaultItem = viewItem;
    m_popup->setDefaultAction(defaultItem);
}

// The frame's buttons decide, but the window's own item is triggered, so an item replaced by a
// descendant is the one that runs. A button the frame does not have counts as disabled.
void TFormMDI::onGridDoubleClicked()
{
    if (!m_frame)
        return;
    auto enabled = [this](const char *name) {
        QToolButton *button = m_frame->ToolButton(QString::fromLatin1(name));
        return button && button->isEnabled();
    };
    if (enabled("SBEdit"))
        editItem->trigger();
    else if (enabled("SBInsert"))
        insertItem->trigger();
    else if (enabled("SBView"))
        viewItem->trigger();
}
