// The catalogue screens at shop scale: the items list opened on 20,000 items to its painted
// rows, beside a bare sqlite3 read of the same rows; and the CSV import of 100,000 item rows,
// its parse and preview beside a plain split of the text, its commit beside a bare sqlite3
// program inserting the same rows in one transaction. Medians are printed side by side.
#include "database/app_database.h"
#include "database/app_database_provider.h"
#include "items/item_repository.h"
#include "items/items_list.h"
#include "items/ui/items_screen.h"
#include "shared/clock.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/data_table_view.h"
#include "shared/ui/list_screen.h"
#include "shared/uuid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "bench_support.h"
#include "import/csv_import_format.h"
#include "import/import_preview.h"
#include "verdict.h"

using namespace tarsin;

namespace {

// Drives the real items screen and the real CSV import, and sets each beside a plain version of
// the same work. The screen benchmarks open a temporary copy of a cached catalogue database,
// change something, and run the event loop through spin until the table shows the expected number
// of rows. The import benchmarks need no window: importText makes the CSV once, and both commit
// versions write its parsed rows into a new database on each iteration. main has to create the
// application and the catalogue before running anything, and then finds the results by benchmark
// name.
constexpr int kCatalogueItems = 20'000;
constexpr int kImportRows = 100'000;
// Raised whenever what the catalogue builder writes changes.
constexpr int kCatalogueVersion = 1;

// Version and item count are both part of the file name, here catalogue-v1-20000.sqlite, so
// changing either one leads to a new build and leaves the old file unused.
QString catalogueCache()
{
    return QStringLiteral(TARSIN_BENCH_CACHE_DIR "/catalogue-v%1-%2.sqlite")
        .arg(kCatalogueVersion)
        .arg(kCatalogueItems);
}

// The shop's catalogue written once through the program's own store, then copied per run.
class Catalogue
{
public:
    // Building happens only when the cache file is missing. The benchmarks then open the copy, so
    // nothing they write reaches the cached file. The copy is named tarsin.sqlite because that is
    // the file AppDatabase keeps in its folder.
    Catalogue()
    {
        const QString cached = catalogueCache();
        if (!QFile::exists(cached))
            build(cached);
        QFile::copy(cached, m_dir.filePath(QStringLiteral("tarsin.sqlite")));
    }
    QString folder() const { return m_dir.path(); }
    QString databasePath() const { return m_dir.filePath(QStringLiteral("tarsin.sqlite")); }

private:
    // BM_ItemsSearchLetter and its baseline repeat the name and code formulas used here, so a
    // change to them has to be made in all three places.
    static void build(const QString &target)
    {
        QDir().mkpath(QFileInfo(target).path());
        QTemporaryDir building;
        {
            // The inner block closes and destroys the database before the copy below. Only the one
            // file is copied, so everything has to be in it by then.
            AppDatabase db([path = building.path()] { return path; });
            // One transaction for the whole catalogue spares 20,000 separate commits.
            bench::wait(db.transaction([](Connection &c) {
                for (int i = 0; i < kCatalogueItems; ++i) {
                    ItemFields fields;
                    // For i = 100 this gives "Item 3 100" with code 1100, sale price 1100,
                    // purchase price 900, no opening stock, and the service flag set. The leading
                    // i % 97 means that name order differs from insertion order, so reading by
                    // name is not simply reading by id.
                    fields.name = QStringLiteral("Item %1 %2").arg(i % 97).arg(i);
                    fields.hsnCode = QString::number(1000 + i % 9000);
                    fields.salePricePaise = 1000 + i;
                    fields.purchasePricePaise = 800 + i;
                    fields.openingStockMilli = (i % 50) * 1000;
                    fields.lowStockThresholdMilli = 5000;
                    fields.isService = i % 20 == 0;
                    fields.taxRateBps = 1800;
                    ItemRepository::createItem(c, fields);
                }
            }));
            db.close().waitForFinished();
        }
        QFile::copy(QDir(building.path()).filePath(QStringLiteral("tarsin.sqlite")), target);
    }

    // Lives as long as the static Catalogue, so the paths handed out stay valid for every
    // benchmark; the folder is removed when the program ends.
    QTemporaryDir m_dir;
};

// Created on the first call. main makes that call before the benchmarks run, so a build or copy
// never falls inside a measurement.
Catalogue &catalogue()
{
    static Catalogue c;
    return c;
}

// Sleeps between events and tests the condition again only after some have been handled. The
// condition therefore has to become true through events of this thread; there is no time limit.
void spin(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void BM_OpenItems(benchmark::State &state)
{
    // The override makes the screen's providers open the copied catalogue. The folder is captured
    // by value, so the factory does not depend on a temporary string.
    ProviderContainer container(
        {appDatabaseProvider.overrideWith([folder = catalogue().folder()](ProviderContainer &) {
            return std::make_unique<AppDatabase>([folder] { return folder; });
        })});
    QWidget window;
    window.resize(1400, 900);
    window.show();
    // An empty job, waited for, gets the database open before the first iteration, which would
    // otherwise carry that cost alone.
    container.read(appDatabaseProvider).run([](Connection &) {}).waitForFinished();
    for (auto _ : state) {
        // Discards the rows held from the iteration before, so each opening reads them again.
        // Without it, later iterations would measure a screen filled from memory.
        container.invalidate(liveItemRowsProvider);
        auto *screen = new ItemsScreen(container, {}, &window);
        screen->resize(window.size());
        screen->show();
        DataTableView *table = screen->list()->table();
        // Waits for the full count, services included, so a partly filled table does not end the
        // measurement.
        spin([table] { return table->rowCount() == kCatalogueItems; });
        // repaint draws at once, whereas update would only queue the drawing and leave it outside
        // the measured time.
        table->tableView()->viewport()->repaint();
        // Taking the screen down is not part of opening it, so the clock stands still meanwhile.
        state.PauseTiming();
        delete screen;
        state.ResumeTiming();
    }
    container.disposeAll();
}

// Filled by position from the SELECT in BM_OpenItemsBaseline: six integers, the flag, then three
// strings. The column list, this order and the braces there have to change together, since two
// swapped integers would still compile.
struct BareItem
{
    std::int64_t id, tax, sale, purchase, stock, low;
    bool service;
    QString name, hsn, unit;
};

// The connection is opened once, outside the loop, so the iterations measure preparing, reading
// and building the rows, not opening the file.
void BM_OpenItemsBaseline(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(catalogue().databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                    nullptr);
    for (auto _ : state) {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT id, tax_rate_bps, sale_price_paise, purchase_price_paise, "
                           "current_stock_milli, low_stock_threshold_milli, is_service, name, "
                           "hsn_code, unit FROM items WHERE deleted_at IS NULL ORDER BY name",
                           -1, &s, nullptr);
        std::vector<BareItem> rows;
        // SQLite's text pointer is good only until the next step, so the text is copied into a
        // QString. A NULL column gives a null pointer with length 0, and so an empty string.
        const auto text = [s](int column) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, column)),
                                     sqlite3_column_bytes(s, column));
        };
        while (sqlite3_step(s) == SQLITE_ROW) {
            rows.push_back({sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1),
                            sqlite3_column_int64(s, 2), sqlite3_column_int64(s, 3),
                            sqlite3_column_int64(s, 4), sqlite3_column_int64(s, 5),
                            sqlite3_column_int(s, 6) != 0, text(7), text(8), text(9)});
        }
        sqlite3_finalize(s);
        benchmark::DoNotOptimize(rows.data());
    }
    sqlite3_close(db);
}

// One letter typed into the items' search: from the key to every match on screen (manual
// time), with the longest UI-thread event meanwhile, on a catalogue of more items than the list
// tests on the UI thread.
void BM_ItemsSearchLetter(benchmark::State &state)
{
    using Timed = bench::TimedEventsApplication<QApplication>;
    ProviderContainer container(
        {appDatabaseProvider.overrideWith([folder = catalogue().folder()](ProviderContainer &) {
            return std::make_unique<AppDatabase>([folder] { return folder; });
        })});
    QWidget window;
    window.resize(1400, 900);
    window.show();
    auto *screen = new ItemsScreen(container, {}, &window);
    screen->resize(window.size());
    screen->show();
    DataTableView *table = screen->list()->table();
    // The list has to be complete before the first letter, otherwise the time would include
    // loading it.
    spin([table] { return table->rowCount() == kCatalogueItems; });
    // Names "Item <i % 97> <i>", codes 1000 + i % 9000: the matches of "7", worked out plainly.
    int expected = 0;
    // The count must be exact, because the loop below waits for equality. An item counts once even
    // if both texts match: i = 7 has a 7 in "item 7 7" and in 1007, while i = 6000, "item 83
    // 6000", matches only through its code 7000.
    for (int i = 0; i < kCatalogueItems; ++i)
        expected += (QStringLiteral("item %1 %2").arg(i % 97).arg(i).contains(u'7') ||
                     QString::number(1000 + i % 9000).contains(u'7'))
                        ? 1
                        : 0;
    double worst = 0;
    for (auto _ : state) {
        // Cleared on each pass, so events from loading the list or from emptying the search do not
        // count as part of this one.
        Timed::instance().longest = 0;
        QElapsedTimer timer;
        timer.start();
        screen->list()->searchField()->setText(QStringLiteral("7"));
        spin([&] { return table->rowCount() == expected; });
        table->tableView()->viewport()->repaint();
        // The time is taken by hand, in seconds, straight after the repaint. Clearing the field
        // and waiting for the full list below therefore stay out of it.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // Has to come before worst is updated, or the comparison could never be true. The event is
        // named only when it beats the longest so far, in milliseconds.
        if (double(Timed::instance().longest) / 1e6 > worst)
            std::fprintf(stderr, "search, longest UI event: %s\n",
                         qPrintable(Timed::instance().longestEvent));
        worst = std::max(worst, double(Timed::instance().longest) / 1e6);
        // Brings all the rows back, so the next pass starts from the full list and its setText is
        // a real change of text.
        screen->list()->searchField()->clear();
        spin([&] { return table->rowCount() == kCatalogueItems; });
    }
    // main reads this counter by the same name for its line on the longest UI block.
    state.counters["worst_event_ms"] = worst;
    // The screen was built on the container, so it goes first and the container's providers are
    // disposed of afterwards.
    delete screen;
    container.disposeAll();
}

// The same test done plainly: every item's name and code, lower-cased, searched for the letter.
void BM_ItemsSearchLetterBaseline(benchmark::State &state)
{
    // The texts are made before the timing, but lower-casing them is part of each iteration.
    std::vector<std::pair<QString, QString>> items;
    for (int i = 0; i < kCatalogueItems; ++i)
        items.emplace_back(QStringLiteral("Item %1 %2").arg(i % 97).arg(i),
                           QString::number(1000 + i % 9000));
    const QString letter = QStringLiteral("7");
    for (auto _ : state) {
        std::vector<int> shown;
        for (int i = 0; i < int(items.size()); ++i) {
            if (items[std::size_t(i)].first.toLower().contains(letter) ||
                items[std::size_t(i)].second.toLower().contains(letter))
                shown.push_back(i);
        }
        benchmark::DoNotOptimize(shown.data());
    }
}

// Built on the first call and kept. Callers fetch it before their timed loop, so putting together
// 100,000 lines is never measured.
const QString &importText()
{
    static const QString text = [] {
        QString csv = QStringLiteral("Name,HSN,Unit,GST Rate,Sale Price,Purchase Price,Opening "
                                     "Stock,Low Stock,Is Service,Category\r\n");
        for (int i = 0; i < kImportRows; ++i) {
            // The sale price holds a comma inside quotes, so splitting at every comma would break
            // the line. For i = 1234 the fields are "Imported item 1234", 2234, pcs, 18,
            // "1,234.50", 1034, 34, 2, no and "Group 34"; the padding to three digits makes i = 7
            // read "1,007.50".
            csv += QStringLiteral("Imported item %1,%2,pcs,18,\"1,%3.50\",%4,%5,2,no,Group %6\r\n")
                       .arg(i)
                       .arg(1000 + i % 9000)
                       .arg(i % 1000, 3, 10, QLatin1Char('0'))
                       .arg(800 + i % 500)
                       .arg(i % 100)
                       .arg(i % 40);
        }
        return csv;
    }();
    return text;
}

void BM_ImportParsePreview(benchmark::State &state)
{
    const QString &text = importText();
    for (auto _ : state) {
        const ImportPreview preview = buildItemImportPreview(parseItemsCsv(text), {});
        benchmark::DoNotOptimize(preview.items.data());
    }
}

void BM_ImportParseBaseline(benchmark::State &state)
{
    const QString &text = importText();
    for (auto _ : state) {
        std::vector<QStringList> rows = splitCsv(text);
        benchmark::DoNotOptimize(rows.data());
    }
}

// Dereferences the value of each parsed row, so it relies on every line of importText being a
// valid item. The loop binds to a member of the temporary result, which keeps that result alive
// until the loop ends.
std::vector<ItemImportRow> importRows()
{
    std::vector<ItemImportRow> rows;
    for (const auto &row : parseItemsCsv(importText()).rows)
        rows.push_back(*row.value);
    return rows;
}

// Each iteration imports into a new, empty database, so no rows from an earlier pass are there to
// be matched or to slow the inserts.
void BM_ImportCommit(benchmark::State &state)
{
    const std::vector<ItemImportRow> rows = importRows();
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        auto db = std::make_unique<AppDatabase>([path = dir->path()] { return path; });
        // Opens the new database while the clock is paused, leaving only the import itself to be
        // timed.
        db->run([](Connection &) {}).waitForFinished();
        state.ResumeTiming();
        benchmark::DoNotOptimize(bench::wait(ItemRepository(*db).importItems(rows)));
        state.PauseTiming();
        // Close, then destroy, then delete the folder: the database has to let go of its files
        // before they are removed.
        db->close().waitForFinished();
        db.reset();
        dir.reset();
        // The clock must be running again here, because the next pass starts by pausing it.
        state.ResumeTiming();
    }
}

void BM_ImportCommitBaseline(benchmark::State &state)
{
    const std::vector<ItemImportRow> rows = importRows();
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        {
            // AppDatabase creates the tables and is closed before the raw connection opens the
            // file, so the plain inserts meet the same schema.
            AppDatabase schema([path = dir->path()] { return path; });
            schema.run([](Connection &) {}).waitForFinished();
            schema.close().waitForFinished();
        }
        sqlite3 *db = nullptr;
        sqlite3_open(
            QDir(dir->path()).filePath(QStringLiteral("tarsin.sqlite")).toUtf8().constData(), &db);
        // SQLite does not change the journal mode inside a transaction, so this comes before
        // BEGIN; it is also kept out of the timing.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt *category = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO item_categories (uuid, name, created_at, updated_at) "
                           "VALUES (?, ?, ?, ?)",
                           -1, &category, nullptr);
        // Maps a lower-cased category name to its uuid, so that a category is inserted only the
        // first time it is met. With names from i % 40, the 100,000 rows lead to 40 inserts.
        QHash<QString, QString> categories;
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO items (uuid, name, hsn_code, unit, tax_rate_bps, "
                           "sale_price_paise, purchase_price_paise, opening_stock_milli, "
                           "current_stock_milli, low_stock_threshold_milli, is_service, "
                           "category_uuid, created_at, updated_at) VALUES "
                           "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           -1, &s, nullptr);
        // The UTF-8 bytes die when the lambda returns, so SQLite has to copy them.
        const auto bindText = [](sqlite3_stmt *st, int i, const QString &t) {
            const QByteArray b = t.toUtf8();
            sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        };
        for (const ItemImportRow &row : rows) {
            const std::int64_t now = nowUtcMillis();
            // value returns an empty string for an unknown name, and a stored uuid is not empty,
            // so emptiness alone marks a new category.
            QString categoryUuid = categories.value(row.categoryName->toLower());
            if (categoryUuid.isEmpty()) {
                categoryUuid = newUuidV7();
                bindText(category, 1, categoryUuid);
                bindText(category, 2, *row.categoryName);
                sqlite3_bind_int64(category, 3, now);
                sqlite3_bind_int64(category, 4, now);
                sqlite3_step(category);
                sqlite3_reset(category);
                categories.insert(row.categoryName->toLower(), categoryUuid);
            }
            bindText(s, 1, newUuidV7());
            bindText(s, 2, row.name);
            bindText(s, 3, *row.hsnCode);
            bindText(s, 4, row.unit);
            sqlite3_bind_int64(s, 5, row.taxRateBps);
            sqlite3_bind_int64(s, 6, row.salePricePaise);
            sqlite3_bind_int64(s, 7, row.purchasePricePaise);
            sqlite3_bind_int64(s, 8, row.openingStockMilli);
            // The opening stock is bound a second time, for current_stock_milli: a new item has as
            // much as it opened with.
            sqlite3_bind_int64(s, 9, row.openingStockMilli);
            sqlite3_bind_int64(s, 10, row.lowStockThresholdMilli);
            sqlite3_bind_int(s, 11, row.isService ? 1 : 0);
            bindText(s, 12, categoryUuid);
            sqlite3_bind_int64(s, 13, now);
            sqlite3_bind_int64(s, 14, now);
            sqlite3_step(s);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        sqlite3_finalize(category);
        // The single commit for all the rows is inside the timing, as the cost of making them
        // durable belongs to the import.
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close(db);
        dir.reset();
        state.ResumeTiming();
    }
}

// Measured in wall-clock time, because the benchmark spends part of it waiting for database jobs,
// which this thread's CPU time would not show.
BENCHMARK(BM_OpenItems)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenItemsBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
// UseManualTime makes the library take the value given to SetIterationTime. Five iterations in
// five repetitions come to 25 searches.
BENCHMARK(BM_ItemsSearchLetter)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5)
    ->Repetitions(5);
BENCHMARK(BM_ItemsSearchLetterBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportParsePreview)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ImportParseBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ImportCommit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ImportCommitBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before the application object is created, which is when Qt picks its platform.
    // A value already in the environment is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // This type and not a plain QApplication, because BM_ItemsSearchLetter reads the longest event
    // from its instance.
    bench::TimedEventsApplication<QApplication> application(argc, argv);
    catalogue();
    bench::initialize(argc, argv);
    bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ms = [&](const char *name) { return reporter.seconds(name) * 1e3; };
    std::printf("\n%d items in the list, %d rows imported\n", kCatalogueItems, kImportRows);
    bench::printFigureHeading("medians, ms");
    bench::printFigure("items list painted", ms("BM_OpenItems"), ms("BM_OpenItemsBaseline"), 300);
    bench::printFigure("one letter in the search, every match painted", ms("BM_ItemsSearchLetter"),
                       ms("BM_ItemsSearchLetterBaseline"), 30);
    // There is no baseline for this figure, so 0 stands where the other lines pass theirs.
    bench::printFigure("  longest UI block meanwhile",
                       reporter.counter("BM_ItemsSearchLetter", "worst_event_ms"), 0, 16);
    bench::printFigure("import: parse, preview", ms("BM_ImportParsePreview"),
                       ms("BM_ImportParseBaseline"), 2000);
    bench::printFigure("import: commit", ms("BM_ImportCommit"), ms("BM_ImportCommitBaseline"),
                       5000);
    bench::printRatio("import: commit beside its baseline", ms("BM_ImportCommit"),
                      ms("BM_ImportCommitBaseline"), 2);
    benchmark::Shutdown();
    return 0;
}
