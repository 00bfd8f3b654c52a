#pragma once

// The data module of the reporting program: the database connection `Vesk` and every table,
// query, stored procedure, clone and data source the program works with, for the whole run.
// Its data-set events carry the record rules: defaults of new records, numbering of rows,
// columns and chapters, derived display texts, period naming, register defaults and states,
// the deletion guard, condition names. Record dialogs are opened through TDialogOpeners
// (model/DialogOpeners.h), so this module knows no window and runs without one.
//
// One instance, `DM1`, is created by the program after its main window and lives until the
// end (the first module created becomes `DM1`; destroying it clears `DM1`); everything runs on
// the GUI thread. Components are owned by the module; pointers to them
// stay valid for its life.
//
// Opening a database: the program's login connects `Vesk`, then calls OpenTables(), which
// reads the module's configuration and opens the tables in their fixed order (see there).

#include "components/db/CloneTable.h"
#include "components/db/DataSource.h"
#include "components/db/Database.h"
#include "components/db/Query.h"
#include "components/db/StoredProc.h"
#include "components/db/Table.h"
#include "model/DataModuleComponents.h"
#include "model/UserRights.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

// The values chosen in the register's search dialog, used for new register entries while the
// search filter is applied (the main window's SBFilter button is down). The register window and
// its search dialog keep this up to date; a null value means "none chosen".
struct TRegisterSearch
{
    bool Active = false; // SBFilter is down
    QVariant Branch;     // COMPID
    QVariant Report;     // REPID
    QVariant Period;     // PERID
    // The register's filter text while the search is active: opening the tables again (after
    // "Справочники" or a new connection) applies it again, so the register still shows what its
    // caption and the pressed filter button say.
    QString Filter;
};

class TDM1 : private TDataModuleComponents
{
public:
    TDM1();
    ~TDM1();
    TDM1(const TDM1 &) = delete;
    TDM1 &operator=(const TDM1 &) = delete;

    // ---- Opening a database ----------------------------------------------------------------
    // With `Vesk` connected, reads the module's configuration and opens the tables:
    //  1. `Config` on MODULE (index "ModID"); the row "R" must exist, otherwise the database is
    //     closed and EDatabaseError "Программный модуль ОТЧЕТНОСТЬ не сконфигурирован" is
    //     raised. A failure to open MODULE closes the database and goes on.
    //  2. `Period` is opened, `WorkPeriod` := PERIOD of the module row; the period is located
    //     (when it no longer exists, `Period` stays on its first record, the latest one);
    //     OnWorkPeriodLocated receives the NAME of the period `Period` stands on.
    //  3. `ValidPeriod` with Date = REPDATE1 of that period.
    //  4. `Config` on CONFIG; without a row the database is closed and EDatabaseError
    //     "Конфигурация базы данных не найдена" is raised (a failure to open closes it too).
    //     `OwnerID` := OWNER of the first row.
    //  5. `Objects`; `Branch` read-only; `OwnerName` := GetObjectName(OwnerID).
    //  6. `Units`, `RepGroups`, `Report` (with `ReportClone`), `Chapter`, `Row` (with `RowClone`) and then
    //     its master link to `DSReport`, `Column` (with `ColumnClone`) and its master link;
    //     COLNUM of `Column` limited to 25.
    //  7. `ReportListFilter` emptied and made the filter of `ReportList`; `ReportList` and
    //     `RepBuffer` opened.
    // An error in steps 2, 3 or 5 to 7 leaves the database connected with the later tables
    // closed, and goes on to the caller.
    void OpenTables();
    // Called during OpenTables with the name of the working period (the status bar shows it).
    std::function<void(const QString &name)> OnWorkPeriodLocated;

    // Reads again what other programs of the suite maintain (the dictionaries program): the
    // owner and its name, the working period, and the lookups of organisations, periods and
    // units (`Objects`, `Branch`, `Units`, `Period`, `ValidPeriod`, the register's cached
    // lookups). Current records stay where they still exist. A data set being edited is left
    // as it is. Nothing happens while the database is not connected.
    void RefreshLookups();

    // Closes the database (and with it every data set).
    void CloseDatabase();
    bool Connected() const { return Vesk->Connected(); }

    // ---- Shared variables ------------------------------------------------------------------
    QVariant WorkPeriod;      // PERID of the module's working period (null when not set)
    QVariant OwnerID;         // COMPID of the owner organisation
    QString OwnerName;        // its full name
    QString ReportListFilter; // the register's base filter text
    // Report context written by the report data window, read by printing.
    QVariant CurReport, CurPeriod, CurBranch, CurUnit;
    // The register entry current when an insert began.
    QVariant LastBranch, LastReport, LastPeriod;
    TRegisterSearch RegisterSearch;
    // The user's rights in the open database (read by OpenTables; everything allowed when
    // none bind the user). The register shows only entries of organisations the user may read.
    TUserRights Rights;
    // The open second-element dialog, set by its opener while it is shown (null otherwise).
    QObject *FormSecCond = nullptr;
    // Set by the report data window while it exists: called when the work table's record takes
    // the grid's values (before a post), so the window can mark itself modified.
    std::function<void()> OnRepBufferUpdateData;

    // ---- Services --------------------------------------------------------------------------
    // The full name of an organisation (server procedure OBJECTNAME); empty when the server
    // knows no such object, and for a null key.
    QString GetObjectName(const QVariant &objectId);
    // Points `BufferProc` at "RepToBuffer" or "RepFromBuffer" with its DATAID; run it then with
    // ExecProcInTransaction.
    void SetBufferProc(const QString &procName, const QVariant &dataId);
    // Runs a stored procedure in a transaction of its own unless one is open on `Vesk`; what it
    // started is rolled back on failure.
    void ExecProcInTransaction(TStoredProc *proc);

    // ---- Components ------------------------------------------------------------------------
    TDatabase *Vesk;

    TTable *Report;
    TTable *Row;
    TTable *Column;
    TTable *Chapter;
    TQuery *Period;
    TQuery *ValidPeriod;
    TTable *ReportList;
    TTable *RepBuffer;
    TTable *RepCond;
    TTable *CondRep;
    TTable *RCType;
    TTable *Config;
    TTable *Branch;
    TQuery *Objects;
    TTable *Units;
    // The groups of templates by name (REPGROUP); a template names its group in REPGROUP.
    TTable *RepGroups;
    TTable *Analysis;
    TTable *Franshon;
    TTable *Address;
    TTable *BankAccount;
    TTable *Bank;
    TQuery *ListBankAccs;
    TTable *Group;
    TTable *ObjGroup;
    TQuery *MaxNum;
    TQuery *SumColumns;
    TrCloneTable *ReportClone;
    TrCloneTable *RowClone;
    TrCloneTable *ColumnClone;
    // The register without its filter: an entry just posted that the register's search does
    // not show is opened from here.
    TrCloneTable *ReportListClone;

    TStoredProc *BufferProc;
    TStoredProc *SumBuffer;
    TStoredProc *ParentBuffer;
    TStoredProc *RowDetBuffer;
    TStoredProc *EraseBuffer;
    TStoredProc *SumRepCond;
    TStoredProc *PrevReport;
    TStoredProc *CopyRepData;
    TStoredProc *RecalcReport;
    TStoredProc *FullObjName;

    TDataSource *DSReport;
    TDataSource *DSRow;
    TDataSource *DSColumn;
    TDataSource *DSRepCond;
    TDataSource *DSRepBuffer;
    TDataSource *DSBuf;
    TDataSource *DSRepLookup;
    TDataSource *DSRowLookup;
    TDataSource *DSColLookup;

    // Fields other parts of the program address directly.
    TField *ReportREPID, *ReportREPCODE, *ReportOKUD, *ReportNAME, *ReportROWNUMSIZE,
        *ReportCodeName, *ReportREPORT, *ReportUNIT, *ReportDATE1;
    TField *RowROWNUM, *RowNumName, *RowCloneROWNUM;
    TField *ColumnCOLNUM, *ColumnFORMAT, *ColumnNumName;
    TField *PeriodONDAY, *PeriodNAME, *PeriodNAME1, *PeriodREPDATE1, *PeriodREPDATE2;
    TField *ReportListSTATUS;

    // ---- Event handlers (bound to the components; public so actions can call them) -------
    void ReportNewRecord(TDataSet *dataSet);
    void RowNewRecord(TDataSet *dataSet);
    void ColumnNewRecord(TDataSet *dataSet);
    void ChapterNewRecord(TDataSet *dataSet);
    void ReportCalcFields(TDataSet *dataSet);
    void RowCalcFields(TDataSet *dataSet);
    void ColumnCalcFields(TDataSet *dataSet);
    void ChapterCalcFields(TDataSet *dataSet);
    void ReportAfterEdit(TDataSet *dataSet);
    void RowAfterEdit(TDataSet *dataSet);
    void ColumnAfterEdit(TDataSet *dataSet);
    void ChapterAfterEdit(TDataSet *dataSet);
    void ColumnBeforePost(TDataSet *dataSet);
    void DSReportDataChange(TDataSource *sender, TField *field);
    void ReportAfterOpen(TDataSet *dataSet);
    void RowAfterOpen(TDataSet *dataSet);
    void ColumnAfterOpen(TDataSet *dataSet);

    void PeriodNewRecord(TDataSet *dataSet);
    void PeriodONDAYChange(TField *sender);
    void PeriodREPDATE1Change(TField *sender);
    void PeriodONDAYGetText(TField *sender, QString &text, bool displayText);
    void PeriodAfterDelete(TDataSet *dataSet);
    void ReportListBeforeInsert(TDataSet *dataSet);
    void ReportListNewRecord(TDataSet *dataSet);
    void ReportListAfterEdit(TDataSet *dataSet);
    void ReportListAfterPost(TDataSet *dataSet);
    void ReportListBeforeDelete(TDataSet *dataSet);
    void ReportListSTATUSGetText(TField *sender, QString &text, bool displayText);

    void RepBufferBeforeInsert(TDataSet *dataSet);
    void DSRepBufferUpdateData(TDataSource *sender);

    void RepCondNewRecord(TDataSet *dataSet);
    void RepCondCalcFields(TDataSet *dataSet);
    void RepCondAfterEdit(TDataSet *dataSet);
    void CondRepNewRecord(TDataSet *dataSet);
    void CondRepCalcFields(TDataSet *dataSet);
    void CondRepAfterEdit(TDataSet *dataSet);
    void ConditionsChanged(TDataSet *dataSet);
    void RepCondRowNameGetText(TField *sender, QString &text, bool displayText);

    void CompanyCalcFields(TDataSet *dataSet);
    void BranchNewRecord(TDataSet *dataSet);
    void BranchAfterPost(TDataSet *dataSet);
    void BranchAfterEdit(TDataSet *dataSet);
    void UnitsAfterEdit(TDataSet *dataSet);
    void RepGroupsAfterEdit(TDataSet *dataSet);
    void AnalysisCalcFields(TDataSet *dataSet);
    void AnalysisAfterEdit(TDataSet *dataSet);
    void FranshonAfterEdit(TDataSet *dataSet);

private:
    void CreateComponents();
    void DeclareFields();
    void BindEvents();
    // The next free number of a template's rows, columns or chapters (MAX + 1, 1 when none).
    QVariant NextNumber(const QString &numberField, const QString &table);
    // Reopens a query keeping its current record (by `keyField`) when it still exists.
    static void Reopen(TDataSet *dataSet, const QString &keyField);
    void OpenRecordDialog(const QString &name, TDataSet *dataSet, int newWordForm);

    std::unique_ptr<TDatabase> m_database;
    int m_lastRowNumSize = -1;
    QVariant m_postedEntry; // DATAID of the register entry last posted
    QVariant m_lastDataChangeReport;
};

// The program's data module (created by the program at start-up; null before).
extern TDM1 *DM1;
