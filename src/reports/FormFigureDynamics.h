#pragma once

// The dynamics window ("Динамика показателя"): one figure of a template (a row and a column)
// for an organisation or a consolidation over a range of periods of one kind, as a line or bar
// chart with the table of values beside it; in its second mode one period across the branches
// of an organisation as a bar chart with each branch's share of the total. The chart can be
// printed, saved as PNG, SVG or PDF, and handed over as a workbook holding the table and a
// native chart. What it shows comes from model/FigureDynamics.h (one snapshot, the
// consolidation operation itself, readable organisations only; it says how many were left out).
//
// A child of the main window (object name "FormFigureDynamics"), opened through the frame's
// command "FigureDynamics" on the data window's current cell or on the register's current
// entry. Needs DM1 with an open database. GUI thread only.

#include "model/FigureDynamics.h"
#include "print/FigureChart.h"

#include <QWidget>

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

// Where the window starts: the template, the cell and the subject of the opener.
struct TFigureStart
{
    int Report = 0;
    int Row = 0;      // ROW_ID; 0: the template's first row
    int Column = 1;
    TDynamicsScope Scope = TDynamicsScope::Organisation;
    int Branch = 0;
    int Period = 0;   // the last period shown
};

class TFormFigureDynamics : public QWidget
{
    Q_OBJECT

public:
    enum Mode { OverPeriods = 0, AcrossBranches = 1 };

    explicit TFormFigureDynamics(const TFigureStart &start, QWidget *parent = nullptr);
    ~TFormFigureDynamics() override;

    // Starts again from another cell (the window exists once).
    void Restart(const TFigureStart &start);

    QLabel *templateLabel = nullptr;
    QComboBox *modeBox = nullptr;     // over periods / across the branches
    QComboBox *rowBox = nullptr;
    QComboBox *columnBox = nullptr;
    QComboBox *scopeBox = nullptr;    // TDynamicsScope
    QComboBox *branchBox = nullptr;
    QComboBox *periodBox = nullptr;   // the last period (the period of the branches mode)
    QComboBox *kindBox = nullptr;     // TrPeriod kind of the steps
    QSpinBox *countBox = nullptr;
    QComboBox *chartKindBox = nullptr; // TChartKind
    QPushButton *buildButton = nullptr;
    QPushButton *printButton = nullptr;
    QPushButton *saveChartButton = nullptr;
    QPushButton *xlsxButton = nullptr;
    QLabel *leftOutLabel = nullptr;
    QChartView *chartView = nullptr;
    QTableWidget *valuesTable = nullptr;

    QChart *Chart() const;
    const TDynamicsSeries &Series() const { return m_series; }
    const TBranchShares &Shares() const { return m_shares; }

    // Reads and draws again with the chosen values.
    void Build();
    // Writes the chart (.png, .svg, .pdf) or the workbook (.xlsx) of what is shown.
    void SaveTo(const QString &fileName);

private:
    void FillChoices();
    void ShowSeries();
    void ShowShares();
    void UpdateEnabled();
    QChart *NewChart() const;
    void OnSaveChartClicked();
    void OnXlsxClicked();
    void OnPrintClicked();

    TFigureStart m_start;
    TDynamicsSeries m_series;
    TBranchShares m_shares;
    bool m_filling = false;
};

// Registers the window and the command "FigureDynamics" with the frame.
void RegisterFigureDynamicsWindow();
