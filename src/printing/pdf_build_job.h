#pragma once

#include <QByteArray>
#include <QFuture>

#include <functional>

namespace tarsin {

// Runs a PDF build off the UI thread, so a long invoice never freezes the screen; a failure
// reaches the awaiting screen with its own type. Fonts must have been loaded before.
QFuture<QByteArray> runPdfBuild(std::function<QByteArray()> build);

} // namespace tarsin
