/*
 * Builds the monitoring window and keeps two matrices: m_full, as it was read from the database,
 * and the model's matrix, which the problems filter may have reduced. A new period, organisation
 * or group runs Reload, which reads m_full and passes it on to ApplyFilter; the problems check box
 * runs ApplyFilter alone and reads nothing. Opening a cell, printing and exporting work on the
 * model's matrix, so their row numbers and contents agree with the screen. The boxes have to be
 * filled before Reload, which takes its request from their current items.
 */
#include "catalogue/FormFilingMonitor.h"

#include "catalogue/FilingMatrixModel.h"

#include "components/Guard.h"
#include "components/MessageService.h"
#include "components/db/CloneTable.h"
#include "components/db/DBErrors.h"
#include "components/db/Database.h"
#include "components/db/Field.h"
#include "components/db/Table.h"
#include "frame/DialogHelp.h"
#include "model/DM1.h"
#include "model/DialogOpeners.h"
#include "print/FilingMatrixExport.h"
#include "print/PrintServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

TFormFilingMonitor::TFormFilingMonitor(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FormFilingMonitor"));
    setWindowTitle(QStringLiteral("Мониторинг сдачи"));
    SetHelpContext(this, 60400);
    auto *top = new QHBoxLayout;
    // Each field is reached from its label's letter, none of them one of the main menu's.
    auto *periodLabel = new QLabel(QStringLiteral("П&ериод:"), this);
    top->addWidget(periodLabel);
    periodBox = new QComboBox(this);
    periodLabel->setBuddy(periodBox);
    periodBox->setObjectName(QStringLiteral("periodBox"));
    periodBox->setMinimumContentsLength(22);
    top->addWidget(periodBox);
    auto *branchLabel = new QLabel(QStringLiteral("Организ&ации:"), this);
    top->addWidget(branchLabel);
    branchBox = new QComboBox(this);
    branchLabel->setBuddy(branchBox);
    branchBox->setObjectName(QStringLiteral("branchBox"));
    branchBox->setMinimumContentsLength(28);
    top->addWidget(branchBox, 1);
    auto *groupLabel = new QLabel(QStringLiteral("&Группа:"), this);
    top->addWidget(groupLabel);
    groupBox = new QComboBox(this);
    groupLabel->setBuddy(groupBox);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setMinimumContentsLength(16);
    groupBox->setToolTip(QStringLiteral("Группа шаблонов, отчеты которой показываются"));
    top->addWidget(groupBox);
    problemsBox = new QCheckBox(QStringLiteral("Только проблем&ы"), this);
    problemsBox->setObjectName(QStringLiteral("problemsBox"));
    problemsBox->setToolTip(QStringLiteral("Только организации, у которых есть несданные отчеты, отчеты с ошибками, "
                                           "с измененными условиями или измененные после проверки"));
    top->addWidget(problemsBox);
    refreshButton = new QPushButton(QStringLiteral("Обно&вить"), this);
    refreshButton->setObjectName(QStringLiteral("refreshButton"));
    top->addWidget(refreshButton);
    printButton = new QPushButton(QStringLiteral("Пе&чать..."), this);
    printButton->setObjectName(QStringLiteral("printButton"));
    top->addWidget(printButton);
    xlsxButton = new QPushButton(QStringLiteral("В &Excel..."), this);
    xlsxButton->setObjectName(QStringLiteral("xlsxButton"));
    top->addWidget(xlsxButton);
    pdfButton = new QPushButton(QStringLiteral("В &PDF..."), this);
    pdfButton->setObjectName(QStringLiteral("pdfButton"));
    top->addWidget(pdfButton);

    leftOutLabel = new QLabel(this);
    leftOutLabel->setObjectName(QStringLiteral("leftOutLabel"));
    // Hidden until ApplyFilter finds a text for it, so that it takes no room when no organisation
    // was left out.
    leftOutLabel->setVisible(false);

    m_model = new TFilingMatrixModel(this);
    matrixView = new QTableView(this);
    matrixView->setObjectName(QStringLiteral("matrixView"));
    matrixView->setModel(m_model);
    matrixView->setSelectionMode(QAbstractItemView::SingleSelection);
    matrixView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    matrixView->verticalHeader()->hide();
    matrixView->horizontalHeader()->setDefaultSectionSize(90);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(leftOutLabel);
    layout->addWidget(matrixView, 1);

    // The order matters: FillBranches reads the organisations of the period FillPeriods has
    // chosen, Reload needs all three boxes, and SizeToMatrix measures the loaded table. The
    // signals are connected only afterwards, so filling the boxes does not start further reads.
    FillPeriods();
    FillBranches();
    FillGroups();
    Reload();
    SizeToMatrix();

    ConnectGuarded(periodBox, &QComboBox::currentIndexChanged, this, [this] { Reload(); });
    ConnectGuarded(branchBox, &QComboBox::currentIndexChanged, this, [this] { Reload(); });
    ConnectGuarded(problemsBox, &QCheckBox::toggled, this, [this] { ApplyFilter(); });
    ConnectGuarded(groupBox, &QComboBox::currentIndexChanged, this, [this] { Reload(); });
    // Groups may have been added or removed since the last read. FillGroups keeps the chosen group
    // and blocks the box's signals, so the matrix is read once, by the Reload that follows.
    ConnectGuarded(refreshButton, &QPushButton::clicked, this, [this] {
        FillGroups();
        Reload();
    });
    ConnectGuarded(printButton, &QPushButton::clicked, this, [this] { OnPrintClicked(); });
    ConnectGuarded(xlsxButton, &QPushButton::clicked, this, [this] { OnExportClicked(QStringLiteral("xlsx")); });
    ConnectGuarded(pdfButton, &QPushButton::clicked, this, [this] { OnExportClicked(QStringLiteral("pdf")); });
    ConnectGuarded(matrixView, &QTableView::doubleClicked, this, [this](const QModelIndex &index) { OpenCell(index); });
}

TFormFilingMonitor::~TFormFilingMonitor() = default;

void TFormFilingMonitor::FillPeriods()
{
    const QSignalBlocker block(periodBox);
    periodBox->clear();
    for (const TFilingPeriod &p : ReadFilingPeriods(DM1->Vesk->Attachment()))
        periodBox->addItem(p.Name, p.PerId);
    // The working period first, as the register proposes it for new entries.
    const int work = periodBox->findData(DM1->WorkPeriod);
    // findData gives -1 when the working period is not in the list, and the first period is taken.
    // With no periods at all the box stays empty, which FillBranches and Reload test by its count.
    periodBox->setCurrentIndex(work >= 0 ? work : 0);
}

// Takes the organisations from a matrix read for the chosen period without a subtree or group; the
// rest of that matrix is dropped. The first item carries a null value, which Reload passes on as
// "no subtree".
void TFormFilingMonitor::FillBranches()
{
    const QSignalBlocker block(branchBox);
    const QVariant chosen = branchBox->currentData();
    branchBox->clear();
    branchBox->addItem(QStringLiteral("Все организации"), QVariant());
    // Without a period there is nothing to read, and "Все организации" remains the only choice.
    if (periodBox->count() == 0)
        return;
    // Every readable organisation of the owner's tree, indented as in the matrix.
    const TFilingMatrix all = ReadFilingMatrix(DM1->Vesk->Attachment(), {periodBox->currentData().toInt(), {}, {}});
    // Two spaces for each level: an organisation of Depth 3 has six spaces before its name. The
    // item's data is the CompId, by which the earlier choice is found again below.
    for (const TFilingOrganisation &o : all.Organisations)
        branchBox->addItem(QString(2 * o.Depth, QLatin1Char(' ')) + o.Name, o.CompId);
    const int index = chosen.isNull() ? 0 : branchBox->findData(chosen);
    branchBox->setCurrentIndex(index >= 0 ? index : 0);
}

void TFormFilingMonitor::FillGroups()
{
    // clear() and the first addItem() change the current index. As the refresh button calls this
    // after the signals are connected, each change would otherwise start a Reload with a
    // half-filled box.
    const QSignalBlocker block(groupBox);
    const QVariant chosen = groupBox->currentData();
    groupBox->clear();
    groupBox->addItem(QStringLiteral("Все шаблоны"), QVariant());
    for (const TTemplateGroup &g : ReadTemplateGroups(DM1->Vesk->Attachment()))
        groupBox->addItem(g.Name, g.GroupId);
    // A group removed meanwhile: every template again.
    const int index = chosen.isNull() ? 0 : groupBox->findData(chosen);
    groupBox->setCurrentIndex(index >= 0 ? index : 0);
}

// m_full is assigned only after ReadFilingMatrix has returned. If the read throws, ApplyFilter is
// not reached and the window goes on showing the previous matrix.
void TFormFilingMonitor::Reload()
{
    // No period means no request can be made; an empty matrix takes the place of the old one, so
    // no outdated figures stay on the screen.
    if (periodBox->count() == 0) {
        m_full = TFilingMatrix();
        ApplyFilter();
        return;
    }
    TFilingRequest request;
    request.Period = periodBox->currentData().toInt();
    // Both values are null when the first item of the box is chosen, and then nothing is narrowed.
    request.Subtree = branchBox->currentData();
    request.Group = groupBox->currentData();
    m_full = ReadFilingMatrix(DM1->Vesk->Attachment(), request);
    ApplyFilter();
}

// Rebuilds the view from m_full without touching the database. The text about left-out
// organisations and the period in the title come from m_full too, so switching the filter does not
// change them.
void TFormFilingMonitor::ApplyFilter()
{
    m_model->SetMatrix(problemsBox->isChecked() ? m_full.ProblemsOnly() : m_full);
    const QString leftOut = m_full.LeftOutText();
    leftOutLabel->setText(leftOut);
    leftOutLabel->setVisible(!leftOut.isEmpty());
    // Only the first column follows its contents; SizeToMatrix counts the others at the header's
    // default width of 90.
    matrixView->resizeColumnToContents(0);
    setWindowTitle(m_full.PeriodName.isEmpty() ? QStringLiteral("Мониторинг сдачи")
                                               : QStringLiteral("Мониторинг сдачи: %1").arg(m_full.PeriodName));
}

// The window opens large enough to show the whole matrix with its totals; the main window keeps
// it inside its area, where the matrix scrolls.
void TFormFilingMonitor::SizeToMatrix()
{
    const QHeaderView *top = matrixView->horizontalHeader();
    const int frame = 2 * matrixView->frameWidth();
    // The vertical header is hidden but still sets the row height, so its default section size is
    // the height of one row.
    const int rows = matrixView->verticalHeader()->defaultSectionSize() * m_model->rowCount();
    const int table = top->sizeHint().height() + rows + frame + matrixView->horizontalScrollBar()->sizeHint().height();
    // For example, a first column of 200 and six columns in all give 200 + 90 * 5 = 650, to which
    // the frame and the vertical scroll bar are added.
    const int columns = matrixView->columnWidth(0) + top->defaultSectionSize() * (m_model->columnCount() - 1) + frame
        + matrixView->verticalScrollBar()->sizeHint().width();
    const QSize least = layout()->sizeHint();
    // The layout's height hint already contains the table's own hint, which is exchanged for the
    // height needed: with a layout hint of 300, a table hint of 190 and a needed height of 500 the
    // window becomes 610 high. The width never falls below what the row of fields needs.
    resize(std::max(least.width(), columns + layout()->contentsMargins().left() + layout()->contentsMargins().right()),
           least.height() - matrixView->sizeHint().height() + table);
}

void TFormFilingMonitor::OpenCell(const QModelIndex &index)
{
    const int organisation = m_model->OrganisationAt(index);
    const int templ = m_model->TemplateAt(index);
    // A negative number means that the cell belongs to no single organisation or template, so
    // there is no entry to open or create.
    if (organisation < 0 || templ < 0)
        return;
    // The numbers count within the model's matrix. In m_full the same number may be another
    // organisation while the problems filter is on.
    const TFilingMatrix &m = m_model->Matrix();
    const TFilingCell cell = m.Cell(organisation, templ);
    // DataId 0 marks a cell whose entry does not exist yet.
    if (cell.DataId == 0) {
        CreateEntry(organisation, templ);
        return;
    }
    TDM1 &dm = *DM1;
    // The register without its search filter holds every entry the user may read.
    TDataSet *entries = dm.ReportListClone;
    entries->Close();
    entries->Open();
    // The matrix is a snapshot, so an entry can be gone by the time its cell is opened. When
    // found, it becomes the current record, from which STATUS is read below.
    if (!entries->Locate(QStringLiteral("DATAID"), cell.DataId))
        throw EDatabaseError(QStringLiteral("Отчет не найден в реестре: возможно, его удалили. Обновите окно."));
    const QVariant branch = m.Organisations.at(organisation).CompId;
    TDialogRequest open;
    open.DataSet = entries;
    // WhyNotChange gives the reason for a refusal, and an empty text means the user may change the
    // entry: mode 1 then, otherwise mode 2.
    open.Mode = dm.Rights.WhyNotChange(branch, entries->FieldByName(QStringLiteral("STATUS"))->AsString()).isEmpty() ? 1 : 2;
    TDialogOpeners::Open(QStringLiteral("OpenFromRegister"), open);
}

// Borrows the register's search values for the time of one insertion and puts them back on success
// and on failure alike. Without that the register would stay narrowed to this cell's organisation,
// template and period.
void TFormFilingMonitor::CreateEntry(int organisation, int templ)
{
    const TFilingMatrix &m = m_model->Matrix();
    // The organisation and the template are copied, while m refers to the model's matrix, which
    // Reload replaces; m must not be used after that with the old numbers.
    const TFilingOrganisation org = m.Organisations.at(organisation);
    const TFilingTemplate report = m.Templates.at(templ);
    TDM1 &dm = *DM1;
    // The right to enter is checked before the question, so the user is not offered an entry that
    // would then be refused.
    const QString whyNot = dm.Rights.WhyNotEnter(org.CompId);
    if (!whyNot.isEmpty()) {
        TMessageService::ShowMessageBox(QStringLiteral("Отчета нет, а создать его нельзя: %1").arg(whyNot),
                                        QMessageBox::Warning);
        return;
    }
    const auto answer = TMessageService::ShowMessageBox(
        QStringLiteral("Отчет \"%1\" организации \"%2\" за период \"%3\" не создан.\nСоздать его?")
            .arg(report.CodeName, org.Name, m.PeriodName),
        QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes)
        return;
    // The register's rules make the entry: its defaults come from the search values, here the
    // cell's organisation, template and period, and the entry dialog follows as usual.
    const TRegisterSearch kept = dm.RegisterSearch;
    dm.RegisterSearch = TRegisterSearch{true, org.CompId, report.RepId, m.Period, QString()};
    try {
        dm.ReportList->Insert();
    } catch (...) {
        // The search values go back first, so the reload and whoever handles the rethrown
        // exception find the register's own values.
        dm.RegisterSearch = kept;
        Guarded([this] { Reload(); });
        throw;
    }
    dm.RegisterSearch = kept;
    // The matrix is read again whatever came of the dialog, as its outcome is not examined here.
    Reload();
}

void TFormFilingMonitor::ExportTo(const QString &fileName)
{
    const TFilingMatrix &m = m_model->Matrix();
    // Letter case does not matter: "Report.PDF" becomes a PDF. Any other name, even one without an
    // extension, gets an XLSX workbook.
    if (fileName.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        WriteFilingMatrixPdf(m, fileName);
    else
        WriteFilingMatrixXlsx(m, fileName);
}

// The suffix chooses the dialog's file type and is handed on as the suffix for the name. The
// format written is decided by ExportTo from the name that comes back.
void TFormFilingMonitor::OnExportClicked(const QString &suffix)
{
    const bool pdf = suffix == QLatin1String("pdf");
    int filterIndex = 1;
    const QString file = TPrintServices::saveFileName(
        this, QStringLiteral("Сохранить мониторинг сдачи"),
        pdf ? QStringLiteral("Документ PDF (*.pdf)|*.pdf") : QStringLiteral("Книга Excel (*.xlsx)|*.xlsx"), suffix,
        &filterIndex);
    // An empty name means that the dialog was cancelled.
    if (file.isEmpty())
        return;
    ExportTo(file);
}

void TFormFilingMonitor::OnPrintClicked()
{
    if (!TPrintServices::printerInstalled()) {
        TMessageService::ShowMessageBox(QStringLiteral("Принтер не установлен. Сохраните мониторинг в PDF и "
                                                       "напечатайте файл там, где есть принтер."),
                                        QMessageBox::Information);
        return;
    }
    std::unique_ptr<QPrinter> printer = TPrintServices::createPrinter();
    // Set before the dialog opens, so that the wide matrix starts out in landscape and the user's
    // own settings in the dialog come later and win.
    printer->setPageOrientation(QPageLayout::Landscape);
    if (!TPrintServices::printDialog(printer.get(), this))
        return;
    PaintFilingMatrix(m_model->Matrix(), printer.get());
}
