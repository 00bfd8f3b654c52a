#pragma once

// Reading filled reports for export and writing imported ones, on a connection the plug-in
// shares with the program (the attachment it received in piInit; it is never closed here).
//
// An import writes every entry of a file in one transaction: the register entry is found by
// template, period and organisation (and created when missing), its figures are replaced by
// the file's and its state is marked as written. Any mismatch (an unknown template, period,
// organisation, row or column) raises EExImpError and the transaction is rolled back, so the
// database stays as it was.

#include "ExImpFile.h"

#include "components/db/FbClient.h"

#include <memory>

struct TExImpRegisterEntry
{
    int DataID = 0;
    QString TemplateCode;
    QString TemplateName;
    QString PeriodName;
    QDate PeriodFirst;
    QString OrganisationName;
    QString Status;
};

class TExImpData
{
public:
    // The attachment stays the caller's.
    explicit TExImpData(fb::Attachment *attachment);

    // Register entries that hold figures of their own (consolidating templates have none),
    // newest period first.
    QList<TExImpRegisterEntry> RegisterEntries();
    QList<TExImpEntry> ReadEntries(const QList<int> &dataIds);

    // Returns the keys of the register entries written.
    QList<int> Import(const QList<TExImpEntry> &entries);

private:
    TExImpEntry ReadEntry(fb::Transaction &tr, int dataId);
    int ImportEntry(fb::Transaction &tr, const TExImpEntry &entry);

    std::shared_ptr<fb::Attachment> m_attachment;
};
