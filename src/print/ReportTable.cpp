/*
 * Builds a report as one plain table (title block, columns, rows with chapters, figures) and
 * writes it as a workbook or as CSV. The figures come either from a data set on screen or from a
 * stored entry; both ways end in Build, which reads the template valid for the period, joins the
 * figures to it and lets the template's print sheet adapt the result. The writers work only from
 * the finished table and ask it for heads, names and codes, so both kinds of file label a row
 * alike. Figures are rounded by the writers, not by Build.
 */
#include "print/ReportTable.h"

#include "print/DataSetViewSource.h"
#include "print/ExportFilter.h"
#include "print/MemoryDataSource.h"
#include "print/PrintReport.h"
#include "print/QRFormStatement.h"
#include "print/ReportError.h"
#include "print/XlsxBook.h"

#include "components/Registry.h"
#include "components/db/DBErrors.h"
#include "components/db/Database.h"
#include "components/db/Field.h"
#include "components/db/Query.h"
#include "components/db/StoredProc.h"
#include "model/DM1.h"
#include "model/ReportOperations.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>

namespace {

// CsvDecimalSeparator reads under this key and SetCsvDecimalSeparator writes under it; changing it
// orphans the stored choice.
const QString kExportKey = QStringLiteral("\\Software\\KV\\Vesk\\Kestrum\\Export");

// Rows of a SELECT whose parameters are written :P0, :P1, ...
QList<QVariantList> Select(TDatabase *db, const QString &sql, const QVariantList &params = {})
{
    TQuery query;
    query.SetDatabase(db);
    query.SetSQLText(sql);
    // Parameters are found by name, so a statement may use them in any order: the column query
    // below mentions :P1 before :P0. The list passed in must still follow the numbers.
    for (int i = 0; i < params.size(); ++i)
        query.ParamByName(QStringLiteral("P%1").arg(i))->SetValue(params.at(i));
    query.Open();
    QList<QVariantList> out;
    const int n = query.FieldCount();
    for (; !query.Eof(); query.Next()) {
        // Values are kept by position, so callers index a row in the order of their SELECT list;
        // inserting a column in a statement shifts every index after it.
        QVariantList row;
        for (int i = 0; i < n; ++i)
            row << query.Fields().at(i)->AsVariant();
        out << row;
    }
    query.Close();
    return out;
}

// Filled by brace lists in the order report, period, branch, unit. All four have the same type, so
// reordering the fields would swap the values without a compile error.
struct TTableContext
{
    QVariant Report, Period, Branch, Unit;
};

// Heads, rows and codes as the template's print sheet prints them: the sheet its code names,
// or the generic sheet for its number of columns when the code names none or the template has
// no print form (so the code column is headed by what it holds there too).
void AdaptToSheet(TDatabase *db, const QVariant &report, TReportTable &table)
{
    // Needs the template code, the columns and the period dates already in the table: the number
    // of columns chooses the generic sheet, and the dates go into the lookup of total elements.
    // Build therefore calls it last, just before returning.
    std::unique_ptr<TFormQRList2> sheet = CreateReportSheet(table.SheetCode);
    if (!sheet)
        sheet = CreateReportSheet(GenericSheetCode(int(table.Columns.size())));
    // Only a statement sheet has subtracted rows to mark. They are set before AdaptTable runs, so
    // that the sheet knows them while it works on the table.
    if (auto *statement = qobject_cast<TQRFormStatement *>(sheet.get()))
        statement->SubtractedRows = TQRFormStatement::SubtractedRowsOf(
            TQRFormStatement::TotalElementsOf(db, report, table.PeriodFirst, table.PeriodLast));
    sheet->AdaptTable(table);
}

// A value without the binary noise of its arithmetic (880.0000000000001): rounded to the
// column's decimals where that moves it by noise only. A figure typed with more decimals than
// the column shows (0.125 in a column of two) keeps them, so that a workbook read back never
// changes it; its number format shows it as the column does.
double Rounded(double value, int decimals)
{
    // Decimals() gives -1 for an exponent format, which has no fixed number of decimals to round
    // to; such a value passes unchanged, as do infinities and NaN.
    if (decimals < 0 || !std::isfinite(value))
        return value;
    const double scale = std::pow(10.0, decimals);
    const double r = std::round(value * scale) / scale;
    // The tolerance is 1e-9 below 1 and grows with the value above it. With two decimals
    // 880.0000000000001 is about 1e-13 away from 880 and becomes 880, while 0.125 would move to
    // 0.13, a step of 0.005, and so stays 0.125.
    if (std::fabs(r - value) > 1e-9 * std::max(1.0, std::fabs(value)))
        return value;
    return r == 0 ? 0.0 : r; // no negative zero
}

// Title block, columns and rows (with chapters) of the template for the period; values come
// from 'values' (fields ROW, SUMMARY, COL1..COL25), matched by the row key.
TReportTable Build(TDatabase *db, const TTableContext &ctx, TReportDataSource &values, bool floating = false)
{
    TReportTable table;
    const QList<QVariantList> report = Select(db,
        QStringLiteral("SELECT NAME, REPCODE, ROWNUMSIZE, REPORT, NAMEROWNAME, NAMEROWNUM, INCREASING, NAMEROWCODE "
                       "FROM REPORT WHERE REPID = :P0"),
        { ctx.Report });
    if (report.isEmpty())
        throw EDatabaseError(QStringLiteral("Не найден отчет с кодом %1").arg(ctx.Report.toString()));
    table.Template = report.at(0).at(0).toString();
    table.TemplateCode = report.at(0).at(1).toString().trimmed();
    // A null size counts as 3 and anything below 1 becomes 1. The size pads row numbers with
    // zeros: row 7 prints as 007 with size 3.
    table.RowNumSize = std::max(1, report.at(0).at(2).isNull() ? 3 : report.at(0).at(2).toInt());
    table.SheetCode = report.at(0).at(3).toString();
    table.RowNameTitle = report.at(0).at(4).toString();
    table.RowNumTitle = report.at(0).at(5).toString();
    table.Increasing = report.at(0).at(6).toString() == QLatin1String("1");
    table.RowCodeTitle = report.at(0).at(7).toString();

    const QList<QVariantList> period = Select(db,
        QStringLiteral("SELECT NAME1, REPDATE1, REPDATE2 FROM PERIOD WHERE PERID = :P0"),
        { ctx.Period });
    if (period.isEmpty())
        throw EDatabaseError(QStringLiteral("Не найден период с кодом %1").arg(ctx.Period.toString()));
    table.Period = period.at(0).at(0).toString();
    table.PeriodFirst = period.at(0).at(1).toDate();
    table.PeriodLast = period.at(0).at(2).toDate();

    // A null or unknown unit is no error, unlike a missing report or period: Unit stays empty and
    // TitleBlock leaves its line out.
    if (!ctx.Unit.isNull()) {
        const QList<QVariantList> unit = Select(
            db, QStringLiteral("SELECT SHORTNAME FROM UNIT WHERE UNITID = :P0"), { ctx.Unit });
        if (!unit.isEmpty())
            table.Unit = unit.at(0).at(0).toString();
    }

    // The organisation as the printed form names it.
    const int branch = ctx.Branch.toInt();
    QVariant company = ctx.Branch;
    // A negative branch is not looked up itself; the name is then that of the owner in CONFIG.
    // Without a CONFIG row the company is null, the procedure is not called and the organisation
    // stays empty, apart from the suffix that branch -1 gets below.
    if (branch < 0) {
        const QList<QVariantList> owner = Select(db, QStringLiteral("SELECT OWNER FROM CONFIG"));
        company = owner.isEmpty() ? QVariant() : owner.at(0).at(0);
    }
    if (!company.isNull()) {
        TStoredProc objectName;
        objectName.SetDatabase(db);
        objectName.SetStoredProcName(QStringLiteral("OBJECTNAME"));
        objectName.Prepare();
        objectName.ParamByName(QStringLiteral("OBJECT"))->SetValue(company);
        objectName.ParamByName(QStringLiteral("FLLOOKUP"))->SetValue(QStringLiteral("0"));
        objectName.ExecProc();
        table.Organisation = objectName.ParamByName(QStringLiteral("FULLNAME"))->AsString();
    }
    if (branch == -1)
        table.Organisation += QStringLiteral(" (филиалы)");

    // Columns valid for the period, one per number (the latest version).
    const QList<QVariantList> columns = Select(db,
        QStringLiteral("SELECT C.COLNUM, C.TITLE, C.FORMAT FROM \"COLUMN\" C "
                       "JOIN PERIOD P ON P.PERID = :P1 WHERE C.REPORT = :P0 "
                       "AND C.DATE1 <= P.REPDATE2 AND (C.DATE2 IS NULL OR C.DATE2 >= P.REPDATE1) "
                       "ORDER BY C.COLNUM, C.DATE1"),
        { ctx.Report, ctx.Period });
    for (const QVariantList &c : columns) {
        TReportTableColumn col;
        col.ColNum = c.at(0).toInt();
        col.Title = c.at(1).toString();
        col.Heading = QString::number(col.ColNum) + QStringLiteral(". ") + col.Title;
        col.Format = c.at(2).isNull() ? QStringLiteral("#,##0.##") : c.at(2).toString();
        // Relies on the ORDER BY: versions of one column come together, oldest first, so each
        // later one overwrites its predecessor. If column 3 has versions starting in January and
        // in June and both touch the period, only the June title and format remain.
        if (!table.Columns.isEmpty() && table.Columns.last().ColNum == col.ColNum)
            table.Columns.last() = col;
        else
            table.Columns << col;
    }

    if (floating) {
        // A template without a fixed list of rows: the entry's own rows, in their order (NAME,
        // ROWNUM, ROWCODE and the values in the source).
        for (values.first(); !values.eof(); values.next()) {
            TReportTableRow row;
            row.RowNum = values.fieldValue(QStringLiteral("ROWNUM")).toInt();
            row.RowCode = values.fieldValue(QStringLiteral("ROWCODE")).toString().trimmed();
            row.Name = values.fieldValue(QStringLiteral("NAME")).toString();
            for (const TReportTableColumn &col : table.Columns) {
                // The field is chosen by the column's number, not by its place in the list, so
                // gaps are harmless: with columns 1, 2 and 5 the third value is read from COL5.
                row.Values << values.fieldValue(QStringLiteral("COL%1").arg(col.ColNum));
                row.Computed << false;
            }
            table.Rows << row;
        }
        AdaptToSheet(db, ctx.Report, table);
        return table;
    }

    // The values and computed marks of every row the source holds.
    struct TCells
    {
        // In the order of table.Columns, one entry per column, so the list can be copied straight
        // into a row.
        QList<QVariant> Values;
        // One character per column number, '1' where the cell is computed.
        QString Summary;
    };
    QHash<qint64, TCells> cells;
    for (values.first(); !values.eof(); values.next()) {
        TCells c;
        for (const TReportTableColumn &col : table.Columns)
            c.Values << values.fieldValue(QStringLiteral("COL%1").arg(col.ColNum));
        c.Summary = values.fieldValue(QStringLiteral("SUMMARY")).toString();
        // The source is read completely before the template rows, because its order need not be
        // theirs; the hash then finds each row by key. If a key occurs twice, the later record
        // replaces the earlier.
        cells.insert(values.fieldValue(QStringLiteral("ROW")).toLongLong(), c);
    }

    // Template rows valid for the period, in code order, with their chapters.
    const QList<QVariantList> rows = Select(db,
        QStringLiteral("SELECT R.ROW_ID, R.ROWNUM, R.ROWCODE, R.NAME, R.CHAPTER, C.NAME AS CHAPTERNAME "
                       "FROM \"ROW\" R JOIN PERIOD P ON P.PERID = :P1 "
                       "LEFT JOIN CHAPTER C ON C.CHAPTERID = R.CHAPTER "
                       "WHERE R.REPORT = :P0 AND R.DATE1 <= P.REPDATE2 "
                       "AND (R.DATE2 IS NULL OR R.DATE2 >= P.REPDATE1) ORDER BY R.ROWNUM"),
        { ctx.Report, ctx.Period });
    QVariant chapter;
    for (const QVariantList &r : rows) {
        const qint64 rowId = r.at(0).toLongLong();
        const auto found = cells.constFind(rowId);
        // Rows the figures do not hold (a view filtered by the user) are not the report's.
        if (found == cells.constEnd())
            continue;
        // Runs only for rows that have figures, so a chapter whose rows were all skipped gets no
        // heading. A row without a chapter adds none either.
        if (!r.at(4).isNull() && r.at(4) != chapter) {
            TReportTableRow heading;
            heading.RowKind = TReportTableRow::Chapter;
            heading.Name = r.at(5).toString();
            table.Rows << heading;
        }
        // Also remembers a null chapter. Rows with chapters 5, 5, none, 5 therefore get a heading
        // before the first and again before the fourth, which would otherwise seem to belong to
        // the row without a chapter.
        chapter = r.at(4);
        TReportTableRow row;
        row.RowId = r.at(0);
        row.RowNum = r.at(1).toInt();
        row.RowCode = r.at(2).toString().trimmed();
        row.Name = r.at(3).toString();
        row.Values = found->Values;
        // Column numbers count from 1 and string positions from 0: with a summary of "0100" column
        // 2 is computed. A summary shorter than the column number gives an empty string, hence not
        // computed. Computed stays parallel to Values.
        for (const TReportTableColumn &col : table.Columns)
            row.Computed << (found->Summary.mid(col.ColNum - 1, 1) == QLatin1String("1"));
        table.Rows << row;
    }
    AdaptToSheet(db, ctx.Report, table);
    return table;
}

// lxw calls as exceptions.
void Check(lxw_error err)
{
    CheckXlsx(err);
}

// A worksheet name: at most 31 characters, none of []:*?/\, unique in the book.
QString SheetName(const QString &wanted, QStringList &taken)
{
    QString base = wanted;
    for (QChar c : QStringLiteral("[]:*?/\\"))
        base.replace(c, QLatin1Char('_'));
    base = base.trimmed();
    if (base.isEmpty())
        base = QStringLiteral("Отчет");
    base = base.left(31);
    QString name = base;
    // The suffix counts towards the 31 characters: a second sheet with a full-length name keeps
    // its first 27 and gets " (2)". Names differing only in case count as equal, as they do in a
    // spreadsheet. The caller must pass the same 'taken' list for all sheets of a book.
    for (int n = 2; taken.contains(name, Qt::CaseInsensitive); ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        name = base.left(31 - suffix.size()) + suffix;
    }
    taken << name;
    return name;
}

// A number as CSV writes it: no grouping, no exponent, up to 15 significant digits.
QString PlainNumber(double v, QChar decimalSeparator)
{
    // The decimals shrink as the integer part grows: 1234.5 has 4 integer digits, so log10 rounds
    // down to 3 and 11 decimals remain, 15 digits in all. The lower bound of 1 keeps log10 away
    // from zero; from 1e15 on no decimals are left.
    QString s = QString::number(v, 'f', std::max(0, 14 - int(std::floor(std::log10(std::max(std::fabs(v), 1.0))))));
    if (s.contains(QLatin1Char('.'))) {
        // Zeros are cut only behind a decimal point; without that check 100 would shrink to 1. The
        // point is replaced by the wanted separator only at the end, since this trimming looks for
        // a point.
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    // A tiny negative such as -1e-20 prints as minus zero with 14 decimals and is trimmed to "-0".
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    s.replace(QLatin1Char('.'), decimalSeparator);
    return s;
}

// Quotes a field only if it holds the separator, a quote or a line break, and doubles the quotes
// inside: a;"b" becomes "a;""b""". Other text goes out unchanged.
QString CsvField(const QString &text)
{
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString t = text;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

} // namespace

// The row's own code wins; otherwise its number is padded with zeros to rowNumSize, 7 with size 3
// giving 007. A number with more digits than that is not cut. Chapter headings have no code.
QString TReportTableRow::Code(int rowNumSize) const
{
    if (RowKind != Data)
        return QString();
    if (!RowCode.isEmpty())
        return RowCode;
    return QStringLiteral("%1").arg(RowNum, rowNumSize, 10, QLatin1Char('0'));
}

int TReportTableColumn::Decimals() const
{
    // An exponent format has no fixed decimals; -1 tells Rounded to leave the value alone.
    if (Format.contains(QLatin1Char('E')) || Format.contains(QLatin1Char('e')))
        return -1;
    // Quoted literals say nothing about decimals.
    QString f = Format;
    f.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"|'[^']*'")));
    const int point = int(f.indexOf(QLatin1Char('.')));
    // Without a point an empty format counts as two decimals and any other as none. With one, the
    // placeholders directly behind it count: "#,##0.##" gives 2, and "0.000;(0.000)" gives 3
    // because the count stops at the semicolon.
    if (point < 0)
        return f.isEmpty() ? 2 : 0;
    int n = 0;
    for (int i = point + 1; i < f.size() && (f.at(i) == QLatin1Char('0') || f.at(i) == QLatin1Char('#')); ++i)
        ++n;
    return n;
}

// Sets the column order of both exports: notes if the table has them, name, code, then the values.
// The writers lay out their rows in the same order by themselves, so a change here has to be made
// there too.
QStringList TReportTable::HeaderRow() const
{
    QStringList out;
    if (!NotesHeading.isEmpty())
        out << NotesHeading;
    out << NameHeading << CodeHeading;
    for (const TReportTableColumn &c : Columns)
        out << c.Heading;
    return out;
}

// Complements CodeOf: when the code column shows row numbers, the row's own code would be lost, so
// it is appended to the name, as in Name(010). When the column shows the code itself, the name
// stays bare.
QString TReportTable::NameOf(const TReportTableRow &row) const
{
    if (row.RowKind == TReportTableRow::Data && !CodeIsRowCode && !row.RowCode.isEmpty())
        return row.Name + QLatin1Char('(') + row.RowCode + QLatin1Char(')');
    return row.Name;
}

// Unlike TReportTableRow::Code, follows the table's choice of what the code column holds. A row
// without a code of its own falls back to its padded number even when the column is meant for row
// codes.
QString TReportTable::CodeOf(const TReportTableRow &row) const
{
    if (row.RowKind != TReportTableRow::Data)
        return QString();
    if (CodeIsRowCode && !row.RowCode.isEmpty())
        return row.RowCode;
    return QStringLiteral("%1").arg(row.RowNum, RowNumSize, 10, QLatin1Char('0'));
}

// The template's name must stay the second line: WriteReportTableXlsx gives the title format to
// index 1. The unit comes last because it may be missing.
QStringList TReportTable::TitleBlock() const
{
    QStringList out;
    out << Organisation;
    out << (TemplateCode.isEmpty() ? Template : Template + QStringLiteral(" (форма ") + TemplateCode + QLatin1Char(')'));
    out << Period;
    if (!Unit.isEmpty())
        out << QStringLiteral("Единица измерения: ") + Unit;
    return out;
}

// Template, period, branch and unit come from the data module's current selection and the figures
// from the data set, so both must belong to the same report. The rows are matched by key against
// the template and therefore come out in its order, not the data set's.
TReportTable ReportTableOfWorkTable(TDM1 *dm, TDataSet *rows)
{
    TDataSetViewSource source(rows);
    return Build(dm->Vesk, { dm->CurReport, dm->CurPeriod, dm->CurBranch, dm->CurUnit }, source);
}

// Reads the entry's keys from the register and then takes one of two ways. A template with
// floating rows supplies names, codes and figures from the entry's own rows; any other supplies
// only figures by row key, and Build takes names and codes from the template. Throws if the
// register has no such entry.
TReportTable ReadReportTable(TDatabase *db, int dataId)
{
    const QList<QVariantList> entry = Select(db,
        QStringLiteral("SELECT REPORT, PERIOD, BRANCH, UNIT FROM REPORTLIST WHERE DATAID = :P0"),
        { dataId });
    if (entry.isEmpty())
        throw EDatabaseError(QStringLiteral("В реестре нет отчета с кодом данных %1").arg(dataId));
    const TTableContext ctx { entry.at(0).at(0), entry.at(0).at(1), entry.at(0).at(2), entry.at(0).at(3) };

    // An entry of a template with floating rows keeps its rows itself; they are read through
    // the view that shows the user only what they may read.
    const QList<QVariantList> floating = Select(db,
        QStringLiteral("SELECT FLOATNUMROWS FROM REPORT WHERE REPID = :P0"), { ctx.Report });
    if (!floating.isEmpty() && floating.at(0).at(0).toString() == QLatin1String("1")) {
        TMemoryDataSource rows;
        // The names must stand in the order of the SELECT below, because records are appended as
        // plain value lists. All 25 value fields are read whatever the template uses; Build picks
        // the ones its columns name.
        QStringList names { QStringLiteral("ROWNUM"), QStringLiteral("NAME"), QStringLiteral("ROWCODE") };
        QString cols;
        for (int n = 1; n <= 25; ++n) {
            names << QStringLiteral("COL%1").arg(n);
            cols += QStringLiteral(", COL%1").arg(n);
        }
        rows.setFieldNames(names);
        for (const QVariantList &r : Select(db,
                 QStringLiteral("SELECT ROWNUM, NAME, ROWCODE") + cols
                     + QStringLiteral(" FROM V_REPFLOATROWDATA WHERE DATAID = :P0 ORDER BY ROWNUM"),
                 { dataId }))
            rows.appendRecord(r);
        return Build(db, ctx, rows, true);
    }

    // The server puts the figures with their computed marks into this connection's own
    // work-table rows, as one save left them; they are read and erased again.
    ReportOps::EntryToWorkTable(*db, dataId);
    TMemoryDataSource source;
    // The work rows must not outlive this call, so a failure while reading them erases them before
    // it is passed on.
    try {
        QStringList names { QStringLiteral("ROW"), QStringLiteral("SUMMARY") };
        QString cols;
        for (int n = 1; n <= 25; ++n) {
            names << QStringLiteral("COL%1").arg(n);
            cols += QStringLiteral(", COL%1").arg(n);
        }
        source.setFieldNames(names);
        for (const QVariantList &r : Select(db,
                 QStringLiteral("SELECT \"ROW\", SUMMARY") + cols
                     + QStringLiteral(" FROM REPBUFFER WHERE DATAID = :P0"),
                 { dataId }))
            source.appendRecord(r);
    } catch (...) {
        ReportOps::EraseWorkRows(*db, dataId);
        throw;
    }
    // Erased before Build, which needs only the copies in 'source'; an exception thrown there can
    // then leave no work rows behind.
    ReportOps::EraseWorkRows(*db, dataId);
    return Build(db, ctx, source);
}

namespace {

// A run of digit placeholders, point and grouping commas ("#,##0.##") in spreadsheet form.
QString NumberRun(const QString &run, bool wholeValue)
{
    // The first point splits the run; further points and commas behind it are dropped, so "0.0,0"
    // ends as 0.00.
    const int point = int(run.indexOf(QLatin1Char('.')));
    QString intPart = point < 0 ? run : run.left(point);
    QString decPart = point < 0 ? QString() : run.mid(point + 1);
    decPart.remove(QLatin1Char('.')).remove(QLatin1Char(','));
    if (intPart.contains(QLatin1Char(','))) {
        // A comma anywhere in the integer part groups by three.
        const int zeros = int(intPart.count(QLatin1Char('0')));
        // Keeps the number of zeros as the least number of digits, but at least one: "#,###"
        // becomes "#,##0", so that a zero shows as 0 and not as an empty cell.
        intPart = QStringLiteral("#,##") + QString(std::max(1, zeros), QLatin1Char('0'));
    }
    if (point < 0)
        return intPart;
    // Optional decimals only: a whole number would show a bare decimal point.
    if (wholeValue && !decPart.contains(QLatin1Char('0')))
        return intPart;
    // With "#,##0.##" the value 5.25 gets here, while 5 has already returned as "#,##0". A format
    // with a required decimal such as "0.00" gets here for whole values too.
    return intPart + QLatin1Char('.') + decPart;
}

} // namespace

// Translates a display format from left to right: literals are requoted, placeholder runs go
// through NumberRun, and section, sign and bracket characters keep their meaning. Any other
// character is escaped: "0%" becomes 0\%, which prints the sign without multiplying the figure by
// 100. An empty format becomes General. wholeValue belongs to the single value, so one column can
// yield two formats.
QString SpreadsheetNumberFormat(const QString &displayFormat, bool wholeValue)
{
    if (displayFormat.isEmpty())
        return QStringLiteral("General");
    QString out;
    const int n = int(displayFormat.size());
    int i = 0;
    while (i < n) {
        const QChar ch = displayFormat.at(i);
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            // Literal text, quoted the spreadsheet's way.
            int end = int(displayFormat.indexOf(ch, i + 1));
            // A quote that is never closed makes the rest of the format literal.
            if (end < 0)
                end = n;
            QString literal = displayFormat.mid(i + 1, end - i - 1);
            literal.replace(QLatin1Char('"'), QStringLiteral("\\\""));
            out += QLatin1Char('"') + literal + QLatin1Char('"');
            i = end + 1;
        } else if (ch == QLatin1Char('0') || ch == QLatin1Char('#') || ch == QLatin1Char('.')
            || ch == QLatin1Char(',')) {
            int end = i;
            while (end < n && QStringLiteral("0#.,").contains(displayFormat.at(end)))
                ++end;
            out += NumberRun(displayFormat.mid(i, end - i), wholeValue);
            i = end;
        } else if ((ch == QLatin1Char('E') || ch == QLatin1Char('e')) && i + 1 < n
            && (displayFormat.at(i + 1) == QLatin1Char('+') || displayFormat.at(i + 1) == QLatin1Char('-'))) {
            // An E is an exponent only when a sign follows; "0.00E+00" passes as the run 0.00,
            // then E+, then the run 00. A lone E falls through to the last branch and prints as a
            // letter.
            out += QStringLiteral("E") + displayFormat.at(i + 1);
            i += 2;
        } else if (ch == QLatin1Char(';') || ch == QLatin1Char(' ') || ch == QLatin1Char('-')
            || ch == QLatin1Char('(') || ch == QLatin1Char(')')) {
            out += ch;
            ++i;
        } else {
            // Any other character prints as it stands.
            out += QLatin1Char('\\') + ch;
            ++i;
        }
    }
    return out;
}

namespace {

// The lines a title takes in a column of the given width (in widths of a digit), wrapped at
// spaces; a bold title is about a tenth wider.
int WrappedLines(const QString &title, double width)
{
    // A column 13 wide leaves 12 / 1.1, about 10.9 characters. Words of 7, 2, 5 and 7 letters then
    // take three lines: 7 and 2 with their space make 10, but 5 more do not fit, nor the last 7
    // beside the 5. The lower bound of 1 keeps the room positive, so the loop below ends.
    const double room = std::max(1.0, width - 1) / 1.1;
    int lines = 1;
    double used = 0;
    for (const QString &word : title.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const double w = double(word.size());
        if (used > 0 && used + 1 + w > room) {
            ++lines;
            used = w;
        } else {
            used += (used > 0 ? 1 : 0) + w;
        }
        // With room for 10.9 characters a word of 25 takes three lines, and the remaining 3.2 stay
        // in 'used', so the next word may follow on the same line.
        while (used > room) { // a word longer than the column breaks inside
            ++lines;
            used -= room;
        }
    }
    return lines;
}

// The printable width of an A4 page with the sheet's margins (0.6" left and right), in widths
// of a digit of the default font (about 1.9 mm).
double PageWidthInColumnUnits(bool landscape)
{
    // Gives about 94 digit widths upright and 140 in landscape.
    const double mm = (landscape ? 297.0 : 210.0) - 2 * 0.6 * 25.4;
    return mm / 1.9;
}

// A number format with the parentheses of the statutory forms: a negative figure in
// parentheses; on a subtracted row the stored (positive) figure in parentheses and a negative
// one without them.
QString StatementNumberFormat(const QString &format, bool subtracted)
{
    // A format that already has sections decides about negatives itself, and General is left as it
    // is.
    if (format == QLatin1String("General") || format.contains(QLatin1Char(';')))
        return format;
    // The sections apply to positive, negative and zero values in turn, and a negative section
    // shows no minus of its own. With "#,##0" an ordinary -5 prints as (5); on a subtracted row 5
    // prints as (5) and -5 as 5. Zero never gets parentheses.
    const QString bracketed = QLatin1Char('(') + format + QLatin1Char(')');
    return subtracted ? bracketed + QLatin1Char(';') + format + QLatin1Char(';') + format
                      : format + QLatin1Char(';') + bracketed + QLatin1Char(';') + format;
}

} // namespace

// Writes one sheet per table, in the order given. The formats belong to the workbook and are
// shared by all sheets. Errors leave as exceptions, and then Commit at the end is not reached.
void WriteReportTableXlsx(const QList<TReportTable> &tables, const QString &fileName)
{
    TXlsxBook book(fileName);
    lxw_workbook *wb = book.Workbook();
    {
        lxw_format *title = workbook_add_format(wb);
        format_set_bold(title);
        format_set_font_size(title, 12);
        lxw_format *header = workbook_add_format(wb);
        format_set_bold(header);
        format_set_text_wrap(header);
        format_set_align(header, LXW_ALIGN_CENTER);
        format_set_align(header, LXW_ALIGN_VERTICAL_CENTER);
        format_set_border(header, LXW_BORDER_THIN);
        format_set_bg_color(header, 0xEDEDED);
        lxw_format *chapter = workbook_add_format(wb);
        format_set_bold(chapter);
        lxw_format *text = workbook_add_format(wb);
        // The text format keeps a cell as text when a user edits it later; a code such as 010
        // would otherwise turn into the number 10.
        format_set_num_format(text, "@");
        format_set_text_wrap(text);
        format_set_align(text, LXW_ALIGN_VERTICAL_TOP);
        lxw_format *codeText = workbook_add_format(wb);
        format_set_num_format(codeText, "@");
        format_set_align(codeText, LXW_ALIGN_CENTER);
        format_set_align(codeText, LXW_ALIGN_VERTICAL_TOP);
        lxw_format *boldText = workbook_add_format(wb);
        format_set_num_format(boldText, "@");
        format_set_text_wrap(boldText);
        format_set_bold(boldText);
        // Number formats by (format text, bold).
        QHash<QString, lxw_format *> numberFormats;
        QList<QByteArray> keep;
        auto numberFormat = [&](const QString &spreadsheet, bool bold) {
            const QString key = spreadsheet + (bold ? QStringLiteral("|b") : QStringLiteral("|n"));
            // One format per number format and weight serves all cells of all sheets; creating one
            // for each cell would fill the workbook with duplicates.
            if (lxw_format *f = numberFormats.value(key))
                return f;
            lxw_format *f = workbook_add_format(wb);
            keep << spreadsheet.toUtf8();
            format_set_num_format(f, keep.last().constData());
            format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
            if (bold)
                format_set_bold(f);
            numberFormats.insert(key, f);
            return f;
        };

        QStringList names;
        for (const TReportTable &t : tables) {
            const QString wanted = t.TemplateCode.isEmpty() ? t.Template : t.TemplateCode;
            const QByteArray sheetName = SheetName(wanted, names).toUtf8();
            lxw_worksheet *ws = workbook_add_worksheet(wb, sheetName.constData());
            if (!ws)
                throw EReportError(QStringLiteral("Не удалось добавить лист \"%1\"").arg(QString::fromUtf8(sheetName)));
            auto str = [&](lxw_row_t r, lxw_col_t c, const QString &s, lxw_format *f) {
                const QByteArray u = s.toUtf8();
                Check(worksheet_write_string(ws, r, c, u.constData(), f));
            };

            lxw_row_t row = 0;
            const QStringList block = t.TitleBlock();
            for (int i = 0; i < block.size(); ++i)
                str(row++, 0, block.at(i), i == 1 ? title : nullptr);
            ++row;
            const lxw_row_t headerRow = row;
            const QStringList heads = t.HeaderRow();
            const int first = t.FirstValueColumn();
            // Name and code stand directly before the first value. A nameCol above 0 means that
            // there is a notes column to their left, which is what the width rules below test.
            const int nameCol = first - 2, codeCol = first - 1;
            QList<double> widths;
            for (int c = 0; c < heads.size(); ++c) {
                str(headerRow, lxw_col_t(c), heads.at(c), header);
                // A value column's title wraps: its longest word sets the least width.
                double longest = 0;
                for (const QString &w : heads.at(c).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    longest = std::max(longest, double(w.size()));
                // A starting width only, widened by the rows below. Name and code begin with their
                // whole heading, a value column with its longest word plus one, at most 24, as its
                // heading may wrap.
                widths << (c < first ? double(heads.at(c).size()) : std::min(24.0, longest + 1));
            }
            if (nameCol > 0)
                widths[0] = std::min(widths[0], 11.0); // "Пояснения"
            ++row;
            for (const TReportTableRow &r : t.Rows) {
                if (r.RowKind != TReportTableRow::Data) {
                    str(row++, lxw_col_t(nameCol), r.Name, chapter);
                    continue;
                }
                const QString name = t.NameOf(r);
                str(row, lxw_col_t(nameCol), name, text);
                widths[nameCol] = std::max(widths[nameCol], double(name.size()));
                const QString code = t.CodeOf(r);
                str(row, lxw_col_t(codeCol), code, codeText);
                widths[codeCol] = std::max(widths[codeCol], double(code.size()));
                for (int c = 0; c < t.Columns.size(); ++c) {
                    // value() returns an invalid variant or false beyond the end of a list, so a
                    // row with fewer values than columns simply leaves cells empty.
                    const QVariant v = r.Values.value(c);
                    const bool bold = r.Computed.value(c);
                    const lxw_col_t col = lxw_col_t(c + first);
                    if (v.isNull() || !v.isValid()) {
                        // An empty computed cell is still written, because a cell that is not
                        // written could not carry the bold format that marks it.
                        if (bold)
                            Check(worksheet_write_blank(ws, row, col, numberFormat(QStringLiteral("General"), true)));
                        continue;
                    }
                    const double value = Rounded(v.toDouble(), t.Columns.at(c).Decimals());
                    // Tested after rounding, so that 880.0000000000001 counts as whole and gets no
                    // bare decimal point from a format with optional decimals.
                    const bool whole = std::fabs(value - std::round(value)) < 1e-9;
                    QString fmt = SpreadsheetNumberFormat(t.Columns.at(c).Format, whole);
                    if (t.Parentheses)
                        fmt = StatementNumberFormat(fmt, r.Subtracted);
                    Check(worksheet_write_number(ws, row, col, value, numberFormat(fmt, bold)));
                    // Estimates the width from the size of the number: 1234567 has a logarithm of
                    // about 6.1 and asks for about 12.5. Values below 1 count as 1, which also
                    // keeps zero out of the logarithm.
                    widths[c + first] = std::max(widths[c + first], std::min(24.0, std::log10(std::max(std::fabs(value), 1.0)) * 1.4 + 4));
                }
                ++row;
            }
            QList<double> set;
            for (int c = 0; c < widths.size(); ++c) {
                // The collected widths are held within limits: the name between 20 and 45, or 60
                // when more than four value columns turn the page to landscape; the code between 6
                // and 14; the values between 12 and 26. Longer names wrap in their cell.
                const double w = c == nameCol ? std::clamp(widths.at(c) + 2, 20.0, t.Columns.size() > 4 ? 60.0 : 45.0)
                    : c == codeCol            ? std::clamp(widths.at(c) + 2, 6.0, 14.0)
                    : c < nameCol             ? 11.0
                                              : std::clamp(widths.at(c) + 2, 12.0, 26.0);
                set << w;
                Check(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), w, nullptr));
            }
            // The header is as high as its most wrapped title needs.
            int lines = 1;
            // Uses the final widths in 'set', so it has to follow the loop above; the number of
            // wrapped lines depends on them.
            for (int c = 0; c < heads.size(); ++c)
                lines = std::max(lines, WrappedLines(heads.at(c), set.at(c)));
            Check(worksheet_set_row(ws, headerRow, 15.0 * lines, nullptr));
            // Everything above and to the left of this cell stays in view while scrolling: the
            // title block, the header, and the columns before the first value.
            worksheet_freeze_panes(ws, headerRow + 1, lxw_col_t(first));
            worksheet_set_paper(ws, 9); // A4
            const bool landscape = t.Columns.size() > 4;
            if (landscape)
                worksheet_set_landscape(ws);
            else
                worksheet_set_portrait(ws);
            worksheet_set_margins(ws, 0.6, 0.4, 0.6, 0.6);
            // Fitted to one page wide only while that keeps the type readable (70 % or more);
            // a wider table goes on over pages across, its name and code on every page.
            double total = 0;
            for (double w : set)
                total += w;
            // The limits come to about 135 digit widths upright and 200 in landscape. In the
            // fitted case the 0 means as many pages down as the rows need.
            if (total <= PageWidthInColumnUnits(landscape) / 0.7) {
                worksheet_fit_to_pages(ws, 1, 0);
            } else {
                Check(worksheet_repeat_columns(ws, 0, lxw_col_t(codeCol)));
                worksheet_print_across(ws);
            }
            Check(worksheet_repeat_rows(ws, headerRow, headerRow));
        }
        // A workbook needs at least one sheet, so an empty list of tables yields a single blank
        // one.
        if (tables.isEmpty())
            workbook_add_worksheet(wb, nullptr);
    }
    book.Commit();
}

// Writes the heads and the rows without the title block. Each line has as many fields as the
// heads: the notes field stays empty, and a chapter heading fills its name and leaves the rest
// blank. Semicolons separate the fields, so a decimal comma needs no quoting.
void WriteReportTableCsv(const TReportTable &table, const QString &fileName, QChar decimalSeparator)
{
    QString out;
    auto line = [&out](const QStringList &fields) {
        QStringList f;
        for (const QString &s : fields)
            f << CsvField(s);
        out += f.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    };
    const QStringList heads = table.HeaderRow();
    line(heads);
    for (const TReportTableRow &r : table.Rows) {
        QStringList fields;
        if (!table.NotesHeading.isEmpty())
            fields << QString();
        fields << table.NameOf(r) << table.CodeOf(r);
        for (int c = 0; c < table.Columns.size(); ++c) {
            const QVariant v = r.Values.value(c);
            // A missing value becomes an empty field and a stored zero becomes 0, so a reader can
            // tell them apart.
            fields << (v.isNull() || !v.isValid() || r.RowKind != TReportTableRow::Data
                    ? QString()
                    : PlainNumber(Rounded(v.toDouble(), table.Columns.at(c).Decimals()), decimalSeparator));
        }
        line(fields);
    }
    // The leading byte order mark lets spreadsheet programs recognise the text as UTF-8; without
    // it Cyrillic may be read in the local code page.
    CommitFile(fileName, QByteArray("\xEF\xBB\xBF") + out.toUtf8());
}

QChar CsvDecimalSeparator()
{
    TRegistry reg;
    if (!reg.OpenKey(kExportKey, false))
        return QLatin1Char(',');
    // Only a stored "." selects the point; a missing value or any other text gives the comma, just
    // as a key that cannot be opened does.
    return reg.ReadString(QStringLiteral("CsvDecimalSeparator"), QStringLiteral(",")) == QLatin1String(".")
        ? QLatin1Char('.')
        : QLatin1Char(',');
}

// If the key cannot be opened, the choice is dropped without a message and the earlier setting
// stays in force. A separator other than a point is stored as given but read back as a comma.
void SetCsvDecimalSeparator(QChar separator)
{
    TRegistry reg;
    if (reg.OpenKey(kExportKey, true))
        reg.WriteString(QStringLiteral("CsvDecimalSeparator"), QString(separator));
}
