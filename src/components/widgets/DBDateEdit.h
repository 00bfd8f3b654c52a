#pragma once

// A date editor bound to a date field, typed as a user types a date: digits with or without
// dots ("01012026", "1.1.2026", "01.01.2026"), the dots put in by the editor, the focus moving
// on by itself once the year is complete; Tab, selection and the clipboard work as in any text
// field. Up and Down step a day (an empty field starts at today), Page Up and Page Down a
// month; the calendar button, Alt+Down or F4 open a calendar at the field's date or today, in
// Russian. Nothing else changes the date: a click only places the cursor. An empty field is
// an empty (null) field; Ctrl+Delete, or deleting the text, empties it. A text that is no date
// is kept as typed, marked, and not written. Read-only while the field cannot be written.
// GUI thread only.

#include <QDate>
#include <QLineEdit>

#include <memory>

class QCalendarWidget;
class TDataSource;
class TField;
class TrFieldLink;

class TrDBDateEdit : public QLineEdit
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

    // The shown date; null when empty or not a date.
    QDate Value() const;
    // Shows and writes the date (null: empty).
    void SetValue(const QDate &date);
    QDate date() const { return Value(); }
    void setDate(const QDate &value) { SetValue(value); }

    // The text as typed, put in the editor's form: digits grouped by dots, a single-digit day
    // or month before a dot padded; with appendDot the dot after a complete day or month.
    static QString Normalized(const QString &typed, bool appendDot);
    // The date of a text ("01.01.2026", "1.1.26"), or null.
    static QDate ParseDate(const QString &text);

    // The open calendar, or null.
    QCalendarWidget *Calendar() const;
    void OpenCalendar();

signals:
    void dateChanged(const QDate &date);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void ShowValue();
    void UpdateState();
    void Write();
    void OnTextEdited(const QString &text);
    void ShowText(const QString &text);
    void MarkInvalid(bool invalid);
    void Step(int days, int months);

    std::unique_ptr<TrFieldLink> m_link;
    QAction *m_calendarAction = nullptr;
    QCalendarWidget *m_calendar = nullptr;
    QDate m_value;
    bool m_showing = false;
    bool m_deleting = false;
};
