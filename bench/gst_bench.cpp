// The GST returns on the big book: the GSTR-1 report for June 2025 and for the financial year
// 2025-26 through its registered builder, beside its bare statements stepped by hand; the
// GSTR-1 file built from that run; and the Tally file of the month beside its bare reads.
// Prints the medians side by side at the end.
#include "database/app_database.h"
#include "database/connection.h"
#include "reports/gst_reports.h"
#include "reports/gstr1_json.h"
#include "reports/tally_xml.h"
#include "shared/ist_date.h"

#include <QCoreApplication>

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

#define SALES_LIVE                                                                                 \
    " JOIN invoices i ON i.id = x.invoice_id LEFT JOIN parties p ON p.id = i.party_id WHERE "      \
    "x.deleted_at IS NULL AND i.deleted_at IS NULL AND i.invoice_type IN ('sales', "               \
    "'sales_return') AND i.invoice_date >= ?1 AND i.invoice_date < ?2"
#define CATEGORY                                                                                   \
    "CASE WHEN i.invoice_type = 'sales_return' THEN 'cn' WHEN p.gstin IS NOT NULL AND p.gstin "    \
    "<> '' THEN 'b2b' ELSE 'b2c' END"

const char kProfileSql[] =
    "SELECT gstin, state_code, gst_enabled FROM company_profile WHERE deleted_at IS NULL "
    "ORDER BY id LIMIT 1";
const char kLinesSql[] =
    "SELECT il.invoice_id, i.invoice_number, i.invoice_date, i.total_paise, "
    "i.place_of_supply_state_code, i.invoice_type, p.gstin, i.party_id, p.name, "
    "il.tax_rate_bps, il.taxable_paise, il.cgst_paise, il.sgst_paise, il.igst_paise, "
    "il.cess_paise, il.cess_rate_bps, IFNULL(il.hsn_code, ''), il.unit, il.quantity_milli "
    "FROM invoice_lines il JOIN invoices i ON i.id = il.invoice_id LEFT JOIN parties p ON "
    "p.id = i.party_id WHERE i.deleted_at IS NULL AND il.deleted_at IS NULL AND "
    "i.invoice_type IN ('sales', 'sales_return') AND i.invoice_date >= ?1 AND "
    "i.invoice_date < ?2 ORDER BY il.invoice_id, il.id";
const char kChargesSql[] =
    "SELECT ch.invoice_id, ch.tax_rate_bps, ch.taxable_paise, ch.cgst_paise, ch.sgst_paise, "
    "ch.igst_paise FROM invoice_charges ch JOIN invoices i ON i.id = ch.invoice_id WHERE "
    "ch.deleted_at IS NULL AND i.deleted_at IS NULL AND i.invoice_type IN ('sales', "
    "'sales_return') AND i.invoice_date >= ?1 AND i.invoice_date < ?2 "
    "ORDER BY ch.invoice_id, ch.sort_order, ch.id";
const char kHsnSql[] =
    "SELECT CASE WHEN il.hsn_code IS NULL OR il.hsn_code = '' THEN '—' ELSE il.hsn_code END "
    "AS hsn, il.tax_rate_bps AS rate, SUM(CASE WHEN i.invoice_type = 'sales_return' THEN "
    "-il.base_quantity_milli ELSE il.base_quantity_milli END), SUM(il.taxable_paise), "
    "SUM(il.cgst_paise), SUM(il.sgst_paise), SUM(il.igst_paise), SUM(il.cess_paise) FROM "
    "invoice_lines il JOIN invoices i ON i.id = il.invoice_id WHERE il.deleted_at IS NULL AND "
    "i.deleted_at IS NULL AND i.invoice_type IN ('sales', 'sales_return') AND "
    "i.invoice_date >= ?1 AND i.invoice_date < ?2 GROUP BY hsn, rate ORDER BY hsn, rate";
const char kDocumentsSql[] =
    "SELECT invoice_number, invoice_type = 'sales_return' FROM invoices WHERE deleted_at IS "
    "NULL AND invoice_type IN ('sales', 'sales_return') AND invoice_date >= ?1 AND "
    "invoice_date < ?2";
const char kCategorySql[] =
    "SELECT category, rate, SUM(taxable), SUM(cgst), SUM(sgst), SUM(igst), SUM(cess) FROM "
    "(SELECT " CATEGORY " AS category, x.tax_rate_bps AS rate, x.taxable_paise AS taxable, "
    "x.cgst_paise AS cgst, x.sgst_paise AS sgst, x.igst_paise AS igst, x.cess_paise AS cess "
    "FROM invoice_lines x" SALES_LIVE " UNION ALL SELECT " CATEGORY ", x.tax_rate_bps, "
    "x.taxable_paise, x.cgst_paise, x.sgst_paise, x.igst_paise, 0 FROM invoice_charges "
    "x" SALES_LIVE ") GROUP BY category, rate ORDER BY category, rate";
const char kPartiesSql[] =
    "SELECT name, type, IFNULL(gstin, '') FROM parties WHERE deleted_at IS NULL ORDER BY name";
const char kItemsSql[] = "SELECT name, unit, IFNULL(hsn_code, '') FROM items WHERE deleted_at "
                         "IS NULL ORDER BY name";
const char kPurchaseLinesSql[] =
    "SELECT il.invoice_id, i.invoice_number, i.invoice_date, i.total_paise, "
    "i.place_of_supply_state_code, i.invoice_type, p.gstin, i.party_id, p.name, "
    "il.tax_rate_bps, il.taxable_paise, il.cgst_paise, il.sgst_paise, il.igst_paise, "
    "il.cess_paise, il.cess_rate_bps, IFNULL(il.hsn_code, ''), il.unit, il.quantity_milli "
    "FROM invoice_lines il JOIN invoices i ON i.id = il.invoice_id LEFT JOIN parties p ON "
    "p.id = i.party_id WHERE i.deleted_at IS NULL AND il.deleted_at IS NULL AND "
    "i.invoice_type IN ('purchase', 'purchase_return') AND i.invoice_date >= ?1 AND "
    "i.invoice_date < ?2 ORDER BY il.invoice_id, il.id";
const char kPurchaseChargesSql[] =
    "SELECT ch.invoice_id, ch.tax_rate_bps, ch.taxable_paise, ch.cgst_paise, ch.sgst_paise, "
    "ch.igst_paise FROM invoice_charges ch JOIN invoices i ON i.id = ch.invoice_id WHERE "
    "ch.deleted_at IS NULL AND i.deleted_at IS NULL AND i.invoice_type IN ('purchase', "
    "'purchase_return') AND i.invoice_date >= ?1 AND i.invoice_date < ?2 "
    "ORDER BY ch.invoice_id, ch.sort_order, ch.id";
const char kExpensesSql[] =
    "SELECT e.expense_date, IFNULL(ec.name, 'Uncategorised'), e.amount_paise, e.itc_claimed, "
    "IFNULL(e.gst_paise, 0), IFNULL(e.gst_rate_bps, 0), e.payment_method FROM expenses e "
    "LEFT JOIN expense_categories ec ON ec.id = e.category_id WHERE e.deleted_at IS NULL AND "
    "e.kind = 'expense' AND e.expense_date >= ?1 AND e.expense_date < ?2 "
    "ORDER BY e.expense_date, e.id";

const std::vector<const char *> kGstr1Bare{kProfileSql, kLinesSql,     kChargesSql,
                                           kHsnSql,     kDocumentsSql, kCategorySql};
const std::vector<const char *> kTallyBare{kPartiesSql, kItemsSql,         kLinesSql,
                                           kChargesSql, kPurchaseLinesSql, kPurchaseChargesSql,
                                           kExpensesSql};

void bare(benchmark::State &state, const std::vector<const char *> &statements)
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

void gstr1Report(benchmark::State &state)
{
    AppDatabase &db = bench::bigBook().db();
    const ReportFilters filters = filtersFor(state.range(0) == 1);
    const bench::CpuCounter cpu(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::wait(gstr1().builder(db, filters)).rows.size());
}

// The run and its file, as the user gets them: report, then "GSTR-1 JSON".
void gstr1ReportAndFile(benchmark::State &state)
{
    AppDatabase &db = bench::bigBook().db();
    const ReportFilters filters = filtersFor(state.range(0) == 1);
    const bench::CpuCounter cpu(state);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const ReportTable table = bench::wait(gstr1().builder(db, filters));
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

void tallyMonth(benchmark::State &state)
{
    AppDatabase &db = bench::bigBook().db();
    const ReportFilters filters = filtersFor(state.range(0) == 1);
    const bench::CpuCounter cpu(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench::wait(db.run([&](Connection &c) {
            return tallyExportXml(
                       buildTallyExport(c, filters.range.fromMillis, filters.range.toMillis))
                .size();
        })));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto add = [](const char *name, auto function, std::initializer_list<int> args) {
        auto *b = benchmark::RegisterBenchmark(name, function);
        for (int arg : args)
            b->Arg(arg);
        b->UseRealTime()->Unit(benchmark::kMillisecond);
    };
    add("gstr1", gstr1Report, {0, 1});
    add("gstr1-bare", [](benchmark::State &s) { bare(s, kGstr1Bare); }, {0, 1});
    add("gstr1-file", gstr1ReportAndFile, {0, 1});
    add("tally", tallyMonth, {0});
    add("tally-bare", [](benchmark::State &s) { bare(s, kTallyBare); }, {0});
    bench::RecordingReporter reporter;
    bench::initialize(argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto ms = [&reporter](const std::string &name) { return reporter.seconds(name) * 1e3; };
    std::printf("\n%-22s %12s %12s %8s %12s %12s %8s\n", "read", "month ms", "bare", "ratio",
                "year ms", "bare", "ratio");
    std::printf("%-22s %12.1f %12.1f %8.2f %12.1f %12.1f %8.2f   (ratio < 1.3)\n", "GSTR-1 report",
                ms("gstr1/0"), ms("gstr1-bare/0"), ms("gstr1/0") / ms("gstr1-bare/0"),
                ms("gstr1/1"), ms("gstr1-bare/1"), ms("gstr1/1") / ms("gstr1-bare/1"));
    std::printf("%-22s %12.1f %12.1f %8.2f %12.1f %12.1f %8.2f   (year < 3000 ms)\n",
                "GSTR-1 report + file", ms("gstr1-file/0"), ms("gstr1-bare/0"),
                ms("gstr1-file/0") / ms("gstr1-bare/0"), ms("gstr1-file/1"), ms("gstr1-bare/1"),
                ms("gstr1-file/1") / ms("gstr1-bare/1"));
    std::printf("%-22s %12.1f %12.1f %8.2f   (month < 1000 ms)\n", "Tally file", ms("tally/0"),
                ms("tally-bare/0"), ms("tally/0") / ms("tally-bare/0"));
    return 0;
}
