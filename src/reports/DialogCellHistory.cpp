/*
 * Reads the recorded changes of one entry, or of one cell in it, and lays them out as a read-only
 * table. ShowRepDataHistory() works out the entry, row and column from the data window and its
 * buffer, turns away what has no stored history, and passes the numbers to TDialogCellHistory. The
 * constructor does the rest in one go: it reads through ChangeHistory::Read(), fills the table and
 * connects the buttons, so the table is not refreshed while the dialog is open.
 */
#include "reports/DialogCellHistory.h"

#include "reports/FormRepData.h"

#include "components/HelpRequest.h"
#include "components/MessageService.h"
#include "components/db/DataSet.h"
#include "components/db/Field.h"
#include "components/widgets/DBGrid.h"
#include "frame/DialogHelp.h"
#include "model/DM1.h"
#include "model/RecordTexts.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// An invalid variant means that there is no value, which must read differently from zero. Fifteen
// significant digits hide the binary tail of a double: 0.1 + 0.2 prints as 0.3, not
// 0.30000000000000004.
QString ValueText(const QVariant &v)
{
    return v.isValid() ? QLocale().toString(v.toDouble(), 'g', 15) : QStringLiteral("(пусто)");
}

} // namespace

TDialogCellHistory::TDialogCellHistory(TDatabase &database, int dataId, int row, int column, const QString &rowTitle,
                                       QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DialogCellHistory"));
    // Both numbers must be set for the view of one cell. The flag chooses the caption and drops
    // the two columns that would repeat the same row and column on each line.
    const bool cell = row != 0 && column != 0;
    setWindowTitle(cell ? QStringLiteral("История ячейки: %1, графа %2").arg(rowTitle).arg(column)
                        : QStringLiteral("История отчета"));
    resize(640, 360);
    THistoryFilter filter;
    filter.DataId = dataId;
    filter.Row = row;
    filter.Column = column;
    const QList<THistoryChange> changes = ChangeHistory::Read(database, filter);
    m_count = int(changes.size());

    auto *layout = new QVBoxLayout(this);
    // This order must match the order in which cells is filled below: five columns for a cell,
    // seven for the whole entry, with the extra two before the old and new values.
    QStringList header{QStringLiteral("Время"), QStringLiteral("Пользователь"), QStringLiteral("Команда")};
    if (!cell)
        header << QStringLiteral("Строка") << QStringLiteral("Графа");
    header << QStringLiteral("Было") << QStringLiteral("Стало");
    changesTable = new QTableWidget(int(changes.size()), int(header.size()), this);
    changesTable->setObjectName(QStringLiteral("changesTable"));
    changesTable->setHorizontalHeaderLabels(header);
    changesTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    changesTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    changesTable->verticalHeader()->hide();
    for (int r = 0; r < changes.size(); ++r) {
        const THistoryChange &c = changes.at(r);
        QStringList cells{c.Changed.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")), c.User,
                          ChangeHistory::CommandName(c.Command)};
        QString was, now;
        // An insert (I) has no earlier state and a delete (D) no later one, so a word stands on
        // the side that has no state to name.
        if (c.Kind == QLatin1Char('S')) {
            was = c.Act == QLatin1Char('I') ? QStringLiteral("(создан)") : ReportStatusText(c.OldText);
            now = c.Act == QLatin1Char('D') ? QStringLiteral("(удален)") : ReportStatusText(c.NewText);
        } else if (c.Kind == QLatin1Char('P')) {
            // Any text other than "1", an empty one included, reads as an open period.
            was = c.OldText == QLatin1String("1") ? QStringLiteral("период закрыт") : QStringLiteral("период открыт");
            now = c.NewText == QLatin1String("1") ? QStringLiteral("период закрыт") : QStringLiteral("период открыт");
        } else if (c.Column > 25) {
            // Columns above 25 are compared as text, such as 26, the name, and 27, the code;
            // column 25 and those below it are figures and go through ValueText().
            was = c.OldText;
            now = c.NewText;
        } else {
            was = ValueText(c.OldValue);
            now = ValueText(c.NewValue);
        }
        if (!cell) {
            cells << ChangeHistory::RowText(c);
            cells << (c.Kind == QLatin1Char('S') ? QStringLiteral("состояние")
                      : c.Kind == QLatin1Char('P') ? QStringLiteral("период")
                      : c.Column == 26            ? QStringLiteral("наименование")
                      : c.Column == 27            ? QStringLiteral("код")
                                                  : QString::number(c.Column));
        }
        cells << was << now;
        for (int k = 0; k < cells.size(); ++k)
            changesTable->setItem(r, k, new QTableWidgetItem(cells.at(k)));
    }
    changesTable->resizeColumnsToContents();
    layout->addWidget(changesTable, 1);
    if (changes.isEmpty()) {
        auto *none = new QLabel(QStringLiteral("Изменений не записано."), this);
        none->setObjectName(QStringLiteral("noChangesLabel"));
        layout->addWidget(none);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Закр&ыть"));
    buttons->button(QDialogButtonBox::Help)->setText(QStringLiteral("&Справка"));
    // Close has the reject role and arrives here as rejected(); Help does not, so its button is
    // connected separately below.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    SetHelpContext(this, 60200);
    HelpRequest::Connect(buttons->button(QDialogButtonBox::Help), this);
}

void ShowRepDataHistory(QWidget *dataWindow, bool wholeEntry)
{
    auto *window = qobject_cast<TFormRepData *>(dataWindow);
    // toInt() gives 0 for a null or non-numeric DataID, so one test turns away entries without an
    // id as well as negative ids.
    if (!window || window->DataID.toInt() <= 0) {
        TMessageService::ShowMessageBox(QStringLiteral("История записывается только для сохраненных отчетов, "
                                                       "а не для сводов."), QMessageBox::Information);
        return;
    }
    TDataSet *buffer = DM1->RepBuffer;
    int row = 0;
    int column = 0;
    QString rowTitle;
    if (!wholeEntry) {
        const TField *field = window->mainGrid->SelectedField();
        // COL12 gives column 12. Any other field, or COL without a number after it, leaves column
        // 0 and ends at the message below.
        const QString name = field ? field->FieldName().toUpper() : QString();
        if (name.startsWith(QLatin1String("COL")))
            column = name.mid(3).toInt();
        // The row is taken from the buffer's current record while the column comes from the grid's
        // selected field, so the two name one cell only while the buffer stands on the grid's
        // current row.
        if (const TField *rowField = buffer->FindField(QStringLiteral("ROW")))
            row = rowField->AsVariant().toInt();
        if (const TField *nameField = buffer->FindField(QStringLiteral("NAME")))
            rowTitle = nameField->AsVariant().toString().trimmed();
        if (column == 0 || row == 0) {
            TMessageService::ShowMessageBox(QStringLiteral("Выберите ячейку с данными отчета."), QMessageBox::Information);
            return;
        }
        if (rowTitle.isEmpty())
            rowTitle = QStringLiteral("строка %1").arg(row);
    }
    TDialogCellHistory dialog(*DM1->Vesk, window->DataID.toInt(), row, column, rowTitle, window);
    TMessageService::ExecDialog(dialog);
}
