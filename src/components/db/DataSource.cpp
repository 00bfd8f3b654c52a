/*
 * Relays what happens in one data set to any number of links and to the source's own event
 * handlers. Record events pass through DataEvent to each link's Notify, which picks the virtual
 * callback. State changes take a separate path through stateChanged, where each link reduces the
 * state to an active and an editing flag. A disabled source reports dsInactive, so its links turn
 * inactive and ignore record events.
 */
#include "components/db/DataSource.h"

#include "components/db/DataLink.h"

TDataSource::TDataSource(TDataSet *dataSet, const QString &name)
    : m_name(name)
{
    SetDataSet(dataSet);
}

TDataSource::~TDataSource()
{
    // Works on a copy because detaching a link calls RemoveLink, which changes m_links.
    const QList<TDataLink *> links = m_links;
    for (TDataLink *l : links)
        l->SetDataSource(nullptr);
    if (m_dataSet)
        m_dataSet->RemoveDataSource(this);
}

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet)
        m_dataSet->RemoveDataSource(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->AddDataSource(this);
    // State goes first: Notify ignores inactive links, so a link must become active before it can
    // receive the change event. Between two open data sets the active flag stays the same, and the
    // event below is what tells links of the swap.
    stateChanged();
    for (TDataLink *l : QList<TDataLink *>(m_links))
        l->Notify(deDataSetChange, nullptr);
}

void TDataSource::DataSetDestroyed()
{
    // Only forgets the pointer, without calling RemoveDataSource on the data set as it goes away.
    m_dataSet = nullptr;
    stateChanged();
}

void TDataSource::SetEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    // Events that arrived while disabled are not replayed; on enabling, links learn of the data
    // through ActiveChanged.
    stateChanged();
}

TDataSetState TDataSource::State() const
{
    if (!m_dataSet || !m_enabled)
        return dsInactive;
    return m_dataSet->State();
}

void TDataSource::Edit()
{
    if (m_autoEdit && m_dataSet && m_dataSet->State() == dsBrowse)
        m_dataSet->Edit();
}

void TDataSource::stateChanged()
{
    const TDataSetState state = State();
    // Links are told even without a change, since they compare against their own flags. Going from
    // dsEdit to dsInsert fires OnStateChange, yet links stay silent because both states count as
    // editing.
    const bool changed = state != m_lastState;
    m_lastState = state;
    for (TDataLink *l : QList<TDataLink *>(m_links))
        l->SourceStateChanged();
    if (changed && OnStateChange)
        OnStateChange(this);
}

void TDataSource::DataEvent(TDataEvent event, const void *info)
{
    // Handled ahead of the enabled test, so m_lastState is kept current for a disabled source too.
    if (event == deUpdateState) {
        stateChanged();
        return;
    }
    if (!m_enabled)
        return;
    // Links run before the source's handlers, so OnUpdateData fires after the links' UpdateData.
    // The copy lets a callback attach or detach links without disturbing the loop.
    for (TDataLink *l : QList<TDataLink *>(m_links))
        l->Notify(event, info);
    switch (event) {
    case deFieldChange:
        if (OnDataChange)
            OnDataChange(this, static_cast<TField *>(const_cast<void *>(info)));
        break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
        if (OnDataChange)
            OnDataChange(this, nullptr);
        break;
    case deUpdateRecord:
        if (OnUpdateData)
            OnUpdateData(this);
        break;
    default:
        break;
    }
}

void TDataSource::AddLink(TDataLink *link)
{
    // Duplicates are refused so that a link gets each event once.
    if (!m_links.contains(link))
        m_links.append(link);
}

void TDataSource::RemoveLink(TDataLink *link)
{
    m_links.removeAll(link);
}

// ---------------------------------------------------------------------------------------------

TDataLink::TDataLink() = default;

TDataLink::~TDataLink()
{
    if (m_dataSource)
        m_dataSource->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource *source)
{
    if (m_dataSource == source)
        return;
    if (m_dataSource)
        m_dataSource->RemoveLink(this);
    m_dataSource = source;
    if (m_dataSource)
        m_dataSource->AddLink(this);
    SourceStateChanged();
}

TDataSet *TDataLink::DataSet() const
{
    return m_dataSource ? m_dataSource->DataSet() : nullptr;
}

bool TDataLink::Edit()
{
    if (!m_readOnly && m_dataSource)
        m_dataSource->Edit();
    // The data set's state notification updates m_editing during the call above, so the result
    // tells whether editing is really on, also when it was already under way.
    return m_editing;
}

void TDataLink::SourceStateChanged()
{
    const TDataSetState state = m_dataSource ? m_dataSource->State() : dsInactive;
    const bool active = state != dsInactive;
    const bool editing = state == dsEdit || state == dsInsert;
    if (active != m_active) {
        // Both flags are stored before the single callback. Closing from dsEdit therefore gives
        // ActiveChanged with both false and no separate EditingChanged.
        m_active = active;
        if (editing != m_editing)
            m_editing = editing;
        ActiveChanged();
        return;
    }
    if (editing != m_editing) {
        m_editing = editing;
        EditingChanged();
    }
}

void TDataLink::Notify(TDataEvent event, const void *info)
{
    if (!m_active)
        return;
    switch (event) {
    case deFieldChange:
        RecordChanged(static_cast<TField *>(const_cast<void *>(info)));
        break;
    case deRecordChange:
        RecordChanged(nullptr);
        break;
    case deDataSetChange:
        DataSetChanged();
        break;
    case deDataSetScroll:
        // The event carries no distance, so links get 0 and must read the position from the data
        // set.
        DataSetScrolled(0);
        break;
    case deLayoutChange:
        LayoutChanged();
        break;
    case deUpdateRecord:
        UpdateData();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case deRowsFetched: {
        // For this event info points to two ints, the first and last new row, read only during the
        // call.
        const int *range = static_cast<const int *>(info);
        RowsFetched(range[0], range[1]);
        break;
    }
    default:
        break;
    }
}
