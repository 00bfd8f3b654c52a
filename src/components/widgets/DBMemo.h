#pragma once

// A multi-line text bound to a field, read-only by default (the report data window shows the
// full name of the current row in one). Made editable (SetEditable), it can be typed into
// while its field can be changed, puts the record into edit state as the user types, and
// writes its text into the field as it loses the focus (and when the record dialog posts).
// GUI thread only.

#include <QPlainTextEdit>

#include <memory>

class TDataSource;
class TField;
class TrFieldLink;

class TrDBMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TrDBMemo(QWidget *parent = nullptr);
    ~TrDBMemo() override;

    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const;
    void SetDataField(const QString &fieldName);
    QString DataField() const;
    TField *Field() const;
    void SetEditable(bool editable);

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void ShowValue();
    void UpdateState();

    std::unique_ptr<TrFieldLink> m_link;
    bool m_showing = false;
    bool m_dirty = false;
    bool m_editable = false;
};
