/*
 * Lets a table show the record store of another open table instead of running a query of its own.
 * SetSourceTable keeps the links on both sides in step, and InternalOpen copies the source's
 * settings and then shares its store. m_cloned records that the last opening did so; while it is
 * false, opening and ordering are those of TTable.
 */
#include "components/db/CloneTable.h"

TrCloneTable::TrCloneTable(const QString &name)
    : TTable(name)
{
}

TrCloneTable::~TrCloneTable()
{
    if (m_source)
        m_source->RemoveClone(this);
}

void TrCloneTable::SetSourceTable(TTable *source)
{
    if (source == m_source)
        return;
    if (source == this)
        DatabaseError(QStringLiteral("Таблица '%1' не может быть клоном самой себя.").arg(Name()));
    CheckInactive();
    if (m_source)
        m_source->RemoveClone(this);
    m_source = source;
    if (m_source)
        m_source->AddClone(this);
}

void TrCloneTable::SourceDestroyed()
{
    // RemoveClone is not called on a source being destroyed. m_cloned stays, so a clone still open
    // keeps ordering on the client.
    m_source = nullptr;
}

void TrCloneTable::InternalOpen()
{
    m_cloned = false;
    if (!m_source) {
        TTable::InternalOpen();
        return;
    }
    if (!m_source->Active())
        DatabaseError(QStringLiteral("Для успешного клонирования таблица \"%1\" должна быть открыта.").arg(m_source->TableName()));
    if (Database() != m_source->Database())
        SetDatabase(m_source->Database());
    SetTableName(m_source->TableName());
    SetUpdateMode(m_source->UpdateMode());
    if (m_source->ReadOnly())
        SetReadOnly(true);
    m_source->FetchAll(); // a clone orders and filters on the client: it needs every record
    SetStore(m_source->Store());
    m_cloned = true;
    SetUpdateTable(Database()->TableInfo(TableName()).Name);
}

QStringList TrCloneTable::ClientOrderFields() const
{
    if (!m_cloned)
        return {};
    return SplitFieldNames(IndexFieldNames());
}

void TrCloneTable::OrderChanged()
{
    if (!m_cloned) {
        TTable::OrderChanged();
        return;
    }
    // The shared rows are only put in a new order for this view; no query is run.
    RebuildView(true);
    DataEvent(deDataSetChange);
}
