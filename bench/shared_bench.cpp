// The shared rules against the bare integer work they wrap: formatMoney over a million amounts
// against std::to_chars of the same values, and computeGst of a 200-line bill against the
// same arithmetic written inline. Prints both figures and their ratios at the end.
#include "invoicing/gst_calculator.h"
#include "shared/money_format.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"

using namespace tarsin;

namespace {

constexpr int kAmounts = 1'000'000;
constexpr int kBillLines = 200;

const std::vector<std::int64_t> &amounts()
{
    static const std::vector<std::int64_t> values = [] {
        std::mt19937_64 random(42);
        // Mostly shop-sized amounts, some large and some negative (returns).
        std::uniform_int_distribution<std::int64_t> small(0, 10'000'000);
        std::uniform_int_distribution<std::int64_t> large(0, 100'000'000'000);
        std::vector<std::int64_t> v;
        v.reserve(kAmounts);
        for (int i = 0; i < kAmounts; ++i) {
            std::int64_t paise = i % 10 == 0 ? large(random) : small(random);
            v.push_back(i % 7 == 0 ? -paise : paise);
        }
        return v;
    }();
    return values;
}

void formatMoneyMillion(benchmark::State &state)
{
    const auto &values = amounts();
    for (auto _ : state) {
        qsizetype characters = 0;
        for (const std::int64_t paise : values)
            characters += formatMoney(paise).size();
        benchmark::DoNotOptimize(characters);
    }
    state.SetItemsProcessed(state.iterations() * kAmounts);
}
BENCHMARK(formatMoneyMillion)->Unit(benchmark::kMillisecond);

void toCharsMillion(benchmark::State &state)
{
    const auto &values = amounts();
    for (auto _ : state) {
        std::size_t characters = 0;
        char buffer[24];
        for (const std::int64_t paise : values) {
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, paise);
            characters += static_cast<std::size_t>(result.ptr - buffer);
            benchmark::DoNotOptimize(buffer);
        }
        benchmark::DoNotOptimize(characters);
    }
    state.SetItemsProcessed(state.iterations() * kAmounts);
}
BENCHMARK(toCharsMillion)->Unit(benchmark::kMillisecond);

GstCalculator bill()
{
    GstCalculator calculator;
    calculator.companyStateCode = QStringLiteral("27");
    calculator.partyStateCode = QStringLiteral("27");
    const int rates[] = {0, 500, 1200, 1800, 2800};
    for (int i = 0; i < kBillLines; ++i) {
        calculator.lines.push_back({1000 + i * 250, 999 + i * 37, i % 3 == 0 ? i * 10 : 0,
                                    rates[i % 5], i % 11 == 0 ? 1200 : 0, i % 2 == 0});
    }
    calculator.charges.push_back({5000, 1800, false});
    return calculator;
}

void computeGst200Lines(benchmark::State &state)
{
    const GstCalculator calculator = bill();
    for (auto _ : state) {
        GstResult result = calculator.computeGst();
        benchmark::DoNotOptimize(result.grandTotalPaise);
    }
}
BENCHMARK(computeGst200Lines)->Unit(benchmark::kMicrosecond);

// The same formulas on plain 64-bit integers, without checks, results or 128-bit safety.
void bareGstArithmetic200Lines(benchmark::State &state)
{
    const GstCalculator calculator = bill();
    for (auto _ : state) {
        std::int64_t taxable = 0, tax = 0, cess = 0;
        for (const GstLineInput &line : calculator.lines) {
            const std::int64_t amount = (line.quantityMilli * line.ratePaise + 500) / 1000;
            const std::int64_t net =
                amount - std::clamp<std::int64_t>(line.discountPaise, 0, amount);
            if (line.priceIsInclusive) {
                const std::int64_t divisor = 10000 + line.taxRateBps + line.cessRateBps;
                const std::int64_t t = (net * 10000 + divisor / 2) / divisor;
                const std::int64_t c = (line.cessRateBps * t + 5000) / 10000;
                taxable += t;
                cess += c;
                tax += net - t - c;
            } else {
                taxable += net;
                tax += (net * line.taxRateBps + 5000) / 10000;
                cess += (net * line.cessRateBps + 5000) / 10000;
            }
        }
        const std::int64_t unrounded = taxable + tax + cess;
        benchmark::DoNotOptimize((unrounded + 50) / 100 * 100);
    }
}
BENCHMARK(bareGstArithmetic200Lines)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    bench::RecordingReporter reporter;
    bench::runBenchmarks(argc, argv, &reporter);

    const auto find = [&reporter](const char *name) { return reporter.seconds(name); };
    const double money = find("formatMoneyMillion");
    const double toChars = find("toCharsMillion");
    const double gst = find("computeGst200Lines");
    const double bare = find("bareGstArithmetic200Lines");
    if (money > 0 && toChars > 0)
        std::printf("formatMoney: %.1f ns per amount, std::to_chars: %.1f ns, ratio %.2fx "
                    "(target <= 5x)\n",
                    money * 1e9 / kAmounts, toChars * 1e9 / kAmounts, money / toChars);
    if (gst > 0 && bare > 0)
        std::printf("computeGst of %d lines: %.2f us, bare arithmetic: %.2f us, ratio %.2fx "
                    "(target < 50 us)\n",
                    kBillLines, gst * 1e6, bare * 1e6, gst / bare);
    return 0;
}
