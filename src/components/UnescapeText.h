#pragma once

#include <QString>

// Decodes the escapes of texts that come from error rules, resources and EAnyError:
// \n gives CR LF, \r CR, \t a tab, \\ one backslash, \ followed by decimal digits the character
// with that code (all digits that follow). A backslash before anything else stays as it is.
QString UnescapeText(const QString &text);
