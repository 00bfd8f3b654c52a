#pragma once

#include <QString>
#include <stdexcept>

// Failure of the report engine: a bad expression, an unreadable page file, an export that
// could not be written. Carries the message in the user's language.
class EReportError : public std::runtime_error
{
public:
    explicit EReportError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};
