/*
 * Finds the earlier entries that one report entry is compared with and loads their figures.
 * ReadEntryComparison reads the entry's branch, template and period, then calls Compared for the
 * previous period and, where the period kind has a fixed number per year, again for a year back.
 * Both calls share one transaction, so they see the same state of the data. ChangeOf and PercentOf
 * work on single values and need no database.
 */
#include "model/EntryComparison.h"

#include "components/db/DBErrors.h"
#include "components/db/FbClient.h"
#include "model/rPeriod.h"

#include <cmath>

namespace {

bool IsNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// The entry `offset` periods of the same kind away and its figures.
TComparedEntry Compared(fb::Transaction &tr, int branch, int report, int period, int offset, const TrPeriod &current,
                        int kind)
{
    TComparedEntry e;
    TrPeriod p;
    // Counted from the current period's first date. The computed name stands unless PERIOD has a
    // record with exactly these two dates.
    p.SetPeriod(kind, offset, current.Date1);
    e.PeriodName = p.PeriodName(false);
    {
        fb::Statement st(tr, QStringLiteral("SELECT NAME FROM PERIOD WHERE REPDATE1 = ? AND REPDATE2 = ?"));
        st.setParam(0, p.Date1);
        st.setParam(1, p.Date2);
        st.execute();
        if (st.fetch())
            e.PeriodName = st.value(0).toString();
        st.close();
    }
    {
        fb::Statement st(tr, QStringLiteral("EXECUTE PROCEDURE GETREALREPORT(?, ?, ?, ?)"));
        st.setParam(0, branch);
        st.setParam(1, report);
        st.setParam(2, period);
        st.setParam(3, offset);
        st.execute();
        // The procedure's result is read straight after execute, without a fetch. A null converts
        // to 0 and so also means that there is no entry.
        e.DataId = st.value(0).toInt();
    }
    // The caller still gets the period's name, with no rows.
    if (e.DataId == 0)
        return e;
    QStringList columns;
    for (int c = 1; c <= 25; ++c)
        columns << QStringLiteral("D.COL%1").arg(c);
    fb::Statement st(tr, QStringLiteral("SELECT R.ROWNUM, %1 FROM V_REPDATA D JOIN \"ROW\" R ON R.ROW_ID = D.\"ROW\" "
                                        "WHERE D.DATAID = ?")
                             .arg(columns.join(QStringLiteral(", "))));
    st.setParam(0, e.DataId);
    st.execute();
    while (st.fetch()) {
        // Result column 0 is ROWNUM, so COL1 comes from value(1) and lands at index 0, where
        // TComparedEntry::Value looks for column 1.
        QVector<QVariant> values(25);
        for (int c = 0; c < 25; ++c)
            values[c] = st.value(c + 1);
        e.Rows.insert(st.value(0).toInt(), values);
    }
    st.close();
    return e;
}

} // namespace

TEntryComparison ReadEntryComparison(const std::shared_ptr<fb::Attachment> &attachment, int dataId)
{
    if (!attachment)
        throw EDatabaseError(QStringLiteral("Нет соединения с базой данных"));
    fb::Transaction tr(attachment, {fb::Isolation::Snapshot, true});
    int branch = 0, report = 0, period = 0;
    TrPeriod current;
    {
        fb::Statement st(tr, QStringLiteral("SELECT L.BRANCH, L.REPORT, L.PERIOD, P.REPDATE1, P.REPDATE2 FROM REPORTLIST L "
                                            "JOIN PERIOD P ON P.PERID = L.PERIOD WHERE L.DATAID = ?"));
        st.setParam(0, dataId);
        st.execute();
        if (!st.fetch())
            throw EDatabaseError(QStringLiteral("Отчет с DATAID = %1 не найден в реестре отчетов.").arg(dataId));
        branch = st.value(0).toInt();
        report = st.value(1).toInt();
        period = st.value(2).toInt();
        current = TrPeriod(st.value(3).toDate(), st.value(4).toDate());
        st.close();
    }
    TEntryComparison c;
    const int kind = current.PeriodKind();
    // Days, weeks and free intervals: the nearest earlier period, as the server finds it.
    c.Previous = Compared(tr, branch, report, period, -1, current, kind <= TrPeriod::pkMonth ? kind : TrPeriod::pkDay);
    // Stepping back by a year's worth of periods reaches the same one a year earlier, for example
    // four quarters. Zero leaves YearAgo at its defaults, with DataId 0.
    const int perYear = kind == TrPeriod::pkMonth ? 12 : kind == TrPeriod::pkQuarter ? 4 : kind == TrPeriod::pkHalfYear ? 2
                      : kind == TrPeriod::pkYear ? 1 : 0;
    if (perYear > 0)
        c.YearAgo = Compared(tr, branch, report, period, -perYear, current, kind);
    tr.commit();
    return c;
}

QVariant ChangeOf(const QVariant &now, const QVariant &earlier)
{
    // A missing figure is not taken as 0, which would show the whole of the other value as a
    // change.
    if (IsNull(now) || IsNull(earlier))
        return {};
    return now.toDouble() - earlier.toDouble();
}

QVariant PercentOf(const QVariant &now, const QVariant &earlier)
{
    if (IsNull(now) || IsNull(earlier) || std::fabs(earlier.toDouble()) < 1e-12)
        return {};
    // Dividing by the absolute value keeps the sign of the change: from -50 to -25 gives +50
    // percent.
    return (now.toDouble() - earlier.toDouble()) / std::fabs(earlier.toDouble()) * 100.0;
}
