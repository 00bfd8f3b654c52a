#pragma once

#include <QString>

// The operating-system user name of the running program (login name, else $USER).
QString SystemUserName();
