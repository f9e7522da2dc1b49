// The invoice save against a raw sqlite3 program issuing the same statements on the same
// connection, and the number allocation when many numbers of the year arrived by sync.
#include "company/company_profile_dao.h"
#include "database/app_database.h"
#include "database/change_set_writer.h"
#include "database/tables/all_tables.h"
#include "invoicing/document_numbering.h"
#include "invoicing/invoice_repository.h"
#include "items/item_repository.h"
#include "shared/clock.h"
#include "shared/ist_date.h"
#include "shared/uuid.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "bench_support.h"

using namespace tarsin;

namespace {

constexpr int kInvoices = 1000;
constexpr int kLines = 10;

std::map<std::string, double> g_millis; // per benchmark, for the side-by-side table

struct Shop
{
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db =
        std::make_unique<AppDatabase>([path = dir.path()] { return path; });
    std::vector<std::int64_t> items;
    std::int64_t party = 0;

    Shop()
    {
        bench::waitServingEvents(db->run([this](Connection &c) {
            CompanyProfileCompanion profile;
            profile.name = QStringLiteral("Bench Traders");
            profile.gstEnabled = true;
            profile.stateCode = QStringLiteral("29");
            insert(c, profile);
            PartiesCompanion customer;
            customer.name = QStringLiteral("Asha");
            customer.stateCode = QStringLiteral("29");
            party = insert(c, customer);
            for (int i = 0; i < kLines; ++i) {
                ItemFields fields;
                fields.name = QStringLiteral("Item %1").arg(i);
                fields.openingStockMilli = 1'000'000'000'000;
                items.push_back(ItemRepository::createItem(c, fields).id);
            }
        }));
    }
};

const std::int64_t kDate = istMidnightMillis(2025, 6, 1);

InvoiceDocumentInput saleOf(const Shop &shop, int n)
{
    BillInput bill;
    bill.date = kDate;
    bill.partyId = shop.party;
    bill.partyStateCode = QStringLiteral("29");
    for (int j = 0; j < kLines; ++j) {
        InvoiceLineDraft line;
        line.description = QStringLiteral("Item %1").arg(j);
        line.itemId = shop.items[static_cast<std::size_t>(j)];
        line.quantityMilli = 1000 + (n % 3) * 1000;
        line.baseQuantityMilli = line.quantityMilli;
        line.ratePaise = 10000 + j;
        line.taxRateBps = 1800;
        bill.lines.push_back(line);
    }
    return InvoiceRepository::saleInput(std::move(bill), std::nullopt, false);
}

void record(benchmark::State &state, const std::string &name, double totalMillis)
{
    g_millis[name] = totalMillis / static_cast<double>(state.iterations());
}

void BM_Save1000Sales_Store(benchmark::State &state)
{
    Shop shop;
    double total = 0;
    for (auto _ : state) {
        const auto started = nowUtcMillis();
        bench::waitServingEvents(shop.db->run([&shop](Connection &c) {
            for (int n = 0; n < kInvoices; ++n)
                benchmark::DoNotOptimize(
                    InvoiceRepository::createInvoiceDocument(c, saleOf(shop, n)));
        }));
        total += static_cast<double>(nowUtcMillis() - started);
    }
    record(state, "store", total);
}
BENCHMARK(BM_Save1000Sales_Store)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same rows with hand-prepared statements: the lock check, the profile, the counter and
// its taken test, the party's uuid, the header, and per line the item's uuid, the line, the
// stock increment and the movement, then the row read back. Tax is given, not computed.
class RawSave
{
public:
    explicit RawSave(sqlite3 *db)
        : m_db(db)
    {
        m_fy = prepare("SELECT id FROM fy_closures WHERE fy_label = ? AND status = 'closed' AND "
                       "deleted_at IS NULL LIMIT 1");
        m_profile = prepare("SELECT * FROM company_profile WHERE deleted_at IS NULL LIMIT 1");
        m_counter = prepare("INSERT INTO document_counters (fy, doc_type, last_number) VALUES "
                            "(?, 'invoice', 1) ON CONFLICT(fy, doc_type) DO UPDATE SET "
                            "last_number = last_number + 1 RETURNING last_number");
        m_taken = prepare("SELECT 1 FROM invoices WHERE invoice_number = ? AND invoice_type = "
                          "'sales' AND deleted_at IS NULL LIMIT 1");
        m_partyUuid = prepare("SELECT uuid FROM parties WHERE id = ? LIMIT 1");
        m_header = prepare(
            "INSERT INTO invoices (created_at, updated_at, uuid, invoice_type, invoice_number, "
            "party_id, party_uuid, invoice_date, due_date, place_of_supply_state_code, "
            "supplier_bill_number, supplier_bill_date, is_interstate, subtotal_paise, "
            "cgst_paise, sgst_paise, igst_paise, cess_paise, discount_paise, round_off_paise, "
            "total_paise, notes) VALUES (?, ?, ?, 'sales', ?, ?, ?, ?, NULL, '29', NULL, NULL, 0, "
            "?, ?, ?, 0, 0, 0, ?, ?, NULL)");
        m_itemUuid = prepare("SELECT uuid FROM items WHERE id = ? LIMIT 1");
        m_line = prepare(
            "INSERT INTO invoice_lines (created_at, updated_at, uuid, invoice_id, invoice_uuid, "
            "item_id, item_uuid, description, hsn_code, quantity_milli, unit, "
            "base_quantity_milli, rate_paise, discount_paise, tax_rate_bps, cess_rate_bps, "
            "price_is_inclusive, taxable_paise, cgst_paise, sgst_paise, igst_paise, cess_paise, "
            "line_total_paise, batch_uuid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, 'pcs', ?, ?, "
            "0, 1800, 0, 0, ?, ?, ?, 0, 0, ?, NULL)");
        m_stock = prepare("UPDATE items SET current_stock_milli = current_stock_milli + ?, "
                          "updated_at = ? WHERE id = ? AND is_service = 0 AND deleted_at IS NULL "
                          "RETURNING uuid");
        m_movement =
            prepare("INSERT INTO stock_movements (created_at, updated_at, uuid, item_uuid, "
                    "base_quantity_milli, movement_type, source_invoice_uuid, reason, batch_uuid, "
                    "godown_uuid) VALUES (?, ?, ?, ?, ?, 'sale', ?, NULL, NULL, NULL)");
        m_readBack = prepare("SELECT * FROM invoices WHERE id = ?");
    }
    ~RawSave()
    {
        for (sqlite3_stmt *s : m_all)
            sqlite3_finalize(s);
    }
    RawSave(const RawSave &) = delete;
    RawSave &operator=(const RawSave &) = delete;

    void save(const Shop &shop, int n)
    {
        const std::int64_t now = nowUtcMillis();
        const QByteArray fy = QByteArrayLiteral("2025-26");
        bindText(m_fy, 1, fy);
        drain(m_fy);
        drain(m_profile);
        sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        bindText(m_counter, 1, fy);
        sqlite3_step(m_counter);
        const std::int64_t counter = sqlite3_column_int64(m_counter, 0);
        sqlite3_reset(m_counter);
        const QByteArray number =
            (QStringLiteral("INV2025-26/") + QString::number(counter).rightJustified(4, u'0'))
                .toUtf8();
        bindText(m_taken, 1, number);
        drain(m_taken);
        sqlite3_bind_int64(m_partyUuid, 1, shop.party);
        sqlite3_step(m_partyUuid);
        const QByteArray partyUuid = column(m_partyUuid);
        sqlite3_reset(m_partyUuid);

        const std::int64_t qty = 1000 + (n % 3) * 1000;
        std::int64_t taxable = 0;
        for (int j = 0; j < kLines; ++j)
            taxable += qty * (10000 + j) / 1000;
        const std::int64_t tax = taxable * 1800 / 10000;
        const QByteArray invoiceUuid = newUuidV7().toUtf8();
        sqlite3_bind_int64(m_header, 1, now);
        sqlite3_bind_int64(m_header, 2, now);
        bindText(m_header, 3, invoiceUuid);
        bindText(m_header, 4, number);
        sqlite3_bind_int64(m_header, 5, shop.party);
        bindText(m_header, 6, partyUuid);
        sqlite3_bind_int64(m_header, 7, kDate);
        sqlite3_bind_int64(m_header, 8, taxable);
        sqlite3_bind_int64(m_header, 9, tax / 2);
        sqlite3_bind_int64(m_header, 10, tax - tax / 2);
        sqlite3_bind_int64(m_header, 11, 0);
        sqlite3_bind_int64(m_header, 12, taxable + tax);
        drain(m_header);
        const std::int64_t invoiceId = sqlite3_last_insert_rowid(m_db);

        for (int j = 0; j < kLines; ++j) {
            const std::int64_t itemId = shop.items[static_cast<std::size_t>(j)];
            sqlite3_bind_int64(m_itemUuid, 1, itemId);
            sqlite3_step(m_itemUuid);
            const QByteArray itemUuid = column(m_itemUuid);
            sqlite3_reset(m_itemUuid);
            const std::int64_t lineTaxable = qty * (10000 + j) / 1000;
            const std::int64_t lineTax = lineTaxable * 1800 / 10000;
            const QByteArray description = QStringLiteral("Item %1").arg(j).toUtf8();
            sqlite3_bind_int64(m_line, 1, now);
            sqlite3_bind_int64(m_line, 2, now);
            bindText(m_line, 3, newUuidV7().toUtf8());
            sqlite3_bind_int64(m_line, 4, invoiceId);
            bindText(m_line, 5, invoiceUuid);
            sqlite3_bind_int64(m_line, 6, itemId);
            bindText(m_line, 7, itemUuid);
            bindText(m_line, 8, description);
            sqlite3_bind_int64(m_line, 9, qty);
            sqlite3_bind_int64(m_line, 10, qty);
            sqlite3_bind_int64(m_line, 11, 10000 + j);
            sqlite3_bind_int64(m_line, 12, lineTaxable);
            sqlite3_bind_int64(m_line, 13, lineTax / 2);
            sqlite3_bind_int64(m_line, 14, lineTax - lineTax / 2);
            sqlite3_bind_int64(m_line, 15, lineTaxable + lineTax);
            drain(m_line);

            sqlite3_bind_int64(m_stock, 1, -qty);
            sqlite3_bind_int64(m_stock, 2, now);
            sqlite3_bind_int64(m_stock, 3, itemId);
            sqlite3_step(m_stock);
            const QByteArray stockedUuid = column(m_stock);
            sqlite3_reset(m_stock);

            sqlite3_bind_int64(m_movement, 1, now);
            sqlite3_bind_int64(m_movement, 2, now);
            bindText(m_movement, 3, newUuidV7().toUtf8());
            bindText(m_movement, 4, stockedUuid);
            sqlite3_bind_int64(m_movement, 5, -qty);
            bindText(m_movement, 6, invoiceUuid);
            drain(m_movement);
        }
        sqlite3_bind_int64(m_readBack, 1, invoiceId);
        drain(m_readBack);
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
        m_all.push_back(statement);
        return statement;
    }
    static void bindText(sqlite3_stmt *s, int index, const QByteArray &text)
    {
        sqlite3_bind_text(s, index, text.constData(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    static QByteArray column(sqlite3_stmt *s)
    {
        return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)),
                          sqlite3_column_bytes(s, 0));
    }
    // Steps to the end, reading every column as the record readers do.
    static void drain(sqlite3_stmt *s)
    {
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(s); ++i)
                benchmark::DoNotOptimize(sqlite3_column_value(s, i));
        }
        sqlite3_reset(s);
    }

    sqlite3 *m_db;
    std::vector<sqlite3_stmt *> m_all;
    sqlite3_stmt *m_fy, *m_profile, *m_counter, *m_taken, *m_partyUuid, *m_header, *m_itemUuid,
        *m_line, *m_stock, *m_movement, *m_readBack;
};

void BM_Save1000Sales_RawSqlite(benchmark::State &state)
{
    Shop shop;
    double total = 0;
    for (auto _ : state) {
        const auto started = nowUtcMillis();
        bench::waitServingEvents(shop.db->run([&shop](Connection &c) {
            RawSave raw(c.handle());
            for (int n = 0; n < kInvoices; ++n)
                raw.save(shop, n);
        }));
        total += static_cast<double>(nowUtcMillis() - started);
    }
    record(state, "raw", total);
}
BENCHMARK(BM_Save1000Sales_RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

struct Rollback
{
};

// 5,000 numbers of the year already carried by synced invoices: the next one is 5001.
void BM_AllocateAfter5000SyncedNumbers(benchmark::State &state)
{
    Shop shop;
    bench::waitServingEvents(shop.db->run([](Connection &c) {
        c.execute(
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                "INSERT INTO invoices (created_at, updated_at, uuid, invoice_type, invoice_number, "
                "invoice_date) SELECT 0, 0, 'synced-' || i, 'sales', 'INV2025-26/' || "
                "printf('%04d', "
                "i), ? FROM n"),
            {kDate});
    }));
    QString number;
    double total = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        number = bench::waitServingEvents(shop.db->run([](Connection &c) {
            QString allocated;
            try {
                c.transaction([&] {
                    allocated = DocumentNumbering(c).allocateInvoiceNumber(kDate);
                    throw Rollback{}; // every round starts from the same counter
                });
            } catch (const Rollback &) {
            }
            return allocated;
        }));
        total +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
    }
    record(state, "allocate", total);
    if (number != QStringLiteral("INV2025-26/5001"))
        state.SkipWithError("wrong number");
}
BENCHMARK(BM_AllocateAfter5000SyncedNumbers)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    bench::runBenchmarks(argc, argv);
    if (g_millis.count("store") && g_millis.count("raw")) {
        std::printf("\n1,000 sales invoices of %d stocked lines, one transaction each:\n", kLines);
        std::printf("  store  %9.1f ms\n  raw    %9.1f ms\n  ratio  %9.2f (target <= 2)\n",
                    g_millis["store"], g_millis["raw"], g_millis["store"] / g_millis["raw"]);
    }
    if (g_millis.count("allocate")) {
        std::printf("Next invoice number with 5,000 of the year taken by synced invoices:\n");
        std::printf("  allocate %7.2f ms (target < 50)\n", g_millis["allocate"]);
    }
    return 0;
}
