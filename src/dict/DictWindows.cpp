/*
 * Connects the names of windows and record dialogs with the code that creates them, so that the
 * frame and the data layer can open them by name alone. RegisterDictWindows stores one factory per
 * name, and UnregisterDictWindows takes them out again. The factories hold the bare TDictDM
 * pointer, so the data module has to live until they are unregistered or no longer used.
 */
#include "dict/DictWindows.h"

#include "components/rDBActions.h"
#include "dict/FormCompanies.h"
#include "dict/FormCompany.h"
#include "dict/FormPeriod.h"
#include "dict/FormPeriods.h"
#include "dict/FormReference.h"
#include "dict/FormUnits.h"
#include "dict/FormUsers.h"
#include "frame/ChildWindows.h"
#include "frame/MainFormMDI.h"
#include "model/DialogOpeners.h"
#include "model/DictDM.h"

#include <QTimer>

namespace {

// The frame's record commands follow the data set again once the command that opened the
// dialog has returned: a record refused and given up inside the dialog changes the state while
// the command still runs, and the commands would otherwise keep the state they had then.
void RefreshFrameCommands()
{
    TMainFormMDI *frame = TMainFormMDI::Instance();
    if (!frame)
        return;
    // The frame is the timer's context object: if it is destroyed first, the call is dropped and
    // the captured pointer is not used.
    QTimer::singleShot(0, frame, [frame] {
        for (TrCustomDBActions *action : frame->findChildren<TrCustomDBActions *>())
            action->UpdateTarget();
    });
}

// Shared body of the dialog factories. T must have a constructor taking the data module, the
// parent, the data set and the NewWordForm value, and must be accepted by TFormDBBlank::Run. The
// dialog lives on the stack until Run returns, and Run's result goes back to whoever asked for the
// dialog.
template <class T>
int ShowRecordDialog(TDictDM *dm, const TDialogRequest &request)
{
    RefreshFrameCommands();
    T dialog(dm, TMainFormMDI::Instance(), request.DataSet, request.NewWordForm);
    return TFormDBBlank::Run(dialog);
}

// UnregisterDictWindows walks these two lists, so a name registered below has to stand here as
// well, or its factory stays behind with the old pointer.
const char *const kWindows[] = { "FormCompanies", "FormPeriods", "FormUnits", "FormBanks", "FormUsers" };
const char *const kDialogs[]
    = { "FormCompany", "FormPeriod", "FormUnit", "FormBank", "FormBankAccount" };

} // namespace

void RegisterDictWindows(TDictDM *dm)
{
    // The window is created without a parent; TDictForm::OpenChildOnce hands it to the frame with
    // AddChild. That form also checks these names and keeps a command disabled while its window is
    // not registered.
    TChildWindows::RegisterWindow(QStringLiteral("FormCompanies"),
        [dm](TMainFormMDI *) -> QWidget * { return new TFormCompanies(dm); });
    TChildWindows::RegisterWindow(QStringLiteral("FormPeriods"),
        [dm](TMainFormMDI *) -> QWidget * { return new TFormPeriods(dm); });
    // Units and banks share one list class and differ in name, title, number and data set.
    // dm->Units is read when the window opens, not at registration.
    TChildWindows::RegisterWindow(QStringLiteral("FormUnits"), [dm](TMainFormMDI *) -> QWidget * {
        return new TFormDictList(QStringLiteral("FormUnits"), QStringLiteral("Единицы измерения"),
            50700, dm->Units);
    });
    TChildWindows::RegisterWindow(QStringLiteral("FormBanks"), [dm](TMainFormMDI *) -> QWidget * {
        return new TFormDictList(QStringLiteral("FormBanks"), QStringLiteral("Банки"), 50900, dm->Bank);
    });
    TChildWindows::RegisterWindow(QStringLiteral("FormUsers"),
        [dm](TMainFormMDI *) -> QWidget * { return new TFormUsers(dm); });
    TDialogOpeners::Register(QStringLiteral("FormCompany"),
        [dm](const TDialogRequest &request) { return ShowRecordDialog<TFormCompany>(dm, request); });
    TDialogOpeners::Register(QStringLiteral("FormPeriod"),
        [dm](const TDialogRequest &request) { return ShowRecordDialog<TFormPeriod>(dm, request); });
    TDialogOpeners::Register(QStringLiteral("FormUnit"),
        [dm](const TDialogRequest &request) { return ShowRecordDialog<TFormUnit>(dm, request); });
    TDialogOpeners::Register(QStringLiteral("FormBank"),
        [dm](const TDialogRequest &request) { return ShowRecordDialog<TFormBank>(dm, request); });
    // Bank accounts have a record dialog but no window of their own in the list above.
    TDialogOpeners::Register(QStringLiteral("FormBankAccount"), [dm](const TDialogRequest &request) {
        return ShowRecordDialog<TFormBankAccount>(dm, request);
    });
}

void UnregisterDictWindows()
{
    for (const char *name : kWindows)
        TChildWindows::Unregister(QString::fromLatin1(name));
    for (const char *name : kDialogs)
        TDialogOpeners::Unregister(QString::fromLatin1(name));
}
