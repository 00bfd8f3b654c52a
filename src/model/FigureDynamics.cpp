/*
 * Collects one figure of a report template over a run of periods or split among branches, and the
 * lists from which such a figure is chosen. ReadFigureDynamics and ReadBranchShares run inside
 * InSnapshot on the data module's own database and start with FigureTexts, which checks the column
 * before its number becomes part of the SQL. Where they go through the work table REPBUFFER the
 * order matters: RequireFreeKey, the ReportOps call that fills it, the reading, then
 * EraseWorkRows. ReadFigureChoices stands apart, with a transaction of its own on the attachment
 * it is given.
 */
#include "model/FigureDynamics.h"

#include "components/db/DBErrors.h"
#include "components/db/FbClient.h"
#include "model/DM1.h"
#include "model/RecordTexts.h"
#include "model/ReportOperations.h"
#include "model/rPeriod.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// Returns the first value of the first row. An invalid variant means that there was no row, while
// a row holding null gives a valid variant, so callers can use isValid() to ask whether the record
// exists.
QVariant Scalar(fb::Transaction &tr, const QString &sql, const QVariantList &params)
{
    fb::Statement st(tr, sql);
    for (int i = 0; i < params.size(); ++i)
        st.setParam(i, params.at(i));
    st.execute();
    QVariant value;
    // A procedure's output is there after execute, so it is taken without a fetch.
    if (st.kind() == fb::Statement::Kind::ExecProcedure) {
        value = st.columnCount() > 0 ? st.value(0) : QVariant();
    } else if (st.fetch()) {
        value = st.value(0);
        // A typed null is valid but still isNull(), which keeps "the row is there, the value is
        // empty" apart from "no row".
        if (!value.isValid())
            value = QVariant(QMetaType::fromType<QString>());
    }
    if (st.isOpen())
        st.close();
    return value;
}

QString OrganisationName(fb::Transaction &tr, int compId)
{
    fb::Statement st(tr, QStringLiteral("SELECT NAME, FORM FROM COMPANY WHERE COMPID = ?"));
    st.setParam(0, compId);
    st.execute();
    // Callers rely on this throw as their check that the organisation exists.
    if (!st.fetch())
        throw EDatabaseError(QStringLiteral("Организация с кодом %1 не найдена").arg(compId));
    const QString name = ForLookupText(st.value(0), st.value(1)).toString();
    st.close();
    return name;
}

// The template's and the row's texts; refuses a row of another template and a column number
// outside the work table.
struct TFigureTexts
{
    // FigureTexts replaces an empty title or format with a default, so its callers need not test
    // for either.
    QString TemplateName, RowName, ColumnTitle, Format;
    bool Consolidating = false; // the template's cells are formulas over other templates
};

// A missing template or row is an error because the figure would have no meaning, but a missing
// column record is not: the figure can still be read, under a default title.
TFigureTexts FigureTexts(fb::Transaction &tr, int report, int row, int column)
{
    // The number later becomes part of a column name, COL1 to COL25, and a name cannot be bound as
    // a parameter. This test is what keeps the SQL built from it valid.
    if (column < 1 || column > 25)
        throw EDatabaseError(QStringLiteral("Номер графы должен быть от 1 до 25: %1").arg(column));
    TFigureTexts t;
    int digits = 3;
    {
        fb::Statement st(tr, QStringLiteral("SELECT REPCODE, NAME, ROWNUMSIZE, ISPARENT FROM REPORT WHERE REPID = ?"));
        st.setParam(0, report);
        st.execute();
        if (!st.fetch())
            throw EDatabaseError(QStringLiteral("Шаблон с кодом %1 не найден").arg(report));
        t.TemplateName = CodeNameText(st.value(0), st.value(1)).toString();
        // A null size converts to 0 and is raised to 1.
        digits = std::clamp(st.value(2).toInt(), 1, 9);
        t.Consolidating = st.value(3).toString() == QLatin1String("1");
        st.close();
    }
    {
        fb::Statement st(tr, QStringLiteral("SELECT ROWNUM, NAME FROM \"ROW\" WHERE ROW_ID = ? AND REPORT = ?"));
        st.setParam(0, row);
        st.setParam(1, report);
        st.execute();
        if (!st.fetch())
            throw EDatabaseError(QStringLiteral("В шаблоне \"%1\" нет строки с кодом %2").arg(t.TemplateName).arg(row));
        // The row's code with the template's leading zeros, as the data window shows it.
        t.RowName = NumNameText(QStringLiteral("%1").arg(st.value(0).toInt(), digits, 10, QLatin1Char('0')), st.value(1))
                        .toString();
        st.close();
    }
    {
        // A column number can have several records with different start dates. The latest start
        // comes first and a single row is fetched, so the newest title and format win, whatever
        // period is asked for.
        fb::Statement st(tr, QStringLiteral("SELECT TITLE, FORMAT FROM \"COLUMN\" WHERE REPORT = ? AND COLNUM = ? "
                                            "ORDER BY DATE1 DESC"));
        st.setParam(0, report);
        st.setParam(1, column);
        st.execute();
        if (st.fetch()) {
            t.ColumnTitle = st.value(0).toString();
            t.Format = st.value(1).toString().trimmed();
        }
        st.close();
    }
    if (t.ColumnTitle.isEmpty())
        t.ColumnTitle = QStringLiteral("Графа %1").arg(column);
    if (t.Format.isEmpty())
        t.Format = QStringLiteral("#,##0.##");
    return t;
}

// The work-table key a consolidation writes under, refused when rows of it exist already
// (an open summary report of the same key on this connection keeps its rows).
void RequireFreeKey(fb::Transaction &tr, int dataId)
{
    // The callers read and erase by this key alone, so rows already under it would be mixed into
    // the result or lost with the cleanup.
    if (Scalar(tr, QStringLiteral("SELECT COUNT(*) FROM REPBUFFER WHERE DATAID = ?"), {dataId}).toInt() > 0)
        throw EDatabaseError(QStringLiteral("Рабочая таблица уже занята сводным отчетом или расшифровкой этого "
                                            "шаблона. Закройте окно с ними и повторите."));
}

// Runs `work` on the data module's database in a read-only snapshot of its own; everything
// the work wrote to the work table goes with a failure.
template<typename F>
auto InSnapshot(TDM1 &dm, F &&work)
{
    TDatabase &db = *dm.Vesk;
    if (!db.Connected())
        throw EDatabaseError(QStringLiteral("Нет соединения с базой данных"));
    // The transaction is committed or rolled back here, so running inside one that someone else
    // has started would end their work too.
    if (db.InTransaction())
        throw EDatabaseError(QStringLiteral("Динамика показателя не строится, пока не завершена начатая работа с данными"));
    db.StartTransaction(db.SnapshotOptions(true));
    try {
        // `auto` takes the result by value, so it does not depend on the transaction that is
        // committed next. If the commit itself fails, the handler below still rolls back.
        auto result = work(*db.Transaction());
        db.Commit();
        return result;
    } catch (...) {
        try {
            db.Rollback();
        } catch (...) {
            // The first failure is the one reported.
        }
        // Outside the inner handler, this rethrows the exception that `work` or the commit raised,
        // not one from the rollback.
        throw;
    }
}

QString ColumnName(int column)
{
    return QStringLiteral("COL%1").arg(column); // 1..25, checked by FigureTexts
}

} // namespace

TDynamicsSeries ReadFigureDynamics(TDM1 &dm, const TDynamicsRequest &request)
{
    // The lower bound also guarantees at least one point, which the calls of first() and last() on
    // the points need.
    if (request.Count < 1 || request.Count > 240)
        throw EDatabaseError(QStringLiteral("Число периодов должно быть от 1 до 240: %1").arg(request.Count));
    return InSnapshot(dm, [&](fb::Transaction &tr) {
        TDynamicsSeries s;
        const TFigureTexts texts = FigureTexts(tr, request.Report, request.Row, request.Column);
        s.TemplateName = texts.TemplateName;
        s.RowName = texts.RowName;
        s.ColumnTitle = texts.ColumnTitle;
        s.Format = texts.Format;
        int periodKind = TrPeriod::pkMonth;

        // The periods: the last one and the earlier ones of the same kind, as the database has them.
        {
            fb::Statement st(tr, QStringLiteral("SELECT REPDATE1, REPDATE2 FROM PERIOD WHERE PERID = ?"));
            st.setParam(0, request.LastPeriod);
            st.execute();
            if (!st.fetch())
                throw EDatabaseError(QStringLiteral("Период с кодом %1 не найден").arg(request.LastPeriod));
            TrPeriod last(st.value(0).toDate(), st.value(1).toDate());
            st.close();
            // A negative kind means the kind of the last period itself.
            periodKind = request.Kind >= 0 ? request.Kind : last.PeriodKind();
            if (periodKind > TrPeriod::pkMonth)
                throw EDatabaseError(QStringLiteral("Динамика строится по годам, полугодиям, кварталам или месяцам"));
            // Counting k down puts the earliest period first: for three months ending in March the
            // offsets are -2, -1 and 0, giving January, February, March. Each one is computed from
            // the same start date, not from its neighbour.
            for (int k = request.Count - 1; k >= 0; --k) {
                TrPeriod p;
                p.SetPeriod(periodKind, -k, last.Date1);
                TDynamicsPoint point;
                point.Date1 = p.Date1;
                point.Date2 = p.Date2;
                point.PeriodName = p.PeriodName(false);
                s.Points << point;
            }
        }
        {
            // The key needs both dates because the range query also returns periods of other
            // kinds, such as the months inside a quarter.
            QHash<QPair<QDate, QDate>, QPair<int, QString>> periods;
            fb::Statement st(tr, QStringLiteral("SELECT PERID, NAME, REPDATE1, REPDATE2 FROM PERIOD WHERE REPDATE1 >= ? "
                                                "AND REPDATE2 <= ? ORDER BY PERID"));
            st.setParam(0, s.Points.first().Date1);
            st.setParam(1, s.Points.last().Date2);
            st.execute();
            while (st.fetch()) {
                const QPair<QDate, QDate> key{st.value(2).toDate(), st.value(3).toDate()};
                // When two records have the same dates, the one with the lowest PERID is kept, as
                // the query orders by it.
                if (!periods.contains(key))
                    periods.insert(key, {st.value(0).toInt(), st.value(1).toString()});
            }
            st.close();
            for (TDynamicsPoint &p : s.Points) {
                const auto found = periods.constFind({p.Date1, p.Date2});
                // A period the database lacks stays in the series with its computed name. Its
                // PerId is not set, and the steps below skip points whose PerId is 0, so it shows
                // as a gap and the spacing stays even.
                if (found == periods.cend())
                    continue;
                p.PerId = found->first;
                p.PeriodName = found->second;
            }
        }

        const QString col = ColumnName(request.Column);
        if (request.Scope == TDynamicsScope::Organisation) {
            s.Subject = OrganisationName(tr, request.Branch);
            const QVariant level = Scalar(tr, QStringLiteral("SELECT RIGHTLEVEL FROM RP_MYRIGHTS WHERE COMPID = ?"),
                                          {request.Branch});
            // Having no rights record does not refuse the organisation; a level below 1 does, and
            // so does a null level, which converts to 0. ReadFigureChoices hides organisations by
            // the same rule, so the two must change together.
            if (level.isValid() && level.toInt() < 1)
                throw EDatabaseError(QStringLiteral("Нет права чтения данных организации \"%1\"").arg(s.Subject));
            QHash<int, QVariant> values;
            // One query brings the figures of all periods, and the hash by period then hands them
            // out to the points.
            fb::Statement st(tr, QStringLiteral("SELECT L.PERIOD, D.%1 FROM REPORTLIST L "
                                                "JOIN V_REPDATA D ON D.DATAID = L.DATAID AND D.\"ROW\" = ? "
                                                "WHERE L.BRANCH = ? AND L.REPORT = ?")
                                     .arg(col));
            st.setParam(0, request.Row);
            st.setParam(1, request.Branch);
            st.setParam(2, request.Report);
            st.execute();
            while (st.fetch())
                values.insert(st.value(0).toInt(), st.value(1));
            st.close();
            // A period without an entry gets the hash's default, an invalid variant, and not a
            // zero.
            for (TDynamicsPoint &p : s.Points)
                if (p.PerId != 0)
                    p.Value = values.value(p.PerId);
            return s;
        }

        TSumKind kind = TSumKind::Subtree;
        if (request.Scope == TDynamicsScope::Subtree) {
            s.Subject = OrganisationName(tr, request.Branch) + QStringLiteral(" с филиалами");
        } else {
            const bool withOwner = request.Scope == TDynamicsScope::OwnerWithBranches;
            kind = withOwner ? TSumKind::OwnerWithBranches : TSumKind::Branches;
            // Without this test a null owner would convert to 0 and be looked up as an
            // organisation with that code.
            if (dm.OwnerID.isNull())
                throw EDatabaseError(QStringLiteral("В базе данных не задана головная организация"));
            const QString owner = OrganisationName(tr, dm.OwnerID.toInt());
            s.Subject = withOwner ? owner + QStringLiteral(" с филиалами")
                                  : QStringLiteral("Филиалы организации %1").arg(owner);
        }
        if (!texts.Consolidating) {
            // The sums of every period in one call, as the consolidation sums them.
            const QHash<int, ReportOps::TSeriesValue> values = ReportOps::ConsolidateSeries(
                dm, kind, request.Branch, request.Report, request.Row, request.Column, periodKind,
                s.Points.first().Date1, s.Points.last().Date2);
            for (TDynamicsPoint &p : s.Points) {
                const auto found = values.constFind(p.PerId);
                if (p.PerId == 0 || found == values.cend())
                    continue;
                p.Value = found->Value;
                // The largest count of any single period is kept, not the total: counts of 2, 3
                // and 3 give 3.
                s.LeftOut = std::max(s.LeftOut, found->LeftOut);
            }
            return s;
        }
        // A consolidating template's formulas are evaluated by the consolidation of each period.
        const int dataId = ReportOps::SumDataID(kind, request.Branch, request.Report);
        // SumDataID is given no period, so one key serves the whole loop. It is tested once,
        // before the first consolidation, because afterwards the rows under it are this function's
        // own.
        RequireFreeKey(tr, dataId);
        // Prepared once and executed for each period. It has to be closed before the next
        // execution.
        fb::Statement value(tr, QStringLiteral("SELECT %1 FROM REPBUFFER WHERE DATAID = ? AND \"ROW\" = ?").arg(col));
        for (TDynamicsPoint &p : s.Points) {
            if (p.PerId == 0)
                continue;
            // The figure is read right after its own consolidation, since the next period works
            // under the same key.
            const TWorkRows rows = ReportOps::Consolidate(dm, kind, request.Branch, request.Report, p.PerId);
            s.LeftOut = std::max(s.LeftOut, rows.LeftOut);
            value.setParam(0, rows.DataID);
            value.setParam(1, request.Row);
            value.execute();
            if (value.fetch())
                p.Value = value.value(0);
            value.close();
        }
        // Rows left under the key would make RequireFreeKey refuse the next request for it. After
        // a failure the rollback in InSnapshot takes the place of this call.
        ReportOps::EraseWorkRows(*dm.Vesk, dataId);
        return s;
    });
}

TBranchShares ReadBranchShares(TDM1 &dm, int report, int row, int column, int period, int root)
{
    return InSnapshot(dm, [&](fb::Transaction &tr) {
        TBranchShares s;
        const TFigureTexts texts = FigureTexts(tr, report, row, column);
        s.TemplateName = texts.TemplateName;
        s.RowName = texts.RowName;
        s.ColumnTitle = texts.ColumnTitle;
        s.Format = texts.Format;
        s.Subject = OrganisationName(tr, root);
        // Scalar's two kinds of empty matter here: a period whose name is null is accepted with an
        // empty name, and a PERID that does not exist is refused.
        const QVariant name = Scalar(tr, QStringLiteral("SELECT NAME FROM PERIOD WHERE PERID = ?"), {period});
        if (!name.isValid())
            throw EDatabaseError(QStringLiteral("Период с кодом %1 не найден").arg(period));
        s.PeriodName = name.toString();

        // The organisations below the root.
        QSet<int> below;
        {
            // Depth 0 is the root itself, which the outer query leaves out. The limit of 64 ends
            // the recursion even if the HIGHER links form a loop, and the set absorbs
            // organisations reached more than once.
            fb::Statement st(tr, QStringLiteral(
                "WITH RECURSIVE T (ID, DEPTH) AS (SELECT COMPID, 0 FROM COMPANY WHERE COMPID = ? "
                "  UNION ALL SELECT C.COMPID, T.DEPTH + 1 FROM COMPANY C JOIN T ON C.HIGHER = T.ID WHERE T.DEPTH < 64) "
                "SELECT ID FROM T WHERE DEPTH > 0"));
            st.setParam(0, root);
            st.execute();
            while (st.fetch())
                below.insert(st.value(0).toInt());
            st.close();
        }
        // The key depends on the template alone, so template 7 uses -70 whatever the row or
        // period. It must be tested before RowDetail fills the table.
        RequireFreeKey(tr, -10 * report);
        const TWorkRows detail = ReportOps::RowDetail(dm, report, period, row);
        s.LeftOut = detail.LeftOut;
        QList<TBranchShare> shares;
        {
            // In these detail rows the "ROW" column holds an organisation's code, not a template
            // row.
            fb::Statement rows(tr, QStringLiteral("SELECT \"ROW\", %1 FROM REPBUFFER WHERE DATAID = ? ORDER BY ROWNUM")
                                       .arg(ColumnName(column)));
            rows.setParam(0, detail.DataID);
            rows.execute();
            while (rows.fetch()) {
                const int compId = rows.value(0).toInt();
                // RowDetail is not told the root, so organisations outside its subtree have to be
                // dropped here, before the total is formed.
                if (below.contains(compId))
                    shares << TBranchShare{compId, QString(), rows.value(1), 0};
            }
            rows.close();
        }
        ReportOps::EraseWorkRows(*dm.Vesk, detail.DataID);
        // The total has to be complete before any share is computed, hence the two passes. An
        // empty value adds nothing but keeps its branch in the list.
        for (TBranchShare &b : shares) {
            b.Name = OrganisationName(tr, b.CompId);
            s.Total += b.Value.isNull() ? 0 : b.Value.toDouble();
        }
        // Values 30, 10 and empty total 40 and give shares 0.75, 0.25 and 0. With mixed signs a
        // share can leave the range 0 to 1: 30 and -10 give 1.5 and -0.5. A total of 0 gives 0
        // throughout instead of a division by zero.
        for (TBranchShare &b : shares)
            b.Share = s.Total != 0 && !b.Value.isNull() ? b.Value.toDouble() / s.Total : 0;
        s.Branches = shares;
        return s;
    });
}

TFigureChoices ReadFigureChoices(const std::shared_ptr<fb::Attachment> &attachment, int report, int period)
{
    if (!attachment)
        throw EDatabaseError(QStringLiteral("Нет соединения с базой данных"));
    fb::Transaction tr(attachment, {fb::Isolation::Snapshot, true});
    TFigureChoices c;
    // These wide limits stay in force when the period is not found, so the date filters below then
    // let through practically every row and column.
    QDate d1 = QDate(1900, 1, 1), d2 = QDate(9999, 12, 31);
    {
        fb::Statement st(tr, QStringLiteral("SELECT REPDATE1, REPDATE2 FROM PERIOD WHERE PERID = ?"));
        st.setParam(0, period);
        st.execute();
        if (st.fetch()) {
            d1 = st.value(0).toDate();
            d2 = st.value(1).toDate();
        }
        st.close();
    }
    // An unknown template gives no value, which converts to 0 and becomes a width of 1.
    const int digits = std::clamp(
        Scalar(tr, QStringLiteral("SELECT ROWNUMSIZE FROM REPORT WHERE REPID = ?"), {report}).toInt(), 1, 9);
    // Runs a query and lets `make` turn the current record into a choice. The loop does the
    // fetching, so `make` must do no more than read values.
    const auto read = [&tr](const QString &sql, const QVariantList &params, const auto &make) {
        QList<TFigureChoice> list;
        fb::Statement st(tr, sql);
        for (int i = 0; i < params.size(); ++i)
            st.setParam(i, params.at(i));
        st.execute();
        while (st.fetch())
            list << make(st);
        st.close();
        return list;
    };
    // Two intervals overlap when each starts no later than the other ends, so the period's end is
    // bound first and its start second. For January to March, a row valid from 1 February with no
    // end date is listed, and one that ended on 31 December is not.
    c.Rows = read(QStringLiteral("SELECT ROW_ID, ROWNUM, NAME FROM \"ROW\" WHERE REPORT = ? AND DATE1 <= ? "
                                 "AND (DATE2 IS NULL OR DATE2 >= ?) ORDER BY ROWNUM"),
                  {report, d2, d1}, [digits](fb::Statement &st) {
                      return TFigureChoice{st.value(0).toInt(),
                                           NumNameText(QStringLiteral("%1").arg(st.value(1).toInt(), digits, 10, QLatin1Char('0')),
                                                       st.value(2)).toString()};
                  });
    // A later record of the same number gives the title.
    QList<TFigureChoice> columns = read(
        QStringLiteral("SELECT COLNUM, TITLE FROM \"COLUMN\" WHERE REPORT = ? AND DATE1 <= ? "
                       "AND (DATE2 IS NULL OR DATE2 >= ?) ORDER BY COLNUM, DATE1"),
        {report, d2, d1}, [](fb::Statement &st) {
            return TFigureChoice{st.value(0).toInt(),
                                 QStringLiteral("%1. %2").arg(st.value(0).toInt()).arg(st.value(1).toString())};
        });
    // The order by COLNUM and then DATE1 puts records of one column side by side, so comparing
    // with the last entry is enough to find a repeat, and the later start replaces the earlier.
    // Numbers outside 1 to 25 are dropped because FigureTexts would refuse them.
    for (const TFigureChoice &col : columns) {
        if (col.Key < 1 || col.Key > 25)
            continue;
        if (!c.Columns.isEmpty() && c.Columns.last().Key == col.Key)
            c.Columns.last() = col;
        else
            c.Columns << col;
    }
    // Collected before the organisations are read, so that they can be filtered in one pass. The
    // rights level travels in the Text field, where an empty one converts to 0 and counts as
    // unreadable.
    QSet<int> unreadable;
    for (const TFigureChoice &r : read(QStringLiteral("SELECT COMPID, RIGHTLEVEL FROM RP_MYRIGHTS"), {},
                                       [](fb::Statement &st) { return TFigureChoice{st.value(0).toInt(), st.value(1).toString()}; }))
        if (r.Text.toInt() < 1)
            unreadable.insert(r.Key);
    for (const TFigureChoice &o : read(QStringLiteral("SELECT COMPID, NAME, FORM FROM COMPANY ORDER BY NAME, COMPID"), {},
                                       [](fb::Statement &st) {
                                           return TFigureChoice{st.value(0).toInt(),
                                                                ForLookupText(st.value(1), st.value(2)).toString()};
                                       }))
        if (!unreadable.contains(o.Key))
            c.Organisations << o;
    // The latest end comes first and, among equal ends, the latest start: December stands before
    // the fourth quarter, and that before the whole year.
    c.Periods = read(QStringLiteral("SELECT PERID, NAME FROM PERIOD ORDER BY REPDATE2 DESC, REPDATE1 DESC, PERID"), {},
                     [](fb::Statement &st) { return TFigureChoice{st.value(0).toInt(), st.value(1).toString()}; });
    tr.commit();
    return c;
}
