/*
 * Builds a grid of organisations by templates for one period from the database, then counts,
 * filters and words its cells. ReadFilingMatrix does the main reading: the period, the
 * organisation tree with the user's rights, the templates, then the entries, with later steps
 * relying on what earlier ones stored. Cells lie row by row in one flat list, so Organisations,
 * Templates and Cells must change together. A cell's state is worked out on demand from its entry
 * number and status code, and the totals and the problem filter build on that. The smaller readers
 * supply periods and template groups to choose from.
 */
#include "model/FilingMatrix.h"

#include "components/db/DBErrors.h"
#include "components/db/FbClient.h"
#include "model/RecordTexts.h"

#include <QDate>
#include <QHash>
#include <QSet>

#include <algorithm>

// Only the first character decides, and case matters: "E" and "E1" both give Errors, while "e"
// gives Other. Missing is never returned here, because it means there is no entry at all.
TFilingState FilingStateOfStatus(const QString &status)
{
    // at(0) needs at least one character, so an entry with a null or empty status leaves here as
    // Other.
    if (status.isEmpty())
        return TFilingState::Other;
    switch (status.at(0).unicode()) {
    case u'0':
        return TFilingState::Empty;
    case u'N':
        return TFilingState::New;
    case u'U':
        return TFilingState::Changed;
    case u'C':
        return TFilingState::ConditionsChanged;
    case u'E':
        return TFilingState::Errors;
    case u'1':
        return TFilingState::Ok;
    default:
        return TFilingState::Other;
    }
}

QString FilingStateText(TFilingState state)
{
    // Missing has no status code, so its text is written here; the other named states go back
    // through their code to ReportStatusText. Other can stand for many codes and drops out of the
    // switch to the question mark.
    switch (state) {
    case TFilingState::Missing:
        return QStringLiteral("нет отчета");
    case TFilingState::Empty:
        return ReportStatusText(QStringLiteral("0"));
    case TFilingState::New:
        return ReportStatusText(QStringLiteral("N"));
    case TFilingState::Changed:
        return ReportStatusText(QStringLiteral("U"));
    case TFilingState::ConditionsChanged:
        return ReportStatusText(QStringLiteral("C"));
    case TFilingState::Errors:
        return ReportStatusText(QStringLiteral("E"));
    case TFilingState::Ok:
        return ReportStatusText(QStringLiteral("1"));
    case TFilingState::Other:
        break;
    }
    return QStringLiteral("?");
}

// Empty, New, Ok and Other do not count, so ProblemsOnly drops an organisation that has only such
// cells.
bool IsFilingProblem(TFilingState state)
{
    return state == TFilingState::Missing || state == TFilingState::Errors
        || state == TFilingState::ConditionsChanged || state == TFilingState::Changed;
}

TFilingTotals TFilingMatrix::RowTotals(int organisation) const
{
    // The braces set the counters to zero, and a state's enum value is its index, so
    // FilingStateCount must grow with TFilingState. The counters of one row add up to the number
    // of templates.
    TFilingTotals t{};
    for (int c = 0; c < Templates.size(); ++c)
        ++t[size_t(Cell(organisation, c).State())];
    return t;
}

TFilingTotals TFilingMatrix::ColumnTotals(int templ) const
{
    TFilingTotals t{};
    for (int r = 0; r < Organisations.size(); ++r)
        ++t[size_t(Cell(r, templ).State())];
    return t;
}

TFilingTotals TFilingMatrix::Totals() const
{
    TFilingTotals t{};
    for (const TFilingCell &cell : Cells)
        ++t[size_t(cell.State())];
    return t;
}

TFilingMatrix TFilingMatrix::ProblemsOnly() const
{
    // The copy keeps the period, the templates and LeftOut; rows are rebuilt from this object's
    // cells, not from the emptied copy. Depth is kept as it was, so a branch can remain without
    // the organisation above it.
    TFilingMatrix m = *this;
    m.Organisations.clear();
    m.Cells.clear();
    const int width = int(Templates.size());
    for (int r = 0; r < Organisations.size(); ++r) {
        bool problem = false;
        // The search stops at the first problem, but the whole row is copied afterwards, because
        // Cell() counts on full rows of the same width.
        for (int c = 0; c < width && !problem; ++c)
            problem = IsFilingProblem(Cell(r, c).State());
        if (!problem)
            continue;
        m.Organisations << Organisations.at(r);
        for (int c = 0; c < width; ++c)
            m.Cells << Cell(r, c);
    }
    return m;
}

QString TFilingMatrix::LeftOutText() const
{
    if (LeftOut <= 0)
        return {};
    return QStringLiteral("Не показаны организации, на которые у вас нет права чтения: %1.").arg(LeftOut);
}

namespace {

struct CompanyRow
{
    QString Name;
    QVariant Higher;
};

} // namespace

QList<TFilingPeriod> ReadFilingPeriods(const std::shared_ptr<fb::Attachment> &attachment)
{
    if (!attachment)
        throw EDatabaseError(QStringLiteral("Нет соединения с базой данных"));
    fb::Transaction tr(attachment, {fb::Isolation::Snapshot, true});
    // PERID settles the order of periods with equal dates, so the list comes out the same each
    // time.
    fb::Statement st(tr, QStringLiteral("SELECT PERID, NAME FROM PERIOD ORDER BY REPDATE2 DESC, REPDATE1 DESC, PERID"));
    st.execute();
    QList<TFilingPeriod> periods;
    while (st.fetch())
        periods << TFilingPeriod{st.value(0).toInt(), st.value(1).toString()};
    st.close();
    tr.commit();
    return periods;
}

QList<TTemplateGroup> ReadTemplateGroups(const std::shared_ptr<fb::Attachment> &attachment)
{
    if (!attachment)
        throw EDatabaseError(QStringLiteral("Нет соединения с базой данных"));
    fb::Transaction tr(attachment, {fb::Isolation::Snapshot, true});
    fb::Statement st(tr, QStringLiteral("SELECT GROUPID, NAME FROM REPGROUP ORDER BY NAME, GROUPID"));
    st.execute();
    QList<TTemplateGroup> groups;
    while (st.fetch())
        groups << TTemplateGroup{st.value(0).toInt(), st.value(1).toString().trimmed()};
    st.close();
    tr.commit();
    return groups;
}

TTemplateGroup FindTemplateGroup(const std::shared_ptr<fb::Attachment> &attachment, const QString &name)
{
    const QList<TTemplateGroup> groups = ReadTemplateGroups(attachment);
    QStringList names;
    // Groups arrive by name, then GROUPID, so the first match wins when names differ only in case.
    // The names passed over are gathered for the refusal text.
    for (const TTemplateGroup &g : groups) {
        if (g.Name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return g;
        names << QStringLiteral("\"%1\"").arg(g.Name);
    }
    throw EDatabaseError(groups.isEmpty()
                             ? QStringLiteral("Группа шаблонов \"%1\" не найдена: в базе данных групп шаблонов нет")
                                   .arg(name.trimmed())
                             : QStringLiteral("Группа шаблонов \"%1\" не найдена. Есть группы: %2")
                                   .arg(name.trimmed(), names.join(QStringLiteral(", "))));
}

TFilingMatrix ReadFilingMatrix(const std::shared_ptr<fb::Attachment> &attachment, const TFilingRequest &request)
{
    if (!attachment)
        throw EDatabaseError(QStringLiteral("Нет соединения с базой данных"));
    TFilingMatrix m;
    m.Period = request.Period;
    // One instant for the tree, the rights, the templates and the entries.
    fb::Transaction tr(attachment, {fb::Isolation::Snapshot, true});

    QDate date1, date2;
    QString onDay;
    {
        // An unknown period is refused before anything else is read. Its dates and ONDAY value
        // select the templates further down.
        fb::Statement st(tr, QStringLiteral("SELECT NAME, NAME1, REPDATE1, REPDATE2, ONDAY FROM PERIOD WHERE PERID = ?"));
        st.setParam(0, request.Period);
        st.execute();
        if (!st.fetch())
            throw EDatabaseError(QStringLiteral("Период с кодом %1 не найден").arg(request.Period));
        m.PeriodName = st.value(0).toString();
        m.PeriodHeading = st.value(1).toString();
        date1 = st.value(2).toDate();
        date2 = st.value(3).toDate();
        onDay = st.value(4).toString();
        st.close();
    }

    QHash<int, CompanyRow> companies;
    QHash<int, QList<int>> children;
    {
        fb::Statement st(tr, QStringLiteral("SELECT COMPID, HIGHER, NAME, FORM FROM COMPANY"));
        st.execute();
        while (st.fetch()) {
            const int id = st.value(0).toInt();
            CompanyRow row{ForLookupText(st.value(2), st.value(3)).toString(), st.value(1)};
            // A null HIGHER would turn into 0 and file the organisation under that id, so it is
            // kept out of children.
            if (!row.Higher.isNull())
                children[row.Higher.toInt()] << id;
            companies.insert(id, row);
        }
        st.close();
    }
    if (!request.Subtree.isNull()) {
        m.Root = request.Subtree.toInt();
        if (!companies.contains(m.Root))
            throw EDatabaseError(QStringLiteral("Организация с кодом %1 не найдена").arg(m.Root));
    } else {
        fb::Statement st(tr, QStringLiteral("SELECT FIRST 1 OWNER FROM CONFIG"));
        st.execute();
        const QVariant owner = st.fetch() ? st.value(0) : QVariant();
        st.close();
        if (owner.isNull() || !companies.contains(owner.toInt()))
            throw EDatabaseError(QStringLiteral("В базе данных не задана головная организация"));
        m.Root = owner.toInt();
    }

    // The user's rights as the server gives them; unbound users read everything.
    QSet<int> unreadable;
    {
        fb::Statement st(tr, QStringLiteral("SELECT COMPID, RIGHTLEVEL FROM RP_MYRIGHTS"));
        st.execute();
        // A null level reads as 0 and bars the organisation too; one without a row here stays
        // readable.
        while (st.fetch())
            if (st.value(1).toInt() < 1)
                unreadable.insert(st.value(0).toInt());
        st.close();
    }

    // The tree, each organisation before its branches, branches by name; a cycle in HIGHER
    // (which the dictionaries program refuses) cannot loop here.
    QSet<int> seen;
    struct Pending { int Id; int Depth; };
    QList<Pending> stack{{m.Root, 0}};
    while (!stack.isEmpty()) {
        const Pending p = stack.takeLast();
        if (seen.contains(p.Id))
            continue;
        seen.insert(p.Id);
        int depth = p.Depth;
        // An unreadable organisation gets no row, but the walk goes on below it. Its branches take
        // over its depth: below an unreadable one at depth 1 they stand at 1, not 2.
        if (unreadable.contains(p.Id)) {
            ++m.LeftOut;
        } else {
            m.Organisations << TFilingOrganisation{p.Id, p.Depth, companies.value(p.Id).Name};
            ++depth;
        }
        QList<int> below = children.value(p.Id);
        // With branches A, B and C the stack receives C, B, A, so A is taken first and its own
        // branches are pushed above B; the whole subtree of A is therefore listed before B. Equal
        // names go by the lower id first.
        std::sort(below.begin(), below.end(), [&companies](int a, int b) {
            const int byName = QString::localeAwareCompare(companies.value(a).Name, companies.value(b).Name);
            return byName != 0 ? byName > 0 : a > b; // reversed: the stack takes the last first
        });
        for (int id : below)
            stack << Pending{id, depth};
    }

    if (!request.Group.isNull()) {
        fb::Statement st(tr, QStringLiteral("SELECT NAME FROM REPGROUP WHERE GROUPID = ?"));
        st.setParam(0, request.Group);
        st.execute();
        if (!st.fetch())
            throw EDatabaseError(QStringLiteral("Группа шаблонов с кодом %1 не найдена").arg(request.Group.toString()));
        m.GroupName = st.value(0).toString().trimmed();
        st.close();
    }

    QList<TFilingTemplate> templates;
    {
        // A template's validity only has to overlap the period, hence the last day is compared
        // with DATE1 and the first day with DATE2: for 1 January to 31 March, one starting on 15
        // March is included. IS DISTINCT FROM lets a null flag count as not set. The group
        // condition also applies to templates that are included only because they have an entry.
        fb::Statement st(tr, QStringLiteral(
            "SELECT R.REPID, R.REPCODE, R.NAME FROM REPORT R "
            "WHERE ((R.ISPARENT IS DISTINCT FROM '1' AND R.READONLY IS DISTINCT FROM '1' AND R.ONDAY = ? "
            "        AND R.DATE1 <= ? AND (R.DATE2 IS NULL OR R.DATE2 >= ?)) "
            "    OR EXISTS (SELECT 1 FROM REPORTLIST L WHERE L.REPORT = R.REPID AND L.PERIOD = ?)) "
            "  AND (CAST(? AS INTEGER) IS NULL OR R.REPGROUP = ?) "
            "ORDER BY R.REPCODE, R.NAME, R.DATE1"));
        st.setParam(0, onDay);
        st.setParam(1, date2);
        st.setParam(2, date1);
        st.setParam(3, request.Period);
        // The group is bound twice, once for the null test that switches the filter off and once
        // for the comparison.
        st.setParam(4, request.Group);
        st.setParam(5, request.Group);
        st.execute();
        while (st.fetch()) {
            TFilingTemplate t;
            t.RepId = st.value(0).toInt();
            t.Code = st.value(1).toString();
            t.Name = st.value(2).toString();
            t.CodeName = CodeNameText(st.value(1), st.value(2)).toString();
            templates << t;
        }
        st.close();
    }
    if (request.Reports.isEmpty()) {
        m.Templates = templates;
    } else {
        // The search runs over the list already narrowed by period and group, so a template from
        // outside the requested group is refused as well.
        for (int id : request.Reports) {
            const auto it = std::find_if(templates.cbegin(), templates.cend(),
                                         [id](const TFilingTemplate &t) { return t.RepId == id; });
            if (it == templates.cend())
                throw EDatabaseError(QStringLiteral("Шаблон с кодом %1 не принимает отчетов за период %2")
                                         .arg(id)
                                         .arg(m.PeriodName));
            m.Templates << *it;
        }
    }

    QHash<int, int> rowOf;
    for (int r = 0; r < m.Organisations.size(); ++r)
        rowOf.insert(m.Organisations.at(r).CompId, r);
    QHash<int, int> columnOf;
    for (int c = 0; c < m.Templates.size(); ++c)
        columnOf.insert(m.Templates.at(c).RepId, c);
    const int width = int(m.Templates.size());
    // New cells have DataId 0 and so read as Missing; only the entries found below need to be
    // written.
    m.Cells.resize(m.Organisations.size() * width);
    {
        fb::Statement st(tr, QStringLiteral("SELECT DATAID, BRANCH, REPORT, STATUS FROM REPORTLIST WHERE PERIOD = ?"));
        st.setParam(0, request.Period);
        st.execute();
        while (st.fetch()) {
            const auto row = rowOf.constFind(st.value(1).toInt());
            const auto column = columnOf.constFind(st.value(2).toInt());
            // The query returns the period's entries for all organisations and templates, so those
            // without a row or column in this matrix are passed over.
            if (row == rowOf.cend() || column == columnOf.cend())
                continue;
            // With 3 templates, row 2 and column 1 give index 2 * 3 + 1 = 7, the same layout that
            // Cell() reads.
            TFilingCell &cell = m.Cells[*row * width + *column];
            cell.DataId = st.value(0).toInt();
            cell.Status = st.value(3).toString();
        }
        st.close();
    }
    tr.commit();
    return m;
}
