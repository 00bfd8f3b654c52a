#pragma once

// A data set over an SQL text of the program's own (SQL lines joined by line breaks) with named
// parameters written :Name. Values reach the server only as bound parameters. With RequestLive a
// result whose columns all come from one table can be edited (posts go to that table);
// otherwise the result is read-only. UniDirectional results can only be read forward.

#include "components/db/DBDataSet.h"
#include "components/db/Param.h"

class TQuery : public TDBDataSet
{
public:
    explicit TQuery(const QString &name = QString());

    const QStringList &SQL() const { return m_sql; }
    // Setting the text closes the query and rebuilds the parameter list (values of parameters
    // that keep their name stay).
    void SetSQL(const QStringList &lines);
    void SetSQLText(const QString &text) { SetSQL(text.split(QLatin1Char('\n'))); }
    QString SQLText() const { return m_sql.join(QLatin1Char('\n')); }

    TParams &Params() { return m_params; }
    const TParams &Params() const { return m_params; }
    TParam *ParamByName(const QString &name) const { return m_params.ParamByName(name); }

    bool RequestLive() const { return m_requestLive; }
    void SetRequestLive(bool live) { CheckInactive(); m_requestLive = live; }
    bool UniDirectional() const { return m_uniDirectional; }
    void SetUniDirectional(bool uni) { CheckInactive(); m_uniDirectional = uni; }

    // Posts and deletes of a query that is not live go to this table (resolved through the
    // system tables); empty: only RequestLive makes the query editable.
    const QString &UpdateTableName() const { return m_updateTableName; }
    void SetUpdateTableName(const QString &table) { CheckInactive(); m_updateTableName = table; }

    // Runs a statement that returns no rows (in the open transaction or one of its own).
    void ExecSQL();
    qint64 RowsAffected() const { return m_rowsAffected; }
    void Prepare() {}

protected:
    void InternalOpen() override;
    void InternalRefill() override;
    bool IsUniDirectional() const override { return m_uniDirectional; }

private:
    QString boundSql(QVariantList &values) const;

    QStringList m_sql;
    TParams m_params;
    QStringList m_order; // parameter names in order of appearance (a name may repeat)
    QString m_translated;
    QString m_updateTableName;
    bool m_requestLive = false;
    bool m_uniDirectional = false;
    qint64 m_rowsAffected = -1;
};

// Replaces :Name parameters by ? outside strings, quoted names and comments; names come back in
// order of appearance.
QString TranslateNamedParams(const QString &sql, QStringList *names);
