/*
 * Lets the user choose the visible columns of a grid or the visible fields of a dataset, and edit
 * the title, alignment and width of the current one. With a grid, the dialog edits its own list
 * m_columns and hands the whole list to m_setup after each change; without one, it changes the
 * fields directly. Either way edits take effect at once and do not wait for OK. Row n of the right
 * list stands for m_columns[n], so each move must change both alike. While m_filling is set,
 * values written by the program are not taken for edits by the user.
 */
#include "components/rDualListFldDlg.h"

#include "components/Guard.h"
#include "components/HelpRequest.h"
#include "components/Resources.h"
#include "components/rColors.h"

#include "components/db/DataSet.h"
#include "components/db/Field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Items carry the field name under this role, because their text is a title that the user may
// change and cannot identify the field.
const int kFieldRole = Qt::UserRole + 1;

// A glyph of the resources, or none when the program has no such picture.
QIcon Glyph(const QString &name)
{
    return TResources::Exists(name, rkBitmap) ? QIcon(TResources::LoadPixmap(name, rkBitmap)) : QIcon();
}

// The fallback text appears only when the glyph is missing, so a button is not left blank.
QPushButton *GlyphButton(QWidget *parent, const char *name, const char *glyph, const QString &fallback)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    const QIcon icon = Glyph(QString::fromLatin1(glyph));
    if (icon.isNull())
        b->setText(fallback);
    else
        b->setIcon(icon);
    return b;
}

// A list that hands a drop from the other list to the dialog's include or exclude command.
class TDropList : public QListWidget
{
public:
    std::function<void()> OnDropFromOther;
    // The opposite list, not owned. Drags from elsewhere, this list included, are refused, so rows
    // cannot be reordered by dragging within one list.
    QListWidget *Other = nullptr;

protected:
    void dragEnterEvent(QDragEnterEvent *e) override
    {
        if (e->source() == Other)
            e->acceptProposedAction();
        else
            e->ignore();
    }
    void dragMoveEvent(QDragMoveEvent *e) override
    {
        if (e->source() == Other)
            e->acceptProposedAction();
        else
            e->ignore();
    }
    void dropEvent(QDropEvent *e) override
    {
        if (e->source() == Other && OnDropFromOther) {
            // The source view removes its dragged rows itself when the drop reports a move. Move
            // takes the items out on its own, so the action is set to ignore to keep Qt from
            // removing rows a second time. The base class is not called either, as it would insert
            // copies.
            e->setDropAction(Qt::IgnoreAction);
            e->accept();
            Guarded([this] { OnDropFromOther(); }, this);
        }
    }
};

} // namespace

// Measures in widths of the letter a, at least 1 pixel to avoid a division by zero. With a 7-pixel
// letter, 50 pixels give 7.14 and so 7. Halves go to the even number in the default rounding mode:
// 25 pixels at 10 each give 2, and 35 give 4.
int TrDualListFldDlg::WidthInChars(int pixels, const QFont &font)
{
    const int letter = std::max(1, QFontMetrics(font).horizontalAdvance(QLatin1Char('a')));
    return int(std::nearbyint(double(pixels) / letter));
}

TrDualListFldDlg::TrDualListFldDlg(TrSetupFields &setup, bool canRestore, QWidget *parent)
    : QDialog(parent), m_setup(setup)
{
    setObjectName(QStringLiteral("rDualListFldDlg"));
    setWindowTitle(QStringLiteral("Настройка столбцов таблицы"));
    setProperty("HelpContext", 10500);
    setProperty("HelpFile", QStringLiteral("KVCOMP.HLP"));
    auto *layout = new QVBoxLayout(this);
    auto *lists = new QGridLayout;
    layout->addLayout(lists);

    // Both lists start without a parent; the grid layout makes them children of the dialog when
    // they are added, and the dialog then deletes them.
    auto *src = new TDropList;
    auto *dst = new TDropList;
    m_src = src;
    m_dst = dst;
    src->Other = dst;
    dst->Other = src;
    // A drop works like the button: it moves the selected rows of the other list, wherever in this
    // list the mouse was released.
    src->OnDropFromOther = [this] { ExcludeBtnClick(); };
    dst->OnDropFromOther = [this] { IncludeBtnClick(); };
    m_src->setObjectName(QStringLiteral("SrcList"));
    m_dst->setObjectName(QStringLiteral("DstList"));
    for (QListWidget *l : {m_src, m_dst}) {
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        l->setDragEnabled(true);
        l->setAcceptDrops(true);
        l->setDragDropMode(QAbstractItemView::DragDrop);
    }
    auto *srcLabel = new QLabel(QStringLiteral("Списо&к столбцов:"), this);
    srcLabel->setBuddy(m_src);
    auto *dstLabel = new QLabel(QStringLiteral("Ви&димые столбцы:"), this);
    dstLabel->setBuddy(m_dst);
    lists->addWidget(srcLabel, 0, 0);
    lists->addWidget(dstLabel, 0, 2);
    lists->addWidget(m_src, 1, 0);
    lists->addWidget(m_dst, 1, 2);
    auto *middle = new QVBoxLayout;
    m_include = GlyphButton(this, "IncludeBtn", "RDBN_NEXT", QStringLiteral(">"));
    m_includeAll = GlyphButton(this, "IncAllBtn", "RIGHTDBL_BTN", QStringLiteral(">>"));
    m_exclude = GlyphButton(this, "ExcludeBtn", "RDBN_PRIOR", QStringLiteral("<"));
    m_excludeAll = GlyphButton(this, "ExAllBtn", "LEFTDBL_BTN", QStringLiteral("<<"));
    for (QPushButton *b : {m_include, m_includeAll, m_exclude, m_excludeAll})
        middle->addWidget(b);
    middle->addStretch();
    lists->addLayout(middle, 1, 1);
    auto *updown = new QVBoxLayout;
    m_up = GlyphButton(this, "UpBtn", "UP_BTN", QStringLiteral("Вверх"));
    m_down = GlyphButton(this, "DownBtn", "DOWN_BTN", QStringLiteral("Вниз"));
    updown->addWidget(m_up);
    updown->addWidget(m_down);
    updown->addStretch();
    lists->addLayout(updown, 1, 3);

    auto *props = new QFormLayout;
    layout->addLayout(props);
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("TitleEdit"));
    props->addRow(QStringLiteral("&Название:"), m_title);
    m_align = new QComboBox(this);
    m_align->setObjectName(QStringLiteral("AlignCombo"));
    // The order matters: index 0 is left, 1 right and 2 centre. FillEditors and AlignChosen use
    // these numbers, and in grid mode the index itself is stored as the column's alignment.
    m_align->addItems({QStringLiteral("По левому краю"), QStringLiteral("По правому краю"), QStringLiteral("По центру")});
    props->addRow(QStringLiteral("&Выравнивание:"), m_align);
    m_color = new QComboBox(this);
    m_color->setObjectName(QStringLiteral("ColorCombo"));
    // Each entry carries its colour number as data, which FillEditors uses to find the entry and
    // ColorChosen to read the choice.
    for (const QString &name : rColors::ColorNames()) {
        qint32 v = 0;
        rColors::StringToColor(name, v);
        m_color->addItem(name, v);
    }
    auto *colorLabel = new QLabel(QStringLiteral("Цвет &фона:"), this);
    colorLabel->setBuddy(m_color);
    props->addRow(colorLabel, m_color);
    m_width = new QSpinBox(this);
    m_width->setObjectName(QStringLiteral("WidthEdit"));
    // The spin box clamps what it is given, so a column 130 characters wide is shown as 100.
    m_width->setRange(0, 100);
    props->addRow(QStringLiteral("Ш&ирина в символах:"), m_width);
    auto *fontRow = new QHBoxLayout;
    m_sample = new QLabel(QStringLiteral("AaBbАаБб"), this);
    m_sample->setObjectName(QStringLiteral("FontSample"));
    m_sample->setFrameShape(QFrame::StyledPanel);
    m_font = GlyphButton(this, "FontBtn", "FONTS", QString());
    m_font->setText(QStringLiteral("&Шрифт"));
    fontRow->addWidget(m_sample, 1);
    fontRow->addWidget(m_font);
    props->addRow(fontRow);
    auto *fixedRow = new QHBoxLayout;
    auto *fixedLabel = new QLabel(QStringLiteral("&Зафиксировать"), this);
    m_fixed = new QSpinBox(this);
    m_fixed->setObjectName(QStringLiteral("FixedEdit"));
    fixedLabel->setBuddy(m_fixed);
    auto *fixedTail = new QLabel(QStringLiteral("столбца(ов)"), this);
    fixedRow->addWidget(fixedLabel);
    fixedRow->addWidget(m_fixed);
    fixedRow->addWidget(fixedTail);
    fixedRow->addStretch();
    props->addRow(fixedRow);
    m_rowSelect = new QCheckBox(QStringLiteral("&Подсвечивать всю строку"), this);
    m_rowSelect->setObjectName(QStringLiteral("RowSelectCheck"));
    props->addRow(m_rowSelect);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("OkBtn"));
    ok->setIcon(Glyph(QStringLiteral("BBOK")));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("CancelBtn"));
    QPushButton *restore = buttons->addButton(QStringLiteral("Восстановить ис&ходные значения"), QDialogButtonBox::ResetRole);
    restore->setObjectName(QStringLiteral("RestoreBtn"));
    restore->setIcon(Glyph(QStringLiteral("BBRETRY")));
    restore->setEnabled(canRestore);
    QPushButton *help = buttons->addButton(QDialogButtonBox::Help);
    help->setObjectName(QStringLiteral("HelpBtn"));
    HelpRequest::Connect(help, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A button with the reset role triggers neither accepted nor rejected, so it closes the dialog
    // itself with a third result that the caller can tell from OK and Cancel.
    connect(restore, &QPushButton::clicked, this, [this] { done(RestoreResult); });

    // Colour, font, fixed columns and row highlighting are settings of the grid and are hidden
    // when the dialog works on fields alone.
    if (!GridMode()) {
        for (QWidget *w : std::initializer_list<QWidget *>{colorLabel, m_color, m_sample, m_font, fixedLabel, m_fixed,
                                                          fixedTail, m_rowSelect})
            w->hide();
    }

    ConnectGuarded(m_include, &QPushButton::clicked, this, &TrDualListFldDlg::IncludeBtnClick);
    ConnectGuarded(m_exclude, &QPushButton::clicked, this, &TrDualListFldDlg::ExcludeBtnClick);
    ConnectGuarded(m_includeAll, &QPushButton::clicked, this, &TrDualListFldDlg::IncAllBtnClick);
    ConnectGuarded(m_excludeAll, &QPushButton::clicked, this, &TrDualListFldDlg::ExclAllBtnClick);
    ConnectGuarded(m_up, &QPushButton::clicked, this, &TrDualListFldDlg::UpBtnClick);
    ConnectGuarded(m_down, &QPushButton::clicked, this, &TrDualListFldDlg::DownBtnClick);
    // This also fires while items are being taken out or inserted, when the list and m_columns may
    // differ for a moment. The handler therefore must only read the columns and not store
    // anything.
    ConnectGuarded(m_dst, &QListWidget::currentRowChanged, this, [this] {
        FillEditors();
        UpdateButtons();
    });
    ConnectGuarded(m_src, &QListWidget::itemDoubleClicked, this, [this] { IncludeBtnClick(); });
    ConnectGuarded(m_dst, &QListWidget::itemDoubleClicked, this, [this] { ExcludeBtnClick(); });
    // textEdited and activated come only from the user, so these three need no check of m_filling.
    // The valueChanged and toggled signals below also fire when the program sets a value.
    ConnectGuarded(m_title, &QLineEdit::textEdited, this, &TrDualListFldDlg::TitleEdited);
    ConnectGuarded(m_align, &QComboBox::activated, this, &TrDualListFldDlg::AlignChosen);
    ConnectGuarded(m_color, &QComboBox::activated, this, &TrDualListFldDlg::ColorChosen);
    ConnectGuarded(m_width, &QSpinBox::valueChanged, this, [this](int v) {
        if (!m_filling)
            WidthEdited(v);
    });
    ConnectGuarded(m_font, &QPushButton::clicked, this, &TrDualListFldDlg::FontBtnClick);
    ConnectGuarded(m_fixed, &QSpinBox::valueChanged, this, [this](int v) {
        if (!m_filling)
            FixedEdited(v);
    });
    ConnectGuarded(m_rowSelect, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_filling)
            m_setup.SetRowSelect(on);
    });

    if (GridMode())
        m_columns = m_setup.Columns();
    FillLists();
    // The signals are already connected, so without the flag these first values would be written
    // straight back to m_setup.
    m_filling = true;
    m_rowSelect->setChecked(m_setup.RowSelect());
    m_fixed->setValue(m_setup.FixedCols());
    m_filling = false;
    if (m_dst->count() > 0)
        m_dst->setCurrentRow(0);
    // Called directly as well, because with an empty right list no row change is reported and the
    // editors would stay enabled.
    FillEditors();
    UpdateButtons();
}

// Fills the right list in column or field order and the left one with the remaining fields, sorted
// by title. Field names are compared in upper case, so a difference in case does not list a field
// twice.
void TrDualListFldDlg::FillLists()
{
    TDataSet *ds = m_setup.DataSet();
    m_src->clear();
    m_dst->clear();
    QSet<QString> visible;
    if (GridMode()) {
        for (const TColumnSetup &c : std::as_const(m_columns)) {
            auto *item = new QListWidgetItem(c.Title, m_dst);
            item->setData(kFieldRole, c.FieldName);
            visible.insert(c.FieldName.toUpper());
        }
    } else {
        for (TField *f : ds->Fields())
            if (f->Visible()) {
                auto *item = new QListWidgetItem(f->DisplayLabel(), m_dst);
                item->setData(kFieldRole, f->FieldName());
                visible.insert(f->FieldName().toUpper());
            }
    }
    for (TField *f : ds->Fields()) {
        // The tag keeps a field out of the left list only; a field that is already visible is
        // still shown on the right.
        if (f->Tag() == m_setup.ExcludeTag() || visible.contains(f->FieldName().toUpper()))
            continue;
        auto *item = new QListWidgetItem(GridMode() ? m_setup.DefaultColumn(f).Title : f->DisplayLabel(), m_src);
        item->setData(kFieldRole, f->FieldName());
    }
    m_src->sortItems();
}

// Moves the selected rows, or all of them, from one list to the other and carries the change over
// to m_columns or to the fields. All four move buttons, double clicks and drops end here.
void TrDualListFldDlg::Move(QListWidget *from, QListWidget *to, bool all)
{
    QList<int> rows;
    for (int i = 0; i < from->count(); ++i)
        if (all || from->item(i)->isSelected())
            rows << i;
    if (rows.isEmpty())
        return;
    const int firstRow = rows.first();
    TDataSet *ds = m_setup.DataSet();
    const bool including = to == m_dst;
    QList<QListWidgetItem *> moved;
    // Rows are taken from the last to the first, so the remaining row numbers stay valid, and
    // prepend restores their order. For rows 1 and 3, row 3 goes first and moved still ends up as
    // 1, 3.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        moved.prepend(from->takeItem(*it));
    to->clearSelection();
    for (QListWidgetItem *item : std::as_const(moved)) {
        const QString name = item->data(kFieldRole).toString();
        TField *f = ds->FindField(name);
        if (including) {
            to->addItem(item);
            if (GridMode() && f) {
                // The new column goes to the end of m_columns just as its item goes to the end of
                // the list, which keeps row and index equal.
                TColumnSetup c = m_setup.DefaultColumn(f);
                c.Title = item->text();
                m_columns.append(c);
            } else if (f) {
                f->SetVisible(true);
            }
        } else {
            if (GridMode()) {
                for (int i = 0; i < m_columns.size(); ++i)
                    if (m_columns[i].FieldName.compare(name, Qt::CaseInsensitive) == 0) {
                        m_columns.removeAt(i);
                        break;
                    }
                // An excluded column goes back to its default title, so a title typed by the user
                // is lost. This comes before sortItems, which needs the final text.
                if (f)
                    item->setText(m_setup.DefaultColumn(f).Title);
            } else if (f) {
                f->SetVisible(false);
            }
            to->addItem(item);
        }
        item->setSelected(true);
    }
    // Only the left list is sorted; in the right one the order of the rows is the order of the
    // columns.
    if (!including)
        to->sortItems();
    if (GridMode())
        m_setup.SetColumns(m_columns);
    if (from->count() > 0) {
        // Selects the row that moved up into the first gap, so repeated clicks walk down the list.
        // Taking rows 2 and 3 out of five leaves three and selects row 2; taking the last row, 4,
        // selects row 3.
        const int select = std::min(firstRow, from->count() - 1);
        from->setCurrentRow(select);
        from->item(select)->setSelected(true);
    }
    if (to == m_dst && m_dst->currentRow() < 0 && m_dst->count() > 0)
        m_dst->setCurrentRow(m_dst->count() - 1);
    // Repeated here because row changes reported during the move may have filled the editors
    // before m_columns was up to date.
    FillEditors();
    UpdateButtons();
}

void TrDualListFldDlg::IncludeBtnClick()
{
    Move(m_src, m_dst, false);
}

void TrDualListFldDlg::ExcludeBtnClick()
{
    Move(m_dst, m_src, false);
}

void TrDualListFldDlg::IncAllBtnClick()
{
    Move(m_src, m_dst, true);
}

void TrDualListFldDlg::ExclAllBtnClick()
{
    Move(m_dst, m_src, true);
}

void TrDualListFldDlg::UpBtnClick()
{
    const int row = m_dst->currentRow();
    if (row <= 0)
        return;
    // The item is taken out before the insertion, so the new position counts in the shortened
    // list. A, B, C with row 1 current becomes A, C and then B, A, C.
    m_dst->insertItem(row - 1, m_dst->takeItem(row));
    if (GridMode())
        m_columns.move(row, row - 1);
    // m_columns must be in its new order by now, because the row change makes FillEditors read the
    // entry at this index.
    m_dst->setCurrentRow(row - 1);
    ApplyVisibleOrder();
}

void TrDualListFldDlg::DownBtnClick()
{
    const int row = m_dst->currentRow();
    if (row < 0 || row >= m_dst->count() - 1)
        return;
    // In the shortened list row + 1 lies behind the former neighbour: from A, B, C with row 0
    // current, B, C is left and inserting at 1 gives B, A, C. The move in m_columns has the same
    // effect.
    m_dst->insertItem(row + 1, m_dst->takeItem(row));
    if (GridMode())
        m_columns.move(row, row + 1);
    m_dst->setCurrentRow(row + 1);
    ApplyVisibleOrder();
}

void TrDualListFldDlg::ApplyVisibleOrder()
{
    // The whole list is handed over again, since its order is what changed.
    if (GridMode())
        m_setup.SetColumns(m_columns);
    UpdateButtons();
}

void TrDualListFldDlg::UpdateButtons()
{
    m_include->setEnabled(m_src->count() > 0);
    m_includeAll->setEnabled(m_src->count() > 0);
    m_exclude->setEnabled(m_dst->count() > 0);
    m_excludeAll->setEnabled(m_dst->count() > 0);
    const int row = m_dst->currentRow();
    m_up->setEnabled(row > 0);
    m_down->setEnabled(row >= 0 && row < m_dst->count() - 1);
    // At least one column stays outside the fixed part, so three visible columns allow 0 to 2. An
    // empty list gives -1, which is raised to 0 for the range.
    const int maxFixed = m_dst->count() - 1;
    // Narrowing the range can change the value of the spin box, and the flag keeps that change
    // from reaching SetFixedCols.
    m_filling = true;
    m_fixed->setRange(0, std::max(0, maxFixed));
    m_filling = false;
    m_fixed->setEnabled(m_setup.HasFixedCols() && maxFixed > 0);
}

// The index into m_columns, or -1 without a grid or a current row. The size is tested too, because
// Move puts an item into the list before it appends the column, and a row change may be reported
// in between.
int TrDualListFldDlg::CurrentColumn() const
{
    const int row = m_dst->currentRow();
    return GridMode() && row >= 0 && row < m_columns.size() ? row : -1;
}

// Null when no row is current or the dataset has no field of that name, so callers test the
// result.
TField *TrDualListFldDlg::CurrentField() const
{
    QListWidgetItem *item = m_dst->currentItem();
    return item ? m_setup.DataSet()->FindField(item->data(kFieldRole).toString()) : nullptr;
}

// Shows the current column or field in the editors. With nothing current they are disabled but
// keep their last values.
void TrDualListFldDlg::FillEditors()
{
    m_filling = true;
    const int col = CurrentColumn();
    TField *f = CurrentField();
    const bool any = GridMode() ? col >= 0 : f != nullptr;
    for (QWidget *w : std::initializer_list<QWidget *>{m_title, m_align, m_color, m_width, m_font})
        w->setEnabled(any);
    if (GridMode() && col >= 0) {
        const TColumnSetup &c = m_columns.at(col);
        m_title->setText(c.Title);
        m_align->setCurrentIndex(c.Alignment);
        int ci = m_color->findData(c.Color);
        // A colour outside the named list gets an entry of its own, which stays in the box while
        // the dialog lives; a later column of the same colour finds it by its number.
        if (ci < 0) {
            m_color->addItem(rColors::ColorToString(c.Color), c.Color);
            ci = m_color->count() - 1;
        }
        m_color->setCurrentIndex(ci);
        // The column's font is worked out from the grid's font, and the same font has to measure
        // the width, since the column stores pixels and the editor shows characters.
        const QFont font = c.Font(m_setup.DBGrid()->font());
        m_width->setValue(WidthInChars(c.Width, font));
        m_sample->setFont(font);
        QPalette pal = m_sample->palette();
        pal.setColor(QPalette::WindowText, rColors::ToQColor(c.FontColor));
        m_sample->setPalette(pal);
    } else if (!GridMode() && f) {
        m_title->setText(f->DisplayLabel());
        // Only the horizontal flags are looked at: right gives 1, centre 2 and everything else 0,
        // matching the order of the box.
        m_align->setCurrentIndex((f->Alignment() & Qt::AlignRight) ? 1 : (f->Alignment() & Qt::AlignHCenter) ? 2 : 0);
        m_width->setValue(std::min(100, f->DisplayWidth()));
    }
    m_filling = false;
}

void TrDualListFldDlg::TitleEdited(const QString &text)
{
    // The list shows the new title at once; the field is still found, as its name is kept apart
    // from the text.
    if (QListWidgetItem *item = m_dst->currentItem())
        item->setText(text);
    const int col = CurrentColumn();
    if (col >= 0) {
        m_columns[col].Title = text;
        m_setup.SetColumns(m_columns);
    } else if (TField *f = CurrentField()) {
        f->SetDisplayLabel(text);
    }
}

void TrDualListFldDlg::AlignChosen(int index)
{
    const int col = CurrentColumn();
    if (col >= 0) {
        m_columns[col].Alignment = index;
        m_setup.SetColumns(m_columns);
    } else if (TField *f = CurrentField()) {
        // The reverse of the choice in FillEditors. A field's alignment is written whole, so its
        // vertical part becomes centred whatever it was.
        f->SetAlignment(index == 1 ? Qt::AlignRight | Qt::AlignVCenter
                        : index == 2 ? Qt::AlignHCenter | Qt::AlignVCenter
                                     : Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void TrDualListFldDlg::ColorChosen(int index)
{
    const int col = CurrentColumn();
    // Colour belongs to grid columns, so without a current column there is nothing to store.
    if (col < 0)
        return;
    m_columns[col].Color = m_color->itemData(index).toInt();
    m_setup.SetColumns(m_columns);
}

void TrDualListFldDlg::WidthEdited(int chars)
{
    const int col = CurrentColumn();
    if (col >= 0) {
        TColumnSetup &c = m_columns[col];
        // The letter is measured as in WidthInChars and with the column's own font, so that both
        // directions of the conversion agree.
        const int letter = std::max(1, QFontMetrics(c.Font(m_setup.DBGrid()->font())).horizontalAdvance(QLatin1Char('a')));
        const int width = chars * letter;
        // The pixel width is replaced only when it differs by more than one letter. With a 7-pixel
        // letter and a stored width of 73, shown as 10, entering 11 gives 77 and changes nothing,
        // while 12 gives 84 and is stored.
        if (std::abs(width - c.Width) > letter) {
            c.Width = width;
            m_setup.SetColumns(m_columns);
        }
    } else if (TField *f = CurrentField()) {
        f->SetDisplayWidth(chars);
    }
}

void TrDualListFldDlg::FontBtnClick()
{
    const int col = CurrentColumn();
    if (col < 0)
        return;
    bool ok = false;
    // The dialog starts from the font in effect for the column, its own settings laid over the
    // grid's font. Cancel leaves ok false and nothing is changed.
    const QFont font = QFontDialog::getFont(&ok, m_columns[col].Font(m_setup.DBGrid()->font()), this);
    if (!ok)
        return;
    m_columns[col].SetFont(font);
    m_sample->setFont(font);
    m_setup.SetColumns(m_columns);
}

// Reached only for changes by the user, within the range that UpdateButtons has set.
void TrDualListFldDlg::FixedEdited(int count)
{
    m_setup.SetFixedCols(count);
}
