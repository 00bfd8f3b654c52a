/*
 * Shows a database table as a data set by building a SELECT from its columns, its order fields
 * and, under a master, a condition on the leading order fields. SelectSql makes that text for
 * opening, for reordering and for following the master. Master events arrive through
 * TTableMasterLink at MasterChanged, which compares the master's values with m_openedMasterValues
 * and reads the detail again only if they differ.
 */
#include "components/db/Table.h"

#include "components/db/CloneTable.h"
#include "components/db/DataLink.h"
#include "components/db/DataSource.h"

// Follows the master data set: every move or change of its current record re-reads the detail.
class TTableMasterLink : public TDataLink
{
public:
    explicit TTableMasterLink(TTable *detail)
        : m_detail(detail)
    {
    }

protected:
    void ActiveChanged() override { m_detail->MasterChanged(); }
    void DataSetChanged() override { m_detail->MasterChanged(); }
    void DataSetScrolled(int) override { m_detail->MasterChanged(); }
    void RecordChanged(TField *field) override
    {
        // A null field means the record as a whole changed; a change to a single field does not
        // re-read the detail.
        if (!field)
            m_detail->MasterChanged();
    }

private:
    TTable *m_detail;
};

TTable::TTable(const QString &name)
    : TDBDataSet(name)
{
}

TTable::~TTable()
{
    // A copy, because a clone may unregister itself while it is being told.
    const QList<TrCloneTable *> clones = m_clones;
    for (TrCloneTable *c : clones)
        c->SourceDestroyed();
    // The link calls back through a raw pointer to this table, so it goes while the table's
    // members still exist.
    m_masterLink.reset();
}

void TTable::SetTableName(const QString &name)
{
    CheckInactive();
    m_tableName = name;
}

void TTable::SetIndexFieldNames(const QString &names)
{
    if (names == m_indexFieldNames)
        return;
    if (!Active()) {
        m_indexFieldNames = names;
        return;
    }
    CheckBrowseMode();
    // SelectSql reads m_indexFieldNames, so the new order must be in place before the re-read; a
    // failure puts the old one back.
    const QString previous = m_indexFieldNames;
    m_indexFieldNames = names;
    try {
        OrderChanged();
    } catch (...) {
        m_indexFieldNames = previous;
        throw;
    }
}

void TTable::OrderChanged()
{
    // The re-read replaces the store, and unapplied changes would go with the old records.
    if (UpdatesPending())
        DatabaseError(QStringLiteral("В наборе данных '%1' есть неприменённые изменения.").arg(Name()));
    QVariantList params;
    const QString sql = SelectSql(params);
    auto store = ExecuteSelect(sql, params); // a failure here leaves the table as it was
    RememberPosition();
    SetStore(store);
    RestorePosition();
}

TDataSource *TTable::MasterSource() const
{
    return m_masterLink ? m_masterLink->DataSource() : nullptr;
}

void TTable::SetMasterSource(TDataSource *source)
{
    if (source == MasterSource())
        return;
    if (!source) {
        m_masterLink.reset();
    } else {
        if (!m_masterLink)
            m_masterLink = std::make_unique<TTableMasterLink>(this);
        m_masterLink->SetDataSource(source);
    }
    if (Active()) {
        m_openedMasterValues = QVariantList{QVariant(QStringLiteral("\x01"))};
        MasterChanged();
    }
}

void TTable::SetMasterFields(const QString &fields)
{
    m_masterFields = fields;
    if (Active() && MasterSource()) {
        // After a change of fields, equal values prove nothing: 5 from one field and 5 from
        // another would look the same. The marker makes the comparison in MasterChanged fail, so
        // the detail is read again.
        m_openedMasterValues = QVariantList{QVariant(QStringLiteral("\x01"))};
        MasterChanged();
    }
}

void TTable::AddClone(TrCloneTable *clone)
{
    if (!m_clones.contains(clone))
        m_clones.append(clone);
}

void TTable::RemoveClone(TrCloneTable *clone)
{
    m_clones.removeAll(clone);
}

QStringList TTable::ResolvedIndexFields() const
{
    const TTableInfo &ti = Database()->TableInfo(m_tableName);
    QStringList out;
    for (const QString &n : SplitFieldNames(m_indexFieldNames)) {
        QString found;
        for (const QString &c : ti.Columns) {
            // The table's own spelling is kept, because the name is quoted later and quoted SQL
            // names are case-sensitive.
            if (c.compare(n, Qt::CaseInsensitive) == 0)
                found = c;
        }
        if (found.isEmpty())
            DatabaseError(QStringLiteral("Поле '%1' не найдено в таблице '%2'.").arg(n, m_tableName));
        out << found;
    }
    return out;
}

QVariantList TTable::masterValues() const
{
    QVariantList values;
    TDataSet *master = MasterSource() ? MasterSource()->DataSet() : nullptr;
    for (const QString &name : SplitFieldNames(m_masterFields)) {
        // Without a usable master record each field still yields a null, so the list keeps one
        // value per master field. SQL finds nothing equal to NULL, and the detail comes out empty.
        if (!master || !master->Active() || master->State() == dsInsert || master->IsEmpty())
            values << QVariant();
        else
            values << master->FieldByName(name)->Value();
    }
    return values;
}

QString TTable::SelectSql(QVariantList &params) const
{
    const TTableInfo &ti = Database()->TableInfo(m_tableName);
    QStringList cols;
    for (const QString &c : ti.Columns)
        cols << QuoteIdentifier(c);
    QString sql = QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
        + QuoteIdentifier(ti.Name);
    const QStringList order = ResolvedIndexFields();
    const QStringList masterNames = SplitFieldNames(m_masterFields);
    if (MasterSource() && !masterNames.isEmpty()) {
        if (order.size() < masterNames.size())
            DatabaseError(QStringLiteral("Для связи с главной таблицей у таблицы '%1' должно быть не меньше %2 полей порядка.")
                              .arg(m_tableName)
                              .arg(masterNames.size()));
        const QVariantList values = masterValues();
        QStringList terms;
        for (int i = 0; i < masterNames.size(); ++i) {
            // Master fields pair with order fields by position. Order "A;B" with the single master
            // field "X" gives WHERE "A" = ? ORDER BY "A", "B", with X's value as the parameter.
            terms << QuoteIdentifier(order[i]) + QStringLiteral(" = ?");
            params << values[i];
        }
        sql += QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    }
    if (!order.isEmpty()) {
        QStringList quoted;
        for (const QString &o : order)
            quoted << QuoteIdentifier(o);
        sql += QStringLiteral(" ORDER BY ") + quoted.join(QStringLiteral(", "));
    }
    return sql;
}

void TTable::InternalOpen()
{
    CheckDatabase();
    if (m_tableName.trimmed().isEmpty())
        DatabaseError(QStringLiteral("У таблицы '%1' не задано имя таблицы базы данных.").arg(Name()));
    const TTableInfo &ti = Database()->TableInfo(m_tableName);
    QVariantList params;
    const QString sql = SelectSql(params);
    // Remembered so that MasterChanged can tell whether the rows read here still fit the master.
    m_openedMasterValues = MasterSource() ? masterValues() : QVariantList();
    SetStore(ExecuteSelect(sql, params));
    SetUpdateTable(ti.Name);
}

bool TTable::InternalCanModify() const
{
    return TDBDataSet::InternalCanModify();
}

QStringList TTable::KeyFieldNames() const
{
    QStringList keys = TDBDataSet::KeyFieldNames();
    // Without keys from the base class the order fields serve as the key. Resolving them needs the
    // table's description, hence the test for a connection.
    if (keys.isEmpty() && Database() && Database()->Connected() && !m_tableName.isEmpty())
        keys = ResolvedIndexFields();
    return keys;
}

void TTable::DoInitRecord()
{
    // A new detail record belongs to the master's current record.
    if (!MasterSource())
        return;
    const QStringList masterNames = SplitFieldNames(m_masterFields);
    const QStringList order = SplitFieldNames(m_indexFieldNames);
    const QVariantList values = masterValues();
    // Pairs run to the end of the shorter list, and null values and calculated or read-only fields
    // are left alone.
    for (int i = 0; i < masterNames.size() && i < order.size(); ++i) {
        if (TField *f = FindField(order[i])) {
            if (!values[i].isNull() && f->FieldKind() == fkData && !f->ReadOnly())
                f->SetValue(values[i]);
        }
    }
}

void TTable::MasterChanged()
{
    if (!Active() || !MasterSource())
        return;
    const QVariantList values = masterValues();
    // Lists of different length count as changed without comparing values.
    if (values.size() == m_openedMasterValues.size()) {
        bool same = true;
        for (int i = 0; i < values.size() && same; ++i)
            same = SameFieldValue(values[i], m_openedMasterValues[i]);
        if (same)
            return;
    }
    CheckBrowseMode();
    if (UpdatesPending())
        DatabaseError(QStringLiteral("В наборе данных '%1' есть неприменённые изменения.").arg(Name()));
    QVariantList params;
    const QString sql = SelectSql(params);
    // New rows mean a new current record, so the scroll events are raised around the read.
    if (BeforeScroll)
        BeforeScroll(this);
    SetStore(ExecuteSelect(sql, params));
    // Stored only after the read succeeded; after an exception the next master event tries again.
    m_openedMasterValues = values;
    RebuildView(false);
    DataEvent(deDataSetChange);
    if (AfterScroll)
        AfterScroll(this);
}
