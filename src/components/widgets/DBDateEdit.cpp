/*
 * Ties a date editor to a field through a TrFieldLink, using one reserved date to stand for an
 * empty field. Notices from the link refresh the date or the read-only state, and each date change
 * by the user is written at once. m_showing keeps ShowValue's own change from being written back.
 */
#include "components/widgets/DBDateEdit.h"

#include "components/widgets/FieldLink.h"

#include "components/Guard.h"
#include "components/db/DataSet.h"

#include <QKeyEvent>

namespace {
const QDate EmptyDate(1900, 1, 1);
}

TrDBDateEdit::TrDBDateEdit(QWidget *parent)
    : QDateEdit(parent)
    , m_link(std::make_unique<TrFieldLink>())
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // Qt shows the special text only when the date equals the minimum, so the minimum and
    // EmptyDate have to stay the same.
    setMinimumDate(EmptyDate);
    setSpecialValueText(QStringLiteral(" "));
    // Set before dateChanged is connected, so starting blank writes nothing.
    setDate(EmptyDate);
    m_link->OnDataChange = [this] { ShowValue(); };
    m_link->OnStateChange = [this] { UpdateState(); };
    connect(this, &QDateEdit::dateChanged, this, [this] { Guarded([this] { Write(); }, this); });
}

TrDBDateEdit::~TrDBDateEdit()
{
    // The base class still emits signals while it goes (a line editor's editingFinished as
    // it loses the focus); the link is gone by then.
    blockSignals(true);
}

void TrDBDateEdit::SetDataSource(TDataSource *source)
{
    m_link->SetDataSource(source);
    ShowValue();
}

TDataSource *TrDBDateEdit::DataSource() const
{
    return m_link->DataSource();
}

void TrDBDateEdit::SetDataField(const QString &fieldName)
{
    m_link->SetFieldName(fieldName);
    ShowValue();
}

QString TrDBDateEdit::DataField() const
{
    return m_link->FieldName();
}

TField *TrDBDateEdit::Field() const
{
    return m_link->Field();
}

QDate TrDBDateEdit::Value() const
{
    // 01.01.1900 therefore cannot be told from an empty date.
    return date() == EmptyDate ? QDate() : date();
}

void TrDBDateEdit::SetValue(const QDate &value)
{
    setDate(value.isValid() ? value : EmptyDate);
}

void TrDBDateEdit::ShowValue()
{
    m_showing = true;
    TField *field = m_link->Field();
    const bool hasValue = field && (field->DataSet()->HasRecord() || m_link->Editing()) && !field->IsNull();
    SetValue(hasValue ? field->AsDate() : QDate());
    m_showing = false;
    UpdateState();
}

void TrDBDateEdit::UpdateState()
{
    setReadOnly(!m_link->Field() || !m_link->CanModify());
}

void TrDBDateEdit::Write()
{
    if (m_showing || !m_link->Field())
        return;
    const QDate value = Value();
    TField *field = m_link->Field();
    // Nothing is written when both sides are empty or hold the same date, so the record does not
    // enter editing without need.
    if ((field->IsNull() && !value.isValid()) || (!field->IsNull() && field->AsDate() == value))
        return;
    // An invalid QVariant empties the field; a refused write brings back the field's date.
    if (!m_link->Write(value.isValid() ? QVariant(value) : QVariant()))
        ShowValue();
}

void TrDBDateEdit::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && !isReadOnly()
        && event->modifiers() == Qt::ControlModifier) {
        // The change goes out through dateChanged and Write(), like a date picked by hand.
        // Ctrl+Backspace does the same.
        SetValue(QDate()); // Ctrl+Delete empties the date
        return;
    }
    QDateEdit::keyPressEvent(event);
}
