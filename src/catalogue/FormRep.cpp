/*
 * Shows the report templates beside pages with their structure, checks and groups, each grid bound
 * to a data set of the shared module DM1. The constructor builds the widgets and then calls
 * FormCreate, which binds and opens the data. From then on the focus steers the window:
 * eventFilter sees a grid receive it, and EnterGrid passes the grid to one of two handlers, which
 * point the report and the main frame's commands at it. That grid is kept in m_focused, so
 * FormActivate can restore the binding that FormDeactivate takes away.
 */
#include "catalogue/FormRep.h"

#include "components/Guard.h"
#include "components/db/DataSet.h"
#include "components/db/DataSource.h"
#include "components/widgets/DBGrid.h"
#include "components/widgets/DBMemo.h"
#include "frame/MainFormMDI.h"
#include "model/DM1.h"
#include "print/QRDBGridReport.h"

#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// The object name matters beyond looking the grid up: Titled derives the names of the panel and
// the header from it.
TrDBGrid *NewGrid(const char *name, QWidget *parent)
{
    auto *grid = new TrDBGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->setDefaultSectionSize(17);
    grid->setTabKeyNavigation(true);
    return grid;
}
} // namespace

namespace {
// The height a grid needs to show a number of rows below a title row of up to three lines,
// with its horizontal scroll bar.
int GridHeightForRows(const TrDBGrid *grid, int rows)
{
    const int line = grid->fontMetrics().lineSpacing();
    const int titles = 3 * line + 8;
    // The default row height of 17 may be too low for a large font, so the text height plus 4 is
    // the lower limit. With a line spacing of 15 a row counts as 19 and the titles as 3 * 15 + 8 =
    // 53, so three rows need 53 + 57 = 110 before the scroll bar and frame.
    const int row = qMax(grid->verticalHeader()->defaultSectionSize(), line + 4);
    const int scrollBar = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    return titles + rows * row + scrollBar + 2 * grid->frameWidth() + 2;
}
} // namespace

TFormRep::TFormRep(QWidget *parent)
    : TFormMDI(parent)
    , m_dsChapter(std::make_unique<TDataSource>())
    , m_dsRepCond(std::make_unique<TDataSource>())
    , m_dsCondRep(std::make_unique<TDataSource>())
    , m_dsGroups(std::make_unique<TDataSource>())
{
    setObjectName(QStringLiteral("FormRep"));
    setWindowTitle(QStringLiteral("Отчеты"));
    resize(760, 520);
    m_dsChapter->SetName(QStringLiteral("DSChapter"));
    m_dsRepCond->SetName(QStringLiteral("DSRepCond"));
    m_dsCondRep->SetName(QStringLiteral("DSCondRep"));
    m_dsGroups->SetName(QStringLiteral("DSRepGroups"));
    // With AutoEdit off, typing in a bound control does not put the record into edit state by
    // itself; that takes an explicit command.
    for (TDataSource *s : { m_dsChapter.get(), m_dsRepCond.get(), m_dsCondRep.get(), m_dsGroups.get() })
        s->SetAutoEdit(false);

    // The templates on the left, the pages on the right, the memo under both.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    // The panel leaves the base class's layout before it moves into the splitter, and the splitter
    // then takes its place. The cast above relies on that layout being a QVBoxLayout.
    layout->removeWidget(mainPanel());
    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(mainPanel());
    pages = new QTabWidget(splitter);
    pages->setObjectName(QStringLiteral("pages"));
    pages->setDocumentMode(true);
    pages->setUsesScrollButtons(false);
    splitter->addWidget(pages);
    // Stretch 0 keeps the list at its width while the pages take up whatever the window gains. The
    // starting sizes, 233 and 527, add up to the window's width of 760.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({ 233, 527 });
    layout->addWidget(splitter, 1);

    // Created without a parent; the tab widget takes ownership when the page is added.
    structurePage = new QWidget;
    structurePage->setObjectName(QStringLiteral("structurePage"));
    auto *structure = new QVBoxLayout(structurePage);
    structure->setContentsMargins(0, 0, 0, 0);
    auto *structureSplitter = new QSplitter(Qt::Vertical, structurePage);
    structureSplitter->setObjectName(QStringLiteral("structureSplitter"));
    structureSplitter->setChildrenCollapsible(false);
    chaptersGrid = NewGrid("chaptersGrid", structureSplitter);
    rowsGrid = NewGrid("rowsGrid", structureSplitter);
    columnsGrid = NewGrid("columnsGrid", structureSplitter);
    structureSplitter->addWidget(Titled(QStringLiteral("Разделы"), chaptersGrid, structureSplitter));
    structureSplitter->addWidget(Titled(QStringLiteral("Строки"), rowsGrid, structureSplitter));
    structureSplitter->addWidget(Titled(QStringLiteral("Столбцы"), columnsGrid, structureSplitter));
    // The indexes count the titled panels: each grid starts as a child of the splitter but leaves
    // it when Titled moves it into its panel. Index 1, the rows, takes the extra height.
    structureSplitter->setStretchFactor(0, 0);
    structureSplitter->setStretchFactor(1, 1);
    structureSplitter->setStretchFactor(2, 0);
    // The chapters and columns grids show a few rows, not one or two under their titles
    // (which may take up to three lines).
    chaptersGrid->setMinimumHeight(GridHeightForRows(chaptersGrid, 2));
    columnsGrid->setMinimumHeight(GridHeightForRows(columnsGrid, 3));
    structureSplitter->setSizes({ GridHeightForRows(chaptersGrid, 3), 320, GridHeightForRows(columnsGrid, 5) });
    structure->addWidget(structureSplitter);
    pages->addTab(structurePage, QStringLiteral("Структура"));

    conditionsPage = new QWidget;
    conditionsPage->setObjectName(QStringLiteral("conditionsPage"));
    auto *checks = new QVBoxLayout(conditionsPage);
    checks->setContentsMargins(0, 0, 0, 0);
    auto *checksSplitter = new QSplitter(Qt::Vertical, conditionsPage);
    checksSplitter->setObjectName(QStringLiteral("checksSplitter"));
    checksSplitter->setChildrenCollapsible(false);
    conditionsGrid = NewGrid("conditionsGrid", checksSplitter);
    secondElementsGrid = NewGrid("secondElementsGrid", checksSplitter);
    checksSplitter->addWidget(conditionsGrid);
    checksSplitter->addWidget(Titled(
        QStringLiteral("Проверочные (суммируемые) строки/столбцы"), secondElementsGrid, checksSplitter));
    checksSplitter->setStretchFactor(0, 0);
    checksSplitter->setStretchFactor(1, 1);
    checksSplitter->setSizes({ 117, 320 });
    checks->addWidget(checksSplitter);
    pages->addTab(conditionsPage, QStringLiteral("Проверки"));

    // The groups of templates: added, renamed and removed here with the frame's commands; a
    // template's own dialog chooses its group.
    groupsPage = new QWidget;
    groupsPage->setObjectName(QStringLiteral("groupsPage"));
    auto *groups = new QVBoxLayout(groupsPage);
    groups->setContentsMargins(0, 0, 0, 0);
    groupsGrid = NewGrid("groupsGrid", groupsPage);
    groups->addWidget(Titled(QStringLiteral("Группы шаблонов"), groupsGrid, groupsPage));
    pages->addTab(groupsPage, QStringLiteral("Группы"));

    recommendationMemo = new TrDBMemo(this);
    recommendationMemo->setObjectName(QStringLiteral("recommendationMemo"));
    recommendationMemo->setReadOnly(true);
    recommendationMemo->setFocusPolicy(Qt::ClickFocus);
    recommendationMemo->setTabChangesFocus(true);
    recommendationMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // One line of text, but at least 22 high: a line spacing of 15 gives 23, one of 12 gives 22.
    // Longer texts are read with the scroll bar, which is always shown.
    recommendationMemo->setFixedHeight(qMax(22, recommendationMemo->fontMetrics().lineSpacing() + 8));
    layout->addWidget(recommendationMemo);

    for (TrDBGrid *grid : { rowsGrid, chaptersGrid, columnsGrid, conditionsGrid, secondElementsGrid, groupsGrid })
        AttachGrid(grid);
    // mainGrid() is not created here, so it is missing from the attaching loop above, but it needs
    // the event filter like the others for its focus to be noticed.
    for (TrDBGrid *grid :
         { mainGrid(), rowsGrid, chaptersGrid, columnsGrid, conditionsGrid, secondElementsGrid, groupsGrid })
        grid->installEventFilter(this);

    // Last, because it binds the grids and data sources made above and chooses the first grid to
    // be entered.
    FormCreate();
}

TFormRep::~TFormRep()
{
    // An exception that leaves a destructor ends the program, so closing the data sets is guarded.
    Guarded([this] { FormDestroy(); });
    // The grids and the memo let go of the window's data sources before these go.
    recommendationMemo->SetDataSource(nullptr);
    // The data sources are members and are destroyed before QWidget's destructor deletes the child
    // grids, so a grid still bound would hold a dangling pointer.
    for (TrDBGrid *grid : { rowsGrid, chaptersGrid, columnsGrid, conditionsGrid, secondElementsGrid, groupsGrid })
        grid->SetDataSource(nullptr);
}

// Puts a raised bold header above a grid and returns the panel holding both; the layout makes the
// grid a child of that panel. A grid named "rowsGrid" gives "rowsGridPanel" and "rowsGridHeader",
// so the grid must have its name before the call.
QWidget *TFormRep::Titled(const QString &title, TrDBGrid *grid, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(grid->objectName() + QStringLiteral("Panel"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QLabel(title, box);
    header->setObjectName(grid->objectName() + QStringLiteral("Header"));
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    header->setAlignment(Qt::AlignCenter);
    header->setFrameShape(QFrame::Panel);
    header->setFrameShadow(QFrame::Raised);
    // A label does not fill its background by default; without this the button colour set next
    // would not appear.
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Button);
    header->setContentsMargins(2, 1, 2, 1);
    layout->addWidget(header);
    layout->addWidget(grid, 1);
    return box;
}

// Requires DM1. The data sets belong to the data module and may already be open, so each is opened
// only when it is not.
void TFormRep::FormCreate()
{
    TDM1 &dm = *DM1;
    DataSource()->SetDataSet(dm.Report);
    m_dsChapter->SetDataSet(dm.Chapter);
    m_dsRepCond->SetDataSet(dm.RepCond);
    m_dsCondRep->SetDataSet(dm.CondRep);
    m_dsGroups->SetDataSet(dm.RepGroups);
    if (!dm.RepGroups->Active())
        dm.RepGroups->Open();

    if (!dm.RCType->Active())
        dm.RCType->Open();
    if (!dm.RepCond->Active())
        dm.RepCond->Open();
    // The second elements follow the current condition, so they are opened after the conditions;
    // FormDestroy closes the two in the opposite order.
    if (!dm.CondRep->Active())
        dm.CondRep->Open();

    mainGrid()->SetDataSource(DataSource());
    // The template names fill the list's width; longer ones are read in the memo.
    const int codeName = mainGrid()->FieldColumn(QStringLiteral("CodeName"));
    // A negative number means that the grid has no such column, and then no width is set.
    if (codeName >= 0)
        mainGrid()->SetColumnWidthChars(codeName, 28);
    mainGrid()->horizontalHeader()->setStretchLastSection(true);
    chaptersGrid->SetDataSource(m_dsChapter.get());
    rowsGrid->SetDataSource(dm.DSRow);
    columnsGrid->SetDataSource(dm.DSColumn);
    conditionsGrid->SetDataSource(m_dsRepCond.get());
    secondElementsGrid->SetDataSource(m_dsCondRep.get());
    groupsGrid->SetDataSource(m_dsGroups.get());
    for (TrDBGrid *grid : { rowsGrid, chaptersGrid, columnsGrid }) {
        // The fixed column is drawn by a view of its own inside the grid, found by its name once
        // the column is fixed. The filter goes on the viewport because that is the widget that
        // receives mouse presses.
        grid->SetFixedCols(1);
        // A click into the fixed column enters the grid as a click elsewhere does.
        for (QAbstractItemView *fixed :
            grid->findChildren<QAbstractItemView *>(QStringLiteral("FixedColumns")))
            fixed->viewport()->installEventFilter(this);
    }

    rowsGrid->OnGetCellParams = [this](const QModelIndex &index, QFont &, QColor &background, bool) {
        rowsGridCellParams(rowsGrid, index, background);
    };
    columnsGrid->OnGetCellParams = [this](const QModelIndex &index, QFont &, QColor &background, bool) {
        rowsGridCellParams(columnsGrid, index, background);
    };
    conditionsGrid->OnGetCellParams = [this](const QModelIndex &index, QFont &, QColor &background,
                                     bool) { conditionsGridCellParams(index, background); };
    // A disabled condition is written in red, except on the selected line.
    conditionsGrid->OnDrawColumnCell
        = [this](QPainter *painter, const QRect &rect, const QModelIndex &index, bool selected) {
              // Only an exact "0" counts as disabled. FieldAt gives an empty text for a null value
              // or a row not fetched, and such a cell keeps its usual drawing.
              if (selected || FieldAt(conditionsGrid, index.row(), "ENABLED") != QLatin1String("0"))
                  return;
              TField *field = conditionsGrid->ColumnField(index.column());
              if (!field)
                  return;
              // The whole cell is painted over, so its background has to be worked out again: a
              // condition with CALCULATE "1" keeps its button colour under the red text.
              QColor background = conditionsGrid->palette().color(QPalette::Base);
              conditionsGridCellParams(index, background);
              painter->fillRect(rect, background);
              painter->setPen(QColor(Qt::red));
              painter->setFont(conditionsGrid->font());
              const QString text = field->DataSet()->DisplayTextAt(index.row(), field);
              painter->drawText(
                  rect.adjusted(3, 0, -3, 0), int(field->Alignment() | Qt::AlignVCenter), text);
          };

    pages->setCurrentWidget(structurePage);
    // The first FormActivate thus enters the list of templates.
    m_focused = mainGrid();
}

void TFormRep::FormDestroy()
{
    // The window may outlive the data module, and then there is nothing left to close.
    if (!DM1)
        return;
    DM1->CondRep->Close();
    DM1->RepCond->Close();
    DM1->RCType->Close();
}

// Reads by row number and not from the current record, because the painting callbacks ask about
// every row on the screen. No data set, a closed one, an unknown field or a row not yet fetched
// gives an empty text, so callers need no checks of their own. Trimming lets a padded "1 " equal
// "1".
QString TFormRep::FieldAt(TrDBGrid *grid, int row, const char *fieldName) const
{
    TDataSource *source = grid->DataSource();
    TDataSet *ds = source ? source->DataSet() : nullptr;
    if (!ds || !ds->Active())
        return QString();
    TField *field = ds->FindField(QString::fromLatin1(fieldName));
    if (!field || row < 0 || row >= ds->FetchedCount())
        return QString();
    return ds->ValueAt(row, field).toString().trimmed();
}

// Serves both the rows and the columns grid. The background is changed only for SUMMARY "1";
// otherwise the colour passed in stands.
void TFormRep::rowsGridCellParams(TrDBGrid *grid, const QModelIndex &index, QColor &background)
{
    if (FieldAt(grid, index.row(), "SUMMARY") == QLatin1String("1"))
        background = grid->palette().color(QPalette::Button);
}

void TFormRep::conditionsGridCellParams(const QModelIndex &index, QColor &background)
{
    if (FieldAt(conditionsGrid, index.row(), "CALCULATE") == QLatin1String("1"))
        background = conditionsGrid->palette().color(QPalette::Button);
}

// Decides which of the two handlers a grid gets. The groups grid is not a structure grid and so
// goes with those of the conditions.
bool TFormRep::IsStructureGrid(TrDBGrid *grid) const
{
    return grid == mainGrid() || grid == rowsGrid || grid == chaptersGrid || grid == columnsGrid;
}

// A press in the fixed column arrives at the viewport, whose parent is the "FixedColumns" view and
// whose grandparent is the grid. Giving the grid the focus produces a FocusIn, which comes back
// through this same filter and enters the grid. Events are only observed here: the base class
// decides whether they go on.
bool TFormRep::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->parent()
        && watched->parent()->objectName() == QLatin1String("FixedColumns")) {
        if (auto *grid = qobject_cast<TrDBGrid *>(watched->parent()->parent()))
            grid->setFocus(Qt::MouseFocusReason);
    }
    if (event->type() == QEvent::FocusIn) {
        // Exceptions must not pass through Qt's event delivery, hence the guard around handlers
        // that work with data sets.
        if (auto *grid = qobject_cast<TrDBGrid *>(watched))
            Guarded([&] { EnterGrid(grid); }, this);
    }
    return TFormMDI::eventFilter(watched, event);
}

void TFormRep::EnterGrid(TrDBGrid *grid)
{
    if (IsStructureGrid(grid))
        onStructureGridEntered(grid);
    else
        onConditionsGridEntered(grid);
}

// Makes the grid the target of printing and of the frame's commands, and lets the memo show the
// long text of its current record. The report and the frame may both be missing, so each is
// checked.
void TFormRep::onStructureGridEntered(TrDBGrid *grid)
{
    m_focused = grid;
    if (gridReport())
        gridReport()->SetDBGrid(grid);
    TDataSource *source = grid->DataSource();
    if (TMainFormMDI *frame = Frame()) {
        frame->BindDataSource(source);
        frame->SetActiveGrid(grid);
    }
    // The memo is detached and its field cleared before the new source is set. Otherwise it would
    // look for the previous grid's field, such as TITLE of the columns, in a data set that may not
    // have it.
    recommendationMemo->SetDataSource(nullptr);
    recommendationMemo->SetDataField(QString());
    recommendationMemo->SetDataSource(source);
    const bool columns = source && DM1 && source->DataSet() == DM1->Column;
    recommendationMemo->SetDataField(columns ? QStringLiteral("TITLE") : QStringLiteral("NAME"));
}

// The grids of the conditions' page, and the groups' grid: the frame's commands act on the
// grid's records.
void TFormRep::onConditionsGridEntered(TrDBGrid *grid)
{
    m_focused = grid;
    if (gridReport())
        gridReport()->SetDBGrid(grid);
    TMainFormMDI *frame = Frame();
    if (!frame)
        return;
    frame->SetActiveGrid(grid);
    if (grid == secondElementsGrid) {
        // Without a current condition no second element can be added.
        TDataSet *conditions = DM1->RepCond;
        // A closed or empty table has no condition, and neither has a record whose REPORT is still
        // null. The first two tests must come before the field is read. With a null source the
        // frame's commands have no records to act on.
        const bool noCondition = !conditions->Active() || conditions->IsEmpty()
            || conditions->FieldByName(QStringLiteral("REPORT"))->IsNull();
        frame->BindDataSource(noCondition ? nullptr : grid->DataSource());
    } else {
        frame->BindDataSource(grid->DataSource());
    }
}

// Activating the window need not bring a FocusIn to a grid, so the last grid is entered directly,
// which binds the frame again.
void TFormRep::FormActivate()
{
    TFormMDI::FormActivate();
    TrDBGrid *grid = m_focused ? m_focused : mainGrid();
    EnterGrid(grid);
}

// While another window is active the frame's commands must not reach this window's records.
// m_focused is kept for the next activation.
void TFormRep::FormDeactivate()
{
    TFormMDI::FormDeactivate();
    if (TMainFormMDI *frame = Frame())
        frame->BindDataSource(nullptr);
}
