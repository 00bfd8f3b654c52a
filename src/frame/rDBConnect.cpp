/*
 * Logs a database connection in, either directly with the stored alias, user and password or
 * through the password dialog, which calls back into Connect. Both ways share the attempt counter:
 * Execute refills it and a failed Connect lowers it. Alias and user are read from the settings
 * store when the key is set and written back after a successful connect.
 */
#include "frame/rDBConnect.h"

#include "components/MessageService.h"
#include "components/Registry.h"
#include "components/db/Database.h"
#include "frame/AppSettings.h"
#include "frame/rPasswordDlg.h"

#include <QComboBox>
#include <QLineEdit>

TrDBConnect::TrDBConnect(QObject *parent)
    : QObject(parent)
{ }

TrDBConnect::~TrDBConnect() = default;

void TrDBConnect::SetRegKey(const QString &key)
{
    if (key == m_regKey)
        return;
    m_regKey = key;
    TRegistry registry;
    if (key.isEmpty() || !registry.OpenKey(key, false))
        return;
    m_alias = registry.ReadString(AppSettings::DatabaseValueName());
    m_user = registry.ReadString(AppSettings::UserValueName());
    registry.CloseKey();
}

bool TrDBConnect::DriverAllowed(const QString &driver, const QString &drivers)
{
    if (drivers.isEmpty())
        return true;
    // The added separators make only whole names match: "ABC;STANDARD" becomes ";ABC;STANDARD;",
    // which contains ";STANDARD;" but not ";STAND;". Spaces around a name are not removed.
    const QString list = QLatin1Char(';') + drivers.toUpper() + QLatin1Char(';');
    return list.contains(QLatin1Char(';') + driver.toUpper() + QLatin1Char(';'));
}

bool TrDBConnect::Execute()
{
    m_attempts = m_maxAttempts;
    if (m_autoLogon) {
        Connect(m_alias, m_user, m_password);
        return true;
    }
    TrPasswordDlg dialog(this);
    dialog.CBAlias()->setEnabled(m_aliasEnabled);
    // Selecting the alias may fill in its default user, so the remembered user is set afterwards
    // and wins.
    dialog.SelectAlias(m_alias);
    dialog.EditUser()->setEnabled(m_userEnabled);
    if (!m_user.isEmpty())
        dialog.EditUser()->setText(m_user);
    return TMessageService::ExecDialog(dialog) == QDialog::Accepted;
}

void TrDBConnect::Connect(const QString &alias, const QString &user, const QString &password)
{
    if (!m_database)
        return;
    try {
        // A wrong alias, user or password fails here, while the current connection stays.
        TDatabase::TestCredentials(alias, user, password);

        m_database->Close();
        m_database->SetAliasName(alias);
        m_database->SetParamValue(QStringLiteral("USER NAME"), user);
        m_database->SetParamValue(QStringLiteral("PASSWORD"), password);
        m_database->Open();

        // Stored only after Open has succeeded, so a refused login leaves the previous values in
        // place.
        m_alias = alias;
        m_user = user;
        m_password = password;

        if (!m_regKey.isEmpty()) {
            TRegistry registry;
            registry.OpenKey(m_regKey, true);
            registry.WriteString(AppSettings::DatabaseValueName(), alias);
            registry.WriteString(AppSettings::UserValueName(), user);
            registry.CloseKey();
        }
    } catch (...) {
        // Lowered before the exception goes on, because the dialog's handler reads Attempts() to
        // decide whether to stay open.
        --m_attempts;
        throw;
    }
}
