// The backup of the big book with 200 photos: the program's verified archive (the engine's
// VACUUM INTO, the integrity check of the copy, the ZIP written beside the target and renamed
// over it) beside the plainest way to the same files, VACUUM INTO and `zip -r`, in the same
// run. The longest event of the UI thread while the archive is built, and that progress was
// reported, are counters. Then the invoices list's read on the database worker at a start
// with the start-up backup under way, beside the same read with no backup: the backup copies
// the book on a connection of its own, so the list waits for nothing. Prints the medians side
// by side at the end.
#include "invoicing/bill_list.h"
#include "safety/backup_service.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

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

void backupBare(benchmark::State &state)
{
    BigBook &book = shop();
    bench::CpuCounter cpu(state);
    for (auto _ : state) {
        QTemporaryDir scratch;
        const QString copy = scratch.filePath(QStringLiteral("db.sqlite"));
        bench::wait(book.db().run(
            [copy](Connection &c) { c.execute(QStringLiteral("VACUUM INTO ?"), {copy}); }));
        QFile::link(QDir(book.folder()).filePath(QStringLiteral("item_images")),
                    scratch.filePath(QStringLiteral("item_images")));
        QProcess zip;
        zip.setWorkingDirectory(scratch.path());
        zip.start(QStringLiteral("zip"),
                  {QStringLiteral("-r"), QStringLiteral("-q"), QStringLiteral("bare.zip"),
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
}
