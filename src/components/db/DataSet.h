#pragma once

// The data set: fields over a record store, a cursor with its states, events, filters, cached
// updates and the notifications through which data sources and their links follow it.
//
// Records live in a TRecordStore (shared by a clone and its source); each data set keeps its
// own view of the store: the records that pass its filter, in its own order, and its own
// position. Subclasses (TTable, TQuery) fill the store and write changes to the server through
// the virtual Internal* functions.
//
// Events are single handlers; an exception thrown by a Before* handler (EAbort for a silent
// refusal) stops the operation and leaves the data set as it was. Everything runs on the GUI
// thread.

#include "components/db/DBErrors.h"
#include "components/db/Field.h"
#include "components/db/RecordStore.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TDataSource;
class TFilterExpression;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields, dsFilter };

enum TDataEvent {
    deFieldChange,
    deRecordChange,
    deDataSetChange,
    deDataSetScroll,
    deLayoutChange,
    deUpdateRecord,
    deUpdateState,
    deCheckBrowseMode,
    deRowsFetched,
};

enum TDataAction { daFail, daAbort, daRetry };
enum TUpdateMode { upWhereAll, upWhereKeyOnly, upWhereChanged };
enum TFilterOption { foCaseInsensitive = 1, foNoPartialCompare = 2 };
enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };

// Equality of two stored values as a user sees them (5 equals 5.0; null equals only null).
bool SameFieldValue(const QVariant &a, const QVariant &b);

// A position in a data set's records (Bookmark / GotoBookmark): the record itself, and its key
// values where the data set has key fields, so a bookmark still finds its record after the data
// set was refreshed or closed and opened again.
struct TBookmark
{
    quint64 id = 0;
    QVariantList key;
    bool IsNull() const { return id == 0 && key.isEmpty(); }
    bool operator==(const TBookmark &other) const { return id == other.id && key == other.key; }
    bool operator!=(const TBookmark &other) const { return !(*this == other); }
};
inline const TBookmark NoBookmark{};

class TDataSet
{
public:
    using TDataSetNotifyEvent = std::function<void(TDataSet *)>;

    explicit TDataSet(const QString &name = QString());
    virtual ~TDataSet();
    TDataSet(const TDataSet &) = delete;
    TDataSet &operator=(const TDataSet &) = delete;

    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }

    // Opening and closing.
    void Open();
    void Close();
    bool Active() const { return m_state != dsInactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    // dsCalcFields / dsFilter while calculated fields or the record filter run.
    TDataSetState State() const { return m_tempRecord ? m_tempState : m_state; }
    // Reads the records again; the current record stays current when it still exists
    // (matched by its key fields, else by its position).
    void Refresh();

    // Fields.
    const QList<TField *> &Fields() const { return m_fields; }
    int FieldCount() const { return int(m_fields.size()); }
    TField *FindField(const QString &name) const; // case-insensitive; nullptr when absent
    TField *FieldByName(const QString &name) const; // throws EDatabaseError when absent
    QStringList FieldNames() const;
    // Values of several fields ("A;B") of the current record, as one variant or a list.
    QVariant FieldValues(const QString &names) const;
    bool DefaultFields() const { return m_defaultFields; }
    // Declares a field of the given class before opening: AddField<TStringField>("NAME", 120).
    template<typename F, typename... Args>
    F *AddField(const QString &name, Args &&...args)
    {
        return new F(this, name, std::forward<Args>(args)...);
    }
    template<typename F, typename... Args>
    F *AddCalcField(const QString &name, Args &&...args)
    {
        F *f = new F(this, name, std::forward<Args>(args)...);
        f->SetFieldKind(fkCalculated);
        return f;
    }
    template<typename F, typename... Args>
    F *AddLookupField(const QString &name, const QString &keyFields, TDataSet *lookupDataSet,
                      const QString &lookupKeyFields, const QString &lookupResultField, Args &&...args)
    {
        F *f = new F(this, name, std::forward<Args>(args)...);
        f->SetFieldKind(fkLookup);
        f->SetKeyFields(keyFields);
        f->SetLookupDataSet(lookupDataSet);
        f->SetLookupKeyFields(lookupKeyFields);
        f->SetLookupResultField(lookupResultField);
        return f;
    }

    // Navigation.
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance); // returns the distance moved
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    bool IsEmpty() const;
    int RecNo() const; // 1-based; 0 without a current record
    void SetRecNo(int recNo);
    int RecordCount() const; // fetches every record first
    TBookmark Bookmark() const;
    bool BookmarkValid(const TBookmark &bookmark) const;
    void GotoBookmark(const TBookmark &bookmark); // throws EDatabaseError when the record is gone
    // Moves to the first record whose fields equal the values (one value, or a QVariantList for
    // several fields). False and no move when none matches.
    bool Locate(const QString &keyFields, const QVariant &keyValues, int options = 0);
    // The result fields of the first record matching the key, without moving; null when none.
    QVariant Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields);

    // Editing.
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode(); // posts a modified record, cancels an unmodified one
    bool Modified() const { return m_modified; }
    bool CanModify() const;
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    // Copies the data sources' control values into the record (before posting).
    void UpdateRecord();

    // Filters.
    const QString &Filter() const { return m_filterText; }
    // Throws EDatabaseError for malformed text; the previous filter is kept then.
    void SetFilter(const QString &text);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool filtered);
    int FilterOptions() const { return m_filterOptions; }
    void SetFilterOptions(int options);

    // Cached updates: posts and deletes stay in the store until ApplyUpdates writes them to the
    // server (one transaction; on failure nothing is lost) or CancelUpdates drops them.
    bool CachedUpdates() const { return m_cachedUpdates; }
    void SetCachedUpdates(bool cached);
    bool UpdatesPending() const;
    void ApplyUpdates();
    // Writes the pending changes without clearing the cache (TDatabase::ApplyUpdates clears it
    // after its commit).
    void ApplyUpdatesNoCommit();
    void CommitUpdates();
    void CancelUpdates();

    TUpdateMode UpdateMode() const { return m_updateMode; }
    void SetUpdateMode(TUpdateMode mode) { m_updateMode = mode; }

    // Notifications to data sources.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }
    // Called by widgets and the model: moves the cursor to a view row without firing AfterScroll
    // when it is already there.
    void DataEvent(TDataEvent event, const void *info = nullptr);

    // Reading view rows without moving the cursor (grids, printing). row is 0-based in the view.
    int FetchedCount() const { return int(m_view.size()); }
    bool FetchComplete() const;
    int FetchMore(int count); // fetches up to count more records; returns how many came
    void FetchAll();
    int CurrentIndex() const { return m_cur; }
    QVariant ValueAt(int row, const TField *field) const;
    QString DisplayTextAt(int row, const TField *field) const;
    QVariant OldValueAt(int row, const TField *field) const;
    // Runs fn with row as the active record (fields read that row), no events fired.
    void WithRecordAt(int row, const std::function<void()> &fn) const;
    // The same for any record of the store, also one the filter hides.
    void WithRecord(const TRecord *record, const std::function<void()> &fn) const;

    // Lookup lists of every cached lookup field.
    void RefreshLookupLists();

    // Events.
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, OnNewRecord;
    TDataSetNotifyEvent BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost;
    TDataSetNotifyEvent BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete;
    TDataSetNotifyEvent BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
    TDataSetNotifyEvent OnCalcFields;
    std::function<void(TDataSet *, bool &accept)> OnFilterRecord;
    std::function<void(TDataSet *, EDatabaseError &error, TDataAction &action)> OnPostError;
    std::function<void(TDataSet *, EDatabaseError &error, TDataAction &action)> OnDeleteError;
    // What the user calls the current record in questions about it ("организацию «Пермская
    // торговая компания»"); unset or empty: the question speaks of "запись".
    std::function<QString(TDataSet *)> RecordCaption;

    // The layer's own plumbing (fields, data sources, lookups).
    void RegisterField(TField *field);
    void UnregisterField(TField *field);
    void AddDataSource(TDataSource *source);
    void RemoveDataSource(TDataSource *source);
    const QList<TDataSource *> &DataSources() const { return m_dataSources; }
    QVariant GetFieldValue(const TField *field) const;
    void SetFieldValue(TField *field, const QVariant &value);
    QVariant GetOldFieldValue(const TField *field) const;
    const std::shared_ptr<TRecordStore> &Store() const { return m_store; }
    void AddLookupUser(TField *field);
    void RemoveLookupUser(TField *field);
    bool HasRecord() const { return activeRecord().Any(); }
    // Around a refill of a shared store: every user remembers and then restores its position.
    void RememberPosition();
    void RestorePosition();

protected:
    // Subclasses: produce the store on opening (m_store set), write changes to the server.
    virtual void InternalOpen() = 0;
    virtual void InternalClose();
    virtual void InternalRefresh();
    // Writes one record (insert or update) or removes one; values are store columns.
    virtual void InternalPost(TRecord *record, bool inserting, QVector<QVariant> &values);
    virtual void InternalDelete(TRecord *record);
    // Writes every pending change of the store in one go (cached updates).
    virtual void InternalApplyUpdates(const std::vector<TRecord *> &changes);
    virtual bool InternalCanModify() const { return false; }
    virtual bool IsUniDirectional() const { return false; }
    // Fills in a new record before OnNewRecord (detail tables copy the master's key).
    virtual void DoInitRecord() {}
    // Drops the records and reads them again into the same store (every user of the store keeps
    // its position); the default re-reads nothing.
    virtual void InternalRefill() {}

    // The key fields that identify a record across a refresh (empty: by position).
    virtual QStringList KeyFieldNames() const { return {}; }
    // Client-side order of the view (empty: the store's order).
    virtual QStringList ClientOrderFields() const { return {}; }
    // Called after the store was replaced or refilled (detail tables re-read on master moves).
    void SetStore(std::shared_ptr<TRecordStore> store);
    void BindFields();
    void RebuildView(bool keepPosition);
    void ClearViewState();
    [[noreturn]] void DatabaseError(const QString &message) const;
    void CheckActive() const;
    void CheckInactive() const;
    void NotifyStoreRecordRemoved(TRecord *record);
    friend class TRecordStore;

    std::shared_ptr<TRecordStore> m_store;
    bool m_readOnly = false;
    bool m_cachedUpdates = false;
    TUpdateMode m_updateMode = upWhereKeyOnly;

private:
    enum class ScrollKind { None, Scroll };
    void SetState(TDataSetState state);
    template<typename Op>
    void CheckOperation(Op op, const std::function<void(TDataSet *, EDatabaseError &, TDataAction &)> &handler);
    const QVector<QVariant> *activeCalcValues() const;
    // The record the fields read: its edit buffer while it is edited, else its record.
    struct TActiveRecord
    {
        const QVector<QVariant> *buffer = nullptr;
        const TRecord *record = nullptr;
        bool Any() const { return buffer || record; }
    };
    TActiveRecord activeRecord() const;
    QVariant recordValue(const TRecord *record, int no) const;
    quint64 recordId(const TRecord *record) const;
    TRecord *currentRecord() const;
    bool acceptRecord(TRecord *record) const;
    void sortView();
    bool fetchUntil(int index) const; // makes view index available; false when beyond the end
    void onRowsFetched(int firstStoreRow);
    void afterMove(bool fireScroll);
    void recalcCurrent();
    const QVector<QVariant> *calcValuesFor(const TRecord *record) const;
    void computeCalc(const TRecord *record, QVector<QVariant> &out) const;
    void invalidateCalc();
    void checkRequired();
    void parseFilter(const QString &text, std::unique_ptr<TFilterExpression> &out) const;
    void applyFilterChange();
    void notifyDataSources(TDataEvent event, const void *info);
    void doCancelInsert();
    void doInsert(int pos);
    void dropRecordFromView(TRecord *record);
    int indexOfRecord(const TRecord *record) const;
    int findBookmark(const TBookmark &bookmark) const; // view index, -1 when gone

    QString m_name;
    TDataSetState m_state = dsInactive;
    QList<TField *> m_fields;
    QList<TField *> m_ownedFields;
    bool m_defaultFields = false;
    bool m_destroying = false;
    QList<TDataSource *> m_dataSources;
    QList<TField *> m_lookupUsers; // fields of other data sets that look up in this one

    // Records in view order; a deque, so that a growing view of a large table never holds its
    // old and new copies at once.
    mutable std::deque<TRecord *> m_view;
    mutable int m_cur = -1;
    bool m_bof = true;
    bool m_eof = true;
    bool m_clientSorted = false;

    // Editing.
    QVector<QVariant> m_editBuffer;
    std::unique_ptr<TRecord> m_insertRecord; // not in the store until it is posted
    quint64 m_insertId = 0;
    bool m_modified = false;
    int m_calcSlots = 0;
    QVector<QVariant> m_editCalc;

    // Temporary active record for calculation, filtering and reading other rows.
    mutable const TRecord *m_tempRecord = nullptr;
    mutable QVector<QVariant> *m_tempCalc = nullptr;
    mutable bool m_tempUseEdit = false;
    mutable TDataSetState m_tempState = dsInactive;
    mutable std::unordered_map<const TRecord *, QVector<QVariant>> m_calcCache;

    QString m_filterText;
    bool m_filtered = false;
    int m_filterOptions = 0;
    std::unique_ptr<TFilterExpression> m_filterExpr;

    int m_disableCount = 0;
    bool m_pendingChange = false;
    TDataSetState m_disabledState = dsInactive;

    QVariantList m_rememberedKey;
    int m_rememberedIndex = -1;
};
