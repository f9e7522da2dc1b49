/*
 * Runs the start-up steps that put the database file in place against real files in a temporary
 * folder: adopting a legacy database, completing a staged restore, pruning set-aside copies,
 * swapping images and sweeping leftovers. A test lays out files, runs a step or
 * prepareDatabaseFolder(), then compares the folder tree and the rows or bytes inside. The fixture
 * fixes the clock and APPDATA, and the file helpers give staged files that same time, so the names
 * of set-aside copies are predictable. FileFaultHook makes a chosen operation fail, and the test
 * then checks what is left. Trees are compared before readValues(), since opening a database can
 * change its side files.
 */
#include "database/database_file_steps.h"
#include "platform/file_ops.h"
#include "shared/app_support_directory.h"
#include "shared/clock.h"
#include "support/file_fault_hook.h"
#include "support/temp_app_folder.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <vector>

namespace tarsin {
namespace {

using test::FileFaultHook;

// Used both as the overridden clock and as the modification time of staged files, so a set-aside
// copy gets the same name whichever of the two its stamp is taken from. stampText must spell the
// same number.
constexpr std::int64_t swapStamp = 1700000000000;
const QString stampText = QStringLiteral("1700000000000");

// --- real SQLite files -------------------------------------------------------------------

class Sqlite final
{
public:
    // sqlite3_open() hands back a handle even when it fails, which is why the message can be read
    // from m_db and the destructor still closes it. ADD_FAILURE is used because the ASSERT macros
    // return from the function, which a constructor does not allow.
    explicit Sqlite(const QString &path)
    {
        const QByteArray utf8 = path.toUtf8();
        if (sqlite3_open(utf8.constData(), &m_db) != SQLITE_OK)
            ADD_FAILURE() << "open " << utf8.constData() << ": " << sqlite3_errmsg(m_db);
    }
    ~Sqlite() { sqlite3_close(m_db); }
    Sqlite(const Sqlite &) = delete;
    Sqlite &operator=(const Sqlite &) = delete;

    // Leaves committed transactions in the write-ahead log when the connection closes.
    void keepLogOnClose() { sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr); }
    void exec(const char *sql)
    {
        // SQLite allocates the message, so it is released with sqlite3_free(), which accepts null
        // when the statement succeeded.
        char *error = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK)
            ADD_FAILURE() << sql << ": " << (error ? error : "");
        sqlite3_free(error);
    }
    // Reads the one table the tests write, sorted so the result does not depend on insertion
    // order. A missing table, as in a file SQLite has just created because the path did not exist,
    // is reported as a failure and gives an empty list.
    std::vector<int> values()
    {
        std::vector<int> result;
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, "SELECT v FROM t ORDER BY v", -1, &stmt, nullptr) !=
            SQLITE_OK) {
            ADD_FAILURE() << "select: " << sqlite3_errmsg(m_db);
            return result;
        }
        // An error while stepping ends the loop just as the last row does; the shorter list then
        // shows up in the caller's comparison.
        while (sqlite3_step(stmt) == SQLITE_ROW)
            result.push_back(sqlite3_column_int(stmt, 0));
        // A statement left open would make sqlite3_close() refuse with SQLITE_BUSY and keep the
        // file and its locks open.
        sqlite3_finalize(stmt);
        return result;
    }

private:
    sqlite3 *m_db = nullptr;
};

enum class Log {
    Folded,    // rollback-journal mode, everything in the main file
    LeftInWal, // WAL mode with the committed rows only in "-wal"
};

// A staged file's time stamps everything its swap sets aside.
void stampStaged(const QString &path)
{
    // The helpers call this for whatever they write; files under other names keep their natural
    // time.
    if (!path.endsWith(QStringLiteral("tarsin.restore-pending.sqlite")))
        return;
    // ReadWrite opens without truncating, and QFile needs an open handle to set a time. The writer
    // must have closed the file before this, or its last flush would move the time again.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.setFileTime(QDateTime::fromMSecsSinceEpoch(swapStamp), QFileDevice::FileModificationTime);
}

// Creates table t with one row per value, so the path must not already hold such a table. With
// LeftInWal the main file is switched to WAL mode first, which puts the table and its rows in the
// log.
void writeDatabase(const QString &path, std::vector<int> values, Log log)
{
    {
        // The inner scope closes the connection before the time is stamped. It is also the close
        // that matters for the log: without keepLogOnClose() the last connection to leave would
        // fold the log in and delete it.
        Sqlite db(path);
        if (log == Log::LeftInWal) {
            db.keepLogOnClose();
            db.exec("PRAGMA journal_mode=WAL");
        }
        db.exec("CREATE TABLE t(v INTEGER)");
        for (const int value : values)
            db.exec(
                QByteArray("INSERT INTO t VALUES(" + QByteArray::number(value) + ")").constData());
    }
    stampStaged(path);
}

// Opens the file as SQLite would in use, so rows still in a "-wal" beside it are counted. Closing
// then folds that log in and removes the side files, so checks on side files have to come first.
std::vector<int> readValues(const QString &path)
{
    return Sqlite(path).values();
}

// --- plain files -------------------------------------------------------------------------

void writeFileDatabaseFileSteps(const QString &path, const QByteArray &bytes)
{
    // Creates the parent folders too, so a test can place "item_images/old.png" in one call.
    QDir().mkpath(QFileInfo(path).path());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }
    stampStaged(path);
}

// The "<missing>" text keeps an absent file distinct from an empty one in comparisons.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every entry under root, relative, folders with a trailing "/"; links are not followed.
// The swap's note for the restored book's first opening stays until the book opens; the
// restore tests follow it through the opening.
QStringList tree(const QString &root)
{
    QStringList entries;
    // Hidden is needed to see the dot-named temporary files of the sweep test, and System to list
    // links whose target is gone. A root that does not exist gives an empty list.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        const QString relative = QDir(root).relativeFilePath(info.filePath());
        if (relative == QLatin1StringView("restore-first-opening.txt"))
            continue;
        // A link to a folder is written without the slash, so it cannot be mistaken for a real
        // folder in the expected lists.
        entries.append(info.isDir() && !info.isSymLink() ? relative + u'/' : relative);
    }
    entries.sort();
    return entries;
}

// Maps relative file paths to their bytes, leaving folders out. Comparing two of these maps
// catches added, removed and altered files at once.
std::map<QString, QByteArray> contents(const QString &root)
{
    std::map<QString, QByteArray> files;
    for (const QString &entry : tree(root)) {
        if (!entry.endsWith(u'/'))
            files[entry] = readFile(QDir(root).filePath(entry));
    }
    return files;
}

std::string show(const QStringList &list)
{
    return list.join(QStringLiteral(", ")).toStdString();
}

// Gives a test its own application folder and its own APPDATA inside the same temporary folder, so
// nothing of the user's real data is looked up as the legacy database. Process-wide state changed
// here, the environment and the clock, is put back in TearDown().
class DatabaseFileStepsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // qgetenv() returns an empty array both for an unset variable and for an empty one, so
        // whether it was set is remembered separately and TearDown() can restore the right one.
        m_hadAppData = qEnvironmentVariableIsSet("APPDATA");
        m_savedAppData = qgetenv("APPDATA");
        qputenv("APPDATA", QFile::encodeName(m_app.filePath(QStringLiteral("appdata"))));
        setClockOverride([] { return swapStamp; });
        m_folder = ensureAppSupportDirectory();
    }
    void TearDown() override
    {
        setClockOverride({});
        if (m_hadAppData)
            qputenv("APPDATA", m_savedAppData);
        else
            qunsetenv("APPDATA");
    }

    QString path(const QString &name) const { return QDir(m_folder).filePath(name); }
    QString live() const { return path(QStringLiteral("tarsin.sqlite")); }
    QString pending() const { return path(QStringLiteral("tarsin.restore-pending.sqlite")); }
    // Dereferences an optional that is empty when APPDATA is unset or empty, so call it only while
    // the fixture's value is in force.
    QString legacy() const { return *legacyDatabaseFile(); }
    QString legacyFolder() const { return QFileInfo(legacy()).path(); }

    // A legacy database whose rows 7 and 8 are only in its "-wal".
    void makeLegacy(bool withShm)
    {
        // SQLite creates the database file but not the folder around it.
        QDir().mkpath(legacyFolder());
        writeDatabase(legacy(), {7, 8}, Log::LeftInWal);
        // Guards the premise: if the log had been folded in on close, the tests about carrying the
        // log along would pass without proving anything.
        ASSERT_TRUE(QFileInfo::exists(legacy() + QStringLiteral("-wal")));
        // The "-shm" is only an index over the log that SQLite rebuilds, so rows 7 and 8 stay
        // readable without it.
        if (!withShm)
            QFile::remove(legacy() + QStringLiteral("-shm"));
    }

    test::TempAppFolder m_app;
    QString m_folder;

private:
    bool m_hadAppData = false;
    QByteArray m_savedAppData;
};

// --- legacy adoption ---------------------------------------------------------------------

TEST_F(DatabaseFileStepsTest, LegacyPathComesFromAppDataAndIsAbsentWithoutIt)
{
    // The variable is read afresh on each call, and an empty value counts as no value, so no path
    // relative to nowhere is built from it.
    qputenv("APPDATA", "/somewhere/Roaming");
    EXPECT_EQ(legacyDatabaseFile(),
              QStringLiteral("/somewhere/Roaming/in.tarsin.app/pelomar/pelomar.sqlite"));
    qputenv("APPDATA", "");
    EXPECT_EQ(legacyDatabaseFile(), std::nullopt);
    qunsetenv("APPDATA");
    EXPECT_EQ(legacyDatabaseFile(), std::nullopt);
}

// Covers both ways of having no legacy file: a folder that does not contain one, and no APPDATA to
// look in. Neither may create an empty live file, since an existing live file rules out later
// adoption.
TEST_F(DatabaseFileStepsTest, FirstRunWithoutLegacyFileLeavesFolderEmpty)
{
    prepareDatabaseFolder(m_folder);
    EXPECT_EQ(tree(m_folder), QStringList());

    qunsetenv("APPDATA");
    prepareDatabaseFolder(m_folder);
    EXPECT_EQ(tree(m_folder), QStringList());
}

TEST_F(DatabaseFileStepsTest, AdoptsLegacyFileWithItsLogAndDropsStaleJournal)
{
    // Leaves out the "-shm", so the adopted set is exactly the main file and its log.
    makeLegacy(false);
    // SQLite looks for a rollback journal beside a database when it opens it, so one from an
    // earlier live file must not end up next to the adopted one.
    writeFileDatabaseFileSteps(live() + QStringLiteral("-journal"), "stale");
    const auto legacyBefore = contents(legacyFolder());

    migrateLegacyDatabaseFile(m_folder);

    EXPECT_EQ(tree(m_folder),
              QStringList({QStringLiteral("tarsin.sqlite"), QStringLiteral("tarsin.sqlite-wal")}))
        << show(tree(m_folder));
    EXPECT_EQ(readFile(live()), readFile(legacy()));
    EXPECT_EQ(readFile(live() + QStringLiteral("-wal")),
              readFile(legacy() + QStringLiteral("-wal")));
    // The legacy folder is unchanged byte for byte: adoption copies rather than moves, and leaves
    // the legacy log unfolded.
    EXPECT_EQ(contents(legacyFolder()), legacyBefore);
    EXPECT_EQ(readValues(live()), std::vector<int>({7, 8}));
}

// The live file wins outright. Nothing is merged, and the legacy side files are not placed beside
// it either, where SQLite would take them for the live file's own.
TEST_F(DatabaseFileStepsTest, LegacyFileIgnoredWhileLiveFileExists)
{
    makeLegacy(true);
    writeDatabase(live(), {1}, Log::Folded);
    const QByteArray before = readFile(live());

    migrateLegacyDatabaseFile(m_folder);

    EXPECT_EQ(tree(m_folder), QStringList({QStringLiteral("tarsin.sqlite")}));
    EXPECT_EQ(readFile(live()), before);
}

// Adoption depends on the live file being absent, not on a record that it was done before, so
// emptying the folder brings the legacy rows back.
TEST_F(DatabaseFileStepsTest, AdoptionIsRepeatedWheneverLiveFileIsMissing)
{
    makeLegacy(true);
    migrateLegacyDatabaseFile(m_folder);
    ASSERT_TRUE(QFileInfo::exists(live()));
    for (const QString &name : tree(m_folder))
        QFile::remove(path(name));

    migrateLegacyDatabaseFile(m_folder);
    EXPECT_EQ(readValues(live()), std::vector<int>({7, 8}));
}

// A copy that fails half-way must leave no live file (which would be used and never
// re-adopted) and no main file without its log.
TEST_F(DatabaseFileStepsTest, FailedLegacyCopyLeavesNothingAndNextStartAdopts)
{
    // One row per file operation of an adoption. The patterns end in "$" so that
    // "pelomar\.sqlite$" does not also hit the "-wal" and "-shm" files, whose names start the same
    // way.
    struct Case
    {
        const char *name;
        FileOp op;
        const char *pathPattern;
    };
    const Case cases[] = {
        {"copying the main file", FileOp::Copy, "pelomar\\.sqlite$"},
        {"copying the log", FileOp::Copy, "pelomar\\.sqlite-wal$"},
        {"copying the shared-memory file", FileOp::Copy, "pelomar\\.sqlite-shm$"},
        {"moving the log into place", FileOp::Rename, "-wal$"},
        {"moving the shared-memory file into place", FileOp::Rename, "-shm$"},
        {"moving the main file into place", FileOp::Rename, "\\.adopting$"},
    };
    makeLegacy(true);
    const auto legacyBefore = contents(legacyFolder());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The retry of the previous case has adopted a database, and a live file would keep this
        // case from copying at all.
        for (const QString &name : tree(m_folder))
            QFile::remove(path(name));
        {
            // The hook lives only in this block, so the later call runs without faults. A failed
            // adoption does not throw, unlike a failed restore, and the count of exactly one
            // failure shows the pattern really matched an operation.
            FileFaultHook faults(FileFaultHook::matching(c.op, QString::fromLatin1(c.pathPattern)));
            EXPECT_NO_THROW(prepareDatabaseFolder(m_folder));
            EXPECT_EQ(faults.failures(), 1);
        }
        // An empty tree means the half-made copies and files already moved into place were taken
        // away again.
        EXPECT_EQ(tree(m_folder), QStringList()) << show(tree(m_folder));
        EXPECT_EQ(contents(legacyFolder()), legacyBefore);

        prepareDatabaseFolder(m_folder);
        EXPECT_EQ(readValues(live()), std::vector<int>({7, 8}));
    }
}

// --- completing a staged restore ---------------------------------------------------------

TEST_F(DatabaseFileStepsTest, StagedRestoreSetsLiveFileAsideWithItsCommittedLog)
{
    writeDatabase(live(), {1, 2}, Log::LeftInWal);
    ASSERT_TRUE(QFileInfo::exists(live() + QStringLiteral("-wal")));
    writeDatabase(pending(), {9}, Log::Folded);

    applyPendingRestore(m_folder);

    // The live rows 1 and 2 were only in the log, yet the expected tree has no "-wal": the log is
    // folded into the old file before it is set aside, so the copy is complete by itself.
    const QString copy = QStringLiteral("tarsin.sqlite.pre-restore-") + stampText;
    EXPECT_EQ(tree(m_folder), QStringList({QStringLiteral("tarsin.sqlite"), copy}))
        << show(tree(m_folder));
    EXPECT_EQ(readValues(live()), std::vector<int>({9}));
    EXPECT_EQ(readValues(path(copy)), std::vector<int>({1, 2}));
}

// With no live file there is nothing to set aside, so no copy appears. The leftover side files
// must still go, or the restored file would sit beside a log and journal belonging to another
// database.
TEST_F(DatabaseFileStepsTest, StagedRestoreWithoutLiveFileDropsStaleSideFiles)
{
    writeDatabase(pending(), {9}, Log::Folded);
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        writeFileDatabaseFileSteps(live() + QString::fromLatin1(suffix), "stale");

    applyPendingRestore(m_folder);

    EXPECT_EQ(tree(m_folder), QStringList({QStringLiteral("tarsin.sqlite")}));
    EXPECT_EQ(readValues(live()), std::vector<int>({9}));
}

// A reader holding an old snapshot keeps the checkpoint from folding the log in; the log must
// then go with the copy rather than be deleted.
TEST_F(DatabaseFileStepsTest, LogThatCannotBeFoldedInTravelsWithTheCopy)
{
    writeDatabase(pending(), {9}, Log::Folded);
    {
        Sqlite writer(live());
        writer.keepLogOnClose();
        writer.exec("PRAGMA journal_mode=WAL; CREATE TABLE t(v INTEGER); INSERT INTO t VALUES(1)");
        Sqlite reader(live());
        reader.keepLogOnClose();
        // BEGIN alone takes no snapshot; the SELECT does. Row 2 is then logged after the point
        // this reader sees, so a checkpoint cannot finish while the transaction is open.
        reader.exec("BEGIN; SELECT count(*) FROM t");
        writer.exec("INSERT INTO t VALUES(2)");

        // Runs with both connections open, and both keep the log on close, so the "-wal" found
        // beside the copy afterwards is the one the step moved there.
        applyPendingRestore(m_folder);
        reader.exec("COMMIT");
    }
    const QString copy = QStringLiteral("tarsin.sqlite.pre-restore-") + stampText;
    EXPECT_FALSE(QFileInfo::exists(live() + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(live() + QStringLiteral("-shm")));
    EXPECT_TRUE(QFileInfo::exists(path(copy + QStringLiteral("-wal"))));
    EXPECT_EQ(readValues(live()), std::vector<int>({9}));
    EXPECT_EQ(readValues(path(copy)), std::vector<int>({1, 2}));
}

// Setting the live file aside is undone as a whole when one of its side files cannot follow. The
// staged file also stays, so the next run can do the swap from the beginning.
TEST_F(DatabaseFileStepsTest, SideFileThatCannotFollowTheCopyPutsTheLiveFileBack)
{
    // Not a database, so no checkpoint can fold its log in.
    writeFileDatabaseFileSteps(live(), "damaged");
    writeFileDatabaseFileSteps(live() + QStringLiteral("-wal"), "log");
    writeFileDatabaseFileSteps(pending(), "restored");
    {
        // The pattern matches the live log, "tarsin.sqlite-wal", but not the copy's, where the
        // stamp stands between "sqlite" and "-wal".
        FileFaultHook faults(
            FileFaultHook::matching(FileOp::Rename, QStringLiteral("sqlite-wal$")));
        EXPECT_THROW(applyPendingRestore(m_folder), FileOperationError);
    }
    // The engine made the "-shm" while trying to checkpoint.
    EXPECT_EQ(tree(m_folder),
              QStringList({QStringLiteral("tarsin.restore-pending.sqlite"),
                           QStringLiteral("tarsin.sqlite"), QStringLiteral("tarsin.sqlite-shm"),
                           QStringLiteral("tarsin.sqlite-wal")}))
        << show(tree(m_folder));

    // The same swap without the fault: the unfoldable log and the "-shm" are renamed with the
    // copy, and the staged bytes become the live file.
    applyPendingRestore(m_folder);
    const QString copy = QStringLiteral("tarsin.sqlite.pre-restore-") + stampText;
    EXPECT_EQ(tree(m_folder),
              QStringList({QStringLiteral("tarsin.sqlite"), copy, copy + QStringLiteral("-shm"),
                           copy + QStringLiteral("-wal")}))
        << show(tree(m_folder));
    EXPECT_EQ(readFile(path(copy + QStringLiteral("-wal"))), "log");
    EXPECT_EQ(readFile(live()), "restored");
}

// Fails the last move of the swap, after the live file was set aside. No live file remains at that
// point, so the error reaches the caller; the staged file and the copy are enough for the next run
// to finish without making a second copy.
TEST_F(DatabaseFileStepsTest, FailedRenameOfStagedFileFailsAndNextRunCompletes)
{
    writeDatabase(live(), {1}, Log::Folded);
    writeDatabase(pending(), {9}, Log::Folded);
    const QString copy = QStringLiteral("tarsin.sqlite.pre-restore-") + stampText;
    {
        FileFaultHook faults(
            FileFaultHook::matching(FileOp::Rename, QStringLiteral("restore-pending\\.sqlite$")));
        EXPECT_THROW(prepareDatabaseFolder(m_folder), FileOperationError);
    }
    EXPECT_EQ(tree(m_folder), QStringList({QStringLiteral("tarsin.restore-pending.sqlite"), copy}));

    prepareDatabaseFolder(m_folder);
    EXPECT_EQ(tree(m_folder), QStringList({QStringLiteral("tarsin.sqlite"), copy}));
    EXPECT_EQ(readValues(live()), std::vector<int>({9}));
    EXPECT_EQ(readValues(path(copy)), std::vector<int>({1}));
}

// Fixes the order inside prepareDatabaseFolder(): adoption comes first. Were the restore to run
// first, its live file would block adoption and rows 7 and 8 would have no copy in this folder.
TEST_F(DatabaseFileStepsTest, LegacyFileIsAdoptedThenSetAsideByStagedRestore)
{
    makeLegacy(true);
    writeDatabase(pending(), {9}, Log::Folded);

    prepareDatabaseFolder(m_folder);

    const QString copy = QStringLiteral("tarsin.sqlite.pre-restore-") + stampText;
    EXPECT_EQ(tree(m_folder), QStringList({QStringLiteral("tarsin.sqlite"), copy}));
    EXPECT_EQ(readValues(live()), std::vector<int>({9}));
    EXPECT_EQ(readValues(path(copy)), std::vector<int>({7, 8}));
}

// --- pruning -----------------------------------------------------------------------------

TEST_F(DatabaseFileStepsTest, PruningKeepsThreeNewestCopiesWithTheirSideFiles)
{
    // Each case starts with four old copies, and the swap adds a fifth stamped 1700000000000. The
    // newest three are that one, 1000000000004 and 1000000000003, so 1000000000002 and
    // 1000000000001 are due to go.
    struct Case
    {
        const char *name;
        const char *undeletable; // a copy whose removal fails, or none
        QStringList expected;
    };
    const QString prefix = QStringLiteral("tarsin.sqlite.pre-restore-");
    // Names that differ from a copy's in letter case, in a missing stamp, in spelling or by a
    // prefix. Pruning must leave them alone.
    const QStringList lookAlikes = {
        QStringLiteral("TARSIN.sqlite.pre-restore-1000000000000"),
        QStringLiteral("tarsin.sqlite.pre-restore"),
        QStringLiteral("tarsin.sqlite.prerestore-1000000000000"),
        QStringLiteral("x-tarsin.sqlite.pre-restore-1000000000000"),
    };
    // A folder whose name fits the pattern with the lowest stamp, so it would be the first to go
    // if folders were counted as copies.
    const QString lookAlikeFolder = prefix + QStringLiteral("0000000000000");
    const auto copyWithLog = [&](const char *stamp) {
        const QString name = prefix + QString::fromLatin1(stamp);
        return QStringList({name, name + QStringLiteral("-wal")});
    };
    const QStringList keptAlways = QStringList({QStringLiteral("tarsin.sqlite")}) + lookAlikes +
                                   QStringList({lookAlikeFolder + u'/'}) +
                                   copyWithLog("1000000000003") + copyWithLog("1000000000004") +
                                   QStringList({prefix + stampText});
    // In the second case the copy that cannot be removed keeps its log as well, because deleting
    // the log alone could lose its committed rows. 1000000000002 still goes, so one failure does
    // not stop the rest.
    const Case cases[] = {
        {"every removal works", nullptr, keptAlways},
        {"one removal fails", "1000000000001", keptAlways + copyWithLog("1000000000001")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_folder).removeRecursively();
        QDir().mkpath(m_folder);
        for (const char *stamp :
             {"1000000000001", "1000000000002", "1000000000003", "1000000000004"}) {
            for (const QString &name : copyWithLog(stamp))
                writeFileDatabaseFileSteps(path(name), "copy");
        }
        // The log of a copy that is already gone.
        writeFileDatabaseFileSteps(path(prefix + QStringLiteral("0999999999999-wal")), "orphan");
        for (const QString &name : lookAlikes)
            writeFileDatabaseFileSteps(path(name), "other");
        QDir().mkpath(path(lookAlikeFolder));
        writeDatabase(live(), {1}, Log::Folded);
        writeDatabase(pending(), {9}, Log::Folded);

        // An optional lets the fault cover the call in one case and be absent in the other. The
        // closing "$" aims it at the copy itself and not at its "-wal".
        std::optional<FileFaultHook> faults;
        if (c.undeletable)
            faults.emplace(FileFaultHook::matching(
                FileOp::Remove, prefix + QString::fromLatin1(c.undeletable) + u'$'));
        applyPendingRestore(m_folder);
        faults.reset();

        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(tree(m_folder), expected) << show(tree(m_folder));
    }
}

// The link carries the oldest of four stamps, so it is the one beyond the newest three. It must be
// removed itself, without deleting through it into the folder it points to.
TEST_F(DatabaseFileStepsTest, PruningImageFoldersRemovesALinkedFolderAsALink)
{
    const QString prefix = QStringLiteral("pre-restore-images-");
    // Somewhere outside the folder that a followed link would empty.
    const QString elsewhere = m_app.filePath(QStringLiteral("elsewhere"));
    writeFileDatabaseFileSteps(elsewhere + QStringLiteral("/precious.png"), "keep me");
    ASSERT_TRUE(QFile::link(elsewhere, path(prefix + QStringLiteral("1000000000001"))));
    for (const char *stamp : {"1000000000002", "1000000000003", "1000000000004"})
        writeFileDatabaseFileSteps(
            path(prefix + QString::fromLatin1(stamp) + QStringLiteral("/old.png")), "old");
    // Has an older stamp than the folders but is a plain file, so it is neither removed nor
    // counted among the three.
    writeFileDatabaseFileSteps(path(prefix + QStringLiteral("0000000000009")),
                               "a file, not a folder");
    // Lacks the dash and stamp, so it is not a set-aside folder.
    QDir().mkpath(path(QStringLiteral("pre-restore-images")));

    prunePreRestoreImageFolders(m_folder);

    QStringList expected = {QStringLiteral("pre-restore-images/"),
                            prefix + QStringLiteral("0000000000009"),
                            prefix + QStringLiteral("1000000000002/"),
                            prefix + QStringLiteral("1000000000002/old.png"),
                            prefix + QStringLiteral("1000000000003/"),
                            prefix + QStringLiteral("1000000000003/old.png"),
                            prefix + QStringLiteral("1000000000004/"),
                            prefix + QStringLiteral("1000000000004/old.png")};
    expected.sort();
    EXPECT_EQ(tree(m_folder), expected) << show(tree(m_folder));
    EXPECT_EQ(readFile(elsewhere + QStringLiteral("/precious.png")), "keep me");
}

// --- swapping the images -----------------------------------------------------------------

TEST_F(DatabaseFileStepsTest, ImagesSwapWithTheDatabase)
{
    // Each case chooses which of the staged database, live images and staged images exist, and
    // lists the whole folder expected afterwards. Cases that leave out throws expect success.
    struct Case
    {
        const char *name;
        bool stagedDatabase;
        bool liveImages;
        bool stagedImages;
        const char *failingRename; // pattern, or none
        QStringList expected;
        bool throws = false;
    };
    const QString copy = QStringLiteral("tarsin.sqlite.pre-restore-") + stampText;
    const QString oldImages = QStringLiteral("pre-restore-images-") + stampText;
    // Staged images wait until a staged database is there, and a staged database alone leaves the
    // photos in place. When both sets of images exist, the old folder and the old database get the
    // same stamp, which ties them together. In the failing case the expected tree equals the
    // starting one, so the images must be swapped before the database.
    const Case cases[] = {
        {"staged images without a staged database",
         false,
         true,
         true,
         nullptr,
         {"item_images/", "item_images/old.png", "restore-pending-images/",
          "restore-pending-images/new.png", "tarsin.sqlite"}},
        {"staged database without staged images",
         true,
         true,
         false,
         nullptr,
         {"item_images/", "item_images/old.png", "tarsin.sqlite", copy}},
        {"staged images and no live images",
         true,
         false,
         true,
         nullptr,
         {"item_images/", "item_images/new.png", "tarsin.sqlite", copy}},
        {"staged images replace live images under the database copy's stamp",
         true,
         true,
         true,
         nullptr,
         {"item_images/", "item_images/new.png", oldImages + u'/', oldImages + "/old.png",
          "tarsin.sqlite", copy}},
        {"a failed images rename puts the photos back and swaps no database",
         true,
         true,
         true,
         "restore-pending-images$",
         {"item_images/", "item_images/old.png", "restore-pending-images/",
          "restore-pending-images/new.png", "tarsin.restore-pending.sqlite", "tarsin.sqlite"},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_folder).removeRecursively();
        QDir().mkpath(m_folder);
        writeDatabase(live(), {1}, Log::Folded);
        if (c.stagedDatabase)
            writeDatabase(pending(), {9}, Log::Folded);
        if (c.liveImages)
            writeFileDatabaseFileSteps(path(QStringLiteral("item_images/old.png")), "old");
        if (c.stagedImages)
            writeFileDatabaseFileSteps(path(QStringLiteral("restore-pending-images/new.png")),
                                       "new");

        std::optional<FileFaultHook> faults;
        if (c.failingRename)
            faults.emplace(
                FileFaultHook::matching(FileOp::Rename, QString::fromLatin1(c.failingRename)));
        if (c.throws)
            EXPECT_THROW(prepareDatabaseFolder(m_folder), FileOperationError);
        else
            EXPECT_NO_THROW(prepareDatabaseFolder(m_folder));
        faults.reset();

        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(tree(m_folder), expected) << show(tree(m_folder));
        // Value 9 is the staged database and 1 the live one, so this tells which of them ended up
        // under the live name; after a throw it must still be 1.
        EXPECT_EQ(readValues(live()), std::vector<int>({c.stagedDatabase && !c.throws ? 9 : 1}));
    }
}

// --- what a killed start leaves ---------------------------------------------------------

TEST_F(DatabaseFileStepsTest, StartSweepsWhatAKilledBackupOrRestoreLeft)
{
    writeDatabase(live(), {1}, Log::Folded);
    // Covers single files, a side file, folders with contents and a part file deeper down. Since
    // tree() lists folders, a temporary folder that was emptied but not removed would fail the
    // check too.
    const QStringList left = {QStringLiteral(".tarsin-backup-tmp-17.sqlite"),
                              QStringLiteral(".tarsin-backup-tmp-17.sqlite-wal"),
                              QStringLiteral(".tarsin-restore-tmp-18/tarsin.sqlite"),
                              QStringLiteral(".tarsin-restore-images-tmp-19/a.png"),
                              QStringLiteral("backups/auto/.tarsin-1.zip.20.part")};
    for (const QString &name : left)
        writeFileDatabaseFileSteps(path(name), "copy");
    // A finished backup next to the partial one, to show that the sweep goes by name and does not
    // clear the whole backup folder.
    writeFileDatabaseFileSteps(path(QStringLiteral("backups/auto/tarsin-1.zip")), "kept");

    prepareDatabaseFolder(m_folder);

    EXPECT_EQ(
        tree(m_folder),
        QStringList({QStringLiteral("backups/"), QStringLiteral("backups/auto/"),
                     QStringLiteral("backups/auto/tarsin-1.zip"), QStringLiteral("tarsin.sqlite")}))
        << show(tree(m_folder));
}

} // namespace
} // namespace tarsin
