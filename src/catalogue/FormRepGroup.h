#pragma once

// The dialog of a group of templates ("Группа шаблонов"): its name. The data module opens it
// after a group is inserted or put into edit state in the setup window's page of groups; the
// dialog posts or cancels the record itself. One modal use; GUI thread only.

#include "frame/FormDBBlank.h"

class TrDBEdit;

class TFormRepGroup : public TFormDBBlank
{
    Q_OBJECT

public:
    TFormRepGroup(QWidget *parent, TDataSet *dataSet, int newWordForm = 2, QList<TDataSet *> related = {});
    ~TFormRepGroup() override;

    TrDBEdit *nameEdit = nullptr;
};
