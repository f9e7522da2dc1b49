// The backup of the big book with 200 photos: the program's verified archive (the engine's
// VACUUM INTO, the integrity check of the copy, the ZIP written beside the target and renamed
// over it) beside the plainest way to the same files, VACUUM INTO and `zip -r` at the backup's
// background priority, in the same run. The longest event of the UI thread while the archive is
// built, and that progress was reported, are counters. Then the invoices list's read on the
// database worker at a start with the start-up backup under way, beside the same read with no
// backup: the backup copies the book on a connection of its own, so the list waits for nothing.
// Prints the medians side by side at the end. Last, the day's first automatic backup (its status
// and settings written, the folder pruned) with the invoices list visited again and again until it
// ends, each visit awaited through the UI thread's event loop, beside the same visits with no
// backup: the worst visit is the figure, since one that waits is what the clerk sees.
#include "invoicing/bill_list.h"
#include "safety/auto_backup.h"
#include "safety/auto_backup_settings.h"
#include "safety/backup_service.h"
#include "shared/clock.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "bench_support.h"
#include "big_book.h"
#include "verdict.h"

using namespace tarsin;
using tarsin::bench::BigBook;

namespace {

constexpr int kPhotos = 200;
constexpr qsizetype kPhotoBytes = 150 * 1024;

// The big book with its photos: random bytes, as incompressible as a JPEG.
BigBook &shop()
{
    BigBook &book = bench::bigBook();
    const QDir images(QDir(book.folder()).filePath(QStringLiteral("item_images")));
    if (!images.exists()) {
        QDir().mkpath(images.path());
        QRandomGenerator random(42);
        QByteArray bytes(kPhotoBytes, Qt::Uninitialized);
        for (int i = 0; i < kPhotos; ++i) {
            random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), kPhotoBytes / 4);
            QFile photo(images.filePath(QStringLiteral("item-%1.jpg").arg(i)));
            photo.open(QIODevice::WriteOnly);
            photo.write(bytes);
        }
    }
    return book;
}

void backupArchive(benchmark::State &state)
{
    BigBook &book = shop();
    BackupService service(book.db(), book.folder());
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("backup.zip"));
    qint64 &longest = bench::TimedApplication::instance().longest;
    double worst = 0;
    std::atomic<int> reports = 0;
    bench::CpuCounter cpu(state);
    for (auto _ : state) {
        longest = 0;
        QCoro::waitFor(service.createBackupZip(target, [&reports](double) { ++reports; }));
        worst = std::max(worst, double(longest) / 1e6);
    }
    if (reports == 0 || !QFile::exists(target))
        state.SkipWithError("no archive or no progress");
    state.counters["worst_event_ms"] = worst;
    state.counters["archive_mb"] = double(QFileInfo(target).size()) / 1e6;
}
BENCHMARK(backupArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// At the program's background priority too, so that a loaded machine slows both alike.
void backupBare(benchmark::State &state)
{
    BigBook &book = shop();
    bench::CpuCounter cpu(state);
    const QByteArray niceness = QByteArray::number(BackupService::backupThreadNiceness);
    for (auto _ : state) {
        QTemporaryDir scratch;
        const QByteArray copy = scratch.filePath(QStringLiteral("db.sqlite")).toUtf8();
        int rc = SQLITE_ERROR;
        std::thread vacuum([&] {
            (void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)),
                              BackupService::backupThreadNiceness);
            sqlite3 *db = nullptr;
            rc = sqlite3_open_v2(book.databasePath().toUtf8().constData(), &db,
                                 SQLITE_OPEN_READONLY, nullptr);
            sqlite3_stmt *statement = nullptr;
            if (rc == SQLITE_OK)
                rc = sqlite3_prepare_v2(db, "VACUUM INTO ?", -1, &statement, nullptr);
            if (rc == SQLITE_OK) {
                sqlite3_bind_text(statement, 1, copy.constData(), -1, SQLITE_STATIC);
                rc = sqlite3_step(statement) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
            }
            sqlite3_finalize(statement);
            sqlite3_close(db);
        });
        vacuum.join();
        if (rc != SQLITE_OK)
            state.SkipWithError("VACUUM INTO failed");
        QFile::link(QDir(book.folder()).filePath(QStringLiteral("item_images")),
                    scratch.filePath(QStringLiteral("item_images")));
        QProcess zip;
        zip.setWorkingDirectory(scratch.path());
        zip.start(QStringLiteral("nice"),
                  {QStringLiteral("-n"), QString::fromLatin1(niceness), QStringLiteral("zip"),
                   QStringLiteral("-r"), QStringLiteral("-q"), QStringLiteral("bare.zip"),
                   QStringLiteral("db.sqlite"), QStringLiteral("item_images")});
        if (!zip.waitForFinished(-1) || zip.exitCode() != 0)
            state.SkipWithError("zip failed");
    }
}
BENCHMARK(backupBare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The invoices list's read, as the list asks the worker for it; seconds.
double listRead(BigBook &book)
{
    QElapsedTimer clock;
    clock.start();
    const std::size_t rows = bench::wait(
        book.db().run([](Connection &c) { return readBillList(c, BillSide::Sales).size(); }));
    benchmark::DoNotOptimize(rows);
    return double(clock.nsecsElapsed()) / 1e9;
}

void listDuringStartupBackup(benchmark::State &state)
{
    BigBook &book = shop();
    BackupService service(book.db(), book.folder());
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("startup.zip"));
    for (auto _ : state) {
        QCoro::Task<> backup = service.createBackupZip(target);
        // The copy is under way once the worker has opened the book for it.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.SetIterationTime(listRead(book));
        QCoro::waitFor(std::move(backup));
    }
}
BENCHMARK(listDuringStartupBackup)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5);

void listWithoutBackup(benchmark::State &state)
{
    BigBook &book = shop();
    for (auto _ : state)
        state.SetIterationTime(listRead(book));
}
BENCHMARK(listWithoutBackup)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5);

qint64 threadCpuNanos()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// One visit's time to the whole list, and how long the worker's read of it waited beside its
// own processor time (for a processor, the disk or a lock), ms.
struct Visit
{
    double total = 0;
    double waited = 0;
};

// One visit of the invoices list as its page asks for it: the newest bills first, then the
// whole list, each read on the worker, and the page ready once the whole list has reached the
// UI thread through its event loop (so that whatever else that thread runs meanwhile counts).
Visit listVisit(BigBook &book)
{
    QElapsedTimer clock;
    clock.start();
    AppDatabase &db = book.db();
    const QFuture<std::size_t> head =
        db.run([](Connection &c) { return readBillList(c, BillSide::Sales, 100).size(); });
    const QFuture<std::pair<std::size_t, double>> all = db.run([](Connection &c) {
        QElapsedTimer read;
        read.start();
        const qint64 cpuBefore = threadCpuNanos();
        const std::size_t rows = readBillList(c, BillSide::Sales).size();
        return std::pair{rows, double(read.nsecsElapsed() - (threadCpuNanos() - cpuBefore)) / 1e6};
    });
    QEventLoop loop;
    QFutureWatcher<std::pair<std::size_t, double>> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(all);
    if (!all.isFinished())
        loop.exec();
    benchmark::DoNotOptimize(head.result() + all.result().first);
    return {double(clock.nsecsElapsed()) / 1e6, all.result().second};
}

// Every visit over all the repetitions: the worst visit is judged, not a median.
std::vector<Visit> g_visitsDuringBackup;
std::vector<Visit> g_visitsAlone;

Visit worstOf(const std::vector<Visit> &visits)
{
    Visit worst;
    for (const Visit &visit : visits) {
        if (visit.total > worst.total)
            worst = visit;
    }
    return worst;
}

double medianOf(const std::vector<Visit> &visits, double Visit::*figure)
{
    if (visits.empty())
        return 0;
    std::vector<double> values;
    for (const Visit &visit : visits)
        values.push_back(visit.*figure);
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QCoro::Task<> markEnded(QCoro::Task<QString> work, bool &ended, bool &failed)
{
    try {
        co_await std::move(work);
    } catch (...) {
        failed = true;
    }
    ended = true;
}

// The day's first automatic backup, as the start-up check runs it: due since yesterday, into a
// folder that keeps two archives. The list is visited from its start to its end.
void listVisitsDuringDaysFirstBackup(benchmark::State &state)
{
    BigBook &book = shop();
    BackupService service(book.db(), book.folder());
    QTemporaryDir settingsFolder;
    QTemporaryDir out;
    const AutoBackupStore store([path = settingsFolder.path()] { return path; });
    AutoBackupSettings settings;
    settings.enabled = true;
    settings.retentionN = 2;
    settings.backupFolderPath = out.path();
    AutoBackupRunner runner(service, store);
    qint64 &longest = bench::TimedApplication::instance().longest;
    double worstEvent = 0;
    bool failed = false;
    for (auto _ : state) {
        settings.lastBackupAtUtcMillis = nowUtcMillis() - 86'400'000;
        store.save(settings);
        longest = 0;
        bool ended = false;
        QCoro::Task<> backup = markEnded(runner.run(nowUtcMillis()), ended, failed);
        while (!ended)
            g_visitsDuringBackup.push_back(listVisit(book));
        worstEvent = std::max(worstEvent, double(longest) / 1e6);
    }
    if (failed)
        state.SkipWithError("the backup failed");
    state.counters["worst_event_ms"] = worstEvent;
}
BENCHMARK(listVisitsDuringDaysFirstBackup)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

// As many visits with nothing else under way.
void listVisitsAlone(benchmark::State &state)
{
    BigBook &book = shop();
    for (auto _ : state) {
        for (int i = 0; i < 30; ++i)
            g_visitsAlone.push_back(listVisit(book));
    }
}
BENCHMARK(listVisitsAlone)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    bench::TimedApplication application(argc, argv);
    bench::initialize(argc, argv);
    bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double ours = reporter.seconds("backupArchive") * 1e3;
    const double bare = reporter.seconds("backupBare") * 1e3;
    std::printf("\nbackup of 100,000 bills and %d photos, archive %.1f MB\n", kPhotos,
                reporter.counter("backupArchive", "archive_mb"));
    bench::printFigureHeading("medians, ms");
    bench::printRatio("archive beside VACUUM INTO + zip -r", ours, bare, 1.5);
    bench::printFigure("longest UI event meanwhile",
                       reporter.counter("backupArchive", "worst_event_ms"), 0, 16);
    bench::printRatio("invoices list read during the start-up backup",
                      reporter.seconds("listDuringStartupBackup") * 1e3,
                      reporter.seconds("listWithoutBackup") * 1e3, 1.3);
    const double alone = medianOf(g_visitsAlone, &Visit::total);
    const Visit worst = worstOf(g_visitsDuringBackup);
    const Visit worstAlone = worstOf(g_visitsAlone);
    std::printf("\nthe invoices list visited during the day's first backup: %zu visits, median "
                "%.1f ms (its read waited %.1f ms beside its processor time), worst %.1f ms "
                "(waited %.1f ms); alone: %zu visits, median %.1f ms (waited %.1f ms), worst "
                "%.1f ms (waited %.1f ms)\n",
                g_visitsDuringBackup.size(), medianOf(g_visitsDuringBackup, &Visit::total),
                medianOf(g_visitsDuringBackup, &Visit::waited), worst.total, worst.waited,
                g_visitsAlone.size(), alone, medianOf(g_visitsAlone, &Visit::waited),
                worstAlone.total, worstAlone.waited);
    bench::printFigureHeading("every visit beside the median alone, ms");
    bench::printFigure("worst list visit, day's first backup", worst.total, alone,
                       1.3 * alone + 50);
    bench::printFigure("longest UI event, day's first backup",
                       reporter.counter("listVisitsDuringDaysFirstBackup", "worst_event_ms"), 0,
                       16);
}
