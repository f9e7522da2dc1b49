/*
 * Returns the override while one is set, otherwise a path built from the running program's folder;
 * one mutex guards the override.
 */
#include "sync/sync_core_library.h"

#include <QCoreApplication>
#include <QDir>

#include <mutex>

namespace tarsin {

namespace {

std::mutex overrideLock;

// Hold overrideLock for as long as the returned reference is used.
std::optional<QString> &overridePath()
{
    static std::optional<QString> path;
    return path;
}

} // namespace

QString syncCoreLibraryPath()
{
    {
        const std::lock_guard<std::mutex> hold(overrideLock);
        if (overridePath())
            return *overridePath();
    }
    // Needs a live QCoreApplication; cleanPath folds "bin/../lib" into "lib".
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                           QStringLiteral(TARSIN_SYNC_CORE_FROM_PROGRAM));
}

// Passing nullopt brings the program-relative path back.
void setSyncCoreLibraryOverride(std::optional<QString> path)
{
    const std::lock_guard<std::mutex> hold(overrideLock);
    overridePath() = std::move(path);
}

} // namespace tarsin
