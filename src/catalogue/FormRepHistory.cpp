/*
 * Shows the change history of one register entry and can bring back its data as of a chosen
 * moment. Reload refills the upper table whenever a filter changes; the lower table changes only
 * through ShowAsOf, which reads the entry's figures at the moment in asOfEdit and keeps that
 * moment in m_shownAt. Printing and export take the lower table's cells, not the database, so
 * ShowAsOf must run before them; the constructor calls it. ShowRegisterEntryHistory opens the
 * dialog for the current register record.
 */
#include "catalogue/FormRepHistory.h"

#include "components/Guard.h"
#include "components/HelpRequest.h"
#include "components/MessageService.h"
#include "components/db/DataSet.h"
#include "components/db/Database.h"
#include "components/db/Field.h"
#include "model/ChangeHistory.h"
#include "model/DM1.h"
#include "frame/DialogHelp.h"
#include "model/RecordTexts.h"
#include "print/QRDBGridReport.h"
#include "print/TableExport.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// An invalid value gives an empty cell, while a stored zero shows as 0, so the two stay distinct.
// The text follows the default locale with up to 15 significant digits; ExportAsOf relies on this
// when it parses the cells back.
QString ValueText(const QVariant &v)
{
    return v.isValid() ? QLocale().toString(v.toDouble(), 'g', 15) : QString();
}

// firstNumber: the first column of figures, right-aligned as on paper (-1: none).
void Fill(QTableWidget *table, const QStringList &header, const QList<QStringList> &rows, int firstNumber = -1)
{
    // clear drops the old items and headings but keeps the table's size, so both counts are set
    // anew before the headings and cells go in.
    table->clear();
    table->setColumnCount(int(header.size()));
    table->setRowCount(int(rows.size()));
    table->setHorizontalHeaderLabels(header);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c) {
            // The table takes ownership of the item in setItem.
            auto *item = new QTableWidgetItem(rows.at(r).at(c));
            if (firstNumber >= 0 && c >= firstNumber)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, c, item);
        }
    table->resizeColumnsToContents();
}

} // namespace

TFormRepHistory::TFormRepHistory(TDatabase &database, int dataId, const QString &title, QWidget *parent)
    : QDialog(parent)
    , m_database(database)
    , m_dataId(dataId)
    , m_title(title)
{
    setObjectName(QStringLiteral("FormRepHistory"));
    setWindowTitle(QStringLiteral("История отчета: %1").arg(title));
    resize(820, 560);
    auto *layout = new QVBoxLayout(this);

    auto *filters = new QHBoxLayout;
    userBox = new QComboBox(this);
    userBox->setObjectName(QStringLiteral("userBox"));
    commandBox = new QComboBox(this);
    commandBox->setObjectName(QStringLiteral("commandBox"));
    commandBox->addItem(QStringLiteral("(все команды)"), QString());
    // The readable name is shown and the command's code kept as item data, which Reload passes to
    // the filter.
    for (const auto &c : ChangeHistory::Commands())
        commandBox->addItem(c.second, c.first);
    // The default range ends a day ahead, so that changes made while the dialog is open, such as a
    // restore, still fall inside it.
    sinceEdit = new QDateTimeEdit(QDateTime(QDate(2000, 1, 1), QTime(0, 0)), this);
    sinceEdit->setObjectName(QStringLiteral("sinceEdit"));
    untilEdit = new QDateTimeEdit(QDateTime::currentDateTime().addDays(1), this);
    untilEdit->setObjectName(QStringLiteral("untilEdit"));
    for (QDateTimeEdit *e : {sinceEdit, untilEdit})
        e->setCalendarPopup(true);
    // Each label leads to its field by a letter the main menu does not take.
    auto labelled = [&](QHBoxLayout *row, const QString &text, QWidget *field) {
        auto *label = new QLabel(text, this);
        label->setBuddy(field);
        row->addWidget(label);
        row->addWidget(field);
    };
    labelled(filters, QStringLiteral("По&льзователь:"), userBox);
    labelled(filters, QStringLiteral("&Команда:"), commandBox);
    labelled(filters, QStringLiteral("&Изменения с:"), sinceEdit);
    labelled(filters, QStringLiteral("&до:"), untilEdit);
    layout->addLayout(filters);

    changesTable = new QTableWidget(this);
    changesTable->setObjectName(QStringLiteral("changesTable"));
    changesTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    changesTable->verticalHeader()->hide();
    layout->addWidget(changesTable, 2);

    auto *asOf = new QHBoxLayout;
    asOfEdit = new QDateTimeEdit(QDateTime::currentDateTime(), this);
    asOfEdit->setObjectName(QStringLiteral("asOfEdit"));
    asOfEdit->setCalendarPopup(true);
    asOfEdit->setDisplayFormat(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    asOfButton = new QPushButton(QStringLiteral("Показ&ать на момент"), this);
    asOfButton->setObjectName(QStringLiteral("asOfButton"));
    printButton = new QPushButton(QStringLiteral("Напе&чатать..."), this);
    printButton->setObjectName(QStringLiteral("printButton"));
    printButton->setToolTip(QStringLiteral("Отчет на момент - в окне предварительного просмотра, откуда его можно "
                                           "напечатать или сохранить в PDF"));
    exportButton = new QPushButton(QStringLiteral("&Записать в файл..."), this);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    restoreButton = new QPushButton(QStringLiteral("&Восстановить эту версию"), this);
    restoreButton->setObjectName(QStringLiteral("restoreButton"));
    labelled(asOf, QStringLiteral("Отчет на &момент:"), asOfEdit);
    asOf->addWidget(asOfButton);
    asOf->addStretch(1);
    asOf->addWidget(printButton);
    asOf->addWidget(exportButton);
    asOf->addWidget(restoreButton);
    layout->addLayout(asOf);
    asOfTable = new QTableWidget(this);
    asOfTable->setObjectName(QStringLiteral("asOfTable"));
    asOfTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    asOfTable->verticalHeader()->hide();
    layout->addWidget(asOfTable, 2);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto *help = new QPushButton(QStringLiteral("&Справка"), this);
    help->setObjectName(QStringLiteral("helpButton"));
    auto *close = new QPushButton(QStringLiteral("Закр&ыть"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(help);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    SetHelpContext(this, 60100);
    HelpRequest::Connect(help, this);

    // Connected only after the command list and the dates have their first values, so setting them
    // up does not start a query.
    for (QComboBox *b : {userBox, commandBox})
        connect(b, &QComboBox::currentIndexChanged, this, [this] { Guarded([&] { Reload(); }, this); });
    for (QDateTimeEdit *e : {sinceEdit, untilEdit})
        connect(e, &QDateTimeEdit::dateTimeChanged, this, [this] { Guarded([&] { Reload(); }, this); });
    connect(asOfButton, &QPushButton::clicked, this, [this] { Guarded([&] { ShowAsOf(); }, this); });
    connect(printButton, &QPushButton::clicked, this, [this] { Guarded([&] { PrintAsOf(); }, this); });
    connect(exportButton, &QPushButton::clicked, this, [this] {
        // A cancelled file dialog returns an empty name, and nothing is written.
        Guarded([&] {
            const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Записать отчет на момент"), QString(),
                                                              QStringLiteral("Книга Excel (*.xlsx);;CSV (*.csv)"));
            if (!file.isEmpty())
                ExportAsOf(file);
        }, this);
    });
    connect(restoreButton, &QPushButton::clicked, this, [this] { Guarded([&] { RestoreAsOf(); }, this); });

    // The users who changed the entry, for the filter.
    userBox->blockSignals(true);
    // Adding the first item moves the current index from -1 to 0, which would run Reload before
    // the list is complete; the signals stay blocked until the last user is in.
    userBox->addItem(QStringLiteral("(все пользователи)"), QString());
    THistoryFilter all;
    // Only the entry is set in this filter, so the list of users does not depend on the filters on
    // screen.
    all.DataId = m_dataId;
    QStringList users;
    // Users are listed once, in the order they first appear: changes by A, B, A give A, B.
    for (const THistoryChange &c : ChangeHistory::Read(m_database, all))
        if (!users.contains(c.User))
            users << c.User;
    for (const QString &u : users)
        userBox->addItem(u, u);
    userBox->blockSignals(false);
    Reload();
    ShowAsOf();
}

// Each change becomes one row of seven texts. The kind of change decides what the last three hold:
// S is a change of state, P the closing or opening of the period, and anything else a change in a
// report row.
void TFormRepHistory::Reload()
{
    THistoryFilter filter;
    filter.DataId = m_dataId;
    filter.User = userBox->currentData().toString();
    filter.Command = commandBox->currentData().toString();
    filter.Since = sinceEdit->dateTime();
    filter.Until = untilEdit->dateTime();
    QList<QStringList> rows;
    for (const THistoryChange &c : ChangeHistory::Read(m_database, filter)) {
        QString column, was, now;
        if (c.Kind == QLatin1Char('S')) {
            column = QStringLiteral("состояние");
            // A created entry has no earlier state and a deleted one no later state, so the action
            // letter replaces the missing side with a note.
            was = c.Act == QLatin1Char('I') ? QStringLiteral("(создан)") : ReportStatusText(c.OldText);
            now = c.Act == QLatin1Char('D') ? QStringLiteral("(удален)") : ReportStatusText(c.NewText);
        } else if (c.Kind == QLatin1Char('P')) {
            column = QStringLiteral("период");
            was = c.OldText == QLatin1String("1") ? QStringLiteral("закрыт") : QStringLiteral("открыт");
            now = c.NewText == QLatin1String("1") ? QStringLiteral("закрыт") : QStringLiteral("открыт");
        } else {
            // Columns up to 25 hold figures and show their numbers; 26 and 27 are the row's name
            // and code, whose old and new contents are texts. Column 3 thus shows as "3" with
            // OldValue and NewValue, column 26 as the name with OldText and NewText.
            column = c.Column == 26 ? QStringLiteral("наименование") : c.Column == 27 ? QStringLiteral("код") : QString::number(c.Column);
            was = c.Column > 25 ? c.OldText : ValueText(c.OldValue);
            now = c.Column > 25 ? c.NewText : ValueText(c.NewValue);
        }
        rows << QStringList{c.Changed.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")), c.User,
                            ChangeHistory::CommandName(c.Command),
                            ChangeHistory::RowText(c),
                            column, was, now};
    }
    Fill(changesTable, {QStringLiteral("Время"), QStringLiteral("Пользователь"), QStringLiteral("Команда"),
                        QStringLiteral("Строка"), QStringLiteral("Графа"), QStringLiteral("Было"), QStringLiteral("Стало")},
         rows);
}

void TFormRepHistory::ShowAsOf()
{
    // The figures and the row texts are read in one transaction, which is committed before the
    // table is built.
    auto tr = m_database.StartReadTransaction();
    const ChangeHistory::TEntryFigures figures = ChangeHistory::FiguresAsOf(*tr, m_dataId, asOfEdit->dateTime());
    // Row codes and names of the template's rows.
    QHash<int, QPair<QString, QString>> rowTexts;
    {
        // These are the codes and names the template has now, not those it had at the chosen
        // moment.
        fb::Statement st(*tr, QStringLiteral("SELECT R.ROW_ID, R.ROWNUM, R.NAME FROM \"ROW\" R JOIN REPORTLIST L "
                                             "ON L.REPORT = R.REPORT WHERE L.DATAID = ?"));
        st.setParam(0, m_dataId);
        st.execute();
        while (st.fetch())
            rowTexts.insert(st.value(0).toInt(), {st.value(1).toString(), st.value(2).toString().trimmed()});
        st.close();
    }
    tr->commit();
    // Kept apart from asOfEdit, which the user may change afterwards without refreshing the table;
    // the printed title must name the moment the table really shows.
    m_shownAt = asOfEdit->dateTime();
    // The table is as wide as the last column with a value in any row. If the furthest valid value
    // is at index 4, columns becomes 5 and the headings run from 1 to 5; empty columns in between
    // are kept.
    int columns = 0;
    for (const QVector<QVariant> &row : figures)
        for (int c = 0; c < row.size(); ++c)
            if (row.at(c).isValid())
                columns = std::max(columns, c + 1);
    QStringList header{QStringLiteral("Номер"), QStringLiteral("Строка")};
    for (int c = 1; c <= columns; ++c)
        header << QString::number(c);
    QList<QStringList> rows;
    QList<QPair<int, int>> order;
    // Rows sort by the numeric value of their code, then by row id, so 10 comes after 9 rather
    // than before it. A row id without a template row has blank texts and sorts as 0.
    for (auto it = figures.cbegin(); it != figures.cend(); ++it)
        order << qMakePair(rowTexts.value(it.key()).first.toInt(), it.key());
    std::sort(order.begin(), order.end());
    for (const auto &o : order) {
        const QVector<QVariant> &values = figures.value(o.second);
        QStringList cells{rowTexts.value(o.second).first, rowTexts.value(o.second).second};
        // value(c) yields an invalid variant past the end of a shorter row, which ValueText turns
        // into a blank cell.
        for (int c = 0; c < columns; ++c)
            cells << ValueText(values.value(c));
        rows << cells;
    }
    // The first two columns are the code and the name; right alignment starts at the figures,
    // index 2.
    Fill(asOfTable, header, rows, 2);
}

QString TFormRepHistory::AsOfTitle() const
{
    return QStringLiteral("%1 на %2").arg(m_title, m_shownAt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
}

void TFormRepHistory::PrintAsOf()
{
    // No rows means the entry had no figures at that moment, so the user gets a message in place
    // of an empty preview.
    if (asOfTable->rowCount() == 0) {
        TMessageService::ShowMessageBox(QStringLiteral("На %1 в отчете нет данных: печатать нечего.")
                                            .arg(m_shownAt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))),
                                        QMessageBox::Information);
        return;
    }
    PrintGrid(asOfTable, AsOfTitle());
}

// Writes what the lower table shows, so the file matches the screen, including the 15-digit
// rounding of ValueText.
void TFormRepHistory::ExportAsOf(const QString &fileName)
{
    QStringList header;
    for (int c = 0; c < asOfTable->columnCount(); ++c)
        header << asOfTable->horizontalHeaderItem(c)->text();
    QList<QVariantList> rows;
    for (int r = 0; r < asOfTable->rowCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < asOfTable->columnCount(); ++c) {
            const QString text = asOfTable->item(r, c) ? asOfTable->item(r, c)->text() : QString();
            bool ok = false;
            const double v = QLocale().toDouble(text, &ok);
            // Only the figure columns become numbers. Codes stay text even when they look numeric,
            // so "010" keeps its leading zero, and a blank cell fails to parse and stays an empty
            // text.
            row << (c >= 2 && ok ? QVariant(v) : QVariant(text));
        }
        rows << row;
    }
    // The extension alone picks the format: a name ending in .csv, in any letter case, gives CSV
    // and every other name a workbook.
    if (fileName.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        WriteTableCsv(fileName, header, rows);
    else
        WriteTableXlsx(fileName, QStringLiteral("Отчет"), header, rows);
}

void TFormRepHistory::RestoreAsOf()
{
    // The moment is taken from the editor, not from m_shownAt, and the question names it so that
    // the user confirms exactly that value. No is the default button.
    const QString moment = asOfEdit->dateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    if (TMessageService::ShowMessageBox(QStringLiteral("Вернуть в отчет данные на %1? Это будет записано в историю "
                                                       "как новое изменение.").arg(moment),
                                        QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    const int changed = ChangeHistory::RestoreAsOf(m_database, m_dataId, asOfEdit->dateTime());
    // The restore is itself recorded as a change, so the upper table is read again as well as the
    // lower one.
    Reload();
    ShowAsOf();
    // A count of zero means that nothing had to be changed, and the message says so.
    TMessageService::ShowMessageBox(changed > 0 ? QStringLiteral("Данные на %1 восстановлены: изменено строк %2.").arg(moment).arg(changed)
                                                : QStringLiteral("Данные отчета уже такие, как на %1.").arg(moment),
                                    QMessageBox::Information);
}

void ShowRegisterEntryHistory(QWidget *parent)
{
    TDataSet *list = DM1->ReportList;
    const TField *id = list->FindField(QStringLiteral("DATAID"));
    // A null DATAID converts to 0 and is turned away together with a missing field.
    if (!id || id->AsVariant().toInt() <= 0) {
        TMessageService::ShowMessageBox(QStringLiteral("Выберите отчет в реестре."), QMessageBox::Information);
        return;
    }
    // The entry as the register names it: template, period, organisation.
    QStringList names;
    // Blank parts are skipped, so a template T and an organisation O without a period give "T, O".
    // If nothing is left, the title falls back to the entry's number.
    for (const char *name : {"StrReport", "StrPeriod", "StrBranch"})
        if (const TField *f = list->FindField(QLatin1String(name)); f && !f->AsString().trimmed().isEmpty())
            names << f->AsString().trimmed();
    const QString title = names.isEmpty() ? QStringLiteral("DATAID %1").arg(id->AsVariant().toInt())
                                          : names.join(QStringLiteral(", "));
    // The dialog lives on the stack and holds a reference to the database, which must outlive the
    // modal run.
    TFormRepHistory dialog(*DM1->Vesk, id->AsVariant().toInt(), title, parent);
    TMessageService::ExecDialog(dialog);
}
