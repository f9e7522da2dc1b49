// The account statement page on the big book: the Cash account's statement of a financial
// year, from opening the page to its first painted rows (the read of the account's whole
// ledger on the worker, the fold, the table), beside the plainest way to the same figures: the
// ledger's SQL stepped through sqlite3 and folded by hand into running balances. Medians are
// printed side by side at the end.
#include "database/app_database.h"
#include "database/app_database_provider.h"
#include "money/account_statement.h"
#include "money/money_accounts_dao.h"
#include "money/ui/account_statement_page.h"
#include "shared/clock.h"
#include "shared/ist_date.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/data_table_view.h"

#include <QApplication>
#include <QTableView>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "big_book.h"

using namespace tarsin;

namespace {

bench::BigBook &book()
{
    return bench::bigBook();
}

// "This FY" of the page is the book's second year.
const std::int64_t kNow = istMidnightMillis(2026, 3, 15);
const std::int64_t kFrom = istMidnightMillis(2025, 4, 1);
const std::int64_t kTo = istMidnightMillis(2026, 4, 1);

// The program as it runs: one container over the book and a window for the page.
struct App
{
    std::unique_ptr<ProviderContainer> container;
    QWidget window;
    QString cash;
    std::size_t rows = 0;

    App()
        : container(std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
              appDatabaseProvider.overrideWith([folder = book().folder()](ProviderContainer &) {
                  return std::make_unique<AppDatabase>([folder] { return folder; });
              })}))
    {
        window.resize(1400, 900);
        window.show();
        cash = bench::wait(container->read(appDatabaseProvider).run([](Connection &c) {
            return MoneyAccountsDao(c).getDefaultMoneyAccount()->uuid;
        }));
    }
    ~App() { container->disposeAll(); }
};

std::unique_ptr<App> g_app; // made on first use, gone before the application

App &app()
{
    if (!g_app)
        g_app = std::make_unique<App>();
    return *g_app;
}

void spin(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void BM_StatementPainted(benchmark::State &state)
{
    App &a = app();
    for (auto _ : state) {
        auto *page = new AccountStatementPage(
            *a.container, a.cash, [] {}, &a.window);
        page->resize(a.window.size());
        page->show();
        spin([page] { return page->isLoaded(); });
        auto *table = page->findChild<DataTableView *>(QStringLiteral("statementRows"));
        if (!table) {
            state.SkipWithError("no statement table");
            delete page;
            break;
        }
        table->tableView()->viewport()->repaint();
        a.rows = std::size_t(table->rowCount());
        state.PauseTiming();
        delete page;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StatementPainted)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same statement the plainest way: the ledger's rows stepped by hand, oldest first, the
// opening balance and the running balances summed in one loop.
void BM_StatementBare(benchmark::State &state)
{
    App &a = app();
    for (auto _ : state) {
        const auto folded =
            bench::wait(a.container->read(appDatabaseProvider).run([uuid = a.cash](Connection &c) {
                sqlite3_stmt *st = nullptr;
                const QByteArray sql = MoneyAccountsDao::accountLedgerSql().toUtf8();
                sqlite3_prepare_v2(c.handle(), sql.constData(), -1, &st, nullptr);
                const QByteArray key = uuid.toUtf8();
                sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
                std::vector<AccountStatementRow> rows;
                std::int64_t opening = 0;
                std::vector<AccountLedgerEntry> entries;
                while (sqlite3_step(st) == SQLITE_ROW) {
                    entries.push_back({QString::fromUtf8(reinterpret_cast<const char *>(
                                           sqlite3_column_text(st, 0))),
                                       sqlite3_column_int64(st, 1),
                                       QString::fromUtf8(reinterpret_cast<const char *>(
                                           sqlite3_column_text(st, 2))),
                                       sqlite3_column_int64(st, 3)});
                }
                sqlite3_finalize(st);
                std::int64_t balance = 0;
                for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
                    if (it->date < kFrom) {
                        opening += it->amount;
                        continue;
                    }
                    if (it->date >= kTo)
                        continue;
                    if (rows.empty())
                        balance = opening;
                    balance += it->amount;
                    rows.push_back({it->kind, it->date, it->description,
                                    std::max<std::int64_t>(it->amount, 0),
                                    std::max<std::int64_t>(-it->amount, 0), balance});
                }
                return rows.size();
            }));
        benchmark::DoNotOptimize(folded);
    }
}
BENCHMARK(BM_StatementBare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

class MedianReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times[run.run_name.function_name].push_back(run.real_accumulated_time * 1e3 /
                                                            double(run.iterations));
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double millis(const std::string &name) const
    {
        const auto it = times.find(name);
        return it == times.end() ? 0.0 : bench::median(it->second);
    }
    std::map<std::string, std::vector<double>> times;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    setClockOverride([] { return kNow; });
    book();
    std::vector<char *> args(argv, argv + argc);
    static std::string repetitions =
        "--benchmark_repetitions=" + std::to_string(bench::kRepetitions);
    args.push_back(repetitions.data());
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nOn %d bills, Cash, FY 2025-26, %zu rows (medians, ms)\n", book().invoices(),
                app().rows);
    std::printf("                                  page     plainest   target\n");
    std::printf("account statement painted    %8.1f  %8.1f      300\n",
                reporter.millis("BM_StatementPainted"), reporter.millis("BM_StatementBare"));
    benchmark::Shutdown();
    g_app.reset();
    setClockOverride({});
    return 0;
}
