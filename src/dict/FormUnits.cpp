#include "dict/FormUnits.h"

#include "components/db/DataSource.h"
#include "components/widgets/DBGrid.h"
#include "frame/DialogHelp.h"
#include "frame/MainFormMDI.h"

TFormDictList::TFormDictList(const QString &name, const QString &caption, int helpContext,
    TDataSet *dataSet, QWidget *parent)
    : TFormMDI(parent)
{
    setObjectName(name);
    setWindowTitle(caption);
    SetHelpContext(this, helpContext);
    resize(620, 400);
    DataSource()->SetDataSet(dataSet);
    mainGrid()->SetDataSource(DataSource());
}

void TFormDictList::FormActivate()
{
    TFormMDI::FormActivate();
    if (TMainFormMDI *frame = Frame())
        frame->BindDataSource(DataSource());
}

void TFormDictList::FormDeactivate()
{
    TFormMDI::FormDeactivate();
    // Releases the frame only if it is still bound here; a window activated earlier in the switch
    // keeps its own binding.
    if (TMainFormMDI *frame = Frame(); frame && frame->BoundDataSource() == DataSource())
        frame->BindDataSource(nullptr);
}
