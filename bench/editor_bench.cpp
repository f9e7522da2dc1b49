// The document editor's work per keystroke on a long bill: the totals of 200 lines, and one
// keystroke's whole state update (wholesale pass over every row, totals, change signal).

#include "invoicing/invoice_editor_state.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench_support.h"

namespace {

using namespace tarsin;

CompanyProfileData shop()
{
    CompanyProfileData profile;
    profile.name = QStringLiteral("Bench Traders");
    profile.stateCode = QStringLiteral("29");
    profile.gstEnabled = true;
    return profile;
}

// 200 lines: items with wholesale prices and secondary units, free-text lines, discounts and
// cess, plus two charges, for an inter-state party.
void fill(InvoiceEditorState &state)
{
    state.setCompanyProfile(shop());
    Party party;
    party.id = 1;
    party.name = QStringLiteral("Far Away");
    party.stateCode = QStringLiteral("27");
    state.selectParty(party);
    for (int i = 0; i < 200; ++i) {
        while (int(state.lineRows().size()) <= i)
            state.addLineRow(false);
        if (i % 2 == 0) {
            Item item;
            item.id = i + 1;
            item.name = QStringLiteral("Item ") + QString::number(i);
            item.unit = QStringLiteral("pcs");
            item.secondaryUnit = QStringLiteral("box");
            item.conversionFactorMilli = 12000;
            item.salePricePaise = 1000 + i * 37;
            item.wholesalePricePaise = 900 + i * 30;
            item.wholesaleMinQtyMilli = 10000;
            item.taxRateBps = (i % 4 == 0) ? 1800 : 1200;
            item.cessRateBps = (i % 10 == 0) ? 100 : 0;
            state.selectItemForLine(i, item);
        } else {
            state.setLineItemText(i, QStringLiteral("Service ") + QString::number(i));
            state.setLineRateText(i, QString::number(150 + i) + QStringLiteral(".25"));
        }
        state.setLineQuantityText(i, QString::number(1 + i % 15));
        state.setLineDiscountText(i, (i % 3 == 0) ? QStringLiteral("2.5") : QString());
    }
    // Picking an item on the last row appends an empty one; a 200-line bill keeps 200.
    while (state.lineRows().size() > 200)
        state.removeLineRow(int(state.lineRows().size()) - 1);
    for (const char *name : {"Freight", "Packing"}) {
        state.addChargeRow();
        const int index = int(state.chargeRows().size()) - 1;
        state.setChargeName(index, QString::fromUtf8(name));
        state.setChargeAmount(index, QStringLiteral("149.50"));
    }
}

void BM_EditorTotals200Lines(benchmark::State &run)
{
    InvoiceEditorState state(InvoiceEditorMode::Sale);
    fill(state);
    for (auto _ : run) {
        EditorTotals totals = state.computeEditorTotals();
        benchmark::DoNotOptimize(totals);
    }
    run.counters["lines"] = double(state.lineRows().size());
    run.counters["priced"] =
        double(std::count_if(state.totals().rows.begin(), state.totals().rows.end(),
                             [](const auto &row) { return row.has_value(); }));
}
BENCHMARK(BM_EditorTotals200Lines)->Unit(benchmark::kMicrosecond);

void BM_EditorKeystroke200Lines(benchmark::State &run)
{
    InvoiceEditorState state(InvoiceEditorMode::Sale);
    fill(state);
    run.counters["priced"] =
        double(std::count_if(state.totals().rows.begin(), state.totals().rows.end(),
                             [](const auto &row) { return row.has_value(); }));
    bool even = false;
    for (auto _ : run) {
        // A quantity typed into the middle row: crosses the wholesale minimum both ways.
        state.setLineQuantityText(100, even ? QStringLiteral("12") : QStringLiteral("8"));
        even = !even;
        benchmark::DoNotOptimize(state.totals());
    }
}
BENCHMARK(BM_EditorKeystroke200Lines)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    bench::runBenchmarks(argc, argv);
    return 0;
}
