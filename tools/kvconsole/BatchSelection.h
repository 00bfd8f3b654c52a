#pragma once

// The filled reports a batch command works on: those of one period, optionally of one
// template code and one organisation, and the connection the command runs on.
//
//   --period P     a period's key (PERID) or its exact name, NAME or NAME1
//                  ("I квартал 2026 года")
//   --report CODE  a template's REPCODE (every template version with that code)
//   --branch ID    an organisation's COMPID
//
// A selection that names nothing in the database is a wrong command line (UsageProblem).

#include "ConsoleSupport.h"

#include "model/DM1.h"

#include <optional>

class TConsoleOptions;

struct TBatchEntry
{
    int DataID = 0;
    int Branch = 0;
    int Report = 0;
    int Period = 0;
    QVariant Unit;        // the entry's unit of measure (null: none)
    QString Status;
    QString BranchName;   // as the register shows it (name and form)
    QString ReportCode;
    QString ReportName;   // "Форма № CODE. NAME"
    QString TemplateName; // NAME alone
    QString PeriodName;   // NAME1
    bool FloatRows = false;
};

// The data module connected to the database of -alias with -user and ISC_PASSWORD; refuses a
// database that is not a reporting database. Its tables are opened only by OpenTables().
class TBatchSession
{
public:
    TBatchSession(const TConsoleOptions &o, const QString &command);
    ~TBatchSession();

    TDM1 &Dm() { return *m_dm; }
    TDatabase &Database() { return *m_dm->Vesk; }
    const std::shared_ptr<fb::Attachment> &Attachment() const { return m_dm->Vesk->Attachment(); }

private:
    std::unique_ptr<TDM1> m_dm;
};

class TBatchSelection
{
public:
    // Reads --period (required when 'periodRequired'), --report and --branch.
    TBatchSelection(const TConsoleOptions &o, bool periodRequired = true);

    // Resolves the options against the database (UsageProblem for what it does not hold).
    void Resolve(TBatchSession &session);

    std::optional<int> Period;       // resolved PERID
    QList<int> Reports;              // REPIDs of the code; empty: every template
    std::optional<int> Branch;
    QString PeriodText, ReportCode;

    // The register entries selected, by organisation and template code: those the user may
    // read; 'leftOut' (when given) gets the number of selected entries his rights leave out.
    QList<TBatchEntry> Entries(TBatchSession &session, int *leftOut = nullptr) const;

private:
    QString m_periodArg;
    QString m_branchArg;
};
