// Party balances against bare sqlite3: the outstanding map of 5,000 parties over 100,000
// invoices and 150,000 payments, and the ledger entries of one party with 20,000 rows, each
// through PaymentsDao on the database worker beside the same statement stepped by hand into
// the same result. Prints the figures side by side at the end.
#include "database/app_database.h"
#include "money/payments_dao.h"
#include "parties/party_balances_dao.h"
#include "shared/uuid.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench_support.h"

using namespace tarsin;

namespace {

constexpr int kParties = 5000;
constexpr int kInvoices = 100'000;
constexpr int kPayments = 150'000;
// Party 1 carries 8,000 invoices, 8,000 payments on them and 4,705 advances; 705 of its
// cheques bounced, which leaves 20,000 ledger rows.
constexpr int kBusyInvoices = 8000;
constexpr int kBusyAdvances = 4705;
constexpr std::int64_t kBusyParty = 1;

void exec(sqlite3_stmt *st)
{
    sqlite3_step(st);
    sqlite3_reset(st);
}

void bindText(sqlite3_stmt *st, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(st, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

// Written straight through the engine: the point is the reads, and this is faster to fill.
void fill(Connection &c)
{
    sqlite3 *db = c.handle();
    sqlite3_stmt *party = nullptr;
    sqlite3_stmt *invoice = nullptr;
    sqlite3_stmt *payment = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO parties (created_at, updated_at, uuid, name, "
                       "opening_balance_paise, balance_type) VALUES (1, 1, ?, ?, ?, ?)",
                       -1, &party, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO invoices (created_at, updated_at, uuid, invoice_type, "
                       "invoice_number, party_id, party_uuid, invoice_date, total_paise, "
                       "deleted_at) VALUES (1, 1, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &invoice, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO payments (created_at, updated_at, uuid, invoice_id, "
                       "party_id, direction, amount_paise, payment_date, method, cheque_status) "
                       "VALUES (1, 1, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &payment, nullptr);
    for (int p = 1; p <= kParties; ++p) {
        bindText(party, 1, newUuidV7());
        bindText(party, 2, QStringLiteral("Party %1").arg(p));
        sqlite3_bind_int64(party, 3, p * 100);
        sqlite3_bind_text(party, 4, p % 4 ? "receivable" : "payable", -1, SQLITE_STATIC);
        exec(party);
    }
    const char *types[] = {"sales", "sales", "sales", "purchase", "sales_return"};
    const auto partyOfInvoice = [](int i) -> std::int64_t {
        return i <= kBusyInvoices ? kBusyParty : 2 + i % (kParties - 1);
    };
    for (int i = 1; i <= kInvoices; ++i) {
        const char *type = types[i % 5];
        bindText(invoice, 1, newUuidV7());
        sqlite3_bind_text(invoice, 2, type, -1, SQLITE_STATIC);
        bindText(invoice, 3, QStringLiteral("N-%1").arg(i));
        if (i % 50 == 0 && i > kBusyInvoices) // walk-in sales
            sqlite3_bind_null(invoice, 4);
        else
            sqlite3_bind_int64(invoice, 4, partyOfInvoice(i));
        bindText(invoice, 5, QStringLiteral("party-uuid"));
        sqlite3_bind_int64(invoice, 6, 1'700'000'000'000LL + i * 60'000LL);
        sqlite3_bind_int64(invoice, 7, type[0] == 's' && type[5] == '_' ? -5000 : 10000 + i);
        if (i % 97 == 0 && i > kBusyInvoices)
            sqlite3_bind_int64(invoice, 8, 5);
        else
            sqlite3_bind_null(invoice, 8);
        exec(invoice);
    }
    const int onInvoices = kPayments - kBusyAdvances - 20'000;
    for (int i = 1; i <= kPayments; ++i) {
        bindText(payment, 1, newUuidV7());
        std::int64_t partyId;
        if (i <= onInvoices) {
            const int invoiceId =
                i <= kBusyInvoices ? i : kBusyInvoices + 1 + (i - 1) % (kInvoices - kBusyInvoices);
            sqlite3_bind_int64(payment, 2, invoiceId);
            partyId = partyOfInvoice(invoiceId);
        } else {
            sqlite3_bind_null(payment, 2);
            partyId = i <= onInvoices + kBusyAdvances ? kBusyParty : 2 + i % (kParties - 1);
        }
        sqlite3_bind_int64(payment, 3, partyId);
        sqlite3_bind_text(payment, 4, i % 7 ? "in" : "out", -1, SQLITE_STATIC);
        sqlite3_bind_int64(payment, 5, 1000 + i % 500);
        sqlite3_bind_int64(payment, 6, 1'700'000'000'000LL + i * 40'000LL);
        const bool cheque = i % 9 == 0;
        sqlite3_bind_text(payment, 7, cheque ? "cheque" : "cash", -1, SQLITE_STATIC);
        if (cheque)
            sqlite3_bind_text(payment, 8, i % 2 ? "bounced" : "open", -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(payment, 8);
        exec(payment);
    }
    sqlite3_finalize(party);
    sqlite3_finalize(invoice);
    sqlite3_finalize(payment);
}

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db =
        std::make_unique<AppDatabase>([path = dir.path()] { return path; });
};

Fixture &books()
{
    static Fixture f = [] {
        Fixture fixture;
        bench::wait(fixture.db->transaction([](Connection &c) { fill(c); }));
        bench::wait(
            fixture.db->run([](Connection &c) { c.executeScript(QStringLiteral("ANALYZE")); }));
        return fixture;
    }();
    return f;
}

void outstandingMap(benchmark::State &state)
{
    Fixture &f = books();
    for (auto _ : state) {
        const auto map = bench::wait(
            f.db->run([](Connection &c) { return PartyBalancesDao(c).partyOutstanding(); }));
        benchmark::DoNotOptimize(map.size());
    }
}
BENCHMARK(outstandingMap)->Unit(benchmark::kMillisecond);

void outstandingMapBare(benchmark::State &state)
{
    Fixture &f = books();
    const QByteArray sql = PartyBalancesDao::partyOutstandingSql().toUtf8();
    for (auto _ : state) {
        const auto map = bench::wait(f.db->run([&](Connection &c) {
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(c.handle(), sql.constData(), -1, &st, nullptr);
            PartyOutstandingMap result;
            while (sqlite3_step(st) == SQLITE_ROW)
                result[sqlite3_column_int64(st, 0)] += sqlite3_column_int64(st, 1);
            sqlite3_finalize(st);
            return result;
        }));
        benchmark::DoNotOptimize(map.size());
    }
}
BENCHMARK(outstandingMapBare)->Unit(benchmark::kMillisecond);

std::size_t ledgerRows = 0;

void ledgerEntries(benchmark::State &state)
{
    Fixture &f = books();
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto entries = bench::wait(f.db->run(
            [](Connection &c) { return PartyBalancesDao(c).getPartyLedgerEntries(kBusyParty); }));
        rows = entries.size();
        benchmark::DoNotOptimize(rows);
    }
    ledgerRows = rows;
}
BENCHMARK(ledgerEntries)->Unit(benchmark::kMillisecond);

QString columnText(sqlite3_stmt *st, int i)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                             sqlite3_column_bytes(st, i));
}

void ledgerEntriesBare(benchmark::State &state)
{
    Fixture &f = books();
    const QByteArray sql = PartyBalancesDao::partyLedgerSql().toUtf8();
    for (auto _ : state) {
        const auto entries = bench::wait(f.db->run([&](Connection &c) {
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(c.handle(), sql.constData(), -1, &st, nullptr);
            sqlite3_bind_int64(st, 1, kBusyParty);
            std::vector<PartyLedgerEntry> result;
            while (sqlite3_step(st) == SQLITE_ROW) {
                result.push_back({columnText(st, 0), sqlite3_column_int64(st, 1), columnText(st, 2),
                                  sqlite3_column_int64(st, 3)});
            }
            sqlite3_finalize(st);
            return result;
        }));
        benchmark::DoNotOptimize(entries.size());
    }
}
BENCHMARK(ledgerEntriesBare)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    bench::RecordingReporter reporter;
    bench::runBenchmarks(argc, argv, &reporter);

    const auto find = [&reporter](const std::string &name) { return reporter.seconds(name); };
    const double map = find("outstandingMap");
    const double mapBare = find("outstandingMapBare");
    const double ledger = find("ledgerEntries");
    const double ledgerBare = find("ledgerEntriesBare");
    if (map > 0 && mapBare > 0)
        std::printf("outstanding map, %d parties / %d invoices / %d payments: %.1f ms, bare "
                    "sqlite3 %.1f ms, ratio %.2fx (targets <= 1.3x, < 150 ms)\n",
                    kParties, kInvoices, kPayments, map * 1e3, mapBare * 1e3, map / mapBare);
    if (ledger > 0 && ledgerBare > 0)
        std::printf("ledger entries of one party (%zu rows): %.1f ms, bare sqlite3 %.1f ms, "
                    "ratio %.2fx (target <= 1.3x)\n",
                    ledgerRows, ledger * 1e3, ledgerBare * 1e3, ledger / ledgerBare);
    return 0;
}
