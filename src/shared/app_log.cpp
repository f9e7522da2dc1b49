#include "shared/app_log.h"

#include "shared/app_support_directory.h"
#include "shared/clock.h"
#include "shared/user_facing_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tarsin {

namespace {

constexpr int kKeptLogFiles = 7;

std::int64_t floorDivAppLog(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

QString padded(qint64 value, int width)
{
    QString digits = QString::number(value < 0 ? -value : value).rightJustified(width, u'0');
    return value < 0 ? QString(QLatin1Char('-') + digits) : digits;
}

std::int64_t nowMicrosAppLog()
{
    using namespace std::chrono;
    const std::int64_t systemMicros =
        duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    const std::int64_t millis = nowUtcMillis();
    // The sub-millisecond digits are the system clock's; when tests have moved the program
    // clock away from it, the entry keeps whole milliseconds.
    return floorDivAppLog(systemMicros, 1000) == millis ? systemMicros : millis * 1000;
}

void drainLogQueue();

// One thread, so entries are appended strictly in the order they were queued.
QThreadPool &logQueue()
{
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(1);
        // Pending entries are written before the application object goes away.
        qAddPostRoutine(drainLogQueue);
        return true;
    }();
    Q_UNUSED(configured);
    return pool;
}

void drainLogQueue()
{
    logQueue().waitForDone();
}

std::mutex &queueMutex()
{
    static std::mutex mutex;
    return mutex;
}

void flushToDisk(QFile &file)
{
    file.flush();
#if defined(Q_OS_WIN)
    _commit(file.handle());
#else
    ::fsync(file.handle());
#endif
}

} // namespace

QString logDateStamp(QDate localDate)
{
    return QString::number(localDate.year()) + padded(localDate.month(), 2) +
           padded(localDate.day(), 2);
}

QString formatLogEntry(const QDateTime &localTime, int microsecond, const QString &message,
                       const std::optional<QString> &error, const std::optional<QString> &stack)
{
    const QDate date = localTime.date();
    const QTime time = localTime.time();
    QString entry = padded(date.year(), 4) + QLatin1Char('-') + padded(date.month(), 2) +
                    QLatin1Char('-') + padded(date.day(), 2) + QLatin1Char(' ') +
                    padded(time.hour(), 2) + QLatin1Char(':') + padded(time.minute(), 2) +
                    QLatin1Char(':') + padded(time.second(), 2) + QLatin1Char('.') +
                    padded(time.msec(), 3);
    if (microsecond != 0)
        entry += padded(microsecond, 3);
    entry += QStringLiteral("  ") + message + QLatin1Char('\n');
    if (error)
        entry += QStringLiteral("  error: ") + *error + QLatin1Char('\n');
    if (stack)
        entry += QStringLiteral("  stack: ") + *stack + QLatin1Char('\n');
    return entry;
}

QString logsDirectory()
{
    const QString path = QDir(ensureAppSupportDirectory()).filePath(QStringLiteral("logs"));
    if (!QDir().mkpath(path))
        throw UserFacingError(QStringLiteral("Could not create the folder ") + path);
    return path;
}

void appendLogLine(const QString &dateStamp, const QString &text)
{
    try {
        QFile file(QDir(logsDirectory())
                       .filePath(QStringLiteral("app-") + dateStamp + QStringLiteral(".log")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        file.write(text.toUtf8());
        flushToDisk(file);
    } catch (...) {
        // A lost entry must never become the caller's failure.
    }
}

QFuture<void> appLog(const QString &message, const std::optional<QString> &error,
                     const std::optional<QString> &stack)
{
    // Time and queue position are taken together, so file order is call order.
    std::lock_guard lock(queueMutex());
    const std::int64_t micros = nowMicrosAppLog();
    const QDateTime local =
        QDateTime::fromMSecsSinceEpoch(floorDivAppLog(micros, 1000), Qt::LocalTime);
    const auto microsecond = static_cast<int>(micros - floorDivAppLog(micros, 1000) * 1000);
    // The day is fixed now: an entry queued before midnight stays in that day's file.
    const QString stamp = logDateStamp(local.date());
    const QString entry = formatLogEntry(local, microsecond, message, error, stack);
    // A promise rather than QtConcurrent's future: waiting on that one may run the task at
    // once on the waiting thread, ahead of entries still queued.
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    logQueue().start([promise, stamp, entry] {
        appendLogLine(stamp, entry);
        promise->finish();
    });
    return future;
}

QFuture<void> appLog(const QString &message, const std::exception &error,
                     const std::optional<QString> &stack)
{
    return appLog(message, QString::fromUtf8(error.what()), stack);
}

QFuture<void> pruneOldLogs()
{
    return QtConcurrent::run([] {
        try {
            QDir dir(logsDirectory());
            QStringList names;
            const auto entries = dir.entryInfoList(
                QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
            for (const QFileInfo &entry : entries) {
                if (entry.fileName().startsWith(QStringLiteral("app-")))
                    names.append(entry.fileName());
            }
            if (names.size() <= kKeptLogFiles)
                return;
            // Plain code-unit order: with yyyyMMdd names the oldest days come first.
            std::sort(names.begin(), names.end());
            for (qsizetype i = 0; i < names.size() - kKeptLogFiles; ++i)
                QFile::remove(dir.filePath(names[i]));
        } catch (...) {
            // Pruning is housekeeping; a folder that cannot be listed is left alone.
        }
    });
}

} // namespace tarsin
