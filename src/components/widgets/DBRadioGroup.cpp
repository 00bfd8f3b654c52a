/*
 * Shows one field as a choice of radio buttons and writes the chosen item's value back through a
 * TrFieldLink. The index ties everything together: it is the place in m_buttons, the place in
 * m_values and the id in the button group, so a change of the items has to keep all three in step.
 * Field changes come in through ShowValue and Select, user clicks through UserClicked.
 */
#include "components/widgets/DBRadioGroup.h"

#include "components/Guard.h"
#include "components/db/DataSet.h"
#include "components/widgets/FieldLink.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

TDBRadioGroup::TDBRadioGroup(QWidget *parent)
    : QGroupBox(parent)
    , m_link(std::make_unique<TrFieldLink>())
    , m_group(new QButtonGroup(this))
    , m_layout(new QGridLayout(this))
{
    m_layout->setContentsMargins(6, 2, 6, 4);
    m_layout->setVerticalSpacing(2);
    m_group->setExclusive(true);
    m_link->OnDataChange = [this] { ShowValue(); };
    // A change of state reloads too, because ShowValue also enables or disables the buttons.
    m_link->OnStateChange = [this] { ShowValue(); };
    connect(m_group, &QButtonGroup::idClicked, this,
        [this](int id) { Guarded([&] { UserClicked(id); }, this); });
}

TDBRadioGroup::~TDBRadioGroup() = default;

void TDBRadioGroup::SetItems(const QStringList &items, const QStringList &values, int columns)
{
    for (QRadioButton *b : m_buttons) {
        m_group->removeButton(b);
        delete b;
    }
    m_buttons.clear();
    m_values = values;
    m_columns = qMax(1, columns);
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i), this);
        button->setObjectName(QStringLiteral("Item%1").arg(i));
        m_buttons << button;
    }
    Layout();
    ShowValue();
}

void TDBRadioGroup::Layout()
{
    // Rounds up and fills column by column: 5 items in 2 columns give (5 + 2 - 1) / 2 = 3 rows, so
    // items 0 to 2 stand in the first column and 3 and 4 in the second.
    const int rows = (int(m_buttons.size()) + m_columns - 1) / m_columns;
    for (int i = 0; i < m_buttons.size(); ++i) {
        // Adding the button again gives it its current index as id. After RemoveItem the later
        // items have moved down, and idClicked would otherwise report their old places.
        m_group->removeButton(m_buttons.at(i));
        m_group->addButton(m_buttons.at(i), i);
        m_layout->addWidget(m_buttons.at(i), rows ? i % rows : 0, rows ? i / rows : 0);
    }
}

QRadioButton *TDBRadioGroup::Button(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

QString TDBRadioGroup::ItemText(int index) const
{
    QRadioButton *b = Button(index);
    return b ? b->text() : QString();
}

void TDBRadioGroup::RemoveItem(int index)
{
    QRadioButton *b = Button(index);
    if (!b)
        return;
    m_group->removeButton(b);
    m_layout->removeWidget(b);
    m_buttons.removeAt(index);
    // The list of values may be shorter than the list of items.
    if (index < m_values.size())
        m_values.removeAt(index);
    delete b;
    if (m_index == index)
        m_index = -1;
    Layout();
    ShowValue();
}

void TDBRadioGroup::SetDataSource(TDataSource *source)
{
    m_link->SetDataSource(source);
    ShowValue();
}

TDataSource *TDBRadioGroup::DataSource() const
{
    return m_link->DataSource();
}

void TDBRadioGroup::SetDataField(const QString &fieldName)
{
    m_link->SetFieldName(fieldName);
    ShowValue();
}

TField *TDBRadioGroup::Field() const
{
    return m_link->Field();
}

void TDBRadioGroup::Select(int index)
{
    m_showing = true;
    m_index = index >= 0 && index < m_buttons.size() ? index : -1;
    // An exclusive group refuses to uncheck its checked button, so it is opened for a moment;
    // otherwise index -1 could not show the group with nothing chosen.
    m_group->setExclusive(false);
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setChecked(i == m_index);
    m_group->setExclusive(true);
    m_showing = false;
}

void TDBRadioGroup::ShowValue()
{
    TField *field = m_link->Field();
    int index = -1;
    // Trimmed, so a value padded with blanks still matches its item. A value that no item stores
    // gives -1 and leaves every button unchecked.
    if (field && (field->DataSet()->HasRecord() || m_link->Editing()) && !field->IsNull())
        index = int(m_values.indexOf(field->AsString().trimmed()));
    // An item already shown that stores the same value stays (two items may store one value).
    if (!(m_index >= 0 && m_index < m_values.size() && index >= 0
            && m_values.at(m_index) == m_values.at(index)))
        Select(index);
    const bool writable = field && m_link->CanModify();
    for (QRadioButton *b : m_buttons)
        b->setEnabled(writable);
}

void TDBRadioGroup::Click(int index)
{
    if (index < 0 || index >= m_buttons.size())
        return;
    // setChecked does not emit idClicked, so the click's work is started by hand.
    Select(index);
    UserClicked(index);
}

void TDBRadioGroup::UserClicked(int index)
{
    if (m_showing)
        return;
    // Set before the write: if the write makes the link call ShowValue, an item whose value is
    // stored twice is kept. With values 0, 1, 1 and item 2 clicked, indexOf finds item 1, but
    // m_index is 2 with an equal value.
    m_index = index;
    if (index >= 0 && index < m_values.size() && !m_link->Write(m_values.at(index))) {
        // Forgetting the clicked item makes ShowValue select again by the field's value, which
        // takes back the check mark of the refused click.
        m_index = -1;
        ShowValue();
        return;
    }
    if (OnClick)
        OnClick();
}
