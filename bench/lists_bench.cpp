// The invoices list on a book of 100,000 bills: opening it to the first painted rows (with
// the whole read and the screen's own work beside it), one typed letter in its search, the
// longest UI-thread event of the refresh after a bill saved elsewhere, and the memory the list
// takes beside its rows. Each figure stands beside the same work done the plainest way
// (a bare sqlite3 loop, a plain loop over the rows) in the same run; medians are printed.
#include "app/ui/main_window.h"
#include "database/app_database.h"
#include "database/app_database_provider.h"
#include "invoicing/bill_list.h"
#include "invoicing/invoice_repository.h"
#include "invoicing/invoicing_providers.h"
#include "invoicing/list_providers.h"
#include "invoicing/ui/bill_list_screen.h"
#include "router/app_router.h"
#include "router/router_provider.h"
#include "shared/ist_date.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_fonts.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/async_views.h"
#include "shared/ui/data_table_view.h"
#include "shared/ui/list_screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStyleFactory>
#include <QTableView>
#include <QTest>
#include <QThread>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>

#include "big_book.h"
#include "verdict.h"

using namespace tarsin;

namespace {

bench::BigBook &book()
{
    return bench::bigBook();
}

// Runs the event loop as the program does, sleeping between events, until done.
void spin(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The program as it runs: one container over the book, the invoices list on screen.
struct App
{
    std::unique_ptr<ProviderContainer> container;
    QWidget window;
    BillListScreen *screen = nullptr;
    std::size_t rows = 0;

    App()
        : container(std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
              appDatabaseProvider.overrideWith([folder = book().folder()](ProviderContainer &) {
                  return std::make_unique<AppDatabase>([folder] { return folder; });
              })}))
    {
        window.resize(1400, 900);
        window.show();
        container->read(appDatabaseProvider).run([](Connection &) {}).waitForFinished();
    }
    ~App()
    {
        delete screen;
        container->disposeAll();
    }

    DataTableView *table() const { return screen->list()->table(); }
    // The rows the grid shows now (it takes a long list a step at a time).
    std::size_t shownRows() const { return std::size_t(table()->model()->rowCount()); }

    // Leaves "/invoices" and lets its rows go, so that the next open reads them afresh: the
    // program keeps a list's rows while it runs, so a first visit has no rows to free. How
    // long leaving takes is kept apart (ms).
    double close()
    {
        QElapsedTimer timer;
        timer.start();
        delete screen;
        screen = nullptr;
        const double left = double(timer.nsecsElapsed()) / 1e6;
        container->invalidate(liveInvoicesProvider);
        return left;
    }
    // Opens "/invoices" and waits for its first painted rows; the screen's making (ms) is
    // one UI block, as the route makes it inside one event.
    double open()
    {
        QElapsedTimer timer;
        timer.start();
        screen = new BillListScreen(*container, BillSide::Sales, &window);
        screen->resize(window.size());
        screen->show();
        const double made = double(timer.nsecsElapsed()) / 1e6;
        spin([this] { return table()->rowCount() > 0; });
        table()->tableView()->viewport()->repaint();
        return made;
    }
    // Then for the whole list behind them.
    void waitForAll()
    {
        auto &all = container->read(liveInvoicesProvider);
        spin([&] { return all.value() && shownRows() == (*all.value())->size(); });
        rows = shownRows();
    }
};

std::unique_ptr<App> g_app; // made on first use, gone before the application
sqlite3 *bareConnection();

App &app()
{
    if (!g_app)
        g_app = std::make_unique<App>();
    return *g_app;
}

// The plainest read of the same rows: the list's SQL through sqlite3, into the same struct.
std::vector<BillListRow> bareRead(sqlite3 *db)
{
    static const char *sql =
        "SELECT i.id, i.invoice_date, i.subtotal_paise, i.cgst_paise + i.sgst_paise + "
        "i.igst_paise, i.total_paise, i.paid_paise, i.party_id, i.invoice_number, "
        "COALESCE(p.name, ''), i.status, i.invoice_type = 'sales_return' FROM invoices i "
        "LEFT JOIN parties p ON p.id = i.party_id AND p.deleted_at IS NULL WHERE i.deleted_at "
        "IS NULL AND i.invoice_type NOT IN ('purchase', 'purchase_return') ORDER BY "
        "i.invoice_date DESC, i.id DESC";
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    std::vector<BillListRow> rows;
    sqlite3_stmt *count = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT COUNT(*) FROM invoices WHERE deleted_at IS NULL AND invoice_type "
                       "NOT IN ('purchase', 'purchase_return')",
                       -1, &count, nullptr);
    if (sqlite3_step(count) == SQLITE_ROW)
        rows.reserve(std::size_t(sqlite3_column_int64(count, 0)));
    sqlite3_finalize(count);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        BillListRow &row = rows.emplace_back();
        row.id = sqlite3_column_int64(statement, 0);
        row.invoiceDate = sqlite3_column_int64(statement, 1);
        row.subtotalPaise = sqlite3_column_int64(statement, 2);
        row.taxPaise = sqlite3_column_int64(statement, 3);
        row.totalPaise = sqlite3_column_int64(statement, 4);
        row.paidPaise = sqlite3_column_int64(statement, 5);
        if (sqlite3_column_type(statement, 6) != SQLITE_NULL)
            row.partyId = sqlite3_column_int64(statement, 6);
        const auto text = [statement](int column) {
            return QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                sqlite3_column_bytes(statement, column));
        };
        row.invoiceNumber = text(7);
        row.partyName = text(8);
        row.status = billStatusFromText(text(9));
        row.isReturn = sqlite3_column_int(statement, 10) != 0;
    }
    sqlite3_finalize(statement);
    return rows;
}

sqlite3 *bareConnection()
{
    static sqlite3 *db = [] {
        sqlite3 *opened = nullptr;
        sqlite3_open_v2(book().databasePath().toUtf8().constData(), &opened, SQLITE_OPEN_READONLY,
                        nullptr);
        return opened;
    }();
    return db;
}

using TimedApplication = bench::TimedEventsApplication<QApplication>;

// From the route to the first painted rows; untimed, the whole list landing behind them, with
// the longest UI block from the route until every row is in the grid, and leaving the list.
void BM_OpenInvoices(benchmark::State &state)
{
    App &a = app();
    qint64 &longest = TimedApplication::instance().longest;
    double worst = 0;
    double leaving = 0;
    double made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (a.screen)
            leaving = std::max(leaving, a.close());
        QCoreApplication::processEvents();
        longest = 0;
        state.ResumeTiming();
        made = a.open();
        state.PauseTiming();
        a.waitForAll();
        if (std::max(made, double(longest) / 1e6) > worst) {
            std::fprintf(stderr, "open, longest UI block: %s\n",
                         made > double(longest) / 1e6
                             ? "making the screen"
                             : qPrintable(TimedApplication::instance().longestEvent));
        }
        worst = std::max({worst, made, double(longest) / 1e6});
        state.ResumeTiming();
    }
    state.counters["rows"] = double(a.rows);
    state.counters["made_ms"] = made;
    state.counters["worst_event_ms"] = worst;
    state.counters["leaving_ms"] = leaving;
}

// "/purchases" from its route to its first painted rows.
void BM_OpenPurchases(benchmark::State &state)
{
    App &a = app();
    for (auto _ : state) {
        if (a.screen)
            a.close();
        a.container->invalidate(livePurchasesProvider);
        auto *screen = new BillListScreen(*a.container, BillSide::Purchases, &a.window);
        screen->resize(a.window.size());
        screen->show();
        spin([screen] { return screen->list()->table()->rowCount() > 0; });
        screen->list()->table()->tableView()->viewport()->repaint();
        state.PauseTiming();
        auto &all = a.container->read(livePurchasesProvider);
        spin([&] {
            return all.value() &&
                   std::size_t(screen->list()->table()->rowCount()) == (*all.value())->size();
        });
        delete screen;
        state.ResumeTiming();
    }
}

// The plainest read of the purchases' first page: newest first, a hundred.
void BM_OpenPurchasesBaseline(benchmark::State &state)
{
    static const char *sql =
        "SELECT i.id, i.invoice_date, i.total_paise, i.invoice_number, COALESCE(p.name, '') "
        "FROM invoices i LEFT JOIN parties p ON p.id = i.party_id AND p.deleted_at IS NULL "
        "WHERE i.deleted_at IS NULL AND +i.invoice_type IN ('purchase', 'purchase_return') "
        "ORDER BY i.invoice_date DESC, i.id DESC LIMIT 100";
    for (auto _ : state) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(bareConnection(), sql, -1, &statement, nullptr);
        std::vector<BillListRow> rows;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            BillListRow &row = rows.emplace_back();
            row.id = sqlite3_column_int64(statement, 0);
            row.invoiceDate = sqlite3_column_int64(statement, 1);
            row.totalPaise = sqlite3_column_int64(statement, 2);
            row.invoiceNumber = QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, 3)));
            row.partyName = QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, 4)));
        }
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(rows.data());
    }
}

void BM_OpenBaseline(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<BillListRow> rows = bareRead(bareConnection());
        benchmark::DoNotOptimize(rows.data());
    }
}

// The two halves of opening: the program's read of the narrow rows on the worker, and the
// screen's work on the UI thread once they are there.
void BM_ReadRows(benchmark::State &state)
{
    AppDatabase &db = app().container->read(appDatabaseProvider);
    for (auto _ : state) {
        // Taken, not copied: the program's live list hands its rows on without a copy.
        std::vector<BillListRow> rows =
            db.run([](Connection &c) { return readBillList(c, BillSide::Sales); }).takeResult();
        benchmark::DoNotOptimize(rows.data());
    }
}

void BM_ReadFirstRows(benchmark::State &state)
{
    ProviderContainer &container = *app().container;
    for (auto _ : state) {
        ListRows<BillListRow> rows = readFirstBills(container, BillSide::Sales, 100).result();
        benchmark::DoNotOptimize(rows.get());
    }
}

// "/invoices" made again over its loaded rows, to those rows painted: the route's event makes
// the screen, the rows and their paint come in events of their own. The figure is the longest
// of those UI blocks (the paint of the rows included); the whole way to the painted rows is
// kept beside it.
void BM_ShowLoadedRows(benchmark::State &state)
{
    App &a = app();
    auto &rows = a.container->read(liveInvoicesProvider);
    spin([&] { return rows.value().has_value(); });
    qint64 &longest = TimedApplication::instance().longest;
    double whole = 0;
    for (auto _ : state) {
        delete a.screen;
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        a.screen = new BillListScreen(*a.container, BillSide::Sales, &a.window);
        a.screen->resize(a.window.size());
        a.screen->show();
        const double made = double(timer.nsecsElapsed()) / 1e6;
        longest = 0;
        spin([&] { return a.table()->rowCount() > 0; });
        // The paint the rows asked for, whether or not it ran meanwhile.
        QElapsedTimer painting;
        painting.start();
        a.table()->tableView()->viewport()->repaint();
        const double painted = double(painting.nsecsElapsed()) / 1e6;
        whole = std::max(whole, double(timer.nsecsElapsed()) / 1e6);
        const double block = std::max({made, double(longest) / 1e6, painted});
        if (block == painted)
            std::fprintf(stderr, "loaded rows shown, longest UI block: the rows' paint\n");
        else if (block == made)
            std::fprintf(stderr, "loaded rows shown, longest UI block: making the screen\n");
        else
            std::fprintf(stderr, "loaded rows shown, longest UI block: %s\n",
                         qPrintable(TimedApplication::instance().longestEvent));
        state.SetIterationTime(block / 1000);
    }
    state.counters["to_painted_rows_ms"] = whole;
}

// The letter's own event, to the first matches shown; then, untimed, every match shown and
// the longest UI event while the rest of the test lands.
void BM_SearchOneLetter(benchmark::State &state)
{
    App &a = app();
    if (!a.screen)
        a.open();
    a.waitForAll();
    QLineEdit *search = a.screen->list()->searchField();
    const std::vector<BillListRow> &loaded = **a.container->read(liveInvoicesProvider).value();
    const auto matches = std::count_if(loaded.begin(), loaded.end(), [](const BillListRow &row) {
        return billMatchesFilter(row, BillSide::Sales, BillStatusFilter::All, QStringLiteral("7"));
    });
    qint64 &longest = static_cast<TimedApplication *>(QCoreApplication::instance())->longest;
    double whole = 0;
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        search->clear();
        spin([&] { return a.shownRows() == loaded.size(); });
        state.ResumeTiming();
        QTest::keyClick(search, Qt::Key_7);
        state.PauseTiming();
        state.counters["first_shown"] = double(a.table()->rowCount());
        longest = 0;
        const auto started = std::chrono::steady_clock::now();
        spin([&] { return std::ptrdiff_t(a.shownRows()) == matches; });
        whole = std::max(
            whole,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        if (double(longest) / 1e9 > worst) {
            worst = double(longest) / 1e9;
            std::fprintf(stderr, "search, longest UI event: %s\n",
                         qPrintable(TimedApplication::instance().longestEvent));
        }
        state.ResumeTiming();
    }
    state.counters["shown"] = double(a.table()->rowCount());
    state.counters["whole_ms"] = whole * 1000;
    state.counters["worst_event_ms"] = worst * 1000;
    search->clear();
}

void BM_SearchBaseline(benchmark::State &state)
{
    static const std::vector<BillListRow> rows = bareRead(bareConnection());
    const QString query = QStringLiteral("7");
    for (auto _ : state) {
        std::vector<int> shown;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].invoiceNumber.contains(query, Qt::CaseInsensitive) ||
                rows[i].partyName.contains(query, Qt::CaseInsensitive))
                shown.push_back(int(i));
        }
        benchmark::DoNotOptimize(shown.data());
    }
}

// The longest event the UI thread handles while a bill saved elsewhere reaches the list.
void BM_RefreshAfterSave(benchmark::State &state)
{
    App &a = app();
    if (!a.screen)
        a.open();
    a.waitForAll();
    InvoiceRepository &repository = a.container->read(invoiceRepositoryProvider);
    qint64 &longest = static_cast<TimedApplication *>(QCoreApplication::instance())->longest;
    double worst = 0;
    for (auto _ : state) {
        BillInput bill;
        bill.date = istMidnightMillis(2026, 3, 1);
        InvoiceLineDraft line;
        line.description = QStringLiteral("Goods");
        line.quantityMilli = 1000;
        line.baseQuantityMilli = 1000;
        line.ratePaise = 10000;
        line.taxRateBps = 1800;
        bill.lines = {line};
        const std::size_t before = a.shownRows();
        repository.createSale(std::move(bill)).waitForFinished();
        longest = 0;
        const auto started = std::chrono::steady_clock::now();
        spin([&] { return a.shownRows() == before + 1; });
        // The repaint that shows the new row is part of it.
        QCoreApplication::processEvents();
        const double total =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const double slice = double(longest) / 1e9;
        if (slice > worst) {
            std::fprintf(stderr, "refresh, longest UI event: %s\n",
                         qPrintable(TimedApplication::instance().longestEvent));
        }
        worst = std::max(worst, slice);
        state.SetIterationTime(slice);
        state.counters["whole_refresh_ms"] = total * 1000;
    }
    state.counters["worst_event_ms"] = worst * 1000;
}

// A plain refresh: the same rows read again on the UI thread, blocking it throughout.
void BM_RefreshBaseline(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<BillListRow> rows = bareRead(bareConnection());
        benchmark::DoNotOptimize(rows.data());
    }
}

// What the loaded list costs beside its rows: the selection, the sort order, the model and
// the view, per row.
void BM_ListMemory(benchmark::State &state)
{
    App &a = app();
    if (a.screen)
        a.close();
    malloc_trim(0);
    const std::size_t start = mallinfo2().uordblks;
    auto &rows = a.container->read(liveInvoicesProvider);
    spin([&] { return rows.value().has_value(); });
    const std::size_t withRows = mallinfo2().uordblks;
    for (auto _ : state) {
        a.screen = new BillListScreen(*a.container, BillSide::Sales, &a.window);
        a.screen->resize(a.window.size());
        a.screen->show();
        spin([&] { return a.table()->rowCount() > 0; });
        a.table()->tableView()->viewport()->repaint();
    }
    const std::size_t loaded = mallinfo2().uordblks;
    const double count = double(rows.value()->get()->size());
    state.counters["row_value_bytes_per_row"] = double(withRows - start) / count;
    state.counters["list_bytes_per_row"] = (double(loaded) - double(withRows)) / count;
}

BENCHMARK(BM_OpenInvoices)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_OpenBaseline)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_OpenPurchases)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_OpenPurchasesBaseline)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
BENCHMARK(BM_ReadRows)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_ReadFirstRows)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_ShowLoadedRows)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(BM_SearchOneLetter)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
BENCHMARK(BM_SearchBaseline)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
BENCHMARK(BM_RefreshAfterSave)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(BM_RefreshBaseline)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_ListMemory)->Iterations(1)->Repetitions(1);

// Every list page of the program as a clerk reaches it from the sidebar.
const char *const kListRoutes[] = {"/invoices",
                                   "/purchases",
                                   "/parties",
                                   "/items",
                                   "/expenses",
                                   "/other-income",
                                   "/cash-bank",
                                   "/cheques",
                                   "/recurring",
                                   "/recycle-bin",
                                   "/documents/estimate",
                                   "/documents/proforma",
                                   "/documents/delivery_challan",
                                   "/documents/sale_order",
                                   "/documents/purchase_order"};
constexpr int kRouteVisits = 6;

// The program's whole window over its own container, as it starts.
struct Shop
{
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<MainWindow> window;

    Shop()
        : container(std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
              appDatabaseProvider.overrideWith([folder = book().folder()](ProviderContainer &) {
                  return std::make_unique<AppDatabase>([folder] { return folder; });
              })}))
    {
        window = std::make_unique<MainWindow>(*container);
        window->resize(1200, 680);
        window->show();
        goTo(QStringLiteral("/home"));
    }
    ~Shop()
    {
        window.reset();
        container->disposeAll();
    }
    // Until the page is up, has read what it shows and has painted, and a little after, so that
    // what a page builds after its first frame is watched too.
    void goTo(const QString &location)
    {
        container->read(routerProvider).go(location);
        spin([&] { return window->currentLocation() == location; });
        QElapsedTimer since;
        since.start();
        spin([&] { return !loading() || since.elapsed() > 10'000; });
        window->repaint();
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 150)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    bool loading() const { return showsLoadingView(window->currentPage()); }
};

std::unique_ptr<Shop> g_shop; // made on first use, gone before the application
// Per route, the worst visit's longest event (ms) and whose event it was.
std::pair<double, QString> g_worstVisit[std::size(kListRoutes)];

// One visit of a list page from the home page, as the sidebar makes it: the longest event the
// UI thread handles from the click until the page has painted its rows (and a little after).
void BM_OpenListRoute(benchmark::State &state)
{
    const QString route = QString::fromLatin1(kListRoutes[state.range(0)]);
    state.SetLabel(kListRoutes[state.range(0)]);
    if (!g_shop)
        g_shop = std::make_unique<Shop>();
    qint64 &longest = TimedApplication::instance().longest;
    for (auto _ : state) {
        g_shop->goTo(QStringLiteral("/home"));
        longest = 0;
        g_shop->goTo(route);
        state.SetIterationTime(double(longest) / 1e9);
        state.counters["cpu_ms"] = double(TimedApplication::instance().longestCpu) / 1e6;
        if (double(longest) / 1e6 > 16)
            std::fprintf(stderr, "%s, longest UI block: %s\n", kListRoutes[state.range(0)],
                         qPrintable(TimedApplication::instance().longestEvent));
        // The worst visit's event, to say where a route's time goes.
        if (double(longest) / 1e6 >= g_worstVisit[std::size_t(state.range(0))].first)
            g_worstVisit[std::size_t(state.range(0))] = {double(longest) / 1e6,
                                                         TimedApplication::instance().longestEvent};
    }
}

BENCHMARK(BM_OpenListRoute)
    ->DenseRange(0, int(std::size(kListRoutes)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kRouteVisits);

// Keeps the median of each benchmark and of its counters for the table at the end.
class MedianReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            // The benchmarks of one function over several arguments keep a figure each.
            const std::string name = run.run_name.args.empty()
                                         ? run.run_name.function_name
                                         : run.run_name.function_name + "/" + run.run_name.args;
            if (run.run_type == Run::RT_Iteration)
                worst[name] = std::max(worst[name], run.GetAdjustedRealTime());
            // The counters too are the repetitions' medians; a benchmark run once keeps its own.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians[name] = run.GetAdjustedRealTime();
                for (const auto &[counter, value] : run.counters)
                    counters[name][counter] = value;
            }
            if (run.run_type == Run::RT_Iteration && !medians.count(name)) {
                single[name] = run.GetAdjustedRealTime();
                for (const auto &[counter, value] : run.counters)
                    counters[name][counter] = value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double millis(const std::string &name) const
    {
        const auto it = medians.find(name);
        if (it != medians.end())
            return it->second;
        const auto one = single.find(name);
        return one == single.end() ? 0 : one->second;
    }
    std::map<std::string, double> medians, single, worst;
    std::map<std::string, std::map<std::string, double>> counters;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication application(argc, argv);
    // The program's look: its style, fonts, palette and style sheet, which its widgets are
    // polished and painted with.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    registerAppFonts();
    QApplication::setFont(appFont(TextSlot::BodyMedium));
    const AppTheme theme = lightAppTheme();
    QApplication::setPalette(theme.palette());
    application.setStyleSheet(theme.styleSheet());
    book();
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nOn %d bills\n", book().invoices());
    bench::printFigureHeading("medians, ms (bytes where named)");
    const auto counter = [](const std::map<std::string, double> &counters, const char *name) {
        return counters.count(name) ? counters.at(name) : 0.0;
    };
    bench::printFigure("open /invoices, first rows", reporter.millis("BM_OpenInvoices"),
                       reporter.millis("BM_OpenBaseline"), 300);
    const auto &open = reporter.counters["BM_OpenInvoices"];
    bench::printFigure("  longest UI block until every row is in", counter(open, "worst_event_ms"),
                       0, 16);
    bench::printFigure("  leaving the list", counter(open, "leaving_ms"), 0, 16);
    bench::printRatio("  whole list read, worker", reporter.millis("BM_ReadRows"),
                      reporter.millis("BM_OpenBaseline"), 1.3);
    bench::printFigure("  loaded rows shown, longest UI block",
                       reporter.millis("BM_ShowLoadedRows"), 0, 16);
    bench::printFigure("  loaded rows shown, route to painted rows",
                       counter(reporter.counters["BM_ShowLoadedRows"], "to_painted_rows_ms"), 0,
                       300);
    bench::printFigure("open /purchases, first rows", reporter.millis("BM_OpenPurchases"),
                       reporter.millis("BM_OpenPurchasesBaseline"), 300);
    bench::printFigure("one letter in the search, first matches",
                       reporter.millis("BM_SearchOneLetter"), reporter.millis("BM_SearchBaseline"),
                       30);
    const auto &search = reporter.counters["BM_SearchOneLetter"];
    bench::printFigure("  every match shown, from the letter", counter(search, "whole_ms"),
                       reporter.millis("BM_SearchBaseline"), 300);
    bench::printFigure("  longest UI event meanwhile", counter(search, "worst_event_ms"), 0, 16);
    bench::printFigure("longest UI block, refresh", reporter.millis("BM_RefreshAfterSave"),
                       reporter.millis("BM_RefreshBaseline"), 16);
    const auto &memory = reporter.counters["BM_ListMemory"];
    bench::printFigure(
        "bytes per row beside the row values",
        memory.count("list_bytes_per_row") ? memory.at("list_bytes_per_row") : 0.0,
        memory.count("row_value_bytes_per_row") ? memory.at("row_value_bytes_per_row") : 0.0, 200);
    bench::printFigureHeading("a list page opened from the home page, longest UI block, ms");
    for (std::size_t i = 0; i < std::size(kListRoutes); ++i) {
        const std::string name = "BM_OpenListRoute/" + std::to_string(i);
        const std::string median = std::string(kListRoutes[i]) + ", median of visits";
        const std::string worst = std::string(kListRoutes[i]) + ", worst visit";
        bench::printFigure(median.c_str(), reporter.millis(name), 0, 16);
        bench::printFigure(worst.c_str(), reporter.worst[name], 0, 16);
    }
    std::printf("\nthe worst visit's longest event, per route\n");
    for (std::size_t i = 0; i < std::size(kListRoutes); ++i)
        std::printf("%-28s %6.2f ms  %s\n", kListRoutes[i], g_worstVisit[i].first,
                    qPrintable(g_worstVisit[i].second));
    // On a loaded machine the UI thread waits for a processor inside an event: its own
    // processor time in the longest event tells the work from the wait.
    bench::printFigureHeading("the same longest event, the UI thread's processor time, ms");
    for (std::size_t i = 0; i < std::size(kListRoutes); ++i) {
        const std::string name = "BM_OpenListRoute/" + std::to_string(i);
        const std::string median = std::string(kListRoutes[i]) + ", median of visits";
        bench::printFigure(median.c_str(), counter(reporter.counters[name], "cpu_ms"), 0, 16);
    }
    benchmark::Shutdown();
    g_shop.reset();
    g_app.reset();
    return 0;
}
