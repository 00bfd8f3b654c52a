/*
 * Runs the record search through a dialog and remembers its outcome, so that a later call can
 * continue from it. A data link reports changes of the source, and UpdateAvailability turns them
 * into the enabled state of the two controls. Execute hands the remembered field, value and
 * history to the dialog and stores them back afterwards.
 */
#include "components/rLocateDlg.h"

#include "components/MessageService.h"
#include "components/rCommonFindDlg.h"

#include "components/db/DataSetModel.h"
#include "components/db/DataSource.h"

#include <QTableView>

// Forwards the data set's notifications to the owner, so the controls follow opening, closing and
// editing without polling.
class TrLocateDlg::Link : public TDataLink
{
public:
    explicit Link(TrLocateDlg *owner) : m_owner(owner) {}

protected:
    void ActiveChanged() override { m_owner->UpdateAvailability(); }
    void EditingChanged() override { m_owner->UpdateAvailability(); }
    void DataSetChanged() override { m_owner->UpdateAvailability(); }

private:
    TrLocateDlg *m_owner;
};

TrLocateDlg::TrLocateDlg(QObject *owner) : QObject(owner), m_link(std::make_unique<Link>(this))
{
    setObjectName(QStringLiteral("rLocateDlg1"));
}

// Defined here because unique_ptr needs the complete Link type to delete it.
TrLocateDlg::~TrLocateDlg() = default;

TDataSource *TrLocateDlg::DataSource() const
{
    return m_link->DataSource();
}

void TrLocateDlg::SetDataSource(TDataSource *source)
{
    m_grid = nullptr;
    m_link->SetDataSource(source);
    UpdateAvailability();
}

void TrLocateDlg::SetDBGrid(QTableView *grid)
{
    m_grid = grid;
    // A grid whose model is not a TDataSetModel leaves the link without a source, which makes the
    // search unavailable.
    auto *model = grid ? qobject_cast<TDataSetModel *>(grid->model()) : nullptr;
    m_link->SetDataSource(model ? model->DataSource() : nullptr);
    UpdateAvailability();
}

void TrLocateDlg::SetFindControl(QObject *control)
{
    m_findControl = control;
    UpdateAvailability();
}

void TrLocateDlg::SetNextControl(QObject *control)
{
    m_nextControl = control;
    UpdateAvailability();
}

TDataSet *TrLocateDlg::DataSet() const
{
    return m_link->DataSet();
}

void TrLocateDlg::UpdateAvailability()
{
    TDataSet *ds = DataSet();
    m_available = ds && ds->Active() && ds->State() != dsEdit && ds->State() != dsInsert;
    // The field, value and bookmark belong to one data set, so another one drops them; m_history
    // is kept.
    if (ds != m_stateDataSet) {
        m_stateDataSet = ds;
        m_lastField.clear();
        m_lastValue.clear();
        m_hasSearch = false;
        m_found = NoBookmark;
    }
    if (m_findControl)
        m_findControl->setProperty("enabled", m_available);
    if (m_nextControl)
        m_nextControl->setProperty("enabled", m_available && m_hasSearch);
}

void TrLocateDlg::Execute(bool continuation)
{
    UpdateAvailability();
    if (!m_available)
        throw EDatabaseError(QStringLiteral("Поиск недоступен."));
    if (continuation && !m_hasSearch) {
        TMessageService::ShowMessageBox(QStringLiteral("Необходимо провести первый поиск."), QMessageBox::Critical);
        return;
    }
    TDataSet *ds = DataSet();
    TrCommonFindDlg dialog(m_grid ? m_grid->window() : nullptr);
    ds->DisableControls();
    // Runs on every exit, exceptions included. By then m_hasSearch is updated, so the continuation
    // control gets its new state.
    struct TRelease {
        TDataSet *ds;
        TrLocateDlg *owner;
        ~TRelease()
        {
            ds->EnableControls();
            owner->UpdateAvailability();
        }
    } release{ds, this};
    dialog.Prepare(m_grid, ds, m_maxBufferItems, m_lastField, m_lastValue, m_history, m_atEntry, !continuation,
                   m_onlyVisible, m_caseInsensitive);
    TDataSet *searched = dialog.DataSet() ? dialog.DataSet() : ds;
    const TBookmark start = searched->Bookmark();
    // Still standing on the last match, a continuation would find it again, so it starts one
    // record further. If the user has moved since, it starts from the current record.
    if (continuation && m_found != NoBookmark && start == m_found)
        searched->Next();
    const int result = TMessageService::ExecDialog(dialog);
    // The keys go back to the grid that was searched, found or not.
    struct TRefocus {
        // QPointer becomes null if the grid is destroyed while the dialog is open.
        QPointer<QTableView> grid;
        ~TRefocus()
        {
            if (grid && grid->isVisible())
                grid->setFocus(Qt::OtherFocusReason);
        }
    } refocus{m_grid};
    // Cancelled or not found returns to the record current before the step above: started on 5 and
    // advanced to 6, it goes back to 5.
    if (result != QDialog::Accepted && searched->BookmarkValid(start))
        searched->GotoBookmark(start);
    m_found = searched->Bookmark();
    m_caseInsensitive = dialog.CaseInsensitive();
    m_lastField = dialog.FieldName();
    m_lastValue = dialog.Value();
    // A search that found nothing can still be continued; a cancelled one or an empty value
    // cannot.
    m_hasSearch = result != QDialog::Rejected && !m_lastValue.isEmpty();
    m_history = dialog.History();
    m_atEntry = dialog.AtEntry();
    if (result == TrCommonFindDlg::NotFound) {
        QString fieldTitle = m_lastField;
        if (TField *f = searched->FindField(m_lastField))
            fieldTitle = f->DisplayName();
        TMessageService::ShowMessageBox(
            QStringLiteral("Подстрока \"%1\" в поле \"%2\" не найдена.").arg(m_lastValue, fieldTitle),
            QMessageBox::Information);
    }
}
