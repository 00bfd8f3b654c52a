/*
 * Puts the summary report dialog behind the registry's opener signature: the opener returns null
 * on both paths, because the modal dialog lives on its stack and leaves no child window.
 */
#include "reports/SummaryWindows.h"

#include "reports/FormRepSum.h"
#include "reports/RepDataCommands.h"

#include "components/MessageService.h"
#include "frame/ChildWindows.h"
#include "frame/MainFormMDI.h"

void RegisterSummaryWindows()
{
    TChildWindows::RegisterWindow(
        QStringLiteral("FormRepSum"), [](TMainFormMDI *frame) -> QWidget * {
            // Refused before the dialog is filled in, not after.
            if (RepDataBeingEdited())
                return nullptr;
            TFormRepSum dialog(frame);
            TMessageService::ExecDialog(dialog);
            return nullptr;
        });
}
