#pragma once

// "История ячейки" and "История отчета" of the data window: the recorded changes of one cell
// (or of the whole entry), newest last, with who made each, when, by which command, and the
// value before and after. The server shows only entries the user may read.

#include "model/ChangeHistory.h"

#include <QDialog>

class QTableWidget;
class TDatabase;

class TDialogCellHistory : public QDialog
{
    Q_OBJECT

public:
    // row/column 0: the whole entry. rowTitle names the row for the caption.
    TDialogCellHistory(TDatabase &database, int dataId, int row, int column, const QString &rowTitle,
                       QWidget *parent = nullptr);

    QTableWidget *changesTable = nullptr;
    int ChangeCount() const { return m_count; }

private:
    int m_count = 0;
};

// Opens the history of the data window's current cell (or of its entry, wholeEntry); nothing
// for a window without a stored entry (a consolidation). Used by the data window's commands.
void ShowRepDataHistory(QWidget *dataWindow, bool wholeEntry);
