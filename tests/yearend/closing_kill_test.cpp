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
    seen.inDoubt = false;
    if (line == "closed" || line == "ready closed")
        seen.closed = true;
    else if (line == "reopened" || line == "ready open")
        seen.closed = false;
}

} // namespace

// A writer closes and reopens a year until it is killed at a random moment, from its set-up
// through the backup to the middle of the closing write. After each kill the file must be
// sound and the year either closed with its whole snapshot or open as before.
TEST(ClosingKill, TheYearIsClosedWithItsSnapshotOrOpenNeverHalfClosed)
{
    TempAppFolder folder;
    const QString shop = folder.filePath(QStringLiteral("shop"));
    QDir().mkpath(shop);
    QRandomGenerator random(20251231);
    const QString label = QStringLiteral("2024-25");
    int closedSeen = 0;
    int openSeen = 0;

    for (int round = 0; round < killCount(); ++round) {
        SCOPED_TRACE(round);
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(QStringLiteral(TARSIN_CLOSE_WRITER), {shop});
        ASSERT_TRUE(writer.waitForStarted());

        Seen seen;
        QByteArray pending;
        const auto readFor = [&](int ms) {
            if (writer.bytesAvailable() == 0)
                writer.waitForReadyRead(ms);
            pending += writer.readAllStandardOutput();
            qsizetype end;
            while ((end = pending.indexOf('\n')) >= 0) {
                take(seen, pending.left(end));
                pending.remove(0, end + 1);
            }
        };
        QElapsedTimer clock;
        clock.start();
        while (!seen.closed && clock.elapsed() < 60'000 && writer.state() == QProcess::Running)
            readFor(10);
        ASSERT_TRUE(seen.closed.has_value()) << seen.lines.join(QLatin1Char('\n')).toStdString();
        // A close here takes a second or two: the kill falls anywhere in the next few steps.
        const qint64 killAt = clock.elapsed() + random.bounded(6000);
        while (clock.elapsed() < killAt && writer.state() == QProcess::Running)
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
            ++closedSeen;
            const auto snapshot = FyClosingSnapshot::fromJson(rows[0].snapshotJson);
            ASSERT_TRUE(snapshot) << tail;
            EXPECT_EQ(snapshot->asOfExclusiveMs, fyEndMillis(label));
            EXPECT_EQ(snapshot->parties.size(), 1500u) << tail;
        } else {
            ++openSeen;
            if (!rows.empty()) {
                EXPECT_TRUE(rows[0].reopenedAt) << tail;
            }
        }
    }
    std::printf("%d kills: the year was found closed %d times, open %d times\n", killCount(),
                closedSeen, openSeen);
}
