#include "reports/RepDataCommands.h"

#include "reports/FormFREdit.h"
#include "reports/FormFigureDynamics.h"
#include "reports/RepDataComparison.h"
#include "reports/FormRepData.h"
#include "reports/FormRepEdit.h"

#include "components/Guard.h"
#include "components/MessageService.h"
#include "components/db/DBUtils.h"
#include "components/db/DataSet.h"
#include "components/db/Database.h"
#include "components/db/Query.h"
#include "components/db/StoredProc.h"
#include "components/db/Table.h"
#include "components/rDBActions.h"
#include "components/rLocateDlg.h"
#include "components/rProgressDlg.h"
#include "frame/ChildWindows.h"
#include "frame/MainFormMDI.h"
#include "model/DM1.h"
#include "model/DialogOpeners.h"
#include "model/ReportOperations.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {
bool FloatingRows(const QVariant &flag)
{
    const QString text = flag.toString().trimmed();
    return !flag.isNull() && !text.isEmpty() && text != QLatin1String("0");
}

void EraseRows(const QVariant &dataId)
{
    TStoredProc *erase = DM1->EraseBuffer;
    erase->ParamByName(QStringLiteral("DataID"))->SetValue(dataId);
    ExecProcInTransaction(erase);
}

// Shows a window of this folder as a child of the frame, or on its own without one (tools).
void ShowInFrame(QWidget *window)
{
    if (TMainFormMDI *frame = TMainFormMDI::Instance()) {
        frame->AddChild(window);
        return;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}
} // namespace

bool RefuseFloatingRows(TDataSet *reportList, const QString &what)
{
    if (!reportList->HasRecord())
        return false;
    const QVariant report = reportList->FieldByName(QStringLiteral("REPORT"))->Value();
    if (!FloatingRows(DM1->ReportClone->Lookup(QStringLiteral("REPID"), report, QStringLiteral("FLOATNUMROWS"))))
        return false;
    TMessageService::ShowMessageBox(QStringLiteral("Отчет с неизвестным количеством строк не ") + what
                                        + QStringLiteral(": условия и формулы отчетов задаются для строк шаблона."),
                                    QMessageBox::Warning);
    return true;
}

void OpenFromRegister(TDataSet *reportList, int mode)
{
    TDM1 &dm = *DM1;
    const QVariant report = reportList->FieldByName(QStringLiteral("REPORT"))->Value();
    // The clone sees every template whatever filter a window has put on the template table.
    const QVariant floating = dm.ReportClone->Lookup(QStringLiteral("REPID"), report, QStringLiteral("FLOATNUMROWS"));
    if (FloatingRows(floating)) {
        ShowInFrame(new TFormFREdit(reportList));
        return;
    }
    if (!CanOpenRepData())
        return;
    const QVariant dataId = reportList->FieldByName(QStringLiteral("DATAID"))->Value();
    // The entry's rows are copied as one save left them, never half of a save in progress.
    ReportOps::EntryToWorkTable(*dm.Vesk, dataId.toInt());
    try {
        OpenRepData(mode, 0, reportList);
    } catch (...) {
        // The work table holds nothing for a window that did not open.
        Guarded([&] { EraseRows(dataId); });
        throw;
    }
}

bool CanOpenRepData()
{
    TFormRepData *window = TFormRepData::Instance();
    if (!window)
        return true;
    if (window->Mode == TFormRepData::ModeView) {
        QWidget *host = window->parentWidget() && qobject_cast<QMdiSubWindow *>(window->parentWidget())
            ? window->parentWidget()
            : window;
        host->close();
        return TFormRepData::Instance() == nullptr;
    }
    return !RepDataBeingEdited();
}

bool CanCloseRepData()
{
    TFormRepData *window = TFormRepData::Instance();
    if (!window)
        return true;
    const TDataSet *buffer = DM1 ? DM1->RepBuffer : nullptr;
    const bool typing = buffer && (buffer->State() == dsEdit || buffer->State() == dsInsert);
    if (window->Mode != TFormRepData::ModeView && (window->IsModified() || typing)) {
        TMessageService::ShowMessageBox(QStringLiteral("В окне данных есть несохраненные изменения.\n\n"
                                                       "Сохраните или отмените их, а затем закройте программу."),
                                        QMessageBox::Warning);
        return false;
    }
    QWidget *host = window->parentWidget() && qobject_cast<QMdiSubWindow *>(window->parentWidget())
        ? window->parentWidget()
        : window;
    host->close();
    return TFormRepData::Instance() == nullptr;
}

bool RepDataBeingEdited()
{
    TFormRepData *window = TFormRepData::Instance();
    if (!window || window->Mode == TFormRepData::ModeView)
        return false;
    TMessageService::ShowMessageBox(QStringLiteral("Не могу выполнить требуемое действие, так как\n"
                                                   "в этот момент выполняется корректировка данных.\n\n"
                                                   "Закройте окно с данными, а затем повторите действие."),
                                    QMessageBox::Warning);
    return true;
}

QWidget *OpenRepData(int mode, int source, TDataSet *entry)
{
    auto *window = new TFormRepData(source, entry);
    try {
        window->SetMode(quint8(mode));
    } catch (...) {
        delete window;
        throw;
    }
    ShowInFrame(window);
    if (TMainFormMDI *frame = TMainFormMDI::Instance()) {
        QMdiSubWindow *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget());
        QObject::connect(frame->MdiArea(), &QMdiArea::subWindowActivated, window, [window, sub](QMdiSubWindow *active) {
            Guarded([&] {
                if (active == sub)
                    window->FormActivate();
                else
                    window->FormDeactivate();
            }, window);
        });
        if (frame->MdiArea()->activeSubWindow() == sub)
            window->FormActivate();
    }
    return window;
}

void ShowFrameStatus(const QString &text)
{
    if (TMainFormMDI *frame = TMainFormMDI::Instance())
        frame->ShowStatus(text);
}

QString CalcDoneText(int cells)
{
    const int lastTwo = cells % 100;
    const int last = cells % 10;
    const char16_t *noun = (lastTwo >= 11 && lastTwo <= 14) ? u"ячеек"
        : last == 1                                        ? u"ячейка"
        : (last >= 2 && last <= 4)                         ? u"ячейки"
                                                           : u"ячеек";
    return QStringLiteral("Расчет выполнен: %1 ").arg(cells) + QString::fromUtf16(noun);
}

void SBCalcClick()
{
    TDM1 &dm = *DM1;
    // The entry's figures open in the data window would be saved over the calculated ones: a
    // viewing window is closed, an edited one refuses the calculation.
    const QVariant entry = dm.ReportList->FieldByName(QStringLiteral("DATAID"))->Value();
    if (TFormRepData *window = TFormRepData::Instance();
        window && window->DataID == entry && !CanOpenRepData())
        return;
    if (RefuseFloatingRows(dm.ReportList, QStringLiteral("рассчитывается")))
        return;
    // The entry is calculated from one state of the figures; a concurrent save is waited for
    // and the calculation retried, or the entry stays as it was.
    const int cells = ReportOps::Recalculate(*dm.Vesk, entry.toInt(), [](const std::function<void()> &call) {
        RunWithProgress(DM1->Vesk->Attachment(), QStringLiteral("Идет расчет отчета..."), call);
    });
    // The register shows the entry's new state at once.
    if (dm.ReportList->Active())
        dm.ReportList->Refresh();
    ShowFrameStatus(CalcDoneText(cells));
}

void ASaveRepExecute()
{
    TFormRepData *window = TFormRepData::Instance();
    if (!window)
        return;
    TDM1 &dm = *DM1;
    // A figure still being typed is saved with the others.
    if (!window->PostEdits() || !window->Modified)
        return;
    if (window->PendingUpdates) {
        dm.RepBuffer->ApplyUpdates();
        window->PendingUpdates = false;
    }
    ReportOps::SaveFromWorkTable(*dm.Vesk, window->DataID.toInt());
    window->Modified = false;
    window->Saved();
    dm.ReportList->Refresh();
    ShowFrameStatus(QStringLiteral("Данные сохранены"));
}

void KeepRepDataOverReconnect()
{
    TFormRepData *window = TFormRepData::Instance();
    if (!window)
        return;
    // A viewing window's rows lived in the lost work table and are not worth keeping.
    if (window->Mode == TFormRepData::ModeView) {
        QWidget *frame = window->parentWidget() ? window->parentWidget() : window;
        frame->close();
        return;
    }
    // An edit still open in the grid joins the unsaved figures before the connection goes.
    TDataSet *buffer = DM1->RepBuffer;
    if (buffer->State() == dsEdit)
        buffer->Post();
}

void RestoreRepDataAfterReconnect()
{
    if (TFormRepData *window = TFormRepData::Instance())
        window->RestoreAfterReconnect();
}

bool ASaveRepEnabled()
{
    const TFormRepData *window = TFormRepData::Instance();
    return window && (window->Modified || window->HasUnpostedEdit());
}

void onClearWorkTable()
{
    const auto answer = TMessageService::ShowMessageBox(
        QStringLiteral("Перед началом данной операции убедитесь в том, что пользователи не выполняют "
                       "просмотр или ввод данных в отчетах. Выполнить очистку?"),
        QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // This program's own data window works on the rows being removed: a viewing one is closed,
    // one being edited refuses, so its figures can still be saved.
    if (!CanOpenRepData())
        return;
    TMainFormMDI *frame = TMainFormMDI::Instance();
    auto status = [frame](const QString &text) {
        if (frame)
            frame->ShowStatus(text);
    };
    TDM1 &dm = *DM1;
    status(QStringLiteral("Идет очистка буферной таблицы..."));
    dm.Vesk->StartTransaction();
    try {
        dm.Vesk->ExecSQLDirect(QStringLiteral("DELETE FROM REPBUFFER"));
        dm.Vesk->Commit();
        status(QString());
    } catch (...) {
        if (dm.Vesk->InTransaction())
            dm.Vesk->Rollback();
        status(QString());
        throw;
    }
}

void BindRepDataActions(TDataSource *source)
{
    TMainFormMDI *frame = TMainFormMDI::Instance();
    if (!frame)
        return;
    // Only moving about: the work table's rows are made and removed by the server. Unbinding
    // leaves alone what another window has bound in the meantime.
    for (TrDBActions *action : {frame->AFirst, frame->ALast, frame->ARefresh}) {
        if (!action)
            continue;
        if (source)
            action->SetDataSource(source);
        else if (DM1 && action->DataSource() == DM1->DSRepBuffer)
            action->SetDataSource(nullptr);
    }
    // Finding a row of the report by its name or code.
    if (TrLocateDlg *locate = frame->rLocateDlg1()) {
        if (source)
            locate->SetDataSource(source);
        else if (DM1 && locate->DataSource() == DM1->DSRepBuffer)
            locate->SetDataSource(nullptr);
    }
}

void RegisterReportWindows()
{
    TDialogOpeners::Register(QStringLiteral("ReportList"), [](const TDialogRequest &request) {
        TFormRepEdit dialog(nullptr, request.DataSet, request.NewWordForm, request.Related);
        // "Данные" leaves the dialog with Yes; the base's own buttons with OK or Cancel.
        const int result = TMessageService::ExecDialog(dialog);
        return result == mrYes ? int(mrYes) : result == QDialog::Accepted ? int(mrOk) : int(mrCancel);
    });
    TDialogOpeners::Register(QStringLiteral("OpenFromRegister"), [](const TDialogRequest &request) {
        // The main window's commands name no data set: they act on the register.
        OpenFromRegister(request.DataSet ? request.DataSet : DM1->ReportList, request.Mode);
        return int(mrOk);
    });
    auto registerOpen = [](TMainFormMDI *) { return DM1 && DM1->ReportList->Active() && !DM1->ReportList->IsEmpty(); };
    TChildWindows::RegisterCommand(QStringLiteral("CalcRep"), [](TMainFormMDI *) { SBCalcClick(); }, registerOpen);
    TChildWindows::RegisterCommand(QStringLiteral("SaveRep"), [](TMainFormMDI *) { ASaveRepExecute(); },
                                   [](TMainFormMDI *) { return ASaveRepEnabled(); });
    TChildWindows::RegisterRule(QStringLiteral("CanOpenRepData"), [](TMainFormMDI *) { return CanOpenRepData(); });
    TChildWindows::RegisterRule(QStringLiteral("CanCloseRepData"), [](TMainFormMDI *) { return CanCloseRepData(); });
    TChildWindows::RegisterCommand(
        QStringLiteral("KeepRepData"), [](TMainFormMDI *) { KeepRepDataOverReconnect(); });
    TChildWindows::RegisterCommand(
        QStringLiteral("RestoreRepData"), [](TMainFormMDI *) { RestoreRepDataAfterReconnect(); });
    RegisterFigureDynamicsWindow();
    RegisterRepDataComparison();
    TChildWindows::RegisterCommand(QStringLiteral("ClearBuf"), [](TMainFormMDI *) { onClearWorkTable(); },
                                   [](TMainFormMDI *) { return DM1 && DM1->Connected(); });
}
