#pragma once

#include <QString>

// The printing commands of the main window: printing the report the data window shows
// ("PrintRep"), the check of the register's current entry with its error list ("CheckRep")
// and the row detail dialog ("FormRowDet"). GUI thread only; failures are exceptions, which
// the main window's guard hands to the error handler.

// Registers the commands and the dialog with the main window's registry (app/ChildWindows.h).
// Called once at start-up.
void RegisterPrintWindows();

class TMainFormMDI;

// Prints the report shown in the data window on the sheet its template names, in the preview.
// A code without a sheet prints on the generic sheet, and the frame's status bar says so.
void APrintRepExecute(TMainFormMDI *frame = nullptr);
// Whether the shown report's template names a sheet code (the main window adds the active
// data window). No printer is needed: the preview prints to paper or to a PDF file and
// exports.
bool APrintRepEnabled();

// Checks the register's current entry: a message when every condition holds, otherwise the
// error list in the preview; the register is refreshed in any case, before the list is shown,
// and the status bar tells the result (CheckDoneText).
void SBCheckClick();
// "Проверка выполнена: ошибок нет", or the number of violated cells.
QString CheckDoneText(int errors);
