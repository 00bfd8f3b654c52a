/*
 * Ties a window name to a factory that runs the dialog from the stack and returns nullptr, as no
 * window outlives the call.
 */
#include "reports/SummaryWindows.h"

#include "reports/FormRepSum.h"

#include "app/ChildWindows.h"
#include "app/MainFormMDI.h"
#include "components/MessageService.h"

void RegisterSummaryWindows()
{
    TChildWindows::RegisterWindow(
        QStringLiteral("FormRepSum"), [](TMainFormMDI *frame) -> QWidget * {
            TFormRepSum dialog(frame);
            TMessageService::ExecDialog(dialog);
            return nullptr;
        });
}
