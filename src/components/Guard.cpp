/*
 * Holds the process-wide exception sink and the one route by which caught exceptions reach it, or
 * the log and a message box when no sink is set.
 */
#include "components/Guard.h"

#include "components/ComponentsLog.h"
#include "components/MessageService.h"
#include "components/db/DBErrors.h"

namespace {
TExceptionSink g_sink;

QString DescribeCurrent()
{
    try {
        throw;
    } catch (const Exception &e) {
        return e.ClassName() + QStringLiteral(": ") + e.Message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Неизвестная ошибка");
    }
}
} // namespace

void SetExceptionSink(TExceptionSink sink)
{
    g_sink = std::move(sink);
}

void HandleCurrentException(QObject *sender) noexcept
{
    std::exception_ptr error = std::current_exception();
    try {
        // Rethrown only to filter out EAbort; other types fall through to the sink as the saved
        // pointer.
        try {
            std::rethrow_exception(error);
        } catch (const EAbort &) {
            return; // a silent refusal is not an error to report
        } catch (...) {
        }
        if (g_sink) {
            g_sink(sender, error);
            return;
        }
        const QString text = DescribeCurrent();
        qCCritical(lcComponents).noquote() << text;
        TMessageService::ShowMessageBox(text, QMessageBox::Critical);
    } catch (...) {
        // The exception worded here is the one the reporting itself threw. The inner catch keeps
        // anything from leaving this noexcept function.
        try {
            qCCritical(lcComponents).noquote() << "the error handler failed:" << DescribeCurrent();
        } catch (...) { }
    }
}
