#include "components/widgets/DBEdit.h"

#include "components/widgets/FieldLink.h"

#include "components/Guard.h"
#include "components/db/DataSet.h"

TrDBEdit::TrDBEdit(QWidget *parent)
    : QLineEdit(parent)
    , m_link(std::make_unique<TrFieldLink>())
{
    m_link->OnDataChange = [this] { ShowValue(); };
    m_link->OnStateChange = [this] { UpdateState(); };
    connect(this, &QLineEdit::editingFinished, this, [this] { Guarded([this] { UpdateRecord(); }, this); });
    connect(this, &QLineEdit::textEdited, this, [this] { Guarded([this] { m_link->Edit(); }, this); });
}

TrDBEdit::~TrDBEdit() = default;

void TrDBEdit::SetDataSource(TDataSource *source)
{
    m_link->SetDataSource(source);
    ShowValue();
}

TDataSource *TrDBEdit::DataSource() const
{
    return m_link->DataSource();
}

void TrDBEdit::SetDataField(const QString &fieldName)
{
    m_link->SetFieldName(fieldName);
    ShowValue();
}

QString TrDBEdit::DataField() const
{
    return m_link->FieldName();
}

TField *TrDBEdit::Field() const
{
    return m_link->Field();
}

void TrDBEdit::ShowValue()
{
    m_showing = true;
    TField *field = m_link->Field();
    if (field) {
        if (field->Size() > 0 && field->DataType() == ftString)
            setMaxLength(field->Size());
        setText(field->DataSet()->HasRecord() || m_link->Editing() ? field->Text() : QString());
    } else {
        clear();
    }
    setModified(false);
    m_showing = false;
    UpdateState();
}

void TrDBEdit::UpdateState()
{
    setReadOnly(!m_link->Field() || !m_link->CanModify());
}

void TrDBEdit::UpdateRecord()
{
    TField *field = m_link->Field();
    if (!field || m_showing || !isModified())
        return;
    if (!m_link->Edit())
        return;
    field->SetText(text());
    setModified(false);
}
