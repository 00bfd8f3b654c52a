#include "dict/RecordEditors.h"

#include "components/db/DataSource.h"
#include "components/widgets/DBCheckBox.h"
#include "components/widgets/DBDateEdit.h"
#include "components/widgets/DBEdit.h"
#include "components/widgets/DBMemo.h"
#include "components/widgets/DialogEditors.h"
#include "frame/DialogHelp.h"
#include "frame/FormDBBlank.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

QWidget *DialogContent(QGroupBox *box)
{
    auto *outer = box->layout() ? box->layout() : new QVBoxLayout(box);
    auto *content = new QWidget(box);
    outer->addWidget(content);
    return content;
}

QFormLayout *DialogForm(TFormDBBlank *dialog)
{
    auto *form = new QFormLayout(DialogContent(dialog->GroupBox1()));
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(4);
    return form;
}

template <class W>
static W *Bound(W *widget, TDataSource *source, const char *field, const char *name, int helpContext)
{
    widget->setObjectName(QString::fromLatin1(name));
    return BindField(widget, source, field, helpContext);
}

TrDBEdit *FieldEdit(QWidget *parent, TDataSource *source, const char *field, const char *name,
    int helpContext)
{
    return Bound(new TrDBEdit(parent), source, field, name, helpContext);
}

TrDBCheckBox *FieldCheck(QWidget *parent, TDataSource *source, const char *field,
    const QString &caption, const char *name, int helpContext)
{
    auto *check = Bound(new TrDBCheckBox(parent), source, field, name, helpContext);
    check->setText(caption);
    return check;
}

TrDBDateEdit *FieldDate(QWidget *parent, TDataSource *source, const char *field, const char *name,
    int helpContext)
{
    return Bound(new TrDBDateEdit(parent), source, field, name, helpContext);
}

TrDBMemo *FieldMemo(QWidget *parent, TDataSource *source, const char *field, const char *name,
    int helpContext)
{
    auto *memo = Bound(new TrDBMemo(parent), source, field, name, helpContext);
    memo->SetEditable(true);
    return memo;
}

void FlushBeforePost(TFormDBBlank *dialog, std::function<void()> also)
{
    dialog->DataSource()->OnUpdateData = [dialog, also](TDataSource *) {
        UpdateEditorRecords(dialog);
        if (also)
            also();
    };
}
