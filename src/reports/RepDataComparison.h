#pragma once

// Comparison columns of the data window: beside the report's grid, read-only columns for one
// value column of the template with the figures of the previous period and of the same period
// a year earlier (model/EntryComparison.h), each with its absolute and percentage change from
// the figure shown in the grid (typed, unsaved figures included). They are marked as
// comparisons in their headings and tinted; they belong to no work-table row, so saving never
// sees them. Rows follow the grid's rows and its scrolling.
//
// Created on the open data window by the frame's command "RepDataComparison" (the same
// command takes them away again) and freed with the window. Only a register entry's figures
// are compared (not a consolidation). GUI thread only.

#include "model/EntryComparison.h"

#include <QWidget>

class QComboBox;
class QPushButton;
class QTableWidget;
class TFormRepData;

class TRepDataComparison : public QWidget
{
    Q_OBJECT

public:
    // The comparison of the window, or null.
    static TRepDataComparison *Of(TFormRepData *window);
    // Shows the comparison beside the window's grid, or takes it away when shown.
    static void Toggle(TFormRepData *window);

    QComboBox *columnBox = nullptr;        // the template's value column compared
    QTableWidget *comparisonTable = nullptr;
    QPushButton *xlsxButton = nullptr;     // hands the comparison over as a workbook
    QPushButton *pdfButton = nullptr;      // ... or as a PDF file
    QPushButton *printButton = nullptr;    // prints the figures with their comparison

    const TEntryComparison &Comparison() const { return m_comparison; }
    // Reads the earlier entries again.
    void Reload();
    // Computes the columns again from the grid's current figures.
    void Refresh();
    // Writes a workbook (.xlsx) or a PDF file (.pdf): per row its code, name, the figure shown
    // and the six comparison columns, numbers in the column's format.
    void ExportTo(const QString &fileName);

private:
    explicit TRepDataComparison(TFormRepData *window);
    struct TTable
    {
        QStringList Title, Header;
        QList<QVariantList> Rows;
    };
    TTable Table();
    void SaveAs(const QString &suffix);

    QString m_format; // the compared column's display format
    TFormRepData *m_window;
    TEntryComparison m_comparison;
};

// Registers "RepDataComparison" with the frame.
void RegisterRepDataComparison();
