/*
 * Shows one figure of a report template either over a run of periods or across organisations for
 * one period, as a chart beside a table. The choice boxes hold the request: a change in them leads
 * to Build(), which reads the data into m_series or m_shares and lets ShowSeries() or ShowShares()
 * fill the screen. Printing and saving work from those stored results without reading again.
 * FillChoices() loads the boxes from m_start and must run before Build().
 * RegisterFigureDynamicsWindow() supplies the start from the active data window or the register
 * and reuses a window that is already open.
 */
#include "reports/FormFigureDynamics.h"

#include "reports/FormRepData.h"

#include "components/Guard.h"
#include "components/MessageService.h"
#include "components/Resources.h"
#include "components/db/DataSet.h"
#include "components/db/DisplayFormat.h"
#include "components/db/Database.h"
#include "components/db/Field.h"
#include "components/db/Table.h"
#include "components/widgets/DBGrid.h"
#include "frame/ChildWindows.h"
#include "frame/DialogHelp.h"
#include "frame/MainFormMDI.h"
#include "model/DM1.h"
#include "model/rPeriod.h"
#include "print/PrintServices.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QComboBox *NewBox(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// A key that is not in the list leaves the selection alone. After a refill that is the first item,
// since a combo box selects the first item added to it when empty.
void Choose(QComboBox *box, const QVariant &key)
{
    const int index = box->findData(key);
    if (index >= 0)
        box->setCurrentIndex(index);
}

QTableWidgetItem *Item(const QString &text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(align);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// The figures' columns as wide as their cells, so that the figures stay in sight: a longer
// title is cut in the header, and the first column (periods or organisations) takes the width
// that is left, its long names cut; each shows whole in its tool tip.
void FitColumns(QTableWidget *table)
{
    // Ten digits are the least width of a figures column, and a fifth of that, two digits, is the
    // spare room added to each cell below.
    const int least = table->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 10;
    table->horizontalHeader()->setStretchLastSection(false);
    for (int c = 0; c < table->columnCount(); ++c) {
        if (QTableWidgetItem *head = table->horizontalHeaderItem(c))
            head->setToolTip(head->text());
        if (c == 0) {
            for (int r = 0; r < table->rowCount(); ++r)
                if (QTableWidgetItem *item = table->item(r, c))
                    item->setToolTip(item->text());
            table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
            continue;
        }
        // This width counts the header too, so the column is then cut back to its cells. With
        // digits 8 pixels wide and a widest cell of 100, the limit is 116: a title that needs 200
        // is cut to 116, while a column of 100 stays as it is.
        table->resizeColumnToContents(c);
        int cells = least;
        for (int r = 0; r < table->rowCount(); ++r)
            cells = std::max(cells, table->sizeHintForIndex(table->model()->index(r, c)).width() + least / 5);
        if (table->columnWidth(c) > cells)
            table->setColumnWidth(c, cells);
    }
}

} // namespace

TFormFigureDynamics::TFormFigureDynamics(const TFigureStart &start, QWidget *parent)
    : QWidget(parent)
    , m_start(start)
{
    setObjectName(QStringLiteral("FormFigureDynamics"));
    SetHelpContext(this, 60500);
    setWindowTitle(QStringLiteral("Динамика показателя"));
    // The figures of filed reports, read only: the icon of a report shown for viewing.
    if (TResources::Exists(QStringLiteral("REPVIEW"), rkIcon))
        setWindowIcon(TResources::LoadIcon(QStringLiteral("REPVIEW")));
    templateLabel = new QLabel(this);
    templateLabel->setObjectName(QStringLiteral("templateLabel"));
    modeBox = NewBox(this, "modeBox");
    // Each fixed item carries its enum value as data. The code reads currentData() and not the
    // text or the index, so items can be reworded or reordered freely.
    modeBox->addItem(QStringLiteral("По периодам"), int(OverPeriods));
    modeBox->addItem(QStringLiteral("По филиалам за период"), int(AcrossBranches));
    rowBox = NewBox(this, "rowBox");
    rowBox->setMinimumContentsLength(30);
    columnBox = NewBox(this, "columnBox");
    columnBox->setMinimumContentsLength(16);
    scopeBox = NewBox(this, "scopeBox");
    scopeBox->addItem(QStringLiteral("Организация"), int(TDynamicsScope::Organisation));
    scopeBox->addItem(QStringLiteral("Организация с филиалами"), int(TDynamicsScope::Subtree));
    scopeBox->addItem(QStringLiteral("Головная с филиалами"), int(TDynamicsScope::OwnerWithBranches));
    scopeBox->addItem(QStringLiteral("Филиалы головной"), int(TDynamicsScope::OwnerBranches));
    branchBox = NewBox(this, "branchBox");
    branchBox->setMinimumContentsLength(26);
    periodBox = NewBox(this, "periodBox");
    periodBox->setMinimumContentsLength(20);
    kindBox = NewBox(this, "kindBox");
    kindBox->addItem(QStringLiteral("Месяцы"), int(TrPeriod::pkMonth));
    kindBox->addItem(QStringLiteral("Кварталы"), int(TrPeriod::pkQuarter));
    kindBox->addItem(QStringLiteral("Полугодия"), int(TrPeriod::pkHalfYear));
    kindBox->addItem(QStringLiteral("Годы"), int(TrPeriod::pkYear));
    countBox = new QSpinBox(this);
    countBox->setObjectName(QStringLiteral("countBox"));
    countBox->setRange(2, 60);
    countBox->setValue(8);
    chartKindBox = NewBox(this, "chartKindBox");
    chartKindBox->addItem(QStringLiteral("Линии"), int(TChartKind::Line));
    chartKindBox->addItem(QStringLiteral("Столбцы"), int(TChartKind::Bar));
    buildButton = new QPushButton(QStringLiteral("Постро&ить"), this);
    buildButton->setObjectName(QStringLiteral("buildButton"));
    printButton = new QPushButton(QStringLiteral("Печ&ать..."), this);
    printButton->setObjectName(QStringLiteral("printButton"));
    saveChartButton = new QPushButton(QStringLiteral("Со&хранить диаграмму..."), this);
    saveChartButton->setObjectName(QStringLiteral("saveChartButton"));
    xlsxButton = new QPushButton(QStringLiteral("В &Excel..."), this);
    xlsxButton->setObjectName(QStringLiteral("xlsxButton"));
    leftOutLabel = new QLabel(this);
    leftOutLabel->setObjectName(QStringLiteral("leftOutLabel"));
    leftOutLabel->setVisible(false);

    // Each field is reached from its label's letter, none of them one of the main menu's.
    auto *grid = new QGridLayout;
    int c = 0;
    // The lambda takes c by reference: setting c to 0, 2 or 4 moves the following fields to the
    // next pair of label and field columns.
    const auto add = [&](const QString &text, QWidget *w, int row) {
        auto *label = new QLabel(text, this);
        label->setBuddy(w);
        grid->addWidget(label, row, c);
        grid->addWidget(w, row, c + 1);
    };
    add(QStringLiteral("&Вид:"), modeBox, 0);
    add(QStringLiteral("Стро&ка:"), rowBox, 1);
    add(QStringLiteral("&Графа:"), columnBox, 2);
    c = 2;
    add(QStringLiteral("&Данные:"), scopeBox, 0);
    add(QStringLiteral("Органи&зация:"), branchBox, 1);
    add(QStringLiteral("П&ериод:"), periodBox, 2);
    c = 4;
    add(QStringLiteral("&Шаг:"), kindBox, 0);
    add(QStringLiteral("&Число периодов:"), countBox, 1);
    add(QStringLiteral("Диагра&мма:"), chartKindBox, 2);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {buildButton, printButton, saveChartButton, xlsxButton})
        buttons->addWidget(b);
    buttons->addStretch(1);

    chartView = new QChartView(this);
    chartView->setObjectName(QStringLiteral("chartView"));
    chartView->setRenderHint(QPainter::Antialiasing);
    chartView->setMinimumSize(480, 320);
    valuesTable = new QTableWidget(this);
    valuesTable->setObjectName(QStringLiteral("valuesTable"));
    valuesTable->verticalHeader()->hide();
    valuesTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(chartView);
    splitter->addWidget(valuesTable);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(templateLabel);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addWidget(leftOutLabel);
    layout->addWidget(splitter, 1);

    // The first fill and build come before the signals are connected; otherwise each box filled
    // would start a build of its own with the other boxes half ready.
    FillChoices();
    Build();

    // Later fills, made by Restart(), do find these connections in place, and m_filling holds them
    // back until the single Build() that follows.
    for (QComboBox *box : {modeBox, rowBox, columnBox, scopeBox, branchBox, periodBox, kindBox, chartKindBox})
        ConnectGuarded(box, &QComboBox::currentIndexChanged, this, [this] {
            if (!m_filling)
                Build();
        });
    // FillChoices() does not touch countBox, so no test of m_filling is needed.
    ConnectGuarded(countBox, &QSpinBox::valueChanged, this, [this] { Build(); });
    ConnectGuarded(buildButton, &QPushButton::clicked, this, [this] { Build(); });
    ConnectGuarded(printButton, &QPushButton::clicked, this, [this] { OnPrintClicked(); });
    ConnectGuarded(saveChartButton, &QPushButton::clicked, this, [this] { OnSaveChartClicked(); });
    ConnectGuarded(xlsxButton, &QPushButton::clicked, this, [this] { OnXlsxClicked(); });
}

TFormFigureDynamics::~TFormFigureDynamics() = default;

void TFormFigureDynamics::Restart(const TFigureStart &start)
{
    // The mode, the number of periods and the chart kind stay as the user left them, because
    // FillChoices() does not set them. Build() is called outright since the boxes' signals were
    // held back during the fill.
    m_start = start;
    FillChoices();
    Build();
}

QChart *TFormFigureDynamics::Chart() const
{
    // The pointer is good only until the next build, which replaces the chart and may delete it.
    return chartView->chart();
}

void TFormFigureDynamics::FillChoices()
{
    m_filling = true;
    // The guard clears the flag on every way out, an exception from the reads below included; a
    // flag left set would make the boxes stop rebuilding the chart.
    const auto done = qScopeGuard([this] { m_filling = false; });
    TDM1 &dm = *DM1;
    const TFigureChoices choices = ReadFigureChoices(dm.Vesk->Attachment(), m_start.Report, m_start.Period);
    const auto fill = [](QComboBox *box, const QList<TFigureChoice> &list) {
        box->clear();
        for (const TFigureChoice &c : list)
            box->addItem(c.Text, c.Key);
    };
    fill(rowBox, choices.Rows);
    fill(columnBox, choices.Columns);
    fill(branchBox, choices.Organisations);
    fill(periodBox, choices.Periods);
    // Row 0 means that no row was given, and the first row of the list stays selected.
    if (m_start.Row)
        Choose(rowBox, m_start.Row);
    Choose(columnBox, m_start.Column);
    Choose(scopeBox, int(m_start.Scope));
    // A start without a branch of its own, 0 or below, falls back to the owner organisation.
    Choose(branchBox, m_start.Branch > 0 ? QVariant(m_start.Branch) : dm.OwnerID);
    Choose(periodBox, m_start.Period);
    // Steps of the kind of the period the window starts from.
    const int period = periodBox->currentData().toInt();
    const QVariant first = dm.Period->Lookup(QStringLiteral("PERID"), period, QStringLiteral("REPDATE1"));
    const QVariant last = dm.Period->Lookup(QStringLiteral("PERID"), period, QStringLiteral("REPDATE2"));
    const int kind = TrPeriod(first.toDate(), last.toDate()).PeriodKind();
    // A kind numbered above pkMonth starts with months. A kind that kindBox does not list leaves
    // its selection as it was.
    Choose(kindBox, kind <= TrPeriod::pkMonth ? kind : int(TrPeriod::pkMonth));
    UpdateEnabled();
}

void TFormFigureDynamics::UpdateEnabled()
{
    const bool overPeriods = modeBox->currentData().toInt() == OverPeriods;
    const auto scope = TDynamicsScope(scopeBox->currentData().toInt());
    scopeBox->setEnabled(overPeriods);
    // Across organisations the box is always open. Over periods it is open only for the scopes
    // that start from a chosen organisation; for the two owner scopes it is greyed, though Build()
    // still passes its value along.
    branchBox->setEnabled(!overPeriods || scope == TDynamicsScope::Organisation || scope == TDynamicsScope::Subtree);
    kindBox->setEnabled(overPeriods);
    countBox->setEnabled(overPeriods);
    chartKindBox->setEnabled(overPeriods);
}

void TFormFigureDynamics::Build()
{
    UpdateEnabled();
    // An empty box would give 0 as its key, so without a row, a column or a period no request is
    // made.
    if (rowBox->count() == 0 || columnBox->count() == 0 || periodBox->count() == 0) {
        chartView->setChart(new QChart);
        valuesTable->clear();
        return;
    }
    if (modeBox->currentData().toInt() == OverPeriods) {
        TDynamicsRequest r;
        r.Report = m_start.Report;
        r.Row = rowBox->currentData().toInt();
        r.Column = columnBox->currentData().toInt();
        r.Scope = TDynamicsScope(scopeBox->currentData().toInt());
        r.Branch = branchBox->currentData().toInt();
        // The chosen period is the last of the run; Kind gives the step and Count the number of
        // periods asked for.
        r.LastPeriod = periodBox->currentData().toInt();
        r.Kind = kindBox->currentData().toInt();
        r.Count = countBox->value();
        m_series = ReadFigureDynamics(*DM1, r);
        ShowSeries();
    } else {
        // The scope, the step and the number of periods play no part in this mode, which matches
        // the boxes that UpdateEnabled() greys.
        m_shares = ReadBranchShares(*DM1, m_start.Report, rowBox->currentData().toInt(),
                                    columnBox->currentData().toInt(), periodBox->currentData().toInt(),
                                    branchBox->currentData().toInt());
        ShowShares();
    }
}

QChart *TFormFigureDynamics::NewChart() const
{
    // Builds a new chart on each call from the results already read, and the caller owns it. The
    // mode box decides which result is used, so Build() must have run for the current mode; a
    // change of mode sees to that.
    if (modeBox->currentData().toInt() == OverPeriods)
        return NewDynamicsChart(m_series, TChartKind(chartKindBox->currentData().toInt()));
    return NewSharesChart(m_shares);
}

void TFormFigureDynamics::ShowSeries()
{
    // setChart() hands the previous chart back to the caller, so it is deleted here, and only
    // after the view has let go of it.
    QChart *old = chartView->chart();
    chartView->setChart(NewChart());
    delete old;
    valuesTable->clear();
    // clear() removes the items and headers but keeps the table's size, so the size is set anew.
    // The column count comes before the labels, because labels beyond the existing columns are
    // ignored.
    valuesTable->setColumnCount(2);
    valuesTable->setHorizontalHeaderLabels({QStringLiteral("Период"), m_series.ColumnTitle});
    valuesTable->setRowCount(int(m_series.Points.size()));
    for (int i = 0; i < m_series.Points.size(); ++i) {
        const TDynamicsPoint &p = m_series.Points.at(i);
        valuesTable->setItem(i, 0, Item(p.PeriodName));
        valuesTable->setItem(i, 1, Item(FigureText(m_series.Format, p.Value), Qt::AlignRight | Qt::AlignVCenter));
    }
    // Fitting measures the cells and titles, so it has to follow the filling.
    FitColumns(valuesTable);
    // The note tells the reader that the figures are incomplete and by how many organisations;
    // with none left out, the empty text hides the label.
    const QString leftOut = m_series.LeftOut > 0
        ? QStringLiteral("В свод не вошли данные организаций, на которые у вас нет права чтения: %1.").arg(m_series.LeftOut)
        : QString();
    leftOutLabel->setText(leftOut);
    leftOutLabel->setVisible(!leftOut.isEmpty());
    templateLabel->setText(QStringLiteral("Шаблон: %1").arg(m_series.TemplateName));
    setWindowTitle(QStringLiteral("Динамика показателя: %1").arg(m_series.RowName));
}

void TFormFigureDynamics::ShowShares()
{
    QChart *old = chartView->chart();
    chartView->setChart(NewChart());
    delete old;
    valuesTable->clear();
    valuesTable->setColumnCount(3);
    valuesTable->setHorizontalHeaderLabels({QStringLiteral("Организация"), m_shares.ColumnTitle, QStringLiteral("Доля, %")});
    // One row more than there are organisations, for the total.
    valuesTable->setRowCount(int(m_shares.Branches.size()) + 1);
    int i = 0;
    for (const TBranchShare &b : m_shares.Branches) {
        valuesTable->setItem(i, 0, Item(b.Name));
        valuesTable->setItem(i, 1, Item(FigureText(m_shares.Format, b.Value), Qt::AlignRight | Qt::AlignVCenter));
        // Share is a fraction: 0.254 becomes 25.4, with one decimal place.
        valuesTable->setItem(i, 2, Item(FormatFloat(QStringLiteral("0.0"), b.Share * 100), Qt::AlignRight | Qt::AlignVCenter));
        ++i;
    }
    // After the loop i stands on the extra row: five organisations fill rows 0 to 4 and the total
    // goes into row 5.
    valuesTable->setItem(i, 0, Item(QStringLiteral("Итого")));
    valuesTable->setItem(i, 1, Item(FigureText(m_shares.Format, m_shares.Total), Qt::AlignRight | Qt::AlignVCenter));
    // Written as fixed text and not summed from the rounded shares, since three equal shares of
    // 33.3 would add up to 99.9. Without organisations there is nothing to share out and the cell
    // stays empty.
    valuesTable->setItem(i, 2, Item(m_shares.Branches.isEmpty() ? QString() : QStringLiteral("100,0"),
                                    Qt::AlignRight | Qt::AlignVCenter));
    FitColumns(valuesTable);
    const QString leftOut = m_shares.LeftOut > 0
        ? QStringLiteral("Не показаны организации, на которые у вас нет права чтения: %1.").arg(m_shares.LeftOut)
        : QString();
    leftOutLabel->setText(leftOut);
    leftOutLabel->setVisible(!leftOut.isEmpty());
    templateLabel->setText(QStringLiteral("Шаблон: %1").arg(m_shares.TemplateName));
    setWindowTitle(QStringLiteral("Показатель по филиалам: %1").arg(m_shares.RowName));
}

void TFormFigureDynamics::SaveTo(const QString &fileName)
{
    // The extension alone decides, in any letter case: a workbook gets the stored figures of the
    // current mode, and any other name gets a picture of the chart.
    if (fileName.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) {
        if (modeBox->currentData().toInt() == OverPeriods)
            WriteDynamicsXlsx(m_series, TChartKind(chartKindBox->currentData().toInt()), fileName);
        else
            WriteSharesXlsx(m_shares, fileName);
        return;
    }
    // A chart of its own: the one on screen keeps its size.
    std::unique_ptr<QChart> chart(NewChart());
    SaveChart(chart.get(), fileName);
}

void TFormFigureDynamics::OnSaveChartClicked()
{
    int filterIndex = 1;
    const QString file = TPrintServices::saveFileName(
        this, QStringLiteral("Сохранить диаграмму"),
        QStringLiteral("Рисунок PNG (*.png)|*.png|Рисунок SVG (*.svg)|*.svg|Документ PDF (*.pdf)|*.pdf"),
        QStringLiteral("png"), &filterIndex);
    // The name goes to SaveTo() as it is, so what is written follows the extension and not the
    // filter picked. An empty name writes nothing.
    if (!file.isEmpty())
        SaveTo(file);
}

void TFormFigureDynamics::OnXlsxClicked()
{
    int filterIndex = 1;
    const QString file = TPrintServices::saveFileName(this, QStringLiteral("Сохранить в Excel"),
                                                      QStringLiteral("Книга Excel (*.xlsx)|*.xlsx"),
                                                      QStringLiteral("xlsx"), &filterIndex);
    if (!file.isEmpty())
        SaveTo(file);
}

void TFormFigureDynamics::OnPrintClicked()
{
    // Tested before a printer object is made, so that the user is pointed to PDF instead of a
    // print dialog with nothing to choose.
    if (!TPrintServices::printerInstalled()) {
        TMessageService::ShowMessageBox(QStringLiteral("Принтер не установлен. Сохраните диаграмму в PDF и "
                                                       "напечатайте файл там, где есть принтер."),
                                        QMessageBox::Information);
        return;
    }
    std::unique_ptr<QPrinter> printer = TPrintServices::createPrinter();
    // Set before the dialog opens, so that the dialog starts from landscape and the user can still
    // change it.
    printer->setPageOrientation(QPageLayout::Landscape);
    if (!TPrintServices::printDialog(printer.get(), this))
        return;
    // Painted from a separate chart, so that fitting it to the page does not disturb the one on
    // screen.
    std::unique_ptr<QChart> chart(NewChart());
    PaintChart(chart.get(), printer.get());
}

namespace {

// The cell the window starts on: the data window's current cell when it is the active child,
// else the register's current entry (its first row, column 1).
bool StartOf(TMainFormMDI *frame, TFigureStart &start)
{
    TDM1 &dm = *DM1;
    TFormRepData *data = TFormRepData::Instance();
    // The data window counts only as the active child with a report loaded; if it is merely open
    // behind another window, the register decides.
    if (data && frame && frame->ActiveChild() == data && !dm.CurReport.isNull()) {
        start.Report = dm.CurReport.toInt();
        start.Period = dm.CurPeriod.toInt();
        const int branch = dm.CurBranch.toInt();
        // Two negative branch codes name a scope instead of an organisation. With any other
        // branch, a negative DataID means the organisation together with its subtree.
        if (branch == -10)
            start.Scope = TDynamicsScope::OwnerWithBranches;
        else if (branch == -1)
            start.Scope = TDynamicsScope::OwnerBranches;
        else if (data->DataID.toInt() < 0)
            start.Scope = TDynamicsScope::Subtree;
        // A negative code must not pass for an organisation's key. Branch -10 gives the scope
        // OwnerWithBranches and Branch 0, for which FillChoices() then selects the owner.
        start.Branch = std::max(branch, 0);
        TDataSet *buffer = dm.RepBuffer;
        // Without a current record Row keeps the default of TFigureStart.
        if (buffer->Active() && buffer->HasRecord())
            start.Row = buffer->FieldByName(QStringLiteral("ROW"))->AsInteger();
        if (TField *field = data->mainGrid->ColumnField(data->mainGrid->currentIndex().column())) {
            const QString name = field->FieldName();
            // COL7 gives column 7; a name with no usable number gives 0, which is raised to 1.
            // Fields of other names leave the default column.
            if (name.startsWith(QLatin1String("COL")))
                start.Column = std::max(1, name.mid(3).toInt());
        }
        return true;
    }
    TDataSet *list = dm.ReportList;
    if (!list->Active() || !list->HasRecord())
        return false;
    // Only the report, period and branch are known from the register; the row, column and scope
    // keep their defaults.
    start.Report = list->FieldByName(QStringLiteral("REPORT"))->AsInteger();
    start.Period = list->FieldByName(QStringLiteral("PERIOD"))->AsInteger();
    start.Branch = list->FieldByName(QStringLiteral("BRANCH"))->AsInteger();
    return true;
}

} // namespace

void RegisterFigureDynamicsWindow()
{
    TChildWindows::RegisterCommand(
        QStringLiteral("FigureDynamics"),
        [](TMainFormMDI *frame) {
            TFigureStart start;
            if (!StartOf(frame, start)) {
                TMessageService::ShowMessageBox(QStringLiteral("Выберите отчет в реестре или ячейку в окне данных."),
                                                QMessageBox::Information);
                return;
            }
            if (frame) {
                // The window is found by the object name set in its constructor, so the two texts
                // must stay the same. An open window is started afresh with the new cell and
                // brought forward, and no second one is made.
                if (auto *open = qobject_cast<TFormFigureDynamics *>(frame->ChildByName(QStringLiteral("FormFigureDynamics")))) {
                    open->Restart(start);
                    frame->RevealChild(open);
                    return;
                }
            }
            auto *window = new TFormFigureDynamics(start);
            if (frame) {
                frame->AddChild(window);
            } else {
                // Without a frame the window has no parent to delete it, so it must delete itself
                // when closed.
                window->setAttribute(Qt::WA_DeleteOnClose);
                window->show();
            }
        },
        [](TMainFormMDI *) { return DM1 && DM1->Connected(); });
}
