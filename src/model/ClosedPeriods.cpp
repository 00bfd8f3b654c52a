/*
 * Closes and reopens periods through one server procedure and answers questions about them from
 * the CLOSEDPERIOD table, where the presence of a row is what makes a period closed. Functions
 * given a TDatabase run their statement inside RunInTransaction and fill a local the lambda
 * captures by reference; State reads in the transaction its caller already holds. Texts read from
 * the server are trimmed before they are kept.
 */
#include "model/ClosedPeriods.h"

#include "components/db/Database.h"
#include "components/db/FbClient.h"

void ClosedPeriods::SetClosed(TDatabase &database, int period, bool closed)
{
    database.RunInTransaction([&](fb::Transaction &tr) {
        fb::Statement st(tr, QStringLiteral("EXECUTE PROCEDURE SETPERIODCLOSED(?, ?)"));
        st.setParam(0, period);
        st.setParam(1, closed ? 1 : 0);
        st.execute();
    });
}

// A period without a row in CLOSEDPERIOD comes back as the default closure, Closed false.
// PeriodName stays empty here even for a closed period, because this query does not read PERIOD.
TPeriodClosure ClosedPeriods::State(fb::Transaction &transaction, int period)
{
    TPeriodClosure state;
    fb::Statement st(transaction, QStringLiteral("SELECT CLOSEDBY, CLOSEDAT FROM CLOSEDPERIOD WHERE PERIOD = ?"));
    st.setParam(0, period);
    st.execute();
    if (st.fetch()) {
        state.Closed = true;
        state.ClosedBy = st.value(0).toString().trimmed();
        state.ClosedAt = st.value(1).toDateTime();
    }
    st.close();
    return state;
}

QHash<int, TPeriodClosure> ClosedPeriods::ClosedList(TDatabase &database)
{
    QHash<int, TPeriodClosure> list;
    database.RunInTransaction([&](fb::Transaction &tr) {
        // The left join keeps a closure whose PERIOD row is not found; its name is then empty.
        fb::Statement st(tr, QStringLiteral("SELECT C.PERIOD, C.CLOSEDBY, C.CLOSEDAT, P.NAME FROM CLOSEDPERIOD C "
                                            "LEFT JOIN PERIOD P ON P.PERID = C.PERIOD"));
        st.execute();
        while (st.fetch())
            list.insert(st.value(0).toInt(), {true, st.value(1).toString().trimmed(), st.value(2).toDateTime(),
                                              st.value(3).toString().trimmed()});
        st.close();
    });
    return list;
}

QString ClosedPeriods::PeriodName(TDatabase &database, int period)
{
    QString name;
    database.RunInTransaction([&](fb::Transaction &tr) {
        fb::Statement st(tr, QStringLiteral("SELECT NAME FROM PERIOD WHERE PERID = ?"));
        st.setParam(0, period);
        st.execute();
        if (st.fetch())
            name = st.value(0).toString().trimmed();
        st.close();
    });
    return name;
}

QList<ClosedPeriods::TPeriodState> ClosedPeriods::Periods(TDatabase &database)
{
    QList<TPeriodState> list;
    database.RunInTransaction([&](fb::Transaction &tr) {
        fb::Statement st(tr, QStringLiteral("SELECT P.PERID, P.NAME, C.CLOSEDBY, C.CLOSEDAT FROM PERIOD P "
                                            "LEFT JOIN CLOSEDPERIOD C ON C.PERIOD = P.PERID "
                                            "ORDER BY P.REPDATE2 DESC, P.REPDATE1, P.PERID"));
        st.execute();
        while (st.fetch()) {
            TPeriodState row;
            row.Period = st.value(0).toInt();
            row.Name = st.value(1).toString().trimmed();
            // CLOSEDAT is null when the join found no closure, so the period keeps its default,
            // open state.
            if (!st.isNull(3)) {
                row.Closure = {true, st.value(2).toString().trimmed(), st.value(3).toDateTime(), row.Name};
            }
            list << row;
        }
        st.close();
    });
    return list;
}

QString ClosedPeriods::ClosureText(const TPeriodClosure &closure)
{
    if (!closure.Closed)
        return QStringLiteral("открыт");
    // Both values go in through one arg call, so a "%1" inside a user name is not taken for a
    // placeholder.
    return QStringLiteral("закрыт %1, закрыл %2")
        .arg(closure.ClosedAt.toString(QStringLiteral("dd.MM.yyyy в hh:mm")), closure.ClosedBy);
}
