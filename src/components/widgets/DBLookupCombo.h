#pragma once

// A lookup list on QComboBox: offers the records of a list data set, identified by a key field
// and shown by a list field. Either bound to a field of a data source (choosing a record writes
// its key into the field, and the field's value selects the shown record) or used on its own,
// holding a key value (search dialogs).
//
// An empty value shows EmptyText ("(Все)" in the search dialog) when one is set, else nothing.
// The list is read again whenever it drops down, so a changed filter of the list data set shows.
// GUI thread only; the data sets are the caller's and must outlive the widget or be unset.

#include <QComboBox>
#include <QVariant>

#include <functional>
#include <memory>

class TDataSet;
class TDataSource;
class TField;
class TrFieldLink;

class TrDBLookupCombo : public QComboBox
{
    Q_OBJECT

public:
    explicit TrDBLookupCombo(QWidget *parent = nullptr);
    ~TrDBLookupCombo() override;

    // The list: a data set with the key and the shown field.
    void SetListDataSet(TDataSet *dataSet);
    TDataSet *ListDataSet() const { return m_listDataSet; }
    void SetLookupField(const QString &keyField);   // for example "OBJID"
    void SetLookupDisplay(const QString &listField); // for example "NAME"
    const QString &LookupField() const { return m_keyField; }
    const QString &LookupDisplay() const { return m_listField; }
    void SetDropDownCount(int lines) { setMaxVisibleItems(lines); }
    // Where the text of a value that the list does not offer is looked up (the same key and
    // shown fields), so an entry whose value is no longer offered still shows it.
    void SetFallbackDataSet(TDataSet *dataSet) { m_fallbackDataSet = dataSet; }

    // The binding to a field (none for an unbound list).
    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const;
    void SetDataField(const QString &fieldName);
    QString DataField() const;
    TField *Field() const;

    void SetEmptyText(const QString &text);
    const QString &EmptyText() const { return m_emptyText; }

    // The chosen key (null when empty) and its shown text.
    QVariant KeyValue() const { return m_keyValue; }
    void SetKeyValue(const QVariant &key);
    QString DisplayValue() const;
    bool IsEmpty() const { return m_keyValue.isNull(); }
    // Empties the choice (and the bound field when it can be edited).
    void ClearValue();

    // Reads the list data set again and shows the current key.
    void ReloadList();

    // Runs when the user has chosen a record (after the bound field was written).
    std::function<void()> OnClick;

    // The list opens as wide as its longest name needs (within the screen), so names are read
    // whole; a name still cut shows whole as the item's tool tip.
    void showPopup() override;
    // The chosen name, when the box is too narrow for it, shows whole as the tool tip.
    bool event(QEvent *event) override;

signals:
    void Click();
    void KeyValueChanged(const QVariant &key);

private:
    void UserChose(int index);
    void ShowKey();
    void WriteField(const QVariant &key);
    void FieldChanged();

    TDataSet *m_listDataSet = nullptr;
    TDataSet *m_fallbackDataSet = nullptr;
    int m_fallbackItem = -1; // the item added for a value the list does not offer
    QString m_keyField;
    QString m_listField;
    QString m_emptyText;
    QVariant m_keyValue;
    bool m_loading = false;
    std::unique_ptr<TrFieldLink> m_link;
};
