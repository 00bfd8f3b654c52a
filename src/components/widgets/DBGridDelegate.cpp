/*
 * Draws the grid's cells and runs their line editors. For drawing, the base style option passes
 * through the grid's font and colour callback, then a numeric text that does not fit gives way to
 * hash marks. For editing, a typed text must pass the grid's AcceptEditText before it reaches the
 * model, whether Qt or a key asks for the commit. A flag set during that check keeps a focus
 * change from starting a second commit.
 */
#include "components/widgets/DBGridDelegate.h"

#include "components/widgets/DBGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace {
// The editor carries its cell's row and column as dynamic properties, because Commit and Changed
// receive just the widget and must rebuild the index from it.
const char *const RowProperty = "kvEditRow";
const char *const ColumnProperty = "kvEditColumn";
} // namespace

TrDBGridDelegate::TrDBGridDelegate(TrDBGrid *grid)
    : QStyledItemDelegate(grid)
    , m_grid(grid)
{
}

namespace {
// The width a cell's text may take: the cell less the style's text margins.
int TextRoom(const QStyleOptionViewItem &option)
{
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    // Text is inset by the style's margin plus one pixel on either side: with a metric of 2, a
    // cell 60 wide leaves 60 - 2 * 3 = 54.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    return option.rect.width() - 2 * margin;
}
} // namespace

QString TrDBGridDelegate::ShownText(const QModelIndex &index, const QRect &rect) const
{
    QStyleOptionViewItem option;
    option.initFrom(m_grid->viewport());
    option.widget = m_grid;
    option.rect = rect;
    option.font = m_grid->font();
    option.fontMetrics = m_grid->fontMetrics();
    initStyleOption(&option, index);
    return option.text;
}

QString TrDBGridDelegate::CutText(const QModelIndex &index, const QRect &rect) const
{
    QStyleOptionViewItem option;
    option.initFrom(m_grid->viewport());
    option.widget = m_grid;
    option.rect = rect;
    option.font = m_grid->font();
    option.fontMetrics = m_grid->fontMetrics();
    // The base version is called by name, since this class's own would already have put "###" in
    // place of the text. The callback is applied separately because its font decides the width.
    QStyledItemDelegate::initStyleOption(&option, index);
    const QString text = option.text;
    ApplyCellParams(&option, index);
    if (text.isEmpty() || option.fontMetrics.horizontalAdvance(text) <= TextRoom(option))
        return QString();
    return text;
}

void TrDBGridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    ApplyCellParams(option, index);
    // A figure too wide for its column is never shown cut: "###" tells the user to widen the
    // column (the tool tip shows the figure).
    if (m_grid->IsNumericColumn(index.column()) && !option->text.isEmpty()) {
        const int room = TextRoom(*option);
        if (option->fontMetrics.horizontalAdvance(option->text) > room) {
            // At least 1, as it divides below. With marks 8 wide, a room of 20 gives 2 marks, a
            // room under 8 (even a negative one) gives 1, and 100 is held to 3.
            const int hash = qMax(1, option->fontMetrics.horizontalAdvance(QLatin1Char('#')));
            option->text = QString(qBound(1, room / hash, 3), QLatin1Char('#'));
        }
    }
}

void TrDBGridDelegate::ApplyCellParams(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    if (!m_grid->OnGetCellParams)
        return;
    QFont font = option->font;
    // Stays invalid when the option has no brush; if the callback leaves it so, the cell keeps its
    // normal background.
    QColor background;
    if (option->backgroundBrush.style() != Qt::NoBrush)
        background = option->backgroundBrush.color();
    const bool highlight = index == m_grid->currentIndex();
    m_grid->OnGetCellParams(index, font, background, highlight);
    option->font = font;
    // Metrics do not follow a font change by themselves, and the width checks made after this call
    // would measure with the old font.
    option->fontMetrics = QFontMetrics(font);
    if (background.isValid())
        option->backgroundBrush = QBrush(background);
}

void TrDBGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (m_grid->OnDrawColumnCell) {
        painter->save();
        painter->setClipRect(option.rect);
        m_grid->OnDrawColumnCell(painter, option.rect, index, option.state & QStyle::State_Selected);
        painter->restore();
    }
}

QWidget *TrDBGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setFont(option.font);
    editor->setProperty(RowProperty, index.row());
    editor->setProperty(ColumnProperty, index.column());
    // An alignment given by the model wins over the right alignment of numeric columns.
    const QVariant alignment = index.data(Qt::TextAlignmentRole);
    if (alignment.isValid())
        editor->setAlignment(Qt::Alignment(alignment.toInt()));
    else if (m_grid->IsNumericColumn(index.column()))
        editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return editor;
}

void TrDBGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        // Only when the editor opens: a later data change must not overwrite what is typed.
        if (line->property("kvFilled").toBool())
            return;
        line->setText(m_grid->EditText(index));
        line->selectAll();
        line->setProperty("kvFilled", true);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TrDBGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // AcceptEditText may show a message, and the focus loss that brings can lead Qt back here;
    // without this return the same text would be judged twice.
    if (m_reporting)
        return;
    if (line->text() == m_grid->EditText(index))
        return; // nothing typed: the data set is left alone
    QVariant value;
    m_reporting = true;
    const bool accepted = m_grid->AcceptEditText(index, line->text(), value);
    m_reporting = false;
    if (accepted)
        model->setData(index, value, Qt::EditRole);
}

// False means the text was refused and nothing was written. An unchanged text, a missing model or
// an editor that is no QLineEdit counts as success.
bool TrDBGridDelegate::Commit(QWidget *editor)
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    QAbstractItemModel *model = m_grid->model();
    if (!line || !model)
        return true;
    const QModelIndex index = model->index(editor->property(RowProperty).toInt(),
                                           editor->property(ColumnProperty).toInt());
    if (line->text() == m_grid->EditText(index))
        return true;
    QVariant value;
    m_reporting = true;
    const bool accepted = m_grid->AcceptEditText(index, line->text(), value);
    m_reporting = false;
    if (!accepted)
        return false;
    model->setData(index, value, Qt::EditRole);
    return true;
}

bool TrDBGridDelegate::CommitAndClose(QWidget *editor)
{
    const bool accepted = Commit(editor);
    // The editor closes in either case, so a refused text is dropped.
    emit closeEditor(editor, accepted ? QAbstractItemDelegate::NoHint : QAbstractItemDelegate::RevertModelCache);
    return accepted;
}

// Compares with the cell's present edit text, so typing 12 over 12 counts as unchanged.
bool TrDBGridDelegate::Changed(QWidget *editor) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    QAbstractItemModel *model = m_grid->model();
    if (!line || !model)
        return false;
    const QModelIndex index = model->index(editor->property(RowProperty).toInt(),
                                           editor->property(ColumnProperty).toInt());
    return line->text() != m_grid->EditText(index);
}

bool TrDBGridDelegate::eventFilter(QObject *watched, QEvent *event)
{
    auto *editor = qobject_cast<QWidget *>(watched);
    if (editor && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the number pad carries KeypadModifier; masking it lets both Enter keys pass the
        // test for no modifiers.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
        const bool tab = key->key() == Qt::Key_Tab && mods == Qt::NoModifier;
        const bool backtab = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && mods == Qt::ShiftModifier);
        if (enter || tab || backtab) {
            if (!Commit(editor)) {
                // Refused: the cell keeps its value and the cursor stays on it.
                emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
                m_grid->setFocus();
                return true;
            }
            // Commit has already written the text, so closing needs no further commit. NoHint
            // keeps Qt from choosing the next cell, which is left to MoveOn.
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            m_grid->setFocus();
            m_grid->MoveOn(!backtab);
            return true;
        }
    }
    // On focus loss the base filter would commit and close the editor while AcceptEditText is
    // still running on its text, so the event stops here.
    if (editor && event->type() == QEvent::FocusOut && m_reporting)
        return true;
    return QStyledItemDelegate::eventFilter(watched, event);
}
