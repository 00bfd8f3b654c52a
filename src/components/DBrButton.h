#pragma once

// The behaviour shared by the data-aware buttons (TDBrBitBtn, TDBrSpeedButton): data sources
// and fields, tests, kind, glyph from a named resource, the about-to-enable and after-action
// events, and the click that runs the kind's operation. The enabled state is recomputed on every
// data-link event and whenever the tests or the kind change.
//
// A button's own click work goes into OnClick (not a connection to clicked()), so that it runs
// before the data-set operation, as does ModalResult (closing the dialog the button is on).

#include "components/ComponentsLog.h"
#include "components/DBActionKind.h"
#include "components/Guard.h"
#include "components/Resources.h"
#include "components/db/DataSource.h"

#include <QAbstractButton>
#include <QDialog>

#include <functional>
#include <memory>

template <class Base> class TrDBButton : public Base
{
public:
    explicit TrDBButton(QWidget *parent = nullptr)
        : Base(parent)
    {
        m_link = std::make_unique<TrDBComponentLink>();
        m_controlLink = std::make_unique<TrDBComponentLink>();
        m_link->OnChange = [this] { UpdateEnabled(); };
        m_controlLink->OnChange = [this] { UpdateEnabled(); };
        ConnectGuarded(static_cast<QAbstractButton *>(this), &QAbstractButton::clicked, this,
            [this] { Click(); });
        UpdateEnabled();
    }

    TDataSource *DataSource() const { return m_link->DataSource(); }
    void SetDataSource(TDataSource *source)
    {
        m_link->SetDataSource(source);
        UpdateEnabled();
    }
    QString DataField() const { return m_rule.DataField; }
    void SetDataField(const QString &field)
    {
        m_rule.DataField = field;
        UpdateEnabled();
    }
    TDataSource *ControlDataSource() const { return m_controlLink->DataSource(); }
    void SetControlDataSource(TDataSource *source)
    {
        m_controlLink->SetDataSource(source);
        UpdateEnabled();
    }
    QString ControlDataField() const { return m_rule.ControlDataField; }
    void SetControlDataField(const QString &field)
    {
        m_rule.ControlDataField = field;
        UpdateEnabled();
    }

    TrDBOptionSet Positive() const { return m_rule.Positive; }
    void SetPositive(TrDBOptionSet set)
    {
        m_rule.Positive = set;
        UpdateEnabled();
    }
    TrDBOptionSet Negative() const { return m_rule.Negative; }
    void SetNegative(TrDBOptionSet set)
    {
        m_rule.Negative = set;
        UpdateEnabled();
    }
    TrDBOptionSet ControlPositive() const { return m_rule.ControlPositive; }
    void SetControlPositive(TrDBOptionSet set)
    {
        m_rule.ControlPositive = set;
        UpdateEnabled();
    }
    TrDBOptionSet ControlNegative() const { return m_rule.ControlNegative; }
    void SetControlNegative(TrDBOptionSet set)
    {
        m_rule.ControlNegative = set;
        UpdateEnabled();
    }

    TrDBAction KindAction() const { return m_kind; }
    void SetKindAction(TrDBAction kind)
    {
        const TrDBActionInfo &oldInfo = DBActionInfo(m_kind);
        const TrDBActionInfo &newInfo = DBActionInfo(kind);
        m_kind = kind;
        if (m_glyphResource.compare(oldInfo.Glyph, Qt::CaseInsensitive) == 0
            || m_glyphResource.isEmpty())
            SetGlyphResource(newInfo.Glyph);
        if (m_hint == oldInfo.Hint || m_hint.isEmpty())
            SetHint(newInfo.Hint);
        m_rule.Positive = newInfo.Positive;
        m_rule.Negative = newInfo.Negative;
        KindChanged(oldInfo, newInfo);
        UpdateEnabled();
    }

    QString GlyphResource() const { return m_glyphResource; }
    // Takes the name and loads the glyph; a missing resource leaves the button without one.
    void SetGlyphResource(const QString &name)
    {
        m_glyphResource = name;
        LoadGlyphQuietly();
    }
    TrResKind GlyphResKind() const { return m_glyphResKind; }
    void SetGlyphResKind(TrResKind kind)
    {
        m_glyphResKind = kind;
        LoadGlyphQuietly();
    }
    int NumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(int count)
    {
        m_numGlyphs = count;
        LoadGlyphQuietly();
    }
    // Loads the glyph; raises EResNotFound when the resource is missing.
    void LoadGlyph()
    {
        if (m_glyphResource.isEmpty() || m_glyphResKind == rkNone) {
            this->setIcon(QIcon());
            return;
        }
        this->setIcon(TResources::LoadGlyph(m_glyphResource, m_numGlyphs, m_glyphResKind));
    }

    QString Hint() const { return m_hint; }
    void SetHint(const QString &hint)
    {
        m_hint = hint;
        this->setToolTip(hint);
    }

    // The dialog result the click sets, as QDialog::done takes it (QDialog::Rejected is 0);
    // NoModalResult leaves the dialog open.
    static constexpr int NoModalResult = -1;
    int ModalResult = NoModalResult;
    std::function<void(QWidget *)> OnClick;
    std::function<void(QWidget *, TDataLink *link, bool &enabled)> OnActiveChanged;
    std::function<void(QWidget *)> OnAfterAction;

    TField *Field() const { return TrDBEnableRule::FieldOf(DataSource(), m_rule.DataField); }
    TDataLink *DataLink() const { return m_link.get(); }

    void UpdateEnabled()
    {
        TrDBEnableRule rule = m_rule;
        rule.DataSource = DataSource();
        rule.ControlDataSource = ControlDataSource();
        const bool enabled = rule.Compute([this](bool &on) {
            if (OnActiveChanged)
                OnActiveChanged(this, m_link.get(), on);
        });
        this->setEnabled(enabled);
    }

    // The button's click: its own handler and modal result, then the kind's operation.
    void Click()
    {
        if (OnClick)
            OnClick(this);
        if (ModalResult != NoModalResult) {
            for (QWidget *w = this->parentWidget(); w; w = w->parentWidget())
                if (auto *dialog = qobject_cast<QDialog *>(w)) {
                    dialog->done(ModalResult);
                    break;
                }
        }
        TDataSource *source = DataSource();
        if (!source)
            return;
        if (RunKind(source->DataSet(), Field(), m_kind) && m_kind != tbaCustom && OnAfterAction)
            OnAfterAction(this);
    }

    bool IsGlyphResourceStored() const
    {
        return m_glyphResource.compare(DBActionInfo(m_kind).Glyph, Qt::CaseInsensitive) != 0;
    }
    bool IsHintStored() const { return m_hint != DBActionInfo(m_kind).Hint; }
    bool IsPositiveStored() const { return m_rule.Positive != DBActionInfo(m_kind).Positive; }
    bool IsNegativeStored() const { return m_rule.Negative != DBActionInfo(m_kind).Negative; }

protected:
    virtual void KindChanged(const TrDBActionInfo &, const TrDBActionInfo &) { }

private:
    void LoadGlyphQuietly()
    {
        try {
            LoadGlyph();
        } catch (const std::exception &e) {
            qCWarning(lcComponents).noquote() << this->objectName() << e.what();
            this->setIcon(QIcon());
        }
    }

    TrDBAction m_kind = tbaCustom;
    TrDBEnableRule m_rule;
    std::unique_ptr<TrDBComponentLink> m_link;
    std::unique_ptr<TrDBComponentLink> m_controlLink;
    QString m_glyphResource;
    TrResKind m_glyphResKind = rkBitmap;
    int m_numGlyphs = 2;
    QString m_hint;
};
