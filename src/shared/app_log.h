#pragma once

#include <QDate>
#include <QDateTime>
#include <QFuture>
#include <QString>

#include <exception>
#include <optional>

namespace tarsin {

// The one diagnostic log: a file per local day, "logs/app-yyyyMMdd.log" in the application
// folder. Entries are written one after another in call order from every thread; logging
// never fails its caller.

// Queues the entry and returns a future that finishes once it is appended (or lost).
QFuture<void> appLog(const QString &message, const std::optional<QString> &error = std::nullopt,
                     const std::optional<QString> &stack = std::nullopt);

// The same with the exception's own text as the error.
QFuture<void> appLog(const QString &message, const std::exception &error,
                     const std::optional<QString> &stack = std::nullopt);

// The entry text: "<local timestamp>  <message>\n", then "  error: ...\n" and
// "  stack: ...\n" when given. Microsecond digits appear only when they are not zero.
QString formatLogEntry(const QDateTime &localTime, int microsecond, const QString &message,
                       const std::optional<QString> &error, const std::optional<QString> &stack);

// yyyyMMdd, the year unpadded.
QString logDateStamp(QDate localDate);

// The logs folder, created with its parents when missing; throws when there is none.
QString logsDirectory();

// Appends the text to that day's file and flushes it to disk; swallows every error.
void appendLogLine(const QString &dateStamp, const QString &text);

// Deletes all but the seven daily files with the greatest names; runs off the caller's
// thread and never fails.
QFuture<void> pruneOldLogs();

} // namespace tarsin
