#include "reports/RepDataComparison.h"

#include "reports/FormRepData.h"

#include "components/Guard.h"
#include "components/MessageService.h"
#include "components/db/DataSet.h"
#include "components/db/Database.h"
#include "components/db/DisplayFormat.h"
#include "components/db/Field.h"
#include "components/db/Table.h"
#include "components/widgets/DBGrid.h"
#include "frame/ChildWindows.h"
#include "frame/DialogHelp.h"
#include "frame/MainFormMDI.h"
#include "model/DM1.h"
#include "model/RowTitles.h"
#include "print/PrintServices.h"
#include "print/SimpleTableXlsx.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QColor kComparisonTint(0xEE, 0xF3, 0xFA);

QTableWidgetItem *Cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setBackground(kComparisonTint);
    return item;
}

} // namespace

TRepDataComparison *TRepDataComparison::Of(TFormRepData *window)
{
    return window ? window->findChild<TRepDataComparison *>(QStringLiteral("repDataComparison")) : nullptr;
}

void TRepDataComparison::Toggle(TFormRepData *window)
{
    if (!window)
        return;
    if (TRepDataComparison *shown = Of(window)) {
        shown->setVisible(!shown->isVisible());
        if (shown->isVisible())
            shown->Reload();
        return;
    }
    if (window->DataID.toInt() <= 0) {
        TMessageService::ShowMessageBox(QStringLiteral("Сравнение с прошлыми периодами строится для отчета организации, "
                                                       "а не для сводного отчета."),
                                        QMessageBox::Information);
        return;
    }
    new TRepDataComparison(window);
}

TRepDataComparison::TRepDataComparison(TFormRepData *window)
    : QWidget(nullptr)
    , m_window(window)
{
    setObjectName(QStringLiteral("repDataComparison"));
    SetHelpContext(this, 60600);
    columnBox = new QComboBox(this);
    columnBox->setObjectName(QStringLiteral("columnBox"));
    comparisonTable = new QTableWidget(this);
    comparisonTable->setObjectName(QStringLiteral("comparisonTable"));
    comparisonTable->verticalHeader()->hide();
    comparisonTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    comparisonTable->setColumnCount(6);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Сравнение, графа:"), this));
    top->addWidget(columnBox, 1);
    xlsxButton = new QPushButton(QStringLiteral("В Excel..."), this);
    xlsxButton->setObjectName(QStringLiteral("xlsxButton"));
    top->addWidget(xlsxButton);
    pdfButton = new QPushButton(QStringLiteral("В PDF..."), this);
    pdfButton->setObjectName(QStringLiteral("pdfButton"));
    top->addWidget(pdfButton);
    printButton = new QPushButton(QStringLiteral("Печать..."), this);
    printButton->setObjectName(QStringLiteral("printButton"));
    top->addWidget(printButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(comparisonTable, 1);

    // The value columns the grid shows, by number.
    TrDBGrid *grid = window->mainGrid;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        TField *field = grid->ColumnField(c);
        if (!field || !field->FieldName().startsWith(QLatin1String("COL")))
            continue;
        columnBox->addItem(field->DisplayLabel(), field->FieldName().mid(3).toInt());
    }

    // Beside the grid, in a splitter put in the grid's place.
    auto *windowLayout = qobject_cast<QBoxLayout *>(window->layout());
    const int at = windowLayout ? windowLayout->indexOf(grid) : -1;
    auto *splitter = new QSplitter(window);
    splitter->setObjectName(QStringLiteral("comparisonSplitter"));
    if (windowLayout && at >= 0) {
        windowLayout->removeWidget(grid);
        windowLayout->insertWidget(at, splitter, 1);
    }
    splitter->addWidget(grid);
    splitter->addWidget(this);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    // The window is already shown: what is added to it now is shown explicitly.
    splitter->show();
    grid->show();
    show();

    ConnectGuarded(columnBox, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
    ConnectGuarded(xlsxButton, &QPushButton::clicked, this, [this] { SaveAs(QStringLiteral("xlsx")); });
    ConnectGuarded(pdfButton, &QPushButton::clicked, this, [this] { SaveAs(QStringLiteral("pdf")); });
    ConnectGuarded(printButton, &QPushButton::clicked, this, [this] {
        if (!TPrintServices::printerInstalled()) {
            TMessageService::ShowMessageBox(QStringLiteral("Принтер не установлен. Сохраните сравнение в PDF и "
                                                           "напечатайте файл там, где есть принтер."),
                                            QMessageBox::Information);
            return;
        }
        std::unique_ptr<QPrinter> printer = TPrintServices::createPrinter();
        printer->setPageOrientation(QPageLayout::Landscape);
        if (!TPrintServices::printDialog(printer.get(), this))
            return;
        const TTable t = Table();
        PaintSimpleTable(t.Title, t.Header, t.Rows, m_format, printer.get());
    });
    QAbstractItemModel *model = grid->model();
    ConnectGuarded(model, &QAbstractItemModel::modelReset, this, [this] { Refresh(); });
    ConnectGuarded(model, &QAbstractItemModel::layoutChanged, this, [this] { Refresh(); });
    ConnectGuarded(model, &QAbstractItemModel::dataChanged, this, [this] { Refresh(); });
    ConnectGuarded(model, &QAbstractItemModel::rowsInserted, this, [this] { Refresh(); });
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, comparisonTable->verticalScrollBar(),
            &QScrollBar::setValue);
    Reload();
}

void TRepDataComparison::Reload()
{
    m_comparison = ReadEntryComparison(DM1->Vesk->Attachment(), m_window->DataID.toInt());
    Refresh();
}

void TRepDataComparison::Refresh()
{
    const int column = columnBox->currentData().toInt();
    TDataSet *buffer = DM1->RepBuffer;
    const TField *rowNum = buffer->FieldByName(QStringLiteral("ROWNUM"));
    const TField *value = column > 0 ? buffer->FindField(QStringLiteral("COL%1").arg(column)) : nullptr;
    const QString format = value && !value->DisplayFormat().isEmpty() ? value->DisplayFormat() : QStringLiteral("#,##0.##");
    m_format = format;
    const auto text = [&format](const QVariant &v) {
        return !v.isValid() || v.isNull() ? QString() : FormatFloat(format, v.toDouble());
    };
    const auto percent = [](const QVariant &v) {
        return !v.isValid() || v.isNull() ? QString() : FormatFloat(QStringLiteral("0.0"), v.toDouble());
    };
    const QString prev = m_comparison.Previous.PeriodName;
    const QString year = m_comparison.YearAgo.PeriodName;
    comparisonTable->setHorizontalHeaderLabels(
        {QStringLiteral("Сравн.: %1").arg(prev.isEmpty() ? QStringLiteral("пред. период") : prev), QStringLiteral("Изм."),
         QStringLiteral("Изм., %"),
         QStringLiteral("Сравн.: %1").arg(year.isEmpty() ? QStringLiteral("год назад") : year), QStringLiteral("Изм."),
         QStringLiteral("Изм., %")});
    const int rows = m_window->mainGrid->model()->rowCount();
    comparisonTable->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        const int number = buffer->ValueAt(r, rowNum).toInt();
        const QVariant now = value ? buffer->ValueAt(r, value) : QVariant();
        const QVariant before = m_comparison.Previous.Value(number, column);
        const QVariant yearAgo = m_comparison.YearAgo.Value(number, column);
        comparisonTable->setItem(r, 0, Cell(text(before)));
        comparisonTable->setItem(r, 1, Cell(text(ChangeOf(now, before))));
        comparisonTable->setItem(r, 2, Cell(percent(PercentOf(now, before))));
        comparisonTable->setItem(r, 3, Cell(text(yearAgo)));
        comparisonTable->setItem(r, 4, Cell(text(ChangeOf(now, yearAgo))));
        comparisonTable->setItem(r, 5, Cell(percent(PercentOf(now, yearAgo))));
    }
    comparisonTable->resizeColumnsToContents();
}

void TRepDataComparison::SaveAs(const QString &suffix)
{
    int filterIndex = 1;
    const QString file = TPrintServices::saveFileName(
        this, QStringLiteral("Сохранить сравнение"),
        suffix == QLatin1String("pdf") ? QStringLiteral("Документ PDF (*.pdf)|*.pdf") : QStringLiteral("Книга Excel (*.xlsx)|*.xlsx"),
        suffix, &filterIndex);
    if (!file.isEmpty())
        ExportTo(file);
}

void TRepDataComparison::ExportTo(const QString &fileName)
{
    const TTable t = Table();
    if (fileName.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        WriteSimpleTablePdf(t.Title, t.Header, t.Rows, m_format, fileName);
    else
        WriteSimpleTableXlsx(t.Title, t.Header, t.Rows, m_format, fileName);
}

TRepDataComparison::TTable TRepDataComparison::Table()
{
    Refresh();
    const int column = columnBox->currentData().toInt();
    TDataSet *buffer = DM1->RepBuffer;
    const TField *rowNum = buffer->FieldByName(QStringLiteral("ROWNUM"));
    const TField *name = buffer->FieldByName(QStringLiteral("NAME"));
    const TField *value = column > 0 ? buffer->FindField(QStringLiteral("COL%1").arg(column)) : nullptr;
    // The first column holds the row's number in the template, headed as the data window heads it.
    QStringList header{RowTitles::NumberTitle(DM1->Report->FieldByName(QStringLiteral("NAMEROWNUM"))->AsString()),
                       QStringLiteral("Наименование"), QStringLiteral("Текущий")};
    for (int c = 0; c < comparisonTable->columnCount(); ++c)
        header << comparisonTable->horizontalHeaderItem(c)->text();
    QList<QVariantList> rows;
    const int count = m_window->mainGrid->model()->rowCount();
    for (int r = 0; r < count; ++r) {
        const int number = buffer->ValueAt(r, rowNum).toInt();
        const QVariant now = value ? buffer->ValueAt(r, value) : QVariant();
        const QVariant before = m_comparison.Previous.Value(number, column);
        const QVariant yearAgo = m_comparison.YearAgo.Value(number, column);
        rows << QVariantList{QVariant(QString::number(number)), QVariant(buffer->ValueAt(r, name).toString()), now, before,
                             ChangeOf(now, before), PercentOf(now, before), yearAgo, ChangeOf(now, yearAgo),
                             PercentOf(now, yearAgo)};
    }
    return TTable{{m_window->windowTitle(), QStringLiteral("Сравнение: %1").arg(columnBox->currentText())}, header, rows};
}

void RegisterRepDataComparison()
{
    TChildWindows::RegisterCommand(
        QStringLiteral("RepDataComparison"), [](TMainFormMDI *) { TRepDataComparison::Toggle(TFormRepData::Instance()); },
        [](TMainFormMDI *) { return TFormRepData::Instance() != nullptr; });
}
