/*
 * Turns one filing matrix into table cells by pure index arithmetic. SetMatrix copies the matrix
 * and works out the state list and the totals once; the other methods only read those copies, so
 * painting never counts anything again. The sizes, the cell contents and the headers share one
 * layout: organisations and then states downwards; the name, the templates and then the states
 * across. A change to that layout has to be made in all of them, and in the two index lookups,
 * together.
 */
#include "catalogue/FilingMatrixModel.h"

#include "print/FilingMatrixExport.h"

#include <QBrush>
#include <QFont>

// The totals lists are parallel to the matrix: entry r belongs to organisation r, entry c to
// template c. They are rebuilt inside the model reset, so no view reads new sizes against old
// totals.
void TFilingMatrixModel::SetMatrix(const TFilingMatrix &matrix)
{
    beginResetModel();
    m_matrix = matrix;
    m_states = FilingTotalStates(matrix);
    m_rowTotals.clear();
    m_columnTotals.clear();
    for (int r = 0; r < matrix.Organisations.size(); ++r)
        m_rowTotals << matrix.RowTotals(r);
    for (int c = 0; c < matrix.Templates.size(); ++c)
        m_columnTotals << matrix.ColumnTotals(c);
    m_totals = matrix.Totals();
    endResetModel();
}

int TFilingMatrixModel::OrganisationAt(const QModelIndex &index) const
{
    return index.isValid() && index.row() < m_matrix.Organisations.size() ? index.row() : -1;
}

// Column 1 is template 0, so with 4 templates columns 1 to 4 give 0 to 3. Just the column is
// looked at here; OrganisationAt is what tells an organisation's row from a totals row.
int TFilingMatrixModel::TemplateAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.column() < 1 || index.column() > m_matrix.Templates.size())
        return -1;
    return index.column() - 1;
}

int TFilingMatrixModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_matrix.Organisations.size() + m_states.size());
}

// With 4 templates and 3 states there are 1 + 4 + 3 = 8 columns, and the first state column is 5.
int TFilingMatrixModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(1 + m_matrix.Templates.size() + m_states.size());
}

QVariant TFilingMatrixModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int organisations = int(m_matrix.Organisations.size());
    const int templates = int(m_matrix.Templates.size());
    const int row = index.row();
    const int column = index.column();
    const bool totalsRow = row >= organisations;
    if (role == Qt::FontRole && (totalsRow || column > templates)) {
        QFont bold;
        bold.setBold(totalsRow);
        return bold;
    }
    // Answered before the totals branch, which returns nothing for roles other than the display
    // text.
    if (role == Qt::TextAlignmentRole && column > 0)
        return int(Qt::AlignCenter);
    // Has to come before the organisation lookups below: a totals row number lies past the end of
    // Organisations.
    if (totalsRow) {
        const TFilingState state = m_states.at(row - organisations);
        if (role != Qt::DisplayRole)
            return {};
        if (column == 0)
            return QStringLiteral("Итого: %1").arg(FilingStateText(state));
        // Totals are indexed by the state's own value, not by its position in m_states; the row's
        // offset is first translated through m_states.
        if (column <= templates)
            return m_columnTotals.at(column - 1)[size_t(state)];
        // In the corner where totals rows meet totals columns, a figure stands only where both
        // mean the same state. With 10 organisations and 4 templates, row 11 and column 6 both
        // give offset 1 and show the grand total; row 10, column 6 stays empty.
        return column - templates - 1 == row - organisations ? QVariant(m_totals[size_t(state)]) : QVariant();
    }
    if (column == 0) {
        const TFilingOrganisation &o = m_matrix.Organisations.at(row);
        if (role == Qt::DisplayRole)
            return QString(4 * o.Depth, QLatin1Char(' ')) + o.Name;
        if (role == Qt::ToolTipRole)
            return o.Name;
        return {};
    }
    if (column <= templates) {
        const TFilingCell &cell = m_matrix.Cell(row, column - 1);
        const TFilingState state = cell.State();
        switch (role) {
        case Qt::DisplayRole:
            return FilingStateText(state);
        case Qt::BackgroundRole:
            return QBrush(FilingStateColor(state));
        case Qt::ForegroundRole:
            // The text colour is fixed along with the background, so a cell does not depend on the
            // desktop palette.
            return QBrush(Qt::black);
        case Qt::ToolTipRole:
            return state == TFilingState::Missing
                ? QStringLiteral("%1: нет отчета (двойной щелчок - создать)").arg(m_matrix.Templates.at(column - 1).CodeName)
                : QStringLiteral("%1: %2 (двойной щелчок - открыть данные)")
                      .arg(m_matrix.Templates.at(column - 1).CodeName, FilingStateText(state));
        default:
            return {};
        }
    }
    if (role == Qt::DisplayRole)
        return m_rowTotals.at(row)[size_t(m_states.at(column - templates - 1))];
    return {};
}

QVariant TFilingMatrixModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return QAbstractTableModel::headerData(section, orientation, role);
    const int templates = int(m_matrix.Templates.size());
    if (role == Qt::DisplayRole) {
        if (section == 0)
            return QStringLiteral("Организация");
        if (section <= templates)
            return m_matrix.Templates.at(section - 1).ShortTitle();
        return FilingStateText(m_states.value(section - templates - 1));
    }
    if (role == Qt::ToolTipRole && section >= 1 && section <= templates)
        return m_matrix.Templates.at(section - 1).CodeName;
    return {};
}
