#pragma once

// Registers the summary report dialog with the main window's registry (app/ChildWindows.h) as
// "FormRepSum": the command creates the dialog, shows it modally and frees it. Called once at
// start-up, after the data module exists.

void RegisterSummaryWindows();
