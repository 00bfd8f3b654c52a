#pragma once

// Who has filed what: for one period, the organisations of the owner's tree (or of one
// subtree), each before its branches at any depth, by the templates that take entries in that
// period; each cell is the register entry's state, or none. The head office's monitoring
// window, its print and export, and the console's status command all read it here.
//
// ReadFilingMatrix reads everything in one read-only snapshot transaction, so the cells and
// totals come from one instant whatever others save meanwhile. Only organisations the user may
// read (RP_MYRIGHTS, the same rights as the register and consolidation) appear; LeftOut says
// how many organisations of the tree were left out. A readable branch under an unreadable
// organisation is shown under its nearest readable one.
//
// Templates shown: those valid in the period, of the period's kind (a period or a date), that
// take entries (not consolidating, not closed to new entries), and any template that has an
// entry in the period. A request may name the templates to show, or one group of templates:
// then only that group's templates are shown (those it has, by the same rules).
//
// Plain values; no thread affinity. Failures are exceptions (EDatabaseError, EDBEngineError).

#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

#include <array>
#include <memory>

namespace fb {
class Attachment;
}

// The states a cell can show, in the order the totals list them.
enum class TFilingState { Missing, Empty, New, Changed, ConditionsChanged, Errors, Ok, Other };
constexpr int FilingStateCount = 8;
using TFilingTotals = std::array<int, FilingStateCount>;

// The state of a register entry's STATUS code ("0", "N", "U", "C", "E", "1", other).
TFilingState FilingStateOfStatus(const QString &status);
// The text a state is shown with: "нет отчета" for a missing entry, the register's texts for
// the others ("Пустая", "Новая", "Изменена", "Изм.усл.", "Ошибки", "OK", "?").
QString FilingStateText(TFilingState state);
// A state the head office has to act on: missing, errors, conditions changed, changed after
// the check.
bool IsFilingProblem(TFilingState state);

struct TFilingTemplate
{
    int RepId = 0;
    QString Code;     // REPCODE (may be empty)
    QString Name;
    QString CodeName; // as the register shows it ("Форма № 1. Бухгалтерский баланс")
    // A short heading for narrow columns: the code, or the name when there is none.
    QString ShortTitle() const { return Code.trimmed().isEmpty() ? Name : Code; }
};

struct TFilingOrganisation
{
    int CompId = 0;
    int Depth = 0; // 0 for the root of the matrix, 1 for its branches, ...
    QString Name;  // as lookups show it: NAME (FORM)
};

struct TFilingCell
{
    int DataId = 0;  // 0: no entry
    QString Status;  // the entry's STATUS
    TFilingState State() const { return DataId == 0 ? TFilingState::Missing : FilingStateOfStatus(Status); }
};

struct TFilingMatrix
{
    int Period = 0;
    QString PeriodName;     // NAME of the period
    QString PeriodHeading;  // NAME1 ("за I квартал 2026 года")
    int Root = 0;           // COMPID the tree starts at (the owner or the chosen organisation)
    QString GroupName;      // the group of templates shown; empty: every template
    QList<TFilingTemplate> Templates;
    QList<TFilingOrganisation> Organisations;
    QVector<TFilingCell> Cells; // Organisations.size() rows of Templates.size() cells
    int LeftOut = 0;            // organisations of the tree the user may not read

    const TFilingCell &Cell(int organisation, int templ) const
    {
        return Cells.at(organisation * Templates.size() + templ);
    }
    TFilingTotals RowTotals(int organisation) const;
    TFilingTotals ColumnTotals(int templ) const;
    TFilingTotals Totals() const;
    // The same matrix holding only the organisations with a problem in some cell.
    TFilingMatrix ProblemsOnly() const;
    // The text about what the user's rights left out; empty when nothing was.
    QString LeftOutText() const;
};

struct TFilingRequest
{
    int Period = 0;
    QVariant Subtree;     // COMPID of the organisation whose subtree is shown; null: the owner's
    QList<int> Reports;   // REPIDs to show, in this order; empty: every template shown
    QVariant Group;       // GROUPID: only the templates of that group; null: of every group or none
};

struct TFilingPeriod
{
    int PerId = 0;
    QString Name;
};

// A group of templates (REPGROUP).
struct TTemplateGroup
{
    int GroupId = 0;
    QString Name;
};

// The groups of templates by name.
QList<TTemplateGroup> ReadTemplateGroups(const std::shared_ptr<fb::Attachment> &attachment);
// The group of that name (spaces around it and the letters' case do not matter); refused
// (EDatabaseError naming the groups there are) when there is none.
TTemplateGroup FindTemplateGroup(const std::shared_ptr<fb::Attachment> &attachment, const QString &name);

// The periods to choose from, the latest first (by last day, then first day).
QList<TFilingPeriod> ReadFilingPeriods(const std::shared_ptr<fb::Attachment> &attachment);

TFilingMatrix ReadFilingMatrix(const std::shared_ptr<fb::Attachment> &attachment, const TFilingRequest &request);
