#pragma once

// The registry through which the data module opens record dialogs without knowing any window.
// Each window folder registers, at start-up, an opener per dialog name; the data module's
// after-insert and after-edit events look the opener up and call it. With no opener
// registered for a name the event does nothing, so the data module runs without any window
// (tests, console tools).
//
// Dialog names used by the data module and the dialogs they stand for:
//   "Report"           TFormReport      (a template)              NewWordForm 1
//   "Row"              TFormRow         (a template row)          NewWordForm 2
//   "Column"           TFormColumn      (a template column)       NewWordForm 1
//   "Chapter"          TFormChapter     (a chapter)               NewWordForm 1
//   "RepCond"          TFormMainCond    (a condition)             NewWordForm 0
//   "CondRep"          TFormSecCond     (a second element)        NewWordForm 3
//   "ReportList"       TFormRepEdit     (a register entry)        NewWordForm 1, related data
//                      sets Report, ValidPeriod, Period, Objects, Units in this order
//   "OpenFromRegister" not a dialog: opens the figures of the current register entry in the
//                      data window; Mode is 0 (new), 1 (edit) or 2 (view)
//
// Openers run on the GUI thread. An opener shows its dialog modally, frees it and returns the
// modal result (one of the TModalResult values); what it throws goes on to the caller.

#include <QList>
#include <QString>

#include <functional>

class TDataSet;

// Modal results, numbered as the suite's dialogs return them.
enum TModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

struct TDialogRequest
{
    TDataSet *DataSet = nullptr;  // the data set whose record the dialog edits (not owned)
    int NewWordForm = 0;          // the grammatical form of "Новая"/"Новый" in the caption
    QList<TDataSet *> Related;    // further data sets the dialog binds to, in a fixed order
    int Mode = 0;                 // for "OpenFromRegister": 0 new, 1 edit, 2 view
};

using TDialogOpener = std::function<int(const TDialogRequest &)>;

class TDialogOpeners
{
public:
    // Registers (or replaces) the opener for a dialog name. An empty function unregisters.
    static void Register(const QString &name, TDialogOpener opener);
    static void Unregister(const QString &name);
    static bool IsRegistered(const QString &name);
    // Removes every opener (tests, shutdown).
    static void Clear();

    // Calls the opener registered for `name` and returns its modal result; returns mrNone
    // without doing anything when none is registered.
    static int Open(const QString &name, const TDialogRequest &request);
};
