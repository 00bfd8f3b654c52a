#pragma once

// Registers the dictionaries program's child windows (TChildWindows) and record dialogs
// (TDialogOpeners) on a data module. Call once before the main window is shown; the data
// module must outlive the registrations (UnregisterDictWindows removes them).

class TDictDM;

void RegisterDictWindows(TDictDM *dm);
void UnregisterDictWindows();
