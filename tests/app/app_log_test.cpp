/*
 * Checks the log writer end to end: entries go in through appLog, the test waits on the returned
 * future, and the file is read back as text. The first fixture gives a temporary app folder and
 * undoes a clock set by its tests, so file names and timestamps can be known beforehand. The
 * second fills the logs folder with named files to see which ones pruning leaves.
 */
#include "shared/app_log.h"
#include "shared/clock.h"
#include "shared/qt_printers.h"
#include "support/temp_app_folder.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <vector>

namespace tarsin {
namespace {

class AppLogTest : public ::testing::Test
{
protected:
    // Runs even after a failed ASSERT, so a test's clock never reaches the next one; some of those
    // clocks capture this fixture and must not outlive it.
    ~AppLogTest() override { setClockOverride({}); }

    // Built in local time because the expected stamps are local too, so they hold in whatever zone
    // the tests run.
    static std::int64_t localMillis(QDate date, QTime time)
    {
        return QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch();
    }
    QString logFile(const QString &stamp) const
    {
        return m_folder.filePath(QStringLiteral("app/logs/app-") + stamp + QStringLiteral(".log"));
    }
    static QString readText(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    test::TempAppFolder m_folder;
};

TEST_F(AppLogTest, EntriesKeepCallOrderAndTheirLines)
{
    // All three entries share one instant, so only the order of the calls can explain their order
    // in the file.
    const std::int64_t at = localMillis(QDate(2026, 3, 5), QTime(14, 7, 9, 42));
    setClockOverride([at] { return at; });
    auto first = appLog(QStringLiteral("sync resume-on-startup skipped"));
    auto second = appLog(QStringLiteral("backup failed"), QStringLiteral("disk full"));
    auto third = appLog(QStringLiteral("crash"), QStringLiteral("boom"),
                        QStringLiteral("#0 main\n#1 start\n"));
    first.waitForFinished();
    second.waitForFinished();
    third.waitForFinished();

    // The stack brings its own final newline and the entry adds another, hence the blank line at
    // the end.
    EXPECT_EQ(readText(logFile(QStringLiteral("20260305"))),
              QStringLiteral("2026-03-05 14:07:09.042  sync resume-on-startup skipped\n"
                             "2026-03-05 14:07:09.042  backup failed\n"
                             "  error: disk full\n"
                             "2026-03-05 14:07:09.042  crash\n"
                             "  error: boom\n"
                             "  stack: #0 main\n#1 start\n\n"));
}

TEST_F(AppLogTest, ConcurrentCallersNeverInterleave)
{
    constexpr int kThreads = 4;
    constexpr int kEntries = 200;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back(QThread::create([t] {
            QFuture<void> last;
            for (int i = 0; i < kEntries; ++i)
                last = appLog(QStringLiteral("thread %1 entry %2").arg(t).arg(i));
            // Waiting for the last future is enough because entries are written in call order:
            // once entry 199 is done, so are 0 to 198.
            last.waitForFinished();
        }));
        threads.back()->start();
    }
    for (auto &thread : threads)
        thread->wait();
    appLog(QStringLiteral("done")).waitForFinished();

    QStringList lines;
    // The clock is real here, so a run across midnight spreads the entries over two files; both
    // are read, in name order and so in date order.
    for (const QString &name :
         QDir(m_folder.filePath(QStringLiteral("app/logs"))).entryList(QDir::Files))
        lines += readText(m_folder.filePath(QStringLiteral("app/logs/") + name))
                     .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), kThreads * kEntries + 1);
    std::vector<int> next(kThreads, 0);
    for (const QString &line : lines) {
        // The timestamp holds only single spaces, so the first double space ends it: "2026-03-05
        // 14:07:09.042  thread 2 entry 17" gives "thread 2 entry 17", whose second word is the
        // thread.
        const auto message = line.section(QStringLiteral("  "), 1);
        if (message == QStringLiteral("done"))
            continue;
        const int t = message.section(u' ', 1, 1).toInt();
        EXPECT_EQ(message, QStringLiteral("thread %1 entry %2").arg(t).arg(next[t]));
        ++next[t];
    }
}

TEST_F(AppLogTest, DayIsFixedWhenTheEntryIsLogged)
{
    setClockOverride([this] { return localMillis(QDate(2026, 3, 5), QTime(23, 59, 59, 999)); });
    auto late = appLog(QStringLiteral("late"));
    // The clock may move on before the first entry is written, so a writer that read the time only
    // when writing could put "late" in the wrong file.
    setClockOverride([this] { return localMillis(QDate(2026, 3, 6), QTime(0, 0, 0, 1)); });
    auto early = appLog(QStringLiteral("early"));
    late.waitForFinished();
    early.waitForFinished();
    EXPECT_EQ(readText(logFile(QStringLiteral("20260305"))),
              QStringLiteral("2026-03-05 23:59:59.999  late\n"));
    EXPECT_EQ(readText(logFile(QStringLiteral("20260306"))),
              QStringLiteral("2026-03-06 00:00:00.001  early\n"));
}

TEST_F(AppLogTest, DeletedLogsFolderIsCreatedAgain)
{
    appLog(QStringLiteral("one")).waitForFinished();
    ASSERT_TRUE(QDir(m_folder.filePath(QStringLiteral("app/logs"))).removeRecursively());
    appLog(QStringLiteral("two")).waitForFinished();
    const QStringList files =
        QDir(m_folder.filePath(QStringLiteral("app/logs"))).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(readText(m_folder.filePath(QStringLiteral("app/logs/") + files[0]))
                    .endsWith(QStringLiteral("  two\n")));
}

TEST_F(AppLogTest, UnwritableLogFolderLosesTheEntryQuietly)
{
    // A plain file where the logs folder belongs: every write fails, none throws.
    QDir().mkpath(m_folder.filePath(QStringLiteral("app")));
    QFile blocker(m_folder.filePath(QStringLiteral("app/logs")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_NO_THROW(appLog(QStringLiteral("lost")).waitForFinished());
    EXPECT_NO_THROW(pruneOldLogs().waitForFinished());
    appendLogLine(QStringLiteral("20260101"), QStringLiteral("x"));
}

TEST(FormatLogEntry, TimestampWithMicrosecondsOnlyWhenPresent)
{
    const QDateTime at(QDate(2026, 3, 5), QTime(14, 7, 9, 42), Qt::LocalTime);
    // Microseconds follow the milliseconds as three more digits, 042 and 381 giving .042381, and
    // are left out when 0.
    EXPECT_EQ(formatLogEntry(at, 381, QStringLiteral("m"), std::nullopt, std::nullopt),
              QStringLiteral("2026-03-05 14:07:09.042381  m\n"));
    // An empty error still gets its line; only nullopt drops it.
    EXPECT_EQ(formatLogEntry(at, 0, QStringLiteral("m"), QString(), std::nullopt),
              QStringLiteral("2026-03-05 14:07:09.042  m\n  error: \n"));
    const QDateTime early(QDate(987, 1, 2), QTime(3, 4, 5, 6), Qt::LocalTime);
    EXPECT_EQ(formatLogEntry(early, 7, QStringLiteral("m"), std::nullopt, QStringLiteral("s")),
              QStringLiteral("0987-01-02 03:04:05.006007  m\n  stack: s\n"));
    EXPECT_EQ(logDateStamp(QDate(2026, 3, 5)), QStringLiteral("20260305"));
    EXPECT_EQ(logDateStamp(QDate(987, 11, 25)), QStringLiteral("9871125"));
}

class PruneOldLogsTest : public ::testing::Test
{
protected:
    // Creates the named files empty, prunes once and returns the names left, sorted. Each QFile
    // closes at the end of its turn, before the pruning, since some platforms refuse to delete an
    // open file.
    QStringList survivorsOf(const QStringList &names)
    {
        const QDir logs(logsDirectory());
        for (const QString &name : names) {
            QFile file(logs.filePath(name));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        logs.mkdir(QStringLiteral("app-folder"));
        pruneOldLogs().waitForFinished();
        QStringList left = logs.entryList(QDir::Files | QDir::Hidden, QDir::Name);
        EXPECT_TRUE(logs.exists(QStringLiteral("app-folder")));
        return left;
    }
    static QStringList days(int from, int to)
    {
        QStringList names;
        for (int d = from; d <= to; ++d)
            names += QStringLiteral("app-202601%1.log").arg(d, 2, 10, QLatin1Char('0'));
        return names;
    }

    test::TempAppFolder m_folder;
};

// Nine logs lose the two smallest names, days 1 and 2; notes.txt is neither deleted nor counted
// among the seven.
TEST_F(PruneOldLogsTest, KeepsTheSevenGreatestNames)
{
    EXPECT_EQ(survivorsOf(days(1, 9) + QStringList{QStringLiteral("notes.txt")}),
              days(3, 9) + QStringList{QStringLiteral("notes.txt")});
}

// Names are compared, not dates: 'o' sorts after '2', so app-old.log takes one of the seven places
// and day 3 goes as well.
TEST_F(PruneOldLogsTest, NonDateNameSortsAfterDigits)
{
    EXPECT_EQ(survivorsOf(days(1, 9) + QStringList{QStringLiteral("app-old.log")}),
              days(4, 9) + QStringList{QStringLiteral("app-old.log")});
}

TEST_F(PruneOldLogsTest, SevenOrFewerAreLeftAlone)
{
    EXPECT_EQ(survivorsOf(days(1, 7)), days(1, 7));
}

} // namespace
} // namespace tarsin
