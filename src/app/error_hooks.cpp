/*
 * Routes toolkit warnings and uncaught exceptions into the application log without displacing the
 * handlers that were there before. Installing swaps in a message handler and a terminate handler;
 * both deal with logging first and then hand over to their predecessor.
 */
#include "app/error_hooks.h"

#include "shared/app_log.h"

#include <QtGlobal>

#include <exception>

namespace tarsin {

namespace {

QtMessageHandler previousHandler = nullptr;
// Per thread, so a warning raised while logging is not logged again, yet other threads keep
// logging.
thread_local bool insideHook = false;

void toolkitMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Logging must never feed back into itself.
    if (!insideHook && type != QtDebugMsg && type != QtInfoMsg) {
        insideHook = true;
        std::optional<QString> where;
        if (context.file)
            where =
                QString::fromUtf8(context.file) + QLatin1Char(':') + QString::number(context.line);
        appLog(QStringLiteral("Qt error: ") + message.section(QLatin1Char('\n'), 0, 0), message,
               where);
        insideHook = false;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

void installToolkitErrorHook()
{
    previousHandler = qInstallMessageHandler(toolkitMessage);
    // Static, so the captureless lambda can reach it; std::set_terminate takes only a plain
    // function pointer.
    static const std::terminate_handler previousTerminate = std::set_terminate([] {
        QString text = QStringLiteral("terminate");
        if (const std::exception_ptr current = std::current_exception()) {
            try {
                std::rethrow_exception(current);
            } catch (const std::exception &e) {
                text = QString::fromUtf8(e.what());
            } catch (...) {
            }
        }
        // Blocks until the write has ended, because the process is about to die.
        logUncaughtError(text).waitForFinished();
        if (previousTerminate)
            previousTerminate();
        std::abort();
    });
}

QFuture<void> logUncaughtError(const QString &error)
{
    return appLog(QStringLiteral("Uncaught zone error"), error);
}

} // namespace tarsin
