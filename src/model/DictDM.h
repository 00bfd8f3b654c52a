#pragma once

// The data module of the dictionaries program: the database connection `Vesk` and the
// reference tables the suite shares — organisations (COMPANY with their ADDRESS rows), periods
// (PERIOD) with the reporting module's working period (MODULE), the owner organisation
// (CONFIG), units of measure (UNIT), banks (BANK) and the organisations' bank accounts
// (BANKACCOUNT). Its data-set events carry the record rules: defaults, the checks that refuse a
// record with a clear message (a cycle in the organisation tree, a wrong or duplicate INN, a
// wrong BIK or account number, a period whose dates do not fit), the guards on deleting a record
// still in use, and the period naming shared with the reporting program (model/PeriodRules.h).
// Record dialogs are opened through TDialogOpeners (names below), so this module knows no
// window and runs in tests without one.
//
// Dialog names: "FormCompany", "FormPeriod", "FormUnit", "FormBank", "FormBankAccount"
// (NewWordForm 2, 1, 2, 1, 1).
//
// Every change is one transaction: a post or delete of one record (an organisation together
// with its addresses), a move in the tree, the owner, the working period, a year's periods. A
// refused or failed change leaves the database and the data set as they were, the record still
// in edit state for another try.
//
// Created by the program (or a test) once; owns its components; GUI thread only.

#include "components/db/DataSource.h"
#include "components/db/Database.h"
#include "components/db/Query.h"
#include "components/db/Table.h"
#include "model/DataModuleComponents.h"
#include "model/PeriodRules.h"
#include "model/UserRights.h"

#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

// The parts of an address as the company dialog edits them (null: empty).
struct TAddressParts
{
    QVariant Country, State, Rayon, City, Street, House, Building, Room, PostIndex;
    bool IsEmpty() const;
    QVariantList Values() const;
    static TAddressParts FromValues(const QVariantList &values);
};

// One organisation as the tree shows it.
struct TCompanyNode
{
    QVariant Id;
    QVariant Higher;
    QString Text; // name with its legal form (the lookup text)
};

class TDictDM : private TDataModuleComponents
{
public:
    TDictDM();
    ~TDictDM();
    TDictDM(const TDictDM &) = delete;
    TDictDM &operator=(const TDictDM &) = delete;

    // With `Vesk` connected: reads the owner and the working period and opens every table.
    void OpenTables();
    void CloseDatabase();
    bool Connected() const { return Vesk->Connected(); }

    // ---- Shared values (read at opening, kept up to date by the commands below) -----------
    QVariant OwnerID;    // CONFIG.OWNER of the first row
    QVariant WorkPeriod; // MODULE.PERIOD of the reporting module's row "R"

    // The connected user's rights, read at opening: the windows disable what the user may not
    // change (the server refuses it anyway).
    TUserRights Rights;
    // HIGHER of the next organisation inserted (the window sets it from its tree; null: a root).
    QVariant NewHigher;

    // ---- Commands ----------------------------------------------------------------------------
    // Makes the organisation the owner of the database.
    void SetOwner(const QVariant &compId);
    // Makes the period the reporting module's working period.
    void SetWorkPeriod(const QVariant &perId);
    // Puts the organisation under another one (null: to the root), through a post of
    // `Company`, so the tree checks apply.
    void MoveCompany(const QVariant &compId, const QVariant &newHigher);
    // Creates the periods of a year that do not exist yet (same dates, not "on a date"), in one
    // transaction. Returns how many were created; `skipped` receives how many existed.
    int CreateYearPeriods(int year, TYearPeriodKinds kinds = {}, int *skipped = nullptr);

    // True when putting `compId` under `newHigher` would make it its own higher organisation.
    bool WouldCycle(const QVariant &compId, const QVariant &newHigher);
    // The organisation's directly subordinate branches and its register entries; a period's
    // register entries.
    int BranchCount(const QVariant &compId);
    int CompanyEntryCount(const QVariant &compId);
    int PeriodEntryCount(const QVariant &perId);
    // Reads an address row (all null for a null key or a missing row).
    TAddressParts ReadAddress(const QVariant &addId);
    // The addresses the company dialog holds; written with the organisation's next post.
    void SetPendingAddresses(const TAddressParts &legal, const TAddressParts &actual);

    // Every organisation with its higher one, by name (the tree of the window).
    QList<TCompanyNode> CompanyTree();
    // Narrows `Company` to the direct branches of one organisation (null: the organisations
    // without a higher one); ShowAllCompanies lifts it.
    void ShowBranchesOf(const QVariant &higher);
    void ShowAllCompanies();
    // Narrows `Period` to one kind (TrPeriod::Kind; OnDayKind: the periods on a date, which
    // count as no other kind; AllPeriodKinds: every period).
    static constexpr int AllPeriodKinds = -1;
    static constexpr int OnDayKind = TrPeriod::pkInterval + 1;
    void ShowPeriodKind(int kind);
    // NAME1 of the working period (null when none is set or it is gone).
    QVariant WorkPeriodName();

    // Called after an organisation was posted or deleted, or the owner changed.
    std::function<void()> OnCompaniesChanged;

    // ---- Components ----------------------------------------------------------------------------
    TDatabase *Vesk;
    TTable *Company;     // COMPANY by NAME
    TTable *Address;     // ADDRESS, written with the organisation
    TTable *Period;      // PERIOD by REPDATE1;REPDATE2
    TTable *Units;       // UNIT by SHORTNAME
    TTable *Bank;        // BANK by NAME
    TTable *BankAccount; // BANKACCOUNT of the current organisation (detail of DSCompany)
    TDataSource *DSCompany;
    TDataSource *DSPeriod;
    TDataSource *DSUnits;
    TDataSource *DSBank;
    TDataSource *DSBankAccount;

    // ---- Event handlers ------------------------------------------------------------------------
    void CompanyNewRecord(TDataSet *dataSet);
    void CompanyCalcFields(TDataSet *dataSet);
    void CompanyBeforePost(TDataSet *dataSet);
    void CompanyAfterPost(TDataSet *dataSet);
    void CompanyBeforeDelete(TDataSet *dataSet);
    void PeriodBeforePost(TDataSet *dataSet);
    void PeriodBeforeDelete(TDataSet *dataSet);
    void PeriodCalcFields(TDataSet *dataSet);
    void UnitsBeforePost(TDataSet *dataSet);
    void UnitsBeforeDelete(TDataSet *dataSet);
    void BankNewRecord(TDataSet *dataSet);
    void BankBeforePost(TDataSet *dataSet);
    void BankBeforeDelete(TDataSet *dataSet);
    void BankAccountNewRecord(TDataSet *dataSet);
    void BankAccountBeforePost(TDataSet *dataSet);

private:
    void CreateComponents();
    void DeclareFields();
    void BindEvents();
    // The first column of the first row of a statement with :Name parameters (null: no row).
    QVariant Scalar(const QString &sql, const QVariantList &params = {});
    int Count(const QString &sql, const QVariantList &params);
    void ReadConfiguration();
    // Writes one pending address into `field` (ADDRESS or REALADDRESS) of `company`.
    void WriteAddress(TDataSet *company, const QString &field, const TAddressParts &parts);
    [[noreturn]] static void Refuse(const QString &message);

    std::unique_ptr<TDatabase> m_database;
    bool m_withoutDialogs = false;
    int m_periodKind = AllPeriodKinds;
    bool m_branchFilter = false;
    QVariant m_branchesOf;
    bool m_pendingAddresses = false;
    TAddressParts m_legalAddress;
    TAddressParts m_actualAddress;
    // The transaction a company post started for itself (committed after the post).
    bool m_companyTransaction = false;
    QVariantList m_addressFieldsBefore;
};
