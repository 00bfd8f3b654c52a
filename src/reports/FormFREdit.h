#pragma once

// The floating row editor: the rows of a report whose template has no fixed rows, edited
// directly in REPFLOATROWDATA (every posted row is written at once; no save step). Opened from
// the register for such entries; each opening makes a window of its own. GUI thread only.

#include "frame/FormMDI.h"

#include <QVariant>

#include <memory>

class TDataSet;
class TQuery;

class TFormFREdit : public TFormMDI
{
    Q_OBJECT

public:
    // Opens the rows of the register's current entry.
    explicit TFormFREdit(TDataSet *reportList, QWidget *parent = nullptr);
    ~TFormFREdit() override;

    // The entry's DATAID, kept for the window's life.
    QVariant DataID;
    TQuery *RepFRData() const { return m_query.get(); }

    void FormActivate() override;
    void RepFRDataNewRecord();
    void RepFRDataAfterPost();

private:
    void FormCreate(TDataSet *reportList);
    void SetupFields(TDataSet *report);

    std::unique_ptr<TQuery> m_query;
};
