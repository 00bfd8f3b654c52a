/*
 * Turns the cells of a spreadsheet into figures of a report table, with the user confirming which
 * sheet column feeds which report column. The command picks its destination from the active
 * window, reads the report table and the file, and hands both to a modal dialog. There, a change
 * in any control rebuilds the mapping and then the plan, so the preview, the button state and the
 * plan handed back come from the same choices. No imported value is written before the dialog is
 * accepted; the plan then goes to the work table or to the stored entry.
 */
#include "reports/FormSheetImport.h"

#include "reports/FormRepData.h"
#include "reports/RepDataCommands.h"

#include "components/MessageService.h"
#include "components/db/DataSet.h"
#include "components/db/Field.h"
#include "components/db/Table.h"
#include "frame/ChildWindows.h"
#include "frame/MainFormMDI.h"
#include "model/DM1.h"
#include "print/PrintServices.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Doubles are formatted with 15 significant digits because the default of six would show 1234567
// as 1.23457e+06. simplified() folds line breaks and runs of spaces, so a heading wrapped over
// several lines fits one line of a combo box.
QString CellCaption(const TSheetCells &cells, int row, int column)
{
    const QVariant v = cells.Cell(row, column);
    QString text = v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15) : v.toString();
    text = text.simplified();
    // The limit includes the dots: 40 characters stay whole, 41 become the first 37 plus "...".
    if (text.size() > 40)
        text = text.left(37) + QStringLiteral("...");
    return text;
}

} // namespace

// The dialog keeps references to the cells and the table, not copies, so both must outlive it.
// Signals are connected only after every control exists and holds its proposed value; Recalculate
// reads all of them and would otherwise run on null pointers. The closing call builds the first
// plan.
TFormSheetImport::TFormSheetImport(const TSheetCells &cells, const TReportTable &table,
                                   const QString &target, QWidget *parent)
    : QDialog(parent)
    , m_cells(cells)
    , m_table(table)
    , m_mapping(AutoMapping(cells, table))
{
    setObjectName(QStringLiteral("FormSheetImport"));
    setWindowTitle(QStringLiteral("Загрузка данных из таблицы"));
    auto *layout = new QVBoxLayout(this);
    auto *head = new QLabel(QStringLiteral("Куда: %1").arg(target), this);
    head->setWordWrap(true);
    layout->addWidget(head);
    m_layout = new QLabel(this);
    m_layout->setObjectName(QStringLiteral("LLayout"));
    m_layout->setWordWrap(true);
    layout->addWidget(m_layout);

    auto *form = new QFormLayout;
    // At least one column is offered, even for a sheet without any.
    const int columns = std::max(1, cells.ColumnCount());
    // Column choices: the letter and what the header row (or the first row) shows.
    const int captionRow = m_mapping.HeaderRow >= 0 ? m_mapping.HeaderRow : 0;
    // Each item carries its zero-based sheet column as data, and -1 stands for "do not load".
    // Positions are shifted by that first item (column 2 sits at position 3), so selections must
    // go through findData and currentData, not through the index.
    auto fill = [&](QComboBox *box, bool allowNone) {
        if (allowNone)
            box->addItem(QStringLiteral("(не загружать)"), -1);
        for (int c = 0; c < columns; ++c) {
            const QString caption = CellCaption(cells, captionRow, c);
            box->addItem(caption.isEmpty() ? SheetColumnName(c) : SheetColumnName(c) + QStringLiteral(" — ") + caption, c);
        }
    };
    m_code = new QComboBox(this);
    m_code->setObjectName(QStringLiteral("CBCode"));
    fill(m_code, true);
    m_code->setCurrentIndex(m_code->findData(m_mapping.CodeColumn));
    form->addRow(QStringLiteral("Графа с кодом строки:"), m_code);
    for (const TReportTableColumn &col : table.Columns) {
        auto *box = new QComboBox(this);
        box->setObjectName(QStringLiteral("SECol%1").arg(col.ColNum));
        fill(box, true);
        // A report column without a proposed match yields -1, which selects the "do not load"
        // item.
        box->setCurrentIndex(box->findData(m_mapping.Columns.value(col.ColNum, -1)));
        form->addRow(col.Heading + QLatin1Char(':'), box);
        m_columns << qMakePair(col.ColNum, box);
    }
    m_firstRow = new QSpinBox(this);
    m_firstRow->setObjectName(QStringLiteral("SEFirstRow"));
    // The box counts rows from 1 as a user does, while the mapping counts from 0: FirstDataRow 4
    // is shown as 5, and Recalculate subtracts the 1 again. The upper bound stays at 1 for an
    // empty sheet.
    m_firstRow->setRange(1, std::max(1, cells.RowCount()));
    m_firstRow->setValue(m_mapping.FirstDataRow + 1);
    form->addRow(QStringLiteral("Данные со строки листа:"), m_firstRow);
    layout->addLayout(form);

    m_preview = new QPlainTextEdit(this);
    m_preview->setObjectName(QStringLiteral("MemoPreview"));
    m_preview->setReadOnly(true);
    m_preview->setMinimumSize(520, 180);
    layout->addWidget(m_preview, 1);

    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("Загрузить"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("BitBtnOk"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BitBtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    m_layout->setText(m_mapping.IsUsable()
        ? QStringLiteral("Лист в виде таблицы отчета: графы сопоставлены по заголовкам.")
        : QStringLiteral("Заголовок таблицы отчета (\"Наименование\", \"Код\") на листе не найден: "
                         "укажите графу с кодами строк и графы со значениями."));
    connect(m_code, &QComboBox::currentIndexChanged, this, &TFormSheetImport::Recalculate);
    for (const auto &c : m_columns)
        connect(c.second, &QComboBox::currentIndexChanged, this, &TFormSheetImport::Recalculate);
    connect(m_firstRow, &QSpinBox::valueChanged, this, &TFormSheetImport::Recalculate);
    Recalculate();
}

// Looks a box up by the template's column number, not by its position in the form; an unknown
// number gives nullptr.
QComboBox *TFormSheetImport::ValueColumn(int colNum) const
{
    for (const auto &c : m_columns)
        if (c.first == colNum)
            return c.second;
    return nullptr;
}

// Rebuilds the mapping from the controls, then the plan, then what depends on the plan. The order
// matters, since the planner reads the mapping just filled in.
void TFormSheetImport::Recalculate()
{
    m_mapping.CodeColumn = m_code->currentData().toInt();
    // Columns set to "do not load" are left out of the map instead of being stored as -1.
    m_mapping.Columns.clear();
    for (const auto &c : m_columns)
        if (c.second->currentData().toInt() >= 0)
            m_mapping.Columns.insert(c.first, c.second->currentData().toInt());
    m_mapping.FirstDataRow = m_firstRow->value() - 1;
    // A header row cannot lie among the data. With HeaderRow 5 and the box at 5, FirstDataRow is
    // 4, so the header is dropped.
    if (m_mapping.HeaderRow >= m_mapping.FirstDataRow)
        m_mapping.HeaderRow = -1;
    m_plan = PlanSheetImport(m_cells, m_mapping, m_table);
    if (!m_mapping.IsUsable())
        m_preview->setPlainText(QStringLiteral("Укажите графу с кодами строк и хотя бы одну графу значений."));
    else
        m_preview->setPlainText(m_plan.Summary());
    // The button follows the planned cells, not the mapping: a usable mapping that matches no
    // figure still leaves it disabled.
    m_ok->setEnabled(!m_plan.Cells.isEmpty());
}

// ---- the command --------------------------------------------------------------------------

namespace {

enum class TTarget { None, DataWindow, Entry };

// Decides both whether the command is enabled and where it writes, so the two cannot disagree. A
// result other than None also guarantees a frame and a connected DM1, which the command relies on.
TTarget TargetOf(TMainFormMDI *frame)
{
    QWidget *active = frame ? frame->ActiveChild() : nullptr;
    if (!active || !DM1 || !DM1->Connected())
        return TTarget::None;
    if (active->objectName().compare(QStringLiteral("FormRepData"), Qt::CaseInsensitive) == 0) {
        TFormRepData *w = TFormRepData::Instance();
        // A window in view mode is no destination, because its figures are not being edited.
        return w && w->Mode != TFormRepData::ModeView ? TTarget::DataWindow : TTarget::None;
    }
    // The register needs a current record, as its DATAID names the entry to be written.
    if (active->objectName().compare(QStringLiteral("FormRepList"), Qt::CaseInsensitive) == 0)
        return DM1->ReportList->Active() && !DM1->ReportList->IsEmpty() ? TTarget::Entry : TTarget::None;
    return TTarget::None;
}

} // namespace

bool SheetImportEnabled(TMainFormMDI *frame)
{
    return TargetOf(frame) != TTarget::None;
}

void SheetImportExecute(TMainFormMDI *frame, const QString &chosenFile)
{
    // The target is worked out again here, since the command can be called without the enabling
    // test.
    const TTarget target = TargetOf(frame);
    if (target == TTarget::None)
        return;
    TDM1 &dm = *DM1;
    TReportTable table;
    int dataId = 0;
    QString where;
    if (target == TTarget::DataWindow) {
        // The figure still being typed is posted first, so that the table read next includes it.
        if (dm.RepBuffer->State() == dsEdit)
            dm.RepBuffer->Post();
        table = ReportTableOfWorkTable(&dm, dm.RepBuffer);
        where = TFormRepData::Instance()->windowTitle();
    } else {
        // The entry's stored figures; a data window that edits them keeps them, a viewing one
        // is closed first (the rule of opening figures).
        if (!CanOpenRepData())
            return;
        // The id is read once and used for both reading and writing, so the plan goes back to the
        // entry it was made from.
        dataId = dm.ReportList->FieldByName(QStringLiteral("DATAID"))->AsInteger();
        auto text = [&dm](const char *field) {
            TField *f = dm.ReportList->FindField(QString::fromLatin1(field));
            return f ? f->DisplayText() : QString();
        };
        table = ReadReportTable(dm.Vesk, dataId);
        where = QStringLiteral("%1, %2, %3").arg(text("StrReport"), text("StrPeriod"), text("StrBranch"));
    }

    QString fileName = chosenFile;
    if (fileName.isEmpty()) {
        int index = 1;
        fileName = TPrintServices::openFileName(frame, QStringLiteral("Загрузить данные из таблицы"),
            QStringLiteral("Таблицы Excel и CSV (*.xlsx *.csv)|*.xlsx *.csv|Книга Excel (*.xlsx)|*.xlsx|Текст CSV (*.csv)|*.csv"),
            QStringLiteral("xlsx"), &index);
        if (fileName.isEmpty())
            return;
    }
    // This local and the table above live until the function ends, as the dialog's references
    // require.
    const TSheetCells cells = ReadSheetFile(fileName, table.TemplateCode);

    TFormSheetImport dialog(cells, table, where, frame);
    if (TMessageService::ExecDialog(dialog) != QDialog::Accepted)
        return;
    const TSheetImportPlan plan = dialog.Plan();
    // Repeats the button's rule, so neither writer is called with an empty plan.
    if (plan.Cells.isEmpty())
        return;
    if (target == TTarget::DataWindow) {
        ApplyToWorkTable(plan, dm.RepBuffer);
    } else {
        ApplyToEntry(plan, dm.Vesk, dataId);
        // Only this branch changes the stored entry, so only here is the register read again.
        dm.ReportList->Refresh();
    }
    if (frame)
        frame->ShowStatus(QStringLiteral("Загружено значений: %1 из файла %2")
                              .arg(plan.Cells.size())
                              .arg(QFileInfo(fileName).fileName()));
}

void RegisterSheetImport()
{
    // The file name is left at its empty default, which makes the command ask for a file.
    TChildWindows::RegisterCommand(
        QStringLiteral("SheetImport"), [](TMainFormMDI *frame) { SheetImportExecute(frame); },
        [](TMainFormMDI *frame) { return SheetImportEnabled(frame); });
}
