#pragma once

// The head office's monitoring window ("Мониторинг сдачи"): for a chosen period, which
// organisation of the owner's tree (or of one subtree) has filed which report and in which
// state (all templates or one group of them), with totals per state for every organisation and every template, a filter that keeps
// only the organisations with problems, printing and export to XLSX and PDF. A double click on
// a cell opens the entry's figures in the data window, or offers to create the missing entry
// (through the register's entry dialog, with its rules and rights). What it shows comes from
// ReadFilingMatrix (model/FilingMatrix.h): one snapshot, readable organisations only, and
// the window says how many were left out.
//
// A child of the main window (object name "FormFilingMonitor"), one at a time, opened through
// the frame's command of that name; it needs the data module DM1 with an open database.
// GUI thread only.

#include "model/FilingMatrix.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QModelIndex;
class QPushButton;
class QTableView;
class TFilingMatrixModel;

class TFormFilingMonitor : public QWidget
{
    Q_OBJECT

public:
    explicit TFormFilingMonitor(QWidget *parent = nullptr);
    ~TFormFilingMonitor() override;

    QComboBox *periodBox = nullptr;
    QComboBox *branchBox = nullptr;   // "Все организации" or one subtree
    QComboBox *groupBox = nullptr;    // "Все шаблоны" or one group of templates
    QCheckBox *problemsBox = nullptr; // only organisations with problems
    QPushButton *refreshButton = nullptr;
    QPushButton *printButton = nullptr;
    QPushButton *xlsxButton = nullptr;
    QPushButton *pdfButton = nullptr;
    QLabel *leftOutLabel = nullptr;
    QTableView *matrixView = nullptr;

    TFilingMatrixModel *Model() const { return m_model; }
    // The matrix as read (before the problems filter).
    const TFilingMatrix &FullMatrix() const { return m_full; }

    // Reads the matrix again for the chosen period and subtree.
    void Reload();
    // Opens the entry of a cell, or offers to create it.
    void OpenCell(const QModelIndex &index);
    // Writes what the window shows; the kind follows the file name (.xlsx or .pdf).
    void ExportTo(const QString &fileName);

private:
    void FillPeriods();
    void FillBranches();
    void FillGroups();
    void ApplyFilter();
    void SizeToMatrix();
    void OnExportClicked(const QString &suffix);
    void OnPrintClicked();
    void CreateEntry(int organisation, int templ);

    TFilingMatrixModel *m_model = nullptr;
    TFilingMatrix m_full;
};
