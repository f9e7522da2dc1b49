// Our layer against raw sqlite3 on the same work: change-set inserts, record reads, and how
// many live queries re-run after one write. Prints the medians side by side at the end.
#include "database/app_database.h"
#include "database/change_set_writer.h"
#include "database/tables/all_tables.h"
#include "shared/app_support_directory.h"
#include "shared/clock.h"
#include "shared/uuid.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>

#include "bench_support.h"
#include "raw_rows.h"
#include "verdict.h"

using namespace tarsin;

namespace {

// A temporary database holding one invoice, for the line benchmarks to hang their rows on. The
// members' order matters: `db` is opened in `dir`'s folder, so `dir` must exist first, and as
// members are destroyed in reverse, the database goes before its folder is removed.
struct Fixture
{
    QTemporaryDir dir;
    // The path is captured by value, so the callback needs nothing from the fixture itself and
    // stays valid when the fixture is returned from a function.
    std::unique_ptr<AppDatabase> db =
        std::make_unique<AppDatabase>([path = dir.path()] { return path; });
    Fixture()
    {
        bench::waitServingEvents(db->run([](Connection &c) {
            c.execute(
                QStringLiteral("INSERT INTO invoices (created_at, updated_at, uuid, "
                               "invoice_number, invoice_date) VALUES (1, 1, 'i', 'INV/1', 0)"));
        }));
    }
};

InvoiceLinesCompanion lineChange(int i)
{
    InvoiceLinesCompanion line;
    line.invoiceId = 1;
    line.description = QStringLiteral("Item %1").arg(i);
    line.quantityMilli = 1000;
    line.ratePaise = 10000 + i;
    line.taxablePaise = 10000 + i;
    line.lineTotalPaise = 11800 + i;
    line.taxRateBps = 1800;
    return line;
}

// Times 10,000 inserts through change sets in one transaction. The fixture is built before the
// loop, so opening the database is not counted.
void BM_InsertLinesWithChangeSets(benchmark::State &state)
{
    Fixture f;
    const bench::CpuCounter cpu(state);
    for (auto _ : state) {
        bench::wait(f.db->transaction([](Connection &c) {
            for (int i = 0; i < 10000; ++i)
                insertRow(c, lineChange(i).toColumns());
            // Emptying the table inside the same transaction lets each iteration start from no
            // lines. The delete is part of the measured time, as it is in the raw version.
            c.execute(QStringLiteral("DELETE FROM invoice_lines"));
        }));
    }
}
// Wall time is the figure because the rows are written on the database's worker; the processor
// time of the waiting thread would miss that work.
BENCHMARK(BM_InsertLinesWithChangeSets)->Unit(benchmark::kMillisecond)->UseRealTime();

// The raw side of the same work, on the handle of the program's own connection, so both sides
// write under the same connection settings. It sends its own BEGIN IMMEDIATE and COMMIT, hence
// `run` and not `transaction`.
void BM_InsertLinesRawSqlite(benchmark::State &state)
{
    Fixture f;
    const bench::CpuCounter cpu(state);
    for (auto _ : state) {
        bench::wait(f.db->run([](Connection &c) {
            sqlite3 *db = c.handle();
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            sqlite3_stmt *st = nullptr;
            // Prepared once per iteration and reused for all 10,000 rows, so the cost of compiling
            // the SQL is spread over them.
            sqlite3_prepare_v2(db,
                               "INSERT INTO invoice_lines (created_at, updated_at, uuid, "
                               "invoice_id, description, quantity_milli, rate_paise, "
                               "tax_rate_bps, taxable_paise, line_total_paise) VALUES "
                               "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                               -1, &st, nullptr);
            for (int i = 0; i < 10000; ++i) {
                // What the change set's client defaults give each row: the time and a
                // version-7 uuid; and the same text.
                const std::int64_t now = nowUtcMillis();
                const QByteArray uuid = newUuidV7().toUtf8();
                const QByteArray text = QStringLiteral("Item %1").arg(i).toUtf8();
                sqlite3_bind_int64(st, 1, now);
                sqlite3_bind_int64(st, 2, now);
                // SQLITE_TRANSIENT makes SQLite take its own copy of the text, as the byte array
                // lasts only for this round of the loop.
                sqlite3_bind_text(st, 3, uuid.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(st, 4, 1);
                sqlite3_bind_text(st, 5, text.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(st, 6, 1000);
                sqlite3_bind_int64(st, 7, 10000 + i);
                sqlite3_bind_int64(st, 8, 1800);
                sqlite3_bind_int64(st, 9, 10000 + i);
                sqlite3_bind_int64(st, 10, 11800 + i);
                sqlite3_step(st);
                // A stepped statement must be reset before it can be bound again. Reset keeps the
                // old values, but all ten are bound anew each round.
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
            sqlite3_exec(db, "DELETE FROM invoice_lines", nullptr, nullptr, nullptr);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }));
    }
}
BENCHMARK(BM_InsertLinesRawSqlite)->Unit(benchmark::kMillisecond)->UseRealTime();

// The invoices both read benchmarks share, built on the first call and kept until the program
// ends. Sharing is possible because neither benchmark writes to them, and both call this before
// their timed loop, so filling the table is not measured.
Fixture &invoiceFixture()
{
    static Fixture f = [] {
        Fixture fixture;
        // The recursion counts from 2 to 100001, which adds 100,000 rows to the fixture's own
        // INV/1 without repeating its number: 100,001 in all. Every third row gets a note and the
        // others NULL, so the reads meet both cases.
        bench::waitServingEvents(fixture.db->run([](Connection &c) {
            c.execute(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 100001) "
                "INSERT INTO invoices (created_at, updated_at, uuid, invoice_number, "
                "invoice_date, notes, total_paise) SELECT i, i, 'u' || i, 'INV/' || i, i * 1000, "
                "CASE WHEN i % 3 = 0 THEN 'note' END, i * 100 FROM n"));
        }));
        return fixture;
    }();
    return f;
}

void BM_ReadInvoicesIntoRecords(benchmark::State &state)
{
    Fixture &f = invoiceFixture();
    // Before any timing, both ways of reading are run once and compared record by record, in
    // order. A column read into the wrong field by either side would make the comparison
    // worthless.
    const bool same = bench::waitServingEvents(f.db->run([](Connection &c) {
        const auto records = c.select<InvoicesTable>(QStringLiteral("SELECT * FROM invoices"));
        std::vector<Invoice> byHand;
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(c.handle(), "SELECT * FROM invoices", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            byHand.push_back(bench::raw::invoice(st));
        sqlite3_finalize(st);
        return records == byHand;
    }));
    // After SkipWithError the timed loop below runs no iterations, so no return is needed here.
    if (!same)
        state.SkipWithError("the baseline reads other records");
    const bench::CpuCounter cpu(state);
    for (auto _ : state) {
        // Both sides build their rows on the worker and hand back only the count.
        auto rows = bench::wait(f.db->run([](Connection &c) {
            return c.select<InvoicesTable>(QStringLiteral("SELECT * FROM invoices")).size();
        }));
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_ReadInvoicesIntoRecords)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadInvoicesRawSqlite(benchmark::State &state)
{
    Fixture &f = invoiceFixture();
    const bench::CpuCounter cpu(state);
    for (auto _ : state) {
        auto rows = bench::wait(f.db->run([](Connection &c) {
            // The same records, each column read by hand into its field.
            std::vector<Invoice> out;
            // Prepared and finalized within each iteration, so compiling the statement counts
            // towards the raw time.
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(c.handle(), "SELECT * FROM invoices", -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW)
                out.push_back(bench::raw::invoice(st));
            sqlite3_finalize(st);
            return out.size();
        }));
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_ReadInvoicesRawSqlite)->Unit(benchmark::kMillisecond)->UseRealTime();

// 50 live queries, 5 of them on the written table: counts how many re-run after one write.
void BM_LiveQueriesAfterOneWrite(benchmark::State &state)
{
    // Declared before `queries`, so the live queries are destroyed while their database still
    // exists.
    Fixture f;
    const char *others[] = {"parties",        "items",        "payments",
                            "godowns",        "expenses",     "documents",
                            "money_accounts", "item_batches", "item_serials"};
    std::vector<std::unique_ptr<LiveQueryBase>> queries;
    std::vector<LiveQuery<std::int64_t> *> readers;
    for (int i = 0; i < 50; ++i) {
        // Queries 5 to 49 go round the nine other tables, five on each: 5 % 9 starts at
        // "documents" and 49 % 9 ends at "expenses".
        const QString table =
            i < 5 ? QStringLiteral("item_categories") : QString::fromLatin1(others[i % 9]);
        auto *q = f.db->watch([table](Connection &c) {
            return std::get<std::int64_t>(
                c.queryValue(QStringLiteral("SELECT count(*) FROM ") + table));
        });
        queries.emplace_back(q);
        if (i < 5)
            readers.push_back(q);
    }
    // Runs so far over all the queries, first runs included, so re-runs are the difference between
    // two totals.
    const auto total = [&] {
        int n = 0;
        for (auto &q : queries)
            n += static_cast<LiveQueryBase *>(q.get())->runCount();
        return n;
    };
    // The first runs have to be in before the write, or they would be counted as re-runs.
    while (total() < 50)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    int reruns = 0;
    int i = 0;
    for (auto _ : state) {
        const int before = total();
        // The counter gives each iteration's row its own uuid: 0, 1, 2.
        bench::waitServingEvents(f.db->run([n = i++](Connection &c) {
            c.execute(QStringLiteral("INSERT INTO item_categories (created_at, updated_at, uuid, "
                                     "name) VALUES (1, 1, ?, 'x')"),
                      {QString::number(n)});
        }));
        // The full 200 ms is always waited out, since stopping at the fifth re-run would hide a
        // sixth. The benchmark's time is therefore mostly this wait; its result is the counter.
        QDeadlineTimer settle(200);
        while (!settle.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Overwritten each time, so the counter reports the last write alone, not a sum.
        reruns = total() - before;
    }
    state.counters["reruns"] = reruns;
}
// A fixed count, as every iteration takes at least 200 ms.
BENCHMARK(BM_LiveQueriesAfterOneWrite)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    bench::RecordingReporter reporter;
    bench::runBenchmarks(argc, argv, &reporter);

    bench::printFigureHeading("medians, ms, beside raw sqlite3");
    const auto line = [&reporter](const char *what, const char *ours, const char *raw,
                                  double target) {
        const double a = reporter.seconds(ours);
        const double b = reporter.seconds(raw);
        // A row needs both times, which also keeps the ratio from dividing by zero.
        if (a <= 0 || b <= 0)
            return;
        bench::printRatio(what, a * 1e3, b * 1e3, target);
    };
    // Writes are asked to stay within 2x, as the other write benchmarks; reads within 1.3x.
    line("10,000 line inserts in one transaction", "BM_InsertLinesWithChangeSets",
         "BM_InsertLinesRawSqlite", 2);
    line("100,000 invoices read into records", "BM_ReadInvoicesIntoRecords",
         "BM_ReadInvoicesRawSqlite", 1.3);
    // There is no raw counterpart, so 0 stands in its place; the target of 5 is the number of
    // queries on the written table.
    const double reruns = reporter.counter("BM_LiveQueriesAfterOneWrite", "reruns");
    if (reruns > 0)
        bench::printFigure("live queries of 50 re-run after a write 5 read", reruns, 0, 5);
    return 0;
}
