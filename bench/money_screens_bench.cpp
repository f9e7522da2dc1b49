// The money screens on the big book, each from opening to its first painted rows beside the
// plainest way to what it waits for (the screen's SQL stepped through sqlite3 and folded by
// hand): the Cash account's statement of a financial year, with the longest UI block until its
// rows are in and its whole read with every text (what its CSV reads); the parties list with
// every party's outstanding balance; the busiest party's ledger over the whole book, with its
// longest UI block, and its CSV file; the cheque register, with the longest UI-thread event
// while it opens and the memory it takes, on a first and a second visit. Medians are printed
// side by side at the end, each with its target and verdict.
#include "database/app_database.h"
#include "database/app_database_provider.h"
#include "money/account_statement.h"
#include "money/cheque_register_view.h"
#include "money/money_accounts_dao.h"
#include "money/money_providers.h"
#include "money/payments_dao.h"
#include "money/ui/account_statement_page.h"
#include "money/ui/cheque_register_screen.h"
#include "parties/party_balances_dao.h"
#include "parties/party_ledger_data.h"
#include "parties/party_list.h"
#include "parties/party_providers.h"
#include "parties/party_repository.h"
#include "parties/party_statement.h"
#include "parties/ui/parties_screen.h"
#include "parties/ui/party_ledger_page.h"
#include "shared/clock.h"
#include "shared/csv.h"
#include "shared/ist_date.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/data_table_view.h"
#include "shared/ui/list_screen.h"
#include "shared/ui/provider_watch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <tuple>
#include <vector>

#include "bench_support.h"
#include "big_book.h"
#include "raw_rows.h"
#include "verdict.h"

using namespace tarsin;

namespace {

// main asks for the book before the benchmarks are started, and the benchmarks below reach the
// same book through this call, both for its folder and for its busiest party.
bench::BigBook &book()
{
    return bench::bigBook();
}

// "This FY" of the page is the book's second year.
const std::int64_t kNow = istMidnightMillis(2026, 3, 15);
// The two ends lie 365 days apart, at midnight IST on 1 April 2025 and 1 April 2026, and kNow of
// 15 March 2026 falls between them. The bare reads bind these values while the page works out its
// own period from the clock, so all three constants have to move together or the row counts stop
// matching.
const std::int64_t kFrom = istMidnightMillis(2025, 4, 1);
const std::int64_t kTo = istMidnightMillis(2026, 4, 1);

// The program as it runs: one container over the book and a window for the page.
struct App
{
    // Declared before the window so that it is destroyed after it: members go in reverse order,
    // and pages that are children of the window are built with a reference to this container.
    std::unique_ptr<ProviderContainer> container;
    QWidget window;
    QString cash;
    // The counts start at zero, which means "not counted yet". The painted benchmarks fill them
    // in, the bare ones compare their own row counts with them, and main prints them at the end.
    std::size_t rows = 0;
    std::size_t parties = 0;
    std::size_t ledgerRows = 0;
    std::size_t cheques = 0;

    // The database provider is overridden so that the container opens the book's own folder. The
    // folder is captured by value at both levels, so the lambdas depend on no local of this
    // constructor when they are called later.
    App()
        : container(std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
              appDatabaseProvider.overrideWith([folder = book().folder()](ProviderContainer &) {
                  return std::make_unique<AppDatabase>([folder] { return folder; });
              })}))
    {
        window.resize(1400, 900);
        window.show();
        // The default account's uuid is read once on the worker and kept, so that look-up is in no
        // statement timing after the first use of App. The result is dereferenced straight away,
        // so the book has to hold a default money account.
        cash = bench::wait(container->read(appDatabaseProvider).run([](Connection &c) {
            return MoneyAccountsDao(c).getDefaultMoneyAccount()->uuid;
        }));
    }
    // The destructor's body runs before the members are destroyed, so the providers are disposed
    // of while the window and the container object still exist.
    ~App() { container->disposeAll(); }
};

// A static object outlives main's locals, and a QWidget must not outlive its QApplication. That is
// why main resets this pointer by hand instead of leaving it to static destruction.
std::unique_ptr<App> g_app; // made on first use, gone before the application

// Made lazily because App holds a widget, which needs the QApplication that main constructs first;
// a plain static App would be built before main begins.
App &app()
{
    if (!g_app)
        g_app = std::make_unique<App>();
    return *g_app;
}

// The condition is tested before each wait, so one that already holds returns at once.
// WaitForMoreEvents puts the thread to sleep until an event arrives, so nothing is polled, but it
// also means that the condition must become true through an event. There is no time limit: a count
// that is not reached keeps the benchmark waiting here.
void spin(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

using TimedApplication = bench::TimedEventsApplication<QApplication>;

// From the page made to its first rows painted, as the route opens it, with the longest UI
// block meanwhile: the making and the first paint (outside the timed events here) or an event.
void BM_StatementPainted(benchmark::State &state)
{
    App &a = app();
    // A reference to the application's own record, in nanoseconds, so setting it to zero in the
    // loop restarts the search for the longest event in each iteration.
    qint64 &longest = TimedApplication::instance().longest;
    double worst = 0;
    for (auto _ : state) {
        longest = 0;
        QElapsedTimer timer;
        timer.start();
        // The page is given the window as parent but is deleted by hand at the end of the
        // iteration, so pages do not pile up from one iteration to the next.
        auto *page = new AccountStatementPage(
            *a.container, a.cash, [] {}, &a.window);
        page->resize(a.window.size());
        page->show();
        // Nanoseconds divided by 1e6 give milliseconds: 12,500,000 ns is 12.5 ms. This part runs
        // directly in the benchmark and not inside an event, so the application's record does not
        // see it.
        double built = double(timer.nsecsElapsed()) / 1e6;
        spin([page] { return page->isLoaded(); });
        // Looked up by object name once the page has loaded. A null result ends the benchmark with
        // an error, and the page is deleted before the break because the normal clean-up further
        // down is skipped.
        auto *table = page->findChild<DataTableView *>(QStringLiteral("statementRows"));
        if (!table) {
            state.SkipWithError("no statement table");
            delete page;
            break;
        }
        // Restarted so that the wait for the data, when the UI thread is free to handle events, is
        // not counted as part of a block.
        timer.restart();
        // repaint() paints before it returns, whereas update() would only post a request, so the
        // paint is certain to be inside the timed stretch.
        table->tableView()->viewport()->repaint();
        built = std::max(built, double(timer.nsecsElapsed()) / 1e6);
        // Kept for both bare statement benchmarks, which check that they produced the same number
        // of rows as the page.
        a.rows = std::size_t(table->rowCount());
        // The painted time ends here. The filling of the rest of the grid is left out of it, but
        // its events still go into the longest UI block, because that record is read after the
        // wait below.
        state.PauseTiming();
        // Until every row is in the grid, which takes events of its own.
        spin([table] { return table->model()->showsEveryRow(); });
        // A message is printed just when an iteration beats the worst so far. If making took 9 ms,
        // painting 14 ms and the longest event 11 ms, built is 14 and the block is put down to the
        // making or first paint; with an event of 20 ms, that event is named instead.
        if (std::max(built, double(longest) / 1e6) > worst) {
            std::fprintf(stderr, "statement, longest UI block: %s\n",
                         built > double(longest) / 1e6
                             ? "making the page or its first paint"
                             : qPrintable(TimedApplication::instance().longestEvent));
        }
        worst = std::max({worst, built, double(longest) / 1e6});
        // The deletion and the events it leaves behind are dealt with while the clock is stopped,
        // so they do not slow the next page's opening.
        delete page;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    // The worst of the iterations, not their mean: four openings at 8 ms and one at 30 ms give 30.
    state.counters["longest_ui_ms"] = worst;
}
// Real time is needed because the reading is done on the database worker, and the CPU time of the
// thread running the benchmark would leave that out. The fixed five iterations make a run's time
// the mean of five openings.
BENCHMARK(BM_StatementPainted)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Returns the bytes by value, so a caller has to hold them in a named variable for as long as
// sqlite3 reads from their constData().
QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

// The opening of the Cash account before the period the plainest way: its stored opening and
// its sums of payments and of transactions before it.
std::int64_t bareOpening(Connection &c, const QString &uuid)
{
    const QByteArray key = uuid.toUtf8();
    // Both sums take the same two parameters, the account's uuid and the start of the period, so
    // one helper serves them. A SUM over no rows is NULL, which sqlite3_column_int64 reads as 0,
    // so an account with nothing before the period adds nothing.
    const auto sumOf = [&](const QString &text) {
        sqlite3_stmt *st = nullptr;
        const QByteArray sql = utf8(text);
        sqlite3_prepare_v2(c.handle(), sql.constData(), -1, &st, nullptr);
        sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, kFrom);
        sqlite3_step(st);
        const std::int64_t sum = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return sum;
    };
    // The three amounts are in paise and carry their own signs. A stored opening of 50,000 with
    // payments of 20,000 and transactions of -5,000 before the period gives an opening of 65,000.
    return std::get<std::int64_t>(
               c.queryValue(QStringLiteral("SELECT opening_balance_paise FROM money_accounts "
                                           "WHERE uuid = ?"),
                            {uuid})) +
           sumOf(MoneyAccountsDao::accountPaymentsBeforeSql()) +
           sumOf(MoneyAccountsDao::accountTransactionsBeforeSql());
}

// What the page waits for, the plainest way: the opening, each part of the statement's narrow
// read stepped by hand into one vector, sorted by date, part and id, the running balances
// summed in one loop, and the texts of the first 200 rows read one statement per row.
void BM_StatementBare(benchmark::State &state)
{
    App &a = app();
    for (auto _ : state) {
        // The whole fold runs as one job on the worker, and just the number of rows comes back.
        // The uuid is copied into the job, so the job holds no reference to App.
        const auto folded =
            bench::wait(a.container->read(appDatabaseProvider).run([uuid = a.cash](Connection &c) {
                const QByteArray key = uuid.toUtf8();
                std::int64_t balance = bareOpening(c, uuid);
                std::vector<AccountStatementLine> lines;
                // The parts are separate queries with the same three parameters: account, start
                // and end. Their rows land in the vector one part after another, so they are not
                // in date order until the sort below.
                for (const MoneyAccountsDao::LinesPart &part :
                     MoneyAccountsDao::accountLinesSql()) {
                    sqlite3_stmt *st = nullptr;
                    const QByteArray sql = utf8(part.sql);
                    sqlite3_prepare_v2(c.handle(), sql.constData(), -1, &st, nullptr);
                    sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
                    sqlite3_bind_int64(st, 2, kFrom);
                    sqlite3_bind_int64(st, 3, kTo);
                    while (sqlite3_step(st) == SQLITE_ROW) {
                        // The zero in third place is the running balance, which cannot be known
                        // before the rows of all the parts are in and sorted.
                        lines.push_back({sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 3),
                                         0, sqlite3_column_int64(st, 1), part.part,
                                         std::uint8_t(sqlite3_column_int(st, 2))});
                    }
                    sqlite3_finalize(st);
                }
                // Rows of the same date are ordered by part and then by id, which settles ties
                // that std::sort would otherwise leave in no fixed order. On one date, part 1
                // comes before part 4, and within part 4 id 7 before id 9.
                std::sort(lines.begin(), lines.end(), [](const auto &x, const auto &y) {
                    return std::tie(x.date, x.part, x.seq) < std::tie(y.date, y.part, y.seq);
                });
                // Has to follow the sort, since each balance builds on the row before it. From an
                // opening of 1,000, amounts of 500 and -200 give balances of 1,500 and 1,300.
                for (AccountStatementLine &line : lines) {
                    balance += line.amount;
                    line.balance = balance;
                }
                std::vector<QString> texts;
                sqlite3_stmt *byPart[3] = {};
                // The index here is the one chosen from the part in the loop below: 0 for account
                // transactions, 1 for payments, 2 for expenses. The minus sign in the last query
                // turns the line's id round: a line with id -42 finds expense 42. COALESCE takes
                // the first text that is not NULL and ends in an empty string.
                const char *textSql[3] = {
                    "SELECT COALESCE(reason, '') FROM account_transactions WHERE id = ?",
                    "SELECT COALESCE(reference, notes, '') FROM payments WHERE id = ?",
                    "SELECT COALESCE(notes, bill_number, '') FROM expenses WHERE id = -?"};
                for (int i = 0; i < 3; ++i)
                    sqlite3_prepare_v2(c.handle(), textSql[i], -1, &byPart[i], nullptr);
                // Bounded by the smaller of 200 and the number of lines, so a short or empty
                // statement does not run past the end of the vector.
                for (std::size_t i = 0; i < std::min<std::size_t>(200, lines.size()); ++i) {
                    // Part 4 reads from payments, part 5 from expenses, and the other parts fall
                    // through to account transactions.
                    sqlite3_stmt *st =
                        byPart[lines[i].part == 4 ? 1 : (lines[i].part == 5 ? 2 : 0)];
                    sqlite3_bind_int64(st, 1, lines[i].seq);
                    if (sqlite3_step(st) == SQLITE_ROW)
                        texts.push_back(bench::raw::text(st, 0));
                    // A statement that has been stepped must be reset before it can be bound
                    // again. The three statements are prepared once and used for up to 200 rows
                    // between them.
                    sqlite3_reset(st);
                }
                for (sqlite3_stmt *st : byPart)
                    sqlite3_finalize(st);
                // The texts are not returned from the job, so this keeps the compiler from
                // treating the work of reading them as unused.
                benchmark::DoNotOptimize(texts);
                return lines.size();
            }));
        // A different row count would mean that the two sides did different work and their times
        // could not be compared. Zero means that the painted benchmark has not run, for instance
        // under a filter, and the check is passed over.
        if (a.rows != 0 && folded != a.rows) {
            state.SkipWithError("the bare statement has other rows than the page");
            break;
        }
        benchmark::DoNotOptimize(folded);
    }
}
BENCHMARK(BM_StatementBare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The whole statement with every row's text, as its CSV file reads it.
void BM_StatementWhole(benchmark::State &state)
{
    App &a = app();
    for (auto _ : state) {
        // The wait covers the whole load through the repository, with no page involved. The result
        // is dereferenced, so the account must exist.
        const auto loaded = bench::wait(
            a.container->read(cashBankRepositoryProvider).loadAccountStatement(a.cash, kFrom, kTo));
        benchmark::DoNotOptimize(loaded->statement.rows.size());
    }
}
BENCHMARK(BM_StatementWhole)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same the plainest way: the period's rows stepped by hand, oldest first, the opening from
// the account's sums before the period, and the running balances summed in one loop.
void BM_StatementWholeBare(benchmark::State &state)
{
    App &a = app();
    for (auto _ : state) {
        const auto folded =
            bench::wait(a.container->read(appDatabaseProvider).run([uuid = a.cash](Connection &c) {
                const QByteArray key = uuid.toUtf8();
                // Computed inside the timed job, since the opening is part of what the whole
                // statement has to find out.
                const std::int64_t opening = bareOpening(c, uuid);
                sqlite3_stmt *st = nullptr;
                const QByteArray sql = MoneyAccountsDao::accountLedgerBetweenSql().toUtf8();
                sqlite3_prepare_v2(c.handle(), sql.constData(), -1, &st, nullptr);
                sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int64(st, 2, kFrom);
                sqlite3_bind_int64(st, 3, kTo);
                std::vector<AccountLedgerEntry> entries;
                while (sqlite3_step(st) == SQLITE_ROW) {
                    // A NULL text column gives a null pointer, which QString::fromUtf8 turns into
                    // an empty string, so rows without a description are kept.
                    entries.push_back({QString::fromUtf8(reinterpret_cast<const char *>(
                                           sqlite3_column_text(st, 0))),
                                       sqlite3_column_int64(st, 1),
                                       QString::fromUtf8(reinterpret_cast<const char *>(
                                           sqlite3_column_text(st, 2))),
                                       sqlite3_column_int64(st, 3)});
                }
                sqlite3_finalize(st);
                std::vector<AccountStatementRow> rows;
                rows.reserve(entries.size());
                std::int64_t balance = opening;
                // Walked from the back because the SQL gives the newest row first while a running
                // balance must start from the oldest. With an opening of 1,000 and entries read as
                // -200 then 500, the 500 is added first, giving 1,500 and then 1,300.
                for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
                    balance += it->amount;
                    // The signed amount is split into two columns of which at least one is zero:
                    // 500 becomes 500 and 0, while -200 becomes 0 and 200.
                    rows.push_back({it->kind, it->date, it->description,
                                    std::max<std::int64_t>(it->amount, 0),
                                    std::max<std::int64_t>(-it->amount, 0), balance});
                }
                return rows.size();
            }));
        if (a.rows != 0 && folded != a.rows) {
            state.SkipWithError("the bare statement has other rows than the page");
            break;
        }
        benchmark::DoNotOptimize(folded);
    }
}
BENCHMARK(BM_StatementWholeBare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// ---- the parties list with balances ----

std::size_t livePartyCount(App &a)
{
    // Reads the list straight from the database, not through the providers, so it gives a count
    // that does not depend on what the screen has loaded.
    return bench::wait(a.container->read(appDatabaseProvider).run([](Connection &c) {
        return readPartyList(c).size();
    }));
}

void BM_PartiesPainted(benchmark::State &state)
{
    App &a = app();
    // Counted ahead of the loop so that it stays out of the timing. The loop needs the figure to
    // tell when the whole list has arrived.
    if (a.parties == 0)
        a.parties = livePartyCount(a);
    for (auto _ : state) {
        // Both providers are dropped so that each iteration reads the parties and their balances
        // afresh. Otherwise the second and third openings could be served from the results of the
        // first.
        a.container->invalidate(livePartyRowsProvider);
        a.container->invalidate(livePartyOutstandingProvider);
        auto *screen = new PartiesScreen(*a.container, &a.window);
        // A watch of the benchmark's own on the balances, since the table's row count says nothing
        // about whether they have arrived.
        ProviderWatch<PartyOutstandingMap> balances(*a.container, livePartyOutstandingProvider,
                                                    nullptr);
        screen->resize(a.window.size());
        screen->show();
        DataTableView *table = screen->list()->table();
        // The rows and the balances come from two providers and may arrive in either order, so
        // both are asked for before the paint that ends the timing.
        spin([&] { return std::size_t(table->rowCount()) == a.parties && balances.value(); });
        table->tableView()->viewport()->repaint();
        state.PauseTiming();
        delete screen;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PartiesPainted)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One row of the plain list. The values are filled in by position from the query below, so the
// order of the members must follow the order in which they are pushed.
struct BareParty
{
    std::int64_t id;
    QString name, type, gstin, state, phone;
    std::int64_t opening;
    QString balanceType, group;
    std::int64_t balance;
};

// Every live party by name with its balance summed from the outstanding SQL in one map.
void BM_PartiesBare(benchmark::State &state)
{
    App &a = app();
    for (auto _ : state) {
        const auto count =
            bench::wait(a.container->read(appDatabaseProvider).run([](Connection &c) {
                // The outstanding SQL can give several rows for one party, so amounts are added
                // up: rows of 500 and -200 for the same id leave 300. A new key starts at zero.
                std::map<std::int64_t, std::int64_t> owed;
                sqlite3_stmt *st = nullptr;
                const QByteArray sql = PartyBalancesDao::partyOutstandingSql().toUtf8();
                sqlite3_prepare_v2(c.handle(), sql.constData(), -1, &st, nullptr);
                while (sqlite3_step(st) == SQLITE_ROW)
                    owed[sqlite3_column_int64(st, 0)] += sqlite3_column_int64(st, 1);
                sqlite3_finalize(st);
                sqlite3_prepare_v2(c.handle(),
                                   "SELECT id, name, type, gstin, state_code, phone, "
                                   "opening_balance_paise, balance_type, group_uuid FROM "
                                   "parties WHERE deleted_at IS NULL ORDER BY name",
                                   -1, &st, nullptr);
                // The lambda copies the statement pointer as it stands, so it has to be defined
                // after the second prepare. Placed earlier, it would hold the statement that has
                // just been finalised.
                const auto text = [st](int column) {
                    return QString::fromUtf8(
                        reinterpret_cast<const char *>(sqlite3_column_text(st, column)),
                        sqlite3_column_bytes(st, column));
                };
                std::vector<BareParty> rows;
                while (sqlite3_step(st) == SQLITE_ROW) {
                    const std::int64_t id = sqlite3_column_int64(st, 0);
                    const auto it = owed.find(id);
                    // A party with no row in the outstanding map is still listed, with a balance
                    // of zero.
                    rows.push_back({id, text(1), text(2), text(3), text(4), text(5),
                                    sqlite3_column_int64(st, 6), text(7), text(8),
                                    it == owed.end() ? 0 : it->second});
                }
                sqlite3_finalize(st);
                return rows.size();
            }));
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_PartiesBare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// ---- the busiest party's ledger over the whole book ----

const DateRange kWholeBook{QStringLiteral("Custom"), 0, kNow + 86'400'000};

// Keeps the rows in the order the SQL gives them. It is shared by the row count for the painted
// ledger and by the entries for the CSV benchmarks, and must be called on the worker, which owns
// the connection.
std::vector<PartyLedgerEntry> bareLedgerEntries(Connection &c, std::int64_t party)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = PartyBalancesDao::partyLedgerSql().toUtf8();
    sqlite3_prepare_v2(c.handle(), sql.constData(), -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, party);
    std::vector<PartyLedgerEntry> entries;
    while (sqlite3_step(st) == SQLITE_ROW) {
        entries.push_back(
            {QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))),
             sqlite3_column_int64(st, 1),
             QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2))),
             sqlite3_column_int64(st, 3)});
    }
    sqlite3_finalize(st);
    return entries;
}

// The rows of the period (the SQL gives them oldest first) with running balances, by hand.
std::vector<PartyStatementRow> bareFold(const std::vector<PartyLedgerEntry> &entries)
{
    // An entry outside the period is skipped before its amount is added, so it affects neither the
    // rows nor the balance. Entries of 500 and -200 inside it give balances of 500 and 300, with
    // the amounts split between debit and credit by their sign.
    std::vector<PartyStatementRow> rows;
    std::int64_t balance = 0;
    for (const PartyLedgerEntry &entry : entries) {
        if (!kWholeBook.contains(entry.date))
            continue;
        balance += entry.amountPaise;
        rows.push_back({entry.kind, entry.date, entry.ref,
                        std::max<std::int64_t>(entry.amountPaise, 0),
                        std::max<std::int64_t>(-entry.amountPaise, 0), balance});
    }
    return rows;
}

void BM_LedgerPainted(benchmark::State &state)
{
    App &a = app();
    const std::int64_t party = book().busiestParty();
    // The wait below ends when the table has exactly this many rows, so the hand count and the
    // page must agree. BM_LedgerBare compares with it too and does not count for itself, so this
    // benchmark has to run first, as the order of registration sees to.
    if (a.ledgerRows == 0) {
        a.ledgerRows =
            bench::wait(a.container->read(appDatabaseProvider).run([party](Connection &c) {
                return bareFold(bareLedgerEntries(c, party)).size();
            }));
    }
    qint64 &longest = TimedApplication::instance().longest;
    double worst = 0;
    for (auto _ : state) {
        longest = 0;
        QElapsedTimer timer;
        timer.start();
        auto *page = new PartyLedgerPage(
            *a.container, party, [] {}, &a.window);
        // Set before the page is shown, so that the page is asked for the whole book and not for
        // its default period. The time this takes is counted as part of making the page.
        page->setPeriod(kWholeBook);
        page->resize(a.window.size());
        page->show();
        double built = double(timer.nsecsElapsed()) / 1e6;
        DataTableView *table = page->table();
        // Unlike the statement above, which waits for the page to say it is loaded, this waits for
        // the full row count, and the timed paint comes after that.
        spin([&] { return std::size_t(table->rowCount()) == a.ledgerRows; });
        timer.restart();
        table->tableView()->viewport()->repaint();
        built = std::max(built, double(timer.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        if (std::max(built, double(longest) / 1e6) > worst) {
            std::fprintf(stderr, "ledger, longest UI block: %s\n",
                         built > double(longest) / 1e6
                             ? "making the page or its first paint"
                             : qPrintable(TimedApplication::instance().longestEvent));
        }
        worst = std::max({worst, built, double(longest) / 1e6});
        delete page;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["longest_ui_ms"] = worst;
}
BENCHMARK(BM_LedgerPainted)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// What the page waits for, the plainest way: the party's row, its kept sum, each narrow part of
// its ledger stepped by hand into one vector, sorted by date, part and id, the balances summed
// in one loop, and the references of the first 200 rows read one statement per row.
void BM_LedgerBare(benchmark::State &state)
{
    App &a = app();
    const std::int64_t party = book().busiestParty();
    // The upper end alone is passed, because the period begins at 0 and has no earlier entries to
    // leave out.
    const std::int64_t to = kWholeBook.toMillis;
    for (auto _ : state) {
        const auto rows =
            bench::wait(a.container->read(appDatabaseProvider).run([party, to](Connection &c) {
                sqlite3_stmt *st = nullptr;
                // ?1 stands in two places, so the single bind below serves both the party's row
                // and its kept sum.
                sqlite3_prepare_v2(c.handle(),
                                   "SELECT name, opening_balance_paise, (SELECT balance_paise "
                                   "FROM kept_party_balances WHERE party_id = ?1) FROM parties "
                                   "WHERE id = ?1",
                                   -1, &st, nullptr);
                sqlite3_bind_int64(st, 1, party);
                sqlite3_step(st);
                // Copied into a QString before the statement is finalised, since the text that
                // sqlite3 hands out belongs to the statement.
                const QString name = bench::raw::text(st, 0);
                std::int64_t balance = sqlite3_column_int64(st, 1);
                sqlite3_finalize(st);
                std::vector<PartyStatementLine> lines;
                for (const PartyBalancesDao::LinesPart &part : PartyBalancesDao::partyLinesSql()) {
                    const QByteArray sql = part.sql.toUtf8();
                    sqlite3_prepare_v2(c.handle(), sql.constData(), -1, &st, nullptr);
                    sqlite3_bind_int64(st, 1, party);
                    sqlite3_bind_int64(st, 2, to);
                    while (sqlite3_step(st) == SQLITE_ROW) {
                        lines.push_back({sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 3),
                                         0, sqlite3_column_int64(st, 1), part.part,
                                         std::uint8_t(sqlite3_column_int(st, 2))});
                    }
                    sqlite3_finalize(st);
                }
                // The same order as in the account statement, by date, part and id, so that the
                // balances summed next do not depend on the order in which the parts were read.
                std::sort(lines.begin(), lines.end(), [](const auto &x, const auto &y) {
                    return std::tie(x.date, x.part, x.seq) < std::tie(y.date, y.part, y.seq);
                });
                for (PartyStatementLine &line : lines) {
                    balance += line.amount;
                    line.balance = balance;
                }
                sqlite3_stmt *bill = nullptr;
                sqlite3_stmt *paid = nullptr;
                sqlite3_prepare_v2(c.handle(), "SELECT invoice_number FROM invoices WHERE id = ?",
                                   -1, &bill, nullptr);
                sqlite3_prepare_v2(c.handle(),
                                   "SELECT i.invoice_number FROM payments p JOIN invoices i "
                                   "ON i.id = p.invoice_id WHERE p.id = ?",
                                   -1, &paid, nullptr);
                std::vector<QString> refs;
                for (std::size_t i = 0; i < std::min<std::size_t>(200, lines.size()); ++i) {
                    // Lines of part 3 have no reference to look up. An empty string is still
                    // added, which keeps refs[i] matched to lines[i].
                    if (lines[i].part == 3) {
                        refs.emplace_back();
                        continue;
                    }
                    // Part 1 lines carry an invoice id and go straight to the invoice. The others
                    // reach theirs through the payment, and as that is an inner join, a payment
                    // tied to no invoice finds no row and gets an empty reference.
                    sqlite3_stmt *ref = lines[i].part == 1 ? bill : paid;
                    sqlite3_bind_int64(ref, 1, lines[i].seq);
                    refs.push_back(sqlite3_step(ref) == SQLITE_ROW ? bench::raw::text(ref, 0)
                                                                   : QString());
                    sqlite3_reset(ref);
                }
                sqlite3_finalize(bill);
                sqlite3_finalize(paid);
                benchmark::DoNotOptimize(name);
                benchmark::DoNotOptimize(refs);
                return lines.size();
            }));
        if (rows != a.ledgerRows) {
            state.SkipWithError("the bare ledger has other rows than the page");
            break;
        }
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_LedgerBare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The statement's CSV of 20,000 rows (the busiest party's entries repeated over the two
// years: the book's busiest party has far fewer), written to a file from the ledger already
// read, as the page holds it.
constexpr std::size_t kCsvRows = 20'000;

// The entries keep their kinds, references and amounts, and just their dates are replaced. The
// busiest party must have at least one entry, because the index is taken modulo their number.
std::vector<PartyLedgerEntry> csvEntries()
{
    const std::vector<PartyLedgerEntry> real =
        bench::wait(app().container->read(appDatabaseProvider).run([](Connection &c) {
            return bareLedgerEntries(c, book().busiestParty());
        }));
    std::vector<PartyLedgerEntry> entries;
    // From 1 April 2024 to kNow is 713 days, or 61,603,200,000 ms, so 20,000 rows lie 3,080,160 ms
    // apart, a little over 51 minutes. The dates rise steadily and the last stays below kNow, so
    // the whole set falls inside kWholeBook and no row is dropped by the fold.
    const std::int64_t step = (kNow - istMidnightMillis(2024, 4, 1)) / std::int64_t(kCsvRows);
    for (std::size_t i = 0; i < kCsvRows; ++i) {
        // With 300 real entries, row 300 would be entry 0 again. It is a copy, so changing its
        // date leaves the real entry as it was.
        PartyLedgerEntry entry = real[i % real.size()];
        entry.date = istMidnightMillis(2024, 4, 1) + std::int64_t(i) * step;
        entries.push_back(entry);
    }
    return entries;
}

void BM_LedgerCsv(benchmark::State &state)
{
    App &a = app();
    // Read once outside the loop for the party's details, after which its entries are swapped for
    // the long list. The timing therefore covers no database work.
    std::optional<PartyLedgerSource> source = bench::wait(
        a.container->read(partyRepositoryProvider).getPartyLedgerSource(book().busiestParty()));
    source->entries = csvEntries();
    QTemporaryDir dir;
    for (auto _ : state) {
        // Each iteration folds the entries, builds the CSV text and writes it. The file name is
        // the same each time and WriteOnly truncates, so files do not add up; closing flushes the
        // buffer while the clock is still running.
        const PartyStatementData data = partyStatementData(*source, kWholeBook);
        QFile file(dir.filePath(partyStatementFileName(data.party.name, kWholeBook)));
        file.open(QIODevice::WriteOnly);
        file.write(toCsv(partyStatementCsvRows(kWholeBook, data)).toUtf8());
        file.close();
    }
}
BENCHMARK(BM_LedgerCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same file the plainest way: the folded rows joined by hand, amounts as plain rupees.
void BM_LedgerCsvBare(benchmark::State &state)
{
    // Prepared before the loop, as in the benchmark above, so both start from entries already in
    // memory.
    const std::vector<PartyLedgerEntry> entries = csvEntries();
    QTemporaryDir dir;
    // Whole rupees, then the remaining paise padded to two digits: 12,305 paise gives 123 and 5,
    // written as 123.05. A negative remainder goes through abs so that -12,305 reads -123.05 and
    // has no second minus sign after the point.
    const auto rupees = [](std::int64_t paise) -> QString {
        return QString::number(paise / 100) + QLatin1Char('.') +
               QString::number(std::abs(paise % 100)).rightJustified(2, QLatin1Char('0'));
    };
    for (auto _ : state) {
        QString text = QStringLiteral("Date,Type,Particulars,Debit,Credit,Balance\r\n");
        // The fold is inside the timed loop because its counterpart also works out its statement
        // from the entries in each iteration.
        for (const PartyStatementRow &row : bareFold(entries)) {
            // The date goes in as its number of milliseconds and the texts are joined without
            // quoting, so neither date formatting nor escaping is part of this time.
            text += QString::number(row.date) + QLatin1Char(',') + row.kind + QLatin1Char(',') +
                    row.ref + QLatin1Char(',') + rupees(row.debit) + QLatin1Char(',') +
                    rupees(row.credit) + QLatin1Char(',') + rupees(row.balance) +
                    QStringLiteral("\r\n");
        }
        QFile file(dir.filePath(QStringLiteral("bare.csv")));
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
        file.close();
    }
}
BENCHMARK(BM_LedgerCsvBare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// ---- the cheque register ----

std::size_t chequeCount(App &a)
{
    // Read once and then kept. openCheques uses the stored figure directly, so this has to be
    // called before it; otherwise its wait for the whole register would compare with zero.
    if (a.cheques == 0) {
        a.cheques = bench::wait(a.container->read(appDatabaseProvider).run([](Connection &c) {
            return PaymentsDao(c).getChequeRegister().size();
        }));
    }
    return a.cheques;
}

// Opens "/cheques" as its route does and waits until the whole register is in the table and
// its first rows are painted; from a fresh read unless the register is kept.
ChequeRegisterScreen *openCheques(App &a, bool keepRegister = false, double *block = nullptr,
                                  double *firstRows = nullptr)
{
    // A caller that has just read the register passes true, so that the screen shows those same
    // rows and does not start a second read.
    if (!keepRegister)
        a.container->invalidate(chequeRegisterProvider);
    // In the program the route builds the screen inside one event, and the paint is another:
    // both are UI blocks, though here they run outside the timed events.
    QElapsedTimer timer;
    timer.start();
    auto *screen = new ChequeRegisterScreen(*a.container, &a.window);
    screen->resize(a.window.size());
    screen->show();
    const double built = double(timer.nsecsElapsed()) / 1e6;
    DataTableView *table = screen->list()->table();
    // The register's head shows before the whole of it.
    spin([&] { return table->rowCount() > 0; });
    // Painted as soon as there are some rows. The timer has not been restarted since the screen
    // was made, so firstRows runs from the start of the making to the end of this paint.
    table->tableView()->viewport()->repaint();
    if (firstRows)
        *firstRows = double(timer.nsecsElapsed()) / 1e6;
    spin([&] { return std::size_t(table->rowCount()) == a.cheques; });
    // From here the timer measures the repaint with the whole register in the table, apart from
    // the wait before it.
    timer.restart();
    table->tableView()->viewport()->repaint();
    // The longer of making the screen and repainting the full table. The event work in between is
    // left to the application's own record, which the caller compares with this value.
    if (block)
        *block = std::max(built, double(timer.nsecsElapsed()) / 1e6);
    // The caller has to delete the screen. It is also a child of the window, which would otherwise
    // keep it until App goes.
    return screen;
}

void BM_ChequesPainted(benchmark::State &state)
{
    App &a = app();
    // Called for its effect on App: it stores the count that openCheques waits for, and does so
    // before the timed loop.
    chequeCount(a);
    qint64 &longest = TimedApplication::instance().longest;
    double worst = 0;
    std::vector<double> firsts;
    for (auto _ : state) {
        longest = 0;
        double built = 0;
        double first = 0;
        ChequeRegisterScreen *screen = openCheques(a, false, &built, &first);
        firsts.push_back(first);
        if (std::max(built, double(longest) / 1e6) > worst) {
            std::fprintf(stderr, "/cheques, longest UI block: %s\n",
                         built > double(longest) / 1e6
                             ? "making the screen or its first paint"
                             : qPrintable(TimedApplication::instance().longestEvent));
        }
        worst = std::max({worst, built, double(longest) / 1e6});
        state.PauseTiming();
        delete screen;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["longest_ui_ms"] = worst;
    std::sort(firsts.begin(), firsts.end());
    // The middle value after sorting: of 40, 55 and 48 ms, it is 48. With an even number of values
    // it takes the upper of the two in the middle.
    state.counters["first_rows_ms"] = firsts.empty() ? 0 : firsts[firsts.size() / 2];
}
BENCHMARK(BM_ChequesPainted)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The register's read alone, the plainest way: its SQL stepped into the same rows on the
// worker, open cheques put first.
void BM_ChequesRead(benchmark::State &state)
{
    App &a = app();
    for (auto _ : state) {
        const auto count =
            bench::wait(a.container->read(appDatabaseProvider).run([](Connection &c) {
                sqlite3_stmt *st = nullptr;
                const QByteArray sql = PaymentsDao::chequeRegisterSql().toUtf8();
                sqlite3_prepare_v2(c.handle(), sql.constData(), -1, &st, nullptr);
                std::vector<ChequeRegisterEntry> rows;
                while (sqlite3_step(st) == SQLITE_ROW) {
                    rows.push_back({sqlite3_column_int64(st, 0), bench::raw::optText(st, 1),
                                    sqlite3_column_int64(st, 2), sqlite3_column_int64(st, 3),
                                    bench::raw::text(st, 4), bench::raw::optText(st, 5),
                                    bench::raw::optText(st, 6), bench::raw::optText(st, 7),
                                    bench::raw::optText(st, 8)});
                }
                sqlite3_finalize(st);
                // Done inside the job, so the time includes putting the open cheques first as well
                // as stepping the SQL.
                chequeRegisterView::openFirst(rows);
                return rows.size();
            }));
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_ChequesRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// What the register takes in memory: its rows, then the screen beside them, per cheque; and
// what stays taken after a visit, the screen closed and the register let go, then after a
// second visit: a visit must give back what it took.
void BM_ChequesMemory(benchmark::State &state)
{
    App &a = app();
    // Taken before the first measurement, so the memory used by counting is not put down to a
    // visit. It is also the divisor for the figures per cheque, so the book must hold at least
    // one.
    const double count = double(chequeCount(a));
    // uordblks counts the bytes that malloc has handed out and that are not yet freed, so space
    // the allocator merely keeps for reuse does not look like memory still in use.
    const auto inUse = [] {
        malloc_trim(0);
        return double(mallinfo2().uordblks);
    };
    const auto visit = [&](double &rowBytes, double &screenBytes) {
        // Drops a register left from before, so that start is measured without it and the rows
        // that follow are seen as growth.
        a.container->invalidate(chequeRegisterProvider);
        const double start = inUse();
        auto &rows = a.container->read(chequeRegisterProvider);
        spin([&] { return rows.value().has_value(); });
        const double withRows = inUse();
        // The register is kept, so the growth from withRows to shown is that of the screen alone.
        // A fresh read here would mix a second set of rows into it.
        ChequeRegisterScreen *screen = openCheques(a, true);
        const double shown = inUse();
        // The screen goes before the register it shows. The waiting for events and for the pool
        // has to come last, or rows not yet freed would be counted as kept by the visit.
        delete screen;
        a.container->invalidate(chequeRegisterProvider);
        QCoreApplication::processEvents();
        QThreadPool::globalInstance()->waitForDone(); // the rows are freed on the pool
        // Growth divided by the number of cheques: 1,000,000 bytes over 2,000 cheques is 500 bytes
        // each.
        rowBytes = (withRows - start) / count;
        screenBytes = (shown - withRows) / count;
    };
    for (auto _ : state) {
        const double before = inUse();
        double rowBytes = 0, screenBytes = 0;
        visit(rowBytes, screenBytes);
        const double afterFirst = inUse();
        // Writes over the figures of the first visit, so the bytes per cheque reported below are
        // those of the second.
        visit(rowBytes, screenBytes);
        const double afterSecond = inUse();
        state.counters["row_bytes_per_cheque"] = rowBytes;
        state.counters["screen_bytes_per_cheque"] = screenBytes;
        // Both kept figures are measured from the same starting point, so the second includes the
        // first. Memory in use of 100 MB before, 102 after one visit and 102 after two gives 2 and
        // 2, whereas a visit that kept 2 MB each time would give 2 and 4.
        state.counters["kept_after_first_mb"] = (afterFirst - before) / 1e6;
        state.counters["kept_after_second_mb"] = (afterSecond - before) / 1e6;
    }
}
// One iteration is enough, as the body makes its two visits itself, and a further iteration would
// write over the counters.
BENCHMARK(BM_ChequesMemory)->Iterations(1)->Repetitions(1);

// Prints the usual console lines and also collects the figures, so that main can look them up by
// benchmark name after the run. Each repetition adds one value to a list, and the medians are
// taken over those lists.
class MedianReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            // Aggregate lines, such as a mean over repetitions, would put derived values among the
            // measured ones. A run without iterations has no time per iteration to work out.
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            // The bare function name is the key, without suffixes such as the iteration count, so
            // main can ask for "BM_StatementPainted". The accumulated time is in seconds: 0.25 s
            // over 5 iterations gives 50 ms.
            times[run.run_name.function_name].push_back(run.real_accumulated_time * 1e3 /
                                                        double(run.iterations));
            for (const auto &[name, counter] : run.counters)
                counters[run.run_name.function_name][name].push_back(counter.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double millis(const std::string &name) const
    {
        // A benchmark left out by a filter has no entry and gives 0, so the closing table can
        // still be printed.
        const auto it = times.find(name);
        return it == times.end() ? 0.0 : bench::median(it->second);
    }
    double counter(const std::string &name, const std::string &counterName) const
    {
        const auto it = counters.find(name);
        if (it == counters.end() || !it->second.count(counterName))
            return 0.0;
        return bench::median(it->second.at(counterName));
    }
    std::map<std::string, std::vector<double>> times;
    std::map<std::string, std::map<std::string, std::vector<double>>> counters;
};

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before the application is constructed, since Qt picks its platform plugin
    // then. A value already in the environment is kept, so the screens can be watched on a real
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication application(argc, argv);
    // Set before the first App is made, so that pages which ask for the current year take kNow's
    // and not the machine's.
    setClockOverride([] { return kNow; });
    book();
    bench::initialize(argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Counts that no benchmark has filled in print as zero. If none of the benchmarks has made an
    // App, app() makes it here.
    std::printf("\nOn %d bills: Cash, FY 2025-26, %zu rows; %zu parties; %zu ledger rows; "
                "%zu cheques\n",
                book().invoices(), app().rows, app().parties, app().ledgerRows, app().cheques);
    bench::printFigureHeading("medians, ms (bytes, MB where named)");
    bench::printFigure("account statement painted, beside its bare first read",
                       reporter.millis("BM_StatementPainted"), reporter.millis("BM_StatementBare"),
                       300);
    // The longest block has no bare counterpart, so 0 is passed in its place.
    bench::printFigure("account statement longest UI block",
                       reporter.counter("BM_StatementPainted", "longest_ui_ms"), 0, 16);
    bench::printRatio("whole statement with texts (its CSV's read)",
                      reporter.millis("BM_StatementWhole"),
                      reporter.millis("BM_StatementWholeBare"), 1.3);
    bench::printFigure("parties list painted", reporter.millis("BM_PartiesPainted"),
                       reporter.millis("BM_PartiesBare"), 300);
    bench::printFigure("busiest party ledger painted, beside its bare first read",
                       reporter.millis("BM_LedgerPainted"), reporter.millis("BM_LedgerBare"), 300);
    bench::printFigure("busiest party ledger longest UI block",
                       reporter.counter("BM_LedgerPainted", "longest_ui_ms"), 0, 16);
    bench::printFigure("statement CSV of 20,000 rows", reporter.millis("BM_LedgerCsv"),
                       reporter.millis("BM_LedgerCsvBare"), 200);
    bench::printFigure("/cheques painted, beside the read alone",
                       reporter.millis("BM_ChequesPainted"), reporter.millis("BM_ChequesRead"),
                       300);
    bench::printFigure("/cheques first rows painted, beside the read",
                       reporter.counter("BM_ChequesPainted", "first_rows_ms"),
                       reporter.millis("BM_ChequesRead"), 300);
    bench::printFigure("/cheques longest UI block",
                       reporter.counter("BM_ChequesPainted", "longest_ui_ms"), 0, 16);
    bench::printFigure("/cheques screen bytes per cheque, beside rows",
                       reporter.counter("BM_ChequesMemory", "screen_bytes_per_cheque"),
                       reporter.counter("BM_ChequesMemory", "row_bytes_per_cheque"), 200);
    // A second visit keeps no more than the first: what a visit takes it gives back.
    bench::printFigure("/cheques MB kept after 2 visits, beside 1",
                       reporter.counter("BM_ChequesMemory", "kept_after_second_mb"),
                       reporter.counter("BM_ChequesMemory", "kept_after_first_mb"),
                       std::max(1.0, reporter.counter("BM_ChequesMemory", "kept_after_first_mb")));
    benchmark::Shutdown();
    // The window and the container go while the application still exists, and before the clock
    // override that they ran under is lifted.
    g_app.reset();
    setClockOverride({});
    return 0;
}
