#pragma once

// Generation of a large data set for benchmarks on an open database: an owner (the
// database's own, or a new one), Branches organisations below it, Periods consecutive months
// from January 2024, one template with Rows rows and Columns columns in which every tenth row
// is a total of the nine before it (a calculating condition of the row kind), and one filled
// report per organisation and month with every figure written. Everything is written in one
// transaction, committed only when all of it succeeded.

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace fb {
class Attachment;
}

struct TGeneratorDef
{
    int Branches = 1;
    int Periods = 1;
    int Rows = 10;
    int Columns = 25;
};

struct TGeneratedSet
{
    int Owner = 0;
    int Report = 0;
    QList<int> Branches;
    QList<int> Periods;
    QList<int> Entries; // DATAID of every report
    qint64 Figures = 0; // REPDATA rows written
};

class TDataGenerator
{
public:
    // Throws EDatabaseError for a def out of range (before writing anything).
    static void Validate(const TGeneratorDef &def);

    // Called after each report with the number written so far.
    std::function<void(int done, int total)> OnProgress;

    TGeneratedSet Generate(const std::shared_ptr<fb::Attachment> &attachment,
                           const TGeneratorDef &def) const;
};
