/*
 * Ties a check box to a field in both directions through a TrFieldLink. Data and state notices
 * lead to ShowValue, which ticks the box from the field, while a user's click leads to
 * UserToggled, which writes the matching text.
 */
#include "components/widgets/DBCheckBox.h"

#include "components/widgets/FieldLink.h"

#include "components/Guard.h"
#include "components/db/DataSet.h"

TrDBCheckBox::TrDBCheckBox(QWidget *parent)
    : QCheckBox(parent)
    , m_link(std::make_unique<TrFieldLink>())
{
    m_link->OnDataChange = [this] { ShowValue(); };
    m_link->OnStateChange = [this] { ShowValue(); };
    connect(this, &QCheckBox::clicked, this, [this](bool checked) { Guarded([&] { UserToggled(checked); }, this); });
}

TrDBCheckBox::~TrDBCheckBox()
{
    // The base class still emits signals while it goes (a line editor's editingFinished as
    // it loses the focus); the link is gone by then.
    blockSignals(true);
}

void TrDBCheckBox::SetDataSource(TDataSource *source)
{
    m_link->SetDataSource(source);
    ShowValue();
}

TDataSource *TrDBCheckBox::DataSource() const
{
    return m_link->DataSource();
}

void TrDBCheckBox::SetDataField(const QString &fieldName)
{
    m_link->SetFieldName(fieldName);
    ShowValue();
}

QString TrDBCheckBox::DataField() const
{
    return m_link->FieldName();
}

TField *TrDBCheckBox::Field() const
{
    return m_link->Field();
}

void TrDBCheckBox::ShowValue()
{
    m_showing = true;
    TField *field = m_link->Field();
    // Without a record the box is unticked, unless the link is editing.
    const bool hasRecord = field && (field->DataSet()->HasRecord() || m_link->Editing());
    // Any text other than ValueChecked, spaces aside, shows as unticked: " 1 " ticks the box by
    // default, "2" does not.
    setChecked(hasRecord && field->AsString().trimmed() == ValueChecked);
    m_showing = false;
}

void TrDBCheckBox::UserToggled(bool checked)
{
    if (m_showing || !m_link->Field())
        return;
    // A refused write puts the box back to what the field holds.
    if (!m_link->Write(checked ? ValueChecked : ValueUnchecked))
        ShowValue();
}
