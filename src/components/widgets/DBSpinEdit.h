#pragma once

// A spin edit bound to an integer field: shows the field's value (blank while the field is
// null) and writes what was typed or stepped into the field when editing finishes, when the
// data set takes the controls' values before a post (UpdateRecord), or at once for arrow steps.
// The field's own checks apply to what is written: a value out of its range is refused with the
// field's error and the field keeps its value. GUI thread only.

#include <QSpinBox>

#include <memory>

class TDataSource;
class TField;
class TrFieldLink;

class TDBSpinEdit : public QSpinBox
{
    Q_OBJECT

public:
    explicit TDBSpinEdit(QWidget *parent = nullptr);
    ~TDBSpinEdit() override;

    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const;
    void SetDataField(const QString &fieldName);
    QString DataField() const;
    TField *Field() const;

    // Writes a pending value into the field now.
    void UpdateRecord();
    bool IsModified() const { return m_modified; }

protected:
    void stepBy(int steps) override;

private:
    void ShowValue();
    void UpdateState();

    std::unique_ptr<TrFieldLink> m_link;
    bool m_showing = false;
    bool m_modified = false;
};
