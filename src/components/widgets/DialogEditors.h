#pragma once

// Writes what the field-bound editors of a dialog still hold (typed but not yet committed by
// leaving the editor) into their fields. Record dialogs call it when their data set takes the
// controls' values before a post, so Ctrl+Enter or a click on Save never loses the last entry.

class QWidget;

void UpdateEditorRecords(QWidget *root);
