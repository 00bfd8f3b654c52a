#include "dict/RecordEditors.h"

#include "components/db/DataSource.h"
#include "components/widgets/DialogEditors.h"
#include "frame/DialogHelp.h"
#include "frame/FormDBBlank.h"
#include "frame/FormMDI.h"

#include <QGroupBox>
#include <QVBoxLayout>

QWidget *DialogContent(QGroupBox *box)
{
    auto *outer = box->layout() ? box->layout() : new QVBoxLayout(box);
    auto *content = new QWidget(box);
    outer->addWidget(content);
    return content;
}

QWidget *WindowContent(TFormMDI *window)
{
    auto *layout = window->layout();
    layout->removeWidget(window->mainPanel());
    auto *content = new QWidget(window);
    static_cast<QBoxLayout *>(layout)->addWidget(content, 1);
    return content;
}

// Takes the place of any OnUpdateData handler already on the dialog's source, so extra work
// belongs in `also`. The editors write first, which lets `also` see the new field values. An empty
// `also` is tested because calling an empty std::function throws.
void FlushBeforePost(TFormDBBlank *dialog, std::function<void()> also)
{
    dialog->DataSource()->OnUpdateData = [dialog, also](TDataSource *) {
        UpdateEditorRecords(dialog);
        if (also)
            also();
    };
}
