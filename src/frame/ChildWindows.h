#pragma once

// The registration point of the windows the main window opens by command: the report setup
// window, the register, the report data window, the summary and row-detail dialogs, the check
// and printing. Each window's own folder registers a factory under the window's name at
// start-up; the main window's commands are enabled only for registered windows and create each
// child window once, bringing it back on later calls.
//
// Names used by the main window:
//   "FormRep"       report setup window (child, icon "REPSETUP")
//   "FormRepList"   register window (child, icon "REPORTS")
//   "FormRepSum"    summary report dialog (modal)
//   "FormRowDet"    row detail dialog (modal)
//   "RepData"       the figures of the current register entry: Mode 1 edit, 2 view (the model's
//                   "OpenFromRegister" opener, see model/DialogOpeners.h)
//   "CalcRep"       recalculation of the current register entry
//   "CheckRep"      check of the current register entry with its error list
//   "SaveRep"       saving the open data window's figures
//   "PrintRep"      printing the report shown in the data window
//   "ClearBuf"      emptying the work table
//   "KeepRepData"   before opening the database again after a lost connection: a viewing data
//                   window closes, an editing one keeps its unsaved figures
//   "RestoreRepData" after that opening: the editing data window gets its figures back
// Rules the main window asks:
//   "CanOpenRepData" whether a data window lets another one open, the database be re-opened
//                    or figures be imported (it may close a viewing window or warn about an
//                    edited one first)
//   "CanCloseRepData" whether a data window lets the program close (it closes a window whose
//                    figures are all saved, refuses while some are not)
// GUI thread only.

#include <QString>

#include <functional>

class QWidget;
class TMainFormMDI;

// Creates a window. For a child the frame puts the returned widget into its MDI area; for a
// dialog the factory shows it modally itself and returns null.
using TWindowFactory = std::function<QWidget *(TMainFormMDI *frame)>;
// Runs a command of a later window (calculation, check, saving, printing, clearing).
using TWindowCommand = std::function<void(TMainFormMDI *frame)>;
// Whether a registered command can run now (for its enabled state); empty: always.
using TWindowCommandState = std::function<bool(TMainFormMDI *frame)>;
// A decision a later window's folder makes for the main window; it may ask the user.
using TWindowRule = std::function<bool(TMainFormMDI *frame)>;

class TChildWindows
{
public:
    static void RegisterWindow(const QString &name, TWindowFactory factory);
    static void RegisterCommand(
        const QString &name, TWindowCommand command, TWindowCommandState enabled = {});
    static void RegisterRule(const QString &name, TWindowRule rule);
    static void Unregister(const QString &name);
    static void Clear();

    static bool IsRegistered(const QString &name);
    // Runs the factory; null when none is registered.
    static QWidget *Create(const QString &name, TMainFormMDI *frame);
    // Runs the command; false when none is registered.
    static bool Run(const QString &name, TMainFormMDI *frame);
    // Whether the command is registered and its state function allows it.
    static bool CanRun(const QString &name, TMainFormMDI *frame);
    // Asks a rule; true when none is registered (no window of its folder can be open).
    static bool Allows(const QString &name, TMainFormMDI *frame);
};
