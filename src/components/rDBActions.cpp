/*
 * Keeps menu and tool-bar actions in step with a data set and runs the operation of their kind
 * when triggered. Each action registers itself in a shared list, and a hook on the event
 * dispatcher recomputes the whole list whenever the event loop is about to wait. The setters also
 * recompute at once through UpdateTarget, which combines the stored rule with the sources held by
 * the two links. A trigger goes through Triggered to ExecuteTarget, which calls the handlers
 * around the operation.
 */
#include "components/rDBActions.h"

#include "components/Guard.h"
#include "components/db/DataSource.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>

namespace {

// A function-local static exists by the time the first action asks for it, whatever the order of
// static construction. It holds bare pointers, so the destructor must remove its own entry.
QList<TrCustomDBActions *> &LiveActions()
{
    static QList<TrCustomDBActions *> actions;
    return actions;
}

// The idle hook: when the event loop is about to wait, every action recomputes its state.
void HookIdle()
{
    // Prevents a second connection to the same dispatcher. The pointer clears itself when that
    // dispatcher dies, so a later one is hooked by the next action created. Without a dispatcher
    // nothing is connected, and the next construction tries again.
    static QPointer<QAbstractEventDispatcher> hooked;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher || hooked == dispatcher)
        return;
    hooked = dispatcher;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
        [] { Guarded([] { TrCustomDBActions::UpdateAll(); }); });
}

} // namespace

TrCustomDBActions::TrCustomDBActions(QObject *parent)
    : QAction(parent)
{
    Init(tbaCustom);
}

TrCustomDBActions::TrCustomDBActions(TrDBAction kind, QObject *parent)
    : QAction(parent)
{
    // SetKind replaces texts by comparing them with the previous kind's defaults and reads the
    // links, so the object must first be set up as a custom action.
    Init(tbaCustom);
    SetKind(kind);
}

void TrCustomDBActions::Init(TrDBAction kind)
{
    m_kind = kind;
    // Both links must exist before any setter runs, because UpdateTarget reads the sources through
    // them without a null check.
    m_link = std::make_unique<TrDBComponentLink>();
    m_controlLink = std::make_unique<TrDBComponentLink>();
    // The action follows idle time; the links only keep the sources' lifetime in view.
    setEnabled(false);
    ConnectGuarded(this, &QAction::triggered, this, &TrCustomDBActions::Triggered);
    LiveActions().append(this);
    HookIdle();
}

TrCustomDBActions::~TrCustomDBActions()
{
    LiveActions().removeOne(this);
}

void TrCustomDBActions::UpdateAll()
{
    // A handler may destroy actions while the others update.
    QList<QPointer<TrCustomDBActions>> actions;
    for (TrCustomDBActions *a : std::as_const(LiveActions()))
        actions.append(a);
    for (const QPointer<TrCustomDBActions> &a : std::as_const(actions))
        if (a)
            a->UpdateTarget();
}

TDataSource *TrCustomDBActions::DataSource() const
{
    return m_link->DataSource();
}

void TrCustomDBActions::SetDataSource(TDataSource *source)
{
    m_link->SetDataSource(source);
    UpdateTarget();
}

void TrCustomDBActions::SetDataField(const QString &field)
{
    m_rule.DataField = field;
    UpdateTarget();
}

TDataSource *TrCustomDBActions::ControlDataSource() const
{
    return m_controlLink->DataSource();
}

void TrCustomDBActions::SetControlDataSource(TDataSource *source)
{
    m_controlLink->SetDataSource(source);
    UpdateTarget();
}

void TrCustomDBActions::SetControlDataField(const QString &field)
{
    m_rule.ControlDataField = field;
    UpdateTarget();
}

void TrCustomDBActions::SetPositive(TrDBOptionSet set)
{
    m_rule.Positive = set;
    UpdateTarget();
}

void TrCustomDBActions::SetNegative(TrDBOptionSet set)
{
    m_rule.Negative = set;
    UpdateTarget();
}

void TrCustomDBActions::SetControlPositive(TrDBOptionSet set)
{
    m_rule.ControlPositive = set;
    UpdateTarget();
}

void TrCustomDBActions::SetControlNegative(TrDBOptionSet set)
{
    m_rule.ControlNegative = set;
    UpdateTarget();
}

void TrCustomDBActions::SetHint(const QString &hint)
{
    m_hint = hint;
    setToolTip(hint);
    setStatusTip(hint);
}

// The raw number is kept beside the converted key, since comparisons with a kind's default use the
// number.
void TrCustomDBActions::SetShortCutValue(int shortCut)
{
    m_shortCut = shortCut;
    setShortcut(ShortCutKey(shortCut));
}

void TrCustomDBActions::SetKind(TrDBAction kind)
{
    // Both lookups come first, because the old defaults tell whether a text was customised. A hint
    // equal to the old default or empty is replaced; one the program set itself survives.
    const TrDBActionInfo &oldInfo = DBActionInfo(m_kind);
    const TrDBActionInfo &newInfo = DBActionInfo(kind);
    m_kind = kind;
    if (m_hint == oldInfo.Hint || m_hint.isEmpty())
        SetHint(newInfo.Hint);
    if (text() == oldInfo.Caption || text() == objectName() || text().isEmpty())
        setText(newInfo.Caption);
    if (m_shortCut == oldInfo.ShortCut)
        SetShortCutValue(newInfo.ShortCut);
    // Unlike the texts, the image index and both option sets are overwritten unconditionally, so
    // custom values must be set after the kind.
    m_imageIndex = newInfo.ImageIndex;
    m_rule.Positive = newInfo.Positive;
    m_rule.Negative = newInfo.Negative;
    UpdateTarget();
}

TField *TrCustomDBActions::Field() const
{
    return TrDBEnableRule::FieldOf(DataSource(), m_rule.DataField);
}

TDataLink *TrCustomDBActions::DataLink() const
{
    return m_link.get();
}

void TrCustomDBActions::UpdateTarget()
{
    // Works on a copy, as m_rule holds just field names and option sets; the sources are taken
    // from the links at this moment.
    TrDBEnableRule rule = m_rule;
    rule.DataSource = DataSource();
    rule.ControlDataSource = ControlDataSource();
    // The handler receives the state by reference and can veto it, so its answer is part of the
    // computed result.
    const bool enabled = rule.Compute([this](bool &on) {
        if (ActiveChanged)
            ActiveChanged(this, m_link.get(), on);
    });
    if (enabled != isEnabled())
        setEnabled(enabled);
}

// With its own source the action accepts that source alone, and only while it has a data set.
// Without one, a null target is accepted, a target lacking a data set is refused, and a control
// source, if set, must be the target.
bool TrCustomDBActions::HandlesTarget(TDataSource *target) const
{
    TDataSource *own = DataSource();
    if (own)
        return target == own && own->DataSet();
    if (!target)
        return true;
    if (!target->DataSet())
        return false;
    TDataSource *control = ControlDataSource();
    return !control || (control == target && control->DataSet());
}

// The argument is ignored; the action works on its own source. BeforeAction runs even when there
// is none, and because the source and field are read afterwards, the handler may still change
// them.
void TrCustomDBActions::ExecuteTarget(TDataSource *)
{
    if (BeforeAction)
        BeforeAction(this);
    TDataSource *source = DataSource();
    if (!source)
        return;
    // RunKind stands first in the condition, so it is called for a custom action too; such an
    // action just gets no AfterAction.
    if (RunKind(source->DataSet(), Field(), m_kind) && m_kind != tbaCustom && AfterAction)
        AfterAction(this);
}

void TrCustomDBActions::Triggered()
{
    ExecuteTarget(DataSource());
}

bool TrCustomDBActions::IsCaptionStored() const
{
    // A text equal to the object name counts as a default, matching SetKind, which replaces it.
    return text() != DBActionInfo(m_kind).Caption && text() != objectName();
}

bool TrCustomDBActions::IsHintStored() const
{
    return m_hint != DBActionInfo(m_kind).Hint;
}

bool TrCustomDBActions::IsShortCutStored() const
{
    return m_shortCut != DBActionInfo(m_kind).ShortCut;
}

// SetKind copies the kind's sets into the rule, so this turns true only after a later SetPositive
// with a different set.
bool TrCustomDBActions::IsPositiveStored() const
{
    return m_rule.Positive != DBActionInfo(m_kind).Positive;
}

bool TrCustomDBActions::IsNegativeStored() const
{
    return m_rule.Negative != DBActionInfo(m_kind).Negative;
}
