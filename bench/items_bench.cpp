// The stock writers against raw sqlite3: 1,000 stock adjustments through the repository, each
// its own transaction, against the same statements hand-written in one raw loop; and the
// stock-by-location query of an item with 50,000 movements over 20 locations. Prints the
// figures side by side at the end.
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
#include <ctime>
#include <string>

#include "bench_support.h"
#include "raw_rows.h"

using namespace tarsin;

namespace {

constexpr int kAdjustments = 1000;
constexpr int kMovements = 50'000;
constexpr int kLocations = 20;

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db =
        std::make_unique<AppDatabase>([path = dir.path()] { return path; });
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
    Fixture f;
    StockAdjustmentRepository repo(*f.db);
    const std::int64_t date = nowUtcMillis();
    const bench::CpuCounter cpu(state);
    for (auto _ : state) {
        for (int i = 0; i < kAdjustments; ++i) {
            const auto direction =
                i % 2 ? StockAdjustmentDirection::reduce : StockAdjustmentDirection::add;
            benchmark::DoNotOptimize(bench::wait(
                repo.adjust(f.item, direction, 1000 + i, false, StockAdjustmentReason::counted,
                            QStringLiteral("shelf"), date, std::nullopt, std::nullopt)));
        }
    }
    state.SetItemsProcessed(state.iterations() * kAdjustments);
}
BENCHMARK(adjustmentsThroughRepository)->Unit(benchmark::kMillisecond)->Iterations(1);

// The statements of one adjustment, prepared once: the closed-year check of the date's year,
// the stock increment and the movement with its reason, each adjustment inside its own
// BEGIN IMMEDIATE ... COMMIT.
void adjustmentsRawSqlite(benchmark::State &state)
{
    Fixture f;
    const std::int64_t date = nowUtcMillis();
    const QByteArray itemUuid = f.item.uuid.toUtf8();
    const bench::CpuCounter cpu(state);
    for (auto _ : state) {
        bench::wait(f.db->run([&](Connection &c) {
            sqlite3 *db = c.handle();
            sqlite3_stmt *check = nullptr;
            sqlite3_stmt *increment = nullptr;
            sqlite3_stmt *movement = nullptr;
            sqlite3_prepare_v2(db,
                               "SELECT id FROM fy_closures WHERE fy_label = ? AND status = "
                               "'closed' AND deleted_at IS NULL LIMIT 1",
                               -1, &check, nullptr);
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
                const std::int64_t delta = i % 2 ? -(1000 + i) : 1000 + i;
                sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                const QByteArray fyLabel = fyLabelForMillis(date).toUtf8();
                sqlite3_bind_text(check, 1, fyLabel.constData(), -1, SQLITE_STATIC);
                sqlite3_step(check);
                sqlite3_reset(check);
                const std::int64_t now = nowUtcMillis();
                sqlite3_bind_int64(increment, 1, delta);
                sqlite3_bind_int64(increment, 2, now);
                sqlite3_bind_text(increment, 3, itemUuid.constData(), -1, SQLITE_STATIC);
                const bool changed = sqlite3_step(increment) == SQLITE_ROW;
                while (sqlite3_step(increment) == SQLITE_ROW) {
                }
                sqlite3_reset(increment);
                if (changed) {
                    const QByteArray uuid = newUuidV7().toUtf8();
                    const QByteArray reason =
                        (QStringLiteral("counted: ") + QStringLiteral("shelf")).toUtf8();
                    sqlite3_bind_int64(movement, 1, date);
                    sqlite3_bind_int64(movement, 2, now);
                    sqlite3_bind_text(movement, 3, uuid.constData(), -1, SQLITE_TRANSIENT);
                    sqlite3_bind_text(movement, 4, itemUuid.constData(), -1, SQLITE_STATIC);
                    sqlite3_bind_int64(movement, 5, delta);
                    sqlite3_bind_text(movement, 6, reason.constData(), -1, SQLITE_TRANSIENT);
                    sqlite3_step(movement);
                    sqlite3_reset(movement);
                }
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

// The processor time of the calling thread: on a loaded machine the query's own time on the
// worker, apart from the time it waited to be scheduled.
double threadCpuMillis()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void reportWorkerCpu(benchmark::State &state, double totalMillis)
{
    state.counters["workerCpuMs"] =
        benchmark::Counter(totalMillis / static_cast<double>(state.iterations()));
}

// One item with 50,000 movements over 20 locations (every tenth without one), beside 50,000
// movements of other items, so the item's rows have to be found among others.
Fixture &ledgerFixture()
{
    static Fixture f = [] {
        Fixture fixture;
        bench::wait(fixture.db->transaction([&](Connection &c) {
            StockMovementsDao dao(c);
            for (int i = 0; i < kMovements; ++i) {
                MovementDetails details;
                if (i % 10 != 0)
                    details.godownUuid = QStringLiteral("godown-%1").arg(i % kLocations);
                dao.insertMovement(i % 3 ? 1000 : -2000, fixture.item.uuid,
                                   StockMovementsDao::kAdjustment, details);
                dao.insertMovement(500, QStringLiteral("other-%1").arg(i % 97),
                                   StockMovementsDao::kSale);
            }
        }));
        return fixture;
    }();
    return f;
}

void stockByLocation50k(benchmark::State &state)
{
    Fixture &f = ledgerFixture();
    double workerCpu = 0; // written on the worker, read after each wait
    for (auto _ : state) {
        const LocationStock stock = bench::wait(f.db->run([&](Connection &c) {
            const double start = threadCpuMillis();
            LocationStock result =
                StockMovementsDao(c).stockByLocation(f.item.uuid, f.item.openingStockMilli);
            workerCpu += threadCpuMillis() - start;
            return result;
        }));
        benchmark::DoNotOptimize(stock.size());
    }
    reportWorkerCpu(state, workerCpu);
}
BENCHMARK(stockByLocation50k)->Unit(benchmark::kMillisecond);

void stockByLocation50kRawSqlite(benchmark::State &state)
{
    Fixture &f = ledgerFixture();
    const QByteArray itemUuid = f.item.uuid.toUtf8();
    double workerCpu = 0;
    for (auto _ : state) {
        const LocationStock stock = bench::wait(f.db->run([&](Connection &c) {
            const double start = threadCpuMillis();
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(c.handle(),
                               "SELECT godown_uuid AS g, COALESCE(SUM(base_quantity_milli), 0) AS "
                               "s FROM stock_movements WHERE item_uuid = ? AND deleted_at IS NULL "
                               "GROUP BY godown_uuid",
                               -1, &st, nullptr);
            sqlite3_bind_text(st, 1, itemUuid.constData(), -1, SQLITE_STATIC);
            LocationStock result;
            while (sqlite3_step(st) == SQLITE_ROW)
                result[bench::raw::optText(st, 0)] = sqlite3_column_int64(st, 1);
            sqlite3_finalize(st);
            result[std::nullopt] += f.item.openingStockMilli;
            workerCpu += threadCpuMillis() - start;
            return result;
        }));
        benchmark::DoNotOptimize(stock.size());
    }
    reportWorkerCpu(state, workerCpu);
}
BENCHMARK(stockByLocation50kRawSqlite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    bench::RecordingReporter reporter;
    bench::runBenchmarks(argc, argv, &reporter);

    const auto find = [&reporter](const std::string &name) { return reporter.seconds(name); };
    const double ours = find("adjustmentsThroughRepository");
    const double raw = find("adjustmentsRawSqlite");
    const double byLocation = find("stockByLocation50k");
    const double byLocationRaw = find("stockByLocation50kRawSqlite");
    if (ours > 0 && raw > 0)
        std::printf("%d adjustments: repository %.1f ms (cpu %.1f ms), raw sqlite3 %.1f ms (cpu "
                    "%.1f ms), ratio %.2fx (target <= 2x)\n",
                    kAdjustments, ours * 1e3,
                    reporter.counter("adjustmentsThroughRepository", "cpuMs"), raw * 1e3,
                    reporter.counter("adjustmentsRawSqlite", "cpuMs"), ours / raw);
    if (byLocation > 0 && byLocationRaw > 0)
        std::printf("stock by location, %d movements over %d locations: %.2f ms (worker CPU "
                    "%.2f ms), raw sqlite3 %.2f ms (worker CPU %.2f ms) (target < 30 ms)\n",
                    kMovements, kLocations, byLocation * 1e3,
                    reporter.counter("stockByLocation50k", "workerCpuMs"), byLocationRaw * 1e3,
                    reporter.counter("stockByLocation50kRawSqlite", "workerCpuMs"));
    return 0;
}
