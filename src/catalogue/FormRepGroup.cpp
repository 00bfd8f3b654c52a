/*
 * Builds a one-field dialog for the NAME of a template group on top of the common record dialog.
 */
#include "catalogue/FormRepGroup.h"

#include "catalogue/SetupDialogs.h"

#include "components/widgets/DBEdit.h"

#include <QFormLayout>

// The base class is given no data set; Bind attaches it last, when the name editor is already
// connected to DataSource().
TFormRepGroup::TFormRepGroup(QWidget *parent, TDataSet *dataSet, int newWordForm, QList<TDataSet *> related)
    : TFormDBBlank(parent, nullptr, newWordForm, related)
{
    setObjectName(QStringLiteral("FormRepGroup"));
    setWindowTitle(QStringLiteral("Группа шаблонов"));
    QWidget *content = PlaceContent(this);
    auto *form = new QFormLayout(content);
    form->setContentsMargins(0, 0, 0, 0);
    nameEdit = new TrDBEdit(content);
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    nameEdit->setMinimumWidth(320);
    BindEdit(nameEdit, DataSource(), "NAME", 0);
    form->addRow(QStringLiteral("&Наименование:"), nameEdit);
    FlushEditorsBeforePost(this);
    Bind(dataSet);
}

TFormRepGroup::~TFormRepGroup() = default;
