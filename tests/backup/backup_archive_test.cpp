/*
 * Checks what a backup archive holds, what it is called, and what is left on disk after a backup
 * that succeeded, failed or was killed. The tests build a shop with BackupFixture, add probe rows
 * and photos, have BackupService write a zip, then read the zip or the folder back. The backup
 * calls are coroutines, so the tests block on them with QCoro::waitFor, or with waitOrThrow where
 * a failure is expected. The named backups are given a fixed moment, which decides both the file
 * name and the recorded backup time, so the expected values are exact.
 */
#include "database/database_error.h"
#include "platform/file_ops.h"
#include "safety/zip_archive.h"
#include "support/file_size_limit.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "backup_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

// Built in local time, and the archive names expected below show the same clock reading, so the
// tests do not depend on the machine's time zone.
const std::int64_t moment = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)).toMSecsSinceEpoch();

// The fixed seed gives the same bytes on every run, and random bytes hardly compress, so an
// archive is about as large as the photos in it. The size must be a multiple of 4: the fill writes
// size / 4 whole words, and a remainder would stay uninitialised.
QByteArray noise(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

} // namespace

#ifdef Q_OS_LINUX
// The nice value of the calling thread alone.
int niceOfThisThread()
{
    errno = 0;
    // Linux keeps a nice value per thread, so the kernel's thread id is passed here; the process
    // id would give the main thread's value instead.
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

// A backup's threads yield to the clerk's work, and no thread the screens share keeps
// that priority after it: the pool's threads and the database worker run as before.
TEST(BackupArchiveTest, ABackupRunsAtABackgroundPriorityOnThreadsOfItsOwn)
{
    BackupFixture shop;
    shop.addPhoto(QStringLiteral("a.jpg"), noise(64 * 1024));
    const int normal = niceOfThisThread();
    // Atomic because the progress callback writes it from the thread that builds the archive.
    std::atomic<int> during = normal;
    QCoro::waitFor(shop.service.createBackupZip(
        shop.support(QStringLiteral("b.zip")), [&during](double) { during = niceOfThisThread(); }));
    // The larger of the two is expected because a thread without privileges cannot lower its nice
    // value: a test run started at 19 stays at 19, whatever the backup asks for.
    EXPECT_EQ(during.load(), std::max(normal, BackupService::backupThreadNiceness));
    EXPECT_EQ(niceOfThisThread(), normal);
    // Every pool thread at once, each held until all have started.
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    // With 8 pool threads, 8 tasks wait here for one another, so no thread can take a second task
    // before all have started. Without the latch, a quick thread could run several tasks and leave
    // others unchecked.
    std::latch started(threads);
    std::vector<QFuture<int>> nices;
    for (int i = 0; i < threads; ++i) {
        nices.push_back(QtConcurrent::run([&started] {
            started.arrive_and_wait();
            return niceOfThisThread();
        }));
    }
    // Waiting for each result also keeps the latch alive until the tasks that refer to it have
    // ended.
    for (QFuture<int> &nice : nices)
        EXPECT_EQ(nice.result(), normal);
    EXPECT_EQ(shop.database.run([](Connection &) { return niceOfThisThread(); }), normal);
}
#endif

TEST(BackupArchiveTest, HoldsTheCommittedDatabaseAndTheTopLevelPhotos)
{
    BackupFixture shop;
    shop.addProbe(QStringLiteral("committed"));
    shop.addPhoto(QStringLiteral("a.jpg"), "photo-a");
    // A photo in a subfolder must stay out of the archive; the entry list below has no name for
    // it.
    QDir().mkpath(shop.support(QStringLiteral("item_images/sub")));
    BackupFixture::writeFile(shop.support(QStringLiteral("item_images/sub/b.jpg")), "nested");
    const QString folder = shop.support(QStringLiteral("out"));
    QDir().mkpath(folder);

    const QString path = QCoro::waitFor(shop.service.takeManualBackup(folder, moment));

    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("tarsin-backup-2026-03-04-050607.zip"));
    ZipReader reader(path);
    EXPECT_EQ(reader.entryNames(),
              QStringList({QStringLiteral("db.sqlite"), QStringLiteral("item_images/a.jpg")}));
    // Entry 0 is the database, as the order checked above shows. The copy is opened as a database
    // of its own, so the row is read from the archive and not from the live file.
    reader.extract(0, shop.support(QStringLiteral("copy.sqlite")));
    Connection copy(shop.support(QStringLiteral("copy.sqlite")));
    EXPECT_EQ(copy.queryValue(probeSelect), SqlValue(QStringLiteral("committed")));
    // The recorded time is the moment passed in, not the time at which the archive was finished.
    EXPECT_EQ(shop.service.readLastBackupTime(), moment);
    // No temporary copy or partial archive stays behind.
    EXPECT_FALSE(
        BackupFixture::listing(shop.database.folder().path()).filter(QStringLiteral("tmp")).size());
    // The listing includes hidden names, so a leftover dot file would fail this check too.
    EXPECT_EQ(BackupFixture::listing(folder), QStringList(QFileInfo(path).fileName()));
}

TEST(BackupArchiveTest, WithoutPhotosHoldsTheDatabaseAlone)
{
    BackupFixture shop;
    const QString target = shop.support(QStringLiteral("only.zip"));
    QCoro::waitFor(shop.service.createBackupZip(target));
    EXPECT_EQ(ZipReader(target).entryNames(), QStringList(QStringLiteral("db.sqlite")));
}

TEST(BackupArchiveTest, ReplacesAnEarlierArchiveOnlyOnceTheNewOneIsWhole)
{
    BackupFixture shop;
    const QString target = shop.support(QStringLiteral("b.zip"));
    QCoro::waitFor(shop.service.createBackupZip(target));
    const QByteArray first = BackupFixture::readFile(target);

    shop.addPhoto(QStringLiteral("big.jpg"), noise(4 << 20));
    {
        // The 4 MiB photo does not compress, so the archive cannot fit under 2 MiB and the write
        // fails partway. The inner block ends the limit before the last backup, which needs the
        // full size.
        FileSizeLimit fullDisk(2 << 20);
        EXPECT_THROW(waitOrThrow(shop.service.createBackupZip(target)), FileOperationError);
    }
    // Compared byte for byte: the failed run must not have touched the archive already at the
    // target.
    EXPECT_EQ(BackupFixture::readFile(target), first);
    EXPECT_EQ(BackupFixture::listing(shop.database.folder().path()).filter(QStringLiteral("tmp")),
              QStringList());
    EXPECT_EQ(BackupFixture::listing(shop.database.folder().path()).filter(QStringLiteral(".part")),
              QStringList());

    QCoro::waitFor(shop.service.createBackupZip(target));
    // Two entries, the database and big.jpg, show that the same target can be replaced once there
    // is room.
    EXPECT_EQ(ZipReader(target).entryNames().size(), 2);
}

// The later of two backups in one second would replace the earlier under one name.
TEST(BackupArchiveTest, TwoManualBackupsInOneSecondKeepAnArchiveEach)
{
    BackupFixture shop;
    const QString folder = shop.support(QStringLiteral("out"));
    QDir().mkpath(folder);
    shop.addProbe(QStringLiteral("first"));
    const QString first = QCoro::waitFor(shop.service.takeManualBackup(folder, moment));
    shop.addProbe(QStringLiteral("second"));
    // 400 ms later is still 05:06:07, so both backups ask for the same name and the second gets
    // the suffix _2.
    const QString second = QCoro::waitFor(shop.service.takeManualBackup(folder, moment + 400));
    // The character '.' sorts before '_', so the plain name comes first here, and a descending
    // order by path puts the later _2 archive first.
    EXPECT_EQ(BackupFixture::listing(folder),
              QStringList({QStringLiteral("tarsin-backup-2026-03-04-050607.zip"),
                           QStringLiteral("tarsin-backup-2026-03-04-050607_2.zip")}));
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("tarsin-backup-2026-03-04-050607.zip"));
    EXPECT_EQ(QFileInfo(second).fileName(),
              QStringLiteral("tarsin-backup-2026-03-04-050607_2.zip"));
    EXPECT_EQ(ZipReader(first).entryNames(), QStringList(QStringLiteral("db.sqlite")));
    EXPECT_EQ(ZipReader(second).entryNames(), QStringList(QStringLiteral("db.sqlite")));
    // Newest first, as retention orders them.
    EXPECT_TRUE(compareByPathDescending(second, first));
    // The status keeps milliseconds, although the file name stops at seconds.
    EXPECT_EQ(shop.service.readLastBackupTime(), moment + 400);
}

// What a killed backup leaves (our hidden archive, libzip's own temporary of it) goes: from a
// chosen folder at the next backup there, only by our own names; from the data folder at the
// next start.
TEST(BackupArchiveTest, LeftoversOfAKilledBackupAreSwept)
{
    BackupFixture shop;
    const QString usb = shop.support(QStringLiteral("usb"));
    QDir().mkpath(usb);
    // These names start with a dot and one of the program's own prefixes, and contain .part, with
    // or without a further random ending.
    const QStringList ours = {
        QStringLiteral(".tarsin-backup-2026-03-04-050607.zip.1772600767000000.part"),
        QStringLiteral(".tarsin-backup-2026-03-04-050607.zip.1772600767000000.part.Xy3kQ9"),
        QStringLiteral(".auto-backup-20260304-050607.zip.1772600767000000.part.ab12CD")};
    // Near misses that must survive: a name without the leading dot, a hidden name with a foreign
    // prefix, and a plain .part file.
    const QStringList theirs = {QStringLiteral("notes.zip.12.part.abcdef"),
                                QStringLiteral(".film.zip.12.part.abcdef"),
                                QStringLiteral("holiday.part")};
    for (const QString &name : ours + theirs)
        BackupFixture::writeFile(QDir(usb).filePath(name), "left");
    const QString made = QCoro::waitFor(shop.service.takeManualBackup(usb, moment));
    QStringList expected = theirs;
    expected.append(QFileInfo(made).fileName());
    // The folder listing comes back sorted by name, so the expected names need the same order.
    expected.sort();
    EXPECT_EQ(BackupFixture::listing(usb), expected);

    const QString libzipTemporary =
        shop.support(QStringLiteral(".tarsin-backup-2026-03-04-050607.zip.17726.part.Ab3dE9"));
    BackupFixture::writeFile(libzipTemporary, "left");
    QDir().mkpath(shop.support(QStringLiteral("backups/auto")));
    BackupFixture::writeFile(shop.support(QStringLiteral("backups/auto/.tarsin-20260304-050607."
                                                         "zip.17726.part.Q1w2E3")),
                             "left");
    // No backup runs in this half; reopening the database stands for the next start, and that
    // alone must clear the data folder and backups/auto.
    shop.database.reopen();
    // The query returns only once the reopened database has answered, so the start's steps are
    // over before the files are looked for.
    shop.probes();
    EXPECT_FALSE(QFileInfo::exists(libzipTemporary));
    EXPECT_TRUE(QDir(shop.support(QStringLiteral("backups/auto")))
                    .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST(BackupArchiveTest, SafetyCopiesKeepTheFourteenNewest)
{
    BackupFixture shop;
    QDir().mkpath(shop.service.safetyFolder());
    const QDir safety(shop.service.safetyFolder());
    // Days 10 to 23 make fourteen old copies, one of them, day 12, a bare .sqlite file that counts
    // like the zips.
    for (int day = 10; day < 24; ++day)
        BackupFixture::writeFile(safety.filePath(QStringLiteral("tarsin-202601%1-000000.%2")
                                                     .arg(day)
                                                     .arg(day == 12 ? "sqlite" : "zip")),
                                 "old");
    // Carries the oldest date of all but is neither a zip nor a .sqlite file, so it must be
    // neither counted nor removed.
    BackupFixture::writeFile(safety.filePath(QStringLiteral("tarsin-20250101-000000.txt")), "x");

    const QString path = QCoro::waitFor(shop.service.takeSafetyBackup(moment));

    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("tarsin-20260304-050607.zip"));
    const QStringList left = BackupFixture::listing(safety.path());
    // Fourteen old copies and the new one make 15; the oldest, of 10 January, goes, which leaves
    // 14, and the .txt file brings the listing to 15.
    EXPECT_EQ(left.size(), 15);
    EXPECT_FALSE(left.contains(QStringLiteral("tarsin-20260110-000000.zip")));
    EXPECT_TRUE(left.contains(QStringLiteral("tarsin-20260112-000000.sqlite")));
    EXPECT_TRUE(left.contains(QStringLiteral("tarsin-20250101-000000.txt")));
}

TEST(BackupArchiveTest, ReadsTheLastBackupTimeOnlyFromAnIntegerMember)
{
    struct Case
    {
        const char *content;
        std::optional<std::int64_t> expected;
    };
    // Only a JSON object with a numeric member gives a time. The same digits in quotes, another
    // member, broken text or an array read as no backup time, without an error.
    const Case cases[] = {
        {R"({"lastBackupUtcMillis":1700000000000})", 1700000000000},
        {R"({"lastBackupUtcMillis":"1700000000000"})", std::nullopt},
        {R"({"other":1})", std::nullopt},
        {"not json", std::nullopt},
        {"[1]", std::nullopt},
    };
    BackupFixture shop;
    // No status file exists yet, which also reads as no time.
    EXPECT_EQ(shop.service.readLastBackupTime(), std::nullopt);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        BackupFixture::writeFile(shop.service.statusFile(), c.content);
        EXPECT_EQ(shop.service.readLastBackupTime(), c.expected);
    }
    shop.service.writeBackupStatus(42);
    // The exact bytes pin the format: compact JSON with this one member.
    EXPECT_EQ(BackupFixture::readFile(shop.service.statusFile()),
              QByteArray(R"({"lastBackupUtcMillis":42})"));
}

TEST(BackupArchiveTest, TheLiveDatabaseLoadsNoExtensions)
{
    BackupFixture shop;
    // The SQL error raised inside the job comes out of run at the caller as a DatabaseError.
    EXPECT_THROW(shop.database.run([](Connection &c) {
        c.queryValue(QStringLiteral("SELECT load_extension('/nonexistent/ext')"));
    }),
                 DatabaseError);
}
