#pragma once

// How one figure of a template (a row and a column) moves: over a range of periods of one kind
// for one organisation or a consolidation, and across the organisations of a subtree for one
// period with each one's share of the total. The dynamics window, its chart and exports read
// them here.
//
// ReadFigureDynamics reads in one read-only snapshot transaction on the data module's
// database, so every period's value comes from the same instant. An organisation's values are
// its stored figures (through the rights-aware view); a consolidation's are the
// consolidation's own sums, read for all periods in one call (ReportOps::ConsolidateSeries),
// with the user's rights as in the summary report. A consolidating template's cells are its
// formulas: for it the consolidation operation itself runs once per period inside that
// transaction (ReportOps::Consolidate, on the connection's own work-table rows, which are
// removed again). LeftOut is the largest number of organisations the rights left out of a
// period's consolidation. Refused while the database has a transaction open.
//
// ReadBranchShares uses the row detail operation (ReportOps::RowDetail) in the same way and
// keeps the organisations below the chosen one.
//
// Plain values; no thread affinity. Failures are EDatabaseError / EDBEngineError; a
// consolidation whose work-table rows are in use (an open summary report of the same key) is
// refused, never overwritten.

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

namespace fb {
class Attachment;
}
class TDM1;

enum class TDynamicsScope {
    Organisation,      // one organisation's own entries
    OwnerWithBranches, // the owner with its branches (summary type -1)
    OwnerBranches,     // the owner's branches without it (-2)
    Subtree,           // an organisation with its branches
};

struct TDynamicsRequest
{
    int Report = 0;      // REPID
    int Row = 0;         // ROW_ID of the template's row
    int Column = 1;      // COLNUM 1..25
    TDynamicsScope Scope = TDynamicsScope::Organisation;
    int Branch = 0;      // the organisation (Organisation, Subtree); ignored for the owner's scopes
    int LastPeriod = 0;  // PERID of the last period shown
    int Kind = -1;       // TrPeriod kind of the steps (month, quarter, year...); -1: the last period's
    int Count = 8;       // number of periods, the last one included
};

struct TDynamicsPoint
{
    int PerId = 0;       // 0: the database has no such period
    QString PeriodName;  // short name ("I квартал 2026 года")
    QDate Date1, Date2;
    QVariant Value;      // null: no entry or an empty cell
};

struct TDynamicsSeries
{
    QString Subject;       // the organisation or the consolidation ("... с филиалами")
    QString TemplateName;  // code and name as the register shows it
    QString RowName;       // "010. Выручка"
    QString ColumnTitle;
    QString Format;        // the column's display format ("#,##0.##" when none)
    QList<TDynamicsPoint> Points; // oldest first
    int LeftOut = 0;
};

struct TBranchShare
{
    int CompId = 0;
    QString Name;
    QVariant Value;  // null: an empty cell
    double Share = 0; // Value / total; 0 when the total is 0
};

struct TBranchShares
{
    QString PeriodName;
    QString Subject;       // the organisation whose branches are shown
    QString TemplateName, RowName, ColumnTitle, Format;
    QList<TBranchShare> Branches; // in name order
    double Total = 0;
    int LeftOut = 0;
};

// What the dynamics window offers for a template in a period: its valid rows ("010. Выручка")
// and columns (number and title), the organisations the user may read (as in lookups), and
// the periods (the latest first).
struct TFigureChoice
{
    int Key = 0;
    QString Text;
};
struct TFigureChoices
{
    QList<TFigureChoice> Rows, Columns, Organisations, Periods;
};
TFigureChoices ReadFigureChoices(const std::shared_ptr<fb::Attachment> &attachment, int report, int period);

// The value shown for a COLNUM outside 1..25, a row of another template, or an unknown period
// is a refusal (EDatabaseError).
TDynamicsSeries ReadFigureDynamics(TDM1 &dm, const TDynamicsRequest &request);

// The organisations below `root` (any depth) that have an entry of the template for the
// period, with the cell's value and share.
TBranchShares ReadBranchShares(TDM1 &dm, int report, int row, int column, int period, int root);
