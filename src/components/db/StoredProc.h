#pragma once

// A stored procedure of the database: its input and output parameters by name (without regard
// to case), ExecProc for executable procedures (the outputs are then read by name) and Open for
// selectable ones (the rows become the data set's records).
//
// Parameters may be created by the program before running (ptInput); any the procedure declares
// and the program did not create are added on Prepare. Inputs left unset are passed as NULL.

#include "components/db/DBDataSet.h"
#include "components/db/Param.h"

class TStoredProc : public TDBDataSet
{
public:
    explicit TStoredProc(const QString &name = QString());

    const QString &StoredProcName() const { return m_procName; }
    // A different name empties the parameter list.
    void SetStoredProcName(const QString &name);

    TParams &Params() { return m_params; }
    const TParams &Params() const { return m_params; }
    TParam *ParamByName(const QString &name) const { return m_params.ParamByName(name); }

    // Reads the procedure's declaration and completes the parameter list.
    void Prepare();
    bool Prepared() const { return m_prepared; }
    // Runs the procedure in the database's open transaction or, when none is open, in a short
    // transaction of its own; output parameters take the procedure's results.
    void ExecProc();

protected:
    void InternalOpen() override;

private:
    QString callSql(bool select, QVariantList &values) const;

    QString m_procName;
    QString m_storedName;
    TParams m_params;
    QList<TProcParamInfo> m_declared;
    bool m_prepared = false;
};
