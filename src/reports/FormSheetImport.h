#pragma once

// The dialog of a spreadsheet import: which column of the sheet holds the row codes, which
// columns hold which value columns of the report (proposed from the header row of the table
// export, changed by the user for any other layout), from which row the figures start, and
// what the import will do: the counts, the rows whose code matches no row of the report and
// the cells that hold no number. "Загрузить" is enabled only when there is something to
// write. Modal, GUI thread; the caller writes the plan after the dialog is accepted.

#include "reports/SheetImport.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

class TFormSheetImport : public QDialog
{
    Q_OBJECT
public:
    TFormSheetImport(const TSheetCells &cells, const TReportTable &table, const QString &target,
                     QWidget *parent = nullptr);

    TSheetMapping Mapping() const { return m_mapping; }
    const TSheetImportPlan &Plan() const { return m_plan; }

    // The controls, by object name: CBCode, SECol<N> for template column N, SEFirstRow,
    // MemoPreview, BitBtnOk.
    QComboBox *CodeColumn() const { return m_code; }
    QComboBox *ValueColumn(int colNum) const;
    QSpinBox *FirstRow() const { return m_firstRow; }
    QPlainTextEdit *Preview() const { return m_preview; }
    QPushButton *OkButton() const { return m_ok; }

private:
    void Recalculate();

    const TSheetCells &m_cells;
    const TReportTable &m_table;
    TSheetMapping m_mapping;
    TSheetImportPlan m_plan;
    QComboBox *m_code = nullptr;
    QList<QPair<int, QComboBox *>> m_columns;
    QSpinBox *m_firstRow = nullptr;
    QLabel *m_layout = nullptr;
    QPlainTextEdit *m_preview = nullptr;
    QPushButton *m_ok = nullptr;
};

class TMainFormMDI;

// Registers the main window's command "SheetImport": figures from a spreadsheet into the open
// data window (when it is active and edits) or into the register's current entry (when the
// register window is active). Called once at start-up.
void RegisterSheetImport();

// The command itself; 'fileName' empty: the user picks the file.
void SheetImportExecute(TMainFormMDI *frame, const QString &fileName = QString());
bool SheetImportEnabled(TMainFormMDI *frame);
