/*
 * Constructors that store the error texts, plus the lookup that fills in the system's wording when
 * none is given.
 */
#include "components/Errors.h"

#include <cerrno>
#include <cstring>

EAnyError::EAnyError(QString title, QString message, QString description)
    : Exception(std::move(message))
    , m_title(std::move(title))
    , m_description(std::move(description))
{ }

EWin32Error::EWin32Error(QString message, int errorCode, QString errorText)
    : Exception(std::move(message))
    , m_errorCode(errorCode != 0 ? errorCode : errno)
    , m_errorText(std::move(errorText))
{
    if (m_errorText.isEmpty())
        m_errorText = SystemErrorText(m_errorCode);
}

QString EWin32Error::SystemErrorText(int errorCode)
{
    return QString::fromLocal8Bit(std::strerror(errorCode));
}
