#include "catalogue/CatalogueWindows.h"

#include "catalogue/FormFilingMonitor.h"
#include "catalogue/FormRepFind.h"
#include "catalogue/FormRepList.h"

#include "frame/ChildWindows.h"
#include "frame/MainFormMDI.h"

void RegisterCatalogueWindows()
{
    TChildWindows::RegisterWindow(QStringLiteral("FormRepList"), [](TMainFormMDI *) -> QWidget * {
        return new TFormRepList;
    });
    TChildWindows::RegisterWindow(QStringLiteral("FormFilingMonitor"), [](TMainFormMDI *) -> QWidget * {
        return new TFormFilingMonitor;
    });
    // The search dialog of the open register window, shown modally; null without a register.
    TChildWindows::RegisterWindow(QStringLiteral("FormRepFind"), [](TMainFormMDI *frame) -> QWidget * {
        auto *list = frame ? qobject_cast<TFormRepList *>(frame->ChildByName(QStringLiteral("FormRepList"))) : nullptr;
        if (list && list->FormRepFind())
            list->FormRepFind()->Execute();
        return nullptr;
    });
}
