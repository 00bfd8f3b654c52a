#pragma once

// Names that controls of the windows had before they were named for what they hold (grids,
// splitter panes, tool bars, pages). Settings written by earlier versions of the program key
// grid columns, splitter sizes and tool bar places by those names; the readers of such settings
// look a stored name up here, so a settings file written before the rename still restores. What
// is saved afterwards goes under the new names. GUI thread only; the table is fixed.

#include <QString>

class QObject;

namespace FormerNames {

// The current name of the control that window `form` (its object name) saved as `stored`:
// `stored` itself when that control was never renamed.
QString Current(const QString &form, const QString &stored);

// The name the control `current` of window `form` had before, or an empty string.
QString Former(const QString &form, const QString &current);

// The object name of the window a control belongs to for the table above: the nearest of the
// control and its ancestors whose name the table knows, else the nearest named ancestor.
QString FormOf(const QObject *control);

} // namespace FormerNames
