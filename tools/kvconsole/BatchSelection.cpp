/*
 * Connects a batch command to its reporting database and turns --period, --report and --branch
 * into the register entries it works on. The selection is made in two stages: the constructor
 * checks the form of the options without a database, then Resolve looks them up through an open
 * session and stores the keys found. Entries builds its query from those keys, so Resolve must run
 * first; without it a given period or report code would not narrow the result. Wrong options end
 * in UsageProblem, and a database of another kind in EDatabaseError.
 */
#include "BatchSelection.h"

#include "components/db/FbClient.h"
#include "model/DbSchema.h"
#include "model/RecordTexts.h"
#include "model/UserRights.h"

TBatchSession::TBatchSession(const TConsoleOptions &o, const QString &command)
{
    const fb::ConnectParams params = AliasParams(o, command);
    m_dm = std::make_unique<TDM1>();
    TDatabase *db = m_dm->Vesk;
    db->SetParams({QStringLiteral("SERVER NAME=") + params.database, QStringLiteral("USER NAME=") + params.user,
                   QStringLiteral("PASSWORD=") + params.password});
    db->Open();
    const TDbVersion v = TDbSchema::ReadVersion(db->Attachment());
    // The check runs on the open connection, before the session reaches its caller. A throw here
    // leaves no session object, and m_dm, already constructed, is released with the data module.
    if (v.DbCode.compare(QLatin1String("vesk"), Qt::CaseInsensitive) != 0)
        throw EDatabaseError(QStringLiteral("База данных %1 не является базой отчетности (тип %2)")
                                 .arg(params.database, v.DbCode));
}

TBatchSession::~TBatchSession() = default;

TBatchSelection::TBatchSelection(const TConsoleOptions &o, bool periodRequired)
{
    if (periodRequired && !o.Has(QStringLiteral("period")))
        throw UsageProblem{QStringLiteral("не задан период (--period)")};
    m_periodArg = o.Value(QStringLiteral("period")).trimmed();
    // A period given but blank is refused and not treated as absent. Taken as absent, it would
    // drop the filter and widen the batch to every period.
    if (o.Has(QStringLiteral("period")) && m_periodArg.isEmpty())
        throw UsageProblem{QStringLiteral("пустой период (--period)")};
    ReportCode = o.Value(QStringLiteral("report")).trimmed();
    if (o.Has(QStringLiteral("report")) && ReportCode.isEmpty())
        throw UsageProblem{QStringLiteral("пустой код отчета (--report)")};
    if (o.Has(QStringLiteral("branch"))) {
        m_branchArg = o.Value(QStringLiteral("branch")).trimmed();
        bool ok = false;
        // Text such as "12a" fails the conversion. Whether the organisation exists is checked
        // later, in Resolve.
        const int id = m_branchArg.toInt(&ok);
        if (!ok)
            throw UsageProblem{QStringLiteral("код организации (--branch) должен быть числом: %1").arg(m_branchArg)};
        Branch = id;
    }
}

namespace {

// Runs in the caller's transaction, so several lookups made through it share one snapshot.
QList<QVariantList> Rows(fb::Transaction &tr, const QString &sql, const QVariantList &params)
{
    fb::Statement st(tr, sql);
    for (int i = 0; i < params.size(); ++i)
        st.setParam(i, params.at(i));
    st.execute();
    QList<QVariantList> rows;
    while (st.fetch()) {
        QVariantList row;
        for (int i = 0; i < st.columnCount(); ++i)
            row << st.value(i);
        rows << row;
    }
    st.close();
    return rows;
}

} // namespace

void TBatchSelection::Resolve(TBatchSession &session)
{
    fb::Transaction tr(session.Attachment(), {fb::Isolation::Snapshot, true});
    if (!m_periodArg.isEmpty()) {
        QList<QVariantList> found;
        bool isKey = false;
        const int key = m_periodArg.toInt(&isKey);
        // A number is tried as a key first and as a name second, so "2025" still finds a period of
        // that name when no PERID is 2025.
        if (isKey)
            found = Rows(tr, QStringLiteral("SELECT PERID, NAME1 FROM PERIOD WHERE PERID = ?"), {key});
        if (found.isEmpty())
            found = Rows(tr, QStringLiteral("SELECT PERID, NAME1 FROM PERIOD WHERE NAME = ? OR NAME1 = ?"),
                         {m_periodArg, m_periodArg});
        if (found.isEmpty())
            throw UsageProblem{QStringLiteral("период не найден: %1").arg(m_periodArg)};
        // NAME and NAME1 are both searched, so one text can match several periods. Choosing one
        // silently could process the wrong one; the key settles it.
        if (found.size() > 1)
            throw UsageProblem{QStringLiteral("периодов с названием \"%1\" несколько; задайте ключ периода").arg(m_periodArg)};
        Period = found.first().at(0).toInt();
        PeriodText = found.first().at(1).toString();
    }
    if (!ReportCode.isEmpty()) {
        // One code may belong to several template versions, and all of them are kept. Clearing
        // first lets Resolve run again without doubling the list.
        Reports.clear();
        for (const QVariantList &row : Rows(tr, QStringLiteral("SELECT REPID FROM REPORT WHERE REPCODE = ? ORDER BY DATE1"), {ReportCode}))
            Reports << row.at(0).toInt();
        if (Reports.isEmpty())
            throw UsageProblem{QStringLiteral("отчет с кодом %1 не найден").arg(ReportCode)};
    }
    if (Branch && Rows(tr, QStringLiteral("SELECT COMPID FROM COMPANY WHERE COMPID = ?"), {*Branch}).isEmpty())
        throw UsageProblem{QStringLiteral("организация с кодом %1 не найдена").arg(*Branch)};
    tr.commit();
}

QList<TBatchEntry> TBatchSelection::Entries(TBatchSession &session, int *leftOut) const
{
    // The server refuses what the user's rights do not allow; entries he may not read are
    // left out here, counted, so the others are processed (a branch's user runs the batch
    // over the whole period and gets his own reports).
    TUserRights rights;
    rights.Load(&session.Database());
    if (leftOut)
        *leftOut = 0;
    // The constant condition lets each filter be appended with AND, whichever are set. The
    // parameters are added in the same order as their marks: period 5 with reports 3 and 8 gives
    // "L.PERIOD = ? AND L.REPORT IN (?,?)" and the values 5, 3, 8.
    QString sql = QStringLiteral(
        "SELECT L.DATAID, L.BRANCH, L.REPORT, L.PERIOD, L.STATUS, C.NAME, C.FORM, R.REPCODE, R.NAME, "
        "P.NAME1, R.FLOATNUMROWS, L.UNIT "
        "FROM REPORTLIST L JOIN COMPANY C ON C.COMPID = L.BRANCH JOIN REPORT R ON R.REPID = L.REPORT "
        "JOIN PERIOD P ON P.PERID = L.PERIOD WHERE 1 = 1");
    QVariantList params;
    if (Period) {
        sql += QStringLiteral(" AND L.PERIOD = ?");
        params << *Period;
    }
    if (Branch) {
        sql += QStringLiteral(" AND L.BRANCH = ?");
        params << *Branch;
    }
    if (!Reports.isEmpty()) {
        QStringList marks;
        for (int id : Reports) {
            marks << QStringLiteral("?");
            params << id;
        }
        sql += QStringLiteral(" AND L.REPORT IN (%1)").arg(marks.join(QLatin1Char(',')));
    }
    // DATAID comes last to keep the order fixed when name and code are equal.
    sql += QStringLiteral(" ORDER BY C.NAME, R.REPCODE, L.DATAID");

    fb::Transaction tr(session.Attachment(), {fb::Isolation::Snapshot, true});
    QList<TBatchEntry> entries;
    for (const QVariantList &row : Rows(tr, sql, params)) {
        TBatchEntry e;
        // The columns are read by position, so a change to the SELECT list must be matched here.
        e.DataID = row.at(0).toInt();
        e.Branch = row.at(1).toInt();
        e.Report = row.at(2).toInt();
        e.Period = row.at(3).toInt();
        e.Status = row.at(4).toString();
        e.BranchName = ForLookupText(row.at(5), row.at(6)).toString();
        e.ReportCode = row.at(7).toString();
        e.TemplateName = row.at(8).toString();
        e.ReportName = CodeNameText(row.at(7), row.at(8)).toString();
        e.PeriodName = row.at(9).toString();
        e.FloatRows = row.at(10).toString() == QLatin1String("1");
        e.Unit = row.at(11);
        if (rights.LevelOf(e.Branch) < TUserRights::Read) {
            if (leftOut)
                ++*leftOut;
            continue;
        }
        entries << e;
    }
    tr.commit();
    return entries;
}
