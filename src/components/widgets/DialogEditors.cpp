/*
 * Goes through the editors below a widget in three passes, by type. An exception from a refused
 * value ends the run, so the editors after it are not written.
 */
#include "components/widgets/DialogEditors.h"

#include "components/widgets/DBSpinEdit.h"

#include "components/db/Field.h"
#include "components/widgets/DBEdit.h"
#include "components/widgets/DBMemo.h"

#include <QWidget>

void UpdateEditorRecords(QWidget *root)
{
    if (!root)
        return;
    for (TrDBEdit *edit : root->findChildren<TrDBEdit *>())
        edit->UpdateRecord();
    for (TDBSpinEdit *spin : root->findChildren<TDBSpinEdit *>())
        spin->UpdateRecord();
    for (TrDBMemo *memo : root->findChildren<TrDBMemo *>()) {
        TField *field = memo->Field();
        if (memo->isReadOnly() || !field || !field->CanModify())
            continue;
        const QString text = memo->toPlainText();
        // Unchanged text is not written; emptied text is stored as null.
        if (text != field->AsString())
            field->SetValue(text.isEmpty() ? QVariant() : QVariant(text));
    }
}
