#pragma once

// What the template dialogs share: their content placed in the record dialog's content area,
// editors bound to a field with their help context, the clear and refresh buttons beside lists,
// and the writing of pending editor values before a post.

#include <QString>

class QToolButton;
class QWidget;
class TDataSource;
class TFormDBBlank;
class TrDBCheckBox;
class TrDBEdit;

// A widget in the dialog's fieldsBox that receives the dialog's Designer content.
QWidget *PlaceContent(TFormDBBlank *dialog);
void BindEdit(TrDBEdit *edit, TDataSource *source, const char *field, int helpContext);
void BindCheck(TrDBCheckBox *check, TDataSource *source, const char *field, int helpContext);
void SetClearButton(QToolButton *button);
void SetRefreshButton(QToolButton *button);
// Editors write what they hold when the dialog's data set takes the controls' values.
void FlushEditorsBeforePost(TFormDBBlank *dialog);
// Clear and refresh buttons only while the dialog edits.
void UpdateButtons(TFormDBBlank *dialog);
// The code and name of the current template (the data module's template).
QString CurrentTemplateCodeName();
