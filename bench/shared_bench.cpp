// The shared rules against the same work written the plainest way: formatMoney over a million
// amounts against the same texts built with std::to_chars and a loop, and computeGst of a
// 200-line bill against the same figures computed inline on 64-bit integers. Each baseline is
// checked to give the program's results. Prints the medians and their ratios at the end.
#include "invoicing/gst_calculator.h"
#include "shared/money_format.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "verdict.h"

using namespace tarsin;

namespace {

constexpr int kAmounts = 1'000'000;
constexpr int kBillLines = 200;

const std::vector<std::int64_t> &amounts()
{
    // A function-local static is filled once, on the first call, and then shared, so both money
    // benchmarks format the same amounts. The seed is fixed for the same reason: a rerun of the
    // same build gets the same list.
    static const std::vector<std::int64_t> values = [] {
        std::mt19937_64 random(42);
        // Mostly shop-sized amounts, some large and some negative (returns).
        std::uniform_int_distribution<std::int64_t> small(0, 10'000'000);
        std::uniform_int_distribution<std::int64_t> large(0, 100'000'000'000);
        std::vector<std::int64_t> v;
        v.reserve(kAmounts);
        for (int i = 0; i < kAmounts; ++i) {
            // Only one generator range is drawn from per amount: every tenth is large, and
            // separately every seventh is negated, so index 70 is both.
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
        // Keeps the sum observable; without it the compiler could discard work whose result nobody
        // reads.
        benchmark::DoNotOptimize(characters);
    }
    state.SetItemsProcessed(state.iterations() * kAmounts);
}
BENCHMARK(formatMoneyMillion)->Unit(benchmark::kMillisecond);

// The rupee sign, the digits in Indian groups and the paise, into a QString.
QString plainMoney(std::int64_t paise)
{
    const bool negative = paise < 0;
    // The sign is dropped in unsigned arithmetic because negating the lowest 64-bit value as a
    // signed number would overflow. Here it becomes 2^63.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(paise) : static_cast<std::uint64_t>(paise);
    // A 64-bit unsigned number has at most 20 digits, so to_chars cannot run out of room and its
    // error code is not looked at.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, magnitude / 100).ptr;
    const int count = static_cast<int>(end - digits);
    std::string text;
    if (negative)
        text += '-';
    text += "\u20B9";
    for (int i = 0; i < count; ++i) {
        // For 1234567, left runs from 7 down to 1 and a comma goes in at 5 and at 3, giving
        // 12,34,567. The test on i keeps a three-digit number from starting with a comma.
        const int left = count - i; // digits from here to the point
        if (i > 0 && (left == 3 || (left > 3 && (left - 3) % 2 == 0)))
            text += ',';
        text += digits[i];
    }
    // Both digits are written separately so that 5 paise comes out as .05.
    const auto fraction = static_cast<int>(magnitude % 100);
    text += '.';
    text += static_cast<char>('0' + fraction / 10);
    text += static_cast<char>('0' + fraction % 10);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void plainMoneyMillion(benchmark::State &state)
{
    const auto &values = amounts();
    // Compares 1004 amounts before the timed loop. The step of 997 shares no factor with 10 or 7,
    // so the sample still reaches large, small and negative amounts.
    for (std::size_t i = 0; i < values.size(); i += 997) {
        if (plainMoney(values[i]) != formatMoney(values[i])) {
            state.SkipWithError("the baseline writes other texts");
            return;
        }
    }
    for (auto _ : state) {
        qsizetype characters = 0;
        for (const std::int64_t paise : values)
            characters += plainMoney(paise).size();
        benchmark::DoNotOptimize(characters);
    }
    state.SetItemsProcessed(state.iterations() * kAmounts);
}
BENCHMARK(plainMoneyMillion)->Unit(benchmark::kMillisecond);

GstCalculator bill()
{
    GstCalculator calculator;
    calculator.companyStateCode = QStringLiteral("27");
    calculator.partyStateCode = QStringLiteral("27");
    const int rates[] = {0, 500, 1200, 1800, 2800};
    for (int i = 0; i < kBillLines; ++i) {
        // The cycles of 2, 3, 5 and 11 share no factor, so their combinations repeat only after
        // 330 lines and the 200 here all differ in their mix.
        calculator.lines.push_back({1000 + i * 250, 999 + i * 37, i % 3 == 0 ? i * 10 : 0,
                                    rates[i % 5], i % 11 == 0 ? 1200 : 0, i % 2 == 0});
    }
    calculator.charges.push_back({5000, 1800, false});
    return calculator;
}

void computeGst200Lines(benchmark::State &state)
{
    // Built once outside the loop, so the time covers the calculation and the result's own
    // construction and destruction, not the bill's.
    const GstCalculator calculator = bill();
    for (auto _ : state) {
        GstResult result = calculator.computeGst();
        benchmark::DoNotOptimize(result.grandTotalPaise);
    }
}
BENCHMARK(computeGst200Lines)->Unit(benchmark::kMicrosecond);

// The same figures on plain 64-bit integers, without the checks and the 128-bit safety: each
// line and charge, the state split, the totals and the round-off.
GstResult bareGst(const GstCalculator &calculator)
{
    GstResult result;
    // Taken from the calculator, so the choice between the two kinds of split is not computed a
    // second time here.
    result.isInterState = calculator.isInterState();
    const bool inter = result.isInterState;
    const auto split = [inter](std::int64_t tax, auto &row) {
        row.cgstPaise = inter ? 0 : tax / 2;
        // The second half is the remainder, so an odd paisa is not lost: a tax of 5 splits into 2
        // and 3.
        row.sgstPaise = inter ? 0 : tax - tax / 2;
        row.igstPaise = inter ? tax : 0;
    };
    std::int64_t taxable = 0, cgst = 0, sgst = 0, igst = 0, cess = 0;
    result.lines.reserve(calculator.lines.size());
    for (const GstLineInput &line : calculator.lines) {
        // Adding half the divisor rounds halves up for non-negative values: 1500 at 1073 gives
        // 1,609,500, which becomes 1610.
        const std::int64_t amount = (line.quantityMilli * line.ratePaise + 500) / 1000;
        // A discount above the amount leaves a net of 0. std::clamp needs its lower bound not
        // above its upper one, so the amount must not be negative; bill() only makes positive
        // ones.
        const std::int64_t net = amount - std::clamp<std::int64_t>(line.discountPaise, 0, amount);
        std::int64_t t = net;
        std::int64_t tax = 0;
        std::int64_t c = 0;
        if (!line.priceIsInclusive) {
            // Rates are in ten-thousandths: 1295 at 500 is 64.75, rounded to 65.
            tax = (net * line.taxRateBps + 5000) / 10000;
            c = (net * line.cessRateBps + 5000) / 10000;
        } else {
            // Works back from a price that already holds the tax. A net of 1610 at 1200 without
            // cess gives 1438 taxable, and the remaining 172 is tax, so the parts still add up to
            // the net.
            const std::int64_t divisor = 10000 + line.taxRateBps + line.cessRateBps;
            t = (net * 10000 + divisor / 2) / divisor;
            c = (t * line.cessRateBps + 5000) / 10000;
            tax = net - t - c;
            // Rounding can push the remainder below zero or leave a stray paisa on an untaxed
            // line, so the cess takes it. A net of 14 with only a 1200 cess gives 13 and 2, hence
            // a tax of -1; this turns it into 0 and a cess of 1.
            if (line.taxRateBps == 0 || tax < 0) {
                tax = 0;
                c = net - t;
            }
        }
        GstLineResult &row = result.lines.emplace_back();
        row.taxablePaise = t;
        row.cessPaise = c;
        split(tax, row);
        row.lineTotalPaise = t + tax + c;
        taxable += t;
        cgst += row.cgstPaise;
        sgst += row.sgstPaise;
        igst += row.igstPaise;
        cess += c;
    }
    // Charges carry no discount or cess, but join the same running totals. The bill's 5000 at 1800
    // adds 900 of tax.
    for (const GstChargeInput &charge : calculator.charges) {
        std::int64_t t = charge.amountPaise;
        std::int64_t tax = 0;
        if (!charge.isInclusive) {
            tax = (t * charge.taxRateBps + 5000) / 10000;
        } else {
            const std::int64_t divisor = 10000 + charge.taxRateBps;
            t = (charge.amountPaise * 10000 + divisor / 2) / divisor;
            tax = charge.amountPaise - t;
        }
        GstChargeResult &row = result.charges.emplace_back();
        row.taxablePaise = t;
        split(tax, row);
        row.totalPaise = t + tax;
        taxable += t;
        cgst += row.cgstPaise;
        sgst += row.sgstPaise;
        igst += row.igstPaise;
    }
    const std::int64_t unrounded = taxable + cgst + sgst + igst + cess;
    // Rounds to a whole rupee, halves up: 12,349 becomes 12,300 and 12,350 becomes 12,400, so the
    // round-off lies between -49 and 50 paise.
    const std::int64_t rounded = (unrounded + 50) / 100 * 100;
    result.subtotalPaise = taxable;
    result.cgstPaise = cgst;
    result.sgstPaise = sgst;
    result.igstPaise = igst;
    result.cessPaise = cess;
    // Cess stays out of the tax total, though it is part of the grand total.
    result.taxTotalPaise = cgst + sgst + igst;
    result.roundOffPaise = rounded - unrounded;
    result.grandTotalPaise = rounded;
    return result;
}

void bareGstArithmetic200Lines(benchmark::State &state)
{
    const GstCalculator calculator = bill();
    // Runs before timing, and a mismatch skips the benchmark, so a baseline with different results
    // gets no figure.
    if (bareGst(calculator) != calculator.computeGst()) {
        state.SkipWithError("the baseline computes other figures");
        return;
    }
    for (auto _ : state) {
        GstResult result = bareGst(calculator);
        benchmark::DoNotOptimize(result.grandTotalPaise);
    }
}
BENCHMARK(bareGstArithmetic200Lines)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    bench::RecordingReporter reporter;
    bench::runBenchmarks(argc, argv, &reporter);

    // Lookups go by the registered function names, so renaming a benchmark means changing its
    // string here too. They must follow runBenchmarks, which is handed the reporter they read.
    const auto find = [&reporter](const char *name) { return reporter.seconds(name); };
    const double money = find("formatMoneyMillion");
    const double plain = find("plainMoneyMillion");
    const double gst = find("computeGst200Lines");
    const double bare = find("bareGstArithmetic200Lines");
    bench::printFigureHeading("medians");
    // Both times must be above zero before a comparison is printed. Seconds for the whole million
    // become nanoseconds per amount: 0.05 s is 50 ns.
    if (money > 0 && plain > 0)
        bench::printRatio("formatMoney, ns per amount, beside plain text", money * 1e9 / kAmounts,
                          plain * 1e9 / kAmounts, 5);
    if (gst > 0 && bare > 0)
        bench::printFigure("computeGst of a 200-line bill, us", gst * 1e6, bare * 1e6, 50);
    return 0;
}
