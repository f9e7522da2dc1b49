#include "database/app_database.h"
#include "shared/financial_year.h"
#include "support/temp_app_folder.h"
#include "support/wait.h"
#include "yearend/fy_closing_snapshot.h"
#include "yearend/fy_closures_dao.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace tarsin;
using namespace tarsin::test;

namespace {

int killCount()
{
    const int asked = qEnvironmentVariableIntValue("TARSIN_CLOSE_KILLS");
    return asked > 0 ? asked : 10;
}

struct Seen
{
    std::optional<bool> closed; // after the last step that finished
    bool inDoubt = false;       // a step was started after it
    QStringList lines;
};

void take(Seen &seen, const QByteArray &line)
{
    seen.lines << QString::fromUtf8(line);
    if (line.startsWith("try ")) {
        seen.inDoubt = true;
        return;
    }
    if (line == "backed up")
        return; // the close goes on
    seen.inDoubt = false;
    if (line == "closed" || line == "ready closed")
        seen.closed = true;
    else if (line == "reopened" || line == "ready open")
        seen.closed = false;
}

// Where a round's kill is aimed, in turn: anywhere in the backup, anywhere in the closing
// write (lock and snapshot), or after the write's time has passed, before the reopening.
enum class Aim { Backup, Write, AfterWrite };

} // namespace

// A writer closes and reopens a year until it is killed: in the backup, in the closing write
// or just after it, as its lines show. After each kill the file must be sound and the year
// either closed with its whole snapshot or open as before; across the rounds both are seen.
TEST(ClosingKill, TheYearIsClosedWithItsSnapshotOrOpenNeverHalfClosed)
{
    TempAppFolder folder;
    const QString shop = folder.filePath(QStringLiteral("shop"));
    QDir().mkpath(shop);
    QRandomGenerator random(20251231);
    const QString label = QStringLiteral("2024-25");
    std::map<std::pair<bool, bool>, int> outcomes; // (in doubt, closed) → rounds
    qint64 longestWrite = 0;

    for (int round = 0; round < killCount(); ++round) {
        SCOPED_TRACE(round);
        const Aim aim = Aim(round % 3);
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(QStringLiteral(TARSIN_CLOSE_WRITER), {shop});
        ASSERT_TRUE(writer.waitForStarted());

        Seen seen;
        QByteArray pending;
        QElapsedTimer clock;
        clock.start();
        std::map<QByteArray, qint64> lastAt; // when each line was last read
        std::map<QByteArray, int> times;     // how often
        const auto readFor = [&](int ms) {
            if (writer.bytesAvailable() == 0)
                writer.waitForReadyRead(ms);
            pending += writer.readAllStandardOutput();
            qsizetype end;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(end);
                lastAt[line] = clock.elapsed();
                ++times[line];
                take(seen, line);
                pending.remove(0, end + 1);
            }
        };
        const auto all = [&] { return seen.lines.join(QLatin1Char('\n')).toStdString(); };
        const auto readUntil = [&](const QByteArray &line) {
            const int before = times[line];
            while (times[line] == before && clock.elapsed() < 120'000 &&
                   writer.state() == QProcess::Running)
                readFor(1);
            return times[line] > before;
        };
        // One whole close first, to time its backup and its write on this machine now.
        ASSERT_TRUE(readUntil("try close")) << all();
        const qint64 tryAt = lastAt["try close"];
        ASSERT_TRUE(readUntil("backed up")) << all();
        const qint64 backedUpAt = lastAt["backed up"];
        ASSERT_TRUE(readUntil("closed")) << all();
        const qint64 backupTime = std::max<qint64>(1, backedUpAt - tryAt);
        const qint64 writeTime = std::max<qint64>(1, lastAt["closed"] - backedUpAt);
        longestWrite = std::max(longestWrite, writeTime);

        // Then the kill, aimed from the start of the next close or from its backup's end.
        const QByteArray trigger = aim == Aim::Backup ? "try close" : "backed up";
        ASSERT_TRUE(readUntil(trigger)) << all();
        const qint64 from = lastAt[trigger];
        const qint64 delay = aim == Aim::Backup ? random.bounded(backupTime)
                             : aim == Aim::Write
                                 ? random.bounded(writeTime)
                                 : writeTime + random.bounded(std::min<qint64>(writeTime, 400));
        while (clock.elapsed() < from + delay && writer.state() == QProcess::Running)
            readFor(1);
        ASSERT_EQ(writer.state(), QProcess::Running) << "the writer stopped by itself";
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished());
        readFor(0);

        AppDatabase db([shop] { return shop; });
        const auto [integrity, rows] = await(db.run([label](Connection &c) {
            return std::pair{
                std::get<QString>(c.queryValue(QStringLiteral("PRAGMA integrity_check"))),
                c.select<FyClosuresTable>(
                    QStringLiteral("SELECT * FROM fy_closures WHERE fy_label = ? AND deleted_at "
                                   "IS NULL"),
                    {label})};
        }),
                                             60'000);
        await(db.close());
        const std::string tail = seen.lines.mid(std::max<qsizetype>(0, seen.lines.size() - 6))
                                     .join(QLatin1Char('\n'))
                                     .toStdString();
        EXPECT_EQ(integrity, QStringLiteral("ok"));
        ASSERT_LE(rows.size(), 1u);
        const bool isClosed = !rows.empty() && rows[0].status == QLatin1StringView("closed");
        if (!seen.inDoubt) {
            EXPECT_EQ(isClosed, *seen.closed) << tail;
        }
        if (isClosed) {
            const auto snapshot = FyClosingSnapshot::fromJson(rows[0].snapshotJson);
            ASSERT_TRUE(snapshot) << tail;
            EXPECT_EQ(snapshot->asOfExclusiveMs, fyEndMillis(label));
            EXPECT_EQ(snapshot->parties.size(), 1500u) << tail;
        } else if (!rows.empty()) {
            EXPECT_TRUE(rows[0].reopenedAt) << tail;
        }
        ++outcomes[{seen.inDoubt, isClosed}];
    }
    const auto count = [&](bool inDoubt, bool closed) { return outcomes[{inDoubt, closed}]; };
    std::printf("%d kills: closed %d times (%d of them mid-step), open %d times (%d mid-step); "
                "the longest closing write took %lld ms\n",
                killCount(), count(false, true) + count(true, true), count(true, true),
                count(false, false) + count(true, false), count(true, false),
                static_cast<long long>(longestWrite));
    if (killCount() >= 3) {
        EXPECT_GT(count(false, true) + count(true, true), 0) << "no kill found the year closed";
        EXPECT_GT(count(false, false) + count(true, false), 0) << "no kill found the year open";
    }
}
