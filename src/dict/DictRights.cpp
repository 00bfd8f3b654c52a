/*
 * Turns a right into the look of a command; tips are set only when they differ, so repeated calls
 * change nothing.
 */
#include "dict/DictRights.h"

#include <QAction>

void SetCommandAllowed(QAction *action, bool enabled, const QString &why, const QString &hint)
{
    action->setEnabled(enabled && why.isEmpty());
    const QString tip = why.isEmpty() ? hint : hint + QStringLiteral(": ") + why;
    if (action->toolTip() != tip)
        action->setToolTip(tip);
    if (action->statusTip() != tip)
        action->setStatusTip(tip);
}
