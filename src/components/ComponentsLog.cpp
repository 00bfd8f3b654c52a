/*
 * Defines the category; logging rules address it as "kv.components".
 */
#include "components/ComponentsLog.h"

Q_LOGGING_CATEGORY(lcComponents, "kv.components")
