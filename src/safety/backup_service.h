#pragma once

#include "shared/providers/provider.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace tarsin {

class AppDatabase;

// Runs the small file writes that follow an archive (its status, the settings' last moment,
// the pruning) on a backup thread: right after an archive of hundreds of megabytes, a small
// file's sync waits for the archive's blocks to reach the disk, which on the UI thread held the
// window still (205 ms at 100,000 bills). Its exception reaches the awaiting caller.
QFuture<void> afterArchive(std::function<void()> work);

// Every backup is one ZIP: a verified, compacted copy of the live database ("db.sqlite")
// and the item photos. The service names and places the archives of each kind, prunes the
// safety copies, records the last backup moment and stages restores for the next start.
// Moments are UTC milliseconds; names use the local wall clock of the moment.
class BackupService final
{
public:
    using Progress = std::function<void(double)>;
    static constexpr int safetyCopiesKept = 14;
    // The nice value of a backup's threads on Linux: they yield the processors to the
    // clerk's reads whenever the two compete.
    static constexpr int backupThreadNiceness = 10;

    BackupService(AppDatabase &database, QString supportFolder);

    // Builds the archive beside the target and renames it over the target once it reads back
    // whole, so a failure (a full disk) leaves any earlier archive there untouched. Progress
    // is reported from the backup's own thread, which runs at a background priority.
    QCoro::Task<> createBackupZip(QString target, Progress progress = {});
    // The named backups below never replace an archive already there (two in one second):
    // the later gets "_2" and so on before ".zip". Each gives the path it wrote.
    QCoro::Task<QString> takeManualBackup(QString folder, std::int64_t moment,
                                          Progress progress = {});
    QCoro::Task<QString> backupToAppFolder(std::int64_t moment);
    QCoro::Task<QString> takeSafetyBackup(std::int64_t moment);
    QCoro::Task<QString> backupAndRecordStatus(QString target, std::int64_t moment);
    // Keeps the 14 newest ".zip" and ".sqlite" files of the safety folder.
    void pruneSafetyBackups() const;
    // Never fails: a status that cannot be written is skipped.
    void writeBackupStatus(std::int64_t moment) const;
    std::optional<std::int64_t> readLastBackupTime() const;

    // Checks the chosen archive or database file and stages it for the next start; throws
    // RestoreValidationException (nothing staged) or another error (what was staged removed).
    QCoro::Task<> restoreFromFile(QString file);
    static bool isZipFile(const QString &file);
    void stageRestoreFromZip(const QString &file) const;
    void stageRestoreFromDatabase(const QString &file) const;
    // Throws RestoreValidationException unless the file is a sound database of this program
    // that this version can open (checked on a scratch copy).
    static void validateRestoreCandidate(const QString &file);
    // A staged restore waits for the restart; until then every write is refused.
    bool isRestorePending() const;
    void clearPendingImages() const;
    QString pendingRestoreFile() const;
    QString pendingRestoreImagesFolder() const;

    const QString &supportFolder() const { return m_supportFolder; }
    QString safetyFolder() const;
    QString statusFile() const;

private:
    QCoro::Task<QString> buildBackup(QString target, bool replace, Progress progress);
    // writeBackupStatus after an archive, on a backup thread (see afterArchive).
    QCoro::Task<> recordBackupStatus(std::int64_t moment) const;
    QString makeScratchFolder() const;
    void commitStaging(const QString &copy, const QString &images) const;

    AppDatabase &m_database;
    QString m_supportFolder;
};

QString manualBackupName(std::int64_t moment);
QString safetyBackupName(std::int64_t moment);
QString autoBackupName(std::int64_t moment);

// Newest first for the time-stamped names.
bool compareByPathDescending(const QString &a, const QString &b);

// Deletes all but the `keep` greatest paths among the regular files of `folder` that `take`
// accepts by name; failed deletions are ignored. Throws when the folder cannot be listed.
void pruneNewest(const QString &folder, int keep, const std::function<bool(const QString &)> &take);

extern const Provider<BackupService> backupServiceProvider;

} // namespace tarsin
