#pragma once

#include <QFuture>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// The folder and file work done before the database file is opened: adopting a legacy file,
// completing a staged restore and keeping a few copies of what a restore replaced. All of it
// runs synchronously on the database worker before the connection exists.

namespace tarsin {

class AppDatabase;
class Connection;

// The reverse-domain identifier naming the folder of the legacy database under APPDATA.
inline constexpr char legacyApplicationId[] = "in.tarsin.app";

// Adopts the legacy database when "tarsin.sqlite" is missing from the folder. A failed copy
// is logged and leaves nothing behind, so the next start tries again.
void migrateLegacyDatabaseFile(const QString &folder);

// The legacy database's path under APPDATA, or none when APPDATA is unset or empty.
// Whether the file exists is not tested.
std::optional<QString> legacyDatabaseFile();

// Copies the legacy database and its "-wal" and "-shm" to the target under temporary names,
// then moves them into place, side files before the main file. Throws FileOperationError
// after removing whatever it had written. The legacy files are only read.
void copyLegacyDatabase(const QString &legacy, const QString &target);

// Removes the path's "-wal", "-shm" and "-journal"; a failed removal is ignored.
void deleteSqliteSidecars(const QString &path);

// What a start's restore swap set aside; empty paths when there was nothing to set aside.
struct RestoreSwap
{
    bool applied = false;
    QString replacedBook;   // "tarsin.sqlite.pre-restore-<stamp>"
    QString replacedImages; // "pre-restore-images-<stamp>", only when this restore moved it
};

// Swaps a staged restore in: the photos first ("restore-pending-images" becomes "item_images",
// the old folder set aside as "pre-restore-images-<stamp>"), then the database
// ("tarsin.restore-pending.sqlite" becomes "tarsin.sqlite", the live file set aside as
// "tarsin.sqlite.pre-restore-<stamp>" with its committed data). The pending database goes
// last, so a start that was killed half-way redoes whatever is left. The stamp is the pending
// file's time, the same for every try of one restore. Throws FileOperationError when a rename
// fails; photos already moved are moved back first.
RestoreSwap applyPendingRestore(const QString &folder);

// Puts back what a swap set aside, for a restored book that cannot be opened: the restored
// files are deleted and a notice is left for the screens. Throws FileOperationError.
void putBackReplacedBook(const QString &folder, const RestoreSwap &swap, const QString &reason);

// The notice a put-back leaves in the folder ("restore-undone.txt"), or none; reading it
// deletes it.
std::optional<QString> takeRestoreUndoneNotice(const QString &folder);

// Deletes what a killed backup or restore left in the folder: ".tarsin-backup-tmp-*",
// ".tarsin-restore-tmp-*" and ".tarsin-restore-images-tmp-*" (with side files), and hidden
// ".part" archives here and in "backups/auto". Failures are logged.
void sweepTemporaryFiles(const QString &folder);

// Makes a file readable and writable by its owner only (0600), a folder 0700; failures are
// ignored.
void keepPrivate(const QString &path);

// The opening sequence on one file: journal and cache settings, creation or upgrade to the
// current schema version, indexes. A restore's candidate is checked through the same steps.
std::unique_ptr<Connection> openBookFile(const QString &path);

// What every write is refused with while a staged restore waits for the restart.
extern const char restorePendingRefusal[];

// From the end of the call every write on the database's connection fails (SQLite's
// query_only), which the database reports as InvalidStateError(restorePendingRefusal); reads
// go on. A staged restore throws away whatever is written before the restart.
QFuture<void> refuseWritesUntilRestart(AppDatabase &database);
QFuture<void> allowWritesAgain(AppDatabase &database);
bool writesRefused(Connection &connection);

// The start's opening of the book in `folder`: the folder steps, then the opening sequence on
// "tarsin.sqlite". A book restored at this start that does not open is replaced by the book it
// replaced, which is then opened instead.
std::unique_ptr<Connection> openDatabaseFolder(const QString &folder);

// Keeps the three newest "tarsin.sqlite.pre-restore-" copies (with their side files) and
// deletes the rest; failed deletions are ignored. Throws when the folder cannot be listed.
void prunePreRestoreDatabaseCopies(const QString &folder);

// Replaces "item_images" with a staged "restore-pending-images", setting the old folder aside
// as "pre-restore-images-<stamp>"; the path set aside, or empty when nothing was. Throws
// FileOperationError with the old folder put back.
QString swapRestoredImages(const QString &folder, std::int64_t stamp);

// Keeps the three newest "pre-restore-images-" folders and deletes the rest; a linked folder
// is removed as a link. Throws when the folder cannot be listed.
void prunePreRestoreImageFolders(const QString &folder);

// Everything that must happen in the folder before "tarsin.sqlite" is opened: the sweep,
// legacy adoption, then a pending restore. Throws when the restore cannot complete.
RestoreSwap prepareDatabaseFolder(const QString &folder);

} // namespace tarsin
