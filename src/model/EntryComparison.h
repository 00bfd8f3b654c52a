#pragma once

// The figures an entry is compared with: the entry of the same organisation and template for
// the previous period of the same kind, and for the same period a year earlier (found by the
// server's GETREALREPORT, as carrying over finds them). Their stored figures are read through
// the rights-aware view in one read-only snapshot and matched to rows by their number, as
// carrying over matches them. The data window's comparison columns show them; nothing here
// writes. Plain values; failures are EDatabaseError / EDBEngineError.

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

namespace fb {
class Attachment;
}

struct TComparedEntry
{
    int DataId = 0;      // 0: no such entry
    QString PeriodName;  // the period's name, or what it would be called
    QHash<int, QVector<QVariant>> Rows; // ROWNUM -> COL1..COL25 (null: empty)

    QVariant Value(int rowNum, int column) const
    {
        const auto it = Rows.constFind(rowNum);
        return it == Rows.cend() || column < 1 || column > it->size() ? QVariant() : it->at(column - 1);
    }
};

struct TEntryComparison
{
    TComparedEntry Previous;
    TComparedEntry YearAgo; // for months, quarters, half-years and years; none otherwise
};

TEntryComparison ReadEntryComparison(const std::shared_ptr<fb::Attachment> &attachment, int dataId);

// The change from `earlier` to `now`: the difference, and the percentage of the earlier value
// (null when either is null, and the percentage also when the earlier value is 0).
QVariant ChangeOf(const QVariant &now, const QVariant &earlier);
QVariant PercentOf(const QVariant &now, const QVariant &earlier);
