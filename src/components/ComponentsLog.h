#pragma once

// The logging category of the component library ("kv.components").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcComponents)
