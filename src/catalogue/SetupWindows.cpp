/*
 * Connects window and dialog names with the code that creates them. RegisterSetupWindows only
 * stores lambdas; a window or dialog is built later, when its name is requested. The record
 * dialogs share one path, taking the request and a parent chosen at that moment, and return the
 * dialog's result. "CondRep" is built by hand because its address has to be published in DM1 while
 * it runs.
 */
#include "catalogue/SetupWindows.h"

#include "catalogue/FormChapter.h"
#include "catalogue/FormColumn.h"
#include "catalogue/FormRep.h"
#include "catalogue/FormRepGroup.h"
#include "catalogue/FormReport.h"
#include "catalogue/FormRow.h"

#include "catalogue/FormMainCond.h"
#include "catalogue/FormSecCond.h"
#include "frame/ChildWindows.h"
#include "frame/MainFormMDI.h"
#include "model/DM1.h"

#include <QApplication>

namespace {
QWidget *DialogParent()
{
    // activeWindow() is null when no window of the application is active, so the main window
    // serves as the parent then. Being called inside each opener, this finds the window active at
    // opening, not at registration.
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return TMainFormMDI::Instance();
}
} // namespace

void RegisterSetupWindows()
{
    TChildWindows::RegisterWindow(
        QStringLiteral("FormRep"), [](TMainFormMDI *) -> QWidget * { return new TFormRep; });
    TDialogOpeners::Register(QStringLiteral("Report"), [](const TDialogRequest &request) {
        return TFormDBBlank::OpenDialog<TFormReport>(request, DialogParent());
    });
    TDialogOpeners::Register(QStringLiteral("Row"), [](const TDialogRequest &request) {
        return TFormDBBlank::OpenDialog<TFormRow>(request, DialogParent());
    });
    TDialogOpeners::Register(QStringLiteral("Column"), [](const TDialogRequest &request) {
        return TFormDBBlank::OpenDialog<TFormColumn>(request, DialogParent());
    });
    TDialogOpeners::Register(QStringLiteral("Chapter"), [](const TDialogRequest &request) {
        return TFormDBBlank::OpenDialog<TFormChapter>(request, DialogParent());
    });
    TDialogOpeners::Register(QStringLiteral("RepGroup"), [](const TDialogRequest &request) {
        return TFormDBBlank::OpenDialog<TFormRepGroup>(request, DialogParent());
    });
    TDialogOpeners::Register(QStringLiteral("RepCond"), [](const TDialogRequest &request) {
        return TFormDBBlank::OpenDialog<TFormMainCond>(request, DialogParent());
    });
    // The open second-element dialog stays reachable through the data module while it is shown.
    TDialogOpeners::Register(QStringLiteral("CondRep"), [](const TDialogRequest &request) {
        // The dialog lives on the stack, so the pointer given to DM1 is valid only until this
        // lambda ends and must be cleared on every way out.
        TFormSecCond dialog(DialogParent(), request.DataSet, request.NewWordForm, request.Related);
        if (DM1)
            DM1->FormSecCond = &dialog;
        int result = mrCancel;
        try {
            result = TFormDBBlank::Run(dialog);
        } catch (...) {
            // Without this, an exception from Run would leave DM1 pointing at a destroyed dialog.
            // The exception is then passed on unchanged.
            if (DM1)
                DM1->FormSecCond = nullptr;
            throw;
        }
        if (DM1)
            DM1->FormSecCond = nullptr;
        return result;
    });
}
