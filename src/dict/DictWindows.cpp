#include "dict/DictWindows.h"

#include "app/ChildWindows.h"
#include "app/MainFormMDI.h"
#include "dict/FormCompanies.h"
#include "dict/FormCompany.h"
#include "model/DialogOpeners.h"
#include "model/DictDM.h"

namespace {

template <class T>
int ShowRecordDialog(TDictDM *dm, const TDialogRequest &request)
{
    T dialog(dm, TMainFormMDI::Instance(), request.DataSet, request.NewWordForm);
    return TFormDBBlank::Run(dialog);
}

const char *const kWindows[] = { "FormCompanies" };
const char *const kDialogs[] = { "FormCompany" };

} // namespace

void RegisterDictWindows(TDictDM *dm)
{
    TChildWindows::RegisterWindow(QStringLiteral("FormCompanies"),
        [dm](TMainFormMDI *) -> QWidget * { return new TFormCompanies(dm); });
    TDialogOpeners::Register(QStringLiteral("FormCompany"),
        [dm](const TDialogRequest &request) { return ShowRecordDialog<TFormCompany>(dm, request); });
}

void UnregisterDictWindows()
{
    for (const char *name : kWindows)
        TChildWindows::Unregister(QString::fromLatin1(name));
    for (const char *name : kDialogs)
        TDialogOpeners::Unregister(QString::fromLatin1(name));
}
