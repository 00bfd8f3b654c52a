/*
 * Moves filled reports between the database and the TExImpEntry lists that the exchange file is
 * made of. Reading lists the register or loads chosen entries with their rows, each call inside
 * one read-only snapshot. Importing works entry by entry in a single writing transaction: the
 * names and codes of the file are first resolved to database keys and checked against the
 * template, and only then are the old figures deleted and the new ones inserted. A refusal at any
 * step is thrown past the commit, so entries handled earlier in the same call are not kept either.
 * All transactions run on the one borrowed attachment.
 */
#include "ExImpData.h"

#include <QSet>

#include <cmath>

namespace {

// Builds "COL1, COL2, ..." up to kExImpMaxColumns, each name with the prefix in front, as in
// "D.COL1, D.COL2". The ascending order matters: ReadValues and the insert in ImportEntry match
// values to columns by position alone.
QString ColumnList(const QString &prefix = QString())
{
    QStringList cols;
    for (int i = 1; i <= kExImpMaxColumns; ++i)
        cols << prefix + QStringLiteral("COL%1").arg(i);
    return cols.join(QStringLiteral(", "));
}

// The INN is held as a number in the database and as text in the file. Rounding to a whole number
// first gives plain digits without a fraction or an exponent. NULL, zero and negative values
// become an empty text, which the import treats as "no INN known".
QString InnText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    const double inn = value.toDouble();
    return inn > 0 ? QString::number(qint64(std::llround(inn))) : QString();
}

// Copies the figures of the current row, with firstColumn being the position of COL1 in the select
// list. Values is keyed by the column number, from 1, so with firstColumn 3 position 5 goes under
// key 3. A NULL gets no key at all, which keeps an empty cell different from a stored zero through
// export and import.
void ReadValues(const fb::Statement &st, int firstColumn, TExImpRow &row)
{
    for (int i = 0; i < kExImpMaxColumns; ++i) {
        if (!st.isNull(firstColumn + i))
            row.Values.insert(i + 1, st.value(firstColumn + i).toDouble());
    }
}

// Names the entry in error texts, by the template's code or, without one, by its name. All four
// texts go into one arg call, which fills the places in a single pass, so a "%1" inside a name is
// left as it is.
QString EntryTitle(const TExImpEntry &entry)
{
    const QString report = entry.TemplateCode.isEmpty() ? entry.TemplateName : entry.TemplateCode;
    return QStringLiteral("Отчет \"%1\", период %2 - %3, организация \"%4\"")
        .arg(report, entry.PeriodFirst.toString(QStringLiteral("dd.MM.yyyy")),
             entry.PeriodLast.toString(QStringLiteral("dd.MM.yyyy")), entry.OrganisationName);
}

// Being noreturn, it lets the code after a check rely on the condition that was checked. The
// exception leaves Import before its commit.
[[noreturn]] void Refuse(const TExImpEntry &entry, const QString &text)
{
    throw EExImpError(EntryTitle(entry) + QStringLiteral(":\n") + text);
}

} // namespace

TExImpData::TExImpData(fb::Attachment *attachment)
    // Not owned: the aliasing constructor gives a pointer that never deletes.
    : m_attachment(std::shared_ptr<fb::Attachment>(), attachment)
{
    if (!attachment || !attachment->isConnected())
        throw EExImpError(QStringLiteral("Нет соединения с базой данных."));
}

QList<TExImpRegisterEntry> TExImpData::RegisterEntries()
{
    fb::Transaction tr(m_attachment, {fb::Isolation::Snapshot, true, 5});
    // A template whose ISPARENT is NULL counts as an ordinary one. The name and DATAID at the end
    // of the ordering keep entries of the same period and template in a steady order.
    fb::Statement st(tr, QStringLiteral(
        "SELECT L.DATAID, R.REPCODE, R.NAME, P.NAME, P.REPDATE1, C.NAME, L.STATUS "
        "FROM REPORTLIST L JOIN REPORT R ON R.REPID = L.REPORT "
        "JOIN PERIOD P ON P.PERID = L.PERIOD JOIN COMPANY C ON C.COMPID = L.BRANCH "
        "WHERE L.DATAID > 0 AND COALESCE(R.ISPARENT, '0') <> '1' "
        "ORDER BY P.REPDATE1 DESC, R.REPCODE, R.NAME, C.NAME, L.DATAID"));
    st.execute();
    QList<TExImpRegisterEntry> result;
    while (st.fetch()) {
        TExImpRegisterEntry e;
        e.DataID = st.value(0).toInt();
        e.TemplateCode = st.value(1).toString().trimmed();
        e.TemplateName = st.value(2).toString().trimmed();
        e.PeriodName = st.value(3).toString().trimmed();
        e.PeriodFirst = st.value(4).toDate();
        e.OrganisationName = st.value(5).toString().trimmed();
        e.Status = st.value(6).toString();
        result.append(e);
    }
    tr.commit();
    return result;
}

// All entries are read in one snapshot, so a file shows a single state of the database even while
// others are writing. The result follows the order of dataIds. One missing id throws, and then
// nothing is returned for the others either.
QList<TExImpEntry> TExImpData::ReadEntries(const QList<int> &dataIds)
{
    fb::Transaction tr(m_attachment, {fb::Isolation::Snapshot, true, 5});
    QList<TExImpEntry> result;
    for (int id : dataIds)
        result.append(ReadEntry(tr, id));
    tr.commit();
    return result;
}

// Reads the head of the entry first, because FLOATNUMROWS there decides which view holds the
// figures and which columns describe a row.
TExImpEntry TExImpData::ReadEntry(fb::Transaction &tr, int dataId)
{
    TExImpEntry entry;
    {
        fb::Statement st(tr, QStringLiteral(
            "SELECT R.REPCODE, R.NAME, P.NAME, P.REPDATE1, P.REPDATE2, C.NAME, C.INN, R.FLOATNUMROWS "
            "FROM REPORTLIST L JOIN REPORT R ON R.REPID = L.REPORT "
            "JOIN PERIOD P ON P.PERID = L.PERIOD JOIN COMPANY C ON C.COMPID = L.BRANCH "
            "WHERE L.DATAID = ?"));
        st.setParam(0, dataId);
        st.execute();
        // The joins are inner, so an entry whose template, period or organisation record is gone
        // is reported as not found too.
        if (!st.fetch())
            throw EExImpError(QStringLiteral("Отчет с DATAID = %1 не найден в реестре.").arg(dataId));
        entry.TemplateCode = st.value(0).toString().trimmed();
        entry.TemplateName = st.value(1).toString().trimmed();
        entry.PeriodName = st.value(2).toString().trimmed();
        entry.PeriodFirst = st.value(3).toDate();
        entry.PeriodLast = st.value(4).toDate();
        entry.OrganisationName = st.value(5).toString().trimmed();
        entry.OrganisationInn = InnText(st.value(6));
        entry.FloatRows = st.value(7).toString() == QStringLiteral("1");
        st.close();
    }
    if (entry.FloatRows) {
        // Floating rows belong to the entry itself and carry their own number, name and code.
        // These take positions 0 to 2, so the figures start at 3.
        fb::Statement st(tr, QStringLiteral("SELECT ROWNUM, NAME, ROWCODE, %1 FROM V_REPFLOATROWDATA "
                                            "WHERE DATAID = ? ORDER BY ROWNUM")
                                 .arg(ColumnList()));
        st.setParam(0, dataId);
        st.execute();
        while (st.fetch()) {
            TExImpRow row;
            row.Num = st.value(0).toInt();
            row.Name = st.value(1).toString();
            row.Code = st.value(2).toString().trimmed();
            ReadValues(st, 3, row);
            entry.Rows.append(row);
        }
    } else {
        // Rows of a fixed template take number and code from the template's row, found by key, and
        // have no name here, so the figures start at 2. ROW_ID settles the order of rows that
        // share a number.
        fb::Statement st(tr, QStringLiteral("SELECT W.ROWNUM, W.ROWCODE, %1 FROM V_REPDATA D "
                                            "JOIN \"ROW\" W ON W.ROW_ID = D.\"ROW\" "
                                            "WHERE D.DATAID = ? ORDER BY W.ROWNUM, W.ROW_ID")
                                 .arg(ColumnList(QStringLiteral("D."))));
        st.setParam(0, dataId);
        st.execute();
        while (st.fetch()) {
            TExImpRow row;
            row.Num = st.value(0).toInt();
            row.Code = st.value(1).toString().trimmed();
            ReadValues(st, 2, row);
            entry.Rows.append(row);
        }
    }
    return entry;
}

// The keys are returned in the order of the entries. The whole list is one unit: the commit comes
// after the last entry, so an exception from any of them leaves nothing written.
QList<int> TExImpData::Import(const QList<TExImpEntry> &entries)
{
    fb::Transaction tr(m_attachment, {fb::Isolation::ReadCommitted, false, 5});
    {
        // The history of figures records these changes as an import from an exchange file
        // (the command codes of model/ChangeHistory.h).
        fb::Statement command(tr, QStringLiteral(
            "SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'KV_COMMAND', 'IMPORT_XML') FROM RDB$DATABASE"));
        // The variable lives in the USER_TRANSACTION context and ends with this transaction, so it
        // has to be set in the same one and before the first figure is changed.
        command.execute();
        command.fetch();
        command.close();
    }
    QList<int> written;
    for (const TExImpEntry &entry : entries) {
        const int id = ImportEntry(tr, entry);
        // Duplicates are looked for by the resolved key, because two entries can be worded
        // differently and still mean one report, for instance one with the INN and one with the
        // name only. By then the second has already replaced the first's figures, but the
        // exception keeps both from being committed.
        if (written.contains(id))
            Refuse(entry, QStringLiteral("Этот отчет указан в файле дважды."));
        written.append(id);
    }
    tr.commit();
    return written;
}

// Resolves one entry to template, period, organisation, columns and rows, then writes it and
// returns its DATAID. The checks of the entry's contents come before its first write, and the
// order of the lookups matters: the period uses the template's ONDAY, and the columns and rows use
// its key.
int TExImpData::ImportEntry(fb::Transaction &tr, const TExImpEntry &entry)
{
    const QDate first = entry.PeriodFirst;
    const QDate last = entry.PeriodLast;

    // The template valid for the period, by its code (or its name when it has no code).
    int repId = 0;
    int unit = 0;
    bool unitNull = true;
    bool floating = false; // the template's figures are floating rows
    QString onDay;
    {
        const bool byCode = !entry.TemplateCode.isEmpty();
        // Two spans overlap when each begins no later than the other ends, which is why the
        // period's last day is compared with DATE1 and its first day with DATE2. A template valid
        // from 15 March without an end is accepted for 1 to 31 March. The same test selects the
        // columns and rows below.
        fb::Statement st(tr, QStringLiteral("SELECT REPID, COALESCE(ISPARENT, '0'), FLOATNUMROWS, UNIT, ONDAY "
                                            "FROM REPORT WHERE %1 = ? AND DATE1 <= ? "
                                            "AND (DATE2 IS NULL OR DATE2 >= ?)")
                                 .arg(byCode ? QStringLiteral("REPCODE") : QStringLiteral("NAME")));
        st.setParam(0, byCode ? entry.TemplateCode : entry.TemplateName);
        st.setParam(1, last);
        st.setParam(2, first);
        st.execute();
        // All matches are read so that they can be counted. The variables keep the last one, so
        // they mean something only after the checks below have left exactly one.
        int found = 0;
        QString isParent;
        while (st.fetch()) {
            ++found;
            repId = st.value(0).toInt();
            isParent = st.value(1).toString();
            floating = st.value(2).toString() == QStringLiteral("1");
            unitNull = st.isNull(3);
            unit = st.value(3).toInt();
            onDay = st.value(4).toString();
        }
        if (found == 0)
            Refuse(entry, QStringLiteral("Такой отчет, действующий в этом периоде, не найден."));
        if (found > 1)
            Refuse(entry, QStringLiteral("В этом периоде действует несколько отчетов с таким кодом."));
        if (isParent == QStringLiteral("1"))
            Refuse(entry, QStringLiteral("Сводный отчет не хранит собственных данных."));
        // An entry without rows says nothing about their kind: it empties either.
        if (floating != entry.FloatRows && !entry.Rows.isEmpty())
            Refuse(entry, entry.FloatRows ? QStringLiteral("Отчет не имеет плавающего числа строк.")
                                          : QStringLiteral("Отчет имеет плавающее число строк."));
    }

    int perId = 0;
    {
        // Both dates have to match exactly. Several periods may share them; the one with the
        // template's ONDAY sorts first, then the lowest PERID, and only the first row is used.
        fb::Statement st(tr, QStringLiteral("SELECT PERID FROM PERIOD WHERE REPDATE1 = ? AND REPDATE2 = ? "
                                            "ORDER BY IIF(ONDAY = ?, 0, 1), PERID"));
        st.setParam(0, first);
        st.setParam(1, last);
        st.setParam(2, onDay);
        st.execute();
        if (!st.fetch())
            Refuse(entry, QStringLiteral("Период не найден."));
        perId = st.value(0).toInt();
        st.close();
    }

    // The organisation by its INN; its name decides only among those with that INN, or when no
    // organisation has it, and then never for one whose own INN differs: figures must not land
    // in an organisation the file does not name.
    struct TCompanyMatch
    {
        int Id = 0;
        QString Name;
        QString Inn;
    };
    // The field name is put into the SQL text itself, so it must be a fixed column name as in the
    // calls below; the value from the file is always bound as a parameter.
    auto findCompanies = [&](const QString &field, const QVariant &value) {
        fb::Statement st(tr, QStringLiteral("SELECT COMPID, NAME, INN FROM COMPANY WHERE %1 = ? ORDER BY COMPID").arg(field));
        st.setParam(0, value);
        st.execute();
        QList<TCompanyMatch> found;
        while (st.fetch())
            found.append({st.value(0).toInt(), st.value(1).toString(), st.isNull(2) ? QString() : InnText(st.value(2))});
        return found;
    };
    int compId = 0;
    QList<TCompanyMatch> byInn;
    if (!entry.OrganisationInn.isEmpty()) {
        bool ok = false;
        // Converted to a number because the lookup compares it with the numeric column.
        const double inn = entry.OrganisationInn.toDouble(&ok);
        if (!ok)
            Refuse(entry, QStringLiteral("Неверный ИНН \"%1\".").arg(entry.OrganisationInn));
        byInn = findCompanies(QStringLiteral("INN"), inn);
    }
    // A single organisation with this INN is taken even if the file calls it something else, so a
    // renamed organisation is still found.
    if (byInn.size() == 1) {
        compId = byInn.first().Id;
    } else if (byInn.size() > 1) {
        QList<TCompanyMatch> named;
        // The name has to be equal to the character, case included, and must leave exactly one of
        // the organisations sharing the INN.
        for (const TCompanyMatch &c : byInn)
            if (c.Name == entry.OrganisationName)
                named.append(c);
        if (named.size() != 1)
            Refuse(entry, named.isEmpty()
                              ? QStringLiteral("Найдено несколько организаций с ИНН %1, и ни одна из них не называется \"%2\".")
                                    .arg(entry.OrganisationInn, entry.OrganisationName)
                              : QStringLiteral("Найдено несколько организаций с ИНН %1 и названием \"%2\".")
                                    .arg(entry.OrganisationInn, entry.OrganisationName));
        compId = named.first().Id;
    } else {
        const QList<TCompanyMatch> byName = findCompanies(QStringLiteral("NAME"), entry.OrganisationName);
        if (byName.isEmpty())
            Refuse(entry, QStringLiteral("Организация не найдена."));
        if (byName.size() > 1)
            Refuse(entry, QStringLiteral("Найдено несколько организаций с таким названием."));
        const TCompanyMatch &c = byName.first();
        // The two are compared only when both are known. A file with an INN may therefore go to an
        // organisation of that name with no INN stored, but not to one with a different INN.
        if (!entry.OrganisationInn.isEmpty() && !c.Inn.isEmpty() && c.Inn != entry.OrganisationInn)
            Refuse(entry, QStringLiteral("ИНН организации \"%1\" в базе данных (%2) не совпадает с ИНН в файле (%3).")
                              .arg(c.Name, c.Inn, entry.OrganisationInn));
        compId = c.Id;
    }

    QSet<int> columns;
    {
        fb::Statement st(tr, QStringLiteral("SELECT COLNUM FROM \"COLUMN\" WHERE REPORT = ? AND DATE1 <= ? "
                                            "AND (DATE2 IS NULL OR DATE2 >= ?)"));
        st.setParam(0, repId);
        st.setParam(1, last);
        st.setParam(2, first);
        st.execute();
        while (st.fetch())
            columns.insert(st.value(0).toInt());
    }
    QHash<int, int> rowIds;
    QHash<int, QString> rowCodes;
    // Only fixed templates have rows to look up; floating rows bring their numbers with them.
    if (!floating) {
        fb::Statement st(tr, QStringLiteral("SELECT ROWNUM, ROW_ID, ROWCODE FROM \"ROW\" WHERE REPORT = ? AND DATE1 <= ? "
                                            "AND (DATE2 IS NULL OR DATE2 >= ?)"));
        st.setParam(0, repId);
        st.setParam(1, last);
        st.setParam(2, first);
        st.execute();
        while (st.fetch()) {
            const int num = st.value(0).toInt();
            // Rows in the file are matched by number, so two valid template rows with one number
            // would leave it open where the figures belong. This refuses the entry even if the
            // file does not use that number.
            if (rowIds.contains(num))
                Refuse(entry, QStringLiteral("В отчете несколько строк с номером %1.").arg(num));
            rowIds.insert(num, st.value(1).toInt());
            rowCodes.insert(num, st.isNull(2) ? QString() : st.value(2).toString().trimmed());
        }
    }
    // The complete set of rows is checked before anything of this entry is written. The column
    // check applies to floating rows too: a value in column 7 is refused when the template has
    // only columns 1 to 5 in the period.
    for (const TExImpRow &row : entry.Rows) {
        if (!floating && !rowIds.contains(row.Num))
            Refuse(entry, QStringLiteral("В отчете нет строки %1.").arg(row.Num));
        // A row is found by its number; a code that is not the row's says the file was made
        // for another version of the template, and its figures would land in the wrong rows.
        if (!floating && !row.Code.trimmed().isEmpty() && row.Code.trimmed() != rowCodes.value(row.Num))
            Refuse(entry, QStringLiteral("Код \"%1\" строки %2 в файле не совпадает с кодом \"%3\" этой строки в отчете.")
                              .arg(row.Code.trimmed()).arg(row.Num).arg(rowCodes.value(row.Num)));
        for (auto it = row.Values.cbegin(); it != row.Values.cend(); ++it) {
            if (!columns.contains(it.key()))
                Refuse(entry, QStringLiteral("В отчете нет графы %1 (строка %2).").arg(it.key()).arg(row.Num));
        }
    }

    int dataId = 0;
    {
        fb::Statement st(tr, QStringLiteral("SELECT DATAID FROM REPORTLIST WHERE BRANCH = ? AND REPORT = ? AND PERIOD = ?"));
        st.setParam(0, compId);
        st.setParam(1, repId);
        st.setParam(2, perId);
        st.execute();
        if (st.fetch())
            dataId = st.value(0).toInt();
        st.close();
    }
    // Zero means that the register has no such entry yet. Only a new one gets the template's unit;
    // an existing entry keeps its own.
    if (dataId == 0) {
        // The trigger assigns the key; 1 is the placeholder.
        fb::Statement st(tr, QStringLiteral("INSERT INTO REPORTLIST (DATAID, BRANCH, PERIOD, REPORT, UNIT) "
                                            "VALUES (1, ?, ?, ?, ?) RETURNING DATAID"));
        st.setParam(0, compId);
        st.setParam(1, perId);
        st.setParam(2, repId);
        // toInt turned a NULL unit into 0 above, so the flag is needed to store NULL again.
        st.setParam(3, unitNull ? QVariant() : QVariant(unit));
        st.execute();
        dataId = st.value(0).toInt();
    }

    // Chosen by the template and not by entry.FloatRows, since an entry without rows may be of
    // either kind and must still empty the right table.
    const QString table = floating ? QStringLiteral("REPFLOATROWDATA") : QStringLiteral("REPDATA");
    {
        // Through the view: the table's rows are read only by the procedures and the views.
        fb::Statement st(tr, QStringLiteral("DELETE FROM V_%1 WHERE DATAID = ?").arg(table));
        st.setParam(0, dataId);
        st.execute();
    }
    {
        QStringList marks;
        for (int i = 0; i < kExImpMaxColumns; ++i)
            marks << QStringLiteral("?");
        const QString sql = floating
            ? QStringLiteral("INSERT INTO REPFLOATROWDATA (DATAID, ROWNUM, NAME, ROWCODE, %1) VALUES (?, ?, ?, ?, %2)")
            : QStringLiteral("INSERT INTO REPDATA (DATAID, \"ROW\", %1) VALUES (?, ?, %2)");
        // Prepared once and executed for each row. The question marks are as many as the names in
        // ColumnList, so both follow kExImpMaxColumns.
        fb::Statement st(tr, sql.arg(ColumnList(), marks.join(QStringLiteral(", "))));
        for (const TExImpRow &row : entry.Rows) {
            // Counts the parameters in the order of the column list: four leading ones for a
            // floating row, two for a fixed one, then the figures. It starts again at 0 for each
            // row.
            int p = 0;
            st.setParam(p++, dataId);
            if (floating) {
                st.setParam(p++, row.Num);
                st.setParam(p++, row.Name.isEmpty() ? QVariant() : QVariant(row.Name));
                st.setParam(p++, row.Code.isEmpty() ? QVariant() : QVariant(row.Code));
            } else {
                // The number is certain to be in the map, because the check above refused rows the
                // template does not have.
                st.setParam(p++, rowIds.value(row.Num));
            }
            // Every column is bound for every row, and one that is missing in the file is stored
            // as NULL, not as 0.
            for (int col = 1; col <= kExImpMaxColumns; ++col)
                st.setParam(p++, row.Values.contains(col) ? QVariant(row.Values.value(col)) : QVariant());
            st.execute();
        }
    }
    {
        // Runs after the new rows are in place, and also for an entry without rows, which ends up
        // emptied and marked as written.
        fb::Statement st(tr, QStringLiteral("EXECUTE PROCEDURE RP_MARKWRITTEN(?)"));
        st.setParam(0, dataId);
        st.execute();
    }
    return dataId;
}
