/*
 * Looks up the effective user in the system's user database, then falls back to the environment.
 */
#include "frame/SystemUser.h"

#include <pwd.h>
#include <unistd.h>

QString SystemUserName()
{
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}
