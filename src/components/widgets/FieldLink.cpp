/*
 * Turns the notifications of a data link into two callbacks and guards the way to a field's value.
 * Impl receives the events and passes them to its owner, while Write goes through Field, CanModify
 * and Edit before it touches the value.
 */
#include "components/widgets/FieldLink.h"

#include "components/db/DataLink.h"
#include "components/db/DataSource.h"

class TrFieldLink::Impl : public TDataLink
{
public:
    explicit Impl(TrFieldLink *owner)
        : m_owner(owner)
    {
    }

protected:
    void ActiveChanged() override { Changed(); }
    void EditingChanged() override
    {
        if (m_owner->OnStateChange)
            m_owner->OnStateChange();
    }
    void DataSetChanged() override { Changed(); }
    void RecordChanged(TField *field) override
    {
        // A null field is taken as a change of the whole record; a change of another field is
        // ignored.
        if (!field || field == m_owner->Field())
            Changed();
    }
    void LayoutChanged() override { Changed(); }

private:
    void Changed()
    {
        if (m_owner->OnDataChange)
            m_owner->OnDataChange();
        if (m_owner->OnStateChange)
            m_owner->OnStateChange();
    }

    TrFieldLink *m_owner;
};

TrFieldLink::TrFieldLink()
    : m_impl(std::make_unique<Impl>(this))
{
}

TrFieldLink::~TrFieldLink()
{
    // The widget that owns the link is being destroyed: it must hear nothing more.
    OnDataChange = nullptr;
    OnStateChange = nullptr;
    // Detached after both callbacks are emptied, so a change reported meanwhile reaches nobody.
    m_impl->SetDataSource(nullptr);
}

void TrFieldLink::SetDataSource(TDataSource *source)
{
    m_impl->SetDataSource(source);
}

TDataSource *TrFieldLink::DataSource() const
{
    return m_impl->DataSource();
}

void TrFieldLink::SetFieldName(const QString &name)
{
    // Storing the name reports nothing; whoever sets it must refresh its own display.
    m_fieldName = name;
}

TField *TrFieldLink::Field() const
{
    TDataSet *dataSet = m_impl->DataSet();
    if (!dataSet || m_fieldName.isEmpty() || !m_impl->Active())
        return nullptr;
    // Looked up by name at each call, so no field pointer is kept here while the data set closes
    // and opens.
    return dataSet->FindField(m_fieldName);
}

bool TrFieldLink::Editing() const
{
    return m_impl->Editing();
}

bool TrFieldLink::CanModify() const
{
    TField *field = Field();
    if (!field || m_impl->ReadOnly() || !field->CanModify())
        return false;
    return m_impl->Editing() || (DataSource() && DataSource()->AutoEdit());
}

bool TrFieldLink::Edit()
{
    if (!Field())
        return false;
    if (m_impl->Editing())
        return true;
    return m_impl->Edit();
}

bool TrFieldLink::Write(const QVariant &value)
{
    TField *field = Field();
    // CanModify comes before Edit, so a read-only field does not put the data set into edit state.
    if (!field || !CanModify() || !Edit())
        return false;
    field->SetValue(value);
    return true;
}
