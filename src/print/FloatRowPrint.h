#pragma once

// An entry of a template without fixed rows printed as its row editor's window prints its grid
// (TQRDBGridReport set up as the window's print): the template's columns with their titles and
// formats, the editor's column widths, every column kept (those that do not fit across the
// page go on to further pages with the row's name repeated). The console's export prints such
// entries this way. GUI thread (the pages are laid out with fonts).

#include "print/QRPage.h"

#include <QList>
#include <QString>

class TDM1;

// The pages of entry `dataId`, headed by its title (set in `title`), on A4 portrait; an entry
// without rows prints its titles. Throws
// EDatabaseError when the entry is not in the register or the user may not read it.
QList<TQRPage> PrintFloatRowEntry(TDM1 &dm, int dataId, QString *title);
