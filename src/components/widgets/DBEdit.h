#pragma once

// A line editor bound to a field: shows the field's edit text, limits input to the field's size,
// and writes what was typed into the field when editing finishes (Enter or leaving the editor).
// Read-only while the field cannot be written. GUI thread only.

#include <QLineEdit>

#include <memory>

class TDataSource;
class TField;
class TrFieldLink;

class TrDBEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TrDBEdit(QWidget *parent = nullptr);
    ~TrDBEdit() override;

    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const;
    void SetDataField(const QString &fieldName);
    QString DataField() const;
    TField *Field() const;

    // Writes the text into the field now (the data set's UpdateRecord does it before a post).
    void UpdateRecord();

private:
    void ShowValue();
    void UpdateState();

    std::unique_ptr<TrFieldLink> m_link;
    QString m_shownText; // the field's text as last shown
    bool m_showing = false;
};
