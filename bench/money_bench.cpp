// The reads of money and party balances on the big book, each through the program on the
// database worker beside its own statements stepped by hand into the same result: the
// outstanding map of every party, one party's ledger and balance (read before every credit
// sale), the cash and bank balances, and the cheque register. Each read runs on the book of
// 10,000 and of 100,000 bills, so the figures show how it grows with the shop. Prints the
// medians side by side at the end. The busiest party's ledger is timed twice: what its page
// waits for (the first page of rows with the balances) and its whole ledger, as an export reads.
#include "money/money_accounts_dao.h"
#include "money/payments_dao.h"
#include "parties/party_balances_dao.h"
#include "parties/party_repository.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "bench_support.h"
#include "big_book.h"
#include "raw_rows.h"

using namespace tarsin;
using tarsin::bench::BigBook;

namespace {

// One prepared statement, stepped by hand and finalised at the end of the scope.
class Bare
{
public:
    Bare(Connection &c, const QString &sql)
    {
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_prepare_v2(c.handle(), utf8.constData(), -1, &m_statement, nullptr);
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

BigBook &book(const benchmark::State &state)
{
    return bench::bigBook(static_cast<int>(state.range(0)));
}

// Runs the read as one job on the worker per iteration.
template <class F> void measure(benchmark::State &state, F read)
{
    BigBook &b = book(state);
    const bench::CpuCounter cpu(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            bench::wait(b.db().run([&](Connection &c) { return read(c, b); })));
}

// ---- every party's outstanding balance (the parties list) ----

PartyOutstandingMap bareOutstanding(Connection &c)
{
    Bare st(c, PartyBalancesDao::partyOutstandingSql());
    PartyOutstandingMap result;
    while (st.next())
        result[sqlite3_column_int64(*st, 0)] += sqlite3_column_int64(*st, 1);
    return result;
}

void outstandingMap(benchmark::State &state)
{
    measure(state,
            [](Connection &c, BigBook &) { return PartyBalancesDao(c).partyOutstanding().size(); });
}
BENCHMARK(outstandingMap)->Apply(bench::bothSizes);

void outstandingMapBare(benchmark::State &state)
{
    measure(state, [](Connection &c, BigBook &) { return bareOutstanding(c).size(); });
}
BENCHMARK(outstandingMapBare)->Apply(bench::bothSizes);

// ---- one party's ledger and balance ----

std::vector<PartyLedgerEntry> bareLedger(Connection &c, std::int64_t party)
{
    Bare st(c, PartyBalancesDao::partyLedgerSql());
    sqlite3_bind_int64(*st, 1, party);
    std::vector<PartyLedgerEntry> result;
    while (st.next()) {
        result.push_back({bench::raw::text(*st, 0), sqlite3_column_int64(*st, 1),
                          bench::raw::text(*st, 2), sqlite3_column_int64(*st, 3)});
    }
    return result;
}

void busiestPartyLedger(benchmark::State &state)
{
    measure(state, [](Connection &c, BigBook &b) {
        return PartyBalancesDao(c).getPartyLedgerEntries(b.busiestParty()).size();
    });
}
BENCHMARK(busiestPartyLedger)->Apply(bench::bothSizes);

void busiestPartyLedgerBare(benchmark::State &state)
{
    measure(state,
            [](Connection &c, BigBook &b) { return bareLedger(c, b.busiestParty()).size(); });
}
BENCHMARK(busiestPartyLedgerBare)->Apply(bench::bothSizes);

// What the busiest party's ledger page waits for before its first paint, over the whole book:
// the party, what it owes today (its kept sum), the entries narrow with their running balances
// and the references of the first page of rows.
constexpr std::int64_t kWholeBookEnd = 4'102'444'800'000; // 2100-01-01

void busiestPartyLedgerFirstPage(benchmark::State &state)
{
    BigBook &b = book(state);
    PartyRepository parties(b.db());
    const bench::CpuCounter cpu(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            bench::wait(parties.getPartyLedgerView(b.busiestParty(), 0, kWholeBookEnd, 200))
                ->leading.size());
    }
}
BENCHMARK(busiestPartyLedgerFirstPage)->Apply(bench::bothSizes);

// The same the plainest way: the party's row, its kept sum, each narrow part stepped by hand
// into one vector, sorted by date, part and id, the balances summed in one loop, and the
// references of the first 200 rows read one statement per row.
void busiestPartyLedgerFirstPageBare(benchmark::State &state)
{
    measure(state, [](Connection &c, BigBook &b) {
        const std::int64_t id = b.busiestParty();
        Bare party(c, QStringLiteral("SELECT * FROM parties WHERE id = ? AND deleted_at IS NULL"));
        sqlite3_bind_int64(*party, 1, id);
        party.next();
        const QString name = bench::raw::text(*party, 5);
        Bare kept(c, QStringLiteral("SELECT balance_paise FROM kept_party_balances "
                                    "WHERE party_id = ?"));
        sqlite3_bind_int64(*kept, 1, id);
        kept.next();
        std::int64_t balance = 0;
        std::vector<PartyStatementLine> lines;
        for (const PartyBalancesDao::LinesPart &part : PartyBalancesDao::partyLinesSql()) {
            Bare st(c, part.sql);
            sqlite3_bind_int64(*st, 1, id);
            sqlite3_bind_int64(*st, 2, kWholeBookEnd);
            while (st.next()) {
                lines.push_back({sqlite3_column_int64(*st, 0), sqlite3_column_int64(*st, 3), 0,
                                 sqlite3_column_int64(*st, 1), part.part,
                                 std::uint8_t(sqlite3_column_int(*st, 2))});
            }
        }
        std::sort(lines.begin(), lines.end(), [](const auto &x, const auto &y) {
            return std::tie(x.date, x.part, x.seq) < std::tie(y.date, y.part, y.seq);
        });
        for (PartyStatementLine &line : lines) {
            balance += line.amount;
            line.balance = balance;
        }
        Bare bill(c, QStringLiteral("SELECT invoice_number FROM invoices WHERE id = ?"));
        Bare paid(c, QStringLiteral("SELECT i.invoice_number FROM payments p JOIN invoices i "
                                    "ON i.id = p.invoice_id WHERE p.id = ?"));
        std::vector<QString> refs;
        for (std::size_t i = 0; i < std::min<std::size_t>(200, lines.size()); ++i) {
            if (lines[i].part == 3) {
                refs.emplace_back();
                continue;
            }
            Bare &st = lines[i].part == 1 ? bill : paid;
            sqlite3_bind_int64(*st, 1, lines[i].seq);
            refs.push_back(st.next() ? bench::raw::text(*st, 0) : QString());
            st.reset();
        }
        benchmark::DoNotOptimize(name);
        benchmark::DoNotOptimize(sqlite3_column_int64(*kept, 0));
        return refs.size() + lines.size();
    });
}
BENCHMARK(busiestPartyLedgerFirstPageBare)->Apply(bench::bothSizes);

void typicalPartyLedger(benchmark::State &state)
{
    measure(state, [](Connection &c, BigBook &b) {
        return PartyBalancesDao(c).getPartyLedgerEntries(b.typicalParty()).size();
    });
}
BENCHMARK(typicalPartyLedger)->Apply(bench::bothSizes);

void typicalPartyLedgerBare(benchmark::State &state)
{
    measure(state,
            [](Connection &c, BigBook &b) { return bareLedger(c, b.typicalParty()).size(); });
}
BENCHMARK(typicalPartyLedgerBare)->Apply(bench::bothSizes);

// What the credit-limit check of a sale to the busiest party waits for.
void busiestPartyBalance(benchmark::State &state)
{
    BigBook &b = book(state);
    PartyRepository parties(b.db());
    const bench::CpuCounter cpu(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::wait(parties.partyOutstandingPaise(b.busiestParty())));
}
BENCHMARK(busiestPartyBalance)->Apply(bench::bothSizes);

void busiestPartyBalanceBare(benchmark::State &state)
{
    measure(state, [](Connection &c, BigBook &b) -> std::int64_t {
        Bare party(c, QStringLiteral("SELECT opening_balance_paise, balance_type FROM parties "
                                     "WHERE id = ? AND deleted_at IS NULL"));
        sqlite3_bind_int64(*party, 1, b.busiestParty());
        if (!party.next())
            return 0;
        std::int64_t balance =
            signedOpeningBalance(sqlite3_column_int64(*party, 0), bench::raw::text(*party, 1));
        for (const PartyLedgerEntry &entry : bareLedger(c, b.busiestParty()))
            balance += entry.amountPaise;
        return balance;
    });
}
BENCHMARK(busiestPartyBalanceBare)->Apply(bench::bothSizes);

// ---- the cash and bank balances ----

std::vector<AccountWithBalance> bareAccountsWithBalances(Connection &c)
{
    Bare accounts(c, QStringLiteral("SELECT * FROM money_accounts WHERE deleted_at IS NULL "
                                    "ORDER BY kind <> 'cash', display_name"));
    Bare moves(c, MoneyAccountsDao::accountMovesNowSql());
    std::vector<AccountWithBalance> result;
    while (accounts.next()) {
        AccountWithBalance &row = result.emplace_back();
        MoneyAccount &a = row.account;
        sqlite3_stmt *st = *accounts;
        a.createdAt = bench::raw::integer(st, 0);
        a.updatedAt = bench::raw::integer(st, 1);
        a.deletedAt = bench::raw::optInteger(st, 2);
        a.uuid = bench::raw::text(st, 3);
        a.id = bench::raw::integer(st, 4);
        a.kind = bench::raw::text(st, 5);
        a.displayName = bench::raw::text(st, 6);
        a.bankName = bench::raw::optText(st, 7);
        a.accountNumberLast4 = bench::raw::optText(st, 8);
        a.ifsc = bench::raw::optText(st, 9);
        a.upiId = bench::raw::optText(st, 10);
        a.openingBalancePaise = bench::raw::integer(st, 11);
        a.isDefault = bench::raw::integer(st, 12) != 0;
        row.balance = a.openingBalancePaise;
        bench::raw::bindText(*moves, 1, a.uuid);
        sqlite3_bind_int(*moves, 2, a.isDefault ? 1 : 0);
        sqlite3_bind_int64(*moves, 3, a.id);
        moves.next();
        row.balance += sqlite3_column_int64(*moves, 0);
        moves.reset();
    }
    return result;
}

void accountsWithBalances(benchmark::State &state)
{
    measure(state, [](Connection &c, BigBook &) {
        return MoneyAccountsDao(c).getAccountsWithBalances().size();
    });
}
BENCHMARK(accountsWithBalances)->Apply(bench::bothSizes);

void accountsWithBalancesBare(benchmark::State &state)
{
    measure(state, [](Connection &c, BigBook &) { return bareAccountsWithBalances(c).size(); });
}
BENCHMARK(accountsWithBalancesBare)->Apply(bench::bothSizes);

// The home dashboard's two totals.
void cashBankTotals(benchmark::State &state)
{
    measure(state,
            [](Connection &c, BigBook &) { return MoneyAccountsDao(c).cashBankTotals().cash; });
}
BENCHMARK(cashBankTotals)->Apply(bench::bothSizes);

void cashBankTotalsBare(benchmark::State &state)
{
    measure(state, [](Connection &c, BigBook &) {
        CashBankTotals totals;
        for (const AccountWithBalance &row : bareAccountsWithBalances(c))
            (row.account.kind == QLatin1StringView("cash") ? totals.cash : totals.bank) +=
                row.balance;
        return totals.cash;
    });
}
BENCHMARK(cashBankTotalsBare)->Apply(bench::bothSizes);

// ---- the cheque register ----

void chequeRegister(benchmark::State &state)
{
    measure(state,
            [](Connection &c, BigBook &) { return PaymentsDao(c).getChequeRegister().size(); });
}
BENCHMARK(chequeRegister)->Apply(bench::bothSizes);

void chequeRegisterBare(benchmark::State &state)
{
    measure(state, [](Connection &c, BigBook &) {
        Bare st(c, PaymentsDao::chequeRegisterSql());
        std::vector<ChequeRegisterEntry> result;
        while (st.next()) {
            result.push_back({sqlite3_column_int64(*st, 0), bench::raw::optText(*st, 1),
                              sqlite3_column_int64(*st, 2), sqlite3_column_int64(*st, 3),
                              bench::raw::text(*st, 4), bench::raw::optText(*st, 5),
                              bench::raw::optText(*st, 6), bench::raw::optText(*st, 7),
                              bench::raw::optText(*st, 8)});
        }
        return result.size();
    });
}
BENCHMARK(chequeRegisterBare)->Apply(bench::bothSizes);

// ---- the account a payment form starts on ----

void lastAccountForMethod(benchmark::State &state)
{
    measure(state, [](Connection &c, BigBook &) {
        return MoneyAccountsDao(c).lastAccountForMethod(QStringLiteral("upi")).has_value();
    });
}
BENCHMARK(lastAccountForMethod)->Apply(bench::bothSizes);

void lastAccountForMethodBare(benchmark::State &state)
{
    measure(state, [](Connection &c, BigBook &) {
        Bare latest(c, MoneyAccountsDao::lastAccountForMethodSql());
        bench::raw::bindText(*latest, 1, QStringLiteral("upi"));
        if (!latest.next())
            return false;
        Bare account(c, QStringLiteral(
                            "SELECT * FROM money_accounts WHERE uuid = ? AND deleted_at IS NULL"));
        bench::raw::bindText(*account, 1, bench::raw::text(*latest, 0));
        return account.next();
    });
}
BENCHMARK(lastAccountForMethodBare)->Apply(bench::bothSizes);

} // namespace

int main(int argc, char **argv)
{
    bench::RecordingReporter reporter;
    bench::runBenchmarks(argc, argv, &reporter);

    const bench::ReadLine lines[] = {
        {"outstanding map, every party", "outstandingMap", "outstandingMapBare", ""},
        // Its payments on bills are found one index look-up per bill (a payment need not name
        // the bill's party), so at a million bills it is held to its statements, not a time.
        {"busiest party's ledger, first page and balance", "busiestPartyLedgerFirstPage",
         "busiestPartyLedgerFirstPageBare", ""},
        {"whole ledger of the busiest party (exports)", "busiestPartyLedger",
         "busiestPartyLedgerBare", ""},
        {"ledger of a typical party", "typicalPartyLedger", "typicalPartyLedgerBare", "< 5 ms"},
        {"balance of the busiest party", "busiestPartyBalance", "busiestPartyBalanceBare",
         "< 5 ms"},
        {"cash and bank accounts with balances", "accountsWithBalances", "accountsWithBalancesBare",
         "< 10 ms"},
        {"cash and bank totals", "cashBankTotals", "cashBankTotalsBare", "< 10 ms"},
        {"cheque register", "chequeRegister", "chequeRegisterBare", ""},
        {"account a UPI payment starts on", "lastAccountForMethod", "lastAccountForMethodBare",
         "< 5 ms"},
    };
    bench::printReads(reporter, lines);
    return 0;
}
