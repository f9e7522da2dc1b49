// The invoice save against a raw sqlite3 program doing the same work on the same connection,
// and the number allocation when many numbers of the year arrived by sync. Prints the medians
// side by side at the end.
#include "company/company_profile_dao.h"
#include "database/app_database.h"
#include "database/change_set_writer.h"
#include "database/tables/all_tables.h"
#include "invoicing/document_numbering.h"
#include "invoicing/invoice_repository.h"
#include "items/item_repository.h"
#include "shared/clock.h"
#include "shared/financial_year.h"
#include "shared/ist_date.h"
#include "shared/uuid.h"
#include "sync/sync_local_writer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "bench_support.h"
#include "raw_rows.h"
#include "verdict.h"

using namespace tarsin;

namespace {

// The benchmark names and the printed texts say 1,000 in words, so they must change along with
// this.
constexpr int kInvoices = 1000;
// The serial number test in RawSave spells out ten placeholders, one for each line, so this count
// and that statement must change together.
constexpr int kLines = 10;

// A new shop in its own temporary folder, with a company, one customer and ten items, ready for
// use when the constructor returns.
struct Shop
{
    // Declared before the database because members are destroyed in reverse order: the database
    // goes first, and its folder is removed after it.
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db =
        std::make_unique<AppDatabase>([path = dir.path()] { return path; });
    std::vector<std::int64_t> items;
    std::int64_t party = 0;

    Shop()
    {
        // The constructor waits for the job, so capturing this is sound and the ids are set before
        // a benchmark reads them.
        bench::waitServingEvents(db->run([this](Connection &c) {
            CompanyProfileCompanion profile;
            profile.name = QStringLiteral("Bench Traders");
            profile.gstEnabled = true;
            // The company and the customer share a state, so a sale carries CGST and SGST and no
            // IGST. RawSave writes its bills as intrastate with zero IGST and depends on this.
            profile.stateCode = QStringLiteral("29");
            insert(c, profile);
            PartiesCompanion customer;
            customer.name = QStringLiteral("Asha");
            customer.stateCode = QStringLiteral("29");
            party = insert(c, customer);
            for (int i = 0; i < kLines; ++i) {
                ItemFields fields;
                fields.name = QStringLiteral("Item %1").arg(i);
                // A billion units in thousandths. A thousand bills take 1,999 units of an item, so
                // the stock does not run out during a run.
                fields.openingStockMilli = 1'000'000'000'000;
                items.push_back(ItemRepository::createItem(c, fields).id);
            }
        }));
    }
};

// A fixed day in the financial year 2025-26, which runs from April to March, so the bills share
// one counter and the expected number further down does not change with the clock.
const std::int64_t kDate = istMidnightMillis(2025, 6, 1);

// The bill depends on nothing but the shop and n. Quantities go round 1, 2 and 3 units: n = 0
// gives 1000, n = 2 gives 3000 and n = 3 gives 1000 again. RawSave::save() repeats the formulas
// for quantity and rate, so a change here must be made there too, or the comparison of the two
// bills fails.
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

// One iteration per repetition, so that every repetition saves into the same fresh shop.
void BM_Save1000Sales_Store(benchmark::State &state)
{
    // Built before the loop, so that creating the database and its items is not timed.
    Shop shop;
    const bench::CpuCounter cpu(state);
    for (auto _ : state) {
        // The thousand saves form one job on the worker, so the change of threads is paid once and
        // not for each bill.
        bench::wait(shop.db->run([&shop](Connection &c) {
            for (int n = 0; n < kInvoices; ++n)
                benchmark::DoNotOptimize(
                    InvoiceRepository::createInvoiceDocument(c, saleOf(shop, n)));
        }));
    }
}
BENCHMARK(BM_Save1000Sales_Store)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same saves with the sync change capture on: every row the save writes is noted for the
// push by the book's triggers.
void BM_Save1000Sales_StoreWithCapture(benchmark::State &state)
{
    Shop shop;
    // Capture is switched on before the timer starts. The timed part is the same as in
    // BM_Save1000Sales_Store, so the difference between the two figures is what the capture costs.
    bench::wait(shop.db->run([](Connection &c) { SyncLocalWriter(c).ensureChangeTracking(); }));
    const bench::CpuCounter cpu(state);
    for (auto _ : state) {
        bench::wait(shop.db->run([&shop](Connection &c) {
            for (int n = 0; n < kInvoices; ++n)
                benchmark::DoNotOptimize(
                    InvoiceRepository::createInvoiceDocument(c, saleOf(shop, n)));
        }));
    }
}
BENCHMARK(BM_Save1000Sales_StoreWithCapture)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same work with hand-prepared statements: the lock check, the profile, the test that no
// item needs serial numbers, then in one transaction the counter and its taken test, the
// party's uuid, the header, and per line the item's uuid, the line, the stock increment and
// the movement, then the row read back into a record. The tax is plain integer arithmetic at
// the one rate of the bill.
class RawSave
{
public:
    // Prepares each statement once, and save() then only binds, steps and resets them. The
    // connection is borrowed and must outlive this object.
    explicit RawSave(sqlite3 *db)
        : m_db(db)
    {
        m_fy = prepare("SELECT id FROM fy_closures WHERE fy_label = ? AND status = 'closed' AND "
                       "deleted_at IS NULL LIMIT 1");
        m_profile = prepare("SELECT invoice_prefix, state_code FROM company_profile WHERE "
                            "deleted_at IS NULL LIMIT 1");
        // Gives 1 for an item that needs serial numbers and 0 for others. A service or a deleted
        // item does not count, even when it is marked for tracking.
        m_serials = prepare("SELECT (track_serials = 1 AND is_service = 0 AND deleted_at IS "
                            "NULL) FROM items WHERE id IN (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // Creates the year's counter at 1 or raises it by one, and returns the new value in the
        // same statement: the first bill of a year gets 1, the next 2.
        m_counter = prepare("INSERT INTO document_counters (fy, doc_type, last_number) VALUES "
                            "(?, 'invoice', 1) ON CONFLICT(fy, doc_type) DO UPDATE SET "
                            "last_number = last_number + 1 RETURNING last_number");
        m_taken = prepare("SELECT 1 FROM invoices WHERE invoice_number = ? AND invoice_type = "
                          "'sales' AND deleted_at IS NULL LIMIT 1");
        m_partyUuid = prepare("SELECT uuid FROM parties WHERE id = ? LIMIT 1");
        // Values that are the same for each bill are written into the SQL. Bind indexes count the
        // question marks and not the columns: the place of supply is the tenth column but
        // parameter 8, because the type and the due date take no parameter.
        m_header = prepare(
            "INSERT INTO invoices (created_at, updated_at, uuid, invoice_type, invoice_number, "
            "party_id, party_uuid, invoice_date, due_date, place_of_supply_state_code, "
            "supplier_bill_number, supplier_bill_date, is_interstate, subtotal_paise, "
            "cgst_paise, sgst_paise, igst_paise, cess_paise, discount_paise, round_off_paise, "
            "total_paise, notes) VALUES (?, ?, ?, 'sales', ?, ?, ?, ?, NULL, ?, NULL, NULL, 0, "
            "?, ?, ?, 0, 0, 0, ?, ?, NULL)");
        m_itemUuid = prepare("SELECT uuid FROM items WHERE id = ? LIMIT 1");
        // The rate of 1800 is fixed here and again in the arithmetic of save(); the two must
        // agree. Fifteen values are bound.
        m_line = prepare(
            "INSERT INTO invoice_lines (created_at, updated_at, uuid, invoice_id, invoice_uuid, "
            "item_id, item_uuid, description, hsn_code, quantity_milli, unit, "
            "base_quantity_milli, rate_paise, discount_paise, tax_rate_bps, cess_rate_bps, "
            "price_is_inclusive, taxable_paise, cgst_paise, sgst_paise, igst_paise, cess_paise, "
            "line_total_paise, batch_uuid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, 'pcs', ?, ?, "
            "0, 1800, 0, 0, ?, ?, ?, 0, 0, ?, NULL)");
        // Adds a signed amount, so a sale passes a negative one. Returning the uuid spares the
        // movement another lookup.
        m_stock = prepare("UPDATE items SET current_stock_milli = current_stock_milli + ? WHERE "
                          "id = ? AND is_service = 0 AND deleted_at IS NULL RETURNING uuid");
        m_movement =
            prepare("INSERT INTO stock_movements (created_at, updated_at, uuid, item_uuid, "
                    "base_quantity_milli, movement_type, source_invoice_uuid, reason, batch_uuid, "
                    "godown_uuid) VALUES (?, ?, ?, ?, ?, 'sale', ?, NULL, NULL, NULL)");
        m_readBack = prepare("SELECT * FROM invoices WHERE id = ?");
    }
    ~RawSave()
    {
        // SQLite does not fully close a connection while it has unfinalized statements, so this
        // must run while the connection is still open.
        for (sqlite3_stmt *s : m_all)
            sqlite3_finalize(s);
    }
    RawSave(const RawSave &) = delete;
    RawSave &operator=(const RawSave &) = delete;

    // The saved invoice as read back; empty when a check refused the bill.
    std::optional<Invoice> save(const Shop &shop, int n)
    {
        const QString fyText = fyLabelForMillis(kDate);
        const QByteArray fy = fyText.toUtf8();
        // The closed year and the serial numbers are tested before the transaction begins, so a
        // refusal there has nothing to roll back.
        bindText(m_fy, 1, fy);
        if (exists(m_fy))
            return std::nullopt;
        // Both texts are copied out before the reset, which ends the life of the row's own memory.
        sqlite3_step(m_profile);
        const QString prefix = bench::raw::text(m_profile, 0);
        const QString stateCode = bench::raw::text(m_profile, 1);
        sqlite3_reset(m_profile);
        for (int j = 0; j < kLines; ++j)
            sqlite3_bind_int64(m_serials, j + 1, shop.items[static_cast<std::size_t>(j)]);
        bool needsSerials = false;
        // Reads all the rows and remembers whether one of them was set. The reset afterwards is
        // needed before the next bill can bind its items.
        while (sqlite3_step(m_serials) == SQLITE_ROW)
            needsSerials = needsSerials || sqlite3_column_int64(m_serials, 0) != 0;
        sqlite3_reset(m_serials);
        if (needsSerials)
            return std::nullopt;

        // One moment is used for the header, its lines and the stock movements.
        const std::int64_t now = nowUtcMillis();
        // Takes the write lock at the start, so no other writer can come between raising the
        // counter and inserting the bill.
        sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        bindText(m_counter, 1, fy);
        sqlite3_step(m_counter);
        const std::int64_t counter = sqlite3_column_int64(m_counter, 0);
        sqlite3_reset(m_counter);
        // Prefix, year, slash and the counter padded to four digits: 7 gives 2025-26/0007 after
        // the prefix. A longer counter keeps all its digits, so 12345 is not cut.
        const QByteArray number =
            (prefix + fyText + QLatin1Char('/') + QString::number(counter).rightJustified(4, u'0'))
                .toUtf8();
        bindText(m_taken, 1, number);
        // A number already in use refuses the bill, and the rollback also takes back the step of
        // the counter.
        if (exists(m_taken)) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            return std::nullopt;
        }
        sqlite3_bind_int64(m_partyUuid, 1, shop.party);
        sqlite3_step(m_partyUuid);
        const QByteArray partyUuid = column(m_partyUuid);
        sqlite3_reset(m_partyUuid);

        // Each head (CGST, SGST) half the rate on the line's taxable value, rounded to the paisa
        // on its own, the bill rounded to the rupee, as the bill's GST rules give them.
        const std::int64_t qty = 1000 + (n % 3) * 1000;
        struct Line
        {
            std::int64_t taxable, cgst, sgst;
        } lines[kLines];
        std::int64_t taxable = 0, cgst = 0, sgst = 0;
        for (int j = 0; j < kLines; ++j) {
            // Thousandths of a unit times paise, divided by 1000 with 500 added to round to the
            // nearest paisa. For n = 1 and j = 3: 2000 * 10003 is 20,006,000, which gives 20006.
            const std::int64_t amount = (qty * (10000 + j) + 500) / 1000;
            // Half of 1800 basis points is 1800 / 20000, and the added 10000 is half the divisor,
            // for rounding. An amount of 20006 gives 1800.54, rounded to 1801 for each head.
            const std::int64_t half = (amount * 1800 + 10000) / 20000;
            lines[j] = {amount, half, half};
            taxable += amount;
            cgst += lines[j].cgst;
            sgst += lines[j].sgst;
        }
        const std::int64_t unrounded = taxable + cgst + sgst;
        // Rounds to whole rupees, with 50 paise going up. The bill for n = 1 has 200090 taxable
        // and 18008 for each head, 236106 in all, so the total is 236100.
        const std::int64_t total = (unrounded + 50) / 100 * 100;
        // This uuid ties the header, its lines and the stock movements together, so it is made
        // once, before the inserts.
        const QByteArray invoiceUuid = newUuidV7().toUtf8();
        sqlite3_bind_int64(m_header, 1, now);
        sqlite3_bind_int64(m_header, 2, now);
        bindText(m_header, 3, invoiceUuid);
        bindText(m_header, 4, number);
        sqlite3_bind_int64(m_header, 5, shop.party);
        bindText(m_header, 6, partyUuid);
        sqlite3_bind_int64(m_header, 7, kDate);
        // The place of supply comes from the company's own state, which fits because the shop's
        // customer is in the same one.
        bindText(m_header, 8, stateCode.toUtf8());
        sqlite3_bind_int64(m_header, 9, taxable);
        sqlite3_bind_int64(m_header, 10, cgst);
        sqlite3_bind_int64(m_header, 11, sgst);
        // The round-off is signed, -6 for the bill with n = 1, so that subtotal, taxes and
        // round-off add up to the total.
        sqlite3_bind_int64(m_header, 12, total - unrounded);
        sqlite3_bind_int64(m_header, 13, total);
        sqlite3_step(m_header);
        sqlite3_reset(m_header);
        // Must be read before the line inserts below, each of which replaces the connection's last
        // row id.
        const std::int64_t invoiceId = sqlite3_last_insert_rowid(m_db);

        for (int j = 0; j < kLines; ++j) {
            const std::int64_t itemId = shop.items[static_cast<std::size_t>(j)];
            sqlite3_bind_int64(m_itemUuid, 1, itemId);
            sqlite3_step(m_itemUuid);
            const QByteArray itemUuid = column(m_itemUuid);
            sqlite3_reset(m_itemUuid);
            const Line &line = lines[j];
            const QByteArray description = QStringLiteral("Item %1").arg(j).toUtf8();
            sqlite3_bind_int64(m_line, 1, now);
            sqlite3_bind_int64(m_line, 2, now);
            bindText(m_line, 3, newUuidV7().toUtf8());
            sqlite3_bind_int64(m_line, 4, invoiceId);
            bindText(m_line, 5, invoiceUuid);
            sqlite3_bind_int64(m_line, 6, itemId);
            bindText(m_line, 7, itemUuid);
            bindText(m_line, 8, description);
            // The quantity is bound twice, as billed and in the base unit, because saleOf() makes
            // the two equal.
            sqlite3_bind_int64(m_line, 9, qty);
            sqlite3_bind_int64(m_line, 10, qty);
            sqlite3_bind_int64(m_line, 11, 10000 + j);
            sqlite3_bind_int64(m_line, 12, line.taxable);
            sqlite3_bind_int64(m_line, 13, line.cgst);
            sqlite3_bind_int64(m_line, 14, line.sgst);
            sqlite3_bind_int64(m_line, 15, line.taxable + line.cgst + line.sgst);
            sqlite3_step(m_line);
            sqlite3_reset(m_line);

            // The stock and the movement below take the same negative quantity, so the movement
            // records just what left the stock.
            sqlite3_bind_int64(m_stock, 1, -qty);
            sqlite3_bind_int64(m_stock, 2, itemId);
            sqlite3_step(m_stock);
            const QByteArray stockedUuid = column(m_stock);
            sqlite3_reset(m_stock);

            sqlite3_bind_int64(m_movement, 1, now);
            sqlite3_bind_int64(m_movement, 2, now);
            bindText(m_movement, 3, newUuidV7().toUtf8());
            bindText(m_movement, 4, stockedUuid);
            sqlite3_bind_int64(m_movement, 5, -qty);
            bindText(m_movement, 6, invoiceUuid);
            sqlite3_step(m_movement);
            sqlite3_reset(m_movement);
        }
        // Read before the commit: a connection sees its own uncommitted rows, and the reading
        // stays part of the transaction. The record is filled before the reset ends the row.
        sqlite3_bind_int64(m_readBack, 1, invoiceId);
        sqlite3_step(m_readBack);
        Invoice saved = bench::raw::invoice(m_readBack);
        sqlite3_reset(m_readBack);
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        return saved;
    }

private:
    // Adds each statement to m_all, which is what the destructor finalizes; one prepared elsewhere
    // would be left open.
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
        m_all.push_back(statement);
        return statement;
    }
    // SQLITE_TRANSIENT makes SQLite take its own copy, which lets callers pass temporaries such as
    // a fresh uuid's bytes that are gone before the step.
    static void bindText(sqlite3_stmt *s, int index, const QByteArray &text)
    {
        sqlite3_bind_text(s, index, text.constData(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    // Copies the first column of the current row, so the caller can reset the statement and still
    // use the value.
    static QByteArray column(sqlite3_stmt *s)
    {
        return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)),
                          sqlite3_column_bytes(s, 0));
    }
    // Resets at once because only the presence of a row matters; the statement is then ready for
    // the next bill.
    static bool exists(sqlite3_stmt *s)
    {
        const bool found = sqlite3_step(s) == SQLITE_ROW;
        sqlite3_reset(s);
        return found;
    }

    sqlite3 *m_db;
    std::vector<sqlite3_stmt *> m_all;
    // Plain pointers into the set that m_all owns, so these are not finalized one by one.
    sqlite3_stmt *m_fy, *m_profile, *m_serials, *m_counter, *m_taken, *m_partyUuid, *m_header,
        *m_itemUuid, *m_line, *m_stock, *m_movement, *m_readBack;
};

void BM_Save1000Sales_RawSqlite(benchmark::State &state)
{
    Shop shop;
    // One bill saved both ways must come out the same, numbers, keys and times aside.
    const bool same = bench::wait(shop.db->run([&shop](Connection &c) {
        // Both bills use n = 1 and the same shop, so they should differ only in what the loop
        // below clears: keys, number and times. The check is done before the timer starts.
        Invoice ours = InvoiceRepository::createInvoiceDocument(c, saleOf(shop, 1));
        std::optional<Invoice> raw = RawSave(c.handle()).save(shop, 1);
        if (!raw)
            return false;
        for (Invoice *invoice : {&ours, &*raw}) {
            invoice->id = 0;
            invoice->uuid.clear();
            invoice->invoiceNumber.clear();
            invoice->createdAt = invoice->updatedAt = 0;
        }
        return ours == *raw;
    }));
    if (!same) {
        state.SkipWithError("the raw save writes another bill");
        return;
    }
    bool saved = true;
    const bench::CpuCounter cpu(state);
    for (auto _ : state) {
        saved = bench::wait(shop.db->run([&shop](Connection &c) {
            // Prepared inside the timed job, so the raw figure includes preparing the statements,
            // once for the thousand bills.
            RawSave raw(c.handle());
            // In the loop save() stands to the left of the &&, so it still runs after an earlier
            // refusal and the amount of work does not shrink.
            bool all = true;
            for (int n = 0; n < kInvoices; ++n)
                all = raw.save(shop, n).has_value() && all;
            return all;
        }));
    }
    if (!saved)
        state.SkipWithError("the raw save refused a bill");
}
BENCHMARK(BM_Save1000Sales_RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(1);

// Thrown to leave a transaction without committing it. Having a type of its own lets the handler
// catch this alone, while a real error still gets through.
struct Rollback
{
};

// 5,000 numbers of the year already carried by synced invoices: the next one is 5001.
void BM_AllocateAfter5000SyncedNumbers(benchmark::State &state)
{
    Shop shop;
    // The recursive query counts from 1 to 5000 and writes the numbers 0001 to 5000 straight into
    // invoices. The statement does not touch document_counters, so the allocation meets numbers
    // that the counter has not given out.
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
    for (auto _ : state) {
        // The number is kept in a variable outside the transaction, so it survives the exception.
        // The handler is inside the job, so the job ends normally and returns it.
        number = bench::wait(shop.db->run([](Connection &c) {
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
    }
    // Looks at the last round only; as the rounds start from the same state, it stands for the
    // others.
    if (number != QStringLiteral("INV2025-26/5001"))
        state.SkipWithError("wrong number");
}
// The calling thread only waits while the worker allocates, so wall time is the figure that shows
// the cost.
BENCHMARK(BM_AllocateAfter5000SyncedNumbers)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Keeps the results after the run, so that the ratios between benchmarks can be worked out
    // below.
    bench::RecordingReporter reporter;
    bench::runBenchmarks(argc, argv, &reporter);

    const char *storeName = "BM_Save1000Sales_Store";
    const char *rawName = "BM_Save1000Sales_RawSqlite";
    const double store = reporter.seconds(storeName) * 1e3;
    const double raw = reporter.seconds(rawName) * 1e3;
    const double allocate = reporter.seconds("BM_AllocateAfter5000SyncedNumbers") * 1e3;
    // Needs both medians above zero, which also keeps the ratio's divisor from being zero. With
    // 300 ms for the store and 200 ms for the raw save, the ratio is 1.50.
    if (store > 0 && raw > 0) {
        std::printf("\n1,000 sales invoices of %d stocked lines, one transaction each:\n", kLines);
        std::printf("  store  %9.1f ms (cpu %.1f ms)\n  raw    %9.1f ms (cpu %.1f ms)\n  ratio  "
                    "%9.2f (target <= 2)\n",
                    store, reporter.counter(storeName, "cpuMs"), raw,
                    reporter.counter(rawName, "cpuMs"), store / raw);
    }
    const double captured = reporter.seconds("BM_Save1000Sales_StoreWithCapture") * 1e3;
    if (store > 0 && captured > 0) {
        const double capturedCpu = reporter.counter("BM_Save1000Sales_StoreWithCapture", "cpuMs");
        const double storeCpu = reporter.counter(storeName, "cpuMs");
        std::printf("The same saves with the sync change capture on:\n");
        // The verdict follows wall time; the CPU ratio is printed beside it and shows as 0.000
        // when the store has no CPU figure. A ratio of exactly 1.10 counts as met.
        std::printf("  capture %8.1f ms (cpu %.1f ms)  ratio to store %.3f (cpu %.3f, target <= "
                    "1.10) %s\n",
                    captured, capturedCpu, captured / store,
                    storeCpu > 0 ? capturedCpu / storeCpu : 0.0,
                    captured / store <= 1.10 ? "met" : "MISSED");
    }
    if (allocate > 0) {
        std::printf("Next invoice number with 5,000 of the year taken by synced invoices:\n");
        std::printf("  allocate %7.2f ms (target < 50)\n", allocate);
    }
    // The same medians once more as a table, under the same conditions as the texts above, so a
    // figure without a result is left out here too.
    bench::printFigureHeading("medians, ms");
    if (store > 0 && raw > 0)
        bench::printRatio("1,000 sales saved beside raw sqlite3", store, raw, 2);
    if (store > 0 && captured > 0)
        bench::printRatio("the same with the change capture on, beside off", captured, store, 1.1);
    if (allocate > 0)
        bench::printFigure("next number after 5,000 synced ones", allocate, 0, 50);
    return 0;
}
