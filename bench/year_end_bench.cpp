// The year end on the big book: the closing write of a year (the order check, the snapshot of
// every party's and account's balance and of the stock, and the closure row, in one
// transaction) beside the same statements stepped by hand; and the recycle bin holding 10,000
// deleted bills, opened to its first painted rows, beside a bare read of the same rows into a
// plain table. Medians are printed at the end.
#include "database/app_database.h"
#include "database/app_database_provider.h"
#include "money/money_accounts_dao.h"
#include "parties/party_balances_dao.h"
#include "shared/clock.h"
#include "shared/financial_year.h"
#include "shared/money_format.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/data_table_view.h"
#include "shared/ui/list_screen.h"
#include "yearend/fy_closing_snapshot.h"
#include "yearend/fy_closure_rules.h"
#include "yearend/fy_closure_service.h"
#include "yearend/fy_closures_dao.h"
#include "yearend/recycle_bin_service.h"
#include "yearend/ui/recycle_bin_screen.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTableView>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "big_book.h"
#include "raw_rows.h"

using namespace tarsin;

namespace {

constexpr int kDeleted = 10'000;

bench::BigBook &book()
{
    return bench::bigBook();
}

class Bare
{
public:
    Bare(Connection &c, const QString &sql)
    {
        sqlite3_prepare_v2(c.handle(), sql.toUtf8().constData(), -1, &m_statement, nullptr);
    }
    ~Bare() { sqlite3_finalize(m_statement); }
    Bare(const Bare &) = delete;
    Bare &operator=(const Bare &) = delete;
    sqlite3_stmt *operator*() const { return m_statement; }
    bool next() { return sqlite3_step(m_statement) == SQLITE_ROW; }
    void reset() { sqlite3_reset(m_statement); }

private:
    sqlite3_stmt *m_statement = nullptr;
};

// The year the book may close now, found once.
const QString &closableYear()
{
    static const QString label = [] {
        const auto next = bench::wait(book().db().run([](Connection &c) {
            return nextClosableFyLabel(FyClosuresDao(c).closedLabels(), earliestActivityFyLabel(c),
                                       nowUtcMillis());
        }));
        if (!next) {
            std::fprintf(stderr, "the big book has no year to close\n");
            std::abort();
        }
        return *next;
    }();
    return label;
}

// The closing write as the service runs it, rolled back afterwards so each run starts alike.
FyClosingSnapshot closeOnce(Connection &c, const QString &label)
{
    struct Undo
    {
    };
    FyClosingSnapshot taken;
    try {
        c.transaction([&] {
            const std::int64_t now = nowUtcMillis();
            FyClosureService::assertClosable(c, label, now);
            taken = computeClosingSnapshot(c, label, now);
            FyClosuresDao(c).upsertClosed(now, FyClosureService::closedByText(c), label,
                                          taken.toJson(), QStringLiteral("bench"));
            throw Undo{};
        });
    } catch (const Undo &) {
    }
    return taken;
}

// The same figures from the same statements stepped by hand: each party's opening balance and
// ledger before the year end, each account's two sums, the stock query.
struct BareFigures
{
    std::size_t parties = 0;
    std::int64_t partyTotal = 0;
    std::int64_t accountTotal = 0;
};

BareFigures bareClose(Connection &c, const QString &label)
{
    const std::int64_t asOf = fyEndMillis(label);
    BareFigures figures;
    Bare parties(c, QStringLiteral("SELECT id, opening_balance_paise, balance_type FROM parties "
                                   "WHERE deleted_at IS NULL ORDER BY name"));
    Bare ledger(c, PartyBalancesDao::partyLedgerSql());
    while (parties.next()) {
        std::int64_t balance =
            signedOpeningBalance(sqlite3_column_int64(*parties, 1), bench::raw::text(*parties, 2));
        sqlite3_bind_int64(*ledger, 1, sqlite3_column_int64(*parties, 0));
        while (ledger.next()) {
            if (sqlite3_column_int64(*ledger, 1) < asOf)
                balance += sqlite3_column_int64(*ledger, 3);
        }
        ledger.reset();
        if (balance != 0) {
            ++figures.parties;
            figures.partyTotal += balance;
        }
    }
    Bare accounts(c, QStringLiteral("SELECT uuid, opening_balance_paise FROM money_accounts "
                                    "WHERE deleted_at IS NULL"));
    Bare payments(c, MoneyAccountsDao::accountPaymentsBeforeSql());
    Bare transactions(c, MoneyAccountsDao::accountTransactionsSql());
    while (accounts.next()) {
        const QByteArray uuid = bench::raw::text(*accounts, 0).toUtf8();
        figures.accountTotal += sqlite3_column_int64(*accounts, 1);
        for (Bare *sum : {&payments, &transactions}) {
            sqlite3_bind_text(**sum, 1, uuid.constData(), int(uuid.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(**sum, 2, asOf);
            if (sum->next())
                figures.accountTotal += sqlite3_column_int64(**sum, 0);
            sum->reset();
        }
    }
    benchmark::DoNotOptimize(valueClosingStock(c, asOf));
    return figures;
}

void BM_CloseYear(benchmark::State &state)
{
    const QString label = closableYear();
    const bench::CpuCounter cpu(state);
    for (auto _ : state) {
        const FyClosingSnapshot snapshot =
            bench::wait(book().db().run([&](Connection &c) { return closeOnce(c, label); }));
        state.counters["parties"] = double(snapshot.parties.size());
    }
}

void BM_CloseYearBare(benchmark::State &state)
{
    const QString label = closableYear();
    // Checked once: the bare statements give the program's figures.
    const auto [snapshot, figures] = bench::wait(book().db().run([&](Connection &c) {
        return std::pair{closeOnce(c, label), bareClose(c, label)};
    }));
    std::int64_t partyTotal = 0;
    for (const FyPartyBalance &p : snapshot.parties)
        partyTotal += p.closingPaise;
    std::int64_t accountTotal = 0;
    for (const FyAccountBalance &a : snapshot.accounts)
        accountTotal += a.closingPaise;
    if (figures.parties != snapshot.parties.size() || figures.partyTotal != partyTotal ||
        figures.accountTotal != accountTotal) {
        state.SkipWithError("the bare figures differ from the snapshot");
        return;
    }
    const bench::CpuCounter cpu(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            bench::wait(book().db().run([&](Connection &c) { return bareClose(c, label); })));
}

// ---- the recycle bin with 10,000 deleted bills ----

void deleteBills()
{
    static const bool done = [] {
        bench::wait(book().db().run([](Connection &c) {
            c.execute(QStringLiteral("UPDATE invoices SET deleted_at = 1000 + id WHERE id <= ?"),
                      {kDeleted});
        }));
        return true;
    }();
    (void)done;
}

void BM_OpenRecycleBin(benchmark::State &state)
{
    deleteBills();
    ProviderContainer container({appDatabaseProvider.overrideWith([](ProviderContainer &) {
        return std::make_unique<AppDatabase>([] { return book().folder(); });
    })});
    QWidget window;
    window.resize(1200, 800);
    window.show();
    std::size_t rows = 0;
    for (auto _ : state) {
        container.invalidate(recycleBinEntriesProvider);
        auto *screen = new RecycleBinScreen(container, &window);
        screen->resize(window.size());
        screen->show();
        DataTableView *table = screen->list()->table();
        while (table->rowCount() < kDeleted)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        table->tableView()->viewport()->repaint();
        rows = std::size_t(table->rowCount());
        state.PauseTiming();
        delete screen;
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    container.disposeAll();
}

void BM_OpenRecycleBinBare(benchmark::State &state)
{
    deleteBills();
    QWidget window;
    window.resize(1200, 800);
    window.show();
    for (auto _ : state) {
        auto *model = new QStandardItemModel(0, 2);
        bench::wait(book().db().run([model](Connection &c) {
            Bare st(c, QStringLiteral("SELECT invoice_type, invoice_number, total_paise, "
                                      "deleted_at FROM invoices WHERE deleted_at IS NOT NULL "
                                      "ORDER BY deleted_at DESC, id DESC"));
            while (st.next()) {
                model->appendRow({new QStandardItem(bench::raw::text(*st, 1)),
                                  new QStandardItem(formatMoney(sqlite3_column_int64(*st, 2)))});
            }
        }));
        auto *view = new QTableView(&window);
        view->setModel(model);
        model->setParent(view);
        view->resize(window.size());
        view->show();
        view->viewport()->repaint();
        state.PauseTiming();
        delete view;
        state.ResumeTiming();
    }
}

BENCHMARK(BM_CloseYear)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CloseYearBare)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_OpenRecycleBin)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenRecycleBinBare)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    book();
    bench::initialize(argc, argv);
    bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ms = [&](const char *name) { return reporter.seconds(name) * 1e3; };
    std::printf("\nOn %d bills (medians, ms)             program      bare   target\n",
                book().invoices());
    std::printf("close %s (check, snapshot, row)  %8.1f  %8.1f     3000\n",
                closableYear().toUtf8().constData(), ms("BM_CloseYear"), ms("BM_CloseYearBare"));
    std::printf("recycle bin, %d rows painted  %8.1f  %8.1f      300\n", kDeleted,
                ms("BM_OpenRecycleBin"), ms("BM_OpenRecycleBinBare"));
    return 0;
}
