// Waits for "go <folder>" on its input, opens that shop's database, sets up what the shop
// still lacks, then writes through the program's own repositories until it is killed: the four
// bill kinds, deletes, restores, purchase edits, pre-sale documents and their conversion,
// invoice payments, advances and cheques, payment purges, items, parties and recurring
// templates deleted and restored through the recycle bin, and item photos replaced and removed.
// Before each write it prints "try <op>
// ...", after it what was committed; a refused write prints "refused <op> ...". The crash test
// reads the lines.
#include "company/company_profile_dao.h"
#include "company/company_repository.h"
#include "database/app_database.h"
#include "database/database_error.h"
#include "database/table_ops.h"
#include "invoicing/documents_repository.h"
#include "invoicing/invoice_repository.h"
#include "invoicing/invoices_dao.h"
#include "invoicing/recurring_repository.h"
#include "items/item_image_store.h"
#include "items/item_repository.h"
#include "items/items_dao.h"
#include "money/money_accounts_dao.h"
#include "money/payment_repository.h"
#include "parties/party_repository.h"
#include "safety/backup_service.h"
#include "safety/fy_lock_guard.h"
#include "shared/app_support_directory.h"
#include "shared/clock.h"
#include "shared/ist_date.h"
#include "shared/user_facing_error.h"
#include "yearend/recycle_bin_service.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QSet>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

using namespace tarsin;

namespace {

// Keeps the event loop running until the future is finished, then returns its value. An exception
// stored in the future is thrown again here, in the caller, which is what lets the operations
// below catch UserFacingError around a wait().
template <class T> T wait(QFuture<T> future)
{
    // Events are handled in short turns instead of blocking, so that work which finishes through
    // this thread's event loop can complete.
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    // A void future has no result to fetch. Calling waitForFinished() on one that is already
    // finished does not block, but it still throws a stored exception.
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

void report(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    // Output to a pipe is buffered in full, and a killed process loses what its buffer holds.
    // Without the flush a "try" line could vanish although its write had begun, or a result line
    // although its write had committed.
    std::fflush(stdout);
}

QString number(std::int64_t value)
{
    return QString::number(value);
}

// One item that setUp() makes sure the shop has, found again by its name. Quantities are in
// thousandths of a unit, so an opening of 1'000'000'000 is a million units, and one serial number
// stands for 1000.
struct WantedItem
{
    const char *name;
    std::int64_t openingMilli;
    bool isService;
    bool trackBatches;
    bool trackSerials;
};

// Serial-tracked stock starts at 0 so that it always equals the units in stock.
constexpr std::array<WantedItem, 6> kItems = {{
    {"Goods 0", 1'000'000'000, false, false, false},
    {"Goods 1", 1'000'000'000, false, false, false},
    {"Goods 2", 1'000'000'000, false, false, false},
    {"Service", 0, true, false, false},
    {"Batched", 0, false, true, false},
    {"Serialised", 0, false, false, true},
}};

struct WantedParty
{
    const char *name;
    const char *type;
    const char *stateCode;
};

// The order matters: billFor() takes the first two for sales and sales returns and the third for
// purchases and purchase returns. Customer A and Vendor C have the state code that setUp() gives
// the shop itself, Customer B another one, so sales are written with both equal and differing
// states.
constexpr std::array<WantedParty, 3> kParties = {{
    {"Customer A", "customer", "29"},
    {"Customer B", "customer", "27"},
    {"Vendor C", "supplier", "29"},
}};

// In hundredths of a percent: 500 is 5 % and 2800 is 28 %.
constexpr std::array<std::int64_t, 5> kTaxRates = {0, 500, 1200, 1800, 2800};

// The kinds of step a writer can take. A new value needs an entry in kOps, or it is never drawn,
// and a case in Writer::step().
enum class Op {
    Sale,
    Purchase,
    CreditNote,
    DebitNote,
    Delete,
    Restore,
    EditPurchase,
    Document,
    Convert,
    Pay,
    Advance,
    Settle,
    Cheque,
    PurgePayment,
    BinTrip,
    BackUp,
    Photo,
};

// The weight is a share of the sum of all weights, not a percentage.
struct Weighted
{
    Op op;
    quint32 weight;
};

// The weights add up to 125, so a sale is drawn in 20 of 125 steps, or 16 %, and a cheque in 3 of
// 125.
constexpr std::array<Weighted, 17> kOps = {{
    {Op::Sale, 20},
    {Op::Purchase, 12},
    {Op::CreditNote, 6},
    {Op::DebitNote, 6},
    {Op::Delete, 8},
    {Op::Restore, 6},
    {Op::EditPurchase, 7},
    {Op::Document, 8},
    {Op::Convert, 6},
    {Op::Pay, 10},
    {Op::Advance, 4},
    {Op::Settle, 4},
    {Op::Cheque, 3},
    {Op::PurgePayment, 3},
    {Op::BinTrip, 6},
    {Op::BackUp, 4},
    {Op::Photo, 12},
}};

// Performs one random operation per step() on one shop. It remembers only the ids of the set-up
// items and parties; bills, documents and payments are looked up in the file before each
// operation, so a writer carries on with whatever earlier ones left. Its own draws follow the
// seed, while a few queries use SQLite's RANDOM() and do not.
class Writer final
{
public:
    Writer(AppDatabase &db, quint32 seed)
        : m_db(db)
        , m_random(seed)
        , m_seed(seed)
        , m_invoices(db)
        , m_documents(db)
        , m_payments(db)
    {
    }

    // Must finish before the first step(): the operations look up items and parties with at(),
    // which throws for a name that is not in the maps.
    void setUp();
    void step();
    // "Back up now" goes to this folder, a second one beside the shop as a USB stick is.
    void setBackupFolder(QString shop, QString folder)
    {
        m_shopFolder = std::move(shop);
        // While this is empty, backUp() returns without doing or printing anything.
        m_backupFolder = std::move(folder);
    }

private:
    // Runs f on the database connection and waits for what it returns. In spite of the name it is
    // not limited to queries: restoreBill() passes a write through it.
    template <class F> auto read(F &&f) { return wait(m_db.run(std::forward<F>(f))); }
    std::optional<std::int64_t> pickId(const QString &sql);
    // The bound itself is excluded, so below(4) gives 0 to 3 and below(4) == 0 holds about one
    // time in four.
    quint32 below(quint32 bound) { return m_random.bounded(bound); }
    // Midnight of a day 0 to 399 days after the first one, so the last is 5 July 2026. Indian time
    // has no clock changes, so adding whole days stays on midnight. The factor is widened first
    // because 399 days in milliseconds do not fit in 32 bits.
    std::int64_t randomDate() { return m_firstDay + std::int64_t{below(400)} * 86'400'000; }

    BillInput billFor(InvoiceKind kind);
    std::vector<InvoiceLineDraft> linesFor(InvoiceKind kind);
    bool addSerials(InvoiceLineDraft &line, InvoiceKind kind, QSet<QString> &picked);
    void reportBill(const Invoice &saved);

    // Each operation prints its "try" line only after its input is ready. One that needs an
    // existing row and finds none returns without a line, and the main loop simply draws again.
    void sale();
    void purchase();
    void creditNote();
    void debitNote();
    void deleteBill();
    void restoreBill();
    void editPurchase();
    void document();
    void convert();
    void pay();
    void advance();
    void settle();
    void cheque();
    void purgePayment();
    void binTrip();
    void backUp();
    void photo();

    AppDatabase &m_db;
    QString m_shopFolder;
    QString m_backupFolder;
    QRandomGenerator m_random;
    quint32 m_seed;
    InvoiceRepository m_invoices;
    DocumentsRepository m_documents;
    PaymentRepository m_payments;
    // Live items by name, as setUp() found or made them. The ids of the kItems entries stay valid
    // for the whole run, because binTrip() deletes only rows whose name starts with "Spare ".
    std::map<QString, std::int64_t> m_itemIds;
    std::map<QString, std::int64_t> m_partyIds;
    // New serial numbers are unique to this writer: the rows before it, its seed, a count.
    std::int64_t m_serialBase = 0;
    // Shared by serial numbers and the names of spare rows in binTrip(), so either series may have
    // gaps.
    int m_serialCount = 0;
    // Dates over two financial years, so both years' counters see use.
    const std::int64_t m_firstDay = istMidnightMillis(2025, 6, 1);
};

// Looks up what earlier writers committed and adds only the rest. In a new shop that makes ten
// writes: the profile, six items and three parties. In a complete shop it makes none and prints
// nothing.
void Writer::setUp()
{
    // Deleted rows count too. Even a later writer with the same seed gets another prefix once
    // serial rows were added.
    m_serialBase = read([](Connection &c) {
        return std::get<std::int64_t>(
            c.queryValue(QStringLiteral("SELECT COUNT(*) FROM item_serials")));
    });
    // Each piece is its own commit, so what a kill leaves out the next writer adds.
    const bool hasProfile =
        read([](Connection &c) { return CompanyProfileDao(c).getCompanyProfile().has_value(); });
    if (!hasProfile) {
        report(QStringLiteral("try profile"));
        // The temporary repository lives until the end of the full expression, so it is still
        // there while wait() runs. Storing the future and waiting in a later statement would
        // destroy the repository first.
        const std::int64_t id = wait(CompanyRepository(m_db).createCompanyProfile(
            QStringLiteral("Crash Traders"), QString(), true, QStringLiteral("29"), QString(),
            QString(), QString(), QStringLiteral("INV"), QStringLiteral("A4")));
        report(QStringLiteral("profile ") + number(id));
    }

    // Maps names to ids for one table. If two rows share a name, emplace() keeps the first one
    // returned.
    const auto idsByName = [this](const QString &sql) {
        return read([sql](Connection &c) {
            std::map<QString, std::int64_t> ids;
            for (const SqlRow &row : c.query(sql))
                ids.emplace(row.text(u"name"), row.intValue(u"id"));
            return ids;
        });
    };
    // A deleted item counts as lacking, so the loop below would create it anew under the same
    // name.
    m_itemIds = idsByName(QStringLiteral("SELECT id, name FROM items WHERE deleted_at IS NULL"));
    ItemRepository items(m_db);
    for (const WantedItem &wanted : kItems) {
        const QString name = QLatin1StringView(wanted.name);
        // This check makes the set-up resumable: after a kill that left three of the items, the
        // next writer skips those and creates the other three.
        if (m_itemIds.count(name))
            continue;
        ItemFields fields;
        fields.name = name;
        fields.openingStockMilli = wanted.openingMilli;
        fields.isService = wanted.isService;
        fields.trackBatches = wanted.trackBatches;
        fields.trackSerials = wanted.trackSerials;
        fields.taxRateBps = 1800;
        report(QStringLiteral("try item"));
        const Item item = wait(items.createItem(fields));
        m_itemIds[name] = item.id;
        report(QStringLiteral("item ") + number(item.id));
    }

    // Parties follow the same rule as items: found by name among the live rows, created and
    // reported one at a time when absent.
    m_partyIds = idsByName(QStringLiteral("SELECT id, name FROM parties WHERE deleted_at IS NULL"));
    PartyRepository parties(m_db);
    for (const WantedParty &wanted : kParties) {
        const QString name = QLatin1StringView(wanted.name);
        if (m_partyIds.count(name))
            continue;
        PartyInput input;
        input.name = name;
        input.type = QLatin1StringView(wanted.type);
        input.stateCode = QString::fromLatin1(wanted.stateCode);
        report(QStringLiteral("try party"));
        const Party party = wait(parties.createParty(input));
        m_partyIds[name] = party.id;
        report(QStringLiteral("party ") + number(party.id));
    }
}

// Draws one operation by weight and runs it. With a roll of 25, Sale takes the first 20, which
// leaves 5; that is below Purchase's 12, so a purchase is made.
void Writer::step()
{
    // Summed at each call, so the weights in kOps can change without any total to keep in step.
    quint32 total = 0;
    for (const Weighted &entry : kOps)
        total += entry.weight;
    quint32 roll = below(total);
    // Only a starting value: the roll is below the total, so the loop always finds an entry.
    Op op = Op::Sale;
    for (const Weighted &entry : kOps) {
        if (roll < entry.weight) {
            op = entry.op;
            break;
        }
        // What remains is the roll's position counted from the start of the next entry.
        roll -= entry.weight;
    }
    // There is no default case, so a compiler that checks switches over enums can warn when a new
    // Op has no case.
    switch (op) {
    case Op::Sale:
        return sale();
    case Op::Purchase:
        return purchase();
    case Op::CreditNote:
        return creditNote();
    case Op::DebitNote:
        return debitNote();
    case Op::Delete:
        return deleteBill();
    case Op::Restore:
        return restoreBill();
    case Op::EditPurchase:
        return editPurchase();
    case Op::Document:
        return document();
    case Op::Convert:
        return convert();
    case Op::Pay:
        return pay();
    case Op::Advance:
        return advance();
    case Op::Settle:
        return settle();
    case Op::Cheque:
        return cheque();
    case Op::PurgePayment:
        return purgePayment();
    case Op::BinTrip:
        return binTrip();
    case Op::BackUp:
        return backUp();
    case Op::Photo:
        return photo();
    }
}

// A backup beside the writes: a kill in it must leave the shop and the folder's earlier
// archives whole, and the next backup there sweeps what it left.
void Writer::backUp()
{
    if (m_backupFolder.isEmpty())
        return;
    report(QStringLiteral("try backup"));
    // Built on the same AppDatabase as the other operations, so the backup is taken while this
    // writer has the shop open.
    BackupService service(m_db, m_shopFolder);
    QDir().mkpath(m_backupFolder);
    // Caught inside a task: QCoro::waitFor does not hand a task's exception on.
    const auto attempt = [](BackupService &backups,
                            QString folder) -> QCoro::Task<std::optional<QString>> {
        try {
            co_return co_await backups.takeManualBackup(std::move(folder), nowUtcMillis());
        } catch (const std::exception &) {
            co_return std::nullopt;
        }
    };
    // The task holds its own copy of the folder but only a reference to the service, which must
    // therefore outlive it. It does, because waitFor() returns only once the task is done.
    const std::optional<QString> made = QCoro::waitFor(attempt(service, m_backupFolder));
    // A backup that throws is reported as refused and the writer goes on. Only the file name is
    // printed, not the path.
    report(made ? QStringLiteral("backup ") + QFileInfo(*made).fileName()
                : QStringLiteral("refused backup"));
}

// Picks one row of the query at random; the query must return a column named id. All ids are
// fetched and the choice is made with the seeded generator, not in SQL. Without rows it returns
// nullopt, and callers then skip their operation.
std::optional<std::int64_t> Writer::pickId(const QString &sql)
{
    const std::vector<std::int64_t> ids = read([sql](Connection &c) {
        std::vector<std::int64_t> found;
        for (const SqlRow &row : c.query(sql))
            found.push_back(row.intValue(u"id"));
        return found;
    });
    if (ids.empty())
        return std::nullopt;
    return ids[below(static_cast<quint32>(ids.size()))];
}

// Builds a random bill of one to five lines and up to two charges. It reads the database for
// batches and serial numbers, so callers build the bill before they print the "try" line.
BillInput Writer::billFor(InvoiceKind kind)
{
    BillInput bill;
    bill.date = randomDate();
    const bool buys = kind == InvoiceKind::Purchase || kind == InvoiceKind::PurchaseReturn;
    // 0 leaves the bill without a party, about one in three. For sales and sales returns 1 and 2
    // select Customer A or B; for purchases and purchase returns both mean Vendor C.
    const quint32 who = below(3);
    if (who > 0) {
        const WantedParty &party = buys ? kParties[2] : kParties[who - 1];
        bill.partyId = m_partyIds.at(QLatin1StringView(party.name));
        bill.partyStateCode = QString::fromLatin1(party.stateCode);
    }
    bill.lines = linesFor(kind);
    // Gives none, one or two charges. Only the second has its flag set, so a bill with two holds
    // both forms.
    const quint32 charges = below(3);
    for (quint32 i = 0; i < charges; ++i)
        bill.charges.push_back({QStringLiteral("Freight"), 5000, 1800, i == 1, std::nullopt});
    return bill;
}

// Makes the lines of one bill. The set of picked serial numbers spans all of them, so that no two
// lines of the bill take the same one.
std::vector<InvoiceLineDraft> Writer::linesFor(InvoiceKind kind)
{
    std::vector<InvoiceLineDraft> lines;
    QSet<QString> picked;
    const int count = 1 + static_cast<int>(below(5));
    for (int i = 0; i < count; ++i) {
        InvoiceLineDraft line;
        line.description = QStringLiteral("Line %1").arg(i);
        // One to four whole units at a rate of 100 to 500,000 paise, in whole rupees. A
        // serial-tracked line has its quantity replaced in addSerials().
        line.quantityMilli = 1000 * (1 + below(4));
        line.ratePaise = 100 * (1 + below(5000));
        line.taxRateBps = kTaxRates[below(kTaxRates.size())];
        line.priceIsInclusive = below(4) == 0;
        // Out of ten: one line without an item, one service, one batched, one serial-tracked and
        // six goods. A serial-tracked draw that finds no number becomes goods as well.
        const quint32 choice = below(10);
        if (choice == 0) {
            // a line typed without an item
        } else if (choice == 1) {
            line.itemId = m_itemIds.at(QStringLiteral("Service"));
        } else if (choice == 2) {
            const std::int64_t item = m_itemIds.at(QStringLiteral("Batched"));
            line.itemId = item;
            // A purchase names its batch by number, one of B1 to B3, so the same numbers come back
            // in many bills. The other kinds refer to an existing live batch by its uuid, and
            // while there is none the line goes without a batch.
            if (kind == InvoiceKind::Purchase) {
                line.batch = LineBatchSelection{
                    std::nullopt, QStringLiteral("B%1").arg(1 + below(3)), std::nullopt};
            } else if (const auto batch = read([item](Connection &c) {
                           return c.queryOne(
                               QStringLiteral("SELECT uuid FROM item_batches WHERE deleted_at IS "
                                              "NULL AND item_id = ? ORDER BY RANDOM() LIMIT 1"),
                               {item});
                       })) {
                line.batch = LineBatchSelection{batch->text(u"uuid"), std::nullopt, std::nullopt};
            }
        } else if (choice == 3 && addSerials(line, kind, picked)) {
            line.itemId = m_itemIds.at(QStringLiteral("Serialised"));
        } else {
            // Reached for draws 4 to 9, and for 3 when addSerials() returned false. It returns
            // false before it changes the line, so the random quantity still holds.
            line.itemId = m_itemIds.at(QStringLiteral("Goods %1").arg(below(3)));
        }
        // Set after the branches because addSerials() may have changed the quantity.
        line.baseQuantityMilli = line.quantityMilli;
        lines.push_back(line);
    }
    return lines;
}

// Fills the line's units and serial numbers; false when the kind has no serial to pick.
bool Writer::addSerials(InvoiceLineDraft &line, InvoiceKind kind, QSet<QString> &picked)
{
    const int wanted = 1 + static_cast<int>(below(2));
    LineSerialSelection selection;
    if (kind == InvoiceKind::Purchase) {
        for (int i = 0; i < wanted; ++i) {
            // Now and then a number of a deleted purchase, whose restore must then fail whole.
            const std::optional<QString> reused =
                below(8) != 0 ? std::nullopt : read([](Connection &c) -> std::optional<QString> {
                    // The number must have no live row for the same item, or this purchase itself
                    // would be refused. The query can return the same number twice in one bill, so
                    // the caller also checks it against those already picked.
                    const auto row = c.queryOne(QStringLiteral(
                        "SELECT serial_no FROM item_serials s WHERE deleted_at IS NOT NULL AND "
                        "NOT EXISTS (SELECT 1 FROM item_serials t WHERE t.item_id = s.item_id "
                        "AND t.serial_no = s.serial_no AND t.deleted_at IS NULL) LIMIT 1"));
                    return row ? std::optional(row->text(u"serial_no")) : std::nullopt;
                });
            // Bill-wide: one number on two lines of a bill is refused by the store.
            const QString serial = reused && !picked.contains(*reused)
                                       ? *reused
                                       : QStringLiteral("S%1-%2-%3")
                                             .arg(m_serialBase)
                                             .arg(m_seed, 8, 16, QLatin1Char('0'))
                                             .arg(++m_serialCount);
            // A new number from seed 42, in a shop that held 7 serial rows when the writer
            // started, reads S7-0000002a-1, then S7-0000002a-2.
            selection.serialNumbers.append(serial);
            picked.insert(serial);
        }
    } else {
        // A sales return takes back units that were sold; a sale or a purchase return can only
        // hand out units in stock.
        const QString status =
            kind == InvoiceKind::SalesReturn ? QStringLiteral("sold") : QStringLiteral("in_stock");
        const QStringList available = read([status](Connection &c) {
            QStringList uuids;
            for (const SqlRow &row : c.query(
                     QStringLiteral("SELECT s.uuid FROM item_serials s JOIN items i ON i.id = "
                                    "s.item_id WHERE i.name = 'Serialised' AND s.status = ? AND "
                                    "s.deleted_at IS NULL ORDER BY s.id"),
                     {status}))
                uuids.append(row.text(u"uuid"));
            return uuids;
        });
        // Each free unit is taken with a chance of one in two, so the picks are not always the
        // oldest. The line may end up with fewer units than wanted, or with none: a single unit in
        // stock is passed over half the time.
        for (const QString &uuid : available) {
            if (selection.pickedUuids.size() == wanted)
                break;
            if (!picked.contains(uuid) && below(2) == 0) {
                selection.pickedUuids.append(uuid);
                picked.insert(uuid);
            }
        }
        if (selection.pickedUuids.isEmpty())
            return false;
    }
    // Only one of the two lists is filled, depending on the kind, so the larger size is the number
    // of units. Two serial numbers give a quantity of 2000.
    line.quantityMilli =
        1000 * std::max(selection.serialNumbers.size(), selection.pickedUuids.size());
    line.serials = selection;
    return true;
}

// Prints id, type, number and total as the repository returned them. The total is worked out
// there, and a sale's input carries no number at all.
void Writer::reportBill(const Invoice &saved)
{
    report(QStringLiteral("bill %1 %2 %3 %4")
               .arg(saved.id)
               .arg(saved.invoiceType, saved.invoiceNumber)
               .arg(saved.totalPaise));
}

void Writer::sale()
{
    BillInput bill = billFor(InvoiceKind::Sale);
    report(QStringLiteral("try bill sales"));
    // Nothing is caught here, as a plain sale should not be refused. An exception would leave
    // main() and end the process, and the test fails when a writer stops by itself.
    reportBill(wait(m_invoices.createSale(std::move(bill), std::nullopt, below(3) == 0)));
}

void Writer::purchase()
{
    BillInput bill = billFor(InvoiceKind::Purchase);
    report(QStringLiteral("try bill purchase"));
    // A serial number still in stock elsewhere is refused by the store: a refusal, no crash.
    try {
        // One purchase in four goes through the general document call and is marked as paid in
        // cash; the others go through createPurchase() with a supplier's bill number.
        if (below(4) == 0) {
            InvoiceDocumentInput input;
            input.bill = std::move(bill);
            input.invoiceType = QStringLiteral("purchase");
            input.kind = InvoiceKind::Purchase;
            input.cashPaid = true;
            reportBill(wait(m_invoices.createInvoiceDocument(std::move(input))));
            return;
        }
        // Copied first because the order in which arguments are evaluated is not fixed: bill could
        // already be moved from when its date is read.
        const std::int64_t date = bill.date;
        reportBill(wait(m_invoices.createPurchase(std::move(bill),
                                                  QStringLiteral("SB-%1").arg(below(1000)), date)));
    } catch (const UserFacingError &) {
        // Closes the "try" line. Without it the test would go on treating this purchase as in
        // doubt.
        report(QStringLiteral("refused bill purchase"));
    }
}

void Writer::creditNote()
{
    BillInput bill = billFor(InvoiceKind::SalesReturn);
    const QString against = read([](Connection &c) {
        // Deleted sales are not excluded, and in a shop without sales the reference stays empty.
        // The lines of the credit note are random and do not follow those of the named sale.
        const auto row = c.queryOne(QStringLiteral(
            "SELECT invoice_number FROM invoices WHERE invoice_type = 'sales' ORDER BY RANDOM() "
            "LIMIT 1"));
        return row ? row->text(u"invoice_number") : QString();
    });
    report(QStringLiteral("try bill sales_return"));
    reportBill(wait(m_invoices.createSalesReturn(std::move(bill), against)));
}

void Writer::debitNote()
{
    BillInput bill = billFor(InvoiceKind::PurchaseReturn);
    report(QStringLiteral("try bill purchase_return"));
    // The supplier's number is fixed. purchase() draws its numbers from SB-0 to SB-999, so a
    // purchase with this one may or may not exist.
    reportBill(wait(m_invoices.createPurchaseReturn(std::move(bill), QStringLiteral("SB-1"))));
}

void Writer::deleteBill()
{
    // Bills of every type qualify, those made by convert() included.
    const auto id = pickId(QStringLiteral("SELECT id FROM invoices i WHERE deleted_at IS NULL"));
    if (!id)
        return;
    report(QStringLiteral("try delete ") + number(*id));
    try {
        // A refusal can come as false or as a UserFacingError; both end in the same "refused
        // delete" line.
        const bool deleted = wait(m_invoices.deleteInvoice(*id));
        report((deleted ? QStringLiteral("delete ") : QStringLiteral("refused delete ")) +
               number(*id));
    } catch (const UserFacingError &) {
        report(QStringLiteral("refused delete ") + number(*id));
    }
}

void Writer::restoreBill()
{
    const auto id =
        pickId(QStringLiteral("SELECT id FROM invoices i WHERE deleted_at IS NOT NULL"));
    if (!id)
        return;
    report(QStringLiteral("try restore ") + number(*id));
    // As the recycle bin does: the year lock first, then the restore in its transaction.
    const auto restore = [id = *id](Connection &c) {
        // Used without a check because pickId() has just found this row deleted, and the test lets
        // only one writer at a time work in a shop.
        const auto invoice = fetchHidden<InvoicesTable>(c, id);
        FyLockGuard::assertDateOpen(c, invoice->invoiceDate);
        return InvoicesDao(c).restoreInvoiceInTransaction(id).outcome;
    };
    try {
        // Any outcome other than Restored counts as a refusal.
        const bool restored = read(restore) == InvoiceRestoreOutcome::Restored;
        report((restored ? QStringLiteral("restore ") : QStringLiteral("refused restore ")) +
               number(*id));
    } catch (const UserFacingError &) {
        report(QStringLiteral("refused restore ") + number(*id));
    } catch (const DatabaseError &) {
        // A serial number entered again since the delete: the restore fails as a whole.
        report(QStringLiteral("refused restore ") + number(*id));
    }
}

void Writer::editPurchase()
{
    const auto id = pickId(QStringLiteral(
        "SELECT id FROM invoices WHERE deleted_at IS NULL AND invoice_type = 'purchase'"));
    if (!id)
        return;
    // The edit replaces the purchase with a wholly new random bill, so its party, date, lines and
    // charges may all change at once.
    BillInput bill = billFor(InvoiceKind::Purchase);
    if (below(3) == 0) {
        // Saved again with the serial numbers it already has.
        const QStringList own = read([id = *id](Connection &c) {
            QStringList numbers;
            // Only units that this purchase brought in and that are still live, found through the
            // purchase's uuid.
            for (const SqlRow &row :
                 c.query(QStringLiteral("SELECT s.serial_no FROM item_serials s JOIN invoices i ON "
                                        "i.uuid = s.source_purchase_uuid WHERE i.id = ? AND "
                                        "s.deleted_at IS NULL ORDER BY s.id"),
                         {id}))
                numbers.append(row.text(u"serial_no"));
            return numbers;
        });
        // These numbers cannot clash with the random lines already in the bill, since addSerials()
        // takes either new numbers or ones without a live row.
        if (!own.isEmpty()) {
            InvoiceLineDraft line;
            line.description = QStringLiteral("Serialised again");
            line.itemId = m_itemIds.at(QStringLiteral("Serialised"));
            line.quantityMilli = 1000 * own.size();
            line.baseQuantityMilli = line.quantityMilli;
            line.ratePaise = 100'000;
            line.taxRateBps = 1800;
            line.serials = LineSerialSelection{own, {}};
            bill.lines.push_back(line);
        }
    }
    report(QStringLiteral("try edit ") + number(*id));
    try {
        // Copied before the move, for the same reason as in purchase().
        const std::int64_t date = bill.date;
        const auto saved = wait(
            m_invoices.updatePurchase(*id, std::move(bill), QStringLiteral("SB-edited"), date));
        report(saved ? QStringLiteral("edit %1 %2").arg(*id).arg(saved->totalPaise)
                     : QString(QStringLiteral("refused edit ") + number(*id)));
    } catch (const UserFacingError &) {
        report(QStringLiteral("refused edit ") + number(*id));
    }
}

void Writer::document()
{
    constexpr std::array types = {PreSaleDocType::Estimate, PreSaleDocType::Proforma,
                                  PreSaleDocType::DeliveryChallan, PreSaleDocType::SaleOrder,
                                  PreSaleDocType::PurchaseOrder};
    const PreSaleDocType type = types[below(types.size())];
    // The kind decides which party the bill gets, so an order that converts into a purchase names
    // Vendor C or nobody.
    const InvoiceKind kind = convertsIntoPurchase(type) ? InvoiceKind::Purchase : InvoiceKind::Sale;
    DocumentInput input;
    input.bill = billFor(kind);
    // A converted bill carries neither batches nor serial numbers.
    for (InvoiceLineDraft &line : input.bill.lines) {
        line.batch.reset();
        // Without its numbers the line cannot stay on the serial-tracked item, whose stock must
        // equal its units, so it moves to ordinary goods. The test looks at the selection because
        // that is what marks such a line.
        if (line.serials) {
            line.serials.reset();
            line.itemId = m_itemIds.at(QStringLiteral("Goods 0"));
        }
    }
    if (type == PreSaleDocType::DeliveryChallan)
        input.extras.vehicleNumber = QStringLiteral("KA01AB1234");
    if (type == PreSaleDocType::SaleOrder || type == PreSaleDocType::PurchaseOrder)
        input.extras.advancePaise = 10'000;
    // The type is part of the line because the test counts kills during a document separately for
    // each type.
    report(QStringLiteral("try doc ") + preSaleDocTypeWire(type));
    const Document saved = wait(m_documents.createDocument(type, std::move(input)));
    report(QStringLiteral("doc %1 %2").arg(saved.id).arg(saved.docNumber));
}

void Writer::convert()
{
    const auto id = pickId(
        QStringLiteral("SELECT id FROM documents WHERE deleted_at IS NULL AND status = 'open'"));
    if (!id)
        return;
    report(QStringLiteral("try convert ") + number(*id));
    try {
        // The conversion is committed when this returns, but its line follows only after another
        // read. A kill in between leaves a finished conversion that the test knows only as the
        // write in doubt.
        const ConversionResult result = wait(m_documents.convertDocument(*id));
        const Invoice bill = read([invoiceId = result.invoiceId](Connection &c) {
            return *fetchLive<InvoicesTable>(c, invoiceId);
        });
        // The document's id comes first, then the new bill's id, type, number and total in the
        // order reportBill() uses.
        report(QStringLiteral("convert %1 %2 %3 %4 %5")
                   .arg(*id)
                   .arg(bill.id)
                   .arg(bill.invoiceType, bill.invoiceNumber)
                   .arg(bill.totalPaise));
    } catch (const UserFacingError &) {
        report(QStringLiteral("refused convert ") + number(*id));
    }
}

void Writer::pay()
{
    // Only sales and purchases that still have something to pay, so the amount due below is always
    // above zero.
    const auto id = pickId(
        QStringLiteral("SELECT id FROM invoices WHERE deleted_at IS NULL AND invoice_type IN "
                       "('sales', 'purchase') AND paid_paise < total_paise"));
    if (!id)
        return;
    const Invoice invoice =
        read([id = *id](Connection &c) { return *fetchLive<InvoicesTable>(c, id); });
    PaymentInput input;
    input.direction = invoice.invoiceType == QLatin1StringView("purchase") ? QStringLiteral("out")
                                                                           : QStringLiteral("in");
    const std::int64_t due = invoice.totalPaise - invoice.paidPaise;
    // Half the payments settle the bill in full. The others are a random part of at most 1,000,000
    // paise: with 250,000 due, anything from 1 to 250,000. The cap also keeps the bound within 32
    // bits.
    input.amountPaise = below(2) == 0 ? due
                                      : 1 + static_cast<std::int64_t>(below(static_cast<quint32>(
                                                std::min<std::int64_t>(due, 1'000'000))));
    input.paymentDate = invoice.invoiceDate;
    constexpr std::array methods = {"cash", "upi", "cheque"};
    input.method = QLatin1StringView(methods[below(methods.size())]);
    if (input.method == QLatin1StringView("cheque"))
        input.chequeNumber = QStringLiteral("C%1").arg(below(100000));
    report(QStringLiteral("try pay ") + number(*id));
    wait(m_payments.recordInvoicePayment(invoice, input));
    // Looks up the payment just recorded as the highest id for this invoice, which holds because
    // no one else writes to the shop meanwhile. The "try" line names the invoice; the result line
    // gives the payment first, then the invoice.
    const std::int64_t paymentId = read([id = *id](Connection &c) {
        return std::get<std::int64_t>(c.queryValue(
            QStringLiteral("SELECT MAX(id) FROM payments WHERE invoice_id = ?"), {id}));
    });
    report(QStringLiteral("pay %1 %2 %3").arg(paymentId).arg(*id).arg(input.amountPaise));
}

void Writer::advance()
{
    PaymentInput input;
    // From 100 to 2,000,000 paise, in whole rupees.
    input.amountPaise = 100 * (1 + below(20000));
    input.paymentDate = randomDate();
    input.method = below(3) == 0 ? QStringLiteral("cheque") : QStringLiteral("upi");
    const std::int64_t party =
        m_partyIds.at(below(2) == 0 ? QStringLiteral("Customer A") : QStringLiteral("Customer B"));
    report(QStringLiteral("try advance"));
    // Recorded against a party and no particular bill. settle() later spreads such payments over
    // open bills.
    const Payment payment = wait(m_payments.recordOnAccountPayment(party, input));
    report(QStringLiteral("advance %1 %2").arg(payment.id).arg(payment.amountPaise));
}

void Writer::settle()
{
    // A payment that is no cheque may have a null status. Comparing null with 'bounced' gives
    // null, which would drop the row, hence the COALESCE.
    const auto id = pickId(QStringLiteral(
        "SELECT id FROM payments WHERE deleted_at IS NULL AND invoice_id IS NULL AND direction = "
        "'in' AND COALESCE(cheque_status, '') <> 'bounced'"));
    if (!id)
        return;
    const Payment payment =
        read([id = *id](Connection &c) { return *fetchLive<PaymentsTable>(c, id); });
    // SUM over no rows is null, and std::get would then throw for a payment without allocations;
    // COALESCE turns it into 0.
    const std::int64_t allocated = read([uuid = payment.uuid](Connection &c) {
        return std::get<std::int64_t>(c.queryValue(
            QStringLiteral("SELECT COALESCE(SUM(amount_paise), 0) FROM payment_allocations WHERE "
                           "payment_uuid = ? AND deleted_at IS NULL"),
            {uuid}));
    });
    std::int64_t left = payment.amountPaise - allocated;
    const std::vector<OpenInvoiceForSettlement> open =
        wait(m_payments.getOpenInvoicesForSettlement(*payment.partyId, QStringLiteral("in")));
    InvoiceAllocations allocations;
    std::int64_t sum = 0;
    // Spreads what is left over at most two open bills, skipping each about half the time. With
    // 70,000 left and bills of 50,000 and 40,000 outstanding, taking both allocates 50,000 and
    // 20,000, so the sum never exceeds the payment.
    for (const OpenInvoiceForSettlement &invoice : open) {
        if (left <= 0 || allocations.size() == 2)
            break;
        const std::int64_t amount = std::min(left, invoice.outstandingPaise());
        if (amount <= 0 || below(2) == 0)
            continue;
        allocations.push_back({invoice.invoiceId, amount});
        left -= amount;
        sum += amount;
    }
    // Every open bill may have been skipped, or there was none; then nothing is written or
    // printed.
    if (allocations.empty())
        return;
    report(QStringLiteral("try settle ") + number(*id));
    try {
        wait(m_payments.settleAdvance(*id, allocations));
        // The sum covers this settlement only, not what the payment had allocated before.
        report(QStringLiteral("settle %1 %2").arg(*id).arg(sum));
    } catch (const UserFacingError &) {
        report(QStringLiteral("refused settle ") + number(*id));
    }
}

void Writer::cheque()
{
    // A cheque without a status counts as open. One that has bounced or cleared is not picked
    // again.
    const auto id = pickId(
        QStringLiteral("SELECT id FROM payments WHERE deleted_at IS NULL AND method = 'cheque' AND "
                       "COALESCE(cheque_status, 'open') = 'open'"));
    if (!id)
        return;
    if (below(2) == 0) {
        report(QStringLiteral("try bounce ") + number(*id));
        const auto bounced = wait(m_payments.markChequeBounced(*id));
        report((bounced ? QStringLiteral("bounce ") : QStringLiteral("refused bounce ")) +
               number(*id));
        return;
    }
    // Read before the "try" line, so that the line stands directly before the write it announces.
    const QString account = read([](Connection &c) {
        const auto found = MoneyAccountsDao(c).getDefaultMoneyAccount();
        return found ? found->uuid : QString();
    });
    report(QStringLiteral("try clear ") + number(*id));
    const auto cleared = wait(m_payments.markChequeCleared(*id, account));
    report((cleared ? QStringLiteral("clear ") : QStringLiteral("refused clear ")) + number(*id));
}

void Writer::purgePayment()
{
    // Payments reach the bin with their bills; the purge takes one for good.
    const auto id = pickId(QStringLiteral("SELECT id FROM payments WHERE deleted_at IS NOT NULL"));
    if (!id)
        return;
    report(QStringLiteral("try purgepay ") + number(*id));
    try {
        const bool purged = wait(RecycleBinService(m_db).purge(RecycleBinType::payment, *id));
        report((purged ? QStringLiteral("purgepay ") : QStringLiteral("refused purgepay ")) +
               number(*id));
    } catch (const UserFacingError &) {
        report(QStringLiteral("refused purgepay ") + number(*id));
    }
}

// A spare item, party or template of its own goes round the bin: made, deleted, restored, so
// the bills keep their items and parties.
void Writer::binTrip()
{
    // The two arrays run in parallel, and the index also selects the branches below: 0 is an item,
    // 1 a party, 2 a template. The words in kinds form the output, as in "itemdelete 7" or
    // "partyrestore 3".
    static constexpr std::array<const char *, 3> kinds = {"item", "party", "template"};
    static constexpr std::array<const char *, 3> tables = {"items", "parties", "invoice_templates"};
    const std::size_t kind = below(3);
    const QString what = QLatin1StringView(kinds[kind]);
    const QString table = QLatin1StringView(tables[kind]);
    const QString spare = QStringLiteral("Spare ") + what;
    // The state is "NULL" or "NOT NULL" and becomes part of the SQL text. The name pattern keeps
    // the set-up items and parties, which bills refer to, out of the bin.
    const auto spareId = [&](const char *state) {
        return pickId(QStringLiteral("SELECT id FROM ") + table +
                      QStringLiteral(" WHERE name LIKE 'Spare %' AND deleted_at IS ") +
                      QLatin1StringView(state));
    };
    RecycleBinService bin(m_db);
    // With both a deleted and a live spare at hand, two trips in three restore, one in six deletes
    // and one in six makes a new spare. In a shop without spares the trip always makes one.
    if (const auto deleted = spareId("NOT NULL"); deleted && below(3) != 0) {
        report(QStringLiteral("try %1restore %2").arg(what).arg(*deleted));
        // Stays false when the restore throws a UserFacingError, so both forms of refusal give the
        // same line.
        bool restored = false;
        try {
            if (kind == 0)
                restored = wait(bin.restoreItem(*deleted)).restored;
            else if (kind == 1)
                restored = wait(bin.restoreParty(*deleted));
            else
                restored = wait(bin.restoreTemplate(*deleted));
        } catch (const UserFacingError &) {
        }
        report(QStringLiteral("%1%2restore %3")
                   .arg(restored ? QString() : QStringLiteral("refused "), what)
                   .arg(*deleted));
        return;
    }
    if (const auto live = spareId("NULL"); live && below(2) == 0) {
        report(QStringLiteral("try %1delete %2").arg(what).arg(*live));
        bool deleted = false;
        try {
            // For an item the deletion is hideItem(); parties and templates have delete calls of
            // their own.
            if (kind == 0)
                deleted = wait(ItemRepository(m_db).hideItem(*live));
            else if (kind == 1)
                deleted = wait(PartyRepository(m_db).deleteParty(*live));
            else
                deleted = wait(RecurringRepository(m_db).softDeleteTemplate(*live));
        } catch (const UserFacingError &) {
        }
        report(QStringLiteral("%1%2delete %3")
                   .arg(deleted ? QString() : QStringLiteral("refused "), what)
                   .arg(*live));
        return;
    }
    // Seed and count keep the names apart: "Spare item 42-3" is followed by a spare with a higher
    // count.
    const QString name = spare + QStringLiteral(" %1-%2").arg(m_seed).arg(++m_serialCount);
    report(QStringLiteral("try ") + what);
    std::int64_t id = 0;
    if (kind == 0) {
        ItemFields fields;
        fields.name = name;
        fields.openingStockMilli = 5000;
        id = wait(ItemRepository(m_db).createItem(fields)).id;
    } else if (kind == 1) {
        PartyInput input;
        input.name = name;
        input.type = QStringLiteral("customer");
        input.stateCode = QStringLiteral("29");
        id = wait(PartyRepository(m_db).createParty(input)).id;
    } else {
        InvoiceTemplateLinesCompanion line;
        line.description = QStringLiteral("Rent");
        line.quantityMilli = 1000;
        line.unitPricePaise = 10000;
        line.discountPaise = 0;
        line.taxRateBps = 1800;
        line.priceIsInclusive = false;
        id = wait(RecurringRepository(m_db).createTemplate(
                      name, std::nullopt, std::nullopt, RecurringFrequency::Monthly, 1,
                      std::nullopt, randomDate(), std::nullopt, std::nullopt, {line}))
                 .id;
    }
    // The same form as the lines of setUp(), such as "item 9", so spare items and parties are
    // reported like the permanent ones.
    report(what + QLatin1Char(' ') + number(id));
}

// A goods item changes its photo (to another of the three kinds, or the same kind again) or loses
// it, in the item editor's order: the new file beside the old, the row, then the old file.
void Writer::photo()
{
    const std::int64_t id = m_itemIds.at(QStringLiteral("Goods %1").arg(below(3)));
    const QString uuid = read([id](Connection &c) { return *ItemsDao(c).itemUuidById(id); });
    // main() has pointed the application folder at the shop, so the photos lie beside its
    // database.
    const QString folder = ensureAppSupportDirectory();
    const ItemImageStore store(folder);
    ItemRepository items(m_db);
    if (below(5) == 0) {
        report(QStringLiteral("try unphoto ") + number(id));
        // The row lets go of the photo before the files are removed. A kill in between leaves a
        // file that no row names, which the start repair can clear; the other order could leave a
        // row naming a photo that is gone.
        wait(items.setImagePath(id, std::nullopt));
        store.removeImages(uuid);
        report(QStringLiteral("unphoto ") + number(id));
        return;
    }
    static constexpr std::array<const char *, 3> kinds = {"png", "jpg", "jpeg"};
    const QString extension = QLatin1StringView(kinds[below(3)]);
    // Pictures big enough that a kill can land inside the copy.
    const QString picked = folder + QStringLiteral("/picked.") + extension;
    // Made once for each extension in a shop and then reused by later steps and later writers.
    if (!QFileInfo::exists(picked)) {
        QImage picture(600, 400, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x * y % 256, (x + y) % 256, x % 256));
        }
        // The picture is written under another name and then renamed, so a kill during the save
        // leaves only the ".part" file. Otherwise a half-written picture would pass the exists()
        // check from then on.
        const QString scratch = picked + QStringLiteral(".part");
        // The format is given outright because the name ends in ".part" and does not tell it; jpg
        // and jpeg share one.
        if (!picture.save(scratch, extension == u"png" ? "PNG" : "JPG", 100) ||
            !QFile::rename(scratch, picked)) {
            std::fprintf(stderr, "could not make the picture %s\n", qPrintable(picked));
            std::exit(4);
        }
    }
    report(QStringLiteral("try photo %1 %2").arg(id).arg(extension));
    // The row changes only once the new file is in place, and the old file goes last, so at each
    // point the row names a file that exists.
    const QString stored = store.attach(uuid, picked);
    wait(items.setImagePath(id, stored));
    store.removeOtherImages(uuid, stored);
    // The test compares this extension with the suffix of the path in the item's row.
    report(QStringLiteral("photo %1 %2").arg(id).arg(extension));
}

} // namespace

// Opens the shop, sets it up and then writes without end. It returns 2 without a seed and 3
// without a proper "go" line, and photo() can exit with 4; the test kills the process in its
// normal course.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <seed>, then \"go <folder>\" on the input\n", argv[0]);
        return 2;
    }
    const quint32 seed = QString::fromLatin1(argv[1]).toUInt();
    // Started ahead of its turn: the database is opened only once the test says where.
    char go[4096];
    // Blocks until the test sends a line. If the input ends or holds something else, the process
    // stops before it has touched any database.
    if (!std::fgets(go, sizeof go, stdin) || std::strncmp(go, "go ", 3) != 0)
        return 3;
    // The test sends the path in the local 8-bit encoding, so it is decoded the same way;
    // trimmed() drops the line break.
    const QString folder = QString::fromLocal8Bit(go + 3).trimmed();
    // Logs and anything else of the application folder stay in the shop.
    setAppSupportDirectoryOverride(folder);

    AppDatabase db([folder] { return folder; });
    // An empty job: waiting for it makes sure the database is open before "opened" is printed. The
    // test counts a kill before that line as one during the opening.
    wait(db.run([](Connection &) {}));
    report(QStringLiteral("opened"));
    Writer writer(db, seed);
    // The test looks for the archives under the same "-usb" suffix, so the two must change
    // together.
    writer.setBackupFolder(folder, folder + QStringLiteral("-usb"));
    writer.setUp();
    // From this line on the test counts result lines as writes. It also times the wait for it to
    // place later kills within the opening and set-up.
    report(QStringLiteral("ready"));
    for (;;)
        writer.step();
}
