#include "model/FigureDynamics.h"

#include "components/db/DBErrors.h"
#include "components/db/FbClient.h"
#include "model/RecordTexts.h"
#include "model/rPeriod.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

QVariant Scalar(fb::Transaction &tr, const QString &sql, const QVariantList &params)
{
    fb::Statement st(tr, sql);
    for (int i = 0; i < params.size(); ++i)
        st.setParam(i, params.at(i));
    st.execute();
    QVariant value;
    if (st.kind() == fb::Statement::Kind::ExecProcedure) {
        value = st.columnCount() > 0 ? st.value(0) : QVariant();
    } else if (st.fetch()) {
        value = st.value(0);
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
    QString TemplateName, RowName, ColumnTitle, Format;
};

TFigureTexts FigureTexts(fb::Transaction &tr, int report, int row, int column)
{
    if (column < 1 || column > 25)
        throw EDatabaseError(QStringLiteral("Номер графы должен быть от 1 до 25: %1").arg(column));
    TFigureTexts t;
    int digits = 3;
    {
        fb::Statement st(tr, QStringLiteral("SELECT REPCODE, NAME, ROWNUMSIZE FROM REPORT WHERE REPID = ?"));
        st.setParam(0, report);
        st.execute();
        if (!st.fetch())
            throw EDatabaseError(QStringLiteral("Шаблон с кодом %1 не найден").arg(report));
        t.TemplateName = CodeNameText(st.value(0), st.value(1)).toString();
        digits = std::clamp(st.value(2).toInt(), 1, 9);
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
    if (Scalar(tr, QStringLiteral("SELECT COUNT(*) FROM REPBUFFER WHERE DATAID = ?"), {dataId}).toInt() > 0)
        throw EDatabaseError(QStringLiteral("Рабочая таблица уже занята сводным отчетом или расшифровкой этого "
                                            "шаблона. Закройте окно с ними и повторите."));
}

void Erase(fb::Transaction &tr, int dataId)
{
    fb::Statement st(tr, QStringLiteral("DELETE FROM REPBUFFER WHERE DATAID = ?"));
    st.setParam(0, dataId);
    st.execute();
}

QString ColumnName(int column)
{
    return QStringLiteral("COL%1").arg(column); // 1..25, checked by FigureTexts
}

} // namespace

TDynamicsSeries ReadFigureDynamics(const std::shared_ptr<fb::Attachment> &attachment, const TDynamicsRequest &request)
{
    if (!attachment)
        throw EDatabaseError(QStringLiteral("Нет соединения с базой данных"));
    if (request.Count < 1 || request.Count > 240)
        throw EDatabaseError(QStringLiteral("Число периодов должно быть от 1 до 240: %1").arg(request.Count));
    // The work-table rows are this connection's own; nothing stored is written.
    fb::Transaction tr(attachment, {fb::Isolation::Snapshot, true});
    TDynamicsSeries s;
    const TFigureTexts texts = FigureTexts(tr, request.Report, request.Row, request.Column);
    s.TemplateName = texts.TemplateName;
    s.RowName = texts.RowName;
    s.ColumnTitle = texts.ColumnTitle;
    s.Format = texts.Format;

    // The periods: the last one and the earlier ones of the same kind, as the database has them.
    QDate lastFirst;
    {
        fb::Statement st(tr, QStringLiteral("SELECT REPDATE1, REPDATE2 FROM PERIOD WHERE PERID = ?"));
        st.setParam(0, request.LastPeriod);
        st.execute();
        if (!st.fetch())
            throw EDatabaseError(QStringLiteral("Период с кодом %1 не найден").arg(request.LastPeriod));
        TrPeriod last(st.value(0).toDate(), st.value(1).toDate());
        st.close();
        lastFirst = last.Date1;
        const int kind = request.Kind >= 0 ? request.Kind : last.PeriodKind();
        if (kind > TrPeriod::pkMonth)
            throw EDatabaseError(QStringLiteral("Динамика строится по годам, полугодиям, кварталам или месяцам"));
        for (int k = request.Count - 1; k >= 0; --k) {
            TrPeriod p;
            p.SetPeriod(kind, -k, lastFirst);
            TDynamicsPoint point;
            point.Date1 = p.Date1;
            point.Date2 = p.Date2;
            point.PeriodName = p.PeriodName(false);
            s.Points << point;
        }
    }
    {
        QHash<QPair<QDate, QDate>, QPair<int, QString>> periods;
        fb::Statement st(tr, QStringLiteral("SELECT PERID, NAME, REPDATE1, REPDATE2 FROM PERIOD WHERE REPDATE1 >= ? "
                                            "AND REPDATE2 <= ? ORDER BY PERID"));
        st.setParam(0, s.Points.first().Date1);
        st.setParam(1, s.Points.last().Date2);
        st.execute();
        while (st.fetch()) {
            const QPair<QDate, QDate> key{st.value(2).toDate(), st.value(3).toDate()};
            if (!periods.contains(key))
                periods.insert(key, {st.value(0).toInt(), st.value(1).toString()});
        }
        st.close();
        for (TDynamicsPoint &p : s.Points) {
            const auto found = periods.constFind({p.Date1, p.Date2});
            if (found == periods.cend())
                continue;
            p.PerId = found->first;
            p.PeriodName = found->second;
        }
    }

    const QString col = ColumnName(request.Column);
    if (request.Scope == TDynamicsScope::Organisation) {
        s.Subject = OrganisationName(tr, request.Branch);
        const QVariant level = Scalar(tr, QStringLiteral("SELECT RIGHTLEVEL FROM RP_MYRIGHTS WHERE COMPID = ?"), {request.Branch});
        if (level.isValid() && level.toInt() < 1)
            throw EDatabaseError(QStringLiteral("Нет права чтения данных организации \"%1\"").arg(s.Subject));
        QHash<int, QVariant> values;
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
        for (TDynamicsPoint &p : s.Points)
            if (p.PerId != 0)
                p.Value = values.value(p.PerId);
        tr.commit();
        return s;
    }

    int dataId = 0;
    QString call;
    QVariantList fixed;
    if (request.Scope == TDynamicsScope::Subtree) {
        s.Subject = OrganisationName(tr, request.Branch) + QStringLiteral(" с филиалами");
        dataId = -request.Branch;
        call = QStringLiteral("EXECUTE PROCEDURE PARENTREPTOBUFFER(?, ?, ?)");
        fixed = {request.Branch, request.Report};
    } else {
        const QVariant owner = Scalar(tr, QStringLiteral("SELECT FIRST 1 OWNER FROM CONFIG"), {});
        if (owner.isNull() || !owner.isValid())
            throw EDatabaseError(QStringLiteral("В базе данных не задана головная организация"));
        const bool withOwner = request.Scope == TDynamicsScope::OwnerWithBranches;
        s.Subject = withOwner ? OrganisationName(tr, owner.toInt()) + QStringLiteral(" с филиалами")
                              : QStringLiteral("Филиалы организации %1").arg(OrganisationName(tr, owner.toInt()));
        dataId = -request.Report;
        call = QStringLiteral("EXECUTE PROCEDURE SUMREPTOBUFFER(?, ?, ?, ?)");
        fixed = {withOwner ? -1 : -2, owner, request.Report};
    }
    RequireFreeKey(tr, dataId);
    try {
        fb::Statement consolidate(tr, call);
        fb::Statement value(tr, QStringLiteral("SELECT %1 FROM REPBUFFER WHERE DATAID = ? AND \"ROW\" = ?").arg(col));
        for (TDynamicsPoint &p : s.Points) {
            if (p.PerId == 0)
                continue;
            QVariantList params = fixed;
            params << p.PerId;
            consolidate.clearParams();
            for (int i = 0; i < params.size(); ++i)
                consolidate.setParam(i, params.at(i));
            consolidate.execute();
            s.LeftOut = std::max(s.LeftOut, consolidate.value(0).toInt());
            value.setParam(0, dataId);
            value.setParam(1, request.Row);
            value.execute();
            if (value.fetch())
                p.Value = value.value(0);
            value.close();
        }
        Erase(tr, dataId);
    } catch (...) {
        try {
            Erase(tr, dataId);
        } catch (...) {
            // The first failure is the one reported; the rows go with the connection at worst.
        }
        throw;
    }
    tr.commit();
    return s;
}

TBranchShares ReadBranchShares(const std::shared_ptr<fb::Attachment> &attachment, int report, int row, int column,
                               int period, int root)
{
    if (!attachment)
        throw EDatabaseError(QStringLiteral("Нет соединения с базой данных"));
    fb::Transaction tr(attachment, {fb::Isolation::Snapshot, true});
    TBranchShares s;
    const TFigureTexts texts = FigureTexts(tr, report, row, column);
    s.TemplateName = texts.TemplateName;
    s.RowName = texts.RowName;
    s.ColumnTitle = texts.ColumnTitle;
    s.Format = texts.Format;
    s.Subject = OrganisationName(tr, root);
    const QVariant name = Scalar(tr, QStringLiteral("SELECT NAME FROM PERIOD WHERE PERID = ?"), {period});
    if (!name.isValid())
        throw EDatabaseError(QStringLiteral("Период с кодом %1 не найден").arg(period));
    s.PeriodName = name.toString();

    // The organisations below the root.
    QSet<int> below;
    {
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
    const int dataId = -10 * report;
    RequireFreeKey(tr, dataId);
    try {
        fb::Statement detail(tr, QStringLiteral("EXECUTE PROCEDURE REPROWTOBUFFER(?, ?, ?)"));
        detail.setParam(0, report);
        detail.setParam(1, period);
        detail.setParam(2, row);
        detail.execute();
        s.LeftOut = detail.value(0).toInt();
        fb::Statement rows(tr, QStringLiteral("SELECT \"ROW\", %1 FROM REPBUFFER WHERE DATAID = ? ORDER BY ROWNUM")
                                   .arg(ColumnName(column)));
        rows.setParam(0, dataId);
        rows.execute();
        QList<TBranchShare> shares;
        while (rows.fetch()) {
            const int compId = rows.value(0).toInt();
            if (!below.contains(compId))
                continue;
            shares << TBranchShare{compId, QString(), rows.value(1), 0};
        }
        rows.close();
        Erase(tr, dataId);
        for (TBranchShare &b : shares) {
            b.Name = OrganisationName(tr, b.CompId);
            s.Total += b.Value.isNull() ? 0 : b.Value.toDouble();
        }
        for (TBranchShare &b : shares)
            b.Share = s.Total != 0 && !b.Value.isNull() ? b.Value.toDouble() / s.Total : 0;
        s.Branches = shares;
    } catch (...) {
        try {
            Erase(tr, dataId);
        } catch (...) {
            // The first failure is the one reported.
        }
        throw;
    }
    tr.commit();
    return s;
}

TFigureChoices ReadFigureChoices(const std::shared_ptr<fb::Attachment> &attachment, int report, int period)
{
    if (!attachment)
        throw EDatabaseError(QStringLiteral("Нет соединения с базой данных"));
    fb::Transaction tr(attachment, {fb::Isolation::Snapshot, true});
    TFigureChoices c;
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
    const int digits = std::clamp(
        Scalar(tr, QStringLiteral("SELECT ROWNUMSIZE FROM REPORT WHERE REPID = ?"), {report}).toInt(), 1, 9);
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
    for (const TFigureChoice &col : columns) {
        if (col.Key < 1 || col.Key > 25)
            continue;
        if (!c.Columns.isEmpty() && c.Columns.last().Key == col.Key)
            c.Columns.last() = col;
        else
            c.Columns << col;
    }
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
    c.Periods = read(QStringLiteral("SELECT PERID, NAME FROM PERIOD ORDER BY REPDATE2 DESC, REPDATE1 DESC, PERID"), {},
                     [](fb::Statement &st) { return TFigureChoice{st.value(0).toInt(), st.value(1).toString()}; });
    tr.commit();
    return c;
}
