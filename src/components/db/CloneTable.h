#pragma once

// A table that reads the records its source table has open, with a position, order
// (IndexFieldNames, applied on the client) and filter of its own. When it opens it takes the
// source's database, table name and update mode, and becomes read-only when the source is.
// The source must be open. When the source is destroyed, SourceTable becomes none and the clone
// behaves as a plain table from its next opening.

#include "components/db/Table.h"

class TrCloneTable : public TTable
{
public:
    explicit TrCloneTable(const QString &name = QString());
    ~TrCloneTable() override;

    TTable *SourceTable() const { return m_source; }
    void SetSourceTable(TTable *source);

    void SourceDestroyed(); // called by the source

protected:
    void InternalOpen() override;
    QStringList ClientOrderFields() const override;
    void OrderChanged() override;

private:
    TTable *m_source = nullptr;
    bool m_cloned = false;
};
