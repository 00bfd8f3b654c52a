/*
 * Shows the periods with their closure state and lets the user close or reopen the chosen one.
 * Reload fills the table from the database and stores each period's key and closed flag in the
 * row's first item; the choice and the buttons are then worked out from those items alone. A
 * button press goes through SetChosenClosed to the closing routine and back to Reload, so the
 * table shows what the database holds. ShowClosedPeriods is the entry point: it checks the
 * connection, settles the starting period and runs the dialog modally.
 */
#include "catalogue/FormClosedPeriods.h"

#include "catalogue/PeriodClosing.h"

#include "components/Guard.h"
#include "components/HelpRequest.h"
#include "components/MessageService.h"
#include "components/db/DBErrors.h"
#include "components/db/Database.h"
#include "frame/DialogHelp.h"
#include "model/ClosedPeriods.h"
#include "model/DM1.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Both roles are set on the item in column 0 only; the state column carries just text.
const int kPeriodRole = Qt::UserRole + 1;
const int kClosedRole = Qt::UserRole + 2;
} // namespace

// The database and the rights are kept as references, so both must outlive the dialog.
TFormClosedPeriods::TFormClosedPeriods(TDatabase &database, const TUserRights &rights, int current, QWidget *parent)
    : QDialog(parent)
    , m_database(database)
    , m_rights(rights)
{
    setObjectName(QStringLiteral("FormClosedPeriods"));
    setWindowTitle(QStringLiteral("Закрытие периодов"));
    SetHelpContext(this, 60300);
    resize(620, 460);
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("Отчеты закрытого периода нельзя изменять, рассчитывать, загружать, "
                                            "создавать и удалять, пока период не откроют снова."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    periodsTable = new QTableWidget(0, 2, this);
    periodsTable->setObjectName(QStringLiteral("periodsTable"));
    periodsTable->setHorizontalHeaderLabels({QStringLiteral("Период"), QStringLiteral("Состояние")});
    periodsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    periodsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    periodsTable->setSelectionMode(QAbstractItemView::SingleSelection);
    periodsTable->verticalHeader()->hide();
    periodsTable->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(periodsTable, 1);

    auto *buttons = new QHBoxLayout;
    closeButton = new QPushButton(QStringLiteral("За&крыть период..."), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    reopenButton = new QPushButton(QStringLiteral("&Открыть период..."), this);
    reopenButton->setObjectName(QStringLiteral("reopenButton"));
    auto *help = new QPushButton(QStringLiteral("&Справка"), this);
    help->setObjectName(QStringLiteral("helpButton"));
    auto *done = new QPushButton(QStringLiteral("&Готово"), this);
    done->setObjectName(QStringLiteral("doneButton"));
    buttons->addWidget(closeButton);
    buttons->addWidget(reopenButton);
    buttons->addStretch(1);
    buttons->addWidget(help);
    buttons->addWidget(done);
    layout->addLayout(buttons);
    HelpRequest::Connect(help, this);

    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    // Closing can throw, for example on a database error, and an exception must not escape into
    // Qt's signal delivery; hence the guard around both commands.
    connect(closeButton, &QPushButton::clicked, this, [this] { Guarded([&] { SetChosenClosed(true); }, this); });
    connect(reopenButton, &QPushButton::clicked, this, [this] { Guarded([&] { SetChosenClosed(false); }, this); });
    connect(periodsTable, &QTableWidget::currentCellChanged, this, [this] { UpdateButtons(); });
    // Needs the table and both buttons in place, because it ends in UpdateButtons. It leaves the
    // first row chosen, which stays so when the requested period is not in the list.
    Reload();
    if (current != 0)
        ChoosePeriod(current);
    UpdateButtons();
}

// The chosen key is read before the rows are refilled and looked up again afterwards, since a
// period may have moved to another row. If it is gone and no row is current, the first row is
// taken.
void TFormClosedPeriods::Reload()
{
    const int keep = ChosenPeriod();
    const QList<ClosedPeriods::TPeriodState> periods = ClosedPeriods::Periods(m_database);
    // Keeps currentCellChanged from reaching UpdateButtons while rows are only partly filled.
    QSignalBlocker block(periodsTable);
    periodsTable->setRowCount(int(periods.size()));
    for (int r = 0; r < periods.size(); ++r) {
        const ClosedPeriods::TPeriodState &p = periods.at(r);
        auto *name = new QTableWidgetItem(p.Name);
        name->setData(kPeriodRole, p.Period);
        name->setData(kClosedRole, p.Closure.Closed);
        periodsTable->setItem(r, 0, name);
        periodsTable->setItem(r, 1, new QTableWidgetItem(ClosedPeriods::ClosureText(p.Closure)));
        if (p.Closure.Closed)
            for (int c = 0; c < 2; ++c) {
                QFont font = periodsTable->item(r, c)->font();
                font.setBold(true);
                periodsTable->item(r, c)->setFont(font);
            }
    }
    periodsTable->resizeColumnToContents(0);
    block.unblock();
    if (keep != 0)
        ChoosePeriod(keep);
    if (periodsTable->currentRow() < 0 && periodsTable->rowCount() > 0)
        periodsTable->setCurrentCell(0, 0);
    // Needed although the selection signal does the same: after closing the period in row 2, row 2
    // is still current, so no signal comes, yet its closed flag has changed and the buttons must
    // swap.
    UpdateButtons();
}

// Zero stands for no choice, which is why callers test the result against 0 before using it.
int TFormClosedPeriods::ChosenPeriod() const
{
    const int r = periodsTable ? periodsTable->currentRow() : -1;
    return r >= 0 && periodsTable->item(r, 0) ? periodsTable->item(r, 0)->data(kPeriodRole).toInt() : 0;
}

// A period that is not in the table leaves the current row as it was.
void TFormClosedPeriods::ChoosePeriod(int period)
{
    for (int r = 0; r < periodsTable->rowCount(); ++r)
        if (periodsTable->item(r, 0)->data(kPeriodRole).toInt() == period)
            periodsTable->setCurrentCell(r, 0);
}

// At most one of the two buttons is enabled, and neither while no row is chosen.
void TFormClosedPeriods::UpdateButtons()
{
    const int r = periodsTable->currentRow();
    const bool chosen = r >= 0 && periodsTable->item(r, 0);
    const bool closed = chosen && periodsTable->item(r, 0)->data(kClosedRole).toBool();
    closeButton->setEnabled(chosen && !closed);
    reopenButton->setEnabled(chosen && closed);
}

void TFormClosedPeriods::SetChosenClosed(bool close)
{
    const int period = ChosenPeriod();
    if (period == 0)
        return;
    AskAndSetPeriodClosed(m_database, m_rights, period, close);
    // Runs whenever the call returns, whatever the user answered; if it throws, the table keeps
    // its old contents.
    Reload();
}

void ShowClosedPeriods(QWidget *parent, int current)
{
    if (!DM1 || !DM1->Vesk->Connected())
        throw EDatabaseError(QStringLiteral("Нет соединения с базой данных"));
    // Without the register's period, the working period.
    if (current == 0 && DM1->WorkPeriod.isValid() && !DM1->WorkPeriod.isNull())
        current = DM1->WorkPeriod.toInt();
    TFormClosedPeriods dialog(*DM1->Vesk, DM1->Rights, current, parent);
    TMessageService::ExecDialog(dialog);
}
