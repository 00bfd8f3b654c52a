#pragma once

// Charts of a figure's dynamics and of branches' shares (model/FigureDynamics.h) with Qt
// Charts: Russian titles, axis names and legends, numbers in the template column's display
// format (the decimals of the axis follow it, separators are Russian). A chart can be saved as
// PNG, SVG or PDF, printed, and handed over in a workbook as a native spreadsheet chart over
// the table of its values. The dynamics window and its tests use these; GUI thread only (Qt
// Charts are graphics items). Failures are EReportError.

#include "model/FigureDynamics.h"

#include <QSizeF>
#include <QString>

class QChart;
class QPagedPaintDevice;

enum class TChartKind { Line, Bar };

// The display text of a value in the column's format; an empty text for a null value.
QString FigureText(const QString &format, const QVariant &value);
// The decimals the format shows at most ("#,##0.##" 2, "0" 0).
int FormatDecimals(const QString &format);

// New charts, owned by the caller (a chart view takes them over).
QChart *NewDynamicsChart(const TDynamicsSeries &series, TChartKind kind);
// Bars per organisation; each category names the organisation and its share of the total.
QChart *NewSharesChart(const TBranchShares &shares);
// The category text of a branch: "Name (12,5 %)".
QString ShareCategory(const TBranchShare &branch);

// Saves the chart at `sizeMm` (A4 landscape when empty); the kind follows the suffix: .png,
// .svg or .pdf. The file is written whole or not at all.
void SaveChart(QChart *chart, const QString &fileName, QSizeF sizeMm = QSizeF());
// Lays the chart out on one page of the device, scaled to the page keeping its proportions.
void PaintChart(QChart *chart, QPagedPaintDevice *device);

// A worksheet with the title, the table (period and value, or organisation, value and share)
// and a native line or column chart over it.
void WriteDynamicsXlsx(const TDynamicsSeries &series, TChartKind kind, const QString &fileName);
void WriteSharesXlsx(const TBranchShares &shares, const QString &fileName);
