#pragma once

// What every field-bound widget of this folder needs from the data layer: follow one field of a
// data source (value changes, record moves, state changes) and write a value into it, putting
// the data set into edit state first when the data source allows automatic editing.
//
// GUI thread only. The data source is the caller's; the link forgets it when it is destroyed.

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class TDataSource;
class TField;

class TrFieldLink
{
public:
    TrFieldLink();
    ~TrFieldLink();
    TrFieldLink(const TrFieldLink &) = delete;
    TrFieldLink &operator=(const TrFieldLink &) = delete;

    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const;
    void SetFieldName(const QString &name);
    const QString &FieldName() const { return m_fieldName; }
    // The field, or null (no data source, closed data set, unknown name).
    TField *Field() const;

    // True while the data set is in edit or insert state.
    bool Editing() const;
    // Whether a value may be written now or after an automatic Edit.
    bool CanModify() const;
    // Puts the data set into edit state when it is browsing and the data source edits
    // automatically; true when the field can then be written.
    bool Edit();
    // Writes a value into the field (Edit first). False when the field cannot be written.
    bool Write(const QVariant &value);

    // Called when the field's value or the current record changed, or the data set opened or
    // closed: the widget shows the value again.
    std::function<void()> OnDataChange;
    // Called when the data set's state changed (browse, edit, insert, closed).
    std::function<void()> OnStateChange;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
    QString m_fieldName;
};
