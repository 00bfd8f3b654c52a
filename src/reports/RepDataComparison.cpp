/*
 * Adds read-only columns with earlier figures and their changes to the right of the data window's
 * grid. Toggle puts a proxy model between the grid and its data set's model, or takes it out
 * again; the constructor fixes which value columns are compared and reads the earlier entries. No
 * comparison is stored: data() and headerData() ask Part what a grid column stands for, and Value
 * works the cell out from the work table's present row. The report's own columns keep their
 * numbers, so the overrides have to agree on the border that SourceColumns() gives.
 */
#include "reports/RepDataComparison.h"

#include "reports/FormRepData.h"

#include "components/Guard.h"
#include "components/MessageService.h"
#include "components/db/DataSet.h"
#include "components/db/Database.h"
#include "components/db/DisplayFormat.h"
#include "components/db/Field.h"
#include "components/db/DataSetModel.h"
#include "components/db/Table.h"
#include "components/widgets/DBGrid.h"
#include "frame/ChildWindows.h"
#include "frame/MainFormMDI.h"
#include "model/DM1.h"

#include <QBrush>

namespace {

const QColor kComparisonTint(0xEE, 0xF3, 0xFA);

QString PercentText(const QVariant &v)
{
    return !v.isValid() || v.isNull() ? QString() : FormatFloat(QStringLiteral("0.0"), v.toDouble());
}

} // namespace

// The comparison is found among the window's children by the object name its constructor sets.
// Once it is deleted the search gives null, and the next Toggle builds a new one.
TRepDataComparison *TRepDataComparison::Of(TFormRepData *window)
{
    return window ? window->findChild<TRepDataComparison *>(QStringLiteral("repDataComparison")) : nullptr;
}

void TRepDataComparison::Toggle(TFormRepData *window)
{
    if (!window)
        return;
    TrDBGrid *grid = window->mainGrid;
    if (TRepDataComparison *shown = Of(window)) {
        // The grid goes back to its data set's own model, at the same cell.
        const QModelIndex current = grid->currentIndex();
        // The grid has to leave the proxy before the proxy is deleted below. A current cell in a
        // comparison column has no counterpart in the data set's model and is not restored.
        grid->setModel(grid->DataSetModel());
        if (current.isValid() && current.column() < grid->model()->columnCount())
            grid->setCurrentIndex(grid->model()->index(current.row(), current.column()));
        delete shown;
        return;
    }
    // A null key reads as 0, so it ends here together with zero and negative ones.
    if (window->DataID.toInt() <= 0) {
        TMessageService::ShowMessageBox(QStringLiteral("Сравнение с прошлыми периодами строится для отчета организации, "
                                                       "а не для сводного отчета."),
                                        QMessageBox::Information);
        return;
    }
    auto *comparison = new TRepDataComparison(window);
    const QModelIndex current = grid->currentIndex();
    grid->setModel(comparison);
    // The old index belongs to the other model, so a new one is made from its row and column. The
    // numbers still fit, since the comparison columns come after the report's own.
    if (current.isValid())
        grid->setCurrentIndex(comparison->index(current.row(), current.column()));
    // The columns are added after the report's own, mostly beyond the grid's right edge: the
    // first of them comes into sight on the current line, so that the user sees what was added.
    const int row = current.isValid() ? current.row() : 0;
    // Both tests can fail: a grid without COL fields gives no comparison columns, and an empty
    // table has no row 0.
    if (comparison->SourceColumns() < comparison->columnCount() && row < comparison->rowCount())
        grid->ScrollIntoSight(comparison->index(row, comparison->SourceColumns()));
}

TRepDataComparison::TRepDataComparison(TFormRepData *window)
    : QIdentityProxyModel(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("repDataComparison"));
    TrDBGrid *grid = window->mainGrid;
    // The value columns the grid shows, by number.
    for (int c = 0; c < grid->DataSetModel()->columnCount(); ++c) {
        TField *field = grid->ColumnField(c);
        if (!field || !field->FieldName().startsWith(QLatin1String("COL"), Qt::CaseInsensitive))
            continue;
        bool ok = false;
        // "COL12" gives 12; a name such as "COLOR" has no number after the prefix and is left out.
        // m_compared keeps the order of the grid's columns, and Part and ComparisonColumn count by
        // it.
        const int n = field->FieldName().mid(3).toInt(&ok);
        if (ok && n >= 1 && n <= 25)
            m_compared << n;
    }
    m_comparison = ReadEntryComparison(DM1->Vesk->Attachment(), window->DataID.toInt());
    setSourceModel(grid->DataSetModel());
    // A typed figure changes its row's comparison at once.
    connect(grid->DataSetModel(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                // The base class passes the signal on for the source's columns, so the comparison
                // columns need their own. With 8 source columns and 2 compared ones this reports
                // columns 8 to 19 of the changed rows.
                const int first = SourceColumns();
                if (first < columnCount())
                    emit dataChanged(index(topLeft.row(), first), index(bottomRight.row(), columnCount() - 1));
            });
}

// A full reset, because the period names in the headings may change along with the values. The
// compared columns stay those the constructor found.
void TRepDataComparison::Reload()
{
    beginResetModel();
    m_comparison = ReadEntryComparison(DM1->Vesk->Attachment(), m_window->DataID.toInt());
    endResetModel();
}

int TRepDataComparison::SourceColumns() const
{
    return sourceModel() ? sourceModel()->columnCount() : 0;
}

int TRepDataComparison::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : SourceColumns() + int(m_compared.size()) * ColumnsPerValue;
}

// With 8 source columns and m_compared holding 3 and 5, column 16 gives k = 8, hence value column
// 5 and part 2, the percentage against the previous period. On false both outputs are left as they
// were.
bool TRepDataComparison::Part(int column, int *colNum, int *part) const
{
    const int k = column - SourceColumns();
    if (k < 0 || k >= int(m_compared.size()) * ColumnsPerValue)
        return false;
    *colNum = m_compared.at(k / ColumnsPerValue);
    *part = k % ColumnsPerValue;
    return true;
}

// The inverse of Part: value column 5 and part 2 of the same example give 8 + 1 * 6 + 2 = 16.
int TRepDataComparison::ComparisonColumn(int colNum, int part) const
{
    const qsizetype i = m_compared.indexOf(colNum);
    return i < 0 || part < 0 || part >= ColumnsPerValue ? -1 : SourceColumns() + int(i) * ColumnsPerValue + part;
}

QModelIndex TRepDataComparison::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    // The source has no such column for the base class to map, so the index is made here, without
    // an internal pointer.
    if (column >= SourceColumns())
        return createIndex(row, column);
    return QIdentityProxyModel::index(row, column, parent);
}

QModelIndex TRepDataComparison::parent(const QModelIndex &) const
{
    return {};
}

// The base class would ask the source for the sibling and get nothing for a comparison column;
// index() covers both kinds.
QModelIndex TRepDataComparison::sibling(int row, int column, const QModelIndex &) const
{
    return index(row, column);
}

QModelIndex TRepDataComparison::mapToSource(const QModelIndex &proxyIndex) const
{
    // An invalid result marks a cell that exists in the proxy alone. Without the test the base
    // class would build a source index with a column the source does not have.
    if (!proxyIndex.isValid() || proxyIndex.column() >= SourceColumns())
        return {};
    return QIdentityProxyModel::mapToSource(proxyIndex);
}

QVariant TRepDataComparison::Value(int row, int colNum, int part) const
{
    TDataSet *buffer = DM1->RepBuffer;
    // The grid's row is used as the row of the work table, but the earlier entries are looked up
    // by ROWNUM, not by position.
    const int number = buffer->ValueAt(row, buffer->FieldByName(QStringLiteral("ROWNUM"))).toInt();
    const TField *field = buffer->FindField(QStringLiteral("COL%1").arg(colNum));
    const QVariant now = field ? buffer->ValueAt(row, field) : QVariant();
    const TComparedEntry &earlier = part < 3 ? m_comparison.Previous : m_comparison.YearAgo;
    const QVariant before = earlier.Value(number, colNum);
    // Parts 0 to 2 belong to the previous period, 3 to 5 to the year before, and the remainder
    // tells the kind. Part 4 is thus the change since a year ago: 4 % 3 = 1.
    switch (part % 3) {
    case 0:
        return before;
    case 1:
        return ChangeOf(now, before);
    default:
        return PercentOf(now, before);
    }
}

QString TRepDataComparison::PartTitle(int colNum, int part) const
{
    const TComparedEntry &earlier = part < 3 ? m_comparison.Previous : m_comparison.YearAgo;
    switch (part % 3) {
    case 0:
        return QStringLiteral("гр. %1: %2").arg(colNum).arg(earlier.PeriodName);
    case 1:
        return QStringLiteral("гр. %1: изм.").arg(colNum);
    default:
        return QStringLiteral("гр. %1: изм., %").arg(colNum);
    }
}

QVariant TRepDataComparison::data(const QModelIndex &index, int role) const
{
    int colNum = 0, part = 0;
    if (!index.isValid() || !Part(index.column(), &colNum, &part))
        return QIdentityProxyModel::data(index, role);
    switch (role) {
    case Qt::DisplayRole: {
        const QVariant v = Value(index.row(), colNum, part);
        if (part % 3 == 2)
            return PercentText(v);
        // The earlier figure and the change take the value column's own display format, so they
        // read like the figure they are compared with.
        const TField *field = DM1->RepBuffer->FindField(QStringLiteral("COL%1").arg(colNum));
        const QString format = field && !field->DisplayFormat().isEmpty() ? field->DisplayFormat()
                                                                           : QStringLiteral("#,##0.##");
        return !v.isValid() || v.isNull() ? QString() : FormatFloat(format, v.toDouble());
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return QBrush(kComparisonTint);
    case Qt::ToolTipRole:
        return headerData(index.column(), Qt::Horizontal, Qt::ToolTipRole);
    // Other roles, the edit role among them, get nothing.
    default:
        return {};
    }
}

QVariant TRepDataComparison::headerData(int section, Qt::Orientation orientation, int role) const
{
    int colNum = 0, part = 0;
    if (orientation != Qt::Horizontal || !Part(section, &colNum, &part))
        return QIdentityProxyModel::headerData(section, orientation, role);
    const TComparedEntry &earlier = part < 3 ? m_comparison.Previous : m_comparison.YearAgo;
    switch (role) {
    case Qt::DisplayRole:
        return PartTitle(colNum, part);
    case Qt::ToolTipRole: {
        const QString what = part % 3 == 0 ? QStringLiteral("Графа %1 отчета за %2").arg(colNum).arg(earlier.PeriodName)
            : part % 3 == 1 ? QStringLiteral("Изменение графы %1 с %2").arg(colNum).arg(earlier.PeriodName)
                            : QStringLiteral("Изменение графы %1 с %2, в процентах").arg(colNum).arg(earlier.PeriodName);
        return QStringLiteral("Сравнение: %1%2. Только для просмотра: не сохраняется и не проверяется.")
            .arg(what, earlier.DataId == 0 ? QStringLiteral(" (такого отчета нет)") : QString());
    }
    case Qt::BackgroundRole:
        return QBrush(kComparisonTint);
    default:
        return {};
    }
}

Qt::ItemFlags TRepDataComparison::flags(const QModelIndex &index) const
{
    int colNum = 0, part = 0;
    // Without Qt::ItemIsEditable the cell can be current and selected but not typed into.
    if (index.isValid() && Part(index.column(), &colNum, &part))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return QIdentityProxyModel::flags(index);
}

void RegisterRepDataComparison()
{
    TChildWindows::RegisterCommand(
        QStringLiteral("RepDataComparison"),
        [](TMainFormMDI *main) {
            // The command acts on the data window: it comes to the top, so that the user sees
            // what changed even when another window was active.
            TFormRepData *window = TFormRepData::Instance();
            if (main && window)
                main->RevealChild(window);
            // Toggle accepts null, so the command does nothing when there is no data window.
            TRepDataComparison::Toggle(window);
        },
        [](TMainFormMDI *) { return TFormRepData::Instance() != nullptr; });
}
