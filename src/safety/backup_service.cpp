#include "safety/backup_service.h"

#include "database/app_database.h"
#include "database/app_database_provider.h"
#include "database/connection.h"
#include "database/database_error.h"
#include "database/database_file_steps.h"
#include "platform/file_ops.h"
#include "safety/restore_candidate.h"
#include "safety/restore_staging.h"
#include "safety/restore_validation_exception.h"
#include "safety/sqlite_candidate.h"
#include "safety/zip_archive.h"
#include "shared/app_support_directory.h"
#include "shared/providers/provider_container.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPromise>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace tarsin {

namespace {

const QString databaseEntry = QStringLiteral("db.sqlite");
const QString imagesFolderNameBackupService = QStringLiteral("item_images");
const QString imagesEntryPrefix = QStringLiteral("item_images/");

std::int64_t nowMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

QString localStamp(std::int64_t moment, const QString &pattern)
{
    return QDateTime::fromMSecsSinceEpoch(moment).toLocalTime().toString(pattern);
}

// Runs f on `pool`, first calling `prepare` on its thread; f's exception reaches the awaiting
// caller with its type.
template <class F, class Prepare>
auto onPool(QThreadPool *pool, Prepare prepare, F f) -> QFuture<std::invoke_result_t<F>>
{
    using R = std::invoke_result_t<F>;
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    (void)QtConcurrent::run(pool, [promise, prepare, f = std::move(f)]() mutable {
        prepare();
        try {
            if constexpr (std::is_void_v<R>)
                f();
            else
                promise->addResult(f());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

// Runs f on the thread pool.
template <class F> auto offThread(F f)
{
    return onPool(
        QThreadPool::globalInstance(), [] {}, std::move(f));
}

// A backup runs beside the clerk's work: its copy, its check and its compression keep two or
// three processors and the disk busy for seconds, and at equal priority the worker's reads
// waited their turn behind them (a list took up to twice its time). Its threads therefore run
// at a background priority: with processors to spare it is as fast as before. Linux ranks
// normal threads only by their nice value, which Qt's thread priorities leave alone.
void takeBackgroundPriority()
{
#ifdef Q_OS_LINUX
    const auto thread = static_cast<id_t>(syscall(SYS_gettid));
    (void)setpriority(PRIO_PROCESS, thread, BackupService::backupThreadNiceness);
    // The lowest level of the normal I/O class; a thread id names one thread.
    constexpr int ioprioWhoProcess = 1;
    constexpr int ioprioClassBestEffort = 2;
    constexpr int ioprioClassShift = 13;
    (void)syscall(SYS_ioprio_set, ioprioWhoProcess, int(thread),
                  (ioprioClassBestEffort << ioprioClassShift) | 7);
#endif
}

// The backups' own threads. Not the global pool's: an unprivileged thread cannot take its
// priority back, and the global pool's threads serve the screens.
QThreadPool &backupThreads()
{
    struct Threads
    {
        Threads() { pool.setThreadPriority(QThread::LowPriority); }
        QThreadPool pool;
    };
    static Threads threads;
    return threads.pool;
}

// Runs f on a backup thread at the background priority.
template <class F> auto inBackground(F f)
{
    return onPool(&backupThreads(), takeBackgroundPriority, std::move(f));
}

void removeQuietly(const QString &path)
{
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        fileOps::removeRecursively(path);
}

// Replaces the target in one step (rename(2) / MoveFileEx), never leaving it missing.
void renameOver(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(from).toStdString(),
                            QFile::encodeName(to).toStdString(), error);
    if (error)
        throw FileOperationError(QStringLiteral("Could not move %1 to %2: %3")
                                     .arg(from, to, QString::fromStdString(error.message())));
}

// A finished archive is not read again for days: its pages leave the file cache at once, so
// that they do not push out the book's, which the next list reads. Written to the disk first,
// as a file replacing another must be, since only written pages can leave.
void writeOutAndForget(const QString &path)
{
#ifdef Q_OS_LINUX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::fdatasync(fd) == 0)
        (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
#else
    Q_UNUSED(path);
#endif
}

void verifyBackupCopy(const QString &copy)
{
    std::optional<SqliteCandidate> candidate;
    try {
        candidate.emplace(copy);
    } catch (const std::exception &error) {
        throw UserFacingError(QStringLiteral("Backup verification failed to open the copy: ") +
                              QString::fromUtf8(error.what()));
    }
    bool passes = false;
    try {
        passes = candidate->integrityCheckPasses();
    } catch (const std::exception &) {
        passes = false;
    }
    if (!passes)
        throw UserFacingError(QStringLiteral("Backup verification failed its integrity check."));
}

// The archive reads back whole, with the database first.
void checkArchive(const QString &path, qsizetype entries)
{
    bool whole = false;
    try {
        const ZipReader reader(path);
        whole =
            reader.entryNames().size() == entries && reader.entryNames().value(0) == databaseEntry;
    } catch (const ZipDamagedError &) {
        whole = false;
    }
    if (!whole)
        throw FileOperationError(QStringLiteral("The new archive %1 did not read back").arg(path));
}

// The check of the copy runs beside the compression, which it stops when it fails; the archive
// replaces the target only once both have passed.
// A name of its own beside the target: the target itself when it is free, else "_2", "_3", ...
// before ".zip" (sorting after the first, as a later backup should). rename(2) alone would
// replace a backup taken in the same second; QFile::rename never replaces.
QString placeWithoutReplacing(const QString &partial, const QString &target)
{
    const QString stem = target.endsWith(QStringLiteral(".zip")) ? target.chopped(4) : target;
    const QString suffix =
        target.endsWith(QStringLiteral(".zip")) ? QStringLiteral(".zip") : QString();
    for (int n = 1; n < 1000; ++n) {
        const QString candidate =
            n == 1 ? target : stem + QLatin1Char('_') + QString::number(n) + suffix;
        if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink())
            continue;
        if (QFile::rename(partial, candidate))
            return candidate;
        if (!QFileInfo::exists(candidate))
            throw FileOperationError(
                QStringLiteral("Could not move %1 to %2").arg(partial, candidate));
    }
    throw FileOperationError(QStringLiteral("No free name for %1").arg(target));
}

// The hidden archives under way in this process; a sweep leaves them alone. One process holds
// the books, so no other is writing ours.
QMutex partialsMutex;
QSet<QString> partialsUnderWay;

struct PartialUnderWay
{
    explicit PartialUnderWay(QString partial)
        : path(std::move(partial))
    {
        const QMutexLocker lock(&partialsMutex);
        partialsUnderWay.insert(this->path);
    }
    ~PartialUnderWay()
    {
        const QMutexLocker lock(&partialsMutex);
        partialsUnderWay.remove(path);
    }
    PartialUnderWay(const PartialUnderWay &) = delete;
    PartialUnderWay &operator=(const PartialUnderWay &) = delete;
    QString path;
};

// What a killed backup leaves beside its target: our hidden archive (".<name>.zip.<digits>
// .part") or libzip's own file while it wrote one (the same with ".<letters>" after it).
bool isLeftoverPartial(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\.(tarsin-|auto-backup-)[^/]*\\.zip\\.[0-9]+\\.part(\\.[A-Za-z0-9]+)?$"));
    return pattern.match(name).hasMatch();
}

// Only our own names go: the folder may be a USB stick with the user's other files on it.
void sweepLeftoverPartials(const QString &folder)
{
    const QDir dir(folder);
    for (const QFileInfo &entry :
         dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        if (!isLeftoverPartial(entry.fileName()))
            continue;
        {
            const QMutexLocker lock(&partialsMutex);
            const QString path = entry.filePath();
            if (std::any_of(partialsUnderWay.cbegin(), partialsUnderWay.cend(),
                            [&path](const QString &own) { return path.startsWith(own); }))
                continue;
        }
        fileOps::remove(entry.filePath());
    }
}

QString buildArchive(const QString &copy, const QString &supportFolder, const QString &target,
                     bool replace, const BackupService::Progress &progress)
{
    std::atomic<bool> rejected = false;
    std::future<void> verified = std::async(std::launch::async, [&copy, &rejected] {
        takeBackgroundPriority();
        try {
            verifyBackupCopy(copy);
        } catch (...) {
            rejected = true;
            throw;
        }
    });
    std::vector<ZipSource> sources{{databaseEntry, copy}};
    const QDir images(QDir(supportFolder).filePath(imagesFolderNameBackupService));
    if (images.exists()) {
        for (const QFileInfo &file : images.entryInfoList(QDir::Files | QDir::Hidden))
            sources.push_back({imagesEntryPrefix + file.fileName(), file.filePath()});
    }
    const QFileInfo targetInfo(target);
    const QString partial = targetInfo.dir().filePath(
        QStringLiteral(".") + targetInfo.fileName() + QStringLiteral(".") +
        QString::number(nowMicros()) + QStringLiteral(".part"));
    const PartialUnderWay underWay(partial);
    sweepLeftoverPartials(targetInfo.absolutePath());
    std::exception_ptr writeFailure;
    try {
        writeZipArchive(partial, sources, progress, [&rejected] { return rejected.load(); });
        keepPrivate(partial);
        checkArchive(partial, qsizetype(sources.size()));
        writeOutAndForget(partial);
    } catch (...) {
        writeFailure = std::current_exception();
    }
    try {
        // The copy's own failure is the one to report, as when it was checked first.
        verified.get();
        if (writeFailure)
            std::rethrow_exception(writeFailure);
        if (!replace)
            return placeWithoutReplacing(partial, target);
        renameOver(partial, target);
    } catch (...) {
        removeQuietly(partial);
        throw;
    }
    return target;
}

// An entry name that could leave the folder it is unpacked into.
bool climbsOut(const QString &name)
{
    const QString slashed = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (slashed.startsWith(QLatin1Char('/')) ||
        (slashed.size() > 1 && slashed[1] == QLatin1Char(':')))
        return true;
    return slashed.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

void copyInto(const QString &from, const QString &to)
{
    if (!fileOps::copy(from, to))
        throw FileOperationError(QStringLiteral("Could not copy %1 to %2").arg(from, to));
}

void makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw FileOperationError(QStringLiteral("Could not create the folder %1").arg(path));
    keepPrivate(path);
}

// Deflate cannot pack more than about 1032 to 1; a book packs some 3 to 10 to 1. An entry
// claiming far more is a bomb or a damaged archive, refused before a byte is written.
constexpr std::uint64_t maxPackingRatio = 250;
constexpr std::uint64_t ratioSlackBytes = 4 * 1024 * 1024;
// Most file systems hold names of at most 255 bytes.
constexpr qsizetype maxNameBytes = 255;

QString megabytes(std::uint64_t bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

// Room for the unpacked files and the upgrade of the database beside them.
void checkFreeSpace(const QString &folder, std::uint64_t needed)
{
    QStorageInfo storage(folder);
    storage.refresh();
    if (!storage.isValid())
        return;
    const qint64 free = storage.bytesAvailable();
    if (free >= 0 && needed > std::uint64_t(free))
        throw RestoreValidationException(
            RestoreRejection::noSpace,
            QStringLiteral("it needs %1 and %2 are free").arg(megabytes(needed), megabytes(free)));
}

QString normalisedName(const QString &name)
{
    return QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// The photos an archive holds: entry index and file name.
struct PhotoEntry
{
    int index;
    QString leaf;
};

// Folds the logs copied beside a private copy into it: SQLite replays a write-ahead log's
// commits (rebuilding its index without the "-shm") and rolls a hot journal back. False when
// the copy does not open or a log is still there afterwards.
bool foldLogsInto(const QString &copy)
{
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(copy).constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema; PRAGMA journal_mode=DELETE;",
                          nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    return rc == SQLITE_OK && !QFileInfo::exists(copy + QStringLiteral("-wal")) &&
           !QFileInfo::exists(copy + QStringLiteral("-journal"));
}

// A database's last commits can sit in its "-wal" alone, and a "-journal" beside it undoes a
// half-written transaction: each travels with the private copy and is folded in there, so
// nothing is written beside the user's file. A log that cannot be taken in refuses the file.
void takeInLogs(const QString &file, const QString &copy)
{
    bool copied = false;
    QString named;
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-journal")}) {
        const QFileInfo log(file + suffix);
        if (!log.exists() && !log.isSymLink())
            continue;
        named = log.fileName();
        if (!log.isFile() || !fileOps::copy(log.filePath(), copy + suffix))
            throw RestoreValidationException(RestoreRejection::unreadableLog, named);
        copied = true;
    }
    if (copied && !foldLogsInto(copy))
        throw RestoreValidationException(RestoreRejection::unreadableLog, named);
}

QString stagingStamp()
{
    return QString::number(nowMicros());
}

} // namespace

QFuture<void> afterArchive(std::function<void()> work)
{
    return inBackground(std::move(work));
}

QString manualBackupName(std::int64_t moment)
{
    return QStringLiteral("tarsin-backup-") +
           localStamp(moment, QStringLiteral("yyyy-MM-dd-HHmmss")) + QStringLiteral(".zip");
}

QString safetyBackupName(std::int64_t moment)
{
    return QStringLiteral("tarsin-") + localStamp(moment, QStringLiteral("yyyyMMdd-HHmmss")) +
           QStringLiteral(".zip");
}

QString autoBackupName(std::int64_t moment)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(moment).toLocalTime();
    return QStringLiteral("auto-backup-") + QString::number(local.date().year()) +
           local.toString(QStringLiteral("MMdd-HHmmss")) + QStringLiteral(".zip");
}

bool compareByPathDescending(const QString &a, const QString &b)
{
    return b < a;
}

void pruneNewest(const QString &folder, int keep, const std::function<bool(const QString &)> &take)
{
    const QDir dir(folder);
    if (!dir.exists())
        return;
    QStringList paths;
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (take(file.fileName()))
            paths.append(file.filePath());
    }
    std::sort(paths.begin(), paths.end(), &compareByPathDescending);
    // Whatever a settings file says, the newest backup always stays.
    for (qsizetype i = std::max(keep, 1); i < paths.size(); ++i)
        fileOps::remove(paths[i]);
}

BackupService::BackupService(AppDatabase &database, QString supportFolder)
    : m_database(database)
    , m_supportFolder(std::move(supportFolder))
{
}

QString BackupService::safetyFolder() const
{
    return QDir(m_supportFolder).filePath(QStringLiteral("backups/auto"));
}

QString BackupService::statusFile() const
{
    return QDir(m_supportFolder).filePath(QStringLiteral("backup_status.json"));
}

QString BackupService::pendingRestoreFile() const
{
    return QDir(m_supportFolder).filePath(QStringLiteral("tarsin.restore-pending.sqlite"));
}

QString BackupService::pendingRestoreImagesFolder() const
{
    return QDir(m_supportFolder).filePath(QStringLiteral("restore-pending-images"));
}

QCoro::Task<> BackupService::createBackupZip(QString target, Progress progress)
{
    co_await buildBackup(std::move(target), true, std::move(progress));
}

QCoro::Task<QString> BackupService::buildBackup(QString target, bool replace, Progress progress)
{
    const QString copy = QDir(m_supportFolder)
                             .filePath(QStringLiteral(".tarsin-backup-tmp-") +
                                       QString::number(nowMicros()) + QStringLiteral(".sqlite"));
    // The book is opened (a staged restore swapped in) and its file named by the worker; the
    // copy itself runs on a connection of its own off the worker, so no screen waits for it.
    // Named first: GCC 12 can destroy a temporary inside co_await twice.
    QFuture<QString> opened = m_database.run([](Connection &connection) {
        for (const SqlRow &row : connection.query(QStringLiteral("PRAGMA database_list"))) {
            if (row.text("name") == QStringLiteral("main"))
                return row.text("file");
        }
        return QString();
    });
    const QString book = co_await opened;
    QFuture<QString> archive =
        inBackground([copy, book, folder = m_supportFolder, target, replace, progress] {
            QString placed;
            try {
                removeQuietly(copy);
                SqliteCandidate(book).vacuumInto(copy);
                keepPrivate(copy);
                placed = buildArchive(copy, folder, target, replace, progress);
            } catch (...) {
                removeQuietly(copy);
                throw;
            }
            removeQuietly(copy);
            return placed;
        });
    co_return co_await archive;
}

QCoro::Task<QString> BackupService::takeManualBackup(QString folder, std::int64_t moment,
                                                     Progress progress)
{
    QString target = co_await buildBackup(QDir(folder).filePath(manualBackupName(moment)), false,
                                          std::move(progress));
    co_await recordBackupStatus(moment);
    co_return target;
}

QCoro::Task<QString> BackupService::backupToAppFolder(std::int64_t moment)
{
    QString target =
        co_await buildBackup(QDir(m_supportFolder).filePath(manualBackupName(moment)), false, {});
    co_await recordBackupStatus(moment);
    co_return target;
}

QCoro::Task<QString> BackupService::takeSafetyBackup(std::int64_t moment)
{
    makeFolder(safetyFolder());
    QString target =
        co_await buildBackup(QDir(safetyFolder()).filePath(safetyBackupName(moment)), false, {});
    QFuture<void> recorded = afterArchive([this, moment] {
        pruneSafetyBackups();
        writeBackupStatus(moment);
    });
    co_await recorded;
    co_return target;
}

QCoro::Task<QString> BackupService::backupAndRecordStatus(QString target, std::int64_t moment)
{
    QString placed = co_await buildBackup(std::move(target), false, {});
    co_await recordBackupStatus(moment);
    co_return placed;
}

QCoro::Task<> BackupService::recordBackupStatus(std::int64_t moment) const
{
    // Named first: GCC 12 can destroy a temporary inside co_await twice.
    QFuture<void> recorded = afterArchive([this, moment] { writeBackupStatus(moment); });
    co_await recorded;
}

void BackupService::pruneSafetyBackups() const
{
    pruneNewest(safetyFolder(), safetyCopiesKept, [](const QString &name) {
        return name.endsWith(QStringLiteral(".zip")) || name.endsWith(QStringLiteral(".sqlite"));
    });
}

void BackupService::writeBackupStatus(std::int64_t moment) const
{
    nlohmann::ordered_json json;
    json["lastBackupUtcMillis"] = moment;
    const QByteArray bytes = QByteArray::fromStdString(json.dump());
    QSaveFile file(statusFile());
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        file.commit();
}

std::optional<std::int64_t> BackupService::readLastBackupTime() const
{
    QFile file(statusFile());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const nlohmann::json json = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    const auto member = json.find("lastBackupUtcMillis");
    if (member == json.end() || !member->is_number_integer())
        return std::nullopt;
    return member->get<std::int64_t>();
}

QCoro::Task<> BackupService::restoreFromFile(QString file)
{
    // The opening sweeps the folder's scratch files and swaps in a restore staged before; it
    // must be over before this staging makes scratch files of its own.
    QFuture<void> opened = m_database.run([](Connection &) {});
    co_await opened;
    const bool isZip = isZipFile(file);
    QFuture<void> staging = offThread([this, file, isZip] {
        if (isZip)
            stageRestoreFromZip(file);
        else
            stageRestoreFromDatabase(file);
    });
    co_await staging;
}

bool BackupService::isZipFile(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    return in.read(4) == QByteArray("PK\x03\x04", 4);
}

void BackupService::validateRestoreCandidate(const QString &file)
{
    if (!QFileInfo(file).isFile())
        throw RestoreValidationException(RestoreRejection::notSqlite);
    QTemporaryDir scratch;
    const QString copy = QDir(scratch.path()).filePath(QStringLiteral("candidate.sqlite"));
    if (!scratch.isValid() || !fileOps::copy(file, copy))
        throw FileOperationError(QStringLiteral("Could not copy %1 to check it").arg(file));
    takeInLogs(file, copy);
    prepareRestoreCandidate(copy);
}

bool BackupService::isRestorePending() const
{
    return QFileInfo::exists(pendingRestoreFile());
}

void BackupService::clearPendingImages() const
{
    const QString folder = pendingRestoreImagesFolder();
    if (QFileInfo::exists(folder) && !fileOps::removeRecursively(folder))
        throw FileOperationError(QStringLiteral("Could not remove %1").arg(folder));
}

QString BackupService::makeScratchFolder() const
{
    const QString scratch =
        QDir(m_supportFolder).filePath(QStringLiteral(".tarsin-restore-tmp-") + stagingStamp());
    makeFolder(scratch);
    return scratch;
}

// From here every write is refused: what is written before the restart would be thrown away.
// The photos move into place first and the database comes last, because its presence alone
// makes the next start swap. A failure removes whatever was staged and lets writes go on.
void BackupService::commitStaging(const QString &copy, const QString &images) const
{
    QFuture<void> refused = refuseWritesUntilRestart(m_database);
    refused.waitForFinished();
    try {
        removeQuietly(pendingRestoreFile());
        if (QFileInfo::exists(pendingRestoreFile()))
            throw FileOperationError(
                QStringLiteral("Could not remove %1").arg(pendingRestoreFile()));
        clearPendingImages();
        if (!images.isEmpty()) {
            renameOver(images, pendingRestoreImagesFolder());
            keepPrivate(pendingRestoreImagesFolder());
        }
        keepPrivate(copy);
        renameOver(copy, pendingRestoreFile());
    } catch (...) {
        if (!QFileInfo::exists(pendingRestoreFile())) {
            removeQuietly(pendingRestoreImagesFolder());
            QFuture<void> allowed = allowWritesAgain(m_database);
            allowed.waitForFinished();
            RestoreStaging::instance().setStaged({});
        }
        throw;
    }
    RestoreStaging::instance().setStaged(pendingRestoreFile());
}

// Every entry is checked before a byte is unpacked: names, duplicates, the database's first
// bytes, each entry's size against its packed size and all of them against the free space.
void BackupService::stageRestoreFromZip(const QString &file) const
{
    std::optional<ZipReader> reader;
    try {
        reader.emplace(file);
    } catch (const ZipDamagedError &error) {
        if (const std::optional<QString> twice = ZipReader::repeatedName(file))
            throw RestoreValidationException(RestoreRejection::duplicateEntry, *twice);
        throw RestoreValidationException(RestoreRejection::damagedArchive, error.reason());
    }
    const QStringList &names = reader->entryNames();
    QSet<QString> seen;
    int databaseIndex = -1;
    std::vector<PhotoEntry> photos;
    std::uint64_t needed = 0;
    try {
        for (int i = 0; i < int(names.size()); ++i) {
            const QString name = normalisedName(names[i]);
            if (climbsOut(name))
                throw RestoreValidationException(RestoreRejection::unsafeName, names[i]);
            if (seen.contains(name))
                throw RestoreValidationException(RestoreRejection::duplicateEntry, names[i]);
            seen.insert(name);
            const bool isDatabase = name == databaseEntry;
            const QString leaf = name.section(QLatin1Char('/'), -1);
            const bool isPhoto = !name.endsWith(QLatin1Char('/')) &&
                                 name.startsWith(imagesEntryPrefix) && !leaf.isEmpty() &&
                                 leaf != QStringLiteral(".") && leaf != QStringLiteral("..");
            if (!isDatabase && !isPhoto)
                continue;
            if (reader->isEncrypted(i))
                throw RestoreValidationException(RestoreRejection::encrypted, names[i]);
            const std::uint64_t size = reader->size(i);
            if (size > ratioSlackBytes && size / maxPackingRatio > reader->packedSize(i))
                throw RestoreValidationException(RestoreRejection::oversized, names[i]);
            needed += size;
            if (isDatabase) {
                databaseIndex = i;
                continue;
            }
            if (leaf.toUtf8().size() > maxNameBytes)
                throw RestoreValidationException(RestoreRejection::nameTooLong, leaf);
            photos.push_back({i, leaf});
        }
        if (databaseIndex < 0)
            throw RestoreValidationException(RestoreRejection::noDatabaseEntry);
        if (!hasSqliteHeader(reader->head(databaseIndex, 16)))
            throw RestoreValidationException(RestoreRejection::notDatabaseEntry);
    } catch (const ZipDamagedError &error) {
        throw RestoreValidationException(RestoreRejection::damagedArchive, error.reason());
    }
    checkFreeSpace(m_supportFolder, needed + reader->size(databaseIndex));

    const QString scratch = makeScratchFolder();
    const QString copy = QDir(scratch).filePath(QString::fromLatin1(AppDatabase::fileName));
    const QString images = QDir(scratch).filePath(imagesFolderNameBackupService);
    try {
        try {
            reader->extract(databaseIndex, copy);
        } catch (const ZipDamagedError &error) {
            throw RestoreValidationException(RestoreRejection::damagedArchive, error.reason());
        }
        prepareRestoreCandidate(copy);
        makeFolder(images);
        for (const PhotoEntry &photo : photos) {
            // Photos of one name from two folders: the later entry wins.
            const QString target = QDir(images).filePath(photo.leaf);
            removeQuietly(target);
            try {
                reader->extract(photo.index, target);
            } catch (const ZipDamagedError &error) {
                throw RestoreValidationException(RestoreRejection::damagedArchive, error.reason());
            }
        }
        commitStaging(copy, images);
    } catch (...) {
        removeQuietly(scratch);
        throw;
    }
    removeQuietly(scratch);
}

void BackupService::stageRestoreFromDatabase(const QString &file) const
{
    // The check and the swap see one copy, whatever happens to the chosen file meanwhile.
    if (!QFileInfo(file).isFile())
        throw RestoreValidationException(RestoreRejection::notSqlite);
    checkFreeSpace(m_supportFolder,
                   2 * std::uint64_t(QFileInfo(file).size() +
                                     QFileInfo(file + QStringLiteral("-wal")).size()));
    const QString scratch = makeScratchFolder();
    const QString copy = QDir(scratch).filePath(QString::fromLatin1(AppDatabase::fileName));
    try {
        copyInto(file, copy);
        takeInLogs(file, copy);
        prepareRestoreCandidate(copy);
        commitStaging(copy, {});
    } catch (...) {
        removeQuietly(scratch);
        throw;
    }
    removeQuietly(scratch);
}

const Provider<BackupService> backupServiceProvider(QStringLiteral("backupServiceProvider"),
                                                    [](ProviderContainer &container) {
                                                        return std::make_unique<BackupService>(
                                                            container.read(appDatabaseProvider),
                                                            ensureAppSupportDirectory());
                                                    });

} // namespace tarsin
