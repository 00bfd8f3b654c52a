#pragma once

// The state tests and the kinds of the data-aware actions and buttons (TrDBActions,
// TDBrBitBtn, TDBrSpeedButton, TDBNULLSpeedButton): which tests enable a component, which
// data-set operation it runs, and each kind's caption, hint, shortcut, image and glyph.

#include "components/db/DataLink.h"

#include <QKeySequence>
#include <QString>

#include <functional>
#include <initializer_list>

class TDataSet;
class TDataSource;
class TField;

enum TrDBOption {
    tboFirst,
    tboLast,
    tboEmpty,
    tboCanModify,
    tboInserting,
    tboModifying,
    tboEditing,
    tboAfterEditAssigned,
    tboNULL
};
// A set of state tests: bit n for the n-th member.
using TrDBOptionSet = quint16;
constexpr TrDBOptionSet DBOptions(std::initializer_list<TrDBOption> options)
{
    TrDBOptionSet set = 0;
    for (TrDBOption o : options)
        set = TrDBOptionSet(set | (1u << o));
    return set;
}
constexpr bool HasOption(TrDBOptionSet set, TrDBOption option)
{
    return (set >> option) & 1u;
}

enum TrDBAction {
    tbaCustom,
    tbaFirst,
    tbaPrior,
    tbaNext,
    tbaLast,
    tbaRefresh,
    tbaInsert,
    tbaAppend,
    tbaDelete,
    tbaEdit,
    tbaView,
    tbaPost,
    tbaCancel,
    tbaConfirmDelete,
    tbaNULL
};

// The shortcut value that names no key: the kind has no key.
constexpr int NoShortCut = 0x29A;

struct TrDBActionInfo
{
    QString Caption;
    QString Hint;
    int ShortCut; // 0, NoShortCut or a key combination (QKeyCombination::toCombined)
    int ImageIndex;
    QString Glyph;
    TrDBOptionSet Positive;
    TrDBOptionSet Negative;
};

// The defaults of a kind (tbaCustom for values outside the list).
const TrDBActionInfo &DBActionInfo(TrDBAction kind);
// The key of a shortcut value (empty for 0 and NoShortCut).
QKeySequence ShortCutKey(int shortCut);

// True when the data set is given and open, every test of positive holds and no test of
// negative holds. field may be null.
bool TestState(TDataSet *dataSet, TField *field, TrDBOptionSet positive, TrDBOptionSet negative);

// Runs the kind's operation; true when an operation was carried out. Errors of the data set
// propagate. The confirm-delete question goes through TMessageService.
bool RunKind(TDataSet *dataSet, TField *field, TrDBAction kind);

// The data link of a data-aware component: reports every change of activity, data, editing
// state or record fields.
class TrDBComponentLink : public TDataLink
{
public:
    std::function<void()> OnChange;

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void RecordChanged(TField *field) override;
    void LayoutChanged() override;

private:
    void Changed();
};

// The enabled state of a data-aware component from its two data sources and its tests.
// The about-to-enable event may turn a true result to false.
struct TrDBEnableRule
{
    TDataSource *DataSource = nullptr;
    QString DataField;
    TrDBOptionSet Positive = 0;
    TrDBOptionSet Negative = 0;
    TDataSource *ControlDataSource = nullptr;
    QString ControlDataField;
    TrDBOptionSet ControlPositive = 0;
    TrDBOptionSet ControlNegative = 0;

    bool Compute(const std::function<void(bool &enabled)> &aboutToEnable) const;
    static TField *FieldOf(TDataSource *source, const QString &name);
};
