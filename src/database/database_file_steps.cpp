#include "database/database_file_steps.h"

#include "database/app_database.h"
#include "database/connection.h"
#include "database/migrations/kept_balances.h"
#include "database/migrations/perf_indexes.h"
#include "database/migrations/schema_creation.h"
#include "database/migrations/schema_repairs.h"
#include "database/migrations/schema_upgrade.h"
#include "platform/file_ops.h"
#include "shared/clock.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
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
const QString restoreUndoneNoticeName = QStringLiteral("restore-undone.txt");
// Names what a restore set aside until the restored book has opened once: a start killed
// before that (or whose opening fails) can still put the previous book back.
const QString firstOpeningMarkerName = QStringLiteral("restore-first-opening.txt");
// What a killed backup or restore can leave behind.
const QStringList temporaryPrefixes = {QStringLiteral(".tarsin-backup-tmp-"),
                                       QStringLiteral(".tarsin-restore-tmp-"),
                                       QStringLiteral(".tarsin-restore-images-tmp-")};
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

void writeFirstOpeningMarker(const QString &folder, const RestoreSwap &swap)
{
    QSaveFile marker(QDir(folder).filePath(firstOpeningMarkerName));
    const QByteArray text = (QFileInfo(swap.replacedBook).fileName() + QLatin1Char('\n') +
                             QFileInfo(swap.replacedImages).fileName() + QLatin1Char('\n'))
                                .toUtf8();
    // Without it only a start killed before the opening cannot put the book back; the swap
    // itself goes on.
    if (!marker.open(QIODevice::WriteOnly) || marker.write(text) != text.size() ||
        !marker.commit()) {
        qWarning().noquote() << "Could not write" << marker.fileName();
        return;
    }
    keepPrivate(marker.fileName());
}

// The swap of a start that did not see its restored book open, or nothing.
RestoreSwap readFirstOpeningMarker(const QString &folder)
{
    const QDir dir(folder);
    QFile marker(dir.filePath(firstOpeningMarkerName));
    if (!marker.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(marker.readAll()).split(QLatin1Char('\n'));
    const auto named = [&dir](const QString &name, const QString &prefix) {
        // Only names of the set-aside kind, never a path: the file is ours, but stays a file.
        return name.startsWith(prefix) && !name.contains(QLatin1Char('/')) &&
                       !name.contains(QLatin1Char('\\'))
                   ? dir.filePath(name)
                   : QString();
    };
    RestoreSwap swap;
    swap.applied = true;
    swap.replacedBook = named(lines.value(0), preRestoreCopyPrefix);
    swap.replacedImages = named(lines.value(1), preRestoreImagesPrefix);
    if (!swap.replacedBook.isEmpty() && !QFileInfo::exists(swap.replacedBook))
        swap.replacedBook.clear();
    if (!swap.replacedImages.isEmpty() && !QFileInfo(swap.replacedImages).isDir())
        swap.replacedImages.clear();
    return swap;
}

void removeFirstOpeningMarker(const QString &folder)
{
    removeIfPresent(QDir(folder).filePath(firstOpeningMarkerName));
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

RestoreSwap applyPendingRestore(const QString &folder)
{
    const QDir dir(folder);
    const QString pending = dir.filePath(pendingFileName);
    if (!QFileInfo::exists(pending))
        return readFirstOpeningMarker(folder);
    const QString live = dir.filePath(liveFileName);
    const bool hasLive = QFileInfo::exists(live);
    // What a try killed half-way had already set aside.
    const RestoreSwap earlier = readFirstOpeningMarker(folder);

    // One stamp for every try of this restore, so a start after a kill finds what the killed
    // one set aside.
    std::int64_t stamp = QFileInfo(pending).lastModified().toMSecsSinceEpoch();
    if (stamp <= 0)
        stamp = nowUtcMillis();
    while (QFileInfo::exists(dir.filePath(preRestoreCopyPrefix + QString::number(stamp))))
        ++stamp;

    RestoreSwap swap;
    swap.applied = true;
    // Written first with the names this try will use, again below with those it used.
    if (hasLive)
        swap.replacedBook = dir.filePath(preRestoreCopyPrefix + QString::number(stamp));
    if (QFileInfo(dir.filePath(pendingImagesFolderName)).isDir() &&
        QFileInfo::exists(dir.filePath(imagesFolderName)))
        swap.replacedImages = dir.filePath(preRestoreImagesPrefix + QString::number(stamp));
    if (swap.replacedBook.isEmpty())
        swap.replacedBook = earlier.replacedBook;
    writeFirstOpeningMarker(folder, swap);
    swap.replacedBook.clear();
    swap.replacedImages = swapRestoredImages(folder, stamp);
    const QString setAsideImages = dir.filePath(preRestoreImagesPrefix + QString::number(stamp));
    if (swap.replacedImages.isEmpty() && QFileInfo(setAsideImages).isDir())
        swap.replacedImages = setAsideImages; // moved by a start that was killed later
    try {
        // Deleting the log of a live file that was not checkpointed would lose committed data
        // from its copy, so such a log travels with the copy instead.
        const bool keepSidecars = hasLive && !checkpointIntoMainFile(live);
        if (keepSidecars)
            qWarning().noquote() << "Keeping the side files of" << live << "with its copy";
        else if (hasLive)
            deleteSqliteSidecars(live);
        if (hasLive) {
            swap.replacedBook = dir.filePath(preRestoreCopyPrefix + QString::number(stamp));
            moveDatabaseFile(live, swap.replacedBook, keepSidecars);
        }
        deleteSqliteSidecars(live);
        renameOrThrow(pending, live);
    } catch (...) {
        // The photos go back with the pending database, so the next start tries both again.
        const QString images = dir.filePath(imagesFolderName);
        if (!swap.replacedImages.isEmpty() && !QFileInfo::exists(live) &&
            fileOps::rename(images, dir.filePath(pendingImagesFolderName)))
            fileOps::rename(swap.replacedImages, images);
        throw;
    }
    keepPrivate(live);
    if (swap.replacedBook.isEmpty())
        swap.replacedBook = earlier.replacedBook;
    if (swap.replacedImages.isEmpty())
        swap.replacedImages = earlier.replacedImages;
    writeFirstOpeningMarker(folder, swap);
    if (hasLive)
        prunePreRestoreDatabaseCopies(folder);
    try {
        prunePreRestoreImageFolders(folder);
    } catch (const std::exception &error) {
        qWarning() << "Could not prune the replaced photos:" << error.what();
    }
    return swap;
}

void putBackReplacedBook(const QString &folder, const RestoreSwap &swap, const QString &reason)
{
    const QDir dir(folder);
    const QString live = dir.filePath(liveFileName);
    // Set aside rather than deleted: whatever it holds stays on the disk.
    if (QFileInfo::exists(live))
        moveDatabaseFile(live,
                         dir.filePath(QStringLiteral("tarsin.sqlite.restore-failed-") +
                                      QString::number(nowUtcMillis())),
                         true);
    deleteSqliteSidecars(live);
    // Without a book before the restore, the next opening makes a new one.
    if (!swap.replacedBook.isEmpty())
        moveDatabaseFile(swap.replacedBook, live, true);
    if (!swap.replacedImages.isEmpty() && QFileInfo(swap.replacedImages).isDir()) {
        const QString images = dir.filePath(imagesFolderName);
        if (!fileOps::removeRecursively(images))
            throw FileOperationError(QStringLiteral("Could not delete ") + images);
        renameOrThrow(swap.replacedImages, images);
    }
    QSaveFile notice(dir.filePath(restoreUndoneNoticeName));
    const QByteArray text =
        (QStringLiteral("The restored backup could not be opened (") + reason +
         QStringLiteral("), so Tarsin put back the books it had replaced. Nothing was lost."))
            .toUtf8();
    if (notice.open(QIODevice::WriteOnly) && notice.write(text) == text.size())
        notice.commit();
    removeFirstOpeningMarker(folder);
}

std::optional<QString> takeRestoreUndoneNotice(const QString &folder)
{
    const QString path = QDir(folder).filePath(restoreUndoneNoticeName);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    removeIfPresent(path);
    return text;
}

void sweepTemporaryFiles(const QString &folder)
{
    // libzip writes an archive under its name plus "." and six letters and digits, and renames
    // it at the end: a kill leaves that beside our own hidden ".part".
    static const QRegularExpression libzipTemporary(QStringLiteral("\\.part\\.[A-Za-z0-9]{6}$"));
    const auto sweep = [](const QString &where, bool withPrefixes) {
        const QDir dir(where);
        if (!dir.exists())
            return;
        const QFileInfoList entries = dir.entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QFileInfo &entry : entries) {
            const QString name = entry.fileName();
            const bool temporary =
                (withPrefixes &&
                 std::any_of(temporaryPrefixes.cbegin(), temporaryPrefixes.cend(),
                             [&](const QString &prefix) { return name.startsWith(prefix); })) ||
                (name.startsWith(QLatin1Char('.')) && !entry.isDir() &&
                 (name.endsWith(QStringLiteral(".part")) ||
                  libzipTemporary.match(name).hasMatch()));
            if (temporary && !fileOps::removeRecursively(entry.filePath()))
                qWarning().noquote() << "Could not delete" << entry.filePath();
        }
    };
    sweep(folder, true);
    sweep(QDir(folder).filePath(QStringLiteral("backups/auto")), false);
}

void keepPrivate(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.exists())
        return;
    QFile::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (info.isDir())
        owner |= QFileDevice::ExeOwner;
    QFile::setPermissions(path, owner);
}

const char restorePendingRefusal[] =
    "A restore is waiting for Tarsin to restart, so nothing can be saved now. Restart Tarsin "
    "to open the restored books.";

namespace {

// A new or an older file is made or upgraded in one transaction, its indexes and kept sums
// with it: every page is written once with one commit instead of once per statement, and a
// stop anywhere leaves the file as it was (the next start begins again from there). It runs
// with a rollback journal, which saves only the pages the file had before and writes the rest
// in place once, where the log would take every page of the new file and copy it back again;
// the opening then turns the log on as always.
void reshapeBook(Connection &connection, int version)
{
    connection.execute(QStringLiteral("PRAGMA journal_mode=DELETE;"));
    connection.transaction([&] {
        if (version == 0)
            onCreate(connection);
        else
            onUpgrade(connection, version, AppDatabase::schemaVersion);
        createPerfIndexes(connection);
        keepBalances(connection);
        // Last: the pages of a table a copy replaced, taken by the writes above, would each be
        // saved to the journal before being written over; left free, they are written nowhere.
        dropTablesReplacedByCopies(connection);
        // In the same commit: a file is at the current version exactly when all of the above
        // is in it, and the log's own commit of the version after the switch costs a sync.
        connection.execute(
            QStringLiteral("PRAGMA user_version = %1;").arg(AppDatabase::schemaVersion));
    });
}

} // namespace

std::unique_ptr<Connection> openBookFile(const QString &path)
{
    auto connection = std::make_unique<Connection>(path);
    connection->execute(QStringLiteral("PRAGMA busy_timeout=5000;"));
    // 64 MiB of pages instead of SQLite's 2: a year's indexes stay in memory, and a big
    // write (a pull from another device, an import) does not spill pages mid-transaction.
    connection->execute(QStringLiteral("PRAGMA cache_size=-65536;"));
    const auto stored =
        std::get<std::int64_t>(connection->queryValue(QStringLiteral("PRAGMA user_version")));
    const int version = static_cast<int>(stored);
    const bool reshaped = version != AppDatabase::schemaVersion;
    // The reshape keeps its temporary storage in files: SQLite's sorter then gathers the keys
    // of each CREATE INDEX in one growing block, where in memory it allocates every key on its
    // own (about 5 % of the upgrade of a busy shop). Its statement journal goes past 64 KiB to
    // an unlinked temporary file that is never synced.
    if (reshaped) {
        connection->execute(QStringLiteral("PRAGMA temp_store=FILE;"));
        reshapeBook(*connection, version);
    }
    // A write inside a transaction saves the pages it changes in a statement journal, which
    // would otherwise go to a temporary file once past 64 KiB: a row of a table with several
    // indexes and kept sums does, so every such row of a big write was written to the disk.
    connection->execute(QStringLiteral("PRAGMA temp_store=MEMORY;"));
    connection->execute(QStringLiteral("PRAGMA journal_mode=WAL;"));
    // A book just made or upgraded got both in the same commit.
    if (!reshaped) {
        createPerfIndexes(*connection);
        keepBalances(*connection);
    }
    beforeOpen(*connection);
    return connection;
}

QFuture<void> refuseWritesUntilRestart(AppDatabase &database)
{
    return database.run(
        [](Connection &connection) { connection.execute(QStringLiteral("PRAGMA query_only=1;")); });
}

QFuture<void> allowWritesAgain(AppDatabase &database)
{
    return database.run(
        [](Connection &connection) { connection.execute(QStringLiteral("PRAGMA query_only=0;")); });
}

bool writesRefused(Connection &connection)
{
    const SqlValue value = connection.queryValue(QStringLiteral("PRAGMA query_only"));
    const auto *flag = std::get_if<std::int64_t>(&value);
    return flag && *flag != 0;
}

std::unique_ptr<Connection> openDatabaseFolder(const QString &folder)
{
    keepPrivate(folder);
    const RestoreSwap swap = prepareDatabaseFolder(folder);
    const QString live = QDir(folder).filePath(liveFileName);
    std::unique_ptr<Connection> connection;
    try {
        connection = openBookFile(live);
    } catch (...) {
        // Any failure of a restored book's first opening, an upgrade step's included, puts
        // the previous book back; the user still has the backup.
        if (!swap.applied)
            throw;
        QString reason = QStringLiteral("an unknown error");
        try {
            throw;
        } catch (const std::exception &error) {
            reason = QString::fromUtf8(error.what());
        } catch (...) {
        }
        qWarning().noquote() << "The restored book could not be opened:" << reason;
        putBackReplacedBook(folder, swap, reason);
        connection = openBookFile(live);
    }
    if (swap.applied)
        removeFirstOpeningMarker(folder);
    keepPrivate(live);
    for (const QString &suffix : sidecarSuffixes)
        keepPrivate(live + suffix);
    return connection;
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

QString swapRestoredImages(const QString &folder, std::int64_t stamp)
{
    const QDir dir(folder);
    const QString pendingImages = dir.filePath(pendingImagesFolderName);
    if (!QFileInfo(pendingImages).isDir())
        return {};
    const QString images = dir.filePath(imagesFolderName);
    QString setAside;
    if (QFileInfo::exists(images) || QFileInfo(images).isSymLink()) {
        setAside = dir.filePath(preRestoreImagesPrefix + QString::number(stamp));
        for (int n = 1; QFileInfo::exists(setAside); ++n)
            setAside = dir.filePath(preRestoreImagesPrefix + QString::number(stamp) +
                                    QStringLiteral("-") + QString::number(n));
        renameOrThrow(images, setAside);
    }
    if (!fileOps::rename(pendingImages, images)) {
        if (!setAside.isEmpty())
            fileOps::rename(setAside, images);
        throw FileOperationError(QStringLiteral("Could not rename ") + pendingImages +
                                 QStringLiteral(" to ") + images);
    }
    keepPrivate(images);
    return setAside;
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

RestoreSwap prepareDatabaseFolder(const QString &folder)
{
    sweepTemporaryFiles(folder);
    migrateLegacyDatabaseFile(folder);
    return applyPendingRestore(folder);
}

} // namespace tarsin
