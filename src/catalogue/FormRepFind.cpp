/*
 * Runs a modal search over the register by replacing the filter of the register's data set, and
 * keeps the window caption, the frame's filter button and the data module's search record in step
 * with it. Execute calls FormActivate, which also narrows the shared template data set, then shows
 * the dialog. Finding, cancelling and closing leave through done, where FormClose puts the
 * template filter back. Whether a search is on is judged by comparing the current filter with
 * DM1->ReportListFilter.
 */
#include "catalogue/FormRepFind.h"

#include "ui_FormRepFind.h"

#include "components/Guard.h"
#include "components/MessageService.h"
#include "components/Resources.h"
#include "components/db/DBUtils.h"
#include "components/db/DataSet.h"
#include "components/rDBActions.h"
#include "components/widgets/DBLookupCombo.h"
#include "frame/DialogHelp.h"
#include "frame/MainFormMDI.h"
#include "model/DM1.h"
#include "model/DialogOpeners.h"

#include <QAction>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QToolButton>

namespace {
// The frame's AFilter, and with it its tool button SBFilter, shows whether a search narrows
// the register.
QAction *FilterAction()
{
    // The frame may not exist, so callers must accept null.
    TMainFormMDI *frame = TMainFormMDI::Instance();
    return frame ? frame->AFilter : nullptr;
}

void DefaultFilterButton(bool down)
{
    if (QAction *action = FilterAction()) {
        // setChecked has no effect on an action that is not checkable, so this has to come first.
        action->setCheckable(true);
        action->setChecked(down);
    }
}

void SetGlyph(QAbstractButton *button, const QString &name, int glyphs)
{
    // A button whose bitmap is missing from the resources keeps its present look.
    if (!TResources::Exists(name, rkBitmap))
        return;
    button->setIcon(TResources::LoadGlyph(name, glyphs));
}
} // namespace

std::function<void(bool)> TFormRepFind::SetFilterButtonDown = DefaultFilterButton;

bool TFormRepFind::FilterButtonDown()
{
    // This reads the frame's action directly, not through the replaceable SetFilterButtonDown.
    QAction *action = FilterAction();
    return action && action->isChecked();
}

// A plain text comparison: a search whose filter text equals the base filter counts as no search.
bool TFormRepFind::RegisterFiltered(const TDataSet *reportList)
{
    return reportList->Filter() != DM1->ReportListFilter;
}

TFormRepFind::TFormRepFind(TDataSet *reportList, QWidget *registerWindow, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::FormRepFind>())
    , m_reportList(reportList)
    , m_registerWindow(registerWindow)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FormRepFind"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    Branch = ui->Branch;
    Report = ui->Report;
    Period = ui->Period;
    NullBranch = ui->NullBranch;
    NullReport = ui->NullReport;
    NullPeriod = ui->NullPeriod;
    onlyUncheckedBox = ui->onlyUncheckedBox;
    BBFind = ui->BBFind;
    closeButton = ui->closeButton;
    cancelSearchButton = ui->cancelSearchButton;
    helpButton = ui->helpButton;

    TDM1 &dm = *DM1;
    const QString all = QStringLiteral("(Все)");
    Branch->SetEmptyText(all);
    Branch->SetDropDownCount(10);
    Branch->SetLookupField(QStringLiteral("OBJID"));
    Branch->SetLookupDisplay(QStringLiteral("NAME"));
    Branch->SetListDataSet(dm.Objects);
    Report->SetEmptyText(all);
    Report->SetDropDownCount(10);
    Report->SetLookupField(QStringLiteral("REPID"));
    Report->SetLookupDisplay(QStringLiteral("CodeName"));
    Report->SetListDataSet(dm.Report);
    Period->SetEmptyText(all);
    Period->SetDropDownCount(8);
    Period->SetLookupField(QStringLiteral("PERID"));
    Period->SetLookupDisplay(QStringLiteral("NAME1"));
    Period->SetListDataSet(dm.Period);

    for (QToolButton *button : {NullBranch, NullReport, NullPeriod}) {
        SetGlyph(button, QStringLiteral("NULL_BTN"), 2);
        button->setLayoutDirection(Qt::RightToLeft); // the glyph on the right
        // Without this, a click on a clear button would take the keyboard focus away from the
        // list.
        button->setFocusPolicy(Qt::NoFocus);
    }
    SetGlyph(BBFind, QStringLiteral("FILTER_BTN"), 1);
    SetGlyph(closeButton, QStringLiteral("EXIT_BTN"), 1);
    // eventFilter has to see Delete before the list handles the key itself.
    for (QWidget *list : {static_cast<QWidget *>(Branch), static_cast<QWidget *>(Report), static_cast<QWidget *>(Period)})
        list->installEventFilter(this);

    ConnectGuarded(BBFind, &QPushButton::clicked, this, &TFormRepFind::BBFindClick);
    ConnectGuarded(cancelSearchButton, &QPushButton::clicked, this, &TFormRepFind::onCancelSearchClicked);
    // Connected without a guard because done already guards FormClose.
    connect(closeButton, &QPushButton::clicked, this, [this] { done(mrNo); });
    ConnectGuarded(NullBranch, &QToolButton::clicked, this, &TFormRepFind::NullBranchClick);
    ConnectGuarded(NullReport, &QToolButton::clicked, this, &TFormRepFind::NullReportClick);
    ConnectGuarded(NullPeriod, &QToolButton::clicked, this, &TFormRepFind::NullPeriodClick);
    ConnectGuarded(helpButton, &QPushButton::clicked, this, [this] { ShowWindowHelp(this); });
}

TFormRepFind::~TFormRepFind() = default;

TRepFindCriteria TFormRepFind::Criteria() const
{
    TRepFindCriteria c;
    c.Branch = Branch->KeyValue();
    c.BranchName = Branch->DisplayValue();
    c.Report = Report->KeyValue();
    c.ReportName = Report->DisplayValue();
    c.Period = Period->KeyValue();
    c.PeriodName = Period->DisplayValue();
    c.OnlyUnchecked = onlyUncheckedBox->isChecked();
    return c;
}

// FormActivate is called here, once per showing and before the modal loop, because no Qt event
// calls it. Its counterpart FormClose runs from done.
int TFormRepFind::Execute()
{
    Guarded([this] { FormActivate(); }, this);
    const int result = TMessageService::ExecDialog(*this);
    return result;
}

// Call this only after the register's filter has been set, because the filter is copied from the
// data set as it stands. The three keys are recorded in either state, but the filter text only
// when a search is on.
void TFormRepFind::ShowSearchState(bool down)
{
    SetFilterButtonDown(down);
    TRegisterSearch &search = DM1->RegisterSearch;
    search.Active = down;
    search.Branch = Branch->KeyValue();
    search.Report = Report->KeyValue();
    search.Period = Period->KeyValue();
    search.Filter = down ? m_reportList->Filter() : QString();
}

void TFormRepFind::FormActivate()
{
    SetFilterButtonDown(true);
    TDM1 &dm = *DM1;
    // Templates that consolidate are not offered.
    m_savedReportFilter = dm.Report->Filter();
    // Lets FormClose restore the template filter once, and only if it was really saved; otherwise
    // a done without FormActivate would overwrite it with an empty text.
    m_filterSaved = true;
    SetDataSetFilter(dm.Report, QStringLiteral("ISPARENT<>") + QStringLiteral("'1'"));
    // The lists are reloaded after the template filter is set, so that Report offers the narrowed
    // set, and before keys are chosen in them.
    Branch->ReloadList();
    Report->ReloadList();
    Period->ReloadList();
    // With a search on, the choices of the last showing stay. Otherwise the lists start from the
    // current register record, or empty if there is none. The check box keeps its state in both
    // cases.
    if (!RegisterFiltered(m_reportList)) {
        const bool hasRecord = m_reportList->Active() && !m_reportList->IsEmpty();
        Branch->SetKeyValue(hasRecord ? m_reportList->FieldByName(QStringLiteral("BRANCH"))->Value() : QVariant());
        Report->SetKeyValue(hasRecord ? m_reportList->FieldByName(QStringLiteral("REPORT"))->Value() : QVariant());
        // The period comes from the working period, not from the current record.
        Period->SetKeyValue(dm.WorkPeriod);
    }
}

void TFormRepFind::BBFindClick()
{
    const TRepFindCriteria criteria = Criteria();
    const QString filter = criteria.FilterText();
    const QString description = criteria.Description();
    // The filter is applied first and judged by its result; an empty result is undone below, and
    // the dialog stays open with its choices so that they can be changed.
    SetDataSetFilter(m_reportList, filter);
    if (m_reportList->IsEmpty()) {
        // The register is back to its whole list: its caption and the filter button say so.
        SetDataSetFilter(m_reportList, DM1->ReportListFilter);
        ShowSearchState(false);
        if (m_registerWindow) {
            const QString caption = TRepFindCriteria::BaseCaption(m_registerWindow->windowTitle());
            m_registerWindow->setWindowTitle(caption);
            // Inside an MDI area the subwindow carries a title of its own; elsewhere the cast
            // gives null and only the window's title changes.
            if (auto *sub = qobject_cast<QMdiSubWindow *>(m_registerWindow->parentWidget()))
                sub->setWindowTitle(caption);
        }
        TMessageService::Beep();
        TMessageService::ShowMessageBox(QStringLiteral("Отчетов, отвечающих заданным условиям, не найдено."),
                                        QMessageBox::Warning, QMessageBox::Ok, QMessageBox::NoButton,
                                        windowTitle(), this);
        return;
    }
    // Follows the filter change, since it records the filter now in force.
    ShowSearchState(true);
    if (m_registerWindow) {
        const QString caption = TRepFindCriteria::CaptionWith(m_registerWindow->windowTitle(), description);
        m_registerWindow->setWindowTitle(caption);
        if (auto *sub = qobject_cast<QMdiSubWindow *>(m_registerWindow->parentWidget()))
            sub->setWindowTitle(caption);
    }
    done(mrOk);
}

void TFormRepFind::onCancelSearchClicked()
{
    // The base filter must be back before ShowSearchState and done, as FormClose compares against
    // it to set the button.
    SetDataSetFilter(m_reportList, DM1->ReportListFilter);
    if (m_registerWindow) {
        const QString caption = TRepFindCriteria::BaseCaption(m_registerWindow->windowTitle());
        m_registerWindow->setWindowTitle(caption);
        if (auto *sub = qobject_cast<QMdiSubWindow *>(m_registerWindow->parentWidget()))
            sub->setWindowTitle(caption);
    }
    ShowSearchState(false);
    done(mrCancel);
}

void TFormRepFind::NullBranchClick()
{
    Branch->SetKeyValue(QVariant());
}

void TFormRepFind::NullReportClick()
{
    Report->SetKeyValue(QVariant());
}

void TFormRepFind::NullPeriodClick()
{
    Period->SetKeyValue(QVariant());
}

void TFormRepFind::FormClose()
{
    if (m_filterSaved) {
        SetDataSetFilter(DM1->Report, m_savedReportFilter);
        m_filterSaved = false;
    }
    // Settles the button that FormActivate pressed: it stays down only if the register is really
    // filtered, so closing without a search releases it.
    ShowSearchState(RegisterFiltered(m_reportList));
}

// The buttons, Escape and the title bar's close button (through QDialog::reject) all end here.
// FormClose runs before QDialog::done ends the modal loop, so the template filter is already
// restored when Execute returns.
void TFormRepFind::done(int result)
{
    Guarded([this] { FormClose(); }, this);
    QDialog::done(result);
}

bool TFormRepFind::eventFilter(QObject *watched, QEvent *event)
{
    // Only a bare Delete clears a list; with Ctrl or Shift held the key goes on to the list as
    // usual.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        if (watched == Branch) {
            NullBranchClick();
            return true;
        }
        if (watched == Report) {
            NullReportClick();
            return true;
        }
        if (watched == Period) {
            NullPeriodClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormRepFind::keyPressEvent(QKeyEvent *event)
{
    // QDialog would answer Escape with reject and its own result code; handled here, it gives the
    // same result as the close button.
    if (event->key() == Qt::Key_Escape) {
        done(mrNo); // as "Закрыть": no change
        return;
    }
    QDialog::keyPressEvent(event);
}
