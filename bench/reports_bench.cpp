// The reports on the big book, each through its registered builder on the database worker,
// for March 2025 and for the financial year 2024-25; the busiest reads beside their bare
// statements stepped by hand into the same figures. Then the exports of the register of every
// bill (100,000 rows) to CSV, XLSX and PDF. Prints the medians side by side at the end.
#include "printing/invoice_fonts.h"
#include "reports/report_export.h"
#include "reports/report_registry.h"
#include "shared/ist_date.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "big_book.h"
#include "raw_rows.h"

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

const ReportDefinition &definition(const char *id)
{
    static const std::vector<ReportDefinition> all = allReportDefinitions();
    for (const ReportDefinition &entry : all) {
        if (entry.id == QLatin1StringView(id))
            return entry;
    }
    std::abort();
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

void bare(benchmark::State &state, std::vector<const char *> statements)
{
    AppDatabase &db = bench::bigBook().db();
    const ReportFilters filters = filtersFor(state.range(0) == 1);
    const bench::CpuCounter cpu(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench::wait(db.run([&](Connection &c) {
            std::int64_t sum = 0;
            for (const char *sql : statements)
                sum += bench::raw::stepBare(c.handle(), sql, filters.range.fromMillis,
                                            filters.range.toMillis);
            return sum;
        })));
    }
}

const char kRegisterSql[] =
    "SELECT i.id, i.invoice_type, i.invoice_number, i.invoice_date, p.name, i.subtotal_paise, "
    "i.cgst_paise + i.sgst_paise + i.igst_paise, i.total_paise, i.paid_paise, i.status "
    "FROM invoices i LEFT JOIN parties p ON p.id = i.party_id AND p.deleted_at IS NULL "
    "WHERE i.deleted_at IS NULL AND i.invoice_type IN ('sales', 'sales_return') "
    "AND i.invoice_date >= ?1 AND i.invoice_date < ?2 ORDER BY i.invoice_date, i.invoice_number";
const char kPaymentsSql[] =
    "SELECT pay.id, pay.payment_date, pay.direction, pay.method, pay.amount_paise, p.name, "
    "i.invoice_number FROM payments pay LEFT JOIN parties p ON p.id = pay.party_id AND "
    "p.deleted_at IS NULL LEFT JOIN invoices i ON i.id = pay.invoice_id WHERE pay.deleted_at IS "
    "NULL AND pay.payment_date >= ?1 AND pay.payment_date < ?2 AND NOT (pay.method = 'cheque' "
    "AND IFNULL(pay.cheque_status, '') = 'bounced') ORDER BY pay.payment_date, pay.id";
const char kBillProfitSql[] =
    "SELECT i.id, i.invoice_number, i.invoice_date, i.invoice_type, p.name, l.taxable_paise, "
    "l.base_quantity_milli, l.item_id, IFNULL(it.purchase_price_paise, 0) FROM invoices i "
    "LEFT JOIN parties p ON p.id = i.party_id AND p.deleted_at IS NULL JOIN invoice_lines l ON "
    "l.invoice_id = i.id AND l.deleted_at IS NULL LEFT JOIN items it ON it.id = l.item_id AND "
    "it.deleted_at IS NULL WHERE i.deleted_at IS NULL AND i.invoice_type IN ('sales', "
    "'sales_return') AND i.invoice_date >= ?1 AND i.invoice_date < ?2 ORDER BY i.id, l.id";

const char *const kReports[] = {"sale-register",
                                "purchase-register",
                                "day-book",
                                "all-transactions",
                                "bill-profit",
                                "item-profit",
                                "simple-pnl",
                                "aging-receivables",
                                "aging-payables",
                                "party-balances",
                                "sale-purchase-by-party",
                                "stock-summary",
                                "stock-summary-sale-value",
                                "stock-detail",
                                "low-stock",
                                "item-detail",
                                "expense-report",
                                "cash-flow"};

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
    QGuiApplication gui(argc, argv);
    for (const char *id : kReports) {
        benchmark::RegisterBenchmark(id, [id](benchmark::State &state) { report(state, id); })
            ->Arg(0)
            ->Arg(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    const std::pair<const char *, std::vector<const char *>> bares[] = {
        {"sale-register-bare", {kRegisterSql}},
        {"day-book-bare", {kRegisterSql, kPaymentsSql}},
        {"bill-profit-bare", {kBillProfitSql}},
    };
    for (const auto &[name, statements] : bares) {
        benchmark::RegisterBenchmark(
            name, [statements = statements](benchmark::State &state) { bare(state, statements); })
            ->Arg(0)
            ->Arg(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    bench::RecordingReporter reporter;
    bench::initialize(argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-28s %12s %12s %12s %12s\n", "report", "month ms", "bare", "year ms", "bare");
    for (const char *id : kReports) {
        const std::string name(id);
        const std::string bareName = name + "-bare";
        std::printf("%-28s %12.1f %12.1f %12.1f %12.1f\n", id, reporter.seconds(name + "/0") * 1e3,
                    reporter.seconds(bareName + "/0") * 1e3, reporter.seconds(name + "/1") * 1e3,
                    reporter.seconds(bareName + "/1") * 1e3);
    }
    std::printf("\nexport of %zu rows: CSV %.0f ms (< 1000), XLSX %.0f ms (< 3000), PDF %.0f ms "
                "(< 10000)\n",
                everyBill().rows.size(), reporter.seconds("exportCsv") * 1e3,
                reporter.seconds("exportXlsx") * 1e3, reporter.seconds("exportPdf") * 1e3);
    return 0;
}
