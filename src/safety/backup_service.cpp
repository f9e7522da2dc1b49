#include "safety/backup_service.h"

#include "database/app_database.h"
#include "database/app_database_provider.h"
#include "database/database_error.h"
#include "platform/file_ops.h"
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
#include <QPromise>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>

namespace tarsin {

namespace {

const QString databaseEntry = QStringLiteral("db.sqlite");
const QString imagesFolderName = QStringLiteral("item_images");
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

// Runs f on the thread pool; its exception reaches the awaiting caller with its type.
template <class F> auto offThread(F f) -> QFuture<std::invoke_result_t<F>>
{
    using R = std::invoke_result_t<F>;
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    (void)QtConcurrent::run([promise, f = std::move(f)]() mutable {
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
    const ZipReader reader(path);
    if (reader.entryNames().size() != entries || reader.entryNames().value(0) != databaseEntry)
        throw FileOperationError(QStringLiteral("The new archive %1 did not read back").arg(path));
}

// The check of the copy runs beside the compression, which it stops when it fails; the archive
// replaces the target only once both have passed.
void buildArchive(const QString &copy, const QString &supportFolder, const QString &target,
                  const BackupService::Progress &progress)
{
    std::atomic<bool> rejected = false;
    std::future<void> verified = std::async(std::launch::async, [&copy, &rejected] {
        try {
            verifyBackupCopy(copy);
        } catch (...) {
            rejected = true;
            throw;
        }
    });
    std::vector<ZipSource> sources{{databaseEntry, copy}};
    const QDir images(QDir(supportFolder).filePath(imagesFolderName));
    if (images.exists()) {
        for (const QFileInfo &file : images.entryInfoList(QDir::Files | QDir::Hidden))
            sources.push_back({imagesEntryPrefix + file.fileName(), file.filePath()});
    }
    const QFileInfo targetInfo(target);
    const QString partial = targetInfo.dir().filePath(
        QStringLiteral(".") + targetInfo.fileName() + QStringLiteral(".") +
        QString::number(nowMicros()) + QStringLiteral(".part"));
    std::exception_ptr writeFailure;
    try {
        writeZipArchive(partial, sources, progress, [&rejected] { return rejected.load(); });
        checkArchive(partial, qsizetype(sources.size()));
    } catch (...) {
        writeFailure = std::current_exception();
    }
    try {
        // The copy's own failure is the one to report, as when it was checked first.
        verified.get();
        if (writeFailure)
            std::rethrow_exception(writeFailure);
        renameOver(partial, target);
    } catch (...) {
        removeQuietly(partial);
        throw;
    }
}

std::optional<RestoreRejection> rejectionOf(const QString &file)
{
    if (!QFileInfo(file).isFile())
        return RestoreRejection::notSqlite;
    try {
        SqliteCandidate candidate(file);
        if (!candidate.integrityCheckPasses())
            return RestoreRejection::corrupt;
        if (candidate.userVersion() > AppDatabase::schemaVersion)
            return RestoreRejection::tooNew;
        if (!candidate.hasTable(QStringLiteral("company_profile")))
            return RestoreRejection::notTarsin;
    } catch (const DatabaseError &) {
        return RestoreRejection::notSqlite;
    }
    return std::nullopt;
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
}

} // namespace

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
    const QString copy = QDir(m_supportFolder)
                             .filePath(QStringLiteral(".tarsin-backup-tmp-") +
                                       QString::number(nowMicros()) + QStringLiteral(".sqlite"));
    // Every step touching the files runs off the UI thread: removing a copy of a large book
    // alone can hold a thread for a good part of a second.
    // Named first: GCC 12 can destroy a temporary inside co_await twice.
    // On a reader of its own: the copy of a big book takes seconds, and the user's saves go on
    // meanwhile on the worker (the copy is the file as it was when the copy began).
    QFuture<void> vacuum = m_database.read(
        [copy](Connection &connection) {
            removeQuietly(copy);
            try {
                connection.execute(QStringLiteral("VACUUM INTO ?"), {copy});
            } catch (...) {
                removeQuietly(copy);
                throw;
            }
        },
        ReadScope::PerStatement);
    co_await vacuum;
    QFuture<void> archive = offThread([copy, folder = m_supportFolder, target, progress] {
        try {
            buildArchive(copy, folder, target, progress);
        } catch (...) {
            removeQuietly(copy);
            throw;
        }
        removeQuietly(copy);
    });
    co_await archive;
}

QCoro::Task<QString> BackupService::takeManualBackup(QString folder, std::int64_t moment,
                                                     Progress progress)
{
    const QString target = QDir(folder).filePath(manualBackupName(moment));
    co_await createBackupZip(target, std::move(progress));
    writeBackupStatus(moment);
    co_return target;
}

QCoro::Task<QString> BackupService::backupToAppFolder(std::int64_t moment)
{
    const QString target = QDir(m_supportFolder).filePath(manualBackupName(moment));
    co_await createBackupZip(target);
    writeBackupStatus(moment);
    co_return target;
}

QCoro::Task<QString> BackupService::takeSafetyBackup(std::int64_t moment)
{
    makeFolder(safetyFolder());
    const QString target = QDir(safetyFolder()).filePath(safetyBackupName(moment));
    co_await createBackupZip(target);
    pruneSafetyBackups();
    writeBackupStatus(moment);
    co_return target;
}

QCoro::Task<> BackupService::backupAndRecordStatus(QString target, std::int64_t moment)
{
    co_await createBackupZip(target);
    writeBackupStatus(moment);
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
    if (const std::optional<RestoreRejection> rejection = rejectionOf(file))
        throw RestoreValidationException(*rejection);
}

void BackupService::clearPendingImages() const
{
    const QString folder = pendingRestoreImagesFolder();
    if (QFileInfo::exists(folder) && !fileOps::removeRecursively(folder))
        throw FileOperationError(QStringLiteral("Could not remove %1").arg(folder));
}

// Everything is unpacked and checked under temporary names first; then the earlier pending
// database goes, the photos move into place and the database comes last, because its
// presence alone makes the next start swap. A failure removes whatever was staged, so the
// next start never pairs a database with photos of another backup.
void BackupService::stageRestoreFromZip(const QString &file) const
{
    std::optional<ZipReader> reader;
    try {
        reader.emplace(file);
    } catch (const FileOperationError &) {
        throw RestoreValidationException(RestoreRejection::notSqlite);
    }
    const QStringList &names = reader->entryNames();
    for (const QString &name : names) {
        if (climbsOut(name))
            throw RestoreValidationException(RestoreRejection::notSqlite);
    }
    const qsizetype databaseIndex = names.indexOf(databaseEntry);
    if (databaseIndex < 0)
        throw RestoreValidationException(RestoreRejection::notTarsin);

    const QString stamp = QString::number(nowMicros());
    const QDir support(m_supportFolder);
    const QString copy = support.filePath(QStringLiteral(".tarsin-restore-tmp-") + stamp +
                                          QStringLiteral(".sqlite"));
    const QString images = support.filePath(QStringLiteral(".tarsin-restore-images-tmp-") + stamp);
    try {
        try {
            reader->extract(int(databaseIndex), copy);
        } catch (const FileOperationError &) {
            // A damaged entry (checksum, inflate error) is a damaged archive.
            throw RestoreValidationException(RestoreRejection::notSqlite);
        }
        validateRestoreCandidate(copy);
        makeFolder(images);
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString name = QString(names[i]).replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (name.endsWith(QLatin1Char('/')) || !name.startsWith(imagesEntryPrefix))
                continue;
            const QString leaf = name.section(QLatin1Char('/'), -1);
            if (leaf.isEmpty() || leaf == QStringLiteral(".") || leaf == QStringLiteral(".."))
                continue;
            const QString target = QDir(images).filePath(leaf);
            removeQuietly(target);
            try {
                reader->extract(int(i), target);
            } catch (const FileOperationError &) {
                throw RestoreValidationException(RestoreRejection::notSqlite);
            }
        }
        removeQuietly(pendingRestoreFile());
        if (QFileInfo::exists(pendingRestoreFile()))
            throw FileOperationError(
                QStringLiteral("Could not remove %1").arg(pendingRestoreFile()));
        clearPendingImages();
        renameOver(images, pendingRestoreImagesFolder());
        renameOver(copy, pendingRestoreFile());
    } catch (...) {
        removeQuietly(copy);
        removeQuietly(images);
        if (!QFileInfo::exists(pendingRestoreFile()))
            removeQuietly(pendingRestoreImagesFolder());
        throw;
    }
}

void BackupService::stageRestoreFromDatabase(const QString &file) const
{
    // The check and the swap see one copy, whatever happens to the chosen file meanwhile.
    const QString copy = QDir(m_supportFolder)
                             .filePath(QStringLiteral(".tarsin-restore-tmp-") +
                                       QString::number(nowMicros()) + QStringLiteral(".sqlite"));
    try {
        if (!QFileInfo(file).isFile())
            throw RestoreValidationException(RestoreRejection::notSqlite);
        copyInto(file, copy);
        validateRestoreCandidate(copy);
        removeQuietly(pendingRestoreFile());
        if (QFileInfo::exists(pendingRestoreFile()))
            throw FileOperationError(
                QStringLiteral("Could not remove %1").arg(pendingRestoreFile()));
        clearPendingImages();
        renameOver(copy, pendingRestoreFile());
    } catch (...) {
        removeQuietly(copy);
        throw;
    }
}

const Provider<BackupService> backupServiceProvider(QStringLiteral("backupServiceProvider"),
                                                    [](ProviderContainer &container) {
                                                        return std::make_unique<BackupService>(
                                                            container.read(appDatabaseProvider),
                                                            ensureAppSupportDirectory());
                                                    });

} // namespace tarsin
