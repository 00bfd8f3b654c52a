/*
 * Calls a stored procedure with SQL text built from the parameters the database declares. Prepare
 * reads that declaration and merges it with the caller's parameters; callSql walks the result, so
 * ExecProc and InternalOpen prepare first when needed. ExecProc copies outputs back into
 * parameters, while InternalOpen makes the returned rows the data set's store.
 */
#include "components/db/StoredProc.h"

TStoredProc::TStoredProc(const QString &name)
    : TDBDataSet(name)
{
}

void TStoredProc::SetStoredProcName(const QString &name)
{
    if (name == m_procName)
        return;
    Close();
    m_procName = name;
    m_params.Clear();
    m_declared.clear();
    // Makes the next run read the declaration of the new procedure.
    m_prepared = false;
}

void TStoredProc::Prepare()
{
    CheckDatabase();
    if (m_procName.trimmed().isEmpty())
        DatabaseError(QStringLiteral("У компонента '%1' не задано имя хранимой процедуры.").arg(Name()));
    m_declared = Database()->ProcedureParams(m_procName, &m_storedName);
    for (const TProcParamInfo &p : m_declared) {
        TParam *mine = m_params.FindParam(p.Name);
        // A missing parameter gets the declared direction; one the caller created as input becomes
        // output if declared so.
        if (!mine)
            m_params.CreateParam(ftUnknown, p.Name, p.Output ? ptOutput : ptInput);
        else if (p.Output && mine->ParamType() == ptInput)
            mine->SetParamType(ptOutput);
    }
    // A parameter the procedure does not have is a mistake of the caller, not something to drop.
    for (int i = 0; i < m_params.Count(); ++i) {
        const TParam *mine = m_params.Items(i);
        bool known = false;
        for (const TProcParamInfo &p : m_declared)
            known = known || p.Name.compare(mine->Name(), Qt::CaseInsensitive) == 0;
        if (!known)
            DatabaseError(QStringLiteral("У хранимой процедуры '%1' нет параметра '%2'.").arg(m_procName, mine->Name()));
    }
    m_prepared = true;
}

QString TStoredProc::callSql(bool select, QVariantList &values) const
{
    QStringList marks;
    for (const TProcParamInfo &p : m_declared) {
        // Outputs take no mark, which keeps marks and values in step: inputs A and B with output C
        // give "(?, ?)" and two values.
        if (p.Output)
            continue;
        marks << QStringLiteral("?");
        values << m_params.ParamByName(p.Name)->BoundValue();
    }
    QString sql = select ? QStringLiteral("SELECT * FROM ") : QStringLiteral("EXECUTE PROCEDURE ");
    sql += QuoteIdentifier(m_storedName);
    if (!marks.isEmpty())
        sql += QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    return sql;
}

void TStoredProc::ExecProc()
{
    CheckDatabase();
    if (!m_prepared)
        Prepare();
    QVariantList values;
    const QString sql = callSql(false, values);
    QVector<QPair<TParam *, QVariant>> outputs;
    Database()->RunInTransaction([&](fb::Transaction &tr) {
        fb::Statement st(tr, sql);
        for (int i = 0; i < values.size(); ++i)
            st.setParam(i, values[i]);
        st.execute();
        outputs.clear();
        for (const TProcParamInfo &p : m_declared) {
            if (!p.Output)
                continue;
            const int col = st.columnIndex(p.Name);
            // An output without a matching result column becomes null.
            outputs.append({m_params.ParamByName(p.Name), col >= 0 ? st.value(col) : QVariant()});
        }
    });
    // Parameters change only after the transaction call has returned, so an exception from it
    // leaves their old values.
    for (auto &o : outputs)
        o.first->SetValue(o.second);
}

void TStoredProc::InternalOpen()
{
    CheckDatabase();
    if (!m_prepared)
        Prepare();
    QVariantList values;
    const QString sql = callSql(true, values);
    SetStore(ExecuteSelect(sql, values));
}
