#pragma once

// The suite's data grid on QTableView: column titles that act as buttons (with a sort marker),
// per-cell colour and font callbacks, a drawing hook run after a cell is painted, fixed
// (non-scrolling) columns on the left, and keyboard entry that suits typing figures: Enter and
// Tab move on to the next cell, a typed key replaces the cell's text, and a value that is not a
// number in a numeric column is refused with a message, leaving the cell and the data unchanged.
//
// The grid works on any item model; SetDataSource() binds it to a data source of the data layer
// through that layer's item model, and the field helpers then answer by field. All callbacks run
// on the GUI thread while the grid paints or handles input; a callback must not delete the grid.

#include <QTableView>

#include <QHash>

#include <functional>
#include <memory>

class QPainter;
class TDataSource;
class TDataSetModel;
class TField;
class TrDBGridDelegate;
class TrGridLink;

class TrDBGrid : public QTableView
{
    Q_OBJECT

public:
    explicit TrDBGrid(QWidget *parent = nullptr);
    ~TrDBGrid() override;

    // Binds the grid to a data source (none unbinds). The grid owns the item model it creates
    // for it; the data source stays the caller's.
    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const { return m_dataSource; }
    TDataSetModel *DataSetModel() const { return m_dataSetModel; }

    // The field shown in a grid column, or null (no data source, or column out of range).
    TField *ColumnField(int column) const;
    // The grid column that shows a field (by name, case-insensitive), or -1.
    int FieldColumn(const QString &fieldName) const;
    // The field of the current column, as the cursor stands.
    TField *SelectedField() const;
    void SetSelectedField(const QString &fieldName);

    void setModel(QAbstractItemModel *model) override;
    // Scrolls a cell into sight at once, also just after the model changed (the scroll bars'
    // range is otherwise laid out later and would hold the grid where it was).
    void ScrollIntoSight(const QModelIndex &index);

    // Fixed columns stay in place on the left while the others scroll.
    int FixedCols() const { return m_fixedCols; }
    void SetFixedCols(int count);

    // Sets a column's width to that of a run of "0" characters in the grid's font, with the
    // cell's margins. With a data source the width stays with the column's field when the model
    // is rebuilt (a filter or refresh); other fields get their display width.
    void SetColumnWidthChars(int column, int chars);
    int CharsWidth(int chars) const;

    // The current column (-1 when there is no current cell) and moving the cursor to a cell.
    int SelectedColumn() const;
    void SetSelectedColumn(int column);

    // Moves the cursor to the next cell (forward) or the previous one, wrapping to the first
    // scrolling column of the next row (the last of the previous row). False at the last (or
    // first) cell, where the cursor stays.
    bool MoveOn(bool forward);

    // Whether a value typed into a column must be a number. Default: the bound field is a
    // floating-point or integer field; without a data source, the edit value is a number.
    bool IsNumericColumn(int column) const;

    // Whether a cell editor is open.
    bool IsEditing() const { return state() == EditingState; }
    // Whether the open cell editor holds a text not yet taken into its cell.
    bool EditorChanged() const;
    // Takes the open cell editor's text into its cell, as Enter does but without moving on;
    // false when the text was refused (the user was told, the cell is unchanged). True when
    // no editor is open.
    bool CommitEditor();

    // Re-reads the title button states and the sort marker (after the data set's order changed).
    void UpdateTitleButtons();

    // Background and font of a cell before it is drawn; highlight is true for the current cell.
    std::function<void(const QModelIndex &index, QFont &font, QColor &background, bool highlight)>
        OnGetCellParams;
    // Drawing after the grid has drawn a cell; the painter is clipped to the cell.
    std::function<void(QPainter *painter, const QRect &rect, const QModelIndex &index, bool selected)>
        OnDrawColumnCell;
    // Whether the title of a column acts as a button. Without a handler no title does.
    std::function<bool(int column)> OnCheckButton;
    // A title button was clicked.
    std::function<void(int column)> OnTitleBtnClick;
    // Whether a column's title shows the sort marker.
    std::function<bool(int column)> OnGetBtnParams;
    // A key pressed while no cell editor is open; return true when handled.
    std::function<bool(QKeyEvent *event)> OnKeyDown;
    // Replaces the default numeric-column rule.
    std::function<bool(int column)> OnIsNumericColumn;

    // The text shown when a typed value is refused; %1 is the value.
    static QString NotANumberText(const QString &text);
    // The text shown when a typed number has more significant digits than can be kept.
    static QString TooManyDigitsText(const QString &text);

    // Used by the delegate: offers a typed text for a cell. Returns false (after telling the
    // user) when the text is not acceptable there, and then nothing is written.
    bool AcceptEditText(const QModelIndex &index, const QString &text, QVariant &value) const;
    // The text an editor starts with for a cell: a number with the grid's decimal comma and
    // every significant digit, never in exponent form.
    QString EditText(const QModelIndex &index) const;
    // The text a cell shows at its present width: its display text, or "###" for a figure too
    // wide for the column.
    QString ShownText(const QModelIndex &index) const;
    // The whole text of a cell that does not fit (its tool tip), empty when it fits.
    QString CutText(const QModelIndex &index) const;
    // A number as the editor shows it (see EditText).
    static QString NumberEditText(double value);
    // The most significant digits a typed number may have: a double keeps no more exactly.
    static constexpr int MaxSignificantDigits = 15;
    // The significant digits of a typed number (leading zeros and trailing zeros of the
    // fraction do not count).
    static int SignificantDigits(const QString &text);

signals:
    void DblClick();
    // The cursor moved to another cell (or the grid lost its current cell).
    void CurrentCellChanged(const QModelIndex &current);
    void TitleBtnClick(int column);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Tab moves between cells also while no cell is being edited.
    bool focusNextPrevChild(bool next) override;
    // A cell or title whose text does not fit shows the whole text as a tool tip.
    bool viewportEvent(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TrDBGridDelegate;
    friend class TrGridLink;
    void FollowDataSet();
    void ApplyFieldWidths();
    // Long titles wrap onto up to five lines; the title row grows to hold them.
    void UpdateHeaderHeight();
    // The width that shows the longest word of a column's title whole, and every column widened
    // to it.
    int TitleWordsWidth(int column) const;
    void FitTitleWords();
    void SetupFrozenView();
    void UpdateFrozenGeometry();
    void SyncFrozenColumns();
    void HeaderClicked(int section);
    int FrozenWidth() const;
    // How many of the fixed columns the overlay holds at the grid's present width.
    int FrozenCount() const;
    void KeepClearOfFixedColumns(const QModelIndex &index);
    int FirstScrollingColumn() const;
    bool DefaultIsNumericColumn(int column) const;
    // The open cell editor of the grid or of its fixed columns, or null.
    QWidget *OpenEditor() const;

    TDataSource *m_dataSource = nullptr;
    TDataSetModel *m_dataSetModel = nullptr;
    std::unique_ptr<TrGridLink> m_link;
    QHash<QString, int> m_widthChars; // by upper-case field name
    bool m_following = false;
    bool m_followedInMove = false; // the cursor followed the record while the view moved
    TrDBGridDelegate *m_delegate = nullptr;
    QTableView *m_frozen = nullptr;
    int m_fixedCols = 0;
    int m_frozenCols = 0; // the fixed columns that stay in place (FrozenCount when last laid out)
};
