/*
 * Shows the figures of one report entry or consolidation in a grid over the data module's shared
 * work table, filtered to one DataID. Construction reads branch, period, unit and template, sets
 * up the fields from the template and then attaches the grid. A typed figure goes from the cell
 * editor to a posted record and the update cache, then to the work table, and on a confirmed close
 * to the stored report. Modified means something is unsaved, PendingUpdates that the cache is not
 * applied yet, and UnsavedCells is a copy for re-entry after a lost connection.
 */
#include "reports/FormRepData.h"

#include "reports/DialogCellHistory.h"
#include "reports/RepDataCommands.h"

#include "components/Guard.h"
#include "components/MessageService.h"
#include "components/Resources.h"
#include "components/db/DBUtils.h"
#include "components/db/DataSet.h"
#include "components/db/DataSource.h"
#include "components/db/Database.h"
#include "components/db/StoredProc.h"
#include "components/db/Table.h"
#include "components/widgets/DBGrid.h"
#include "components/widgets/DBMemo.h"
#include "frame/MainFormMDI.h"
#include "model/DM1.h"
#include "model/ReportOperations.h"
#include "model/RowTitles.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QLabel>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace {
// The work table's figures are COL1 to COL25. SUMMARY holds one character per column, so position
// n - 1 belongs to COLn.
constexpr int ValueColumns = 25;
// Used only where a template column's FORMAT is null; one that is present but empty is passed on
// as it is.
const QString DefaultColumnFormat = QStringLiteral("#,##0.##");

// Set by the constructor; cleared when construction fails, when a close is accepted and in the
// destructor. A closed window is freed later, so a newer one may already be registered when the
// old one goes; hence the comparisons with this.
TFormRepData *g_instance = nullptr;

// Flags are stored as text: "1" counts as set, also with blanks around it, while any other text or
// a missing field counts as not set.
bool FlagIsTrue(const TField *field)
{
    return field && field->AsString().trimmed() == QLatin1String("1");
}

QString ColName(int n)
{
    return QStringLiteral("COL") + QString::number(n);
}

// Puts the data module's template table on a template. The window's columns follow that table,
// so a template it does not show (another window's filter) is an error, not another template.
void LocateTemplate(const QVariant &repId)
{
    // A successful Locate also leaves the template current, and the caption, the unit and
    // SetupFields then read from that record.
    if (!DM1->Report->Locate(QStringLiteral("RepID"), repId))
        throw EDatabaseError(QStringLiteral("Шаблон отчета %1 не найден в списке шаблонов.").arg(repId.toString()));
}
} // namespace

TFormRepData *TFormRepData::Instance()
{
    return g_instance;
}

// The controls and the DM1 callbacks are in place before FormCreate runs, because its Refresh can
// already call BeforeRefresh, which reaches the window through g_instance and uses the grid's
// editor.
TFormRepData::TFormRepData(int sourceKind, TDataSet *entry, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FormRepData"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(585, 390);

    mainGrid = new TrDBGrid(this);
    mainGrid->setObjectName(QStringLiteral("mainGrid"));
    rowNameMemo = new TrDBMemo(this);
    rowNameMemo->setObjectName(QStringLiteral("rowNameMemo"));
    rowNameMemo->setReadOnly(true);
    rowNameMemo->setFixedHeight(22);
    // The memo only mirrors the NAME of the current row; without focus it cannot take the keyboard
    // away from the grid.
    rowNameMemo->setFocusPolicy(Qt::NoFocus);
    rowNameMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(mainGrid, 1);
    layout->addWidget(rowNameMemo);
    LabelLeftOut = new QLabel(this);
    LabelLeftOut->setObjectName(QStringLiteral("LabelLeftOut"));
    LabelLeftOut->setWordWrap(true);
    LabelLeftOut->setContentsMargins(4, 2, 4, 2);
    LabelLeftOut->hide();
    layout->addWidget(LabelLeftOut);

    mainGrid->OnGetCellParams = [this](const QModelIndex &index, QFont &font, QColor &background, bool highlight) {
        DBGrid1GetCellParams(index, font, background, highlight);
    };
    // A handler that fails before the assignment leaves handled at false, so the key is not
    // reported as consumed.
    mainGrid->OnKeyDown = [this](QKeyEvent *event) {
        bool handled = false;
        Guarded([&] { handled = DBGrid1KeyDown(event); }, this);
        return handled;
    };
    ConnectGuarded(mainGrid, &TrDBGrid::DblClick, this, &TFormRepData::onGridDoubleClicked);
    // The history of figures (DialogCellHistory.h), from the grid's context menu.
    for (const bool wholeEntry : {false, true}) {
        auto *history = new QAction(wholeEntry ? QStringLiteral("История &отчета...") : QStringLiteral("История &ячейки..."), mainGrid);
        history->setObjectName(wholeEntry ? QStringLiteral("actionEntryHistory") : QStringLiteral("actionCellHistory"));
        // wholeEntry is captured by value, since the loop variable no longer exists when the
        // action is triggered.
        connect(history, &QAction::triggered, this, [this, wholeEntry] {
            Guarded([&] { ShowRepDataHistory(this, wholeEntry); }, this);
        });
        mainGrid->addAction(history);
    }
    mainGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Moving to another cell forgets the recomputed one, so Enter recomputes it again after a
    // return. A signal for the same cell keeps the mark.
    connect(mainGrid, &TrDBGrid::CurrentCellChanged, this, [this](const QModelIndex &current) {
        if (current.row() != m_recomputedRow || current.column() != m_recomputedColumn)
            m_recomputedRow = m_recomputedColumn = -1;
    });

    g_instance = this;
    // Every post through the data source marks the window's figures as changed.
    DM1->OnRepBufferUpdateData = [] {
        // Looked up at call time instead of captured: after an accepted close the callback is
        // still installed while Instance() is already null, and a post is then ignored.
        if (TFormRepData *window = TFormRepData::Instance())
            window->DSRepBufferUpdateData();
    };
    // Re-reading the work table (the frame's Refresh) would drop the cached edits: they are
    // applied to the work table first, as recomputing a cell does, and stay unsaved.
    DM1->RepBuffer->BeforeRefresh = [](TDataSet *buffer) {
        TFormRepData *window = TFormRepData::Instance();
        if (!window)
            return;
        window->PostEdits();
        // PostEdits returns before posting when the editor's text is refused, so a record that is
        // still being edited is posted here.
        if (buffer->State() == dsEdit || buffer->State() == dsInsert)
            buffer->Post();
        // Tested after the posts, because a post sets PendingUpdates through
        // DSRepBufferUpdateData. Modified is left alone: the figures reach the work table here,
        // not the stored report.
        if (window->PendingUpdates && buffer->UpdatesPending())
            buffer->ApplyUpdates();
        window->PendingUpdates = false;
    };
    // The destructor does not run for an object whose constructor throws, so the handler has to
    // take back the pointer, the callbacks and the data links itself.
    try {
        FormCreate(sourceKind, entry);
    } catch (...) {
        // No window came about: nothing may point at it.
        g_instance = nullptr;
        DM1->OnRepBufferUpdateData = nullptr;
        DM1->RepBuffer->BeforeRefresh = nullptr;
        mainGrid->SetDataSource(nullptr);
        rowNameMemo->SetDataSource(nullptr);
        throw;
    }
}

TFormRepData::~TFormRepData()
{
    if (m_active)
        FormDeactivate();
    mainGrid->SetDataSource(nullptr);
    rowNameMemo->SetDataSource(nullptr);
    if (g_instance == this)
        g_instance = nullptr;
    // A non-null g_instance here is a newer window, and the callbacks in DM1 are then that
    // window's; clearing them would stop its edits from being recorded.
    if (DM1 && !g_instance) {
        DM1->OnRepBufferUpdateData = nullptr;
        DM1->RepBuffer->BeforeRefresh = nullptr;
    }
}

// Chooses the key and the subject by sourceKind. A register entry keeps its own DATAID; a
// consolidation gets a negated number, so branch 12 in case 1 gives -12 and template 7 in the
// default case gives -7. The rows must have been filled under the same key, because the filter
// below selects by it.
void TFormRepData::FormCreate(int sourceKind, TDataSet *entry)
{
    TDM1 &dm = *DM1;
    QString caption;
    switch (sourceKind) {
    case 0: {
        SetMode(ModeNew);
        TDataSet *list = entry ? entry : dm.ReportList;
        DataID = list->FieldByName(QStringLiteral("DATAID"))->Value();
        dm.CurBranch = list->FieldByName(QStringLiteral("BRANCH"))->Value();
        dm.Branch->Locate(QStringLiteral("CompID"), dm.CurBranch);
        dm.CurReport = list->FieldByName(QStringLiteral("REPORT"))->Value();
        dm.CurPeriod = list->FieldByName(QStringLiteral("PERIOD"))->Value();
        dm.CurUnit = list->FieldByName(QStringLiteral("UNIT"))->Value();
        LocateTemplate(dm.CurReport);
        // The caption takes NAME1 from the current Period record, so the table has to be
        // positioned first.
        dm.Period->Locate(QStringLiteral("PerID"), dm.CurPeriod);
        caption = dm.Report->FieldByName(QStringLiteral("CodeName"))->AsString() + QLatin1Char(' ')
            + dm.Period->FieldByName(QStringLiteral("NAME1"))->AsString() + QStringLiteral(" - ")
            + dm.GetObjectName(dm.CurBranch) + QStringLiteral(" [Новый]");
        break;
    }
    case 1: {
        SetMode(ModeView);
        TStoredProc *proc = dm.ParentBuffer;
        dm.CurBranch = proc->ParamByName(QStringLiteral("BRANCH"))->Value();
        DataID = -dm.CurBranch.toInt();
        dm.CurReport = proc->ParamByName(QStringLiteral("REPORT"))->Value();
        dm.CurPeriod = proc->ParamByName(QStringLiteral("PERIOD"))->Value();
        LocateTemplate(dm.CurReport);
        // A consolidation has no register record to take a unit from, so the template's unit
        // applies.
        dm.CurUnit = dm.Report->FieldByName(QStringLiteral("UNIT"))->Value();
        dm.Period->Locate(QStringLiteral("PerID"), dm.CurPeriod);
        caption = dm.Report->FieldByName(QStringLiteral("CodeName"))->AsString() + QLatin1Char(' ')
            + dm.Period->FieldByName(QStringLiteral("NAME1"))->AsString() + QStringLiteral(" - ")
            + dm.GetObjectName(dm.CurBranch) + QStringLiteral(" [Просмотр]");
        break;
    }
    default: {
        SetMode(ModeView);
        TStoredProc *proc = dm.SumBuffer;
        dm.CurReport = proc->ParamByName(QStringLiteral("REPORT"))->Value();
        DataID = -dm.CurReport.toInt();
        // A negative marker stands in place of a branch number: -10 for source 3, whose caption
        // names the owner together with its branches, and -1 for the other sources handled here.
        dm.CurBranch = sourceKind == 3 ? -10 : -1;
        dm.CurPeriod = proc->ParamByName(QStringLiteral("PERIOD"))->Value();
        LocateTemplate(dm.CurReport);
        dm.CurUnit = dm.Report->FieldByName(QStringLiteral("UNIT"))->Value();
        dm.Period->Locate(QStringLiteral("PerID"), dm.CurPeriod);
        caption = dm.Report->FieldByName(QStringLiteral("CodeName"))->AsString() + QLatin1Char(' ')
            + dm.Period->FieldByName(QStringLiteral("NAME1"))->AsString() + QStringLiteral(" - ")
            + (sourceKind == 3 ? dm.OwnerName + QStringLiteral(" с филиалами") : QStringLiteral("Филиалы"))
            + QStringLiteral(" [Просмотр]");
        break;
    }
    }
    // Replaces the title SetMode built from a still empty caption. The suffix starts at " [",
    // which is where CaptionForMode cuts it off on a later change of mode.
    setWindowTitle(caption);

    // The rows of this DataID only.
    TDataSet *buffer = dm.RepBuffer;
    // The rows were put into the work table before this window existed, so the dataset is read
    // again before the filter is set.
    buffer->Refresh();
    SetDataSetFilter(buffer, QStringLiteral("DATAID=") + QString::number(DataID.toLongLong()));

    SetupFields();
    mainGrid->SetDataSource(dm.DSRepBuffer);
    rowNameMemo->SetDataSource(dm.DSRepBuffer);
    rowNameMemo->SetDataField(QStringLiteral("NAME"));
    BuildColumns();
    Modified = false;
    PendingUpdates = false;
}

// Carries the template's titles, formats and visibility over to the fields of RepBuffer. It runs
// before the grid is attached and before BuildColumns, which counts and measures the visible
// fields. The template must be the current record of Report.
void TFormRepData::SetupFields()
{
    TDM1 &dm = *DM1;
    TDataSet *buffer = dm.RepBuffer;
    TDataSet *report = dm.Report;
    // The row's name, code and designation come from the template and are not written back:
    // only the figures can be typed.
    for (const QString &name : {QStringLiteral("NAME"), QStringLiteral("ROWNUM"), QStringLiteral("ROWCODE")})
        buffer->FieldByName(name)->SetReadOnly(true);
    buffer->FieldByName(QStringLiteral("NAME"))->SetDisplayLabel(report->FieldByName(QStringLiteral("NAMEROWNAME"))->AsString());

    TField *rowNum = buffer->FieldByName(QStringLiteral("ROWNUM"));
    const bool showRowNum = FlagIsTrue(report->FieldByName(QStringLiteral("SHOWROWNUM")));
    rowNum->SetVisible(showRowNum);
    int codeWidth = 1;
    if (showRowNum) {
        // The size is held within 1 to 9: 0 becomes 1 and 12 becomes 9. A size of 3 gives the
        // format "000" and, through m_codeWidth, a column four characters wide.
        const int size = qBound(1, report->FieldByName(QStringLiteral("ROWNUMSIZE"))->AsInteger(), 9);
        rowNum->SetDisplayLabel(RowTitles::NumberTitle(report->FieldByName(QStringLiteral("NAMEROWNUM"))->AsString()));
        rowNum->SetDisplayFormat(QString(size, QLatin1Char('0')));
        codeWidth = size;
    }
    m_codeWidth = codeWidth;

    TField *rowCode = buffer->FieldByName(QStringLiteral("ROWCODE"));
    const bool showRowCode = FlagIsTrue(report->FieldByName(QStringLiteral("SHOWROWCODE")));
    rowCode->SetVisible(showRowCode);
    if (showRowCode)
        rowCode->SetDisplayLabel(RowTitles::FormCodeTitle(report->FieldByName(QStringLiteral("NAMEROWCODE"))->AsString()));

    // The field objects outlive a window, so every figure column is hidden first; otherwise
    // columns shown for an earlier template would stay visible.
    for (int n = 1; n <= ValueColumns; ++n)
        buffer->FieldByName(ColName(n))->SetVisible(false);

    // Every column record of the template, by number and start date: a later record of the same
    // number gives the label and format.
    TDataSet *columns = dm.Column;
    // The loop moves the cursor of a table that others use too. Controls are held still meanwhile,
    // and both the normal and the failing path restore the position and enable them again.
    columns->DisableControls();
    const TBookmark mark = columns->Bookmark();
    try {
        for (columns->First(); !columns->Eof(); columns->Next()) {
            const int n = columns->FieldByName(QStringLiteral("COLNUM"))->AsInteger();
            // A column number outside 1 to 25 has no COL field in the work table, and FieldByName
            // must not be asked for one.
            if (n < 1 || n > ValueColumns)
                continue;
            TField *field = buffer->FieldByName(ColName(n));
            field->SetDisplayLabel(columns->FieldByName(QStringLiteral("NumName"))->AsString());
            TField *format = columns->FieldByName(QStringLiteral("FORMAT"));
            field->SetDisplayFormat(format->IsNull() ? DefaultColumnFormat : format->AsString());
            field->SetVisible(true);
        }
    } catch (...) {
        if (columns->BookmarkValid(mark))
            columns->GotoBookmark(mark);
        columns->EnableControls();
        throw;
    }
    if (columns->BookmarkValid(mark))
        columns->GotoBookmark(mark);
    columns->EnableControls();
}

void TFormRepData::BuildColumns()
{
    TDataSet *buffer = DM1->RepBuffer;
    // The grid shows the visible fields in field order: name, code, designation, values.
    int fixed = 0;
    for (const QString &name : {QStringLiteral("NAME"), QStringLiteral("ROWNUM"), QStringLiteral("ROWCODE")})
        if (buffer->FieldByName(name)->Visible())
            ++fixed;
    // Between none and three leading columns are fixed. Column indexes start at 0, so with two
    // fixed columns index 2 is the first figure, where the cursor is put below.
    mainGrid->SetFixedCols(fixed);
    for (int c = 0; c < mainGrid->model()->columnCount(); ++c) {
        const TField *field = mainGrid->ColumnField(c);
        if (!field)
            continue;
        const QString name = field->FieldName().toUpper();
        if (name == QLatin1String("NAME"))
            mainGrid->SetColumnWidthChars(c, 41);
        else if (name == QLatin1String("ROWNUM"))
            mainGrid->SetColumnWidthChars(c, m_codeWidth + 1);
        else if (name == QLatin1String("ROWCODE"))
            mainGrid->SetColumnWidthChars(c, 11);
        else
            mainGrid->SetColumnWidthChars(c, 18);
    }
    // The cursor starts in the first column after the fixed ones.
    if (mainGrid->model()->columnCount() > fixed)
        mainGrid->SetSelectedColumn(fixed);

    // A first opening is as wide as its columns need, beyond the designed size when the
    // template has more of them; the frame keeps the window inside its client area.
    int needed = mainGrid->verticalHeader()->sizeHint().width() + 2 * mainGrid->frameWidth()
        + mainGrid->verticalScrollBar()->sizeHint().width() + 24;
    for (int c = 0; c < mainGrid->model()->columnCount(); ++c)
        if (!mainGrid->isColumnHidden(c))
            needed += mainGrid->columnWidth(c);
    // The window is only ever widened here, so when the columns are built again after a reconnect,
    // a width that already suffices is kept.
    if (needed > width())
        resize(needed, height());
}

// The note goes in front of the mode suffix: for 2 organisations "X [Просмотр]" becomes "X
// (неполный: не вошли организации: 2) [Просмотр]". Standing before the bracket, it survives
// CaptionForMode. It is inserted, not replaced, so a second call on the same caption would add a
// second note.
void TFormRepData::ShowLeftOut(int leftOut, const QString &text)
{
    LabelLeftOut->setText(text);
    LabelLeftOut->setVisible(leftOut > 0);
    if (leftOut <= 0)
        return;
    const QString caption = windowTitle();
    const qsizetype pos = caption.indexOf(QStringLiteral(" ["));
    const QString note = QStringLiteral(" (неполный: не вошли организации: %1)").arg(leftOut);
    setWindowTitle(pos < 0 ? caption + note : caption.left(pos) + note + caption.mid(pos));
    // The subwindow has a title of its own and is given the new text directly. Without an MDI
    // parent the cast yields null and nothing is copied.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->setWindowTitle(windowTitle());
}

QString TFormRepData::CaptionForMode(const QString &caption, quint8 mode)
{
    const qsizetype pos = caption.indexOf(QStringLiteral(" ["));
    const QString base = pos < 0 ? caption : caption.left(pos);
    switch (mode) {
    case ModeNew:
        return base + QStringLiteral(" [Новый]");
    case ModeEdit:
        return base;
    default:
        return base + QStringLiteral(" [Просмотр]");
    }
}

// Besides icon and caption this switches the figure fields between read-only and editable. NAME,
// ROWNUM and ROWCODE are read-only in every mode through SetupFields.
void TFormRepData::SetMode(quint8 mode)
{
    Mode = mode;
    const QString icon = mode == ModeView ? QStringLiteral("REPVIEW") : QStringLiteral("REPEDIT");
    if (TResources::Exists(icon, rkIcon))
        setWindowIcon(TResources::LoadIcon(icon));
    TDataSet *buffer = DM1->RepBuffer;
    for (int n = 1; n <= ValueColumns; ++n)
        buffer->FieldByName(ColName(n))->SetReadOnly(mode == ModeView);
    setWindowTitle(CaptionForMode(windowTitle(), mode));
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->setWindowTitle(windowTitle());
}

// COL7 gives 7, in either letter case. NAME, COL0, COL26 and a null field give 0, which the
// callers take as "not a figure".
int TFormRepData::ValueColumnNumber(const TField *field) const
{
    if (!field)
        return 0;
    const QString name = field->FieldName().toUpper();
    if (!name.startsWith(QLatin1String("COL")))
        return 0;
    bool ok = false;
    const int n = name.mid(3).toInt(&ok);
    return ok && n >= 1 && n <= ValueColumns ? n : 0;
}

void TFormRepData::DBGrid1GetCellParams(const QModelIndex &index, QFont &font, QColor &background, bool)
{
    const TField *field = mainGrid->ColumnField(index.column());
    const int n = ValueColumnNumber(field);
    if (n == 0)
        return;
    TDataSet *buffer = DM1->RepBuffer;
    const TField *summaryField = buffer->FindField(QStringLiteral("SUMMARY"));
    // The grid asks for any row it paints, so values are fetched by row index and the dataset's
    // cursor stays where it is.
    const QString summary = buffer->ValueAt(index.row(), summaryField).toString();
    if (summary.isEmpty())
        return;
    // With SUMMARY "0100" only column 2 is computed and shaded. Columns beyond the end of the
    // string count as typed ones.
    if (summary.size() >= n && summary.at(n - 1) == QLatin1Char('1'))
        background = QApplication::palette().color(QPalette::Button);
    if (Mode == ModeEdit) {
        const QVariant oldValue = buffer->OldValueAt(index.row(), field);
        const QVariant value = buffer->ValueAt(index.row(), field);
        // Null is compared separately because a null converts to 0.0: an empty cell that became 0
        // would otherwise look unchanged.
        if (oldValue.isNull() != value.isNull() || (!value.isNull() && oldValue.toDouble() != value.toDouble()))
            font.setBold(true);
    }
}

// Recomputes the current cell if SUMMARY marks it as computed. Cached edits are applied first so
// that the procedure finds them in the work table. The result is entered as an ordinary edit, so
// it marks the window as modified and still has to be saved.
void TFormRepData::onGridDoubleClicked()
{
    TDM1 &dm = *DM1;
    TField *field = mainGrid->SelectedField();
    const int n = ValueColumnNumber(field);
    if (n == 0)
        return;
    TDataSet *buffer = dm.RepBuffer;
    if (!buffer->HasRecord())
        return;
    const QString summary = buffer->FieldByName(QStringLiteral("SUMMARY"))->AsString();
    if (summary.size() < n || summary.at(n - 1) != QLatin1Char('1'))
        return;
    // The formula may take cells of this very row: a figure typed into it counts.
    if (buffer->State() == dsEdit)
        buffer->Post();
    // A failed apply keeps the flag, so the edits are still applied (or dropped) later.
    if (PendingUpdates)
        buffer->ApplyUpdates();
    PendingUpdates = false;
    TStoredProc *proc = dm.SumRepCond;
    proc->ParamByName(QStringLiteral("DataID"))->SetValue(DataID);
    proc->ParamByName(QStringLiteral("Row"))->SetValue(buffer->FieldByName(QStringLiteral("ROW"))->Value());
    proc->ParamByName(QStringLiteral("ColNum"))->SetValue(n);
    proc->ExecProc();
    const QVariant sum = proc->ParamByName(QStringLiteral("SumValue"))->Value();
    // A null sum counts as 0 when compared but is written as null. A cell with 5 is cleared by a
    // null sum and left alone by a sum of 5; an empty cell with a sum of 0 gets no edit, so the
    // window does not become modified for nothing.
    const double sumValue = sum.isNull() ? 0.0 : sum.toDouble();
    const QVariant current = field->Value();
    if (!current.isNull() && !sum.isNull() && current.toDouble() == sumValue)
        return;
    if ((current.isNull() || current.toDouble() == 0.0) && sumValue == 0.0)
        return; // an empty cell stays empty
    buffer->Edit();
    field->SetValue(sum.isNull() ? QVariant() : QVariant(sumValue));
    buffer->Post();
}

bool TFormRepData::DBGrid1KeyDown(QKeyEvent *event)
{
    // Enter on the numeric keypad arrives with KeypadModifier; dropping it makes both Enter keys
    // act alike. With Ctrl, Shift or Alt held the key is left to the grid.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        // Enter on a computed cell recomputes it; the next Enter there, or Enter on any other
        // cell, moves on.
        const TField *field = mainGrid->SelectedField();
        const int n = ValueColumnNumber(field);
        TDataSet *buffer = DM1->RepBuffer;
        if (n > 0 && buffer->HasRecord()) {
            const QString summary = buffer->FieldByName(QStringLiteral("SUMMARY"))->AsString();
            if (summary.size() >= n && summary.at(n - 1) == QLatin1Char('1')) {
                const QModelIndex here = mainGrid->currentIndex();
                if (here.row() == m_recomputedRow && here.column() == m_recomputedColumn) {
                    m_recomputedRow = m_recomputedColumn = -1;
                    return false;
                }
                onGridDoubleClicked();
                // Read and stored after the recomputation, because a change of the current cell
                // during it would reset the mark.
                const QModelIndex after = mainGrid->currentIndex();
                m_recomputedRow = after.row();
                m_recomputedColumn = after.column();
                return true;
            }
        }
    }
    return false;
}

void TFormRepData::DSRepBufferUpdateData()
{
    Modified = true;
    PendingUpdates = true;
    // The record being posted: its changed figures join the unsaved ones (a figure typed back
    // to its earlier value stays listed, with that value).
    TDataSet *buffer = DM1->RepBuffer;
    const TField *rowField = buffer->FindField(QStringLiteral("ROW"));
    // Without a ROW value there is no key to list the figures under; the two flags above are set
    // all the same.
    if (!rowField || rowField->IsNull())
        return;
    const int row = rowField->AsInteger();
    for (int n = 1; n <= 25; ++n) {
        const TField *f = buffer->FindField(QStringLiteral("COL%1").arg(n));
        if (!f)
            continue;
        const QPair<int, int> cell { row, n };
        // The contains test keeps the list current: when 5 is changed to 8 and back to 5, the
        // entry must become 5, or a reconnect would enter 8 again.
        if (f->Value() != f->OldValue() || UnsavedCells.contains(cell))
            UnsavedCells.insert(cell, f->Value());
    }
}

// Clears only the list for reconnecting. Modified and PendingUpdates are separate and remain the
// caller's to reset.
void TFormRepData::Saved()
{
    UnsavedCells.clear();
}

void TFormRepData::RestoreAfterReconnect()
{
    TDM1 &dm = *DM1;
    // A copy is needed because the member is cleared below and then changed by the posts through
    // DSRepBufferUpdateData.
    const QMap<QPair<int, int>, QVariant> unsaved = UnsavedCells;
    // The grid and the memo are detached while the table is refilled and its fields are set up
    // again; they are attached once the fields are ready.
    mainGrid->SetDataSource(nullptr);
    rowNameMemo->SetDataSource(nullptr);
    ReportOps::EntryToWorkTable(*dm.Vesk, DataID.toInt());
    TDataSet *buffer = dm.RepBuffer;
    buffer->Refresh();
    SetDataSetFilter(buffer, QStringLiteral("DATAID=") + QString::number(DataID.toLongLong()));
    SetupFields();
    mainGrid->SetDataSource(dm.DSRepBuffer);
    rowNameMemo->SetDataSource(dm.DSRepBuffer);
    rowNameMemo->SetDataField(QStringLiteral("NAME"));
    BuildColumns();
    Modified = false;
    PendingUpdates = false;
    UnsavedCells.clear();
    for (auto it = unsaved.cbegin(); it != unsaved.cend(); ++it) {
        if (!buffer->Locate(QStringLiteral("ROW"), it.key().first))
            continue; // the row is no longer in the template
        TField *f = buffer->FindField(QStringLiteral("COL%1").arg(it.key().second));
        if (!f)
            continue;
        // Each figure is posted by itself: key (3, 2) goes into COL2 of the row whose ROW is 3.
        buffer->Edit();
        f->SetValue(it.value());
        buffer->Post();
    }
    // Whatever could be put back stays listed, so another lost connection keeps it too.
    UnsavedCells = unsaved;
    buffer->First();
    if (!unsaved.isEmpty()) {
        // The posts set these flags too; setting them here covers the case where no listed figure
        // found its row.
        Modified = true;
        PendingUpdates = true;
    }
}

bool TFormRepData::HasUnpostedEdit() const
{
    if (Mode == ModeView)
        return false;
    const TDataSet *buffer = DM1->RepBuffer;
    // Edit state alone is not enough: a record can be in it without any value having changed.
    return mainGrid->EditorChanged() || (buffer->State() == dsEdit && buffer->Modified());
}

bool TFormRepData::PostEdits()
{
    // The editor comes first, because posting the record while the text is still in the editor
    // would leave that text out.
    if (!mainGrid->CommitEditor())
        return false;
    TDataSet *buffer = DM1->RepBuffer;
    if (buffer->State() == dsEdit || buffer->State() == dsInsert)
        buffer->Post();
    return true;
}

void TFormRepData::FormActivate()
{
    m_active = true;
    BindRepDataActions(DM1->DSRepBuffer);
}

void TFormRepData::FormDeactivate()
{
    // A repeated call does nothing, so a window that is no longer active cannot unbind actions
    // bound since by another.
    if (!m_active)
        return;
    m_active = false;
    BindRepDataActions(nullptr);
}

// Posts the open record, asks, saves or drops the edits, erases the work rows and unbinds the
// actions, in that order. An exception leaves before the window is given up, except when the erase
// fails because the connection is lost.
bool TFormRepData::FormClose()
{
    TDM1 &dm = *DM1;
    TDataSet *buffer = dm.RepBuffer;
    // No is also the answer when nothing is asked, in view mode or without changes; the rows are
    // then erased without saving.
    QMessageBox::StandardButton answer = QMessageBox::No;
    if (Mode != ModeView) {
        if (buffer->State() == dsEdit || buffer->State() == dsInsert)
            buffer->Post();
        if (Modified) {
            const QString text = QStringLiteral("Сохранить ")
                + (Mode == ModeNew ? QStringLiteral("новые данные?") : QStringLiteral("сделанные изменения?"));
            answer = TMessageService::ShowMessageBox(text, QMessageBox::Question,
                                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                                     QMessageBox::Yes);
        }
    }
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Yes) {
        // SaveFromWorkTable reads the work table, not the cache, so cached figures must be applied
        // first or they would be missing from the saved report.
        if (PendingUpdates) {
            buffer->ApplyUpdates();
            PendingUpdates = false;
        }
        ReportOps::SaveFromWorkTable(*dm.Vesk, DataID.toInt());
        // Reset right after the save: if the refresh or the erase below fails and the window stays
        // open, the next close does not ask about figures already stored.
        Modified = false;
        Saved();
        dm.ReportList->Refresh();
        ShowFrameStatus(QStringLiteral("Данные сохранены"));
    } else if (PendingUpdates) {
        buffer->CancelUpdates();
        PendingUpdates = false;
    }
    // The rows are erased after every answer but Cancel, and for a viewed consolidation as well.
    dm.EraseBuffer->ParamByName(QStringLiteral("DataID"))->SetValue(DataID);
    try {
        ExecProcInTransaction(dm.EraseBuffer);
    } catch (...) {
        // The work table's rows went with a lost connection: there is nothing left to erase,
        // and the window may close (the program may end) without a server.
        if (!dm.Vesk->ConnectionLost())
            throw;
    }
    m_active = true; // unbind whatever this window bound, active or not
    FormDeactivate();
    return true;
}

void TFormRepData::closeEvent(QCloseEvent *event)
{
    // A further close event after an accepted one must not ask or erase again.
    if (m_closing) {
        event->accept();
        return;
    }
    // Stays false when FormClose throws, so a failed save keeps the window open.
    bool mayClose = false;
    Guarded([&] { mayClose = FormClose(); }, this);
    if (mayClose) {
        m_closing = true;
        // Closed now, though freed later: the next window may open at once.
        if (g_instance == this)
            g_instance = nullptr;
        event->accept();
    } else {
        event->ignore();
    }
}
