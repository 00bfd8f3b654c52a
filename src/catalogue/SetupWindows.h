#pragma once

// Registers the report setup window "FormRep" with the main window's registry
// (app/ChildWindows.h) and the record dialogs of templates, rows, columns, chapters and
// conditions with the data module's dialog openers (model/DialogOpeners.h): "Report", "Row",
// "Column", "Chapter", "RepCond", "CondRep". Called once at start-up.

void RegisterSetupWindows();
