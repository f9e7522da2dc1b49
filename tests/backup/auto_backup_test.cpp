/*
 * Tests automatic backups from the settings file to the finished archive. The first tests cover
 * how AutoBackupStore reads, writes and rejects its file and how the notifier recovers from a
 * damaged one. The others cover when a backup is due, what a run writes, prunes and records, which
 * thread records it, and when a safety copy is taken at start-up. Time is passed in as a fixed
 * moment, so limits can be tested to the minute or millisecond without waiting.
 */
#include "safety/auto_backup.h"
#include "safety/auto_backup_settings.h"
#include "safety/backup_status.h"
#include "support/fixed_clock.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QMutex>
#include <QThread>

#include <gtest/gtest.h>

#include "backup_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

constexpr std::int64_t hourAutoBackup = 3600000;
constexpr std::int64_t dayAutoBackup = 24 * hourAutoBackup;
// Built from local time, so that the archive name expected below, 20260506-070809, comes out the
// same in every time zone if the name uses local time too.
const std::int64_t now = QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)).toMSecsSinceEpoch();

// Only the fields that decide whether a backup is due are filled in; retentionN keeps its default.
// Tests that really write a backup replace the folder.
AutoBackupSettings enabledEvery(AutoBackupFrequency frequency, std::optional<std::int64_t> last)
{
    AutoBackupSettings settings;
    settings.enabled = true;
    settings.frequency = frequency;
    settings.backupFolderPath = QStringLiteral("/backups");
    settings.lastBackupAtUtcMillis = last;
    return settings;
}

} // namespace

TEST(AutoBackupSettingsTest, ReadsTheFileByItsRules)
{
    struct Case
    {
        const char *content;
        bool damaged;
        AutoBackupSettings expected;
    };
    AutoBackupSettings weeklyToUsb;
    weeklyToUsb.enabled = true;
    weeklyToUsb.frequency = AutoBackupFrequency::weekly;
    weeklyToUsb.retentionN = 3;
    weeklyToUsb.backupFolderPath = QStringLiteral("/media/usb");
    weeklyToUsb.lastBackupAtUtcMillis = 1700000000000;
    AutoBackupSettings keepOne;
    keepOne.retentionN = 1;
    // The cases draw the line between repair and rejection. An unknown frequency falls back to the
    // default and a retentionN of 0 is raised to 1, but a value of the wrong type, a top level
    // that is no object, or broken JSON makes the whole file damaged.
    const Case cases[] = {
        {R"({"enabled":true,"frequency":"weekly","retentionN":3,"backupFolderPath":"/media/usb","lastBackupAtUtcMillis":1700000000000})",
         false, weeklyToUsb},
        {R"({"frequency":"hourly","backupFolderPath":null})", false, AutoBackupSettings{}},
        {R"({"retentionN":0})", false, keepOne},
        {R"({"retentionN":"3"})", true, {}},
        {R"({"enabled":"yes"})", true, {}},
        {"[]", true, {}},
        {"{not json", true, {}},
    };
    TempAppFolder folder;
    AutoBackupStore store([&] { return folder.path(); });
    // Before any file has been written, loading gives the defaults and does not throw.
    EXPECT_EQ(store.load(), AutoBackupSettings{});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        BackupFixture::writeFile(store.filePath(), c.content);
        if (c.damaged)
            EXPECT_THROW(store.load(), AutoBackupSettingsDamagedError);
        else
            EXPECT_EQ(store.load(), c.expected);
    }
}

TEST(AutoBackupSettingsTest, SavesEveryMemberAndReportsADamagedFile)
{
    TempAppFolder folder;
    AutoBackupStore store([&] { return folder.path(); });
    store.save(AutoBackupSettings{});
    // Compares the exact bytes, so the order of the members, the compact form and the explicit
    // nulls are all part of what is checked.
    EXPECT_EQ(
        BackupFixture::readFile(store.filePath()),
        QByteArray(
            R"({"enabled":false,"frequency":"daily","retentionN":7,"backupFolderPath":null,"lastBackupAtUtcMillis":null})"));
    store.setLastBackupAt(5);
    EXPECT_EQ(store.load().lastBackupAtUtcMillis, 5);

    // The text "x" for retentionN makes the file damaged. The notifier must then hold an error and
    // no current value, rather than pass defaults off as the user's settings.
    BackupFixture::writeFile(store.filePath(), R"({"enabled":true,"retentionN":"x"})");
    AutoBackupSettingsNotifier notifier(store);
    EXPECT_TRUE(notifier.settings().hasError());
    EXPECT_EQ(notifier.current(), std::nullopt);
    AutoBackupSettings fixed;
    fixed.enabled = true;
    // Saving has to work from the error state, since it is how a damaged file gets replaced.
    notifier.save(fixed);
    EXPECT_EQ(notifier.current(), fixed);
}

TEST(AutoBackupTest, IsDueByFrequencyAndInterval)
{
    struct Case
    {
        const char *what;
        AutoBackupSettings settings;
        bool due;
    };
    AutoBackupSettings noFolder = enabledEvery(AutoBackupFrequency::daily, std::nullopt);
    noFolder.backupFolderPath = std::nullopt;
    AutoBackupSettings off = enabledEvery(AutoBackupFrequency::daily, std::nullopt);
    off.enabled = false;
    // The interval is inclusive. A daily backup made 86,340,000 ms ago (23:59) is not due, one
    // made 86,400,000 ms ago is. On-close backups are not due by time even when none was ever
    // made, and a missing folder or a disabled setting outweighs the missing backup.
    const Case cases[] = {
        {"daily 23:59 ago", enabledEvery(AutoBackupFrequency::daily, now - dayAutoBackup + 60000),
         false},
        {"daily 24 h ago", enabledEvery(AutoBackupFrequency::daily, now - dayAutoBackup), true},
        {"weekly 6 days ago", enabledEvery(AutoBackupFrequency::weekly, now - 6 * dayAutoBackup),
         false},
        {"weekly 7 days ago", enabledEvery(AutoBackupFrequency::weekly, now - 7 * dayAutoBackup),
         true},
        {"never backed up", enabledEvery(AutoBackupFrequency::daily, std::nullopt), true},
        {"on close", enabledEvery(AutoBackupFrequency::onClose, std::nullopt), false},
        {"no folder", noFolder, false},
        {"off", off, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isAutoBackupDue(c.settings, now), c.due);
    }
}

TEST(AutoBackupTest, RunBacksUpRecordsAndKeepsTheNewestOnly)
{
    BackupFixture shop;
    const QString folder = shop.support(QStringLiteral("usb/backups"));
    AutoBackupStore store([&] { return shop.database.folder().path(); });
    AutoBackupRunner runner(shop.service, store);
    // Nothing has been saved yet, so the store gives its defaults, which are off and have no
    // folder; the run must fail rather than choose a place.
    EXPECT_THROW(waitOrThrow(runner.run(now)), InvalidStateError);

    AutoBackupSettings settings = enabledEvery(AutoBackupFrequency::daily, std::nullopt);
    settings.backupFolderPath = folder;
    settings.retentionN = 3;
    store.save(settings);
    QDir().mkpath(folder);
    // Three old automatic backups plus the new one make four, so keeping 3 must remove exactly the
    // one of 20260101. The other two files do not carry the automatic name and must survive,
    // however old they look.
    for (const char *name :
         {"auto-backup-20260101-000000.zip", "auto-backup-20260102-000000.zip",
          "auto-backup-20260103-000000.zip", "notes.txt", "tarsin-backup-2020-01-01-000000.zip"})
        BackupFixture::writeFile(folder + u'/' + QString::fromLatin1(name), "old");

    int handed = 0;
    AutoBackupRunner handing(shop.service, store,
                             [&](QString, int keep, std::int64_t) -> QCoro::Task<> {
                                 ++handed;
                                 EXPECT_EQ(keep, 3);
                                 throw std::runtime_error("Drive is down");
                                 // Not reached, but a lambda needs a coroutine keyword in its body
                                 // to be a coroutine, so that the throw surfaces when the task is
                                 // awaited.
                                 co_return;
                             });
    // The hand-over throws, yet the run must still return the path: the local archive is complete
    // and counts as a backup.
    const QString path = QCoro::waitFor(handing.run(now));

    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("auto-backup-20260506-070809.zip"));
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(
        BackupFixture::listing(folder),
        QStringList({QStringLiteral("auto-backup-20260102-000000.zip"),
                     QStringLiteral("auto-backup-20260103-000000.zip"),
                     QStringLiteral("auto-backup-20260506-070809.zip"), QStringLiteral("notes.txt"),
                     QStringLiteral("tarsin-backup-2020-01-01-000000.zip")}));
    // The moment goes to two places, the settings that decide the next run and the service's
    // backup status, and both must agree.
    EXPECT_EQ(store.load().lastBackupAtUtcMillis, now);
    EXPECT_EQ(shop.service.readLastBackupTime(), now);
    // One millisecond short of a full day, so the run just recorded still holds off the next one.
    EXPECT_FALSE(isAutoBackupDue(store.load(), now + dayAutoBackup - 1));
}

// Right after an archive a small file's sync waits for the archive to reach the disk: the
// moment of the backup is recorded off the UI thread, which reads the settings first.
TEST(AutoBackupTest, TheMomentIsRecordedOffTheUiThread)
{
    BackupFixture shop;
    QMutex mutex;
    QList<QThread *> askedFrom;
    // The store asks for its folder whenever it needs the path, so this callback reveals which
    // thread is using it. The lock is needed because the calls come from more than one thread.
    AutoBackupStore store([&] {
        const QMutexLocker lock(&mutex);
        askedFrom.append(QThread::currentThread());
        return shop.database.folder().path();
    });
    AutoBackupSettings settings = enabledEvery(AutoBackupFrequency::daily, std::nullopt);
    settings.backupFolderPath = shop.support(QStringLiteral("backups"));
    store.save(settings);
    // Drops the calls made by save above, so that the list starts with the run's own.
    askedFrom.clear();

    // The temporary runner lives until the end of this full expression, and waitFor does not
    // return before the task is done, so the task does not outlive it.
    QCoro::waitFor(AutoBackupRunner(shop.service, store).run(now));

    QList<QThread *> threads;
    {
        const QMutexLocker lock(&mutex);
        // Copied before store.load() below, which asks for the folder on this thread and would add
        // another entry.
        threads = askedFrom;
    }
    // Stops the test here if there are fewer than two calls, since front and back mean nothing on
    // an empty list and would be the same call on a list of one.
    ASSERT_GE(threads.size(), 2);
    EXPECT_EQ(threads.front(), QThread::currentThread());
    EXPECT_NE(threads.back(), QThread::currentThread());
    EXPECT_EQ(store.load().lastBackupAtUtcMillis, now);
    EXPECT_EQ(shop.service.readLastBackupTime(), now);
}

TEST(AutoBackupTest, PruningKeepsAtLeastOneWhateverTheKeepCount)
{
    TempAppFolder folder;
    for (const char *name : {"auto-backup-1.zip", "auto-backup-2.zip"})
        BackupFixture::writeFile(folder.filePath(QString::fromLatin1(name)), "x");
    // A count of 0 is treated as 1, so of the two files the later one stays and pruning can never
    // empty the folder.
    pruneAutoBackups(folder.path(), 0);
    EXPECT_EQ(BackupFixture::listing(folder.path()),
              QStringList(QStringLiteral("auto-backup-2.zip")));
}

TEST(AutoBackupTest, StartUpSafetyCopyOnlyAfterADayWithoutBackup)
{
    struct Case
    {
        const char *what;
        std::optional<std::int64_t> lastAgo;
        bool taken;
    };
    const Case cases[] = {
        {"23 h 59 min ago", dayAutoBackup - 60000, false},
        {"exactly 24 h ago", dayAutoBackup, true},
        {"never", std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case, so that a copy taken in one case is not counted in the
        // next.
        BackupFixture shop;
        // Without a value no status is written, which stands for a shop that has never been backed
        // up.
        if (c.lastAgo)
            shop.service.writeBackupStatus(now - *c.lastAgo);
        QCoro::waitFor(takeSafetyBackupIfStale(shop.service, now));
        EXPECT_EQ(BackupFixture::listing(shop.service.safetyFolder()).size(), c.taken ? 1 : 0);
    }
}
