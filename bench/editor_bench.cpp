// The document editor on a shop with 2,000 items: the state's work per keystroke on a 200-line
// bill, and the screen's work for adding line 200, for one change of the items table with 200
// lines open, the memory each line takes, and the first open. Each screen figure is printed as
// the median of its repetitions beside a raw baseline: plain Qt widgets of the same shape doing
// the same work, in the same run.

#include "company/company_providers.h"
#include "database/app_database.h"
#include "database/app_database_provider.h"
#include "database/connection.h"
#include "invoicing/invoice_editor_state.h"
#include "invoicing/ui/editor_line_table.h"
#include "invoicing/ui/invoice_editor_screen.h"
#include "items/item_providers.h"
#include "items/item_repository.h"
#include "parties/party_providers.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_fonts.h"
#include "shared/ui/app_theme.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStringListModel>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>

#include "verdict.h"

namespace {

using namespace tarsin;

constexpr int kItems = 2000;
constexpr int kLines = 200;
constexpr int kRepetitions = 9;

// Keeps the median of every benchmark's repetitions, so main can print the figures side by side.
class MedianReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median")
                continue;
            m_seconds[run.run_name.function_name] =
                run.real_accumulated_time / static_cast<double>(run.iterations);
            for (const auto &[name, counter] : run.counters)
                m_counters[run.run_name.function_name][name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double millis(const std::string &name) const
    {
        const auto it = m_seconds.find(name);
        return it == m_seconds.end() ? 0.0 : it->second * 1e3;
    }
    double counter(const std::string &name, const std::string &counter) const
    {
        const auto it = m_counters.find(name);
        if (it == m_counters.end())
            return 0.0;
        const auto value = it->second.find(counter);
        return value == it->second.end() ? 0.0 : value->second;
    }

private:
    std::map<std::string, double> m_seconds;
    std::map<std::string, std::map<std::string, double>> m_counters;
};

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::size_t allocatedBytes()
{
    return mallinfo2().uordblks;
}

CompanyProfileData shop()
{
    CompanyProfileData profile;
    profile.name = QStringLiteral("Bench Traders");
    profile.stateCode = QStringLiteral("29");
    profile.gstEnabled = true;
    return profile;
}

// ---------------------------------------------------------------------------------------------
// The state alone.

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
    for (int i = 0; i < kLines; ++i) {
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
    while (int(state.lineRows().size()) > kLines)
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
}
BENCHMARK(BM_EditorTotals200Lines)->Unit(benchmark::kMicrosecond);

void BM_EditorKeystroke200Lines(benchmark::State &run)
{
    InvoiceEditorState state(InvoiceEditorMode::Sale);
    fill(state);
    bool even = false;
    for (auto _ : run) {
        // A quantity typed into the middle row: crosses the wholesale minimum both ways.
        state.setLineQuantityText(100, even ? QStringLiteral("12") : QStringLiteral("8"));
        even = !even;
        benchmark::DoNotOptimize(state.totals());
    }
}
BENCHMARK(BM_EditorKeystroke200Lines)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// The screen, on a real database of 2,000 items.

class Shop
{
public:
    Shop()
    {
        m_container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            appDatabaseProvider.overrideWith([path = m_dir.path()](ProviderContainer &) {
                return std::make_unique<AppDatabase>([path] { return path; });
            })});
        AppDatabase &db = m_container->read(appDatabaseProvider);
        db.transaction([](Connection &c) {
              for (int i = 0; i < kItems; ++i) {
                  ItemFields fields;
                  fields.name = QStringLiteral("Item %1").arg(i, 4, 10, QLatin1Char('0'));
                  fields.hsnCode = QStringLiteral("3401");
                  fields.taxRateBps = 1800;
                  fields.salePricePaise = 1000 + i;
                  fields.openingStockMilli = 100000;
                  ItemRepository::createItem(c, fields);
              }
          }).waitForFinished();
    }
    ~Shop() { m_container->disposeAll(); }
    Shop(const Shop &) = delete;
    Shop &operator=(const Shop &) = delete;

    ProviderContainer &container() { return *m_container; }

    // An editor shown in a window, once its item list has arrived.
    std::unique_ptr<QWidget> openEditor(InvoiceEditorScreen **editor)
    {
        auto window = std::make_unique<QWidget>();
        window->resize(1400, 900);
        auto *layout = new QVBoxLayout(window.get());
        *editor = new InvoiceEditorScreen(*m_container, InvoiceEditorMode::Sale, std::nullopt,
                                          std::nullopt, {}, window.get());
        layout->addWidget(*editor);
        window->show();
        while ((*editor)->state().activeItems().size() < std::size_t(kItems))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        settle();
        return window;
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ProviderContainer> m_container;
};

// Made on first use and gone before the application object.
std::unique_ptr<Shop> g_shop;

Shop &shopWithItems()
{
    if (!g_shop)
        g_shop = std::make_unique<Shop>();
    return *g_shop;
}

// A bill of `lines` free-text lines, typed the way the keyboard does it.
void typeLines(InvoiceEditorState &state, int lines)
{
    for (int i = 0; i < lines; ++i) {
        if (i > 0)
            state.addLineRow(false);
        state.setLineItemText(i, QStringLiteral("Line ") + QString::number(i));
        state.setLineRateText(i, QStringLiteral("10"));
        settle();
    }
}

void BM_EditorAddLine200(benchmark::State &run)
{
    InvoiceEditorScreen *editor = nullptr;
    const auto window = shopWithItems().openEditor(&editor);
    InvoiceEditorState &state = editor->state();
    typeLines(state, kLines - 1);
    for (auto _ : run) {
        state.addLineRow(true);
        settle();
        run.PauseTiming();
        state.removeLineRow(kLines - 1);
        settle();
        run.ResumeTiming();
    }
}
BENCHMARK(BM_EditorAddLine200)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

void BM_EditorItemsChange200Lines(benchmark::State &run)
{
    InvoiceEditorScreen *editor = nullptr;
    const auto window = shopWithItems().openEditor(&editor);
    InvoiceEditorState &state = editor->state();
    typeLines(state, kLines);
    auto *table = editor->findChild<EditorLineTable *>();
    const std::vector<Item> items = state.activeItems();
    for (auto _ : run) {
        // What the screen does when the live item list arrives again.
        state.setActiveItems(items);
        table->itemsChanged();
        settle();
    }
}
BENCHMARK(BM_EditorItemsChange200Lines)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

void BM_EditorBytesPerLine(benchmark::State &run)
{
    InvoiceEditorScreen *editor = nullptr;
    const auto window = shopWithItems().openEditor(&editor);
    InvoiceEditorState &state = editor->state();
    constexpr int kAdded = 50;
    double perLine = 0;
    for (auto _ : run) {
        const std::size_t before = allocatedBytes();
        typeLines(state, kAdded);
        perLine = double(allocatedBytes() - before) / kAdded;
        run.PauseTiming();
        while (state.lineRows().size() > 1)
            state.removeLineRow(int(state.lineRows().size()) - 1);
        state.removeLineRow(0);
        settle();
        run.ResumeTiming();
    }
    run.counters["bytesPerLine"] = perLine;
}
BENCHMARK(BM_EditorBytesPerLine)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

void BM_EditorFirstOpen(benchmark::State &run)
{
    ProviderContainer &container = shopWithItems().container();
    for (auto _ : run) {
        InvoiceEditorScreen *editor = nullptr;
        auto window = shopWithItems().openEditor(&editor);
        run.PauseTiming();
        window.reset();
        // The next open reads the lists afresh, as the first open of a run does.
        container.invalidate(liveItemsProvider);
        container.invalidate(livePartiesProvider);
        container.invalidate(companyProfileProvider);
        settle();
        run.ResumeTiming();
    }
}
BENCHMARK(BM_EditorFirstOpen)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

// ---------------------------------------------------------------------------------------------
// Raw baselines: plain widgets of the same shape, filled the plainest way.

// One line: a text field with a completer over the shop's item names, three number fields,
// two drop-downs, three labels and a button.
QWidget *plainLine(QCompleter *completer, int row)
{
    auto *line = new QWidget;
    auto *cells = new QHBoxLayout(line);
    cells->addWidget(new QLabel(QString::number(row + 1)));
    auto *item = new QLineEdit(QStringLiteral("Line ") + QString::number(row));
    item->setCompleter(completer);
    cells->addWidget(item, 1);
    for (int i = 0; i < 3; ++i)
        cells->addWidget(new QLineEdit(QStringLiteral("1")));
    for (int i = 0; i < 2; ++i) {
        auto *combo = new QComboBox;
        combo->addItems({QStringLiteral("pcs"), QStringLiteral("18%")});
        cells->addWidget(combo);
    }
    for (int i = 0; i < 3; ++i)
        cells->addWidget(new QLabel(QStringLiteral("₹10.00")));
    cells->addWidget(new QToolButton);
    return line;
}

struct PlainEditor
{
    PlainEditor()
    {
        window.resize(1400, 900);
        auto *outer = new QVBoxLayout(&window);
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        auto *body = new QWidget;
        rows = new QVBoxLayout(body);
        scroll->setWidget(body);
        outer->addWidget(scroll);
        completer = new QCompleter(&names, &window);
        loadNames();
        window.show();
        settle();
    }
    // The item names straight from the table, into the one model of the completer.
    void loadNames()
    {
        AppDatabase &db = shopWithItems().container().read(appDatabaseProvider);
        const QStringList list =
            db.run([](Connection &c) {
                  QStringList found;
                  for (const SqlRow &row :
                       c.query(QStringLiteral("SELECT name FROM items WHERE deleted_at IS NULL "
                                              "ORDER BY name")))
                      found << row.text(QStringLiteral("name"));
                  return found;
              }).result();
        names.setStringList(list);
    }
    void addLine()
    {
        rows->addWidget(plainLine(completer, rows->count()));
        settle();
    }

    QWidget window;
    QStringListModel names;
    QCompleter *completer = nullptr;
    QVBoxLayout *rows = nullptr;
};

void BM_RawAddLine200(benchmark::State &run)
{
    PlainEditor plain;
    for (int i = 0; i < kLines - 1; ++i)
        plain.addLine();
    for (auto _ : run) {
        plain.addLine();
        run.PauseTiming();
        QLayoutItem *last = plain.rows->takeAt(plain.rows->count() - 1);
        delete last->widget();
        delete last;
        settle();
        run.ResumeTiming();
    }
}
BENCHMARK(BM_RawAddLine200)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

void BM_RawItemsChange200Lines(benchmark::State &run)
{
    PlainEditor plain;
    for (int i = 0; i < kLines; ++i)
        plain.addLine();
    for (auto _ : run) {
        plain.loadNames();
        settle();
    }
}
BENCHMARK(BM_RawItemsChange200Lines)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

void BM_RawBytesPerLine(benchmark::State &run)
{
    constexpr int kAdded = 50;
    double perLine = 0;
    for (auto _ : run) {
        PlainEditor plain;
        const std::size_t before = allocatedBytes();
        for (int i = 0; i < kAdded; ++i)
            plain.addLine();
        perLine = double(allocatedBytes() - before) / kAdded;
    }
    run.counters["bytesPerLine"] = perLine;
}
BENCHMARK(BM_RawBytesPerLine)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

void BM_RawFirstOpen(benchmark::State &run)
{
    shopWithItems();
    for (auto _ : run) {
        auto plain = std::make_unique<PlainEditor>();
        plain->addLine();
        run.PauseTiming();
        plain.reset();
        settle();
        run.ResumeTiming();
    }
}
BENCHMARK(BM_RawFirstOpen)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    registerAppFonts();
    QApplication::setFont(appFont(TextSlot::BodyMedium));
    app.setStyleSheet(lightAppTheme().styleSheet());
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_shop.reset();

    const auto line = [&reporter](const char *what, const char *ours, const char *raw,
                                  double target) {
        const double a = reporter.millis(ours);
        const double b = reporter.millis(raw);
        if (a > 0 && b > 0)
            bench::printFigure(what, a, b, target);
    };
    std::printf("\n%d items in the shop\n", kItems);
    bench::printFigureHeading("medians, ms (KB where named)");
    line("adding line 200", "BM_EditorAddLine200", "BM_RawAddLine200", 16);
    // No target was ever given; it was 800 ms, so one frame is asked of it as of the others.
    line("an item change with 200 lines open", "BM_EditorItemsChange200Lines",
         "BM_RawItemsChange200Lines", 16);
    line("first open", "BM_EditorFirstOpen", "BM_RawFirstOpen", 150);
    const double bytes = reporter.counter("BM_EditorBytesPerLine", "bytesPerLine");
    const double rawBytes = reporter.counter("BM_RawBytesPerLine", "bytesPerLine");
    if (bytes > 0 && rawBytes > 0)
        bench::printFigure("memory per line, KB", bytes / 1024, rawBytes / 1024, 50);
    return 0;
}
