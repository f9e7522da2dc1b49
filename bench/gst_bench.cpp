// The GST returns on the big book: the GSTR-1 report for June 2025 and for the financial year
// 2025-26 through its registered builder, with its file, and the Tally file of the month and
// the year, streamed to a file as the export writes it, with the peak memory the year's adds.
// Each beside a bare loop over the very statements it ran (caught as it ran them, values
// bound) that builds the same kind of output the plainest way: one cell per column of every
// row, texts included; for the file those cells' JSON text; for the Tally file every row as
// escaped XML written to a file. Prints the medians side by side at the end.
#include "database/app_database.h"
#include "database/connection.h"
#include "reports/gst_reports.h"
#include "reports/gstr1_json.h"
#include "reports/tally_xml.h"
#include "shared/ist_date.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "big_book.h"
#include "captured_statements.h"
#include "raw_rows.h"

using namespace tarsin;

namespace {

double g_tallyPeakMb[2] = {0, 0};

ReportFilters filtersFor(bool year)
{
    ReportFilters filters;
    filters.range = {QStringLiteral("Custom"),
                     year ? istMidnightMillis(2025, 4, 1) : istMidnightMillis(2025, 6, 1),
                     year ? istMidnightMillis(2026, 4, 1) : istMidnightMillis(2025, 7, 1)};
    return filters;
}

const ReportDefinition &gstr1()
{
    static const std::vector<ReportDefinition> all = gstReportDefinitions();
    return *std::find_if(all.begin(), all.end(), [](const ReportDefinition &d) {
        return d.id == QLatin1StringView("gstr1");
    });
}

// The statements of one run, caught once per period: the report's (on its read connection)
// and the Tally file's (on the worker, where the bench writes it).
const std::vector<bench::Captured> &gstr1Statements(bool year)
{
    static std::map<bool, std::vector<bench::Captured>> caught;
    if (const auto it = caught.find(year); it != caught.end())
        return it->second;
    AppDatabase &db = bench::bigBook().db();
    return caught[year] =
               bench::capturedWhile([&] { bench::wait(gstr1().builder(db, filtersFor(year))); });
}

const std::vector<bench::Captured> &tallyStatements(bool year)
{
    static std::map<bool, std::vector<bench::Captured>> caught;
    if (const auto it = caught.find(year); it != caught.end())
        return it->second;
    AppDatabase &db = bench::bigBook().db();
    const ReportFilters filters = filtersFor(year);
    return caught[year] = bench::capturedWhile([&] {
               bench::wait(db.run([&](Connection &c) {
                   QBuffer sink;
                   sink.open(QIODevice::WriteOnly);
                   writeTallyXml(c, filters.range.fromMillis, filters.range.toMillis, sink);
               }));
           });
}

// The cells of every row of the statements, one per column, texts as QStrings.
std::size_t bareCells(sqlite3 *db, const std::vector<bench::Captured> &statements,
                      std::vector<ReportRow> &rows)
{
    for (const bench::Captured &statement : statements) {
        sqlite3_stmt *st = bench::prepareCaptured(db, statement);
        bench::raw::stepIntoCells(st, rows);
        sqlite3_finalize(st);
    }
    return rows.size();
}

// The rows' cells as JSON text the plainest way: an array of arrays, texts quoted.
std::string bareJson(const std::vector<ReportRow> &rows)
{
    std::string out = "[";
    for (const ReportRow &row : rows) {
        out += out.size() > 1 ? ",[" : "[";
        for (std::size_t i = 0; i < row.cells.size(); ++i) {
            if (i > 0)
                out += ',';
            const ReportCell &cell = row.cells[i];
            if (const auto *text = std::get_if<QString>(&cell)) {
                out += '"';
                for (const char c : text->toStdString()) {
                    if (c == '"' || c == '\\')
                        out += '\\';
                    out += c;
                }
                out += '"';
            } else if (const auto *number = std::get_if<std::int64_t>(&cell)) {
                out += std::to_string(*number);
            } else {
                out += "null";
            }
        }
        out += ']';
    }
    out += ']';
    return out;
}

// Every row of the statements as XML text the plainest way, each text escaped byte by byte,
// written to the device in chunks as it is built.
std::int64_t bareXml(sqlite3 *db, const std::vector<bench::Captured> &statements, QIODevice &out)
{
    QByteArray buffer;
    std::int64_t bytes = 0;
    const auto spill = [&](bool always) {
        if (always || buffer.size() >= (1 << 16)) {
            bytes += out.write(buffer);
            buffer.clear();
        }
    };
    for (const bench::Captured &statement : statements) {
        sqlite3_stmt *st = bench::prepareCaptured(db, statement);
        const int columns = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            buffer += "<ROW>";
            for (int i = 0; i < columns; ++i) {
                buffer += "<C>";
                if (sqlite3_column_type(st, i) == SQLITE_TEXT) {
                    const QString text = bench::raw::text(st, i);
                    for (const char c : text.toUtf8()) {
                        switch (c) {
                        case '&':
                            buffer += "&amp;";
                            break;
                        case '<':
                            buffer += "&lt;";
                            break;
                        case '>':
                            buffer += "&gt;";
                            break;
                        case '"':
                            buffer += "&quot;";
                            break;
                        default:
                            buffer += c;
                        }
                    }
                } else {
                    buffer += QByteArray::number(qint64(sqlite3_column_int64(st, i)));
                }
                buffer += "</C>";
            }
            buffer += "</ROW>";
            spill(false);
        }
        sqlite3_finalize(st);
    }
    spill(true);
    return bytes;
}

// The report's statements on a read connection, as the report runs them, into cells.
void gstr1Bare(benchmark::State &state)
{
    AppDatabase &db = bench::bigBook().db();
    const std::vector<bench::Captured> &statements = gstr1Statements(state.range(0) == 1);
    const bench::CpuCounter cpu(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench::wait(db.read([&](Connection &c) {
            std::vector<ReportRow> rows;
            return bareCells(c.handle(), statements, rows);
        })));
    }
    state.counters["statements"] = double(statements.size());
}

// The same cells, then their JSON text.
void gstr1FileBare(benchmark::State &state)
{
    AppDatabase &db = bench::bigBook().db();
    const std::vector<bench::Captured> &statements = gstr1Statements(state.range(0) == 1);
    const bench::CpuCounter cpu(state);
    for (auto _ : state) {
        const std::vector<ReportRow> rows = bench::wait(db.read([&](Connection &c) {
            std::vector<ReportRow> read;
            bareCells(c.handle(), statements, read);
            return read;
        }));
        benchmark::DoNotOptimize(bareJson(rows).size());
    }
}

// The Tally file's statements on the worker, every row as XML text into a file.
void tallyBare(benchmark::State &state)
{
    AppDatabase &db = bench::bigBook().db();
    const std::vector<bench::Captured> &statements = tallyStatements(state.range(0) == 1);
    const bench::CpuCounter cpu(state);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bare.xml"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench::wait(db.run([&](Connection &c) {
            QFile out(path);
            out.open(QIODevice::WriteOnly | QIODevice::Truncate);
            return bareXml(c.handle(), statements, out);
        })));
    }
    state.counters["statements"] = double(statements.size());
}

void gstr1Report(benchmark::State &state)
{
    AppDatabase &db = bench::bigBook().db();
    const ReportFilters filters = filtersFor(state.range(0) == 1);
    const bench::CpuCounter cpu(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::take(gstr1().builder(db, filters)).rows.size());
}

// The run and its file, as the user gets them: report, then "GSTR-1 JSON".
void gstr1ReportAndFile(benchmark::State &state)
{
    AppDatabase &db = bench::bigBook().db();
    const ReportFilters filters = filtersFor(state.range(0) == 1);
    const bench::CpuCounter cpu(state);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const ReportTable table = bench::take(gstr1().builder(db, filters));
        const Gstr1Snapshot &s = *gstr1SnapshotOf(table);
        // The big book's numbers and HSN codes are what they are; the file is built as the
        // export builds it, without the checks that would stop on the fixture's data.
        try {
            const std::string text = buildGstr1Json(s.documentRows, gstr1ReturnPeriod(filters),
                                                    s.companyGstin.value_or(QString()), s.invoices,
                                                    s.companyStateCode.value_or(QString()))
                                         .dump();
            bytes = text.size();
        } catch (const std::exception &error) {
            state.SkipWithError(error.what());
            return;
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["MB"] = double(bytes) / 1e6;
}

// The file as the export writes it: streamed to a file on disk.
void tallyFile(benchmark::State &state)
{
    AppDatabase &db = bench::bigBook().db();
    const ReportFilters filters = filtersFor(state.range(0) == 1);
    const bench::CpuCounter cpu(state);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tally.xml"));
    std::int64_t bytes = 0;
    std::int64_t peakKb = 0;
    for (auto _ : state) {
        // The peak resident set is reset, so what the run adds shows apart from the book's.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        clear.close();
        const std::int64_t before = bench::procStatusKb("VmRSS");
        bytes = bench::wait(db.run([&](Connection &c) {
            QFile out(path);
            out.open(QIODevice::WriteOnly | QIODevice::Truncate);
            writeTallyXml(c, filters.range.fromMillis, filters.range.toMillis, out);
            return std::int64_t(out.size());
        }));
        peakKb = std::max(peakKb, bench::procStatusKb("VmHWM") - before);
    }
    state.counters["MB"] = double(bytes) / 1e6;
    state.counters["peakMB"] = double(peakKb) / 1024.0;
    g_tallyPeakMb[state.range(0)] = double(peakKb) / 1024.0;
}

void keepFiles(const QDir &folder)
{
    AppDatabase &db = bench::bigBook().db();
    for (const bool year : {false, true}) {
        const ReportFilters filters = filtersFor(year);
        const QString period = year ? QStringLiteral("year") : QStringLiteral("month");
        QFile tally(folder.filePath(QStringLiteral("tally-%1.xml").arg(period)));
        tally.open(QIODevice::WriteOnly | QIODevice::Truncate);
        bench::wait(db.run([&](Connection &c) {
            writeTallyXml(c, filters.range.fromMillis, filters.range.toMillis, tally);
        }));
        const ReportTable table = bench::take(gstr1().builder(db, filters));
        const Gstr1Snapshot &s = *gstr1SnapshotOf(table);
        QFile json(folder.filePath(QStringLiteral("gstr1-%1.json").arg(period)));
        json.open(QIODevice::WriteOnly | QIODevice::Truncate);
        json.write(
            QByteArray::fromStdString(buildGstr1Json(s.documentRows, gstr1ReturnPeriod(filters),
                                                     s.companyGstin.value_or(QString()), s.invoices,
                                                     s.companyStateCode.value_or(QString()))
                                          .dump()));
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Before the book opens, so every connection the program opens is traced.
    bench::traceEveryConnection();
    QCoreApplication app(argc, argv);
    const auto add = [](const char *name, auto function, std::initializer_list<int> args) {
        auto *b = benchmark::RegisterBenchmark(name, function);
        for (int arg : args)
            b->Arg(arg);
        b->UseRealTime()->Unit(benchmark::kMillisecond);
    };
    add("gstr1", gstr1Report, {0, 1});
    add("gstr1-bare", gstr1Bare, {0, 1});
    add("gstr1-file", gstr1ReportAndFile, {0, 1});
    add("gstr1-file-bare", gstr1FileBare, {0, 1});
    add("tally", tallyFile, {0, 1});
    add("tally-bare", tallyBare, {0, 1});
    // TARSIN_BENCH_KEEP_FILES=<folder> keeps the month's and the year's files there, so that
    // a change meant to leave them as they are can be checked byte for byte.
    if (const QString keep = qEnvironmentVariable("TARSIN_BENCH_KEEP_FILES"); !keep.isEmpty())
        keepFiles(QDir(keep));
    // Repetitions of every benchmark in random order: on a shared machine a figure and its
    // baseline then meet the same load and the same state of the heap and caches.
    std::vector<char *> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(), [](const char *arg) {
            return std::strncmp(arg, "--benchmark_enable_random_interleaving", 38) == 0;
        }))
        args.push_back(interleave);
    bench::RecordingReporter reporter;
    bench::initialize(int(args.size()), args.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto wall = [&reporter](const std::string &name) { return reporter.seconds(name) * 1e3; };
    // On a loaded machine the wall times wait for a processor; the processor time of the
    // whole program per run tells the work apart.
    const auto cpu = [&reporter](const std::string &name) {
        return reporter.counter(name, "cpuMs");
    };
    const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    using Figure = std::function<double(const std::string &)>;
    for (const auto &[title, figure] : {std::pair<const char *, Figure>{"wall ms", wall},
                                        std::pair<const char *, Figure>{"cpu ms", cpu}}) {
        std::printf("\n%-22s %10s %10s %7s %10s %10s %7s  %s\n", title, "month", "bare", "ratio",
                    "year", "bare", "ratio", "target: ratio < 1.3");
        const auto line = [&](const char *label, const char *name, const char *bareName) {
            const std::string n(name);
            const std::string b(bareName);
            const double month = figure(n + "/0") / figure(b + "/0");
            const double year = figure(n + "/1") / figure(b + "/1");
            std::printf("%-22s %10.1f %10.1f %7.2f %10.1f %10.1f %7.2f  month %s, year %s\n", label,
                        figure(n + "/0"), figure(b + "/0"), month, figure(n + "/1"),
                        figure(b + "/1"), year, verdict(month < 1.3), verdict(year < 1.3));
        };
        line("GSTR-1 report", "gstr1", "gstr1-bare");
        line("GSTR-1 report + file", "gstr1-file", "gstr1-file-bare");
        line("Tally file", "tally", "tally-bare");
    }
    std::printf("%-22s %10.1f MB above the book's (year; target < 100 MB): %s\n",
                "Tally peak memory", g_tallyPeakMb[1], verdict(g_tallyPeakMb[1] < 100.0));
    return 0;
}
