#include "database/database_file_steps.h"

#include "platform/file_ops.h"
#include "shared/clock.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <exception>

namespace tarsin {

namespace {

const QString liveFileName = QStringLiteral("tarsin.sqlite");
const QString pendingFileName = QStringLiteral("tarsin.restore-pending.sqlite");
const QString preRestoreCopyPrefix = QStringLiteral("tarsin.sqlite.pre-restore-");
const QString imagesFolderName = QStringLiteral("item_images");
const QString pendingImagesFolderName = QStringLiteral("restore-pending-images");
const QString preRestoreImagesPrefix = QStringLiteral("pre-restore-images-");
// Beside the target, so the final rename stays within one file system.
const QString adoptionSuffix = QStringLiteral(".adopting");
const QStringList sidecarSuffixes = {QStringLiteral("-wal"), QStringLiteral("-shm"),
                                     QStringLiteral("-journal")};
constexpr qsizetype copiesKept = 3;

void renameOrThrow(const QString &from, const QString &to)
{
    if (!fileOps::rename(from, to))
        throw FileOperationError(QStringLiteral("Could not rename ") + from +
                                 QStringLiteral(" to ") + to);
}

void copyOrThrow(const QString &from, const QString &to)
{
    if (!fileOps::copy(from, to))
        throw FileOperationError(QStringLiteral("Could not copy ") + from + QStringLiteral(" to ") +
                                 to);
}

void removeIfPresent(const QString &path)
{
    if (QFileInfo::exists(path) && !fileOps::remove(path))
        qWarning().noquote() << "Could not delete" << path;
}

bool isSidecarName(const QString &name)
{
    return std::any_of(sidecarSuffixes.cbegin(), sidecarSuffixes.cend(),
                       [&](const QString &suffix) { return name.endsWith(suffix); });
}

QString withoutSidecarSuffix(const QString &path)
{
    for (const QString &suffix : sidecarSuffixes) {
        if (path.endsWith(suffix))
            return path.chopped(suffix.size());
    }
    return path;
}

QFileInfoList listFolder(const QString &folder)
{
    const QDir dir(folder);
    if (!dir.exists() || !dir.isReadable())
        throw FileOperationError(QStringLiteral("Could not list the folder ") + folder);
    return dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDir::NoSort);
}

// Newest first: every stamp has the same number of digits, so text order is time order.
QStringList newestFirst(QStringList paths)
{
    std::sort(paths.begin(), paths.end(), std::greater<>());
    return paths;
}

// Folds the write-ahead log into the main file, so the main file alone holds every committed
// transaction. False when the file cannot be read as a database or a reader keeps the log in
// use; the log is then left as it was.
bool checkpointIntoMainFile(const QString &path)
{
    sqlite3 *db = nullptr;
    const QByteArray utf8Path = path.toUtf8();
    int rc = sqlite3_open_v2(utf8Path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // The result row is (busy, log frames, checkpointed frames); busy means it stopped early.
    int busy = 1;
    if (rc == SQLITE_OK) {
        // Closing must not checkpoint either: that deletes the log even when this one failed.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        const auto readBusy = [](void *out, int columns, char **values, char **) -> int {
            if (columns > 0 && values[0] != nullptr)
                *static_cast<int *>(out) = QByteArray(values[0]).toInt();
            return 0;
        };
        rc = sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", readBusy, &busy, nullptr);
    }
    if (rc != SQLITE_OK)
        qWarning().noquote() << "Could not checkpoint" << path << ":" << sqlite3_errmsg(db);
    // The handle must be closed even when the open failed.
    sqlite3_close(db);
    return rc == SQLITE_OK && busy == 0;
}

// Moves a database file, and when asked its side files too; if a side file cannot follow,
// everything moves back, so a main file is never parted from its log.
void moveDatabaseFile(const QString &from, const QString &to, bool withSidecars)
{
    renameOrThrow(from, to);
    if (!withSidecars)
        return;
    QStringList moved;
    for (const QString &suffix : sidecarSuffixes) {
        const QString sidecar = from + suffix;
        if (!QFileInfo::exists(sidecar))
            continue;
        if (fileOps::rename(sidecar, to + suffix)) {
            moved.append(suffix);
            continue;
        }
        for (const QString &done : std::as_const(moved))
            fileOps::rename(to + done, from + done);
        fileOps::rename(to, from);
        throw FileOperationError(QStringLiteral("Could not rename ") + sidecar +
                                 QStringLiteral(" to ") + to + suffix);
    }
}

} // namespace

std::optional<QString> legacyDatabaseFile()
{
    const QString appData = qEnvironmentVariable("APPDATA");
    // An empty value would turn the path relative to wherever the program was started.
    if (appData.isEmpty())
        return std::nullopt;
    return QDir(QDir::fromNativeSeparators(appData))
        .filePath(QString::fromLatin1(legacyApplicationId) +
                  QStringLiteral("/pelomar/pelomar.sqlite"));
}

void deleteSqliteSidecars(const QString &path)
{
    for (const QString &suffix : sidecarSuffixes)
        removeIfPresent(path + suffix);
}

void copyLegacyDatabase(const QString &legacy, const QString &target)
{
    if (QFileInfo::exists(target))
        throw FileOperationError(QStringLiteral("Will not replace ") + target);
    deleteSqliteSidecars(target);

    QStringList suffixes{QString()};
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFileInfo::exists(legacy + suffix))
            suffixes.append(suffix);
    }
    const QString staged = target + adoptionSuffix;
    try {
        for (const QString &suffix : std::as_const(suffixes)) {
            // Left behind by a start that ended half-way.
            removeIfPresent(staged + suffix);
            copyOrThrow(legacy + suffix, staged + suffix);
        }
        // The main file goes last: its presence is what marks the adoption as done.
        for (auto suffix = suffixes.crbegin(); suffix != suffixes.crend(); ++suffix)
            renameOrThrow(staged + *suffix, target + *suffix);
    } catch (...) {
        for (const QString &suffix : std::as_const(suffixes))
            removeIfPresent(staged + suffix);
        deleteSqliteSidecars(target);
        throw;
    }
}

void migrateLegacyDatabaseFile(const QString &folder)
{
    const QString target = QDir(folder).filePath(liveFileName);
    if (QFileInfo::exists(target))
        return;
    const std::optional<QString> legacy = legacyDatabaseFile();
    if (!legacy || !QFileInfo::exists(*legacy))
        return;
    try {
        copyLegacyDatabase(*legacy, target);
    } catch (const std::exception &error) {
        // Nothing was left in place, so the next start tries again.
        qWarning() << "Could not adopt the legacy database:" << error.what();
    }
}

void applyPendingRestore(const QString &folder)
{
    const QDir dir(folder);
    const QString pending = dir.filePath(pendingFileName);
    if (!QFileInfo::exists(pending))
        return;
    const QString live = dir.filePath(liveFileName);
    const bool hasLive = QFileInfo::exists(live);

    // Deleting the log of a live file that was not checkpointed would lose committed data
    // from its copy, so such a log travels with the copy instead.
    const bool keepSidecars = hasLive && !checkpointIntoMainFile(live);
    if (keepSidecars)
        qWarning().noquote() << "Keeping the side files of" << live << "with its copy";
    else
        deleteSqliteSidecars(live);

    const std::int64_t stamp = nowUtcMillis();
    if (hasLive) {
        moveDatabaseFile(live, dir.filePath(preRestoreCopyPrefix + QString::number(stamp)),
                         keepSidecars);
        prunePreRestoreDatabaseCopies(folder);
    }
    renameOrThrow(pending, live);
    swapRestoredImages(folder, stamp);
}

void prunePreRestoreDatabaseCopies(const QString &folder)
{
    QStringList copies;
    QStringList sidecars;
    for (const QFileInfo &entry : listFolder(folder)) {
        if (!entry.isFile() || !entry.fileName().startsWith(preRestoreCopyPrefix))
            continue;
        (isSidecarName(entry.fileName()) ? sidecars : copies).append(entry.filePath());
    }
    const QStringList sorted = newestFirst(copies);
    for (qsizetype i = copiesKept; i < sorted.size(); ++i) {
        if (!fileOps::remove(sorted[i]))
            qWarning().noquote() << "Could not delete" << sorted[i];
    }
    // Side files of the copies just deleted, and of any whose side files could not go before.
    for (const QString &sidecar : std::as_const(sidecars)) {
        if (!QFileInfo::exists(withoutSidecarSuffix(sidecar)))
            removeIfPresent(sidecar);
    }
}

void swapRestoredImages(const QString &folder, std::int64_t stamp)
{
    try {
        const QDir dir(folder);
        const QString pendingImages = dir.filePath(pendingImagesFolderName);
        if (!QFileInfo(pendingImages).isDir())
            return;
        const QString images = dir.filePath(imagesFolderName);
        if (QFileInfo::exists(images))
            renameOrThrow(images, dir.filePath(preRestoreImagesPrefix + QString::number(stamp)));
        renameOrThrow(pendingImages, images);
        prunePreRestoreImageFolders(folder);
    } catch (const std::exception &error) {
        // The restored database is in place; the images stay as far as the swap got.
        qWarning() << "Could not swap in the restored images:" << error.what();
    }
}

void prunePreRestoreImageFolders(const QString &folder)
{
    QStringList copies;
    for (const QFileInfo &entry : listFolder(folder)) {
        if (entry.isDir() && entry.fileName().startsWith(preRestoreImagesPrefix))
            copies.append(entry.filePath());
    }
    const QStringList sorted = newestFirst(copies);
    for (qsizetype i = copiesKept; i < sorted.size(); ++i) {
        if (!fileOps::removeRecursively(sorted[i]))
            qWarning().noquote() << "Could not delete" << sorted[i];
    }
}

void prepareDatabaseFolder(const QString &folder)
{
    migrateLegacyDatabaseFile(folder);
    applyPendingRestore(folder);
}

} // namespace tarsin
