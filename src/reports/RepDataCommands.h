#pragma once

// Opening the figures of a report and the commands that act on stored figures and on the work
// table: the data window's opening rules, recalculation, saving and emptying the work table
// (the buffer procedure itself is the data module's SetBufferProc). The main window's commands call these; the data module reaches
// OpenFromRegister through its dialog-opener registry ("OpenFromRegister").
//
// Everything runs on the GUI thread against the data module DM1; failures are exceptions.

#include <QVariant>

class QWidget;
class TDataSet;
class TDataSource;
class TStoredProc;

// Opens the figures of the register's current entry: the floating row editor for a template
// with a free number of rows, otherwise (when CanOpenRepData agrees) copies the figures into
// the work table and opens the data window in `mode` (0 new, 1 edit, 2 view).
void OpenFromRegister(TDataSet *reportList, int mode);

// Whether a data window may be opened now. A viewing window is closed (its rows erased) and
// the answer is yes; a window in new or edit mode stays, a warning is shown, and the answer is no.
bool CanOpenRepData();

// Whether the program may close: a data window whose figures are all saved (or a viewing one)
// is closed and the answer is yes; while typed figures are not saved a warning says so and
// the answer is no.
bool CanCloseRepData();

// Whether the data window is open in new or edit mode; then the warning of CanOpenRepData is
// shown. Commands that would replace its figures ask this before their own dialog.
bool RepDataBeingEdited();

// Opens the data window on rows already in the work table; source 0 is the register's entry,
// 1 to 3 the consolidations. Returns the window (shown in the frame when there is one).
// For source 0 `entry` stands on the register entry (null: the data module's register).
QWidget *OpenRepData(int mode, int source, TDataSet *entry = nullptr);

// For an entry of a template with free rows, which has no server calculation and no check:
// tells the user that the entry is not `what` ("рассчитывается", "проверяется") and returns
// true; otherwise returns false and shows nothing.
bool RefuseFloatingRows(TDataSet *reportList, const QString &what);

// Recalculates the register's current entry on the server (ACalcRep); the status bar tells how
// many cells were computed and the register shows the entry's new state at once.
void SBCalcClick();
// Saves the open data window's figures (ASaveRep); nothing without a window. The status bar
// says "Данные сохранены".
void ASaveRepExecute();
// Around opening the database again after its connection was lost (the main window's commands
// "KeepRepData" and "RestoreRepData"): a viewing data window is closed, an editing one keeps
// its unsaved figures and gets them back over the new connection's work table.
void KeepRepDataOverReconnect();
void RestoreRepDataAfterReconnect();

// Writes a text into the frame's status bar, when there is a frame.
void ShowFrameStatus(const QString &text);
// "Расчет выполнен: " and the number of cells with the noun in its Russian plural form
// ("1 ячейка", "2 ячейки", "5 ячеек").
QString CalcDoneText(int cells);
// Whether the save command is available: a data window exists and has unsaved changes.
bool ASaveRepEnabled();
// Empties the whole work table after the user confirmed (clearWorkTableAction).
void onClearWorkTable();

// Binds the main window's navigation commands and the locate dialog to a data source of the
// data window (none unbinds).
void BindRepDataActions(TDataSource *source);

// Registers this folder's windows and commands: with the data module's dialog openers the
// register entry dialog ("ReportList") and the opening of figures ("OpenFromRegister"); with the
// main window's registry the commands "CalcRep", "SaveRep" and "ClearBuf" and the rule "CanOpenRepData".
void RegisterReportWindows();
