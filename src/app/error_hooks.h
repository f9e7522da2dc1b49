#pragma once

#include <QFuture>
#include <QString>

namespace tarsin {

// Sends what the toolkit reports (warnings and worse) to the log as "Qt error: ..." and then
// on to the handler that was installed before, so the console output stays.
void installToolkitErrorHook();

// Logs an error that escaped to the event loop: "Uncaught zone error" with its text.
QFuture<void> logUncaughtError(const QString &error);

} // namespace tarsin
