/*
 * Fills a database with a synthetic template and its reports, inserting parents before children
 * because each later insert needs the identifiers returned by the earlier ones. Generate collects
 * those identifiers in the returned set and in two parallel row lists, which first drive the total
 * conditions and then the figures. Prepared statements are reused inside the loops, with their
 * parameters set again for each record. The totals are computed here while the figures are
 * written, following the same grouping by ten that the conditions describe.
 */
#include "DataGenerator.h"

#include "components/db/DBErrors.h"
#include "components/db/FbClient.h"
#include "model/rPeriod.h"

#include <QDate>
#include <QStringList>

namespace {

// Counts decimal digits by repeated division: 250 becomes 25, then 2, giving 3. Any value below 10
// gives 1.
int digits(int n)
{
    int d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}

// Runs one statement and returns its first value: the first fetched row of a SELECT, or the
// RETURNING column of an insert. The result is an invalid QVariant when there is no row or no
// column, and toInt() turns that into 0.
QVariant scalar(fb::Transaction &tr, const QString &sql, const QVariantList &params = {})
{
    fb::Statement st(tr, sql);
    for (int i = 0; i < params.size(); ++i)
        st.setParam(i, params.at(i));
    st.execute();
    // A SELECT has to be fetched and its cursor closed, while a RETURNING value can be read
    // straight after execute().
    if (st.kind() == fb::Statement::Kind::Select) {
        const QVariant v = st.fetch() ? st.value(0) : QVariant();
        st.close();
        return v;
    }
    return st.columnCount() > 0 ? st.value(0) : QVariant();
}

// A figure that differs by entry, row and column, with two decimals.
double figure(int entry, int row, int column)
{
    // Unsigned arithmetic wraps on overflow, so large entry numbers are fine and the same
    // arguments give the same figure. For entry 1, row 0, column 0 the hash is 2654435761, its
    // remainder 435761 and the figure 4357.61. Results lie between 0.00 and 9999.99.
    const quint32 h = quint32(entry) * 2654435761u ^ quint32(row) * 40503u ^ quint32(column) * 97u;
    return double(h % 1000000u) / 100.0;
}

} // namespace

void TDataGenerator::Validate(const TGeneratorDef &def)
{
    // The limits also protect the arithmetic in Generate: 100000 organisations by 1200 periods
    // make 120000000 reports, which still fits the int total passed to OnProgress.
    if (def.Branches < 1 || def.Branches > 100000)
        throw EDatabaseError(QStringLiteral("Число организаций должно быть от 1 до 100000"));
    if (def.Periods < 1 || def.Periods > 1200)
        throw EDatabaseError(QStringLiteral("Число периодов должно быть от 1 до 1200"));
    if (def.Rows < 1 || def.Rows > 99999999)
        throw EDatabaseError(QStringLiteral("Число строк должно быть от 1 до 99999999"));
    if (def.Columns < 1 || def.Columns > 25)
        throw EDatabaseError(QStringLiteral("Число граф должно быть от 1 до 25"));
}

TGeneratedSet TDataGenerator::Generate(const std::shared_ptr<fb::Attachment> &attachment,
                                       const TGeneratorDef &def) const
{
    // Must stay ahead of the transaction and the inserts, since the loops below rely on positive
    // counts.
    Validate(def);
    TGeneratedSet set;
    fb::Transaction tr(attachment, fb::TransactionOptions{fb::Isolation::ReadCommitted, false, 5});

    // The owner: the database's own when it has one.
    const QVariant owner = scalar(tr, QStringLiteral("SELECT FIRST 1 OWNER FROM CONFIG"));
    // No row in CONFIG gives an invalid value and an empty OWNER gives a null one; both mean that
    // an owner has to be created.
    if (owner.isValid() && !owner.isNull()) {
        set.Owner = owner.toInt();
    } else {
        // The literal 1 is not taken as the key: the identifier used from here on is the one
        // RETURNING gives back. The other inserts with RETURNING follow the same pattern.
        set.Owner = scalar(tr, QStringLiteral("INSERT INTO COMPANY (COMPID, FORM, NAME) "
                                              "VALUES (1, 'АО', 'Головная организация') RETURNING COMPID"))
                        .toInt();
        // CONFIG may already have a row whose OWNER is null. Then it is updated, and a row is
        // inserted only into an empty table.
        if (scalar(tr, QStringLiteral("SELECT COUNT(*) FROM CONFIG")).toInt() == 0)
            scalar(tr, QStringLiteral("INSERT INTO CONFIG (OWNER) VALUES (?)"), {set.Owner});
        else
            scalar(tr, QStringLiteral("UPDATE CONFIG SET OWNER = ?"), {set.Owner});
    }

    // Each run makes a template and organisations of its own, told apart by the run number.
    const int run = scalar(tr, QStringLiteral("SELECT COUNT(*) FROM REPORT WHERE REPCODE STARTING WITH 'GEN-'"))
                        .toInt()
                    + 1;
    {
        // Prepared once and executed for each organisation. The name joins the run and the
        // sequence number, so the third organisation of run 2 ends in 2.3.
        fb::Statement ins(tr, QStringLiteral("INSERT INTO COMPANY (COMPID, FORM, NAME, HIGHER) "
                                             "VALUES (1, 'ООО', ?, ?) RETURNING COMPID"));
        for (int b = 1; b <= def.Branches; ++b) {
            ins.setParam(0, QStringLiteral("Филиал %1.%2").arg(run).arg(b));
            ins.setParam(1, set.Owner);
            ins.execute();
            set.Branches.append(ins.value(0).toInt());
        }
    }

    // Months from January 2024, an existing period of the same dates is reused.
    {
        fb::Statement find(tr, QStringLiteral("SELECT FIRST 1 PERID FROM PERIOD WHERE REPDATE1 = ? AND REPDATE2 = ?"));
        fb::Statement ins(tr, QStringLiteral("INSERT INTO PERIOD (PERID, ONDAY, NAME, NAME1, REPDATE1, REPDATE2) "
                                             "VALUES (1, '0', ?, ?, ?, ?) RETURNING PERID"));
        for (int m = 0; m < def.Periods; ++m) {
            const QDate first = QDate(2024, 1, 1).addMonths(m);
            // The last day is the day before the next month's first, which handles month lengths
            // and leap years: for m = 1 the period is 1 to 29 February 2024.
            const QDate last = first.addMonths(1).addDays(-1);
            find.setParam(0, first);
            find.setParam(1, last);
            find.execute();
            if (find.fetch()) {
                set.Periods.append(find.value(0).toInt());
                // Closes the cursor before the next pass executes the same statement again.
                find.close();
                continue;
            }
            const TrPeriod p(first, last);
            ins.setParam(0, p.PeriodName(false));
            ins.setParam(1, p.PeriodName(true));
            ins.setParam(2, first);
            ins.setParam(3, last);
            ins.execute();
            set.Periods.append(ins.value(0).toInt());
        }
    }

    // The template.
    const QDate valid(2020, 1, 1);
    // The template, its rows, columns and conditions all get the date 1 January 2020, which is
    // earlier than the first generated period. ROWNUMSIZE is the digit count of the highest row
    // number, for example 3 for 250 rows.
    set.Report = scalar(tr, QStringLiteral(
                                "INSERT INTO REPORT (REPID, REPCODE, NAME, ONDAY, INCREASING, ROWNUMSIZE, REPORT, "
                                "DATE1) VALUES (1, ?, ?, '0', '0', ?, NULL, ?) RETURNING REPID"),
                     {QStringLiteral("GEN-%1").arg(run),
                      QStringLiteral("Тестовая форма %1: %2 строк, %3 граф").arg(run).arg(def.Rows).arg(def.Columns),
                      qMin(9, digits(def.Rows)), valid})
                     .toInt();
    // Parallel lists: index i holds row number i + 1 in both, so they must be appended together
    // and in row order.
    QList<int> rowIds;
    QList<bool> isTotal;
    {
        fb::Statement ins(tr, QStringLiteral("INSERT INTO \"ROW\" (ROW_ID, REPORT, SUMMARY, ROWNUM, NAME, DATE1) "
                                             "VALUES (1, ?, ?, ?, ?, ?) RETURNING ROW_ID"));
        for (int r = 1; r <= def.Rows; ++r) {
            // Rows 10, 20, 30 and so on are totals. Row 20 is labelled 11-19, from r - 9 to r - 1.
            // Rows after the last multiple of ten belong to no total.
            const bool total = r % 10 == 0;
            ins.setParam(0, set.Report);
            ins.setParam(1, total ? QStringLiteral("1") : QStringLiteral("0"));
            ins.setParam(2, r);
            ins.setParam(3, total ? QStringLiteral("Итого по строкам %1-%2").arg(r - 9).arg(r - 1)
                                  : QStringLiteral("Показатель %1").arg(r));
            ins.setParam(4, valid);
            ins.execute();
            rowIds.append(ins.value(0).toInt());
            isTotal.append(total);
        }
    }
    {
        fb::Statement ins(tr, QStringLiteral("INSERT INTO \"COLUMN\" (COLID, REPORT, SUMMARY, COLNUM, TITLE, "
                                             "COPYMODE, DATE1) VALUES (1, ?, '0', ?, ?, '3', ?)"));
        // Column numbers start at 1 and match the COL1, COL2 and further fields that the data
        // insert names below.
        for (int c = 1; c <= def.Columns; ++c) {
            ins.setParam(0, set.Report);
            ins.setParam(1, c);
            ins.setParam(2, QStringLiteral("Графа %1").arg(c));
            ins.setParam(3, valid);
            ins.execute();
        }
    }
    {
        fb::Statement cond(tr, QStringLiteral("INSERT INTO REPCONDITION (RCONDID, MAINROW, CONDITION, CALCULATE, "
                                              "ENABLED, REPORT, DATE1) VALUES (1, ?, 'E', '1', '1', ?, ?) "
                                              "RETURNING RCONDID"));
        fb::Statement elem(tr, QStringLiteral("INSERT INTO CONDREP (CONDREPID, REPCOND, SECONDROW, FACTOR) "
                                              "VALUES (1, ?, ?, 1)"));
        // One condition for each total row, with one element for each of the nine rows it adds up,
        // all with the factor 1.
        for (int i = 0; i < rowIds.size(); ++i) {
            if (!isTotal.at(i))
                continue;
            cond.setParam(0, rowIds.at(i));
            cond.setParam(1, set.Report);
            cond.setParam(2, valid);
            cond.execute();
            const int id = cond.value(0).toInt();
            // For the total at index 19 this covers indexes 10 to 18, leaving out the previous
            // total at index 9. The first total has index 9, so k starts at 0 and cannot be
            // negative.
            for (int k = i - 9; k < i; ++k) {
                elem.setParam(0, id);
                elem.setParam(1, rowIds.at(k));
                elem.execute();
            }
        }
    }

    // The reports and their figures; a total is the sum of its nine rows.
    QStringList cols, marks;
    // The insert is built to the requested width. Two columns give the fields COL1, COL2 and two
    // more question marks after those for DATAID and ROW.
    for (int c = 1; c <= def.Columns; ++c) {
        cols << QStringLiteral("COL%1").arg(c);
        marks << QStringLiteral("?");
    }
    fb::Statement entry(tr, QStringLiteral("INSERT INTO REPORTLIST (DATAID, STATUS, BRANCH, PERIOD, REPORT) "
                                           "VALUES (1, 'N', ?, ?, ?) RETURNING DATAID"));
    fb::Statement data(tr, QStringLiteral("INSERT INTO REPDATA (DATAID, \"ROW\", %1) VALUES (?, ?, %2)")
                               .arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    const int total = def.Branches * def.Periods;
    // Running sums, one for each column, of the ordinary rows since the last total.
    QList<double> block(def.Columns, 0.0);
    for (int branch : std::as_const(set.Branches)) {
        for (int period : std::as_const(set.Periods)) {
            entry.setParam(0, branch);
            entry.setParam(1, period);
            entry.setParam(2, set.Report);
            entry.execute();
            const int dataId = entry.value(0).toInt();
            set.Entries.append(dataId);
            // Needed when Rows is not a multiple of ten: with 15 rows, the sums of rows 11 to 15
            // are still here and would enter the first total of the next report.
            block.fill(0.0);
            for (int i = 0; i < rowIds.size(); ++i) {
                data.setParam(0, dataId);
                data.setParam(1, rowIds.at(i));
                for (int c = 0; c < def.Columns; ++c) {
                    double v;
                    if (isTotal.at(i)) {
                        // A total writes the collected sum and clears it, so the next group starts
                        // from zero. This depends on the rows being visited in order.
                        v = block.at(c);
                        block[c] = 0.0;
                    } else {
                        v = figure(dataId, i, c);
                        block[c] += v;
                    }
                    // Parameters 0 and 1 are the report and the row, so the figures start at 2.
                    data.setParam(2 + c, v);
                }
                data.execute();
                // Counted once for each row, not for each column: 2 organisations, 3 periods and
                // 10 rows give 60 at any width.
                ++set.Figures;
            }
            // Runs inside the open transaction, before the commit, so even done == total does not
            // mean that the data is stored yet. An exception thrown by the callback leaves
            // Generate without a commit.
            if (OnProgress)
                OnProgress(int(set.Entries.size()), total);
        }
    }
    tr.commit();
    return set;
}
