#pragma once

// Small helpers shared by the tests of the server procedures: reading figures, the work
// table and states, and running statements on a second connection.

#include "TestData.h"
#include "TestDatabase.h"

#include "components/db/FbClient.h"

#include <QTest>
#include <QVariant>

#include <cmath>

namespace proc {

// COLn of a stored row of an entry; invalid QVariant when the row or the value is missing.
inline QVariant Stored(const TTestDatabase &db, int dataId, int rowId, int col)
{
    return db.Scalar(QStringLiteral("SELECT COL%1 FROM REPDATA WHERE DATAID = ? AND \"ROW\" = ?").arg(col),
                     {dataId, rowId});
}

// COLn of a work-table row of this connection.
inline QVariant Buffered(const TTestDatabase &db, int dataId, int rowId, int col)
{
    return db.Scalar(QStringLiteral("SELECT COL%1 FROM REPBUFFER WHERE DATAID = ? AND \"ROW\" = ?").arg(col),
                     {dataId, rowId});
}

inline QString Status(const TTestDatabase &db, int dataId)
{
    return db.Scalar(QStringLiteral("SELECT STATUS FROM REPORTLIST WHERE DATAID = ?"), {dataId}).toString();
}

inline int BufferCount(const TTestDatabase &db, int dataId)
{
    return db.Scalar(QStringLiteral("SELECT COUNT(*) FROM REPBUFFER WHERE DATAID = ?"), {dataId}).toInt();
}

// Everything a procedure could write, as one text: stored figures, floating rows, states,
// the work table of this connection and the second elements of conditions.
inline QString Snapshot(const TTestDatabase &db)
{
    QString s;
    const QStringList queries = {
        QStringLiteral("SELECT * FROM REPDATA ORDER BY DATAID, \"ROW\""),
        QStringLiteral("SELECT * FROM REPFLOATROWDATA ORDER BY DATAID, ROWNUM"),
        QStringLiteral("SELECT DATAID, STATUS FROM REPORTLIST ORDER BY DATAID"),
        QStringLiteral("SELECT * FROM REPBUFFER ORDER BY DATAID, \"ROW\""),
        QStringLiteral("SELECT * FROM CONDREP ORDER BY CONDREPID"),
    };
    for (const QString &q : queries) {
        for (const QVariantList &row : db.Rows(q)) {
            for (const QVariant &v : row)
                s += (v.isNull() ? QStringLiteral("<null>") : v.toString()) + QLatin1Char('|');
            s += QLatin1Char('\n');
        }
        s += QStringLiteral("--\n");
    }
    return s;
}

// Runs one statement on another attachment in a transaction of its own.
inline QList<QVariantList> RowsOn(const std::shared_ptr<fb::Attachment> &att, const QString &sql,
                                  const QVariantList &params = {})
{
    fb::Transaction tr(att);
    fb::Statement st(tr, sql);
    for (int i = 0; i < params.size(); ++i)
        st.setParam(i, params.at(i));
    st.execute();
    QList<QVariantList> rows;
    if (st.kind() == fb::Statement::Kind::Select) {
        while (st.fetch()) {
            const QVector<QVariant> r = st.row();
            rows.append(QVariantList(r.begin(), r.end()));
        }
    }
    tr.commit();
    return rows;
}

// Runs EXECUTE PROCEDURE (or any statement with one output row) and returns that row.
inline QVariantList ExecRow(const std::shared_ptr<fb::Attachment> &att, const QString &sql,
                            const QVariantList &params = {})
{
    fb::Transaction tr(att);
    fb::Statement st(tr, sql);
    for (int i = 0; i < params.size(); ++i)
        st.setParam(i, params.at(i));
    st.execute();
    const QVector<QVariant> r = st.row();
    tr.commit();
    return QVariantList(r.begin(), r.end());
}

// A value read back as a number, or NaN for null (so that QCOMPARE shows both).
inline double Num(const QVariant &v)
{
    return v.isValid() && !v.isNull() ? v.toDouble() : std::nan("");
}

} // namespace proc

// Compares a figure with an expected value; a NaN expectation means "null".
#define PROC_COMPARE_FIGURE(actualVariant, expected)                                        \
    do {                                                                                    \
        const QVariant procActual = (actualVariant);                                        \
        const double procExpected = (expected);                                             \
        if (std::isnan(procExpected)) {                                                     \
            if (procActual.isValid() && !procActual.isNull())                               \
                QFAIL(qPrintable(QStringLiteral("expected null, got %1").arg(procActual.toString()))); \
        } else {                                                                            \
            QVERIFY2(procActual.isValid() && !procActual.isNull(), "expected a value, got null"); \
            QCOMPARE(procActual.toDouble(), procExpected);                                  \
        }                                                                                   \
    } while (false)
