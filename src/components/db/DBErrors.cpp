/*
 * Builds the exception texts and keeps each one twice, as a QString and as the UTF-8 bytes what()
 * returns; a server error chain becomes one text with a line for each error that has a message.
 */
#include "components/db/DBErrors.h"

#include <QStringList>

Exception::Exception(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8())
{
}

Exception::~Exception() = default;

void Exception::SetMessage(const QString &message)
{
    // Both copies change together, or what() would go on reporting the old text.
    m_message = message;
    m_utf8 = message.toUtf8();
}

EAbort::EAbort()
    : Exception(QStringLiteral("Операция прервана"))
{
}

void Abort()
{
    throw EAbort();
}

static QString joinMessages(const QList<TDBError> &errors)
{
    QStringList lines;
    for (const TDBError &e : errors) {
        if (!e.Message.isEmpty())
            lines << e.Message;
    }
    return lines.join(QLatin1Char('\n'));
}

// The base class is built first, so the texts are joined before the list is moved away.
EDBEngineError::EDBEngineError(QList<TDBError> errors)
    : EDatabaseError(joinMessages(errors))
    , m_errors(std::move(errors))
{
}

EDBEngineError::EDBEngineError(const QString &message, QList<TDBError> errors)
    : EDatabaseError(message)
    , m_errors(std::move(errors))
{
}

bool EDBEngineError::HasErrorCode(int code) const
{
    for (const TDBError &e : m_errors) {
        if (e.ErrorCode == code)
            return true;
    }
    return false;
}
