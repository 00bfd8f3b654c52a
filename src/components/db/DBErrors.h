#pragma once

// Exception classes of the data-access layer, and the common root of every exception the
// program raises. The error handler words an exception by its exact class name, so every
// class reports its own name through ClassName() (derived classes must override it).

#include <QList>
#include <QString>
#include <QByteArray>

#include <exception>

// Root of the program's exceptions. The message is kept as QString; what() gives it in UTF-8.
class Exception : public std::exception
{
public:
    explicit Exception(QString message);
    ~Exception() override;

    const QString &Message() const { return m_message; }
    void SetMessage(const QString &message);

    // The exact class name, used to find the formatter of the error handler.
    virtual QString ClassName() const { return QStringLiteral("Exception"); }

    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A silent refusal: an event handler throws it (through Abort()) to stop the operation it was
// called for, for example a before-insert handler that refuses new rows. The error handler shows
// nothing for it.
class EAbort : public Exception
{
public:
    EAbort();
    QString ClassName() const override { return QStringLiteral("EAbort"); }
};

[[noreturn]] void Abort();

// A failure of the data layer itself: a required field left empty, a read-only data set,
// an operation on a closed data set, a value out of range, a malformed filter.
class EDatabaseError : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EDatabaseError"); }
};

// One error of a server error chain.
struct TDBError
{
    QString Message;     // text as the engine formatted it
    int ErrorCode = 0;   // engine error code (Firebird status code, for example 335544345)
    int Category = 0;    // facility part of the engine code
    int SubCode = 0;     // number part of the engine code
    int NativeError = 0; // server error code: the status code for errors from the server, 0 otherwise
    int SqlCode = 0;     // SQLCODE of the whole failure (the same on every error of one chain)
    QString SqlState;    // SQLSTATE of the whole failure, where the server gave one
};

// A failure reported by the database engine, with the whole chain of its errors in order.
class EDBEngineError : public EDatabaseError
{
public:
    explicit EDBEngineError(QList<TDBError> errors);
    EDBEngineError(const QString &message, QList<TDBError> errors);

    QString ClassName() const override { return QStringLiteral("EDBEngineError"); }

    const QList<TDBError> &Errors() const { return m_errors; }
    int ErrorCount() const { return int(m_errors.size()); }
    // True when some error of the chain carries the given engine code.
    bool HasErrorCode(int code) const;

private:
    QList<TDBError> m_errors;
};
