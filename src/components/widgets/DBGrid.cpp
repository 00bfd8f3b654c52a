/*
 * Shows a data set as a table and keeps two cursors together: currentChanged moves the data set to
 * the row the user enters, and TrGridLink calls FollowDataSet when the data set moves by itself.
 * m_following marks a move in progress, so that one direction does not set off the other. The
 * fixed columns are drawn by m_frozen, a second view laid over the left side with the same model
 * and selection model; SyncFrozenColumns copies order and widths to it, UpdateFrozenGeometry
 * places it. Columns, widths and the header height depend on one another, so changes to the model
 * or its titles go through setModel's connections. The rest covers cell navigation, title clicks
 * and turning edited text into values.
 */
#include "components/widgets/DBGrid.h"

#include "components/widgets/DBGridDelegate.h"
#include "components/widgets/GridIndicator.h"
#include "components/widgets/GridTitles.h"

#include "components/MessageService.h"
#include "components/Guard.h"
#include "components/db/DataLink.h"
#include "components/db/DataSetModel.h"
#include "components/db/DataSource.h"
#include "components/db/DisplayFormat.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QScrollBar>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

#include <cmath>

namespace {
// The overlay that shows the fixed columns; the grid opens editors in it for those columns.
class TrFixedColumnsView : public QTableView
{
public:
    using QTableView::QTableView;
    using QTableView::edit;
    using QTableView::state;
};
} // namespace

// Follows the data set's cursor: when the data set moves (Locate, First, a refresh) the grid's
// current row moves with it.
class TrGridLink : public TDataLink
{
public:
    explicit TrGridLink(TrDBGrid *grid)
        : m_grid(grid)
    {
    }

protected:
    void ActiveChanged() override { Later(); }
    void DataSetChanged() override { Later(); }
    void DataSetScrolled(int) override { Later(); }
    void LayoutChanged() override { Later(); }

private:
    // After the model has seen the same notification.
    void Later()
    {
        // Each notice posts its own call; once the first has moved the grid, the others find the
        // row already current and return. The QPointer covers a grid that is gone by the time the
        // call runs.
        QMetaObject::invokeMethod(m_grid, [g = QPointer<TrDBGrid>(m_grid)] {
            if (g)
                g->FollowDataSet();
        }, Qt::QueuedConnection);
    }

    // Not owned: the grid owns the link.
    TrDBGrid *m_grid;
};

// SetupFrozenView comes last because it connects to the horizontal header; a header set after it
// would be without those connections.
TrDBGrid::TrDBGrid(QWidget *parent)
    : QTableView(parent)
{
    m_delegate = new TrDBGridDelegate(this);
    setItemDelegate(m_delegate);
    setVerticalHeader(new TrGridIndicator(this));
    setHorizontalHeader(new TrGridTitles(this));
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerItem);
    setSelectionBehavior(SelectItems);
    setSelectionMode(SingleSelection);
    setTabKeyNavigation(false); // Tab is handled here: it moves on like Enter
    setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TrDBGrid::HeaderClicked);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { UpdateHeaderHeight(); });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { SyncFrozenColumns(); });
    // The rows have one fixed height, taken from the font, which the overlay copies so that its
    // rows line up with these.
    const int rowHeight = fontMetrics().height() + 4;
    verticalHeader()->setDefaultSectionSize(rowHeight);
    verticalHeader()->setMinimumSectionSize(rowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    SetupFrozenView();
}

// The link is detached while the grid is still whole. A call this may post to the grid is dropped
// by Qt when the object is destroyed.
TrDBGrid::~TrDBGrid()
{
    if (m_link)
        m_link->SetDataSource(nullptr);
}

// Calling it again with the same source keeps the model, and with it the current cell and the
// widths.
void TrDBGrid::SetDataSource(TDataSource *source)
{
    if (source == m_dataSource && m_dataSetModel)
        return;
    m_dataSource = source;
    TDataSetModel *old = m_dataSetModel;
    // The member is cleared before the link is attached, so code that runs in between finds no
    // model instead of the old one.
    m_dataSetModel = nullptr;
    if (!m_link)
        m_link = std::make_unique<TrGridLink>(this);
    m_link->SetDataSource(source);
    if (source) {
        m_dataSetModel = new TDataSetModel(source, this);
        // The model hands its errors over as exception pointers; rethrowing inside Guarded treats
        // them like errors thrown by the grid's own calls.
        m_dataSetModel->OnError = [this](std::exception_ptr error) {
            Guarded([&] { std::rethrow_exception(error); }, this);
        };
        setModel(m_dataSetModel);
        // Connected after setModel has made its own modelReset connections, so on a reset the
        // overlay is synchronised first and the field widths are applied after that.
        connect(m_dataSetModel, &QAbstractItemModel::modelReset, this, [this] {
            ApplyFieldWidths();
            FollowDataSet();
        });
        ApplyFieldWidths();
        FollowDataSet();
    } else {
        setModel(nullptr);
    }
    // Deleted last, when both views have let go of it.
    delete old;
}

TField *TrDBGrid::ColumnField(int column) const
{
    return m_dataSetModel ? m_dataSetModel->FieldAt(column) : nullptr;
}

// Gives -1 without a data set or for a name it does not have; callers test for that.
int TrDBGrid::FieldColumn(const QString &fieldName) const
{
    if (!m_dataSetModel || !m_dataSetModel->DataSet())
        return -1;
    const TField *field = m_dataSetModel->DataSet()->FindField(fieldName);
    return field ? m_dataSetModel->ColumnOfField(field) : -1;
}

TField *TrDBGrid::SelectedField() const
{
    return ColumnField(SelectedColumn());
}

void TrDBGrid::SetSelectedField(const QString &fieldName)
{
    const int column = FieldColumn(fieldName);
    if (column >= 0)
        SetSelectedColumn(column);
}

// A width set through SetColumnWidthChars wins over the field's display width, which is held
// between 1 and 80 characters: a field 255 wide gets 80. This runs on each model reset, so a width
// dragged with the mouse lasts until the next one. The header height is computed last, as titles
// wrap by the final widths.
void TrDBGrid::ApplyFieldWidths()
{
    if (!m_dataSetModel)
        return;
    for (int c = 0; c < m_dataSetModel->columnCount(); ++c) {
        const TField *field = m_dataSetModel->FieldAt(c);
        if (!field)
            continue;
        const auto found = m_widthChars.constFind(field->FieldName().toUpper());
        const int chars = found != m_widthChars.constEnd() ? *found : qBound(1, field->DisplayWidth(), 80);
        setColumnWidth(c, qMax(CharsWidth(chars), TitleWordsWidth(c)));
    }
    SyncFrozenColumns();
    UpdateHeaderHeight();
}

// Measures the words with the header's font and adds the margins on both sides and two pixels.
// Without a title the result is 0, which leaves the choice to the caller's own width.
int TrDBGrid::TitleWordsWidth(int column) const
{
    // A title wraps between its words, so the column is at least as wide as its longest one.
    const QHeaderView *header = horizontalHeader();
    const QFontMetrics metrics(header->font());
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    int widest = 0;
    const QString title = model() ? model()->headerData(column, Qt::Horizontal).toString() : QString();
    for (const QString &word : title.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widest = qMax(widest, metrics.horizontalAdvance(word));
    return widest > 0 ? widest + 2 * margin + 2 : 0;
}

// Widens columns that are too narrow for their title and leaves wider ones as they are.
void TrDBGrid::FitTitleWords()
{
    QAbstractItemModel *m = model();
    if (!m)
        return;
    for (int c = 0; c < m->columnCount(); ++c)
        if (columnWidth(c) < TitleWordsWidth(c))
            setColumnWidth(c, TitleWordsWidth(c));
}

void TrDBGrid::FollowDataSet()
{
    // The cursor of the data set decides the grid's current row.
    TDataSet *ds = m_dataSetModel ? m_dataSetModel->DataSet() : nullptr;
    if (!ds || !ds->Active() || !model() || m_following)
        return;
    const int row = ds->CurrentIndex();
    // The model may not have caught up with the data set yet; a row it does not have is left for a
    // later notice.
    if (row < 0 || row >= model()->rowCount())
        return;
    const QModelIndex current = currentIndex();
    // On the right row already: the column the user is in stays as it is.
    if (current.isValid() && current.row() == row)
        return;
    // Tells currentChanged that this move comes from the data set; otherwise it would ask the data
    // set to move in turn.
    m_following = true;
    int column = current.isValid() ? current.column() : FirstScrollingColumn();
    if (column < 0)
        column = 0;
    setCurrentIndex(model()->index(row, column));
    m_following = false;
}

// The overlay takes no focus, so keys keep going to the grid, and it has no scroll bars of its own
// to show. Fixed sections stop the user from dragging there, while setColumnWidth from code still
// works.
void TrDBGrid::SetupFrozenView()
{
    m_frozen = new TrFixedColumnsView(this);
    m_frozen->setObjectName(QStringLiteral("FixedColumns"));
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->setHorizontalHeader(new TrGridTitles(m_frozen));
    m_frozen->verticalHeader()->hide();
    m_frozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_frozen->horizontalHeader()->setHighlightSections(false);
    m_frozen->horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setHorizontalScrollMode(ScrollPerPixel);
    m_frozen->setVerticalScrollMode(ScrollPerItem);
    m_frozen->setSelectionBehavior(SelectItems);
    m_frozen->setSelectionMode(SingleSelection);
    m_frozen->setWordWrap(false);
    // A delegate of its own: a view warns about the editors of another view.
    m_frozen->setItemDelegate(new TrDBGridDelegate(this));
    m_frozen->setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
    m_frozen->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
    m_frozen->viewport()->installEventFilter(this);
    m_frozen->hide();
    viewport()->stackUnder(m_frozen);
    // Each bar drives the other, so the wheel works over both parts. The loop ends by itself:
    // setting a bar to the value it already has emits nothing.
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int newSize) {
                // m_frozenCols counts places on screen, hence the visual index; the width itself
                // is set by the logical one, which both views share through the model.
                if (horizontalHeader()->visualIndex(logical) < m_frozenCols) {
                    m_frozen->setColumnWidth(logical, newSize);
                    UpdateFrozenGeometry();
                }
            });
    connect(m_frozen->horizontalHeader(), &QHeaderView::sectionClicked, this, &TrDBGrid::HeaderClicked);
}

// The order matters: setting a model gives a view a new selection model, so the shared one is
// handed over after both views have their model. With it, a cell made current in the overlay is
// current in the grid too, and currentChanged runs as usual.
void TrDBGrid::setModel(QAbstractItemModel *newModel)
{
    QTableView::setModel(newModel);
    m_frozen->setModel(newModel);
    m_frozen->setSelectionModel(selectionModel());
    if (newModel) {
        connect(newModel, &QAbstractItemModel::modelReset, this, [this] { SyncFrozenColumns(); });
        connect(newModel, &QAbstractItemModel::columnsInserted, this, [this] { SyncFrozenColumns(); });
        connect(newModel, &QAbstractItemModel::columnsRemoved, this, [this] { SyncFrozenColumns(); });
        // A new title may have a longer word or wrap into more lines, so widths are refitted
        // before the height is computed.
        connect(newModel, &QAbstractItemModel::headerDataChanged, this, [this] {
            FitTitleWords();
            UpdateTitleButtons();
            UpdateHeaderHeight();
        });
        connect(newModel, &QAbstractItemModel::modelReset, this, [this] { UpdateHeaderHeight(); });
    }
    FitTitleWords();
    SyncFrozenColumns();
    UpdateTitleButtons();
    UpdateHeaderHeight();
}

// Carries out a pending layout and updates the scroll ranges first; scrollTo would otherwise work
// with the ranges of the old layout.
void TrDBGrid::ScrollIntoSight(const QModelIndex &index)
{
    executeDelayedItemsLayout();
    updateGeometries();
    scrollTo(index);
}

// The header is as high as the highest wrapped title among the visible columns, from one line up
// to five. With a line of 16 pixels and a margin of 4, a title of two lines gives 32 + 8 = 40.
void TrDBGrid::UpdateHeaderHeight()
{
    QAbstractItemModel *m = model();
    const QFontMetrics metrics(horizontalHeader()->font());
    const int margin = horizontalHeader()->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader());
    const int lineHeight = metrics.height();
    int height = lineHeight;
    if (m) {
        for (int c = 0; c < m->columnCount(); ++c) {
            if (isColumnHidden(c))
                continue;
            const QString title = m->headerData(c, Qt::Horizontal).toString();
            // At least 10 pixels, since a very narrow column would leave a zero or negative width
            // to wrap in.
            const int width = qMax(columnWidth(c) - 2 * margin, 10);
            const QRect bound = metrics.boundingRect(QRect(0, 0, width, lineHeight * 10),
                                                     Qt::AlignCenter | Qt::TextWordWrap, title);
            height = qMax(height, qMin(bound.height(), lineHeight * 5));
        }
    }
    const int total = height + 2 * margin;
    // Setting the height lays the grid out again, which leads back to the overlay's geometry, so
    // an unchanged height is not set.
    if (horizontalHeader()->height() != total || horizontalHeader()->minimumHeight() != total) {
        horizontalHeader()->setFixedHeight(total);
        m_frozen->horizontalHeader()->setFixedHeight(total);
        UpdateFrozenGeometry();
    }
}

void TrDBGrid::SetFixedCols(int count)
{
    m_fixedCols = qMax(0, count);
    SyncFrozenColumns();
}

// Copies the grid's column order, hidden state and widths to the overlay and hides there what is
// not fixed. m_frozenCols is the number in force, which may be lower than the m_fixedCols asked
// for. Call it after a change to the columns that the connected signals do not report.
void TrDBGrid::SyncFrozenColumns()
{
    QAbstractItemModel *m = model();
    const int columns = m ? m->columnCount() : 0;
    const int fixed = FrozenCount();
    m_frozenCols = fixed;
    if (fixed == 0) {
        m_frozen->hide();
        return;
    }
    // The fixed columns are the first ones on screen: the user may have moved columns, so the
    // overlay follows the grid's visual order, not the model's.
    QHeaderView *header = horizontalHeader();
    QHeaderView *frozenHeader = m_frozen->horizontalHeader();
    // Going from left to right, the places before this one are already right, so a section moves
    // leftward and does not disturb them. For a grid order of 2, 0, 1 and an overlay at 0, 1, 2,
    // moving section 2 to the front settles the rest.
    for (int visual = 0; visual < columns; ++visual) {
        const int logical = header->logicalIndex(visual);
        const int from = frozenHeader->visualIndex(logical);
        if (from != visual)
            frozenHeader->moveSection(from, visual);
        const bool isFixed = visual < fixed;
        m_frozen->setColumnHidden(logical, !isFixed || isColumnHidden(logical));
        if (isFixed)
            m_frozen->setColumnWidth(logical, columnWidth(logical));
    }
    m_frozen->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    m_frozen->verticalHeader()->setMinimumSectionSize(verticalHeader()->minimumSectionSize());
    m_frozen->setFont(font());
    m_frozen->show();
    UpdateFrozenGeometry();
}

// Counts columns from the left until their widths pass two thirds of the viewport. With 600 pixels
// the room is 400: of three columns of 150 the third would reach 450, so two stay fixed. A hidden
// column counts but takes no width.
int TrDBGrid::FrozenCount() const
{
    // The fixed columns stay in place only while they leave room for the others: in a window
    // narrower than they are, the user could never scroll to a figure, so they scroll too.
    if (!model() || m_fixedCols == 0)
        return 0;
    const int columns = qMin(m_fixedCols, model()->columnCount());
    const int room = viewport()->width() * 2 / 3;
    int width = 0;
    for (int visual = 0; visual < columns; ++visual) {
        const int logical = horizontalHeader()->logicalIndex(visual);
        if (!isColumnHidden(logical))
            width += columnWidth(logical);
        if (width > room)
            return visual;
    }
    return columns;
}

// Adds up the columns fixed at present, by m_frozenCols and not by a new FrozenCount, so it
// matches what the overlay shows. The qMin covers a model that has lost columns since the last
// synchronisation.
int TrDBGrid::FrozenWidth() const
{
    int width = 0;
    const int columns = model() ? qMin(m_frozenCols, model()->columnCount()) : 0;
    for (int visual = 0; visual < columns; ++visual) {
        const int logical = horizontalHeader()->logicalIndex(visual);
        if (!isColumnHidden(logical))
            width += columnWidth(logical);
    }
    return width;
}

// Returns a logical index: the first visible column to the right of the fixed ones or, when there
// is none, the first visible column at all. -1 means there is nothing to show.
int TrDBGrid::FirstScrollingColumn() const
{
    if (!model())
        return -1;
    const QHeaderView *header = horizontalHeader();
    const int columns = model()->columnCount();
    for (int visual = m_frozenCols; visual < columns; ++visual)
        if (!isColumnHidden(header->logicalIndex(visual)))
            return header->logicalIndex(visual);
    for (int visual = 0; visual < columns; ++visual)
        if (!isColumnHidden(header->logicalIndex(visual)))
            return header->logicalIndex(visual);
    return -1;
}

void TrDBGrid::UpdateFrozenGeometry()
{
    // A new viewport width or column width can change how many columns fit. SyncFrozenColumns
    // stores the new count before it calls back here, so the second pass finds both equal and goes
    // on.
    if (m_fixedCols > 0 && FrozenCount() != m_frozenCols) {
        SyncFrozenColumns();
        return;
    }
    if (!m_frozen->isVisible() && m_frozenCols == 0)
        return;
    m_frozen->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    // Starts to the right of the row indicator and reaches from the top of the header to the
    // bottom of the viewport, covering the grid's own copy of these columns.
    m_frozen->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), FrozenWidth(),
                          viewport()->height() + horizontalHeader()->height());
    m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void TrDBGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    UpdateFrozenGeometry();
}

// The base class can lay itself out while the constructor is still running, before the overlay
// exists.
void TrDBGrid::updateGeometries()
{
    QTableView::updateGeometries();
    if (m_frozen)
        UpdateFrozenGeometry();
}

void TrDBGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // A fixed column is always visible; scrolling to it would push the others away.
    if (index.isValid() && index.column() < m_frozenCols) {
        // The row still has to come into sight, so a cell of the same row in the first scrolling
        // column stands in for the fixed one.
        QModelIndex sameRow = model()->index(index.row(), qMax(FirstScrollingColumn(), 0));
        QTableView::scrollTo(sameRow, hint);
        if (sameRow.column() >= m_frozenCols)
            KeepClearOfFixedColumns(sameRow);
        return;
    }
    QTableView::scrollTo(index, hint);
    if (index.isValid() && m_frozenCols > 0)
        KeepClearOfFixedColumns(index);
}

void TrDBGrid::KeepClearOfFixedColumns(const QModelIndex &index)
{
    // A scrolling cell wider than the room left (the grid before its first layout) is put at
    // the viewport's left edge: it would begin beneath the fixed columns.
    const int left = visualRect(index).left();
    const int frozen = FrozenWidth();
    // The horizontal bar counts pixels here (ScrollPerPixel), so the difference can be added
    // directly. With fixed columns 200 wide and a cell at 150, the value drops by 50 and the cell
    // moves right to 200.
    if (left < frozen)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + left - frozen);
}

// To Qt a cell beneath the overlay is within the viewport and so needs no scrolling. Moving left
// is where the cursor runs into such cells, so the grid scrolls them out here.
QModelIndex TrDBGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    QModelIndex current = QTableView::moveCursor(cursorAction, modifiers);
    if (cursorAction == MoveLeft && current.isValid() && current.column() >= m_frozenCols) {
        const int left = visualRect(current).left();
        const int frozen = FrozenWidth();
        if (left < frozen)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + left - frozen);
    }
    return current;
}

// A change of column alone does not touch the data set. When the row changes, the data set is
// asked to move, and its answer decides where the grid ends up.
void TrDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (!m_following && m_dataSetModel && current.isValid() && (!previous.isValid() || current.row() != previous.row())) {
        TDataSet *ds = m_dataSetModel->DataSet();
        if (ds && ds->Active() && ds->CurrentIndex() != current.row()) {
            // Set during the move as well, because the data set may reset the model on the way;
            // FollowDataSet would then act on a position that is not final.
            m_following = true;
            // Leaving a row posts it, as the data set does on every move.
            Guarded([&] { ds->SetRecNo(current.row() + 1); }, this);
            m_following = false;
            // The move was refused (a post failed), or posting re-read the data set in its own
            // order and the cursor landed elsewhere: the grid goes to the record.
            if (ds->CurrentIndex() != current.row()) {
                FollowDataSet();
                // Tells keyPressEvent that the cursor is not where the key sent it.
                m_followedInMove = true;
            }
        }
    }
    // The row indicator and the overlay are widgets of their own and are repainted separately from
    // the grid.
    verticalHeader()->viewport()->update();
    if (m_frozen)
        m_frozen->viewport()->update();
    // Invalid indexes have row and column -1, so gaining or losing the current cell counts as a
    // change as well.
    if (current.row() != previous.row() || current.column() != previous.column())
        emit CurrentCellChanged(current);
}

// CurrentChanged is left to the grid because Qt passes it on ordinary cursor moves, which must not
// reach the overlay's editor. The cast holds because SetupFrozenView creates m_frozen as a
// TrFixedColumnsView.
bool TrDBGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (index.isValid() && index.column() < m_frozenCols && m_frozen->isVisible() && trigger != NoEditTriggers
        && trigger != CurrentChanged) {
        // Fixed cells are edited in the overlay, where they are visible.
        return static_cast<TrFixedColumnsView *>(m_frozen)->edit(index, trigger, event);
    }
    return QTableView::edit(index, trigger, event);
}

// The number is kept under the field's name in upper case, so ApplyFieldWidths finds it again
// after a reset, whatever the column's position. The longest word of the title can still make the
// column wider than asked. Without a field the width is set but not remembered.
void TrDBGrid::SetColumnWidthChars(int column, int chars)
{
    if (const TField *field = ColumnField(column))
        m_widthChars.insert(field->FieldName().toUpper(), chars);
    setColumnWidth(column, qMax(CharsWidth(chars), TitleWordsWidth(column)));
    if (column < m_frozenCols) {
        m_frozen->setColumnWidth(column, columnWidth(column));
        UpdateFrozenGeometry();
    }
}

// The digit 0 is the measure: 10 characters at 7 pixels a digit give 70 + 7 = 77. Zero or a
// negative number counts as one character.
int TrDBGrid::CharsWidth(int chars) const
{
    // The cell's text margins on both sides and the grid line.
    return fontMetrics().horizontalAdvance(QString(qMax(chars, 1), QLatin1Char('0'))) + 7;
}

int TrDBGrid::SelectedColumn() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : -1;
}

// Keeps the current row, or takes the first one if there is none yet; without rows there is no
// cell to select and the call does nothing.
void TrDBGrid::SetSelectedColumn(int column)
{
    if (!model() || column < 0 || column >= model()->columnCount())
        return;
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    if (model()->rowCount() == 0)
        return;
    setCurrentIndex(model()->index(row, column));
}

// Steps to the next or previous visible cell and wraps between rows, coming back to the first
// scrolling column and not to the fixed ones. With five columns, two of them fixed, forward from
// row 0, column 4 leads to row 1, column 2, and back again. False means there is no cell to go to.
// Entering another row goes through currentChanged, so it moves the data set too.
bool TrDBGrid::MoveOn(bool forward)
{
    QAbstractItemModel *m = model();
    if (!m || m->rowCount() == 0)
        return false;
    QModelIndex current = currentIndex();
    if (!current.isValid()) {
        setCurrentIndex(m->index(0, qMax(FirstScrollingColumn(), 0)));
        return true;
    }
    int row = current.row();
    int column = current.column();
    const int columns = m->columnCount();
    const int firstColumn = qMax(FirstScrollingColumn(), 0);
    // The limit ends the search when the columns are hidden and no step can succeed.
    for (int step = 0; step < columns * 2; ++step) {
        if (forward) {
            ++column;
            if (column >= columns) {
                if (row + 1 >= m->rowCount())
                    return false; // the last cell: stay there
                ++row;
                column = firstColumn;
            }
        } else {
            --column;
            if (column < firstColumn) {
                if (row == 0)
                    return false;
                --row;
                column = columns - 1;
            }
        }
        if (!isColumnHidden(column))
            break;
    }
    setCurrentIndex(m->index(row, column));
    return true;
}

// Qt asks here before it passes Tab to keyPressEvent, and true ends the key. With Tab navigation
// switched off, the base class gives the focus to the neighbouring control.
bool TrDBGrid::focusNextPrevChild(bool next)
{
    // The grid itself has the focus (no editor open): Tab and Shift+Tab move between cells as
    // they do while editing; at the last cell the focus moves on to the next control.
    if (hasFocus() && state() != EditingState && MoveOn(next))
        return true;
    return QTableView::focusNextPrevChild(next);
}

bool TrDBGrid::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        // A cell for which the model has a tooltip of its own is left to the base class; here the
        // tip shows text that does not fit into the cell.
        if (index.isValid() && !index.data(Qt::ToolTipRole).isValid()) {
            const QRect rect = visualRect(index);
            const QString text = CutText(index);
            if (!text.isEmpty()) {
                // Given the cell's rectangle, Qt takes the tip away as soon as the mouse leaves
                // the cell.
                QToolTip::showText(help->globalPos(), text, viewport(), rect);
                return true;
            }
            QToolTip::hideText();
            event->ignore();
            return true;
        }
    }
    return QTableView::viewportEvent(event);
}

// OnKeyDown sees a key first, unless a cell is being edited, and keeps it from the grid by
// returning true. Enter and Tab are accepted even when MoveOn finds no further cell. With other
// modifiers, such as Ctrl+Enter, they go on to the base class.
void TrDBGrid::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (state() != EditingState && OnKeyDown && OnKeyDown(event))
        return;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
        MoveOn(true);
        event->accept();
        return;
    }
    if (key == Qt::Key_Tab && mods == Qt::NoModifier) {
        MoveOn(true);
        event->accept();
        return;
    }
    if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && mods == Qt::ShiftModifier)) {
        MoveOn(false);
        event->accept();
        return;
    }
    if (key == Qt::Key_Delete && mods == Qt::NoModifier && state() != EditingState) {
        // Delete empties the current cell where it can be edited.
        const QModelIndex current = currentIndex();
        if (current.isValid() && (model()->flags(current) & Qt::ItemIsEditable)
            && !current.data(Qt::EditRole).isNull()) {
            // An empty QVariant, not an empty string: the cell is to hold no value. A cell that is
            // null already is not written, so Delete there does not start an edit.
            Guarded([&] { model()->setData(current, QVariant(), Qt::EditRole); }, this);
            event->accept();
            return;
        }
    }
    // Cleared first, so that what is found below was set during this very key press.
    m_followedInMove = false;
    QTableView::keyPressEvent(event);
    // The view selects the cell it moved to after the move is done; when the cursor followed
    // the record elsewhere meanwhile, the highlight goes with the cursor.
    if (m_followedInMove) {
        m_followedInMove = false;
        const QModelIndex current = currentIndex();
        if (current.isValid() && selectionModel()) {
            QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
            if (selectionBehavior() == SelectRows)
                flags |= QItemSelectionModel::Rows;
            selectionModel()->select(current, flags);
        }
    }
}

// The base handler is not called, so the cell becomes current and the editor opens from here. The
// index is compared with the current one again after the signal, because the move to the row may
// have been refused or a handler may have moved on.
void TrDBGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index != currentIndex())
        setCurrentIndex(index);
    emit DblClick();
    // A double click that a handler has not used opens the cell for editing, as a grid does.
    if (state() != EditingState && index.isValid() && index == currentIndex()
        && (editTriggers() & DoubleClicked) && (model()->flags(index) & Qt::ItemIsEditable)
        && receivers(SIGNAL(DblClick())) == 0)
        edit(index, DoubleClicked, event);
}

// The press goes on to the overlay, which makes the cell current through the shared selection
// model, while the focus is given to the grid because the overlay takes none. A double click is
// reported as the grid's own and stops here.
bool TrDBGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (m_frozen && watched == m_frozen->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = m_frozen->indexAt(mouse->position().toPoint());
        if (index.isValid())
            setCurrentIndex(index);
        emit DblClick();
        return true;
    }
    if (m_frozen && watched == m_frozen->viewport() && event->type() == QEvent::MouseButtonPress)
        setFocus(Qt::MouseFocusReason);
    return QTableView::eventFilter(watched, event);
}

// Without OnCheckButton, or when it says no, a title does not act as a button. The marker is read
// again at the end, since the handlers may have changed what OnGetBtnParams answers.
void TrDBGrid::HeaderClicked(int section)
{
    if (!OnCheckButton || !OnCheckButton(section))
        return;
    if (OnTitleBtnClick)
        OnTitleBtnClick(section);
    emit TitleBtnClick(section);
    UpdateTitleButtons();
}

// One marker at most: the first column for which OnGetBtnParams is true. Both headers get it, as a
// fixed column's title is seen in the overlay. With -1 the indicator is hidden.
void TrDBGrid::UpdateTitleButtons()
{
    QHeaderView *header = horizontalHeader();
    int marker = -1;
    if (OnGetBtnParams && model()) {
        for (int c = 0; c < model()->columnCount(); ++c)
            if (OnGetBtnParams(c)) {
                marker = c;
                break;
            }
    }
    // The marker is the down arrow; Qt's header draws it for the ascending order.
    for (QHeaderView *h : {header, m_frozen->horizontalHeader()}) {
        h->setSortIndicatorShown(marker >= 0);
        h->setSortIndicator(marker, Qt::AscendingOrder);
    }
}

QString TrDBGrid::NotANumberText(const QString &text)
{
    return QStringLiteral("\"%1\" не является числом. Введите число, например 1234,56.").arg(text.trimmed());
}

// OnIsNumericColumn replaces the default rule completely when it is set.
bool TrDBGrid::IsNumericColumn(int column) const
{
    if (OnIsNumericColumn)
        return OnIsNumericColumn(column);
    return DefaultIsNumericColumn(column);
}

// Turns the text of an editor into the value to store. On false a message has been shown and value
// is untouched, so the caller must not store it. An emptied text column stores an empty string, an
// emptied numeric one a null value.
bool TrDBGrid::AcceptEditText(const QModelIndex &index, const QString &text, QVariant &value) const
{
    if (!IsNumericColumn(index.column())) {
        value = text;
        return true;
    }
    if (text.trimmed().isEmpty()) {
        value = QVariant(); // an emptied cell holds no figure
        return true;
    }
    double number = 0;
    if (!TryStrToFloat(text, number)) {
        TMessageService::ShowMessageBox(NotANumberText(text), QMessageBox::Warning);
        return false;
    }
    // A longer number would be rounded silently when it is stored.
    if (SignificantDigits(text) > MaxSignificantDigits) {
        TMessageService::ShowMessageBox(TooManyDigitsText(text), QMessageBox::Warning);
        return false;
    }
    value = number;
    return true;
}

// An editor can be open in either view, depending on where edit sent it; both views share one
// current index, so each is asked for the widget at its own.
QWidget *TrDBGrid::OpenEditor() const
{
    if (state() == EditingState)
        if (QWidget *editor = indexWidget(currentIndex()))
            return editor;
    if (m_frozen && static_cast<TrFixedColumnsView *>(m_frozen)->state() == EditingState)
        if (QWidget *editor = m_frozen->indexWidget(m_frozen->currentIndex()))
            return editor;
    return nullptr;
}

bool TrDBGrid::EditorChanged() const
{
    QWidget *editor = OpenEditor();
    return editor && m_delegate->Changed(editor);
}

// True when nothing is open or the text was accepted, false when the delegate refused it. The
// focus returns to the grid in both cases.
bool TrDBGrid::CommitEditor()
{
    QWidget *editor = OpenEditor();
    if (!editor)
        return true;
    // The editor's parent viewport tells which view opened it. Each view has a delegate of its
    // own, and the editor has to be closed by the one it belongs to.
    auto *delegate = qobject_cast<TrDBGridDelegate *>(editor->parentWidget() == viewport()
            ? itemDelegate() : m_frozen->itemDelegate());
    if (!delegate)
        return true;
    const bool accepted = delegate->CommitAndClose(editor);
    setFocus();
    return accepted;
}

// The text an editor starts with: a number with its full digits instead of the display format,
// nothing for a null. A value in a numeric column that does not convert is shown as it is.
QString TrDBGrid::EditText(const QModelIndex &index) const
{
    const QVariant v = index.data(Qt::EditRole);
    if (IsNumericColumn(index.column())) {
        if (v.isNull() || !v.isValid())
            return QString();
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (ok)
            return NumberEditText(d);
    }
    return v.toString();
}

QString TrDBGrid::ShownText(const QModelIndex &index) const
{
    return m_delegate->ShownText(index, visualRect(index));
}

QString TrDBGrid::CutText(const QModelIndex &index) const
{
    return m_delegate->CutText(index, visualRect(index));
}

// Works out how many decimals the value needs to show MaxSignificantDigits digits, then drops the
// trailing zeros. 1234.5 has four integer digits, so the rest go to decimals and "1234.5" remains,
// written with the decimal sign of DefaultFormatLocale.
QString TrDBGrid::NumberEditText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // Every significant digit, in fixed notation: 1e+15 would be read back by nobody.
    const double magnitude = std::fabs(value);
    // Zero and fractions are taken as one integer digit, which also keeps log10 away from zero.
    const int intDigits = magnitude < 1 ? 1 : int(std::floor(std::log10(magnitude))) + 1;
    // Zeros after the point are not significant and earn extra decimals: for 0.05 the logarithm
    // rounds down to -2, which gives one such zero.
    const int leadingZeros = magnitude > 0 && magnitude < 1 ? -int(std::floor(std::log10(magnitude))) - 1 : 0;
    const int decimals = qBound(0, MaxSignificantDigits - intDigits + leadingZeros, 40);
    QString text = QString::number(value, 'f', decimals);
    // Without a point the zeros belong to the number: 1000 must not shrink to 1.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A negative value that rounds to nothing would otherwise keep its sign.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text.replace(QLatin1Char('.'), DefaultFormatLocale().decimalPoint());
}

// Zeros in front of the number and at the end of the fraction do not count, those at the end of an
// integer do: "0,0500" has 1 digit, "10,05" has 4, "100" has 3 and "1,50e3" has 2.
int TrDBGrid::SignificantDigits(const QString &text)
{
    // Digits before an exponent; a separator of either kind splits integer and fraction.
    bool fraction = false;
    QString integerPart, fractionPart;
    for (const QChar c : text) {
        if (c == QLatin1Char('e') || c == QLatin1Char('E'))
            break;
        if (c == QLatin1Char('.') || c == QLatin1Char(','))
            fraction = true;
        else if (c.isDigit())
            (fraction ? fractionPart : integerPart).append(c);
    }
    while (integerPart.startsWith(QLatin1Char('0')))
        integerPart.remove(0, 1);
    while (fractionPart.endsWith(QLatin1Char('0')))
        fractionPart.chop(1);
    // With no integer digits left, zeros after the separator just place the number; behind an
    // integer part, as in "10,05", they are digits of it.
    if (integerPart.isEmpty())
        while (fractionPart.startsWith(QLatin1Char('0')))
            fractionPart.remove(0, 1);
    return int(integerPart.size() + fractionPart.size());
}

QString TrDBGrid::TooManyDigitsText(const QString &text)
{
    return QStringLiteral("Число \"%1\" не может быть сохранено точно: допускается не более %2 значащих цифр.")
        .arg(text.trimmed())
        .arg(MaxSignificantDigits);
}

// The field's type decides where there is a field. For a column without one, the value in the
// current row decides, or in the first row when no cell is current; an empty value there counts as
// not numeric.
bool TrDBGrid::DefaultIsNumericColumn(int column) const
{
    if (const TField *field = ColumnField(column)) {
        switch (field->DataType()) {
        case ftFloat:
        case ftInteger:
        case ftSmallint:
        case ftLargeint:
            return true;
        default:
            return false;
        }
    }
    if (!model() || model()->rowCount() == 0)
        return false;
    const QModelIndex index = currentIndex().isValid() ? model()->index(currentIndex().row(), column)
                                                        : model()->index(0, column);
    switch (index.data(Qt::EditRole).typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return true;
    default:
        return false;
    }
}
