#include "catalogue/CatalogueWindows.h"

#include "catalogue/FormClosedPeriods.h"
#include "catalogue/FormFilingMonitor.h"
#include "catalogue/FormRepFind.h"
#include "catalogue/FormRepList.h"

#include "components/db/DataSet.h"
#include "components/db/Field.h"
#include "frame/ChildWindows.h"
#include "frame/MainFormMDI.h"
#include "model/DM1.h"

void RegisterCatalogueWindows()
{
    TChildWindows::RegisterWindow(QStringLiteral("FormRepList"), [](TMainFormMDI *) -> QWidget * {
        return new TFormRepList;
    });
    TChildWindows::RegisterWindow(QStringLiteral("FormFilingMonitor"), [](TMainFormMDI *) -> QWidget * {
        return new TFormFilingMonitor;
    });
    // The closed periods, shown modally at the open register's current period; the register
    // then shows what was closed or opened.
    TChildWindows::RegisterWindow(QStringLiteral("FormClosedPeriods"), [](TMainFormMDI *frame) -> QWidget * {
        auto *list = frame ? qobject_cast<TFormRepList *>(frame->ChildByName(QStringLiteral("FormRepList"))) : nullptr;
        int current = 0;
        if (list && DM1->ReportList->Active() && !DM1->ReportList->IsEmpty())
            current = DM1->ReportList->FieldByName(QStringLiteral("PERIOD"))->AsInteger();
        ShowClosedPeriods(frame, current);
        if (list)
            list->RefreshClosedPeriods();
        return nullptr;
    });
    // The search dialog of the open register window, shown modally; null without a register.
    TChildWindows::RegisterWindow(QStringLiteral("FormRepFind"), [](TMainFormMDI *frame) -> QWidget * {
        auto *list = frame ? qobject_cast<TFormRepList *>(frame->ChildByName(QStringLiteral("FormRepList"))) : nullptr;
        if (list && list->FormRepFind())
            list->FormRepFind()->Execute();
        return nullptr;
    });
}
