/*
 * Runs SQL with :name parameters by turning them into ? marks. SetSQL translates the text once and
 * keeps the order of the names; boundSql later lists the current values in that order for opening,
 * refilling and executing. Values may thus change between runs without a new translation.
 */
#include "components/db/Query.h"

// Strings, quoted names and comments are copied untouched, so a colon inside them starts no
// parameter. Each occurrence adds a name, repeats included: a = :X or b = :x gives a = ? or b = ?
// with the names X and x.
QString TranslateNamedParams(const QString &sql, QStringList *names)
{
    QString out;
    out.reserve(sql.size());
    int i = 0;
    const int n = int(sql.size());
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int start = i++;
            while (i < n) {
                if (sql.at(i) == c) {
                    // A doubled quote belongs to the quoted text and does not end it.
                    if (i + 1 < n && sql.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out += sql.mid(start, i - start);
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            const int end = sql.indexOf(QLatin1Char('\n'), i);
            const int stop = end < 0 ? n : end;
            out += sql.mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            const int stop = end < 0 ? n : end + 2;
            out += sql.mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char(':') && i + 1 < n
                   && (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_') || sql.at(j) == QLatin1Char('$')))
                ++j;
            if (names)
                *names << sql.mid(i + 1, j - i - 1);
            out += QLatin1Char('?');
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

TQuery::TQuery(const QString &name)
    : TDBDataSet(name)
{
}

void TQuery::SetSQL(const QStringList &lines)
{
    Close();
    m_sql = lines;
    QStringList names;
    m_translated = TranslateNamedParams(SQLText(), &names);
    m_order = names;
    TParams fresh;
    // Names repeated in the text share one parameter, and a name that the previous text had too
    // keeps its type and value.
    for (const QString &n : names) {
        if (fresh.FindParam(n))
            continue;
        TParam *p = fresh.CreateParam(ftUnknown, n, ptInput);
        if (TParam *old = m_params.FindParam(n)) {
            p->SetDataType(old->DataType());
            p->SetValue(old->Value());
        }
    }
    m_params = fresh;
}

// Adds one value per ? mark, so a name used twice puts its value in twice.
QString TQuery::boundSql(QVariantList &values) const
{
    for (const QString &n : m_order)
        values << m_params.ParamByName(n)->BoundValue();
    return m_translated;
}

void TQuery::InternalOpen()
{
    CheckDatabase();
    if (m_translated.trimmed().isEmpty())
        DatabaseError(QStringLiteral("У запроса '%1' нет текста SQL.").arg(Name()));
    QVariantList values;
    const QString sql = boundSql(values);
    auto store = ExecuteSelect(sql, values);
    QString relation;
    // The result counts as coming from one table only if the columns that name a relation all name
    // the same one; columns without a relation do not matter.
    bool single = m_requestLive;
    for (const TRecordStore::Column &c : store->columns) {
        if (c.info.relation.isEmpty())
            continue;
        if (relation.isEmpty())
            relation = c.info.relation;
        else if (relation != c.info.relation)
            single = false;
    }
    SetStore(store);
    // A table set by name takes precedence over the detected one, even when m_requestLive is off.
    if (!m_updateTableName.trimmed().isEmpty())
        SetUpdateTable(Database()->TableInfo(m_updateTableName).Name);
    else
        SetUpdateTable(single && !relation.isEmpty() ? relation : QString());
}

// Puts the parameters' current values into the existing store first, so the refill follows changes
// made since the query was opened.
void TQuery::InternalRefill()
{
    if (!m_store)
        return;
    QVariantList values;
    m_store->sql = boundSql(values);
    m_store->params = values;
    RefillStore(m_store);
}

void TQuery::ExecSQL()
{
    CheckDatabase();
    QVariantList values;
    const QString sql = boundSql(values);
    m_rowsAffected = Database()->ExecSQLDirect(sql, values);
}
