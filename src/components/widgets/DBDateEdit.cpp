/*
 * Keeps a date in three places in step: the text in the editor, m_value as the last accepted date,
 * and the bound field behind m_link. Typed text runs through OnTextEdited, Normalized and
 * ParseDate to SetValue, which writes the field; a notice from the link runs the other way through
 * ShowValue. Up, Down, the Page keys, Ctrl+Delete and the calendar skip the parsing and enter at
 * SetValue. While m_showing is set, Write does nothing, so showing a field cannot write it back.
 * Text that is incomplete or no date stays in the editor and leaves m_value as it was.
 */
#include "components/widgets/DBDateEdit.h"

#include "components/widgets/FieldLink.h"

#include "components/Guard.h"
#include "components/db/DataSet.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QScreen>
#include <QStyle>

namespace {

const QString kFormat = QStringLiteral("dd.MM.yyyy");

// Digits of the day, the month and the year.
constexpr int kGroupLength[] = { 2, 2, 4 };

// The ink is the widget's text colour at the time of the call; a palette changed later does not
// recolour the icon.
QIcon CalendarIcon(const QWidget *w)
{
    // A small drawn calendar leaf: the style offers no calendar icon of its own.
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined contents, so it is cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor ink = w->palette().color(QPalette::Text);
    p.setPen(ink);
    p.drawRect(2, 3, 11, 11);
    // An outline drawn 11 wide with a one-pixel pen covers 12 pixels, hence the band of 12 across
    // the top of the leaf.
    p.fillRect(2, 3, 12, 3, ink);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            p.fillRect(4 + col * 3, 8 + row * 3, 2, 2, ink);
    return QIcon(pixmap);
}

} // namespace

TrDBDateEdit::TrDBDateEdit(QWidget *parent)
    : QLineEdit(parent)
    , m_link(std::make_unique<TrFieldLink>())
{
    setPlaceholderText(QStringLiteral("дд.мм.гггг"));
    // Ten characters hold a complete dd.MM.yyyy; OnTextEdited takes that same length as the sign
    // of a finished date.
    setMaxLength(10);
    m_calendarAction = addAction(CalendarIcon(this), QLineEdit::TrailingPosition);
    m_calendarAction->setToolTip(QStringLiteral("Календарь (Alt+Вниз)"));
    m_calendarAction->setObjectName(QStringLiteral("calendarAction"));
    connect(m_calendarAction, &QAction::triggered, this, [this] { Guarded([this] { OpenCalendar(); }, this); });
    m_link->OnDataChange = [this] { ShowValue(); };
    m_link->OnStateChange = [this] { UpdateState(); };
    // textEdited comes from the user's edits and not from setText, so the reformatting in
    // OnTextEdited and ShowText does not call the handler again.
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString &text) { Guarded([this, text] { OnTextEdited(text); }, this); });
    // One digit more than a full date, plus 40 pixels that leave space for the calendar button and
    // the margins.
    const int width = fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 40;
    setMinimumWidth(width);
}

TrDBDateEdit::~TrDBDateEdit()
{
    // The base class still emits signals while it goes (editingFinished as it loses the focus);
    // the link is gone by then.
    blockSignals(true);
}

void TrDBDateEdit::SetDataSource(TDataSource *source)
{
    m_link->SetDataSource(source);
    ShowValue();
}

TDataSource *TrDBDateEdit::DataSource() const
{
    return m_link->DataSource();
}

void TrDBDateEdit::SetDataField(const QString &fieldName)
{
    m_link->SetFieldName(fieldName);
    ShowValue();
}

QString TrDBDateEdit::DataField() const
{
    return m_link->FieldName();
}

TField *TrDBDateEdit::Field() const
{
    return m_link->Field();
}

QDate TrDBDateEdit::Value() const
{
    return m_value;
}

// The text is set even when the date is unchanged: leaving "01.01.26" with that date already held
// still has to turn it into "01.01.2026". If the write is refused, ShowValue has put the field's
// date back into m_value, and the signal carries that one.
void TrDBDateEdit::SetValue(const QDate &value)
{
    ShowText(value.isValid() ? value.toString(kFormat) : QString());
    if (m_value != value) {
        m_value = value;
        Write();
        emit dateChanged(m_value);
    }
}

// Fills the day, month and year in turn; a digit that finds its group full opens the next one.
// "01012026" gives "01.01.2026", "1.1.26" gives "01.01.26". Other characters are dropped, as is
// whatever follows the fourth digit of the year. A separator before the first digit of a group is
// ignored, so doubled dots do no harm.
QString TrDBDateEdit::Normalized(const QString &typed, bool appendDot)
{
    QString groups[3];
    int group = 0;
    for (const QChar c : typed) {
        if (c.isDigit()) {
            if (groups[group].size() == kGroupLength[group]) {
                if (group == 2)
                    break;
                ++group;
            }
            groups[group] += c;
        } else if (c == u'.' || c == u',' || c == u'/' || c == u'-' || c == u' ') {
            // A dot ends the day or the month: a single digit gets its leading zero.
            if (group < 2 && !groups[group].isEmpty()) {
                if (groups[group].size() == 1)
                    groups[group].prepend(u'0');
                ++group;
            }
        }
    }
    QString text = groups[0];
    for (int g = 1; g <= group; ++g)
        text += u'.' + groups[g];
    // The dot after a complete day or month comes by itself, but not while deleting.
    if (appendDot && group < 2 && groups[group].size() == kGroupLength[group])
        text += u'.';
    return text;
}

// A year of one or two digits counts from 2000, three digits give null. A day the month lacks,
// such as 30.02.2026, comes out as an invalid QDate, which callers test with isValid.
QDate TrDBDateEdit::ParseDate(const QString &text)
{
    const QStringList parts = Normalized(text, false).split(u'.');
    if (parts.size() != 3 || parts[2].isEmpty())
        return {};
    int year = parts[2].toInt();
    if (parts[2].size() <= 2)
        year += 2000; // "26" is 2026, as in the periods this program works with
    else if (parts[2].size() != 4)
        return {};
    return QDate(year, parts[1].toInt(), parts[0].toInt());
}

void TrDBDateEdit::OnTextEdited(const QString &typed)
{
    // setText sends the cursor to the end, so its place is remembered as the number of digits to
    // its left. With three digits before it in "01012026", the cursor lands after "01.0" in
    // "01.01.2026".
    const int digitsBefore = [&] {
        int n = 0;
        for (int i = 0; i < cursorPosition() && i < typed.size(); ++i)
            n += typed[i].isDigit() ? 1 : 0;
        return n;
    }();
    const bool atEnd = cursorPosition() >= typed.size();
    // The dot is added when typing at the end of the text. After a deletion it would come straight
    // back: "01." cut to "01" would become "01." again.
    const QString text = Normalized(typed, !m_deleting && atEnd);
    m_deleting = false;
    if (text != typed) {
        const QSignalBlocker block(this);
        setText(text);
        if (atEnd) {
            setCursorPosition(text.size());
        } else {
            int pos = 0, digits = 0;
            while (pos < text.size() && digits < digitsBefore)
                digits += text[pos++].isDigit() ? 1 : 0;
            setCursorPosition(pos);
        }
    }
    // An emptied editor is a value of its own, null, and is written at once; a partly typed date
    // waits for more digits or for the loss of focus.
    if (text.isEmpty()) {
        MarkInvalid(false);
        SetValue(QDate());
        return;
    }
    const QDate value = ParseDate(text);
    const bool complete = text.size() == 10;
    if (complete) {
        MarkInvalid(!value.isValid());
        if (!value.isValid())
            return;
        SetValue(value);
        // The year is typed: the next field, as on a form on paper.
        if (atEnd && hasFocus())
            focusNextChild();
    } else {
        MarkInvalid(false);
    }
}

// Text that is not a date by now, such as "01.01", is marked. Ten characters need no check here,
// OnTextEdited has judged them. This runs ahead of the base handler, which may emit
// editingFinished, so listeners find the date already taken.
void TrDBDateEdit::focusOutEvent(QFocusEvent *event)
{
    // A date with a short year ("1.1.26") is taken when the field is left.
    const QString current = text();
    if (!current.isEmpty() && current.size() < 10 && !isReadOnly()) {
        const QDate value = ParseDate(current);
        if (value.isValid())
            SetValue(value);
        else
            MarkInvalid(true);
    }
    QLineEdit::focusOutEvent(event);
}

// The dynamic property holds the current state, unset counting as false; without the early return
// the style sheet would be set anew on each keystroke.
void TrDBDateEdit::MarkInvalid(bool invalid)
{
    if (invalid == property("invalidDate").toBool())
        return;
    setProperty("invalidDate", invalid);
    setStyleSheet(invalid ? QStringLiteral("QLineEdit { color: #b00000; }") : QString());
    setToolTip(invalid ? QStringLiteral("Это не дата: введите день, месяц и год, например 01.01.2026. "
                                        "Поле сохраняет прежнее значение.")
                       : QString());
}

// Equal text is left alone, since setText would move the cursor and drop the undo history.
void TrDBDateEdit::ShowText(const QString &shown)
{
    if (text() == shown)
        return;
    const QSignalBlocker block(this);
    setText(shown);
    MarkInvalid(false);
}

// m_showing stays set while dateChanged is emitted: a handler that calls SetValue then changes the
// display but does not write the field.
void TrDBDateEdit::ShowValue()
{
    m_showing = true;
    TField *field = m_link->Field();
    const bool hasValue = field && (field->DataSet()->HasRecord() || m_link->Editing()) && !field->IsNull();
    const QDate value = hasValue ? field->AsDate() : QDate();
    ShowText(value.isValid() ? value.toString(kFormat) : QString());
    if (m_value != value) {
        m_value = value;
        emit dateChanged(m_value);
    }
    m_showing = false;
    UpdateState();
}

void TrDBDateEdit::UpdateState()
{
    const bool readOnly = !m_link->Field() || !m_link->CanModify();
    setReadOnly(readOnly);
    m_calendarAction->setEnabled(!readOnly);
}

// A field that already holds the date is not touched, so showing or retyping the same date does
// not start an edit. A refused write brings the field's own value back into the editor.
void TrDBDateEdit::Write()
{
    if (m_showing || !m_link->Field())
        return;
    const QDate value = m_value;
    TField *field = m_link->Field();
    if ((field->IsNull() && !value.isValid()) || (!field->IsNull() && field->AsDate() == value))
        return;
    if (!m_link->Write(value.isValid() ? QVariant(value) : QVariant()))
        ShowValue();
}

// An empty date becomes today without a step. A month step keeps within the month: 31.01.2026 plus
// one month is 28.02.2026, and one month back from there is 28.01.2026.
void TrDBDateEdit::Step(int days, int months)
{
    if (isReadOnly())
        return;
    const QDate from = m_value.isValid() ? m_value : QDate::currentDate();
    SetValue(m_value.isValid() ? from.addDays(days).addMonths(months) : from);
    selectAll();
}

QCalendarWidget *TrDBDateEdit::Calendar() const
{
    return m_calendar && m_calendar->isVisible() ? m_calendar : nullptr;
}

void TrDBDateEdit::OpenCalendar()
{
    if (isReadOnly())
        return;
    // Built at the first opening, then hidden and reused; as a child of the editor it is deleted
    // with it.
    if (!m_calendar) {
        m_calendar = new QCalendarWidget(this);
        m_calendar->setObjectName(QStringLiteral("calendar"));
        m_calendar->setWindowFlags(Qt::Popup);
        m_calendar->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
        m_calendar->setFirstDayOfWeek(Qt::Monday);
        m_calendar->setGridVisible(true);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate &chosen) {
            Guarded([this, chosen] {
                m_calendar->hide();
                SetValue(chosen);
                setFocus(Qt::PopupFocusReason);
            }, this);
        });
        // Passing clicked on as activated makes a single click choose the date, like Enter.
        connect(m_calendar, &QCalendarWidget::clicked, m_calendar, &QCalendarWidget::activated);
    }
    const QDate shown = m_value.isValid() ? m_value : QDate::currentDate();
    m_calendar->setSelectedDate(shown);
    // Selecting the date that is already selected does not turn the page, so a month browsed to
    // last time is left explicitly.
    m_calendar->setCurrentPage(shown.year(), shown.month());
    m_calendar->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen *s = screen()) {
        const QRect area = s->availableGeometry();
        // With too little room below the editor the calendar opens above it.
        if (at.y() + m_calendar->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_calendar->height());
        // The inner max keeps the upper bound from falling below the lower one when the calendar
        // is wider than the screen; std::clamp requires that.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - m_calendar->width())));
    }
    m_calendar->move(at);
    m_calendar->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void TrDBDateEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Keys on the numeric pad carry a modifier of their own, which would defeat the exact
    // comparisons below.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && !isReadOnly() && mods == Qt::ControlModifier) {
        SetValue(QDate()); // Ctrl+Delete empties the date
        return;
    }
    if ((key == Qt::Key_Down && mods == Qt::AltModifier) || (key == Qt::Key_F4 && mods == Qt::NoModifier)) {
        OpenCalendar();
        return;
    }
    if (mods == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Up: Step(1, 0); return;
        case Qt::Key_Down: Step(-1, 0); return;
        case Qt::Key_PageUp: Step(0, 1); return;
        case Qt::Key_PageDown: Step(0, -1); return;
        default: break;
        }
    }
    // The base handler emits textEdited before it returns, so OnTextEdited sees the flag. Clearing
    // it afterwards covers a Delete that changed nothing and so did not reach OnTextEdited.
    m_deleting = key == Qt::Key_Backspace || key == Qt::Key_Delete;
    QLineEdit::keyPressEvent(event);
    m_deleting = false;
}
