/*
 * Builds test records by running parameterised INSERT and UPDATE statements through one shared
 * database object. Key columns are given the literal 1, and the real id comes back through
 * RETURNING, so callers must pass on the returned value. Those ids chain the calls: a template, an
 * organisation and a period have to exist before an entry can name them, and an entry before its
 * figures. Apart from the database reference the builder keeps no state, so everything created is
 * known to the caller only by its returned keys.
 */
#include "TestData.h"

#include "TestDatabase.h"

#include "model/rPeriod.h"

namespace {

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Column names cannot be bound as parameters, so they are written into the SQL text: a count of 3
// gives "COL1, COL2, COL3", and 0 gives an empty string.
QString columnList(int count, const QString &prefix = QString())
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << prefix + QStringLiteral("COL%1").arg(i);
    return names.join(QStringLiteral(", "));
}

// Must be called with the same count as columnList, so that each listed column has its
// placeholder: 3 gives "?, ?, ?".
QString marks(int count)
{
    QStringList m;
    for (int i = 0; i < count; ++i)
        m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

} // namespace

// Only a reference is kept, so the database object must outlive the builder.
TTestData::TTestData(const TTestDatabase &db)
    : m_db(db)
{
}

int TTestData::Company(const QString &name, const QVariant &higher, const QString &form)
{
    // An empty form is stored as NULL, not as an empty string.
    return m_db.InsertKey(
        QStringLiteral("INSERT INTO COMPANY (COMPID, FORM, NAME, HIGHER, CHIEF, MAINACC) "
                       "VALUES (1, ?, ?, ?, ?, ?) RETURNING COMPID"),
        {form.isEmpty() ? QVariant() : QVariant(form), name, higher,
         QStringLiteral("Руководитель %1").arg(name), QStringLiteral("Бухгалтер %1").arg(name)});
}

int TTestData::Owner(const QString &name, const QString &form)
{
    const int id = Company(name, {}, form);
    // The UPDATE has no WHERE and inserts nothing: it sets the owner in whatever CONFIG rows
    // exist, and a later call replaces the earlier owner.
    m_db.Exec(QStringLiteral("UPDATE CONFIG SET OWNER = ?"), {id});
    return id;
}

int TTestData::Period(const QDate &first, const QDate &last)
{
    const TrPeriod p(first, last);
    return m_db.InsertKey(
        QStringLiteral("INSERT INTO PERIOD (PERID, ONDAY, NAME, NAME1, REPDATE1, REPDATE2) "
                       "VALUES (1, '0', ?, ?, ?, ?) RETURNING PERID"),
        {p.PeriodName(false), p.PeriodName(true), first, last});
}

int TTestData::Month(int year, int month)
{
    const QDate first(year, month, 1);
    // Stepping back a day from the first of the next month gives the right last day for any month
    // length: February 2024 goes to 1 March, then to 29 February.
    return Period(first, first.addMonths(1).addDays(-1));
}

void TTestData::SetWorkPeriod(int perId)
{
    // Takes effect only if the MODULE row 'R' already exists; otherwise the UPDATE matches
    // nothing.
    m_db.Exec(QStringLiteral("UPDATE MODULE SET PERIOD = ? WHERE MODID = 'R'"), {perId});
}

int TTestData::Unit(const QString &shortName, const QString &fullName, const QVariant &soei)
{
    return m_db.InsertKey(QStringLiteral("INSERT INTO UNIT (UNITID, SOEI, SHORTNAME, FULLNAME) "
                                         "VALUES (1, ?, ?, ?) RETURNING UNITID"),
                          {soei, shortName, fullName});
}

TTestTemplate TTestData::Template(const TTemplateDef &def)
{
    TTestTemplate t;
    // The report goes in first, because its id is bound into every row and column below.
    t.RepId = m_db.InsertKey(
        QStringLiteral("INSERT INTO REPORT (REPID, REPCODE, NAME, ONDAY, INCREASING, ROWNUMSIZE, "
                       "ISPARENT, REPORT, UNIT, FLOATNUMROWS, DATE1, DATE2) "
                       "VALUES (1, ?, ?, '0', '0', ?, ?, ?, ?, ?, ?, ?) RETURNING REPID"),
        {def.Code, def.Name, def.RowNumSize, flag(def.Parent),
         def.Print.isEmpty() ? QVariant() : QVariant(def.Print), def.Unit, flag(def.Floating),
         def.Date1, def.Date2});
    for (int r = 0; r < def.Rows; ++r) {
        // With RowStep 10, indexes 0, 1, 2 give numbers 10, 20, 30. RowNums and RowIds grow
        // together, so one index serves both.
        const int num = (r + 1) * def.RowStep;
        t.RowNums.append(num);
        // ROW and COLUMN are reserved words in Firebird, hence the quoted names.
        t.RowIds.append(m_db.InsertKey(
            QStringLiteral("INSERT INTO \"ROW\" (ROW_ID, REPORT, SUMMARY, ROWNUM, NAME, DATE1) "
                           "VALUES (1, ?, ?, ?, ?, ?) RETURNING ROW_ID"),
            {t.RepId, flag(def.SummaryRows.contains(r)), num,
             QStringLiteral("Строка %1").arg(num), def.Date1}));
    }
    for (int c = 0; c < def.Columns; ++c) {
        // Date1 of the template also starts its rows and columns, while Date2 is stored on the
        // report alone.
        t.ColIds.append(m_db.InsertKey(
            QStringLiteral("INSERT INTO \"COLUMN\" (COLID, REPORT, SUMMARY, COLNUM, TITLE, DATE1) "
                           "VALUES (1, ?, ?, ?, ?, ?) RETURNING COLID"),
            {t.RepId, flag(def.SummaryColumns.contains(c)), c + 1,
             QStringLiteral("Графа %1").arg(c + 1), def.Date1}));
    }
    return t;
}

int TTestData::Column(int repId, int colNum, const QDate &date1, const QVariant &date2)
{
    // The new id is not added to a TTestTemplate the caller already holds, so FilledEntry leaves
    // this column out of its count.
    return m_db.InsertKey(QStringLiteral("INSERT INTO \"COLUMN\" (COLID, REPORT, COLNUM, TITLE, DATE1, DATE2) "
                                         "VALUES (1, ?, ?, ?, ?, ?) RETURNING COLID"),
                          {repId, colNum, QStringLiteral("Графа %1").arg(colNum), date1, date2});
}

int TTestData::Chapter(int repId, int number, const QString &name, const QDate &date1)
{
    return m_db.InsertKey(QStringLiteral("INSERT INTO CHAPTER (CHAPTERID, REPORT, CHAPTERNUM, NAME, DATE1) "
                                         "VALUES (1, ?, ?, ?, ?) RETURNING CHAPTERID"),
                          {repId, number, name, date1});
}

int TTestData::Condition(int repId, const QVariant &mainRow, const QVariant &mainCol,
                         const QString &relation, bool calculate,
                         const QList<TTestElement> &elements, const QString &descript,
                         const QDate &date1)
{
    // The condition is inserted before its elements, which refer to it by this id. It is always
    // created enabled.
    const int id = m_db.InsertKey(
        QStringLiteral("INSERT INTO REPCONDITION (RCONDID, MAINROW, MAINCOL, CONDITION, CALCULATE, "
                       "ENABLED, REPORT, DESCRIPT, DATE1) VALUES (1, ?, ?, ?, ?, '1', ?, ?, ?) "
                       "RETURNING RCONDID"),
        {mainRow, mainCol, relation, flag(calculate), repId,
         descript.isEmpty() ? QVariant() : QVariant(descript), date1});
    for (const TTestElement &e : elements) {
        // A Row of 0 is written as the number 0, not as NULL; only Column can be null here.
        m_db.Exec(QStringLiteral("INSERT INTO CONDREP (CONDREPID, REPCOND, SECONDROW, SECONDCOL, FACTOR) "
                                 "VALUES (1, ?, ?, ?, ?)"),
                  {id, e.Row, e.Column, e.Factor});
    }
    return id;
}

int TTestData::Entry(int branch, int repId, int perId, const QString &status)
{
    // The entry's unit is read from the template in the same statement, which is why repId is
    // bound twice.
    return m_db.InsertKey(
        QStringLiteral("INSERT INTO REPORTLIST (DATAID, STATUS, BRANCH, PERIOD, REPORT, UNIT) "
                       "VALUES (1, ?, ?, ?, ?, (SELECT UNIT FROM REPORT WHERE REPID = ?)) "
                       "RETURNING DATAID"),
        {status, branch, perId, repId, repId});
}

void TTestData::Figures(int dataId, int rowId, const QVariantList &values)
{
    // Values past the 25th are dropped silently. The explicit qsizetype lets qMin compare the list
    // size with an int literal.
    const int n = int(qMin<qsizetype>(values.size(), 25));
    QVariantList params{dataId, rowId};
    for (int i = 0; i < n; ++i)
        params << values.at(i);
    // The leading comma belongs to the optional part, so an empty list still gives valid SQL that
    // writes just the two keys.
    const QString cols = n > 0 ? QStringLiteral(", ") + columnList(n) : QString();
    const QString vals = n > 0 ? QStringLiteral(", ") + marks(n) : QString();
    // A repeated call for the same entry and row updates it, touching only the listed columns: two
    // values after an earlier three leave COL3 as it was. To clear a figure, pass an invalid
    // QVariant in its place.
    m_db.Exec(QStringLiteral("UPDATE OR INSERT INTO REPDATA (DATAID, \"ROW\"%1) VALUES (?, ?%2) "
                             "MATCHING (DATAID, \"ROW\")")
                  .arg(cols, vals),
              params);
}

int TTestData::FilledEntry(int branch, const TTestTemplate &t, int perId, double base,
                           const QString &status)
{
    const int dataId = Entry(branch, t.RepId, perId, status);
    for (int r = 0; r < t.RowIds.size(); ++r) {
        QVariantList values;
        // With base 1, row 2 and column 1 get 1 + 20 + 1 = 22. Figures are distinct only up to ten
        // columns: row 0, column 10 and row 1, column 0 both get 11.
        for (int c = 0; c < t.ColIds.size(); ++c)
            values << base + r * 10 + c;
        Figures(dataId, t.RowIds.at(r), values);
    }
    return dataId;
}

int TTestData::FloatRow(int dataId, const QString &name, const QVariantList &values)
{
    // The same 25-value limit and optional column part as in Figures, but a plain INSERT: each
    // call adds another row, even under a name already used.
    const int n = int(qMin<qsizetype>(values.size(), 25));
    QVariantList params{dataId, name};
    for (int i = 0; i < n; ++i)
        params << values.at(i);
    const QString cols = n > 0 ? QStringLiteral(", ") + columnList(n) : QString();
    const QString vals = n > 0 ? QStringLiteral(", ") + marks(n) : QString();
    return m_db.InsertKey(QStringLiteral("INSERT INTO REPFLOATROWDATA (DATAID, NAME%1) VALUES (?, ?%2) "
                                         "RETURNING ROWNUM")
                              .arg(cols, vals),
                          params);
}
