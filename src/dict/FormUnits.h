#pragma once

// The windows of the simple reference lists: units of measure (with their OKEI codes) and
// banks (with their BIK). A grid over the data module's table; records are added, edited and
// deleted through the frame's commands and the record dialogs. GUI thread only.

#include "frame/FormMDI.h"

class TDataSet;

class TFormDictList : public TFormMDI
{
    Q_OBJECT

public:
    TFormDictList(const QString &name, const QString &caption, int helpContext, TDataSet *dataSet,
        QWidget *parent = nullptr);

    void FormActivate() override;
    void FormDeactivate() override;
};
