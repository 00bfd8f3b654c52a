#pragma once

// The filing matrix (model/FilingMatrix.h) handed over: a workbook, a PDF file or paper. The
// monitoring window and the console's status command both write through these. Every form
// holds the same content: a title (period, the organisation the tree starts at, what the
// user's rights left out), a header row (Организация, the templates, one column per state for
// the row totals), one row per organisation indented by its depth, each cell the state's text
// on the register's colour, and one totals row per state under the templates.
// Files are written whole or not at all; failures are EReportError. GUI or console thread.

#include "model/FilingMatrix.h"

#include <QColor>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;

// The register's colour of a state ("OK" green, errors red, the other entries yellow) and a
// grey for a missing entry.
QColor FilingStateColor(TFilingState state);

// The title lines: the period, the root organisation's name, and the left-out text if any.
QStringList FilingMatrixTitle(const TFilingMatrix &matrix);

// The states that get a totals column and row: every state but "?" unless a cell has it.
QList<TFilingState> FilingTotalStates(const TFilingMatrix &matrix);

void WriteFilingMatrixXlsx(const TFilingMatrix &matrix, const QString &fileName);
void WriteFilingMatrixPdf(const TFilingMatrix &matrix, const QString &fileName);
// Lays the matrix out on the device's pages (a printer or a PDF writer), A4 landscape, the
// header row repeated on every page.
void PaintFilingMatrix(const TFilingMatrix &matrix, QPagedPaintDevice *device);
