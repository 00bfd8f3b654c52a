#pragma once

// A date editor bound to a date field, with a drop-down calendar. An empty field shows a blank
// editor (the minimum date stands for "no date"); clearing the text with Delete empties the
// field. Read-only while the field cannot be written. GUI thread only.

#include <QDateEdit>

#include <memory>

class TDataSource;
class TField;
class TrFieldLink;

class TrDBDateEdit : public QDateEdit
{
    Q_OBJECT

public:
    explicit TrDBDateEdit(QWidget *parent = nullptr);
    ~TrDBDateEdit() override;

    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const;
    void SetDataField(const QString &fieldName);
    QString DataField() const;
    TField *Field() const;

    // The shown date; null when empty.
    QDate Value() const;
    void SetValue(const QDate &date);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ShowValue();
    void UpdateState();
    void Write();

    std::unique_ptr<TrFieldLink> m_link;
    bool m_showing = false;
};
