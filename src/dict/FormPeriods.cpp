/*
 * Lists periods beside a list of kinds that acts as a filter: the chosen row becomes a kind
 * number, ShowPeriodKind applies it to the data module's Period dataset, and the grid shows the
 * result. Two commands go through the same module, one creating the periods of a year and one
 * choosing the working period, whose name is shown in a label refreshed by hand. The window binds
 * its data source to the frame while it is active and restores the unfiltered dataset when it is
 * destroyed.
 */
#include "dict/FormPeriods.h"

#include "ui_FormPeriods.h"

#include "components/Guard.h"
#include "components/MessageService.h"
#include "components/db/DataSource.h"
#include "components/widgets/DBGrid.h"
#include "dict/DictRights.h"
#include "dict/FormYearPeriods.h"
#include "dict/RecordEditors.h"
#include "frame/DialogHelp.h"
#include "frame/MainFormMDI.h"
#include "model/DictDM.h"
#include "model/DictRules.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>

TFormPeriods::TFormPeriods(TDictDM *dm, QWidget *parent)
    : TFormMDI(parent)
    , ui(std::make_unique<Ui::FormPeriodsContent>())
    , m_dm(dm)
{
    setObjectName(QStringLiteral("FormPeriods"));
    setWindowTitle(QStringLiteral("Периоды"));
    SetHelpContext(this, 50400);
    resize(820, 480);

    ui->setupUi(WindowContent(this));
    toolBar = ui->toolBar;
    ACreateYear = ui->ACreateYear;
    AWorkPeriod = ui->AWorkPeriod;
    LabelWork = ui->LabelWork;
    ListKinds = ui->ListKinds;
    ListKinds->addItem(QStringLiteral("Все периоды"));
    // Row numbers carry the meaning here: ListKindsChange subtracts one, so pkYear in row 1 is
    // passed as 0 and the last row as the number after pkInterval. Another item inserted among
    // them would shift the filter.
    for (int kind = TrPeriod::pkYear; kind <= TrPeriod::pkInterval; ++kind)
        ListKinds->addItem(PeriodKindName(kind));
    ListKinds->addItem(QStringLiteral("На дату"));
    ui->splitter->addWidget(mainPanel());
    ui->splitter->setStretchFactor(0, 0);
    ui->splitter->setStretchFactor(1, 1);
    ui->splitter->setSizes({ 150, 670 });

    DataSource()->SetDataSet(m_dm->Period);
    mainGrid()->SetDataSource(DataSource());
    popupMenu()->addSeparator();
    popupMenu()->addActions({ ACreateYear, AWorkPeriod });

    ConnectGuarded(ACreateYear, &QAction::triggered, this, &TFormPeriods::ACreateYearExecute);
    ConnectGuarded(AWorkPeriod, &QAction::triggered, this, &TFormPeriods::AWorkPeriodExecute);
    ConnectGuarded(ListKinds, &QListWidget::currentRowChanged, this, &TFormPeriods::ListKindsChange);
    // Captures nothing but this, so the copy kept in OnDataChange stays valid after the
    // constructor returns. Creating a year needs rights alone; choosing the working period also
    // needs a current record.
    const auto updateCommands = [this] {
        const QString why = m_dm->Rights.WhyNotDict();
        SetCommandAllowed(ACreateYear, true, why, QStringLiteral("Создать месяцы, кварталы, полугодия и год"));
        SetCommandAllowed(AWorkPeriod, m_dm->Period->Active() && !m_dm->Period->IsEmpty(), why,
                          QStringLiteral("Сделать период рабочим периодом отчетности"));
    };
    DataSource()->OnDataChange = [updateCommands](TDataSource *, TField *) { updateCommands(); };
    updateCommands();
    // The signal is already connected, so making row 0 current also runs ListKindsChange and
    // clears any earlier filter.
    ListKinds->setCurrentRow(0);
    ShowWorkPeriod();
}

TFormPeriods::~TFormPeriods()
{
    // Period is shared through the data module, so the filter must not outlast the window; Guarded
    // keeps a failure from leaving the destructor.
    Guarded([this] { m_dm->ShowPeriodKind(TDictDM::AllPeriodKinds); });
}

void TFormPeriods::ListKindsChange()
{
    // With nothing current the row is -1, which is treated like row 0. Row 3, for example, asks
    // for kind 2.
    const int row = ListKinds->currentRow();
    // Row 0 is every period; the kinds follow in their order, the periods on a date last.
    m_dm->ShowPeriodKind(row <= 0 ? TDictDM::AllPeriodKinds : row - 1);
}

void TFormPeriods::ShowWorkPeriod()
{
    const QVariant name = m_dm->WorkPeriodName();
    LabelWork->setText(QStringLiteral("Рабочий период отчетности: ")
        + (name.isNull() ? QStringLiteral("(не выбран)") : name.toString()));
}

void TFormPeriods::ACreateYearExecute()
{
    // The dialog only collects the year and the kinds; the periods are created after it is
    // accepted.
    TFormYearPeriods dialog(this);
    if (TMessageService::ExecDialog(dialog) != QDialog::Accepted)
        return;
    int skipped = 0;
    const int created = m_dm->CreateYearPeriods(dialog.Year(), dialog.Kinds(), &skipped);
    QString text = created == 0
        ? QStringLiteral("Все периоды %1 года уже есть, новых не создано.").arg(dialog.Year())
        : QStringLiteral("Создано периодов %1 года: %2.").arg(dialog.Year()).arg(created);
    // The skipped count is added only beside new periods: 5 created and 12 skipped give two lines,
    // while with none created the first text already says that they exist.
    if (created > 0 && skipped > 0)
        text += QStringLiteral("\nУже были и пропущены: %1.").arg(skipped);
    TMessageService::ShowMessageBox(text, QMessageBox::Information);
}

void TFormPeriods::AWorkPeriodExecute()
{
    if (!m_dm->Period->Active() || m_dm->Period->IsEmpty())
        return;
    // Id and name are read together before the question, so the period named in it is the one that
    // is set.
    const QVariant id = m_dm->Period->FieldByName(QStringLiteral("PERID"))->Value();
    const QString name = m_dm->Period->FieldByName(QStringLiteral("NAME1"))->AsString();
    if (TMessageService::ShowMessageBox(
            QStringLiteral("Сделать период «%1» рабочим периодом отчетности?\nС него программа "
                           "«Отчетность» предлагает периоды новых отчетов.")
                .arg(name),
            QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    m_dm->SetWorkPeriod(id);
    // The label is not bound to any data, so it has to be refreshed after the change.
    ShowWorkPeriod();
}

void TFormPeriods::FormActivate()
{
    TFormMDI::FormActivate();
    if (TMainFormMDI *frame = Frame())
        frame->BindDataSource(DataSource());
}

void TFormPeriods::FormDeactivate()
{
    TFormMDI::FormDeactivate();
    // Another window may have bound its own source by the time this one is deactivated; the
    // comparison keeps that binding from being cleared.
    if (TMainFormMDI *frame = Frame(); frame && frame->BoundDataSource() == DataSource())
        frame->BindDataSource(nullptr);
}
