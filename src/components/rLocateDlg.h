#pragma once

// TrLocateDlg finds the next record whose field text begins with (or contains) a value, and
// continues the last search on request: the frame's "Н&айти..." (first search) and
// "На&йти далее" (continuation). It keeps the last field, value and found record while it
// stays with the same data set; the history of values stays for the whole run.
//
// Entry point: the frame owns one, sets DataSource (or DBGrid) to the active child's, and
// calls Execute(false) / Execute(true); FindControl and NextControl (actions or widgets) are
// enabled with the search and with its continuation.

#include "components/db/DataLink.h"

#include <QObject>
#include <QPointer>
#include <QTableView>
#include <QStringList>

#include <memory>

class QTableView;
class TDataSource;

class TrLocateDlg : public QObject
{
    Q_OBJECT
public:
    explicit TrLocateDlg(QObject *owner = nullptr);
    ~TrLocateDlg() override;

    TDataSource *DataSource() const;
    // Drops the grid.
    void SetDataSource(TDataSource *source);
    QTableView *DBGrid() const { return m_grid; }
    // Takes the grid's data source.
    void SetDBGrid(QTableView *grid);
    bool OnlyVisible() const { return m_onlyVisible; }
    void SetOnlyVisible(bool on) { m_onlyVisible = on; }
    bool AtEntry() const { return m_atEntry; }
    void SetAtEntry(bool on) { m_atEntry = on; }
    int MaxBufferItems() const { return m_maxBufferItems; }
    void SetMaxBufferItems(int count)
    {
        if (count >= 0)
            m_maxBufferItems = count;
    }
    // Anything with an "enabled" property: a QAction or a widget.
    void SetFindControl(QObject *control);
    void SetNextControl(QObject *control);

    bool Available() const { return m_available; }
    bool HasSearch() const { return m_hasSearch; }
    QString LastFieldName() const { return m_lastField; }
    QString LastValue() const { return m_lastValue; }
    QStringList History() const { return m_history; }
    bool CaseInsensitive() const { return m_caseInsensitive; }

    // The search command: false for a first search, true to continue the last one.
    void Execute(bool continuation);

    void UpdateAvailability();

private:
    class Link;
    TDataSet *DataSet() const;

    std::unique_ptr<Link> m_link;
    QPointer<QTableView> m_grid;
    QPointer<QObject> m_findControl;
    QPointer<QObject> m_nextControl;
    bool m_onlyVisible = true;
    bool m_atEntry = false;
    int m_maxBufferItems = 15;
    bool m_available = false;
    bool m_hasSearch = false;
    bool m_caseInsensitive = true;
    QString m_lastField;
    QString m_lastValue;
    QStringList m_history;
    TBookmark m_found;
    TDataSet *m_stateDataSet = nullptr;
};
