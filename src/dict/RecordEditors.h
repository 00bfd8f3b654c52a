#pragma once

// What the dictionaries' windows and record dialogs share: the content widget their Designer file
// is set up on, the binding of its editors to a field of the dialog's data source with their help context,
// and the writing of what the editors still hold before the dialog's data set posts.

#include "frame/DialogHelp.h"

#include <QString>

#include <functional>

class QGroupBox;
class QWidget;
class TDataSource;
class TFormDBBlank;
class TFormMDI;

// An empty widget placed in a dialog's fields box, for a Designer file's setupUi.
QWidget *DialogContent(QGroupBox *box);
// An empty widget that takes the place of a child window's grid panel (mainPanel) in its
// layout, for a Designer file's setupUi; the caller puts the panel into that layout.
QWidget *WindowContent(TFormMDI *window);
// Binds an editor made by a Designer file to `field` of `source`.
template <class W>
W *BindField(W *editor, TDataSource *source, const char *field, int helpContext)
{
    editor->SetDataSource(source);
    editor->SetDataField(QString::fromLatin1(field));
    if (helpContext)
        SetHelpContext(editor, helpContext);
    return editor;
}
// The editors write what they hold when the data set takes the controls' values (a post by
// Ctrl+Enter or the save button keeps the last entry); `also` runs after them.
void FlushBeforePost(TFormDBBlank *dialog, std::function<void()> also = {});
