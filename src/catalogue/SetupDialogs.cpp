/*
 * Helpers that prepare a record dialog built on TFormDBBlank: content placement, field binding,
 * button looks and the flush of editor values. SetClearButton and UpdateButtons work as a pair
 * through the dynamic property "kvClear", which one sets and the other looks for. The helpers keep
 * no state of their own; what they set up lives in the widgets and the data source.
 */
#include "catalogue/SetupDialogs.h"

#include "components/Resources.h"
#include "components/db/DataSource.h"
#include "components/widgets/DBCheckBox.h"
#include "components/widgets/DBEdit.h"
#include "components/widgets/DialogEditors.h"
#include "frame/DialogHelp.h"
#include "frame/FormDBBlank.h"
#include "model/DM1.h"

#include <QGroupBox>
#include <QToolButton>
#include <QVBoxLayout>

QWidget *PlaceContent(TFormDBBlank *dialog)
{
    // A widget can hold only one layout, so an existing one is reused and a new one is made only
    // when the box has none.
    QGroupBox *box = dialog->fieldsBox();
    auto *layout = box->layout() ? box->layout() : new QVBoxLayout(box);
    auto *content = new QWidget(box);
    layout->addWidget(content);
    return content;
}

void BindEdit(TrDBEdit *edit, TDataSource *source, const char *field, int helpContext)
{
    // A help context of 0 means none, and the editor is then left without one.
    edit->SetDataSource(source);
    edit->SetDataField(QString::fromLatin1(field));
    if (helpContext)
        SetHelpContext(edit, helpContext);
}

void BindCheck(TrDBCheckBox *check, TDataSource *source, const char *field, int helpContext)
{
    check->SetDataSource(source);
    check->SetDataField(QString::fromLatin1(field));
    if (helpContext)
        SetHelpContext(check, helpContext);
}

void SetClearButton(QToolButton *button)
{
    button->setToolTip(QStringLiteral("Очистить"));
    button->setStatusTip(QStringLiteral("Очистить поле"));
    // Without the bitmap the button shows a text sign instead, so it is not left blank.
    if (TResources::Exists(QStringLiteral("NULL_BTN"), rkBitmap))
        button->setIcon(TResources::LoadGlyph(QStringLiteral("NULL_BTN"), 2));
    else
        button->setText(QStringLiteral("×"));
    // Taking no focus on a click leaves the focus in the editor the user was working in.
    button->setFocusPolicy(Qt::NoFocus);
    button->setProperty("kvClear", true);
}

void SetRefreshButton(QToolButton *button)
{
    button->setToolTip(QStringLiteral("Обновить список"));
    if (TResources::Exists(QStringLiteral("REFRESH_BTN"), rkBitmap))
        button->setIcon(TResources::LoadGlyph(QStringLiteral("REFRESH_BTN"), 1));
    else
        button->setText(QStringLiteral("↻"));
    button->setFocusPolicy(Qt::NoFocus);
}

void FlushEditorsBeforePost(TFormDBBlank *dialog)
{
    // The assignment replaces any handler set earlier on this data source. The lambda holds a
    // plain pointer, so the dialog must outlive the handler's last call.
    dialog->DataSource()->OnUpdateData = [dialog](TDataSource *) { UpdateEditorRecords(dialog); };
}

void UpdateButtons(TFormDBBlank *dialog)
{
    // Only buttons marked "kvClear" are switched, at any depth in the dialog; the others keep
    // their state. Nothing here follows the editing state, so the call has to be repeated when it
    // changes.
    for (QToolButton *button : dialog->findChildren<QToolButton *>())
        if (button->property("kvClear").toBool())
            button->setEnabled(dialog->Editing());
}

QString CurrentTemplateCodeName()
{
    // The order matters: the data module is checked before its data set, and the data set before
    // its field is read. No module, a closed set or an empty one gives an empty string.
    if (!DM1 || !DM1->Report->Active() || DM1->Report->IsEmpty())
        return QString();
    return DM1->ReportCodeName->AsString();
}
