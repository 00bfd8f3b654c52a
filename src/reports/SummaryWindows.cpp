#include "reports/SummaryWindows.h"

#include "reports/FormRepSum.h"

#include "components/MessageService.h"
#include "frame/ChildWindows.h"
#include "frame/MainFormMDI.h"

void RegisterSummaryWindows()
{
    TChildWindows::RegisterWindow(
        QStringLiteral("FormRepSum"), [](TMainFormMDI *frame) -> QWidget * {
            TFormRepSum dialog(frame);
            TMessageService::ExecDialog(dialog);
            return nullptr;
        });
}
