#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The folder and file work done before the database file is opened: adopting a legacy file,
// completing a staged restore and keeping a few copies of what a restore replaced. All of it
// runs synchronously on the database worker before the connection exists.

namespace tarsin {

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

// Swaps a staged "tarsin.restore-pending.sqlite" in as "tarsin.sqlite", setting the live file
// aside as "tarsin.sqlite.pre-restore-<stamp>" with its committed data. Throws
// FileOperationError when a rename of the database files fails.
void applyPendingRestore(const QString &folder);

// Keeps the three newest "tarsin.sqlite.pre-restore-" copies (with their side files) and
// deletes the rest; failed deletions are ignored. Throws when the folder cannot be listed.
void prunePreRestoreDatabaseCopies(const QString &folder);

// Replaces "item_images" with a staged "restore-pending-images", setting the old folder aside
// as "pre-restore-images-<stamp>". Failures are logged and leave the folders as far as the
// swap got.
void swapRestoredImages(const QString &folder, std::int64_t stamp);

// Keeps the three newest "pre-restore-images-" folders and deletes the rest; a linked folder
// is removed as a link. Throws when the folder cannot be listed.
void prunePreRestoreImageFolders(const QString &folder);

// Everything that must happen in the folder before "tarsin.sqlite" is opened: legacy
// adoption, then a pending restore. Throws when the restore cannot complete.
void prepareDatabaseFolder(const QString &folder);

} // namespace tarsin
