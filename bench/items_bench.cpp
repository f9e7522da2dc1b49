// The stock writers against raw sqlite3: 1,000 stock adjustments through the repository, each
// its own transaction, against the same statements hand-written in one raw loop; and stock by
// location on the big book, of one item and of every item (one read of the sums kept per item and
// place), beside its statements stepped by hand into the same result. Prints the medians side by
// side at the end.
#include "database/app_database.h"
#include "items/item_repository.h"
#include "items/stock_adjustment_repository.h"
#include "items/stock_movements_dao.h"
#include "shared/clock.h"
#include "shared/financial_year.h"
#include "shared/uuid.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "big_book.h"
#include "raw_rows.h"
#include "verdict.h"

using namespace tarsin;
using tarsin::bench::BigBook;

namespace {

// Times pairs of benchmarks, one side through the repository or DAO and the other stepping sqlite3
// by hand, and prints them against each other. The adjustment pair writes, so each side builds its
// own Fixture, a temporary database holding one item; the location benchmarks only read, and take
// a BigBook of the size given by the benchmark argument. The hand-written sides still run as jobs
// on the program's own Connection and reach sqlite3 through its handle. main runs everything into
// a RecordingReporter first, then looks figures up by benchmark name, so its strings have to
// follow any renamed function.
constexpr int kAdjustments = 1000;

// Member order matters: members are initialised top to bottom, so the folder exists before the
// database opens in it and the database before the item is created. Destruction runs the other
// way, letting the database go before its folder is deleted.
struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db =
        std::make_unique<AppDatabase>([path = dir.path()] { return path; });
    // Waiting here means the item is committed before a benchmark body starts. The adjustments
    // alternate +1000, -1001, +1002, -1003 and so on, so each pair nets -1 and all 1,000 together
    // net -500, far from using up this opening stock.
    Item item = bench::wait(db->transaction([](Connection &c) {
        ItemFields fields;
        fields.name = QStringLiteral("Bolt");
        fields.openingStockMilli = 1'000'000;
        return ItemRepository::createItem(c, fields);
    }));
};

// One iteration per repetition, so that each repetition adjusts the same fresh file.
void adjustmentsThroughRepository(benchmark::State &state)
{
    // Built ahead of the counter and the timed loop, so opening the file and creating the item
    // stay out of the figures.
    Fixture f;
    StockAdjustmentRepository repo(*f.db);
    // Read once, so all the adjustments carry the same date and fall in the same financial year.
    const std::int64_t date = nowUtcMillis();
    const bench::CpuCounter cpu(state);
    for (auto _ : state) {
        for (int i = 0; i < kAdjustments; ++i) {
            // Even passes add and odd ones reduce, with the size passed as a positive number: i =
            // 0 adds 1000, i = 1 reduces by 1001. The raw loop has to produce the same sequence as
            // signed deltas.
            const auto direction =
                i % 2 ? StockAdjustmentDirection::reduce : StockAdjustmentDirection::add;
            // Waiting inside the loop makes the adjustments strictly sequential, so each one pays
            // for its own hand-over to the database as well as its own transaction.
            benchmark::DoNotOptimize(bench::wait(
                repo.adjust(f.item, direction, 1000 + i, false, StockAdjustmentReason::counted,
                            QStringLiteral("shelf"), date, std::nullopt, std::nullopt)));
        }
    }
    // Counts single adjustments, which makes the reported rate adjustments per second rather than
    // whole loops per second.
    state.SetItemsProcessed(state.iterations() * kAdjustments);
}
BENCHMARK(adjustmentsThroughRepository)->Unit(benchmark::kMillisecond)->Iterations(1);

// The statements of one adjustment, prepared once: the closed-year check of the date's year,
// the stock increment and the movement with its reason, each adjustment inside its own
// BEGIN IMMEDIATE ... COMMIT.
void adjustmentsRawSqlite(benchmark::State &state)
{
    // The tables come from AppDatabase here too, so the raw statements meet the same schema and
    // the same starting item as the repository does.
    Fixture f;
    const std::int64_t date = nowUtcMillis();
    const QByteArray itemUuid = f.item.uuid.toUtf8();
    const bench::CpuCounter cpu(state);
    for (auto _ : state) {
        // The whole loop is one job, so the hand-over is paid once. It uses run and not
        // transaction because the loop issues its own BEGIN, which SQLite refuses inside an open
        // transaction.
        bench::wait(f.db->run([&](Connection &c) {
            sqlite3 *db = c.handle();
            sqlite3_stmt *check = nullptr;
            sqlite3_stmt *increment = nullptr;
            sqlite3_stmt *movement = nullptr;
            sqlite3_prepare_v2(db,
                               "SELECT id FROM fy_closures WHERE fy_label = ? AND status = "
                               "'closed' AND deleted_at IS NULL LIMIT 1",
                               -1, &check, nullptr);
            // RETURNING gives back a row only when the update matched, which is how the loop
            // learns whether stock moved. A service or a deleted item matches nothing and returns
            // no row.
            sqlite3_prepare_v2(db,
                               "UPDATE items SET current_stock_milli = current_stock_milli + ?, "
                               "updated_at = ? WHERE uuid = ? AND is_service = 0 AND deleted_at "
                               "IS NULL RETURNING uuid",
                               -1, &increment, nullptr);
            sqlite3_prepare_v2(
                db,
                "INSERT INTO stock_movements (created_at, updated_at, uuid, "
                "item_uuid, base_quantity_milli, movement_type, source_invoice_uuid, "
                "reason, batch_uuid, godown_uuid) VALUES (?, ?, ?, ?, ?, "
                "'adjustment', NULL, ?, NULL, NULL)",
                -1, &movement, nullptr);
            for (int i = 0; i < kAdjustments; ++i) {
                // Sign and size in one number: i = 0 gives 1000, i = 1 gives -1001 and i = 999
                // gives -1999.
                const std::int64_t delta = i % 2 ? -(1000 + i) : 1000 + i;
                sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                // Worked out again on each pass although the date is fixed, so its cost counts
                // once per adjustment. SQLITE_STATIC makes SQLite keep the pointer, which holds
                // because fyLabel lives until the end of the pass and is bound anew on the next.
                const QByteArray fyLabel = fyLabelForMillis(date).toUtf8();
                sqlite3_bind_text(check, 1, fyLabel.constData(), -1, SQLITE_STATIC);
                sqlite3_step(check);
                sqlite3_reset(check);
                const std::int64_t now = nowUtcMillis();
                sqlite3_bind_int64(increment, 1, delta);
                sqlite3_bind_int64(increment, 2, now);
                sqlite3_bind_text(increment, 3, itemUuid.constData(), -1, SQLITE_STATIC);
                // The first step carries out the update and yields the returned uuid, if there is
                // one. The loop after it steps on until no row is left, so the statement has
                // finished before the commit.
                const bool changed = sqlite3_step(increment) == SQLITE_ROW;
                while (sqlite3_step(increment) == SQLITE_ROW) {
                }
                // A stepped statement rejects new bindings until it is reset, so without this the
                // next pass could not bind its delta.
                sqlite3_reset(increment);
                // The movement is written only if the stock changed, keeping the item's figure and
                // its movement rows in step.
                if (changed) {
                    const QByteArray uuid = newUuidV7().toUtf8();
                    const QByteArray reason =
                        (QStringLiteral("counted: ") + QStringLiteral("shelf")).toUtf8();
                    // created_at takes the date of the adjustment, while updated_at takes the
                    // moment of writing.
                    sqlite3_bind_int64(movement, 1, date);
                    sqlite3_bind_int64(movement, 2, now);
                    // The uuid and the reason are locals of this block, so SQLite is told to copy
                    // them. itemUuid outlives the statements and can be bound by pointer.
                    sqlite3_bind_text(movement, 3, uuid.constData(), -1, SQLITE_TRANSIENT);
                    sqlite3_bind_text(movement, 4, itemUuid.constData(), -1, SQLITE_STATIC);
                    sqlite3_bind_int64(movement, 5, delta);
                    sqlite3_bind_text(movement, 6, reason.constData(), -1, SQLITE_TRANSIENT);
                    sqlite3_step(movement);
                    sqlite3_reset(movement);
                }
                // Committing inside the loop gives 1,000 separate commits, to match one
                // transaction per adjustment on the repository side. Moving it out of the loop
                // would make the pair incomparable.
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            }
            sqlite3_finalize(check);
            sqlite3_finalize(increment);
            sqlite3_finalize(movement);
        }));
    }
    state.SetItemsProcessed(state.iterations() * kAdjustments);
}
BENCHMARK(adjustmentsRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- stock by location on the big book ----

struct StockKey
{
    // Together with openingMilli this is all a by-location read needs for an item: the uuid
    // selects the movements, and the opening stock is added to their sums.
    QString uuid;
    std::int64_t openingMilli = 0;
};

// Takes a statement that is already prepared and resets it afterwards, so a caller can run it for
// one item after another. The opening stock is added under the std::nullopt key: an opening of
// 1000 with a sum of -300 there gives 700. An item without movements still gets that one entry,
// because operator[] starts a missing key at zero.
LocationStock bareByLocation(sqlite3_stmt *st, const StockKey &item)
{
    bench::raw::bindText(st, 1, item.uuid);
    LocationStock result;
    while (sqlite3_step(st) == SQLITE_ROW)
        result[bench::raw::optText(st, 0)] = sqlite3_column_int64(st, 1);
    sqlite3_reset(st);
    result[std::nullopt] += item.openingMilli;
    return result;
}

// Callers read this list before their timed loop, so walking the items table does not count
// towards the by-location figures.
std::vector<StockKey> itemsOf(BigBook &book)
{
    return bench::wait(book.db().run([](Connection &c) {
        std::vector<StockKey> keys;
        for (const SqlRow &row : c.query(QStringLiteral(
                 "SELECT uuid, opening_stock_milli FROM items WHERE deleted_at IS NULL "
                 "ORDER BY name")))
            keys.push_back({row.text(u"uuid"), row.intValue(u"opening_stock_milli")});
        return keys;
    }));
}

// Searches the whole item list, which is acceptable because it runs once, ahead of the timing. A
// uuid that is not among the live items comes back with an opening stock of 0.
StockKey keyOf(BigBook &book, const QString &uuid)
{
    for (const StockKey &key : itemsOf(book)) {
        if (key.uuid == uuid)
            return key;
    }
    return {uuid, 0};
}

// The "By location" panel of the item with the most movements.
void byLocationOneItem(benchmark::State &state)
{
    BigBook &book = bench::bigBook(static_cast<int>(state.range(0)));
    const StockKey item = keyOf(book, book.busiestItemUuid());
    const bench::CpuCounter cpu(state);
    for (auto _ : state) {
        const LocationStock stock = bench::wait(book.db().run([&](Connection &c) {
            return StockMovementsDao(c).stockByLocation(item.uuid, item.openingMilli);
        }));
        benchmark::DoNotOptimize(stock.size());
    }
}
BENCHMARK(byLocationOneItem)->Apply(bench::bothSizes);

// Takes its SQL text from the DAO, so both sides of the pair run the same statement. The text is
// converted once outside the loop, while preparing and finalising happen on every iteration and
// are part of the time.
void byLocationOneItemBare(benchmark::State &state)
{
    BigBook &book = bench::bigBook(static_cast<int>(state.range(0)));
    const StockKey item = keyOf(book, book.busiestItemUuid());
    const QByteArray sql = StockMovementsDao::stockByLocationSql().toUtf8();
    const bench::CpuCounter cpu(state);
    for (auto _ : state) {
        const LocationStock stock = bench::wait(book.db().run([&](Connection &c) {
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(c.handle(), sql.constData(), -1, &st, nullptr);
            LocationStock result = bareByLocation(st, item);
            sqlite3_finalize(st);
            return result;
        }));
        benchmark::DoNotOptimize(stock.size());
    }
}
BENCHMARK(byLocationOneItemBare)->Apply(bench::bothSizes);

// Each live item's own read, one after the other: what the grouped read must equal.
std::map<QString, LocationStock> byLocationOneByOne(Connection &c)
{
    std::map<QString, LocationStock> stock;
    StockMovementsDao dao(c);
    for (const SqlRow &row : c.query(QStringLiteral(
             "SELECT uuid, opening_stock_milli FROM items WHERE deleted_at IS NULL")))
        stock[row.text(u"uuid")] =
            dao.stockByLocation(row.text(u"uuid"), row.intValue(u"opening_stock_milli"));
    return stock;
}

// Turns the hash into an ordered map, the type byLocationOneByOne returns, so that == can compare
// the two uuid by uuid.
std::map<QString, LocationStock> sorted(const QHash<QString, LocationStock> &stock)
{
    return {stock.keyValueBegin(), stock.keyValueEnd()};
}

// The same three statements stepped by hand into the same figures.
QHash<QString, LocationStock> bareEveryItem(sqlite3 *db)
{
    // The lowest id wins if several godowns are marked default. If there is none, unplaced stays
    // std::nullopt and becomes the key for stock without a place.
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT uuid FROM godowns WHERE deleted_at IS NULL AND is_default = 1 "
                       "ORDER BY id LIMIT 1",
                       -1, &st, nullptr);
    std::optional<QString> unplaced;
    if (sqlite3_step(st) == SQLITE_ROW)
        unplaced = bench::raw::text(st, 0);
    // The same pointer serves all three statements, so each is finalised before the next prepare
    // overwrites it.
    sqlite3_finalize(st);
    QHash<QString, LocationStock> stock;
    sqlite3_prepare_v2(db, "SELECT uuid, opening_stock_milli FROM items WHERE deleted_at IS NULL",
                       -1, &st, nullptr);
    // Seeding with the opening stock gives every live item an entry, even one without movements.
    // The seeded table is also the filter for the sums read below.
    while (sqlite3_step(st) == SQLITE_ROW)
        stock[bench::raw::text(st, 0)][unplaced] = sqlite3_column_int64(st, 1);
    sqlite3_finalize(st);
    const QByteArray grouped = StockMovementsDao::stockByLocationOfEveryItemSql().toUtf8();
    sqlite3_prepare_v2(db, grouped.constData(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        // A sum whose item was not seeded above, such as a deleted one, is dropped and not added
        // as a new entry.
        const auto it = stock.find(bench::raw::text(st, 0));
        if (it == stock.end())
            continue;
        // A length of 0 covers both NULL and empty text, and such a sum goes to the default place.
        // That place may also have a sum of its own, hence the += below: opening 1000, an unplaced
        // -300 and a placed 200 end as 900.
        const std::optional<QString> place =
            sqlite3_column_bytes(st, 1) == 0 ? unplaced : bench::raw::optText(st, 1);
        it.value()[place] += sqlite3_column_int64(st, 2);
    }
    sqlite3_finalize(st);
    return stock;
}

// The same figures by the item's own read, one item after the other (as every item's split was
// read before the grouped statement), beside its statement stepped by hand per item.
void byLocationItemByItem(benchmark::State &state)
{
    BigBook &book = bench::bigBook(static_cast<int>(state.range(0)));
    const std::vector<StockKey> items = itemsOf(book);
    const bench::CpuCounter cpu(state);
    for (auto _ : state) {
        // All the items are read inside one job, so the figure covers the reads and a single
        // hand-over, not one per item.
        const std::size_t entries = bench::wait(book.db().run([&](Connection &c) {
            std::size_t n = 0;
            StockMovementsDao dao(c);
            for (const StockKey &item : items)
                n += dao.stockByLocation(item.uuid, item.openingMilli).size();
            return n;
        }));
        benchmark::DoNotOptimize(entries);
    }
}
BENCHMARK(byLocationItemByItem)->Apply(bench::bothSizes);

// One prepared statement serves every item within an iteration, which works because bareByLocation
// resets it after each read.
void byLocationItemByItemBare(benchmark::State &state)
{
    BigBook &book = bench::bigBook(static_cast<int>(state.range(0)));
    const std::vector<StockKey> items = itemsOf(book);
    const QByteArray sql = StockMovementsDao::stockByLocationSql().toUtf8();
    const bench::CpuCounter cpu(state);
    for (auto _ : state) {
        const std::size_t entries = bench::wait(book.db().run([&](Connection &c) {
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(c.handle(), sql.constData(), -1, &st, nullptr);
            std::size_t n = 0;
            for (const StockKey &item : items)
                n += bareByLocation(st, item).size();
            sqlite3_finalize(st);
            return n;
        }));
        benchmark::DoNotOptimize(entries);
    }
}
BENCHMARK(byLocationItemByItemBare)->Apply(bench::bothSizes);

// Every item's split by location in one job: one read of the sums kept per item and place.
void byLocationAllItems(benchmark::State &state)
{
    BigBook &book = bench::bigBook(static_cast<int>(state.range(0)));
    // Checked before the clock starts, and within one job: the grouped read has to match both the
    // items' own reads and the hand-stepped version, entry by entry.
    const bool same = bench::wait(book.db().run([](Connection &c) {
        const auto grouped = sorted(StockMovementsDao(c).stockByLocationOfEveryItem());
        return grouped == byLocationOneByOne(c) && grouped == sorted(bareEveryItem(c.handle()));
    }));
    // After this call the timed loop below ends without running an iteration, so differing results
    // are reported as an error and not as a time.
    if (!same)
        state.SkipWithError("the grouped read, the items' own reads and the bare one differ");
    const bench::CpuCounter cpu(state);
    for (auto _ : state) {
        const auto entries = bench::wait(book.db().run([](Connection &c) {
            return StockMovementsDao(c).stockByLocationOfEveryItem().size();
        }));
        benchmark::DoNotOptimize(entries);
    }
}
BENCHMARK(byLocationAllItems)->Apply(bench::bothSizes);

// bareEveryItem prepares its three statements anew on each call, so that cost is inside every
// iteration. byLocationAllItems compares its result with the DAO's.
void byLocationAllItemsBare(benchmark::State &state)
{
    BigBook &book = bench::bigBook(static_cast<int>(state.range(0)));
    const bench::CpuCounter cpu(state);
    for (auto _ : state) {
        const auto entries = bench::wait(
            book.db().run([](Connection &c) { return bareEveryItem(c.handle()).size(); }));
        benchmark::DoNotOptimize(entries);
    }
}
BENCHMARK(byLocationAllItemsBare)->Apply(bench::bothSizes);

} // namespace

int main(int argc, char **argv)
{
    bench::RecordingReporter reporter;
    bench::runBenchmarks(argc, argv, &reporter);

    const auto find = [&reporter](const std::string &name) { return reporter.seconds(name); };
    const double ours = find("adjustmentsThroughRepository");
    const double raw = find("adjustmentsRawSqlite");
    // A pair prints only when both medians are above zero, so a benchmark without a recorded time
    // adds no line.
    if (ours > 0 && raw > 0) {
        std::printf("%d adjustments: repository cpu %.1f ms, raw sqlite3 cpu %.1f ms\n",
                    kAdjustments, reporter.counter("adjustmentsThroughRepository", "cpuMs"),
                    reporter.counter("adjustmentsRawSqlite", "cpuMs"));
        bench::printFigureHeading("medians, ms");
        // The reporter gives seconds, so the factor turns them into the milliseconds of the
        // heading: 0.25 becomes 250.
        bench::printRatio("adjustments beside raw sqlite3", ours * 1e3, raw * 1e3, 2);
    }
    // Each entry holds a label, the two benchmark names to look up and the target as text. The
    // names are the plain function names, without the size argument that the library appends.
    const bench::ReadLine lines[] = {
        {"stock by location, busiest item", "byLocationOneItem", "byLocationOneItemBare", "< 1 ms"},
        {"stock by location, every item", "byLocationAllItems", "byLocationAllItemsBare",
         "< 100 ms"},
        {"the same, item by item", "byLocationItemByItem", "byLocationItemByItemBare", ""},
    };
    bench::printReads(reporter, lines);
    return 0;
}
