#pragma once

// TrDBActions: a menu and tool-bar action bound to a data set through a data source. It is
// enabled exactly when the data set passes the kind's tests (recomputed whenever the event loop
// goes idle, and by UpdateTarget) and runs the kind's operation when triggered (inside a guard:
// failures go to the error handler). Caption, hint (tool tip and status tip), shortcut, image
// index and tests follow the kind unless changed.

#include "components/DBActionKind.h"

#include <QAction>

#include <functional>
#include <memory>

class TrCustomDBActions : public QAction
{
    Q_OBJECT
public:
    explicit TrCustomDBActions(QObject *parent = nullptr);
    TrCustomDBActions(TrDBAction kind, QObject *parent = nullptr);
    ~TrCustomDBActions() override;

    TDataSource *DataSource() const;
    void SetDataSource(TDataSource *source);
    QString DataField() const { return m_rule.DataField; }
    void SetDataField(const QString &field);
    TDataSource *ControlDataSource() const;
    void SetControlDataSource(TDataSource *source);
    QString ControlDataField() const { return m_rule.ControlDataField; }
    void SetControlDataField(const QString &field);

    TrDBOptionSet Positive() const { return m_rule.Positive; }
    void SetPositive(TrDBOptionSet set);
    TrDBOptionSet Negative() const { return m_rule.Negative; }
    void SetNegative(TrDBOptionSet set);
    TrDBOptionSet ControlPositive() const { return m_rule.ControlPositive; }
    void SetControlPositive(TrDBOptionSet set);
    TrDBOptionSet ControlNegative() const { return m_rule.ControlNegative; }
    void SetControlNegative(TrDBOptionSet set);

    TrDBAction Kind() const { return m_kind; }
    void SetKind(TrDBAction kind);

    QString Hint() const { return m_hint; }
    void SetHint(const QString &hint);
    // The shortcut value: 0, NoShortCut or a key combination.
    int ShortCutValue() const { return m_shortCut; }
    void SetShortCutValue(int shortCut);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index) { m_imageIndex = index; }

    // Called when the action is about to become enabled; may turn enabled to false.
    std::function<void(TrCustomDBActions *, TDataLink *link, bool &enabled)> ActiveChanged;
    std::function<void(TrCustomDBActions *)> BeforeAction;
    std::function<void(TrCustomDBActions *)> AfterAction;

    TField *Field() const;
    TDataLink *DataLink() const;

    // Recomputes the enabled state now (the idle update does the same).
    void UpdateTarget();
    // Which target the frame may hand this action.
    bool HandlesTarget(TDataSource *target) const;
    // Runs the action: BeforeAction, then the kind's operation on the data source's data set,
    // then AfterAction when an operation was carried out. Errors propagate.
    void ExecuteTarget(TDataSource *target = nullptr);

    // Whether a property differs from the kind's defaults (what a stored form keeps).
    bool IsCaptionStored() const;
    bool IsHintStored() const;
    bool IsShortCutStored() const;
    bool IsPositiveStored() const;
    bool IsNegativeStored() const;

    // Recomputes every live action (what the idle hook runs).
    static void UpdateAll();

private:
    void Init(TrDBAction kind);
    void Triggered();

    TrDBAction m_kind = tbaCustom;
    TrDBEnableRule m_rule;
    std::unique_ptr<TrDBComponentLink> m_link;
    std::unique_ptr<TrDBComponentLink> m_controlLink;
    QString m_hint;
    int m_shortCut = 0;
    int m_imageIndex = -1;
};

class TrDBActions : public TrCustomDBActions
{
    Q_OBJECT
public:
    using TrCustomDBActions::TrCustomDBActions;
};
