// Every report of the registry on the big book, through its registered builder on a read
// connection, for March 2025 and for the financial year 2024-25, each beside a bare loop that
// runs the very statements the report ran (caught as it ran them, values bound) over bare
// sqlite3 and builds one cell per column of every row, texts included. Then the exports of the
// register of every bill (100,000 rows) to CSV, XLSX and PDF. Prints the medians with their
// verdicts at the end.
#include "printing/invoice_fonts.h"
#include "reports/report_export.h"
#include "reports/report_registry.h"
#include "shared/ist_date.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "bench_support.h"
#include "big_book.h"
#include "verdict.h"

using namespace tarsin;

namespace {

const std::int64_t kMarch = istMidnightMillis(2025, 3, 1);
const std::int64_t kApril = istMidnightMillis(2025, 4, 1);
const std::int64_t kYearStart = istMidnightMillis(2024, 4, 1);

ReportFilters filtersFor(bool year)
{
    ReportFilters filters;
    filters.range = {QStringLiteral("Custom"), year ? kYearStart : kMarch, kApril};
    return filters;
}

const std::vector<ReportDefinition> &definitions()
{
    static const std::vector<ReportDefinition> all = allReportDefinitions();
    return all;
}

const ReportDefinition &definition(const char *id)
{
    for (const ReportDefinition &entry : definitions()) {
        if (entry.id == QLatin1StringView(id))
            return entry;
    }
    std::abort();
}

// One statement as the report ran it: its text and the values bound to it, so the bare loop
// prepares the very same statement (a literal in place of a parameter can change the plan).
struct Captured
{
    std::string sql;
    std::vector<std::pair<int, std::string>> values; // parameter, SQL literal: 12, 'text', NULL
};

// Past a quoted literal starting at p (a '' inside it is a quote of the text).
const char *pastQuoted(const char *p)
{
    ++p;
    while (*p) {
        if (*p == '\'' && p[1] == '\'')
            p += 2;
        else if (*p == '\'')
            return p + 1;
        else
            ++p;
    }
    return p;
}

// The literals sqlite3_expanded_sql put where the text has its parameters.
std::vector<std::pair<int, std::string>> boundValues(const char *sql, const char *expanded)
{
    std::vector<std::pair<int, std::string>> values;
    int highest = 0;
    const char *a = sql;
    const char *b = expanded;
    while (*a && *b) {
        if (*a == '\'') { // a literal of the text itself, the same in both
            const char *end = pastQuoted(a);
            b += end - a;
            a = end;
        } else if (*a == '?') {
            ++a;
            int number = 0;
            while (std::isdigit(static_cast<unsigned char>(*a)))
                number = number * 10 + (*a++ - '0');
            // "?" is the one after the highest so far, "?N" is N.
            number = number > 0 ? number : highest + 1;
            highest = std::max(highest, number);
            const char *start = b;
            if (*b == '\'') {
                b = pastQuoted(b);
            } else {
                while (*b && *b != ' ' && *b != ',' && *b != ')' && *b != ';')
                    ++b;
            }
            values.emplace_back(number, std::string(start, b));
        } else {
            ++a;
            ++b;
        }
    }
    return values;
}

void bindLiteral(sqlite3_stmt *st, int index, const std::string &literal)
{
    if (literal == "NULL") {
        sqlite3_bind_null(st, index);
    } else if (literal.front() == '\'') {
        std::string text;
        for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
            text += literal[i];
            if (literal[i] == '\'' && literal[i + 1] == '\'')
                ++i;
        }
        sqlite3_bind_text(st, index, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
    } else if (literal.find_first_of(".eE") != std::string::npos) {
        sqlite3_bind_double(st, index, std::stod(literal));
    } else {
        sqlite3_bind_int64(st, index, std::stoll(literal));
    }
}

// The statements a report runs, as every connection of the program runs them: a trace on each
// connection opened keeps the reads, with their values, while a capture is on.
std::atomic<bool> g_capturing{false};
std::mutex g_capturedMutex;
std::vector<Captured> g_captured;

int keepStatement(unsigned type, void *, void *statement, void *)
{
    if (type != SQLITE_TRACE_STMT || !g_capturing.load())
        return 0;
    auto *st = static_cast<sqlite3_stmt *>(statement);
    const char *sql = sqlite3_sql(st);
    if (!sql || (std::strncmp(sql, "SELECT", 6) != 0 && std::strncmp(sql, "WITH", 4) != 0))
        return 0;
    char *expanded = sqlite3_expanded_sql(st);
    if (expanded) {
        const std::lock_guard lock(g_capturedMutex);
        g_captured.push_back({sql, boundValues(sql, expanded)});
        sqlite3_free(expanded);
    }
    return 0;
}

int traceConnection(sqlite3 *db, char **, const sqlite3_api_routines *)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, keepStatement, nullptr);
    return SQLITE_OK;
}

// The statements of one run of the report, caught once per report and period.
const std::vector<Captured> &statementsOf(const ReportDefinition &entry, bool year)
{
    static std::map<std::pair<QString, bool>, std::vector<Captured>> caught;
    const auto key = std::pair{entry.id, year};
    const auto it = caught.find(key);
    if (it != caught.end())
        return it->second;
    AppDatabase &db = bench::bigBook().db();
    {
        const std::lock_guard lock(g_capturedMutex);
        g_captured.clear();
    }
    g_capturing = true;
    bench::wait(entry.builder(db, filtersFor(year)));
    g_capturing = false;
    const std::lock_guard lock(g_capturedMutex);
    return caught[key] = g_captured;
}

// A report through the program: range(0) is 0 for the month, 1 for the year.
void report(benchmark::State &state, const char *id)
{
    AppDatabase &db = bench::bigBook().db();
    const ReportFilters filters = filtersFor(state.range(0) == 1);
    const ReportDefinition &entry = definition(id);
    const bench::CpuCounter cpu(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::wait(entry.builder(db, filters)).rows.size());
}

// The plainest way to the same cells: each statement the report ran, stepped over the bare
// handle of a read connection, one cell per column of every row.
void bare(benchmark::State &state, const char *id)
{
    AppDatabase &db = bench::bigBook().db();
    const std::vector<Captured> &statements = statementsOf(definition(id), state.range(0) == 1);
    const bench::CpuCounter cpu(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench::wait(db.read([&](Connection &c) {
            ReportTable table;
            for (const Captured &statement : statements) {
                sqlite3_stmt *st = nullptr;
                sqlite3_prepare_v2(c.handle(), statement.sql.c_str(), -1, &st, nullptr);
                for (const auto &[index, literal] : statement.values)
                    bindLiteral(st, index, literal);
                const int columns = sqlite3_column_count(st);
                while (sqlite3_step(st) == SQLITE_ROW) {
                    ReportRow row;
                    row.cells.reserve(std::size_t(columns));
                    for (int i = 0; i < columns; ++i) {
                        switch (sqlite3_column_type(st, i)) {
                        case SQLITE_NULL:
                            row.cells.emplace_back();
                            break;
                        case SQLITE_TEXT:
                        case SQLITE_BLOB:
                            row.cells.emplace_back(QString::fromUtf8(
                                reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                sqlite3_column_bytes(st, i)));
                            break;
                        default:
                            row.cells.emplace_back(std::int64_t(sqlite3_column_int64(st, i)));
                        }
                    }
                    table.rows.push_back(std::move(row));
                }
                sqlite3_finalize(st);
            }
            return table.rows.size();
        })));
    }
    state.counters["statements"] = double(statements.size());
}

// The register of every bill of the book, as the viewer would hand it to an exporter.
const ReportTable &everyBill()
{
    static const ReportTable table = [] {
        ReportFilters filters;
        filters.range = {QStringLiteral("Custom"), kYearStart, istMidnightMillis(2026, 4, 1)};
        return bench::wait(definition("all-transactions").builder(bench::bigBook().db(), filters));
    }();
    return table;
}

void exportCsv(benchmark::State &state)
{
    const ReportTable &table = everyBill();
    for (auto _ : state)
        benchmark::DoNotOptimize(reportTableToCsv(table).toUtf8().size());
    state.counters["rows"] = double(table.rows.size());
}
BENCHMARK(exportCsv)->Unit(benchmark::kMillisecond)->Iterations(1);

void exportXlsx(benchmark::State &state)
{
    const ReportTable &table = everyBill();
    for (auto _ : state)
        benchmark::DoNotOptimize(reportTableToXlsx(table).size());
}
BENCHMARK(exportXlsx)->Unit(benchmark::kMillisecond)->Iterations(1);

void exportPdf(benchmark::State &state)
{
    const ReportTable &table = everyBill();
    const InvoiceFonts &fonts = loadInvoiceFonts();
    for (auto _ : state)
        benchmark::DoNotOptimize(buildReportPdf(table, ReportPdfHeader{}, fonts).size());
}
BENCHMARK(exportPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // The PDF export lays out text, which needs the font database of a GUI application.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Before the book opens, so every connection the program opens is traced.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(traceConnection));
    QGuiApplication gui(argc, argv);
    std::vector<std::string> ids;
    for (const ReportDefinition &entry : definitions())
        ids.push_back(entry.id.toStdString());
    for (const std::string &id : ids) {
        const char *name = id.c_str();
        benchmark::RegisterBenchmark(name, [name](benchmark::State &state) { report(state, name); })
            ->Arg(0)
            ->Arg(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((id + "-bare").c_str(),
                                     [name](benchmark::State &state) { bare(state, name); })
            ->Arg(0)
            ->Arg(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    bench::RecordingReporter reporter;
    bench::initialize(argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bench::printFigureHeading("Reports beside the bare loop over their own statements (ms)");
    for (const std::string &id : ids) {
        for (const auto &[arg, period] : {std::pair{"/0", "month"}, std::pair{"/1", "year"}}) {
            const std::string label = id + " (" + period + ")";
            const double ours = reporter.seconds(id + arg) * 1e3;
            const double bare = reporter.seconds(id + "-bare" + arg) * 1e3;
            if (ours == 0 && bare == 0)
                bench::printFigure(label.c_str(), 0, 0, 1.3); // filtered out: "not run"
            else
                bench::printRatio(label.c_str(), ours, bare, 1.3);
        }
    }
    // On a loaded machine the wall times wait for a processor; the processor time of the
    // whole program per run tells the work apart.
    bench::printFigureHeading("The same, processor time per run (ms)");
    for (const std::string &id : ids) {
        for (const auto &[arg, period] : {std::pair{"/0", "month"}, std::pair{"/1", "year"}}) {
            const std::string label = id + " (" + period + ")";
            const double ours = reporter.counter(id + arg, "cpuMs");
            const double bare = reporter.counter(id + "-bare" + arg, "cpuMs");
            if (ours == 0 && bare == 0)
                bench::printFigure(label.c_str(), 0, 0, 1.3);
            else
                bench::printRatio(label.c_str(), ours, bare, 1.3);
        }
    }
    bench::printFigureHeading("Exports of the register of every bill (ms)");
    std::printf("%zu rows\n", everyBill().rows.size());
    bench::printFigure("CSV", reporter.seconds("exportCsv") * 1e3, 0, 1000);
    bench::printFigure("XLSX", reporter.seconds("exportXlsx") * 1e3, 0, 3000);
    bench::printFigure("PDF", reporter.seconds("exportPdf") * 1e3, 0, 10000);
    return 0;
}
