#pragma once

// A data set over rows held in memory, for tests of components that follow data sets: fields
// CODE (integer), NAME (string), AMOUNT (float) and NOTE (string; tests give it
// the internal tag 1 after opening).

#include "components/db/DataSet.h"
#include "components/db/Field.h"
#include "components/db/RecordStore.h"

class TMemDataSet : public TDataSet
{
public:
    explicit TMemDataSet(QList<QVariantList> rows, const QString &name = QStringLiteral("Mem"))
        : TDataSet(name), m_rows(std::move(rows))
    {
    }

protected:
    void InternalOpen() override
    {
        auto store = std::make_shared<TRecordStore>();
        auto column = [](const char *n, fb::FieldType type, int length) {
            fb::ColumnInfo c;
            c.name = c.alias = QString::fromLatin1(n);
            c.type = type;
            c.length = length;
            return TRecordStore::Column{c.name, c};
        };
        store->columns = {column("CODE", fb::FieldType::Integer, 4), column("NAME", fb::FieldType::VarChar, 40),
                          column("AMOUNT", fb::FieldType::Double, 8), column("NOTE", fb::FieldType::VarChar, 20)};
        for (const QVariantList &row : std::as_const(m_rows))
            store->append(QVector<QVariant>(row.cbegin(), row.cend()));
        SetStore(store);
    }
    bool InternalCanModify() const override { return false; }
    void InternalPost(TRecord *, bool, QVector<QVariant> &) override {}
    void InternalDelete(TRecord *) override {}
    void InternalRefresh() override {}

private:
    QList<QVariantList> m_rows;
};
