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

TrDBEdit::~TrDBEdit()
{
    // The base class still emits signals while it goes (a line editor's editingFinished as
    // it loses the focus); the link is gone by then.
    blockSignals(true);
}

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
    TField *field = m_link->Field();
    const QString value = field && (field->DataSet()->HasRecord() || m_link->Editing()) ? field->Text() : QString();
    // Entering edit state (or any notice that leaves the value as it was) must not overwrite
    // what the user is typing.
    if (isModified() && field && value == m_shownText) {
        UpdateState();
        return;
    }
    m_showing = true;
    if (field && field->Size() > 0 && field->DataType() == ftString)
        setMaxLength(field->Size());
    setText(value);
    m_shownText = value;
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
