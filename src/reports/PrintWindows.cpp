/*
 * Carries out the main window's commands for printing the shown report, checking the register's
 * current entry and opening the row detail dialog. Printing takes its rows from the work table,
 * while the check works by the entry's DATAID. The two commands are registered with an enabling
 * test beside the action; the actions use DM1 without testing it, so they depend on that test
 * having passed.
 */
#include "reports/PrintWindows.h"

#include "reports/FormRowDet.h"
#include "reports/RepDataCommands.h"

#include "components/MessageService.h"
#include "components/db/DataSet.h"
#include "components/db/Field.h"
#include "components/db/Table.h"
#include "frame/ChildWindows.h"
#include "frame/MainFormMDI.h"
#include "model/DM1.h"
#include "print/FormErrorLog.h"
#include "print/PrintReport.h"
#include "print/QRLabel.h"

void APrintRepExecute(TMainFormMDI *frame)
{
    TDM1 &dm = *DM1;
    // An edit in progress in the grid prints as the user sees it.
    if (dm.RepBuffer->State() == dsEdit)
        dm.RepBuffer->Post();
    // An empty note leaves the status bar as it was.
    const QString note = PrintReportForm(&dm, dm.RepBuffer);
    if (frame && !note.isEmpty())
        frame->ShowStatus(note);
}

bool APrintRepEnabled()
{
    // The null test of DM1 comes first because the later conditions dereference it.
    if (!DM1 || !DM1->Connected() || DM1->CurReport.isNull() || !DM1->Report->Active())
        return false;
    return !DM1->Report->Lookup(QStringLiteral("REPID"), DM1->CurReport, QStringLiteral("REPORT"))
                .isNull();
}

void SBCheckClick()
{
    TDM1 &dm = *DM1;
    TDataSet *list = dm.ReportList;
    // An entry with free rows is not checked: saying "no errors" would report what was not done.
    if (RefuseFloatingRows(list, QStringLiteral("проверяется")))
        return;
    // The register shows the entry's new state as soon as the check is done.
    bool refreshed = false;
    // Runs at most once per check. An exception from the preview arrives after the normal call,
    // and the handler's call then does nothing.
    auto finish = [list, &refreshed] {
        if (refreshed || !list->Active())
            return;
        // Set before the refresh, so a refresh that throws is not tried again by the handler.
        refreshed = true;
        list->Refresh();
    };
    try {
        TFormErrorLog sheet(dm.Vesk);
        auto text = [list](const char *field) {
            TField *f = list->FindField(QString::fromLatin1(field));
            return f ? f->DisplayText() : QString();
        };
        sheet.LOwner->Caption = text("StrBranch");
        sheet.ReportTitle = QStringLiteral("Обнаруженные ошибки\r") + text("StrReport");
        sheet.LPeriod->Caption = text("StrPeriod");
        // Without a current record a null id is passed on, as there is no DATAID to read.
        const QVariant dataId = list->HasRecord()
            ? list->FieldByName(QStringLiteral("DATAID"))->AsVariant()
            : QVariant();
        if (sheet.OpenCheck(dataId)) {
            // Refreshing comes before the modal preview, which would otherwise hold it back until
            // the user closes the list.
            finish();
            ShowFrameStatus(CheckDoneText(sheet.ErrorCount()));
            sheet.previewModal();
        } else {
            finish();
            ShowFrameStatus(CheckDoneText(0));
            ShowMessageBox(QStringLiteral("Отчет не содержит ошибок."), QMessageBox::Information);
        }
    } catch (...) {
        // A failed check also refreshes the register before the exception goes on to the caller.
        finish();
        throw;
    }
}

QString CheckDoneText(int errors)
{
    return errors == 0 ? QStringLiteral("Проверка выполнена: ошибок нет")
                       : QStringLiteral("Проверка выполнена: найдено ошибок: %1").arg(errors);
}

void RegisterPrintWindows()
{
    TChildWindows::RegisterCommand(
        QStringLiteral("PrintRep"), [](TMainFormMDI *frame) { APrintRepExecute(frame); },
        [](TMainFormMDI *) { return APrintRepEnabled(); });
    TChildWindows::RegisterCommand(
        QStringLiteral("CheckRep"), [](TMainFormMDI *) { SBCheckClick(); },
        [](TMainFormMDI *) {
            return DM1 && DM1->ReportList->Active() && !DM1->ReportList->IsEmpty();
        });
    TChildWindows::RegisterWindow(
        QStringLiteral("FormRowDet"), [](TMainFormMDI *frame) -> QWidget * {
            // The dialog lives on the stack and is finished when ExecDialog returns, so nullptr is
            // returned: no child window remains to hand over.
            TFormRowDet dialog(frame);
            TMessageService::ExecDialog(dialog);
            return nullptr;
        });
}
