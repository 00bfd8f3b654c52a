/*
 * Keeps a combo box, one key value and an optional bound field in step. A report from the link
 * runs FieldChanged, a pick by the user runs UserChose, and callers may set the key themselves;
 * accepted keys end in SetKeyValue, which stores the key and has ShowKey select the matching item.
 * The key and not the current index is the lasting state, so ReloadList can throw the items away,
 * read them again and find the selection anew.
 */
#include "components/widgets/DBLookupCombo.h"

#include "components/widgets/FieldLink.h"

#include "components/Guard.h"
#include "components/db/DataSet.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>

TrDBLookupCombo::TrDBLookupCombo(QWidget *parent)
    : QComboBox(parent)
    , m_link(std::make_unique<TrFieldLink>())
{
    setEditable(false);
    setMaxVisibleItems(10);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(10);
    m_link->OnDataChange = [this] { FieldChanged(); };
    // Qt emits activated for a pick by the user and not for setCurrentIndex, so the selecting done
    // in ShowKey does not come back here as a choice.
    connect(this, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { Guarded([&] { UserChose(index); }, this); });
}

TrDBLookupCombo::~TrDBLookupCombo()
{
    // The base class still emits signals while it goes (a line editor's editingFinished as
    // it loses the focus); the link is gone by then.
    blockSignals(true);
}

void TrDBLookupCombo::SetListDataSet(TDataSet *dataSet)
{
    m_listDataSet = dataSet;
    ReloadList();
}

void TrDBLookupCombo::SetLookupField(const QString &keyField)
{
    m_keyField = keyField;
    ReloadList();
}

void TrDBLookupCombo::SetLookupDisplay(const QString &listField)
{
    m_listField = listField;
    ReloadList();
}

void TrDBLookupCombo::SetDataSource(TDataSource *source)
{
    m_link->SetDataSource(source);
    FieldChanged();
}

TDataSource *TrDBLookupCombo::DataSource() const
{
    return m_link->DataSource();
}

void TrDBLookupCombo::SetDataField(const QString &fieldName)
{
    m_link->SetFieldName(fieldName);
    FieldChanged();
}

QString TrDBLookupCombo::DataField() const
{
    return m_link->FieldName();
}

TField *TrDBLookupCombo::Field() const
{
    return m_link->Field();
}

void TrDBLookupCombo::SetEmptyText(const QString &text)
{
    m_emptyText = text;
    ReloadList();
}

void TrDBLookupCombo::ReloadList()
{
    m_loading = true;
    clear();
    // clear() has removed the fallback item with the rest, so its old index must not be used to
    // remove an item again.
    m_fallbackItem = -1;
    if (!m_emptyText.isEmpty())
        addItem(m_emptyText, QVariant());
    if (m_listDataSet && m_listDataSet->Active() && !m_keyField.isEmpty() && !m_listField.isEmpty()) {
        const TField *key = m_listDataSet->FindField(m_keyField);
        const TField *shown = m_listDataSet->FindField(m_listField);
        if (key && shown) {
            // The loop below runs over the fetched rows, so the rest is fetched before they are
            // counted.
            m_listDataSet->FetchAll();
            const int count = m_listDataSet->FetchedCount();
            for (int row = 0; row < count; ++row) {
                const QString text = m_listDataSet->DisplayTextAt(row, shown);
                addItem(text, m_listDataSet->ValueAt(row, key));
                // The local count hides the method, hence this->count(). With an empty text set,
                // row 0 becomes item 1, so the row number cannot serve as the item index.
                setItemData(this->count() - 1, text, Qt::ToolTipRole);
            }
        }
    }
    m_loading = false;
    // clear() also dropped the selection; the stored key brings it back.
    ShowKey();
}

void TrDBLookupCombo::showPopup()
{
    // The reload comes before the measuring, so the width fits the names that are about to be
    // shown.
    Guarded([this] { ReloadList(); }, this);
    int widest = 0;
    const QFontMetrics metrics = view()->fontMetrics();
    for (int i = 0; i < count(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(itemText(i)));
    // Text margins, the frame and a vertical scroll bar.
    const int needed = widest + 24 + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int screenWidth = screen() ? screen()->availableGeometry().width() : needed;
    // For a widest name of 300 pixels and a scroll bar of 17, needed is 300 + 24 + 17 = 341; a
    // screen 320 wide limits that to 320.
    view()->setMinimumWidth(qMin(needed, screenWidth));
    QComboBox::showPopup();
}

bool TrDBLookupCombo::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const QString text = currentText();
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        if (!text.isEmpty() && fontMetrics().horizontalAdvance(text) > field.width()) {
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text, this);
            return true;
        }
    }
    return QComboBox::event(event);
}

void TrDBLookupCombo::ShowKey()
{
    m_loading = true;
    int index = -1;
    if (m_keyValue.isNull()) {
        // With an empty text its entry is item 0 and stands for the null key; without one nothing
        // is selected.
        index = m_emptyText.isEmpty() ? -1 : 0;
    } else {
        const int first = m_emptyText.isEmpty() ? 0 : 1;
        for (int i = first; i < count(); ++i) {
            const QVariant itemKey = itemData(i);
            // Both forms must agree: the text keys "A1" and "B2" both convert to the number 0, and
            // comparing their texts keeps them apart.
            if (!itemKey.isNull() && itemKey.toLongLong() == m_keyValue.toLongLong()
                && itemKey.toString() == m_keyValue.toString()) {
                index = i;
                break;
            }
        }
    }
    if (index < 0 && !m_keyValue.isNull() && m_fallbackDataSet && m_fallbackDataSet->Active()) {
        const QVariant text = m_fallbackDataSet->Lookup(m_keyField, m_keyValue, m_listField);
        if (!text.isNull()) {
            // The fallback item is the last one, so removing it shifts no other. With listed items
            // 0 to 4 it sits at 5, and the next unlisted key takes place 5 again.
            if (m_fallbackItem >= 0 && m_fallbackItem < count())
                removeItem(m_fallbackItem);
            addItem(text.toString(), m_keyValue);
            m_fallbackItem = count() - 1;
            index = m_fallbackItem;
        }
    }
    setCurrentIndex(index);
    m_loading = false;
}

void TrDBLookupCombo::SetKeyValue(const QVariant &key)
{
    // Invalid and typed null values become one plain QVariant, so going from one kind of empty to
    // another does not count as a change.
    const QVariant normal = key.isValid() && !key.isNull() ? key : QVariant();
    const bool changed = normal != m_keyValue;
    m_keyValue = normal;
    ShowKey();
    // Emitted after the selection, so a listener that asks for DisplayValue gets the new text.
    if (changed)
        emit KeyValueChanged(m_keyValue);
}

QString TrDBLookupCombo::DisplayValue() const
{
    // For a null key currentText() could be the caption of the empty entry, which is not a value.
    return m_keyValue.isNull() ? QString() : currentText();
}

void TrDBLookupCombo::ClearValue()
{
    if (m_link->Field()) {
        // When the bound field refuses the write, the key stays as it was, in step with the field.
        if (!m_link->Write(QVariant()))
            return;
    }
    SetKeyValue(QVariant());
}

void TrDBLookupCombo::UserChose(int index)
{
    if (m_loading || index < 0)
        return;
    const QVariant key = itemData(index);
    if (m_link->Field() && !m_link->Write(key)) {
        ShowKey(); // the field cannot be written: show its value again
        return;
    }
    // The key is stored before OnClick and Click run, so their handlers read the new KeyValue.
    // Picking the same record again still runs them, though KeyValueChanged stays silent.
    SetKeyValue(key);
    if (OnClick)
        OnClick();
    emit Click();
}

void TrDBLookupCombo::FieldChanged()
{
    TField *field = m_link->Field();
    // Without a field the key belongs to the caller and is left alone.
    if (!field)
        return;
    SetKeyValue(field->DataSet()->HasRecord() || m_link->Editing() ? field->Value() : QVariant());
}
