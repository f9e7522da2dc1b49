#include "database/app_database.h"
#include "database/connection.h"
#include "items/item_image_store.h"
#include "safety/backup_service.h"
#include "safety/zip_archive.h"
#include "shared/clock.h"
#include "support/temp_app_folder.h"
#include "support/wait.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <map>
#include <memory>

#include "crash_books.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

// TARSIN_CRASH_KILLS=500 runs the long form; TARSIN_CRASH_SEED runs another sequence.
int killCount()
{
    const int asked = qEnvironmentVariableIntValue("TARSIN_CRASH_KILLS");
    return asked > 0 ? asked : 20;
}

quint32 firstSeed()
{
    bool ok = false;
    const quint32 asked = qEnvironmentVariable("TARSIN_CRASH_SEED").toUInt(&ok);
    return ok ? asked : 20250601;
}

QElapsedTimer startedClock()
{
    QElapsedTimer clock;
    clock.start();
    return clock;
}

// One writer's output of one round, fed line by line to the shop's reports.
class RoundLog final
{
public:
    RoundLog(QProcess &writer, WriterReports &reports, bool isNewFile)
        : m_writer(writer)
        , m_reports(reports)
        , m_isNewFile(isNewFile)
    {
    }

    void readFor(int ms)
    {
        if (m_writer.bytesAvailable() == 0)
            m_writer.waitForReadyRead(ms);
        m_pending += m_writer.readAllStandardOutput();
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            m_lines << QString::fromUtf8(line);
            m_reports.take(line);
            if (line == "opened") {
                m_phase = Phase::SettingUp;
            } else if (line == "ready") {
                m_phase = Phase::Writing;
                m_readyAt = m_clock.elapsed();
            } else if (m_phase == Phase::Writing && !line.startsWith("try ")) {
                ++m_writes;
            }
        }
    }

    int writes() const { return m_writes; }
    const QStringList &lines() const { return m_lines; }
    qint64 elapsed() const { return m_clock.elapsed(); }
    std::optional<qint64> readyAt() const { return m_readyAt; }
    // Where the kill landed: the opening, the set-up or a write, by its "try" line.
    QString landing() const
    {
        if (m_phase == Phase::Opening)
            return m_isNewFile ? QStringLiteral("first opening") : QStringLiteral("opening");
        const QStringList doubt = m_reports.writeInDoubt().split(QLatin1Char(' '));
        QString what = doubt.first();
        if (what == QLatin1StringView("bill") || what == QLatin1StringView("doc"))
            what += QLatin1Char(' ') + doubt.value(1);
        if (m_phase == Phase::SettingUp)
            return QString(QStringLiteral("set-up ") + what).trimmed();
        return what.isEmpty() ? QStringLiteral("between writes") : what;
    }
    QString tail() const
    {
        return m_lines.mid(std::max<qsizetype>(0, m_lines.size() - 12)).join(QLatin1Char('\n'));
    }

private:
    enum class Phase { Opening, SettingUp, Writing };
    QProcess &m_writer;
    WriterReports &m_reports;
    bool m_isNewFile;
    QByteArray m_pending;
    QStringList m_lines;
    Phase m_phase = Phase::Opening;
    int m_writes = 0;
    QElapsedTimer m_clock = startedClock();
    std::optional<qint64> m_readyAt;
};

// What the writers reported of the goods items' photos in one shop: each item's kind of photo
// (or none), and the change in doubt at a kill. After each kill the program's start repair runs;
// then every row's photo must be there, whole, of a kind that was reported (or was in doubt),
// and the folder must hold no file of a row's item but its own.
class PhotoReports final
{
public:
    void take(const QStringList &lines)
    {
        for (const QString &line : lines) {
            const QStringList fields = line.split(QLatin1Char(' '));
            if (fields.size() >= 3 && fields[0] == u"try" &&
                (fields[1] == u"photo" || fields[1] == u"unphoto")) {
                m_inDoubt = fields[2].toLongLong();
                m_doubtKind = fields.value(3);
            } else if (fields.size() >= 2 && (fields[0] == u"photo" || fields[0] == u"unphoto")) {
                m_kinds[fields[1].toLongLong()] = fields.value(2);
                m_inDoubt.reset();
            }
        }
    }

    QStringList problems(Connection &c, const QString &shop)
    {
        const ItemImageStore store(shop);
        store.repair(c);
        QStringList problems;
        QSet<QString> ownFiles;
        QSet<QString> uuids;
        for (const SqlRow &row :
             c.query(QStringLiteral("SELECT id, uuid, image_path FROM items"))) {
            const std::int64_t id = row.intValue(u"id");
            const QString uuid = row.text(u"uuid");
            const std::optional<QString> path = row.optText(u"image_path");
            uuids.insert(uuid);
            const QString kind = path ? QFileInfo(*path).suffix() : QString();
            if (path) {
                const auto file = store.fileFor(uuid, path);
                if (!file || !QImageReader(*file).canRead())
                    problems << QStringLiteral("item %1 names the photo %2, which is missing or "
                                               "not whole")
                                    .arg(id)
                                    .arg(*path);
                else
                    ownFiles.insert(QFileInfo(*file).fileName());
            }
            const bool inDoubt = m_inDoubt == id;
            const QString reported = m_kinds.count(id) ? m_kinds.at(id) : QString();
            if (kind != reported && !(inDoubt && kind == m_doubtKind))
                problems << QStringLiteral("item %1 has a photo of kind \"%2\"; reported \"%3\"")
                                .arg(id)
                                .arg(kind, reported);
            if (inDoubt)
                m_kinds[id] = kind;
        }
        m_inDoubt.reset();
        for (const QString &name :
             QDir(store.imagesFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            const QString uuid = name.startsWith(u'.') ? name.mid(10, 36) : name.left(36);
            if (uuids.contains(uuid) && !ownFiles.contains(name))
                problems << QStringLiteral("the photo folder keeps %1 after the start").arg(name);
        }
        return problems;
    }

private:
    std::map<std::int64_t, QString> m_kinds;
    std::optional<std::int64_t> m_inDoubt;
    QString m_doubtKind;
};

template <class F> auto onShop(const QString &folder, F &&f)
{
    AppDatabase db([folder] { return folder; });
    auto result = await(db.run(std::forward<F>(f)), 60'000);
    await(db.close());
    return result;
}

// After a kill in "Back up now" to the second folder: the next backup there goes through and
// sweeps what the killed one left, and every archive there reads back whole.
QStringList backupFolderProblems(const QString &shop)
{
    const QString folder = shop + QStringLiteral("-usb");
    QStringList problems;
    AppDatabase db([shop] { return shop; });
    {
        BackupService service(db, shop);
        const auto attempt = [](BackupService &backups, QString to) -> QCoro::Task<QString> {
            try {
                co_await backups.takeManualBackup(std::move(to), nowUtcMillis());
            } catch (const std::exception &error) {
                co_return QString::fromUtf8(error.what());
            }
            co_return QString();
        };
        const QString failed = QCoro::waitFor(attempt(service, folder));
        if (!failed.isEmpty())
            problems << QStringLiteral("the next backup failed: ") + failed;
    }
    await(db.close());
    for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (file.fileName().startsWith(QLatin1Char('.'))) {
            problems << QStringLiteral("left in the backup folder: ") + file.fileName();
            continue;
        }
        try {
            if (ZipReader(file.filePath()).entryNames().value(0) != QStringLiteral("db.sqlite"))
                problems << QStringLiteral("an archive without its database: ") + file.fileName();
        } catch (const std::exception &error) {
            problems << file.fileName() + QStringLiteral(" does not read back: ") +
                            QString::fromUtf8(error.what());
        }
    }
    return problems;
}

} // namespace

// Writers save, delete, restore, edit, convert and pay in a shop, and replace item photos,
// until they are killed at a random moment, from the first opening of a new file to the middle of
// any write. After each kill the file must open sound, with every reported write in it and whole
// books.
TEST(InvoiceCrash, AKillAtAnyMomentLeavesWholeBooks)
{
    const int kills = killCount();
    const quint32 seed = firstSeed();
    SCOPED_TRACE(QStringLiteral("TARSIN_CRASH_SEED=%1").arg(seed).toStdString());
    TempAppFolder folder;
    QRandomGenerator random(seed);

    // Writers start a few rounds ahead and wait for "go <shop>" before they open a database,
    // so their start-up overlaps the earlier rounds.
    constexpr std::size_t kAhead = 3;
    int started = 0;
    std::deque<std::unique_ptr<QProcess>> waiting;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("APPDATA")); // no legacy file to adopt
    const auto startWriters = [&] {
        while (started < kills && waiting.size() < kAhead) {
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(environment);
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process->start(QStringLiteral(TARSIN_CRASH_WRITER),
                           {QString::number(random.generate())});
            waiting.push_back(std::move(process));
            ++started;
        }
    };
    startWriters();

    const QStringList reference = onShop(folder.filePath(QStringLiteral("reference")),
                                         [](Connection &c) { return schemaOf(c); });
    int shops = 0;
    QString shop;
    WriterReports reports;
    PhotoReports photos;
    std::map<QString, int> landings;
    std::size_t facts = 0;
    // From "go" to "ready", by whether the shop is new: a first guess, then what was seen.
    std::map<bool, qint64> untilReadyMs = {{true, 500}, {false, 150}};

    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE(round);
        const bool newShop = round == 0 || random.bounded(8) == 0;
        if (newShop) {
            facts += reports.factCount();
            shop = folder.filePath(QStringLiteral("shop-%1").arg(++shops));
            reports = WriterReports();
            photos = PhotoReports();
        }
        const std::unique_ptr<QProcess> writer = std::move(waiting.front());
        waiting.pop_front();
        ASSERT_TRUE(writer->waitForStarted());
        writer->write(QByteArray("go ") + QDir::toNativeSeparators(shop).toLocal8Bit() + '\n');
        writer->waitForBytesWritten();

        RoundLog log(*writer, reports, newShop);
        // A third of the kills fall anywhere from the opening to the first writes, as long as
        // the opening and set-up took lately; the rest after a few writes, at a random moment
        // of the next.
        qint64 &untilReady = untilReadyMs[newShop];
        qint64 killAt = 0;
        if (random.bounded(3) == 0) {
            killAt = random.bounded(static_cast<quint32>(untilReady + untilReady / 4));
        } else {
            const int writes = 1 + static_cast<int>(random.bounded(8));
            while (log.writes() < writes && log.elapsed() < 30'000 &&
                   writer->state() == QProcess::Running)
                log.readFor(5);
            ASSERT_TRUE(log.writes() >= writes || writer->state() != QProcess::Running)
                << "the writer made no progress in 30 s, after:\n"
                << log.tail().toStdString();
            killAt = log.elapsed() + random.bounded(40);
        }
        while (log.elapsed() < killAt && writer->state() == QProcess::Running)
            log.readFor(1);
        ASSERT_EQ(writer->state(), QProcess::Running)
            << "the writer stopped by itself (its errors are above), after:\n"
            << log.tail().toStdString();
        if (const auto ready = log.readyAt())
            untilReady = (untilReady + *ready) / 2;
        writer->kill();
        ASSERT_TRUE(writer->waitForFinished());
        log.readFor(0);
        const QString landing = log.landing();
        ++landings[landing];
        startWriters();

        photos.take(log.lines());
        QStringList problems = onShop(shop, [&](Connection &c) {
            reports.adoptUnreported(c);
            return QStringList() << bookProblems(c, reference) << reports.missing(c)
                                 << photos.problems(c, shop);
        });
        if (landing == QLatin1StringView("backup"))
            problems << backupFolderProblems(shop);
        ASSERT_TRUE(problems.isEmpty())
            << problems.join(QLatin1Char('\n')).toStdString() << "\nkilled at "
            << landing.toStdString() << " in " << shop.toStdString() << ", after:\n"
            << log.tail().toStdString();
    }
    facts += reports.factCount();
    EXPECT_GT(facts, static_cast<std::size_t>(kills));

    QStringList summary;
    for (const auto &[where, count] : landings)
        summary << QStringLiteral("%1 %2").arg(where).arg(count);
    std::printf("%d kills in %d shops, %zu reported writes; kills landed at: %s\n", kills, shops,
                facts, summary.join(QStringLiteral(", ")).toUtf8().constData());
}
