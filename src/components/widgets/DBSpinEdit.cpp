/*
 * Ties a spin box to an integer field through a TrFieldLink. Typing sets m_modified and asks for
 * edit state; the text reaches the field in UpdateRecord, which runs when editing finishes, after
 * an arrow step, or when a dialog collects its editors before a post. ShowValue goes the other way
 * and drops whatever was pending.
 */
#include "components/widgets/DBSpinEdit.h"

#include "components/Guard.h"
#include "components/db/DataSet.h"
#include "components/widgets/FieldLink.h"

#include <QLineEdit>

TDBSpinEdit::TDBSpinEdit(QWidget *parent)
    : QSpinBox(parent)
    , m_link(std::make_unique<TrFieldLink>())
{
    // The field's range decides; the editor itself only keeps figures.
    setRange(-999999999, 999999999);
    setSpecialValueText(QString());
    m_link->OnDataChange = [this] { ShowValue(); };
    m_link->OnStateChange = [this] { UpdateState(); };
    // textEdited comes from the user's typing, not from setText, so loading a value does not start
    // an edit.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        Guarded(
            [this] {
                if (m_showing)
                    return;
                m_modified = true;
                m_link->Edit();
            },
            this);
    });
    connect(this, &QSpinBox::editingFinished, this,
        [this] { Guarded([this] { UpdateRecord(); }, this); });
}

TDBSpinEdit::~TDBSpinEdit() = default;

void TDBSpinEdit::SetDataSource(TDataSource *source)
{
    m_link->SetDataSource(source);
    ShowValue();
}

TDataSource *TDBSpinEdit::DataSource() const
{
    return m_link->DataSource();
}

void TDBSpinEdit::SetDataField(const QString &fieldName)
{
    m_link->SetFieldName(fieldName);
    ShowValue();
}

QString TDBSpinEdit::DataField() const
{
    return m_link->FieldName();
}

TField *TDBSpinEdit::Field() const
{
    return m_link->Field();
}

void TDBSpinEdit::ShowValue()
{
    m_showing = true;
    TField *field = m_link->Field();
    const bool hasValue
        = field && (field->DataSet()->HasRecord() || m_link->Editing()) && !field->IsNull();
    if (hasValue) {
        setValue(field->AsInteger());
        lineEdit()->setText(QString::number(field->AsInteger()));
    } else {
        // A spin box always holds some number, so null can be shown only by emptying its text.
        lineEdit()->clear();
    }
    m_modified = false;
    m_showing = false;
    UpdateState();
}

void TDBSpinEdit::UpdateState()
{
    setReadOnly(!m_link->Field() || !m_link->CanModify());
}

void TDBSpinEdit::stepBy(int steps)
{
    if (isReadOnly())
        return;
    QSpinBox::stepBy(steps);
    m_modified = true;
    Guarded([this] { UpdateRecord(); }, this);
}

void TDBSpinEdit::UpdateRecord()
{
    TField *field = m_link->Field();
    // editingFinished can come twice, on Enter and again as the focus leaves; the second time
    // nothing is pending and the field is left alone.
    if (!field || m_showing || !m_modified)
        return;
    if (!m_link->Edit())
        return;
    // The text is read instead of value(), since an emptied editor has to store null and not the
    // last number.
    const QString text = cleanText().trimmed();
    // A refused value leaves the field as it was and shows it again.
    m_modified = false;
    try {
        if (text.isEmpty())
            field->Clear();
        else
            field->SetText(text);
    } catch (...) {
        // Shown again before the exception goes on, so the caller learns of the refusal while the
        // editor already matches the field.
        ShowValue();
        throw;
    }
}
