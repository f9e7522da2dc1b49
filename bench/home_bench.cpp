// The home page and the command palette on the big book: the dashboard's summary read on the
// database worker beside its own statements stepped by hand into the same summary; the
// longest event of the UI thread while a bill saved elsewhere reaches the dashboard's live
// summary; and the palette's three record searches for short queries, the worst case of a
// shopkeeper's typing, beside the same statements stepped by hand. Prints the medians side by
// side at the end.
#include "app/command_palette.h"
#include "app/dashboard_summary.h"
#include "database/app_database_provider.h"
#include "database/like_pattern.h"
#include "database/migrations/kept_balances.h"
#include "invoicing/invoice_repository.h"
#include "invoicing/invoicing_providers.h"
#include "invoicing/sales_figures.h"
#include "items/low_stock.h"
#include "shared/clock.h"
#include "shared/providers/provider_container.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "big_book.h"
#include "raw_rows.h"

using namespace tarsin;
using tarsin::bench::BigBook;

namespace {

// Owns one prepared statement for the length of a scope and finalizes it on the way out. Copying
// is deleted because two owners would finalize the same statement twice.
class Bare
{
public:
    Bare(Connection &c, const QString &sql)
    {
        // The bytes need a name so that the pointer given to SQLite outlives the call. Once the
        // statement is prepared the SQL text is no longer needed, so the array may go.
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_prepare_v2(c.handle(), utf8.constData(), -1, &m_statement, nullptr);
    }
    ~Bare() { sqlite3_finalize(m_statement); }
    Bare(const Bare &) = delete;
    Bare &operator=(const Bare &) = delete;

    sqlite3_stmt *operator*() const { return m_statement; }
    // Anything but a row ends the caller's loop, so the end of the rows and an error look the same
    // here.
    bool next() { return sqlite3_step(m_statement) == SQLITE_ROW; }

private:
    sqlite3_stmt *m_statement = nullptr;
};

// The first benchmark argument is the number of bills, so a benchmark that calls this or measure()
// must be registered with the size first.
BigBook &book(const benchmark::State &state)
{
    return bench::bigBook(static_cast<int>(state.range(0)));
}

// Times the trip to the database worker and back with the read in between. The product's code and
// the bare statements both pass through here, so the cost of changing threads weighs equally on
// the two figures. The book is fetched before the loop, which keeps its setup out of the time.
// Capturing the read by reference holds because the wait returns only once the result is there.
template <class F> void measure(benchmark::State &state, F read)
{
    BigBook &b = book(state);
    const bench::CpuCounter cpu(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::wait(b.db().run([&](Connection &c) { return read(c); })));
}

// ---- the dashboard's summary ----

// The summary's own statements, bound and stepped by hand into the same summary.
DashboardSummary bareSummary(Connection &c, std::int64_t now)
{
    DashboardSummary summary;
    const SalesWindows w = salesWindowsAt(now);
    {
        Bare st(c, salesFiguresSql());
        // Today's bounds are bound twice and the month's once, in the order of the statement's six
        // parameters. SQLite counts parameters from 1, hence i + 1 below.
        const std::int64_t args[] = {w.todayStart,    w.tomorrowStart, w.todayStart,
                                     w.tomorrowStart, w.monthStart,    w.nextMonthStart};
        for (int i = 0; i < 6; ++i)
            sqlite3_bind_int64(*st, i + 1, args[i]);
        if (st.next()) {
            // This row gives four of the figures; the receivables are filled in by the next
            // statement.
            summary.sales = {sqlite3_column_int64(*st, 0), sqlite3_column_int64(*st, 1),
                             sqlite3_column_int64(*st, 2), sqlite3_column_int64(*st, 3), 0};
        }
    }
    {
        Bare st(c, keptReceivablesSql());
        if (st.next())
            summary.sales.receivablesPaise = sqlite3_column_int64(*st, 0);
    }
    {
        Bare st(c, lowStockCountSql());
        if (st.next())
            summary.lowStockCount = sqlite3_column_int64(*st, 0);
    }
    {
        Bare st(c, lowStockItemsSql());
        sqlite3_bind_int64(*st, 1, DashboardSummary::kListLength);
        while (st.next())
            summary.lowStockItems.push_back(bench::raw::item(*st));
    }
    // The party's deleted test stands in the ON clause: in the WHERE clause it would drop the
    // bills of a deleted party, while here they stay with an empty name. The id breaks ties
    // between bills of one date, so the six rows are the same at each run.
    Bare st(c, QStringLiteral(
                   "SELECT i.id, i.invoice_date, i.subtotal_paise, i.cgst_paise + i.sgst_paise + "
                   "i.igst_paise, i.total_paise, i.paid_paise, i.party_id, i.invoice_number, "
                   "COALESCE(p.name, ''), i.status, i.invoice_type = 'sales_return' FROM "
                   "invoices i LEFT JOIN parties p ON p.id = i.party_id AND p.deleted_at IS NULL "
                   "WHERE i.deleted_at IS NULL AND i.invoice_type NOT IN ('purchase', "
                   "'purchase_return') ORDER BY i.invoice_date DESC, i.id DESC LIMIT 6"));
    while (st.next()) {
        BillListRow &row = summary.recentInvoices.emplace_back();
        row.id = sqlite3_column_int64(*st, 0);
        row.invoiceDate = sqlite3_column_int64(*st, 1);
        row.subtotalPaise = sqlite3_column_int64(*st, 2);
        row.taxPaise = sqlite3_column_int64(*st, 3);
        row.totalPaise = sqlite3_column_int64(*st, 4);
        row.paidPaise = sqlite3_column_int64(*st, 5);
        row.partyId = bench::raw::optInteger(*st, 6);
        row.invoiceNumber = bench::raw::text(*st, 7);
        row.partyName = bench::raw::text(*st, 8);
        row.status = billStatusFromText(bench::raw::text(*st, 9));
        row.isReturn = sqlite3_column_int(*st, 10) != 0;
    }
    return summary;
}

// The sales figures and the low stock items are compared in full, the recent bills by id and party
// name. The sizes are compared first, which keeps the indexing below within both lists, and the
// same rows in another order count as different.
bool sameSummary(const DashboardSummary &a, const DashboardSummary &b)
{
    if (!(a.sales == b.sales) || a.lowStockCount != b.lowStockCount ||
        a.lowStockItems.size() != b.lowStockItems.size() ||
        a.recentInvoices.size() != b.recentInvoices.size())
        return false;
    for (std::size_t i = 0; i < a.lowStockItems.size(); ++i)
        if (!(a.lowStockItems[i] == b.lowStockItems[i]))
            return false;
    for (std::size_t i = 0; i < a.recentInvoices.size(); ++i)
        if (a.recentInvoices[i].id != b.recentInvoices[i].id ||
            a.recentInvoices[i].partyName != b.recentInvoices[i].partyName)
            return false;
    return true;
}

void dashboardSummary(benchmark::State &state)
{
    // One moment serves both sides. With a clock read for each, a midnight in between would give
    // them different days and a false mismatch.
    const std::int64_t now = nowUtcMillis();
    // The check runs before the timed loop, so its cost is not in the figure, and a mismatch
    // returns before anything is measured.
    const bool same = bench::wait(book(state).db().run([now](Connection &c) {
        return sameSummary(computeDashboardSummary(c, now), bareSummary(c, now));
    }));
    if (!same) {
        state.SkipWithError("the bare statements read another summary");
        return;
    }
    // The whole summary is computed on the worker, but only the count travels back.
    measure(state, [now](Connection &c) { return computeDashboardSummary(c, now).lowStockCount; });
}
BENCHMARK(dashboardSummary)->Apply(bench::bothSizes);

void dashboardSummaryBare(benchmark::State &state)
{
    const std::int64_t now = nowUtcMillis();
    measure(state, [now](Connection &c) { return bareSummary(c, now).lowStockCount; });
}
BENCHMARK(dashboardSummaryBare)->Apply(bench::bothSizes);

// The longest UI-thread event while a sale saved elsewhere reaches the live summary (the
// re-read runs on the worker); the whole time to the new figures is a counter.
void summaryAfterSave(benchmark::State &state)
{
    BigBook &b = book(state);
    // The container opens a database object of its own on the big book's folder. The folder is
    // captured by value in both lambdas, so neither depends on a local of this function.
    ProviderContainer container(
        {appDatabaseProvider.overrideWith([folder = b.folder()](ProviderContainer &) {
            return std::make_unique<AppDatabase>([folder] { return folder; });
        })});
    auto &summary = container.read(dashboardSummaryProvider);
    // Waits for the first summary, so that the initial load is not taken for the refresh. The call
    // sleeps until an event arrives and does not spin.
    while (!summary.value())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    InvoiceRepository &invoices = container.read(invoiceRepositoryProvider);
    qint64 &longest = bench::TimedApplication::instance().longest;
    double worst = 0;
    for (auto _ : state) {
        // A bill of one unit at 100 rupees with 18% tax: 1000 thousandths, 10000 paise and 1800
        // basis points. Its date is the present moment because the loop below waits for it at the
        // head of a list sorted by newest date; with an old date it would not get there.
        BillInput bill;
        bill.date = nowUtcMillis();
        InvoiceLineDraft line;
        line.description = QStringLiteral("Goods");
        line.quantityMilli = 1000;
        line.baseQuantityMilli = 1000;
        line.ratePaise = 10000;
        line.taxRateBps = 1800;
        bill.lines = {line};
        const Invoice saved = bench::wait(invoices.createSale(std::move(bill)));
        // Cleared only after the save has returned, so events served during the save do not count.
        longest = 0;
        const auto started = std::chrono::steady_clock::now();
        // Waits for this very bill and not just for a change of the summary, so an unrelated
        // refresh does not end the measurement early.
        while (summary.value()->recentInvoices.empty() ||
               summary.value()->recentInvoices.front().id != saved.id)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double total =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // The application keeps the longest event in nanoseconds and the manual time is in
        // seconds: 4,000,000 becomes 0.004, reported as 4 ms. The reported time is therefore the
        // longest event and not the length of the wait, which goes into the counter.
        const double slice = double(longest) / 1e9;
        worst = std::max(worst, slice);
        state.SetIterationTime(slice);
        state.counters["whole_refresh_ms"] = total * 1000;
    }
    state.counters["worst_event_ms"] = worst * 1000;
    container.disposeAll();
}
// Each iteration leaves one more bill in the book, so a repetition adds one.
BENCHMARK(summaryAfterSave)
    ->Arg(BigBook::kInvoices)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// ---- the palette's record searches ----

// Short queries: common letters and figures that match at once, and rare ones that make
// every search read to the end.
const char *const kQueries[] = {"a", "7", "q", "ra", "zq", "inv", "x9z", "50%"};

// The statements name the backslash as the escape character, so a pattern can hold a literal
// percent sign, as the query 50% needs.
PaletteRecords bareSearch(Connection &c, const QString &text)
{
    const QString pattern = likeContaining(text);
    PaletteRecords records;
    // Prepares one search, binds the pattern and the limit of 8, and hands each row to the
    // callback, so each of the three searches must take its two parameters in that order.
    const auto run = [&](const char *sql, const auto &row) {
        Bare st(c, QString::fromLatin1(sql));
        bench::raw::bindText(*st, 1, pattern);
        sqlite3_bind_int(*st, 2, 8);
        while (st.next())
            row(*st);
    };
    run("SELECT * FROM parties WHERE deleted_at IS NULL AND name LIKE ? ESCAPE '\\' ORDER BY "
        "name, id LIMIT ?",
        [&](sqlite3_stmt *st) {
            // Only the id and the name are filled in, read by their position in SELECT *, so a
            // change in the column order of parties must be followed here.
            Party party;
            party.id = bench::raw::integer(st, 4);
            party.name = bench::raw::text(st, 6);
            records.parties.append(paletteRowOf(party));
        });
    run("SELECT * FROM items WHERE deleted_at IS NULL AND name LIKE ? ESCAPE '\\' ORDER BY name, "
        "id LIMIT ?",
        [&](sqlite3_stmt *st) { records.items.append(paletteRowOf(bench::raw::item(st))); });
    // The inner query picks the ids of the 8 newest matches, and the outer one reads full rows for
    // those alone. The order is given again outside because IN does not keep the order of its
    // subquery.
    run("SELECT * FROM invoices WHERE id IN (SELECT id FROM invoices WHERE deleted_at IS NULL AND "
        "invoice_number LIKE ? ESCAPE '\\' ORDER BY invoice_date DESC, id DESC LIMIT ?) ORDER BY "
        "invoice_date DESC, id DESC",
        [&](sqlite3_stmt *st) { records.invoices.append(paletteRowOf(bench::raw::invoice(st))); });
    return records;
}

bool sameRecords(const PaletteRecords &a, const PaletteRecords &b)
{
    return a.parties == b.parties && a.items == b.items && a.invoices == b.invoices;
}

void paletteSearch(benchmark::State &state)
{
    // The second argument is an index into kQueries, since benchmark arguments are integers. The
    // query's text is thus absent from the benchmark's name, and main() has to match it up by
    // index.
    const QString query = QString::fromLatin1(kQueries[state.range(1)]);
    const bool same = bench::wait(book(state).db().run([query](Connection &c) {
        return sameRecords(searchPaletteRecords(c, query), bareSearch(c, query));
    }));
    if (!same) {
        state.SkipWithError("the bare statements found other records");
        return;
    }
    measure(state, [query](Connection &c) { return searchPaletteRecords(c, query).items.size(); });
}

void paletteSearchBare(benchmark::State &state)
{
    const QString query = QString::fromLatin1(kQueries[state.range(1)]);
    measure(state, [query](Connection &c) { return bareSearch(c, query).items.size(); });
}

// Registers two sizes by eight queries, 16 runs for each benchmark, with the size first because
// book() reads it there. Real time is used because the work is done on the worker, where the CPU
// time of the calling thread would miss it.
void queriesOfBothSizes(benchmark::internal::Benchmark *benchmark)
{
    for (int size : {BigBook::kInvoices / 10, BigBook::kInvoices})
        for (int q = 0; q < int(std::size(kQueries)); ++q)
            benchmark->Args({size, q});
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(paletteSearch)->Apply(queriesOfBothSizes);
BENCHMARK(paletteSearchBare)->Apply(queriesOfBothSizes);

} // namespace

int main(int argc, char **argv)
{
    // The application object must exist before the benchmarks run: summaryAfterSave reads its
    // longest event and needs Qt's event loop.
    bench::TimedApplication application(argc, argv);
    bench::initialize(argc, argv);
    bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const bench::ReadLine lines[] = {
        {"dashboard summary", "dashboardSummary", "dashboardSummaryBare", "< 100 ms, <= 1.3x bare"},
    };
    bench::printReads(reporter, lines);
    // Results are looked up by the registered name, with the argument after a slash, so the size
    // here must be the one given to Arg().
    const std::string save = "summaryAfterSave/" + std::to_string(BigBook::kInvoices);
    std::printf("\nsaved bill to new summary, 100,000 bills: longest UI event %.2f ms (target "
                "< 16), whole refresh %.1f ms\n",
                reporter.seconds(save) * 1e3, reporter.counter(save, "whole_refresh_ms"));
    std::printf("\npalette records (medians in ms)   10,000 bills      bare   100,000 bills      "
                "bare   target\n");
    for (int q = 0; q < int(std::size(kQueries)); ++q) {
        // Rebuilds a name as Args() made it, the size and then the query's index: "q" is found
        // under the ending /2. Seconds become milliseconds.
        const auto figure = [&](const char *name, int size) {
            return reporter.seconds(std::string(name) + '/' + std::to_string(size) + '/' +
                                    std::to_string(q)) *
                   1e3;
        };
        std::printf("  %-30s %13.2f %9.2f %15.2f %9.2f   < 50\n",
                    (std::string("\"") + kQueries[q] + "\"").c_str(),
                    figure("paletteSearch", BigBook::kInvoices / 10),
                    figure("paletteSearchBare", BigBook::kInvoices / 10),
                    figure("paletteSearch", BigBook::kInvoices),
                    figure("paletteSearchBare", BigBook::kInvoices));
    }
    return 0;
}
