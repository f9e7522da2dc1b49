// The document editor on a shop of 20,000 items and 50,000 parties (the million-bill book's
// catalogue, written once through the program's own store and kept in the build folder): the
// state's work per keystroke on a 200-line bill, and the screen's work for adding line 200, for
// a change of the items table with 200 lines open, the memory each line takes, and the first
// open. Each screen figure is printed as the median of its repetitions beside a raw baseline:
// plain Qt widgets of the same shape doing the same work, in the same run. The UI figures are
// the longest event the UI thread handled meanwhile.

#include "company/company_providers.h"
#include "database/app_database.h"
#include "database/app_database_provider.h"
#include "database/connection.h"
#include "invoicing/editor_catalogue.h"
#include "invoicing/invoice_editor_state.h"
#include "invoicing/ui/editor_line_table.h"
#include "invoicing/ui/invoice_editor_screen.h"
#include "items/item_repository.h"
#include "items/items_dao.h"
#include "items/stock_adjustment_repository.h"
#include "parties/parties_dao.h"
#include "parties/party_repository.h"
#include "shared/clock.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_fonts.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/searchable_select_field.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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
#include <functional>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>

#include "bench_support.h"
#include "verdict.h"

namespace {

using namespace tarsin;

constexpr int kItems = 20'000;
constexpr int kParties = 50'000;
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
// The screen, on a real database of 20,000 items and 50,000 parties.

using Timed = bench::TimedEventsApplication<QApplication>;

constexpr int kCustomers = kParties * 4 / 5;
// Raised whenever what the catalogue builder writes changes.
constexpr int kCatalogueVersion = 1;

QString catalogueCache()
{
    return QStringLiteral(TARSIN_BENCH_CACHE_DIR "/editor-shop-v%1-%2-%3.sqlite")
        .arg(kCatalogueVersion)
        .arg(kItems)
        .arg(kParties);
}

// Customers and suppliers, a third with a phone number, in two states; items with codes,
// barcodes and stock.
void writeCatalogue(const QString &target)
{
    QDir().mkpath(QFileInfo(target).path());
    QTemporaryDir building;
    {
        AppDatabase db([path = building.path()] { return path; });
        db.transaction([](Connection &c) {
              PartiesDao parties(c);
              for (int i = 0; i < kParties; ++i) {
                  PartyInput input;
                  const bool customer = i < kCustomers;
                  input.name =
                      (customer ? QStringLiteral("Customer %1") : QStringLiteral("Supplier %1"))
                          .arg(i, 5, 10, QLatin1Char('0'));
                  input.type = customer ? QStringLiteral("customer") : QStringLiteral("vendor");
                  input.stateCode = i % 10 == 0 ? QStringLiteral("27") : QStringLiteral("29");
                  if (i % 3 == 0)
                      input.phone = QStringLiteral("98%1").arg(i, 8, 10, QLatin1Char('0'));
                  parties.insertParty(PartyRepository::partyChanges(input));
              }
              for (int i = 0; i < kItems; ++i) {
                  ItemFields fields;
                  fields.name = QStringLiteral("Item %1").arg(i, 5, 10, QLatin1Char('0'));
                  fields.hsnCode = QString::number(3401 + i % 97);
                  fields.barcode = QStringLiteral("8901%1").arg(i, 9, 10, QLatin1Char('0'));
                  fields.taxRateBps = 1800;
                  fields.salePricePaise = 1000 + i;
                  fields.openingStockMilli = 100000;
                  ItemRepository::createItem(c, fields);
              }
          }).waitForFinished();
        db.close().waitForFinished();
    }
    QFile::copy(QDir(building.path()).filePath(QStringLiteral("tarsin.sqlite")), target);
}

// Every item and every party the editor offers is in its pickers.
bool pickersFilled(InvoiceEditorScreen *editor)
{
    const auto *party = editor->findChild<SearchableSelectField *>(QStringLiteral("partyPicker"));
    const auto *line = editor->findChild<EditorLineTable *>()->editor();
    const auto *item = line->findChild<SearchableSelectField *>();
    return party && item && party->itemCount() == kParties && item->itemCount() == kItems;
}

class Shop
{
public:
    Shop()
    {
        const QString cached = catalogueCache();
        if (!QFile::exists(cached))
            writeCatalogue(cached);
        QFile::copy(cached, m_dir.filePath(QStringLiteral("tarsin.sqlite")));
        m_container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            appDatabaseProvider.overrideWith([path = m_dir.path()](ProviderContainer &) {
                return std::make_unique<AppDatabase>([path] { return path; });
            })});
        m_container->read(appDatabaseProvider).run([](Connection &) {}).waitForFinished();
    }
    ~Shop() { m_container->disposeAll(); }
    Shop(const Shop &) = delete;
    Shop &operator=(const Shop &) = delete;

    ProviderContainer &container() { return *m_container; }

    // An editor shown in a window, once its pickers hold the shop's items and parties;
    // `ready` is called when it has painted and its party field takes the keys.
    std::unique_ptr<QWidget> openEditor(InvoiceEditorScreen **editor,
                                        const std::function<void()> &ready = {})
    {
        auto window = std::make_unique<QWidget>();
        window->resize(1400, 900);
        auto *layout = new QVBoxLayout(window.get());
        *editor = new InvoiceEditorScreen(*m_container, InvoiceEditorMode::Sale, std::nullopt,
                                          std::nullopt, {}, window.get());
        layout->addWidget(*editor);
        window->show();
        QApplication::setActiveWindow(window.get());
        const QWidget *party = (*editor)->findChild<QWidget *>(QStringLiteral("partyPickerText"));
        while (!party->hasFocus())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        window->repaint();
        if (ready)
            ready();
        while (!pickersFilled(*editor))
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

// 200 lines of as many items, each line 1 of its item; the items table then changes the way a
// sale saved elsewhere changes it: one item's stock goes down below its line's quantity or back
// up. From the write to the line showing it, the longest UI event is the figure.
void BM_EditorItemsChange200Lines(benchmark::State &run)
{
    InvoiceEditorScreen *editor = nullptr;
    const auto window = shopWithItems().openEditor(&editor);
    InvoiceEditorState &state = editor->state();
    const std::vector<Item> items = state.activeItems();
    for (int i = 0; i < kLines; ++i) {
        while (int(state.lineRows().size()) <= i)
            state.addLineRow(false);
        state.selectItemForLine(i, items[std::size_t(i) * (items.size() / kLines)]);
        state.setLineQuantityText(i, QStringLiteral("5"));
    }
    while (int(state.lineRows().size()) > kLines)
        state.removeLineRow(int(state.lineRows().size()) - 1);
    settle();
    constexpr int kWatched = kLines / 2;
    const Item watched = *state.lineRows()[kWatched].item;
    AppDatabase &db = shopWithItems().container().read(appDatabaseProvider);
    StockAdjustmentRepository stock(db);
    bool down = true;
    double worst = 0;
    for (auto _ : run) {
        // 100 in stock: 98 taken out leaves 2 under the line's 5; put back, 100 again.
        const std::optional<Item> now =
            db.run([id = watched.id](Connection &c) { return ItemsDao(c).getById(id); }).result();
        Timed::instance().longest = 0;
        QElapsedTimer timer;
        timer.start();
        stock.adjust(*now, down ? StockAdjustmentDirection::reduce : StockAdjustmentDirection::add,
                     98000, false, StockAdjustmentReason::counted, QString(), nowUtcMillis(),
                     std::nullopt, std::nullopt);
        while (state.lineStockWarning(kWatched).isEmpty() == down)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        settle();
        run.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        const double longest = double(Timed::instance().longest) / 1e6;
        if (longest > worst) {
            worst = longest;
            std::fprintf(stderr, "items change, longest UI event %.1f ms: %s\n", longest,
                         qPrintable(Timed::instance().longestEvent));
        }
        run.counters["longestEventMs"] = longest;
        down = !down;
    }
    run.counters["worstEventMs"] = worst;
}
BENCHMARK(BM_EditorItemsChange200Lines)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(4)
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

// From the route's event to the editor painted with the keyboard in its party field (the
// pickers say "Loading…" until their lists arrive); beside it, when the pickers hold every item
// and party, read and worked out away from the UI thread.
void BM_EditorFirstOpen(benchmark::State &run)
{
    ProviderContainer &container = shopWithItems().container();
    double worst = 0;
    std::vector<double> filled;
    for (auto _ : run) {
        InvoiceEditorScreen *editor = nullptr;
        Timed::instance().longest = 0;
        QElapsedTimer timer;
        timer.start();
        double readyMs = 0;
        auto window = shopWithItems().openEditor(
            &editor, [&] { readyMs = double(timer.nsecsElapsed()) / 1e6; });
        filled.push_back(double(timer.nsecsElapsed()) / 1e6);
        run.SetIterationTime(readyMs / 1e3);
        const double longest = double(Timed::instance().longest) / 1e6;
        if (longest > worst) {
            worst = longest;
            std::fprintf(stderr, "first open, longest UI event %.1f ms: %s\n", longest,
                         qPrintable(Timed::instance().longestEvent));
        }
        run.counters["longestEventMs"] = longest;
        window.reset();
        // The next open reads the lists afresh, as the first open of a run does.
        container.invalidate(editorItemsProvider);
        container.invalidate(editorPartiesProvider(int(InvoiceEditorMode::Sale)));
        container.invalidate(companyProfileProvider);
        settle();
    }
    run.counters["filledMs"] = bench::median(filled);
}
BENCHMARK(BM_EditorFirstOpen)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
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
        auto *party = new QLineEdit;
        party->setCompleter(new QCompleter(&partyNames, &window));
        outer->insertWidget(0, party);
        loadNames();
        partyNames.setStringList(
            namesOf(QStringLiteral("SELECT name FROM parties WHERE deleted_at IS NULL "
                                   "ORDER BY name")));
        window.show();
        settle();
    }
    // The item names straight from the table, into the one model of the completer.
    void loadNames()
    {
        names.setStringList(namesOf(
            QStringLiteral("SELECT name FROM items WHERE deleted_at IS NULL ORDER BY name")));
    }
    static QStringList namesOf(const QString &sql)
    {
        AppDatabase &db = shopWithItems().container().read(appDatabaseProvider);
        return db
            .run([sql](Connection &c) {
                QStringList found;
                for (const SqlRow &row : c.query(sql))
                    found << row.text(QStringLiteral("name"));
                return found;
            })
            .result();
    }
    void addLine()
    {
        rows->addWidget(plainLine(completer, rows->count()));
        settle();
    }

    QWidget window;
    QStringListModel names;
    QStringListModel partyNames;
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
    Timed app(argc, argv);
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
    const auto counter = [&reporter](const char *what, const char *ours, const char *name,
                                     const char *raw, double target) {
        const double a = reporter.counter(ours, name);
        if (a > 0)
            bench::printFigure(what, a, reporter.millis(raw), target);
    };
    std::printf("\n%d items and %d parties in the shop\n", kItems, kParties);
    bench::printFigureHeading("medians, ms (KB where named); UI blocks from the event watchdog");
    line("adding line 200", "BM_EditorAddLine200", "BM_RawAddLine200", 16);
    // The plain editor reloads its completer on the UI thread: all of it is UI block.
    counter("an item change with 200 lines: UI block", "BM_EditorItemsChange200Lines",
            "worstEventMs", "BM_RawItemsChange200Lines", 16);
    if (const double shown = reporter.millis("BM_EditorItemsChange200Lines"); shown > 0)
        std::printf("%-44s %10.2f\n", "  from the write to the line showing it", shown);
    line("first open: painted, taking keys", "BM_EditorFirstOpen", "BM_RawFirstOpen", 150);
    counter("  longest UI block meanwhile", "BM_EditorFirstOpen", "longestEventMs",
            "BM_RawFirstOpen", 16);
    counter("  pickers filled, away from the UI thread", "BM_EditorFirstOpen", "filledMs",
            "BM_RawFirstOpen", 150);
    const double bytes = reporter.counter("BM_EditorBytesPerLine", "bytesPerLine");
    const double rawBytes = reporter.counter("BM_RawBytesPerLine", "bytesPerLine");
    if (bytes > 0 && rawBytes > 0)
        bench::printFigure("memory per line, KB", bytes / 1024, rawBytes / 1024, 50);
    return 0;
}
