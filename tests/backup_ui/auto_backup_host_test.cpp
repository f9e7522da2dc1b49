/*
 * Runs AutoBackupHost against a real shop profile and judges it mainly by the files it leaves:
 * safety copies in backups/auto under the support directory, automatic backups in a folder called
 * usb. A test saves settings, triggers a start-up check, an hourly check, a window close or a
 * stop, then spins the event loop until the host is idle before counting. Time comes from a fixed
 * clock, so whether a backup is due depends on what the test sets. The last test does without the
 * host object and starts the built program as a child process.
 */
#include "database/app_database_provider.h"
#include "safety/auto_backup.h"
#include "safety/auto_backup_settings.h"
#include "safety/backup_service.h"
#include "safety/backup_status.h"
#include "shared/app_support_directory.h"
#include "support/fixed_clock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include "app_ui/app_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

// One hour in milliseconds, the unit that the clock and the stored backup times share.
constexpr std::int64_t hour = 3600000;
// Taken in the machine's own time zone, so the number differs between machines. Expected times are
// therefore written with this constant and not as literals.
const std::int64_t nowAutoBackupHost =
    QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)).toMSecsSinceEpoch();

// A shown window with its host over a real shop; the clock stands still at `now`.
class HostFixture : public AppFixture
{
public:
    // The clock is a member, so it already stands still when this body makes the profile and the
    // host. The window is shown first because the closing test watches its visibility.
    HostFixture()
    {
        createProfile();
        window.show();
        host = new AutoBackupHost(container(), &window);
    }

    QString support(const QString &name) { return database().folder().filePath(name); }
    QString usb() { return support(QStringLiteral("usb")); }
    // Lists plain files without hidden ones. A folder not yet made gives an empty list, so "no
    // copy taken" needs no case of its own.
    QStringList safetyCopies()
    {
        return QDir(QDir(ensureAppSupportDirectory()).filePath(QStringLiteral("backups/auto")))
            .entryList(QDir::Files);
    }
    QStringList usbFiles() { return QDir(usb()).entryList(QDir::Files); }

    // Saves a fresh settings object, so fields not named here go back to their defaults. An empty
    // `last` means no backup has run yet, and no `folder` means usb(). Saving goes through the
    // container's notifier, the same one the tests read back.
    void configure(AutoBackupFrequency frequency, std::optional<std::int64_t> last,
                   std::optional<QString> folder = std::nullopt)
    {
        AutoBackupSettings settings;
        settings.enabled = true;
        settings.frequency = frequency;
        settings.backupFolderPath = folder ? *folder : usb();
        settings.lastBackupAtUtcMillis = last;
        container().read(autoBackupSettingsProvider).save(settings);
    }
    // Spins until the host reports no work. Assert the result before counting files, since a
    // timeout would leave the counts meaningless.
    bool waitIdle()
    {
        return spinUntil([&] { return !host->isWorking(); });
    }

    FixedClock clock{nowAutoBackupHost};
    QWidget window;
    AutoBackupHost *host = nullptr;
};

} // namespace

// With backups unconfigured the check takes a safety copy; with a daily backup due it writes the
// automatic one instead. In the last row the previous run was 3600000 ms ago, well under a day, so
// neither is written.
TEST(AutoBackupHostTest, StartUpCheckTakesTheAutomaticBackupOrASafetyCopy)
{
    struct Case
    {
        const char *what;
        bool configured;
        // Milliseconds between the last backup and now; empty for a shop that has had none.
        std::optional<std::int64_t> lastAgo;
        int safetyCopies;
        int automatic;
    };
    const Case cases[] = {
        {"not configured", false, std::nullopt, 1, 0},
        {"daily, never run", true, std::nullopt, 0, 1},
        {"daily, run an hour ago", true, hour, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fixture for each row, because the expectations count whole folders and a copy from an
        // earlier row would be counted again.
        HostFixture app;
        if (c.configured)
            app.configure(AutoBackupFrequency::daily,
                          c.lastAgo ? std::optional(nowAutoBackupHost - *c.lastAgo) : std::nullopt);
        const auto startup = app.host->startupCheck();
        ASSERT_TRUE(app.waitIdle());
        EXPECT_EQ(app.safetyCopies().size(), c.safetyCopies);
        EXPECT_EQ(app.usbFiles().size(), c.automatic);
        // The row that writes nothing has no new time to look for. value_or(std::nullopt) folds a
        // missing value into an empty optional, which is unequal to the expected time, so the
        // check fails instead of throwing.
        if (c.safetyCopies + c.automatic > 0) {
            EXPECT_EQ(app.container()
                          .read(backupStatusProvider)
                          .lastBackup()
                          .value()
                          .value_or(std::nullopt),
                      nowAutoBackupHost);
        }
        // An automatic backup also stamps the settings, and the next due date is counted from that
        // stamp.
        if (c.automatic) {
            EXPECT_EQ(
                app.container().read(autoBackupSettingsProvider).current()->lastBackupAtUtcMillis,
                nowAutoBackupHost);
        }
    }
}

// Follows one shop through time. The clock moves add up, so each step starts from where the one
// before left it.
TEST(AutoBackupHostTest, HourlyCheckRunsOnlyWhenDue)
{
    HostFixture app;
    app.configure(AutoBackupFrequency::daily, std::nullopt);
    const auto first = app.host->hourlyCheck();
    ASSERT_TRUE(app.waitIdle());
    EXPECT_EQ(app.usbFiles().size(), 1);

    app.clock.advance(23 * hour);
    const auto notDue = app.host->hourlyCheck();
    ASSERT_TRUE(app.waitIdle());
    EXPECT_EQ(app.usbFiles().size(), 1);

    // 23 + 1 hours make exactly 24 since the first backup: the limit itself already counts as due.
    app.clock.advance(hour);
    const auto due = app.host->hourlyCheck();
    ASSERT_TRUE(app.waitIdle());
    EXPECT_EQ(app.usbFiles().size(), 2);

    // The last backup is empty again and two more days pass, yet nothing runs: with onClose the
    // hourly check stays idle however much time has gone by. It has taken no safety copy along the
    // way either.
    app.configure(AutoBackupFrequency::onClose, std::nullopt);
    app.clock.advance(48 * hour);
    const auto onClose = app.host->hourlyCheck();
    ASSERT_TRUE(app.waitIdle());
    EXPECT_EQ(app.usbFiles().size(), 2);
    EXPECT_TRUE(app.safetyCopies().isEmpty());
}

// Closing is refused while the exit backup runs, and the host closes the window itself afterwards.
// The rows differ in which copy is due at exit and in whether one can be written.
TEST(AutoBackupHostTest, ClosingTheWindowWaitsForTheExitBackup)
{
    struct Case
    {
        const char *what;
        // Empty leaves the settings untouched, which is the unconfigured shop.
        std::optional<AutoBackupFrequency> frequency;
        bool folderUsable;
        bool startupRunning;
        int safetyCopies;
        int automatic;
    };
    const Case cases[] = {
        {"not configured: a safety copy", std::nullopt, true, false, 1, 0},
        {"daily: a safety copy", AutoBackupFrequency::daily, true, false, 1, 0},
        {"on close: the automatic backup only", AutoBackupFrequency::onClose, true, false, 0, 1},
        {"on close, folder unusable: exits without a copy", AutoBackupFrequency::onClose, false,
         false, 0, 0},
        // Two copies of the same second keep a name each.
        {"closed during the start-up copy: waits for both", std::nullopt, true, true, 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HostFixture app;
        if (c.frequency) {
            std::optional<QString> folder;
            if (!c.folderUsable) {
                // A plain file where the folder should be: the folder cannot be made.
                folder = app.support(QStringLiteral("blocked/usb"));
                QFile blocker(app.support(QStringLiteral("blocked")));
                ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
            }
            // The last backup is set to this very moment, so nothing is due by time. The on-close
            // row still expects an automatic backup, which shows that the exit does not ask how
            // old the last one is.
            app.configure(*c.frequency, nowAutoBackupHost, folder);
        }
        // Declared outside the `if` so that the task lives on until the window has closed.
        std::optional<QCoro::Task<>> startup;
        if (c.startupRunning)
            startup.emplace(app.host->startupCheck());
        // Connected before close() is called, because in the unusable-folder row the work may end
        // inside that call.
        bool finished = false;
        QObject::connect(app.host, &AutoBackupHost::exitWorkFinished, &app.window,
                         [&] { finished = true; });
        if (c.folderUsable) {
            EXPECT_FALSE(app.window.close()); // refused until the backup has ended
            EXPECT_TRUE(app.window.isVisible());
            EXPECT_TRUE(app.host->isExiting());
            EXPECT_FALSE(app.window.close()); // a second request starts nothing more
        } else {
            app.window.close(); // the backup fails at once, and the window closes anyway
        }
        // Waits for the window and not for the host, so the checks below also prove that the work
        // had ended by the time it closed.
        ASSERT_TRUE(spinUntil([&] { return !app.window.isVisible(); }));
        EXPECT_TRUE(finished);
        EXPECT_EQ(app.safetyCopies().size(), c.safetyCopies);
        EXPECT_EQ(app.usbFiles().size(), c.automatic);
        EXPECT_FALSE(app.host->isWorking());
        // The temporary names start with a dot. Without QDir::Hidden the list would be empty even
        // if a file had been left.
        EXPECT_TRUE(
            QDir(ensureAppSupportDirectory())
                .entryList({QStringLiteral(".tarsin-backup-tmp-*")}, QDir::Files | QDir::Hidden)
                .isEmpty());
    }
}

// A program quitting without closing its window (as --quit-after-start does) ends only once
// the start-up copy has, and leaves neither the temporary copy nor a half archive.
TEST(AutoBackupHostTest, StoppingWaitsForTheStartUpCopyAndStartsNothingMore)
{
    HostFixture app;
    // Unfinished work can lie in two places: the temporary copy in the support directory and a
    // *.part archive beside the safety copies. Both lists are joined, so one check covers them.
    const auto temporaries = [] {
        const QDir support(ensureAppSupportDirectory());
        return support.entryList({QStringLiteral(".tarsin-backup-tmp-*")},
                                 QDir::Files | QDir::Hidden) +
               QDir(support.filePath(QStringLiteral("backups/auto")))
                   .entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
    };
    std::optional<QCoro::Task<>> startup;
    std::optional<QCoro::Task<>> stopping;
    {
        // Holds up the database worker, so the start-up copy cannot finish while the checks in
        // this block run. Both tasks are declared outside because they must outlive the hold.
        WorkerHold hold(app.container().read(appDatabaseProvider));
        startup.emplace(app.host->startupCheck());
        stopping.emplace(app.host->stop());
        EXPECT_FALSE(stopping->isReady());
        EXPECT_TRUE(app.host->isWorking());
    }
    ASSERT_TRUE(spinUntil([&] { return stopping->isReady(); }));
    EXPECT_FALSE(app.host->isWorking());
    EXPECT_EQ(app.safetyCopies().size(), 1);
    EXPECT_TRUE(temporaries().isEmpty());

    // The same settings make the hourly check write a backup at once in the hourly test; after
    // stop() they must start nothing.
    app.configure(AutoBackupFrequency::daily, std::nullopt);
    const auto hourly = app.host->hourlyCheck();
    EXPECT_FALSE(app.host->isWorking());
    EXPECT_TRUE(app.usbFiles().isEmpty());
}

// The real program on a new folder: its first start takes a safety copy, and
// --quit-after-start waits for it instead of leaving its temporary copy behind.
TEST(AutoBackupHostTest, QuitAfterStartLeavesTheStartUpCopyWhole)
{
    QTemporaryDir home;
    // Both variables point into the temporary folder, so the child starts without data and leaves
    // the user's own alone. The offscreen platform lets it run without a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TARSIN_BINARY), {QStringLiteral("--quit-after-start")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);
    // Spelled out from the child's XDG_DATA_HOME, since ensureAppSupportDirectory() would answer
    // for the test process.
    const QDir support(home.filePath(QStringLiteral("data/Tarsin/Tarsin")));
    EXPECT_EQ(
        support.entryList({QStringLiteral(".tarsin-backup-tmp-*")}, QDir::Files | QDir::Hidden),
        QStringList());
    const QDir safety(support.filePath(QStringLiteral("backups/auto")));
    EXPECT_EQ(safety.entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden),
              QStringList());
    EXPECT_EQ(safety.entryList({QStringLiteral("tarsin-*.zip")}, QDir::Files).size(), 1);
}
