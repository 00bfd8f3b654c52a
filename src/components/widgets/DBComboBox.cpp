/*
 * The list shows texts while the field stores values: m_values runs parallel to the items and
 * translates by index. Data changes arrive through the link's callbacks and end in ShowValue; a
 * user's choice goes through UserChose to the link, and a refused write calls ShowValue to bring
 * the field's value back.
 */
#include "components/widgets/DBComboBox.h"

#include "components/Guard.h"
#include "components/db/DataSet.h"
#include "components/widgets/FieldLink.h"

#include <QKeyEvent>

TrDBComboBox::TrDBComboBox(QWidget *parent)
    : QComboBox(parent)
    , m_link(std::make_unique<TrFieldLink>())
{
    setEditable(false);
    m_link->OnDataChange = [this] { ShowValue(); };
    m_link->OnStateChange = [this] { setEnabled(m_link->Field() && m_link->CanModify()); };
    // activated comes only from the user, so the setCurrentIndex call in ShowValue does not write
    // to the field.
    connect(this, &QComboBox::activated, this,
        [this](int index) { Guarded([&] { UserChose(index); }, this); });
}

TrDBComboBox::~TrDBComboBox() = default;

void TrDBComboBox::SetItems(const QStringList &items, const QStringList &values)
{
    m_showing = true;
    clear();
    addItems(items);
    // Must be in place before ShowValue, which looks the field's value up in it.
    m_values = values;
    m_showing = false;
    ShowValue();
}

void TrDBComboBox::SetDataSource(TDataSource *source)
{
    m_link->SetDataSource(source);
    ShowValue();
}

TDataSource *TrDBComboBox::DataSource() const
{
    return m_link->DataSource();
}

void TrDBComboBox::SetDataField(const QString &fieldName)
{
    m_link->SetFieldName(fieldName);
    ShowValue();
}

TField *TrDBComboBox::Field() const
{
    return m_link->Field();
}

QString TrDBComboBox::Value() const
{
    const int i = currentIndex();
    return i >= 0 && i < m_values.size() ? m_values.at(i) : QString();
}

void TrDBComboBox::ShowValue()
{
    m_showing = true;
    TField *field = m_link->Field();
    int index = -1;
    // No record, a null field or an unlisted value leaves -1, an empty selection. With the values
    // "0" and "1", a field holding "1 " selects index 1.
    if (field && (field->DataSet()->HasRecord() || m_link->Editing()) && !field->IsNull())
        index = int(m_values.indexOf(field->AsString().trimmed()));
    setCurrentIndex(index);
    setEnabled(field && m_link->CanModify());
    m_showing = false;
}

void TrDBComboBox::UserChose(int index)
{
    if (m_showing)
        return;
    // An item without a matching value cannot be written and is undone like a refused write.
    if (index < 0 || index >= m_values.size() || !m_link->Write(m_values.at(index)))
        ShowValue();
}

void TrDBComboBox::ClearValue()
{
    if (!m_link->Write(QVariant()))
        ShowValue();
}

void TrDBComboBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        Guarded([this] { ClearValue(); }, this);
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}
