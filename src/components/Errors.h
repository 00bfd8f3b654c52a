#pragma once

// The suite's own exception classes, beside the data layer's (components/db/DBErrors.h).

#include "components/db/DBErrors.h"

// An error whose title, message and description the raising code chooses itself. All three
// texts may carry the escapes of UnescapeText; the error handler decodes them.
class EAnyError : public Exception
{
public:
    EAnyError(QString title, QString message, QString description = QString());

    QString ClassName() const override { return QStringLiteral("EAnyError"); }

    const QString &Title() const { return m_title; }
    const QString &Description() const { return m_description; }

private:
    QString m_title;
    QString m_description;
};

// A failure of an operating-system call: the message in the program's words, the system's
// error code (errno) and the system's text for it.
class EWin32Error : public Exception
{
public:
    // errorCode 0 takes the current errno.
    explicit EWin32Error(QString message, int errorCode = 0, QString errorText = QString());

    QString ClassName() const override { return QStringLiteral("EWin32Error"); }

    int ErrorCode() const { return m_errorCode; }
    const QString &ErrorText() const { return m_errorText; }

    // The system's text for an errno value.
    static QString SystemErrorText(int errorCode);

private:
    int m_errorCode;
    QString m_errorText;
};

// A missing resource or resource file.
class EResNotFound : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EResNotFound"); }
};

// An input/output failure (writing the error log, reading or writing a settings file).
class EInOutError : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EInOutError"); }
};
