#pragma once

// A data link is how one widget, action or model follows a data set through a data source:
// subclasses override the notifications they care about. The link does not own its source.

#include "components/db/DataSet.h"

class TDataSource;

class TDataLink
{
public:
    TDataLink();
    virtual ~TDataLink();
    TDataLink(const TDataLink &) = delete;
    TDataLink &operator=(const TDataLink &) = delete;

    TDataSource *DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const;
    // The data set is open (and the source enabled).
    bool Active() const { return m_active; }
    // The data set is in edit or insert state.
    bool Editing() const { return m_editing; }
    // Asks the data set to enter edit state through the source (AutoEdit); true when editing.
    bool Edit();
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // Called by the data source.
    void Notify(TDataEvent event, const void *info);
    void SourceStateChanged();

protected:
    virtual void ActiveChanged() {}
    virtual void EditingChanged() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int) { DataSetChanged(); }
    virtual void RecordChanged(TField *) {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void UpdateData() {}
    virtual void CheckBrowseMode() {}
    // Rows [first, last] of the view arrived from the server (fetch on demand).
    virtual void RowsFetched(int, int) {}

private:
    friend class TDataSource;
    TDataSource *m_dataSource = nullptr;
    bool m_active = false;
    bool m_editing = false;
    bool m_readOnly = false;
};
