// The year end on the big book: the closing write of a year (the order check, the snapshot of
// every party's and account's balance and of the stock, and the closure row, in one
// transaction) beside the plainest grouped SQL doing the same, stepped by hand; and the recycle bin
// holding 10,000 deleted bills, opened to its first painted rows, beside a bare read of the same
// rows into a plain table. Medians are printed at the end.
#include "database/app_database.h"
#include "database/app_database_provider.h"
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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "big_book.h"
#include "raw_rows.h"
#include "verdict.h"

using namespace tarsin;

namespace {

// Used both to delete the bills and to tell when the screen has loaded them, so the two always
// agree.
constexpr int kDeleted = 10'000;

bench::BigBook &book()
{
    return bench::bigBook();
}

// Owns one prepared statement and finalizes it on destruction; copying is disabled because two
// owners would finalize it twice. It has to be destroyed before its connection closes.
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
    // False means that no row came back, which covers both the end of the rows and an error. It
    // also serves to run a statement that returns no rows, such as the insert in bareClose.
    bool next() { return sqlite3_step(m_statement) == SQLITE_ROW; }
    void reset() { sqlite3_reset(m_statement); }

private:
    sqlite3_stmt *m_statement = nullptr;
};

// The year the book may close now, found once.
const QString &closableYear()
{
    // The label stays right for the whole run because both ways of closing the year roll back, so
    // the year remains open. Without a closable year there is nothing to measure, hence the abort.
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
    // A type of its own, so that the handler below catches the deliberate rollback and nothing
    // else: a real error from the check or the snapshot still reaches the caller.
    struct Undo
    {
    };
    // Declared outside the transaction so that the figures outlast the rollback.
    FyClosingSnapshot taken;
    try {
        c.transaction([&] {
            // One reading of the clock serves the check, the snapshot and the row.
            const std::int64_t now = nowUtcMillis();
            FyClosureService::assertClosable(c, label, now);
            taken = computeClosingSnapshot(c, label, now);
            FyClosuresDao(c).upsertClosed(now, FyClosureService::closedByText(c), label,
                                          taken.toJson(), QStringLiteral("bench"));
            // Leaving by an exception keeps transaction() from committing, so the cost of a commit
            // is not part of the figure. The bare version ends in ROLLBACK too, which keeps the
            // two comparable.
            throw Undo{};
        });
    } catch (const Undo &) {
    }
    return taken;
}

// The same close the plainest way, over bare sqlite3 in one transaction rolled back: the
// earliest record and the closed years, each live party's opening with one grouped sum of
// its bills and payments before the year's end, each live account's opening with one
// grouped sum of its payments and transactions, the stock, the JSON text and the row.
const char *const bareEarliestSql =
    "SELECT MIN(d) FROM (SELECT MIN(invoice_date) AS d FROM invoices WHERE deleted_at IS NULL "
    "UNION ALL SELECT MIN(payment_date) FROM payments WHERE deleted_at IS NULL "
    "UNION ALL SELECT MIN(expense_date) FROM expenses WHERE deleted_at IS NULL "
    "UNION ALL SELECT MIN(doc_date) FROM documents WHERE deleted_at IS NULL "
    "UNION ALL SELECT MIN(txn_date) FROM account_transactions WHERE deleted_at IS NULL "
    "UNION ALL SELECT MIN(COALESCE(v.invoice_date, m.created_at)) FROM stock_movements m "
    "INDEXED BY perf_stock_movements_item_closing LEFT JOIN invoices v "
    "INDEXED BY perf_invoices_uuid_date ON v.uuid = m.source_invoice_uuid "
    "WHERE m.deleted_at IS NULL)";

const char *const bareClosedSql =
    "SELECT fy_label FROM fy_closures WHERE deleted_at IS NULL AND status = 'closed'";

// Positive means the party owes the shop. Sales kinds count with their stored sign, purchase kinds
// negated; money out adds and other payments subtract: an opening of 1000, a sale of 5000 and 2000
// received give 4000. A payment tied to a bill counts for that bill's party while the bill is not
// deleted, one without a bill for its own party. COALESCE keeps a cheque whose status is null,
// since NOT over a null comparison would drop it.
const char *const barePartiesSql =
    "SELECT p.uuid, p.name, CASE WHEN p.balance_type = 'payable' THEN -p.opening_balance_paise "
    "ELSE p.opening_balance_paise END + COALESCE(s.amount, 0) FROM parties p LEFT JOIN ("
    "SELECT party_id, SUM(amount) AS amount FROM ("
    "SELECT party_id, CASE WHEN invoice_type IN ('purchase', 'purchase_return') "
    "THEN -total_paise ELSE total_paise END AS amount FROM invoices "
    "WHERE deleted_at IS NULL AND invoice_type IN ('sales', 'sales_return', 'purchase', "
    "'purchase_return') AND invoice_date < ?1 "
    "UNION ALL SELECT i.party_id, CASE WHEN p.direction = 'out' THEN p.amount_paise "
    "ELSE -p.amount_paise END FROM payments p JOIN invoices i ON i.id = p.invoice_id "
    "WHERE p.deleted_at IS NULL AND i.deleted_at IS NULL "
    "AND NOT (p.method = 'cheque' AND COALESCE(p.cheque_status, '') = 'bounced') "
    "AND p.payment_date < ?1 "
    "UNION ALL SELECT p.party_id, CASE WHEN p.direction = 'out' THEN p.amount_paise "
    "ELSE -p.amount_paise END FROM payments p WHERE p.invoice_id IS NULL "
    "AND p.deleted_at IS NULL "
    "AND NOT (p.method = 'cheque' AND COALESCE(p.cheque_status, '') = 'bounced') "
    "AND p.payment_date < ?1) GROUP BY party_id) s ON s.party_id = p.id "
    "WHERE p.deleted_at IS NULL ORDER BY p.name";

// Here money out subtracts, the opposite of the party statement. A cheque counts only once
// cleared, in its deposit account if it has one, and by its clearing date where that is set. A
// transfer appears twice: 500 from A to B is -500 in the second branch for A and +500 in the third
// for B. Cash accounts sort first because the comparison yields 0 for them.
const char *const bareAccountsSql =
    "SELECT a.uuid, a.display_name, a.kind, a.opening_balance_paise + COALESCE(s.amount, 0) "
    "FROM money_accounts a LEFT JOIN ("
    "SELECT account, SUM(amount) AS amount FROM ("
    "SELECT CASE WHEN method = 'cheque' THEN COALESCE(cheque_deposit_account_uuid, "
    "account_uuid) ELSE account_uuid END AS account, CASE WHEN direction = 'out' "
    "THEN -amount_paise ELSE amount_paise END AS amount FROM payments "
    "WHERE deleted_at IS NULL AND (method <> 'cheque' OR cheque_status = 'cleared') "
    "AND COALESCE(cleared_at, payment_date) < ?1 "
    "UNION ALL SELECT account_uuid, CASE txn_type WHEN 'adjustment_add' THEN amount_paise "
    "WHEN 'adjustment_reduce' THEN -amount_paise WHEN 'transfer' THEN -amount_paise ELSE 0 END "
    "FROM account_transactions WHERE deleted_at IS NULL AND txn_date < ?1 "
    "UNION ALL SELECT counter_account_uuid, amount_paise FROM account_transactions "
    "WHERE deleted_at IS NULL AND txn_type = 'transfer' AND txn_date < ?1) GROUP BY account) s "
    "ON s.account = a.uuid WHERE a.deleted_at IS NULL ORDER BY a.kind <> 'cash', "
    "a.display_name";

// A movement is dated by its bill, or by its own creation when no bill is found, which is why the
// join is a LEFT JOIN. INDEXED BY makes the prepare fail if the named index is gone, so these
// names must follow the schema. No order is needed, as the rows are only totalled.
const char *const bareStockSql =
    "SELECT i.purchase_price_paise, i.opening_stock_milli + COALESCE((SELECT "
    "SUM(m.base_quantity_milli) FROM stock_movements m "
    "INDEXED BY perf_stock_movements_item_closing LEFT JOIN invoices v "
    "INDEXED BY perf_invoices_uuid_date ON v.uuid = m.source_invoice_uuid WHERE m.item_uuid = "
    "i.uuid AND m.deleted_at IS NULL "
    "AND COALESCE(v.invoice_date, m.created_at) < ?1), 0) FROM items i "
    "WHERE i.deleted_at IS NULL AND i.is_service = 0";

// The first parameter fills all three times. The fixed uuid can be used again in the next run
// because the row is rolled back.
const char *const bareInsertSql =
    "INSERT INTO fy_closures (created_at, updated_at, uuid, fy_label, status, closed_at, "
    "closed_by, snapshot_json) VALUES (?1, ?1, 'bare', ?2, 'closed', ?1, 'bench', ?3)";

// Fills the same snapshot type as the program's close, so that BM_CloseYearBare can compare the
// two before it times this one.
FyClosingSnapshot bareClose(Connection &c, const QString &label)
{
    sqlite3 *handle = c.handle();
    // Takes the write lock at once instead of at the insert, so the reads and the write belong to
    // one unbroken transaction.
    sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // The end of the year is exclusive: the statements compare with "<", so a record dated exactly
    // at this moment belongs to the next year.
    const std::int64_t asOf = fyEndMillis(label);
    const std::int64_t now = nowUtcMillis();
    FyClosingSnapshot snapshot;
    snapshot.computedAtMs = now;
    snapshot.asOfExclusiveMs = asOf;

    // This date and the closed labels below decide nothing here; they are read to match the work
    // of the program's order check.
    Bare earliest(c, QString::fromLatin1(bareEarliestSql));
    earliest.next();
    benchmark::DoNotOptimize(sqlite3_column_int64(*earliest, 0));
    Bare closed(c, QString::fromLatin1(bareClosedSql));
    while (closed.next())
        benchmark::DoNotOptimize(bench::raw::text(*closed, 0));

    Bare parties(c, QString::fromLatin1(barePartiesSql));
    sqlite3_bind_int64(*parties, 1, asOf);
    while (parties.next()) {
        // Settled parties are left out. The program's snapshot has to do the same, or the
        // comparison in BM_CloseYearBare fails.
        if (const std::int64_t closing = sqlite3_column_int64(*parties, 2); closing != 0) {
            snapshot.parties.push_back(
                {bench::raw::text(*parties, 0), bench::raw::text(*parties, 1), closing});
        }
    }
    // Largest balance first, whichever side owes: 5000 and -5000 rank equally, and the stable sort
    // then keeps them in the name order of the query.
    std::stable_sort(snapshot.parties.begin(), snapshot.parties.end(),
                     [](const FyPartyBalance &a, const FyPartyBalance &b) {
                         return std::llabs(a.closingPaise) > std::llabs(b.closingPaise);
                     });

    Bare accounts(c, QString::fromLatin1(bareAccountsSql));
    sqlite3_bind_int64(*accounts, 1, asOf);
    // Unlike parties, accounts are kept at a zero balance, and their order matters because the
    // comparison does not sort them.
    while (accounts.next()) {
        snapshot.accounts.push_back({bench::raw::text(*accounts, 0), bench::raw::text(*accounts, 1),
                                     bench::raw::text(*accounts, 2),
                                     sqlite3_column_int64(*accounts, 3)});
    }

    Bare stock(c, QString::fromLatin1(bareStockSql));
    sqlite3_bind_int64(*stock, 1, asOf);
    std::int64_t value = 0;
    std::int64_t priced = 0;
    while (stock.next()) {
        const std::int64_t quantity = sqlite3_column_int64(*stock, 1);
        // An item with no stock enters none of the counts.
        if (quantity == 0)
            continue;
        ++snapshot.stock.itemCount;
        // A null price reads as 0, so items without a price and items priced at zero both count as
        // unpriced.
        if (const std::int64_t price = sqlite3_column_int64(*stock, 0); price > 0) {
            // Quantity is in thousandths, so the product is divided by 1000, with 500 added to
            // round a half up: 1500 at 333 paise is 499500, which gives 500. Rounding is done per
            // item, before the sum.
            value += (quantity * price + 500) / 1000;
            ++priced;
        } else {
            ++snapshot.stock.unpricedItemCount;
        }
    }
    // Left unset when no item in stock has a price, so that an unknown value is not recorded as a
    // value of zero.
    if (priced > 0)
        snapshot.stock.valuePaise = value;

    // Both byte arrays are bound with SQLITE_STATIC, which makes no copy, so they have to live
    // until the insert has been stepped.
    const QByteArray json = snapshot.toJson().toUtf8();
    const QByteArray fyLabel = label.toUtf8();
    Bare row(c, QString::fromLatin1(bareInsertSql));
    sqlite3_bind_int64(*row, 1, now);
    sqlite3_bind_text(*row, 2, fyLabel.constData(), int(fyLabel.size()), SQLITE_STATIC);
    sqlite3_bind_text(*row, 3, json.constData(), int(json.size()), SQLITE_STATIC);
    row.next();
    // Leaves the year open and the uuid free for the next run.
    sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
    return snapshot;
}

void BM_CloseYear(benchmark::State &state)
{
    // Looked up ahead of the loop, so that finding the year is not timed.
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
    // Checked once: the bare statements give the program's figures (equal magnitudes in
    // any order).
    const auto [snapshot, bare] = bench::wait(book().db().run([&](Connection &c) {
        // Braces evaluate from left to right, so the program's close runs first; it rolls back,
        // and the bare one starts from the same book.
        return std::pair{closeOnce(c, label), bareClose(c, label)};
    }));
    // Works on copies and puts both lists in one order, because the two sides may order balances
    // of equal size differently.
    const auto byUuid = [](std::vector<FyPartyBalance> list) {
        std::sort(list.begin(), list.end(),
                  [](const FyPartyBalance &a, const FyPartyBalance &b) { return a.uuid < b.uuid; });
        return list;
    };
    // Compares the parts and not the whole snapshots, since each side reads the clock for itself.
    // On a difference the function returns before the timed loop, so no time is taken for
    // statements that compute something else.
    if (byUuid(snapshot.parties) != byUuid(bare.parties) || snapshot.accounts != bare.accounts ||
        snapshot.stock != bare.stock) {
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
    // Both recycle bin benchmarks call this, and the static makes the update happen once,
    // whichever runs first. Deletion times are distinct and rise with the id, from 1001 for bill 1
    // to 11000 for bill 10,000. The change is not rolled back.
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
    // Has to come before the screen loads: the container below opens a second AppDatabase on the
    // same folder and sees the deletions because they are already committed.
    deleteBills();
    ProviderContainer container({appDatabaseProvider.overrideWith([](ProviderContainer &) {
        return std::make_unique<AppDatabase>([] { return book().folder(); });
    })});
    QWidget window;
    window.resize(1200, 800);
    window.show();
    std::size_t rows = 0;
    for (auto _ : state) {
        // Drops the entries held from the last iteration, so that each one reads them from the
        // database again.
        container.invalidate(recycleBinEntriesProvider);
        auto *screen = new RecycleBinScreen(container, &window);
        screen->resize(window.size());
        screen->show();
        DataTableView *table = screen->list()->table();
        // Sleeps until events arrive instead of spinning. The loop ends only once the table has at
        // least kDeleted rows, so the book must hold that many bills.
        while (table->rowCount() < kDeleted)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // repaint() draws at once, while update() would only queue the drawing, so the painting
        // falls inside the measured time.
        table->tableView()->viewport()->repaint();
        rows = std::size_t(table->rowCount());
        // Taking the screen down is not part of opening it.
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
        // Filled before a view is attached, so no view reacts to the rows as they are added. The
        // job fills it while this function waits for the result.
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
        // setModel() does not take ownership; with the view as parent, deleting the view deletes
        // the model as well.
        model->setParent(view);
        view->resize(window.size());
        view->show();
        view->viewport()->repaint();
        state.PauseTiming();
        delete view;
        state.ResumeTiming();
    }
}

// The order of registration is the order of running and matters here: the recycle bin benchmarks
// mark 10,000 bills as deleted for good, and the closing figures leave deleted bills out. Closing
// the year is timed by the wall clock because the benchmark thread mostly waits for the database
// job.
BENCHMARK(BM_CloseYear)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CloseYearBare)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_OpenRecycleBin)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenRecycleBinBare)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // Runs without a display unless a platform is already chosen. Qt reads the variable when the
    // application object is made, so it must be set before that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Makes the book ready now, so that no benchmark includes the time for it.
    book();
    bench::initialize(argc, argv);
    bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ms = [&](const char *name) { return reporter.seconds(name) * 1e3; };
    std::printf("\nOn %d bills; closing %s; %d deleted rows\n", book().invoices(),
                closableYear().toUtf8().constData(), kDeleted);
    bench::printFigureHeading("medians, ms");
    // The target is a ceiling in milliseconds on the program's own figure; the bare time beside it
    // gives the ratio but does not affect the verdict.
    bench::printFigure("close the year (check, snapshot, row)", ms("BM_CloseYear"),
                       ms("BM_CloseYearBare"), 3000);
    bench::printFigure("recycle bin painted", ms("BM_OpenRecycleBin"), ms("BM_OpenRecycleBinBare"),
                       300);
    return 0;
}
