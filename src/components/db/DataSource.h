#pragma once

// A data source connects one data set to the controls that show it: it passes the data set's
// notifications on to its data links (one per widget, action or model) and to its own handlers.
// It does not own its data set; a data set that is destroyed leaves its sources without one.

#include "components/db/DataSet.h"

#include <QList>

#include <functional>

class TDataLink;

class TDataSource
{
public:
    explicit TDataSource(TDataSet *dataSet = nullptr, const QString &name = QString());
    ~TDataSource();
    TDataSource(const TDataSource &) = delete;
    TDataSource &operator=(const TDataSource &) = delete;

    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }

    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet);
    // Controls put the data set into edit state by themselves when a user starts typing.
    bool AutoEdit() const { return m_autoEdit; }
    void SetAutoEdit(bool autoEdit) { m_autoEdit = autoEdit; }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // The data set's state; dsInactive without a data set or while disabled.
    TDataSetState State() const;
    // Puts the data set into edit state when AutoEdit allows it (used by editing controls).
    void Edit();

    // Handlers: field is null when the whole record (or position) changed.
    std::function<void(TDataSource *, TField *field)> OnDataChange;
    std::function<void(TDataSource *)> OnStateChange;
    // Before a post, after the controls wrote their values into the record.
    std::function<void(TDataSource *)> OnUpdateData;

    // The layer's plumbing.
    void DataEvent(TDataEvent event, const void *info);
    void DataSetDestroyed();
    void AddLink(TDataLink *link);
    void RemoveLink(TDataLink *link);
    const QList<TDataLink *> &Links() const { return m_links; }

private:
    void stateChanged();

    QString m_name;
    TDataSet *m_dataSet = nullptr;
    bool m_autoEdit = true;
    bool m_enabled = true;
    TDataSetState m_lastState = dsInactive;
    QList<TDataLink *> m_links;
};
