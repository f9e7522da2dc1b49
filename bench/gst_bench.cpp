// The GST returns on the big book: the GSTR-1 report for June 2025 and for the financial year
// 2025-26 through its registered builder, beside its bare statements stepped by hand; the
// GSTR-1 file built from that run; and the Tally file of the month and the year, streamed to a
// file as the export writes it, beside its bare reads, with the peak memory the year's adds.
// Prints the medians side by side at the end.
#include "database/app_database.h"
#include "database/connection.h"
#include "reports/gst_reports.h"
#include "reports/gstr1_json.h"
#include "reports/tally_xml.h"
#include "shared/ist_date.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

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

#define SALES_LIVE                                                                                 \
    " JOIN invoices i ON i.id = x.invoice_id LEFT JOIN parties p ON p.id = i.party_id WHERE "      \
    "x.deleted_at IS NULL AND i.deleted_at IS NULL AND i.invoice_type IN ('sales', "               \
    "'sales_return') AND i.invoice_date >= ?1 AND i.invoice_date < ?2"
#define BASE_UNIT                                                                                  \
    "CASE WHEN il.base_quantity_milli <> 0 AND it.unit IS NOT NULL THEN it.unit ELSE il.unit END"
#define BASE_QUANTITY                                                                              \
    "CASE WHEN il.base_quantity_milli <> 0 THEN il.base_quantity_milli ELSE il.quantity_milli END"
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
    "il.cess_paise, il.cess_rate_bps, IFNULL(il.hsn_code, ''), " BASE_UNIT ", " BASE_QUANTITY
    " FROM invoice_lines il JOIN invoices i ON i.id = il.invoice_id LEFT JOIN parties p ON "
    "p.id = i.party_id LEFT JOIN items it ON it.id = il.item_id WHERE i.deleted_at IS NULL AND "
    "il.deleted_at IS NULL AND i.invoice_type IN ('sales', 'sales_return') AND "
    "i.invoice_date >= ?1 AND i.invoice_date < ?2 ORDER BY il.invoice_id, il.id";
const char kChargesSql[] =
    "SELECT ch.invoice_id, ch.tax_rate_bps, ch.taxable_paise, ch.cgst_paise, ch.sgst_paise, "
    "ch.igst_paise FROM invoice_charges ch JOIN invoices i ON i.id = ch.invoice_id WHERE "
    "ch.deleted_at IS NULL AND i.deleted_at IS NULL AND i.invoice_type IN ('sales', "
    "'sales_return') AND i.invoice_date >= ?1 AND i.invoice_date < ?2 "
    "ORDER BY ch.invoice_id, ch.sort_order, ch.id";
const char kHsnSql[] =
    "SELECT CASE WHEN il.hsn_code IS NULL OR il.hsn_code = '' THEN '—' ELSE il.hsn_code END "
    "AS hsn, il.tax_rate_bps AS rate, " BASE_UNIT " AS base_unit, SUM((CASE WHEN "
    "i.invoice_type = 'sales_return' THEN -1 ELSE 1 END) * (" BASE_QUANTITY
    ")), SUM(il.taxable_paise), SUM(il.cgst_paise), SUM(il.sgst_paise), SUM(il.igst_paise), "
    "SUM(il.cess_paise) FROM invoice_lines il JOIN invoices i ON i.id = il.invoice_id LEFT JOIN "
    "items it ON it.id = il.item_id WHERE il.deleted_at IS NULL AND i.deleted_at IS NULL AND "
    "i.invoice_type IN ('sales', 'sales_return') AND i.invoice_date >= ?1 AND "
    "i.invoice_date < ?2 GROUP BY hsn, rate, base_unit ORDER BY hsn, rate, base_unit";
const char kDocumentsSql[] =
    "SELECT invoice_number, invoice_type = 'sales_return', deleted_at IS NULL FROM invoices "
    "WHERE invoice_type IN ('sales', 'sales_return') AND invoice_date >= ?1 AND "
    "invoice_date < ?2";
const char kCategorySql[] =
    "SELECT category, rate, SUM(taxable), SUM(cgst), SUM(sgst), SUM(igst), SUM(cess) FROM "
    "(SELECT " CATEGORY " AS category, x.tax_rate_bps AS rate, x.taxable_paise AS taxable, "
    "x.cgst_paise AS cgst, x.sgst_paise AS sgst, x.igst_paise AS igst, x.cess_paise AS cess "
    "FROM invoice_lines x" SALES_LIVE " UNION ALL SELECT " CATEGORY ", x.tax_rate_bps, "
    "x.taxable_paise, x.cgst_paise, x.sgst_paise, x.igst_paise, 0 FROM invoice_charges "
    "x" SALES_LIVE ") GROUP BY category, rate ORDER BY category, rate";
const char kPartiesSql[] =
    "SELECT id, name, type, IFNULL(gstin, ''), deleted_at IS NULL FROM parties ORDER BY id";
const char kCategoriesSql[] = "SELECT id, name FROM expense_categories ORDER BY id";
const char kItemsSql[] = "SELECT name, unit, IFNULL(hsn_code, '') FROM items WHERE deleted_at "
                         "IS NULL ORDER BY name";
const char kPurchaseLinesSql[] =
    "SELECT il.invoice_id, i.invoice_number, i.invoice_date, i.total_paise, "
    "i.place_of_supply_state_code, i.invoice_type, p.gstin, i.party_id, p.name, "
    "il.tax_rate_bps, il.taxable_paise, il.cgst_paise, il.sgst_paise, il.igst_paise, "
    "il.cess_paise, il.cess_rate_bps, IFNULL(il.hsn_code, ''), " BASE_UNIT ", " BASE_QUANTITY
    " FROM invoice_lines il JOIN invoices i ON i.id = il.invoice_id LEFT JOIN parties p ON "
    "p.id = i.party_id LEFT JOIN items it ON it.id = il.item_id WHERE i.deleted_at IS NULL AND "
    "il.deleted_at IS NULL AND i.invoice_type IN ('purchase', 'purchase_return') AND "
    "i.invoice_date >= ?1 AND i.invoice_date < ?2 ORDER BY il.invoice_id, il.id";
const char kPurchaseChargesSql[] =
    "SELECT ch.invoice_id, ch.tax_rate_bps, ch.taxable_paise, ch.cgst_paise, ch.sgst_paise, "
    "ch.igst_paise FROM invoice_charges ch JOIN invoices i ON i.id = ch.invoice_id WHERE "
    "ch.deleted_at IS NULL AND i.deleted_at IS NULL AND i.invoice_type IN ('purchase', "
    "'purchase_return') AND i.invoice_date >= ?1 AND i.invoice_date < ?2 "
    "ORDER BY ch.invoice_id, ch.sort_order, ch.id";
const char kExpensesSql[] =
    "SELECT expense_date, category_id, amount_paise, itc_claimed, IFNULL(gst_paise, 0), "
    "IFNULL(gst_rate_bps, 0), payment_method FROM expenses WHERE deleted_at IS NULL AND "
    "kind = 'expense' AND expense_date >= ?1 AND expense_date < ?2 "
    "ORDER BY expense_date, id";

const std::vector<const char *> kGstr1Bare{kProfileSql, kLinesSql,     kChargesSql,
                                           kHsnSql,     kDocumentsSql, kCategorySql};
const std::vector<const char *> kTallyBare{kCategoriesSql,    kPartiesSql, kItemsSql,
                                           kChargesSql,       kLinesSql,   kPurchaseChargesSql,
                                           kPurchaseLinesSql, kExpensesSql};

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

// Kilobytes of a field of /proc/self/status ("VmRSS", "VmHWM").
std::int64_t statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').front().toLongLong();
    }
    return 0;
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
        const std::int64_t before = statusKb("VmRSS");
        bytes = bench::wait(db.run([&](Connection &c) {
            QFile out(path);
            out.open(QIODevice::WriteOnly | QIODevice::Truncate);
            writeTallyXml(c, filters.range.fromMillis, filters.range.toMillis, out);
            return std::int64_t(out.size());
        }));
        peakKb = std::max(peakKb, statusKb("VmHWM") - before);
    }
    state.counters["MB"] = double(bytes) / 1e6;
    state.counters["peakMB"] = double(peakKb) / 1024.0;
    g_tallyPeakMb[state.range(0)] = double(peakKb) / 1024.0;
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
    add("tally", tallyFile, {0, 1});
    add("tally-bare", [](benchmark::State &s) { bare(s, kTallyBare); }, {0, 1});
    bench::RecordingReporter reporter;
    bench::initialize(argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto ms = [&reporter](const std::string &name) { return reporter.seconds(name) * 1e3; };
    const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    std::printf("\n%-22s %10s %10s %7s %10s %10s %7s  %s\n", "read", "month ms", "bare", "ratio",
                "year ms", "bare", "ratio", "target: ratio < 1.3");
    const auto line = [&](const char *label, const char *name, const char *bareName) {
        const double month = ms(std::string(name) + "/0") / ms(std::string(bareName) + "/0");
        const double year = ms(std::string(name) + "/1") / ms(std::string(bareName) + "/1");
        std::printf("%-22s %10.1f %10.1f %7.2f %10.1f %10.1f %7.2f  month %s, year %s\n", label,
                    ms(std::string(name) + "/0"), ms(std::string(bareName) + "/0"), month,
                    ms(std::string(name) + "/1"), ms(std::string(bareName) + "/1"), year,
                    verdict(month < 1.3), verdict(year < 1.3));
    };
    line("GSTR-1 report", "gstr1", "gstr1-bare");
    line("GSTR-1 report + file", "gstr1-file", "gstr1-bare");
    line("Tally file", "tally", "tally-bare");
    std::printf("%-22s %10.1f MB above the book's (year; target < 100 MB): %s\n",
                "Tally peak memory", g_tallyPeakMb[1], verdict(g_tallyPeakMb[1] < 100.0));
    return 0;
}
