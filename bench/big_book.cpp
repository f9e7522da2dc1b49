/*
 * Builds a synthetic shop's book from a fixed random seed, keeps one file per size in a cache
 * folder, and gives benchmarks a copy of it to open. cachedBookFile writes the file under a lock
 * when it is absent, BigBook copies and opens it, and bigBook keeps one open copy per size until
 * the application ends. The Builder draws its choices from a single generator, so the order of its
 * calls decides the content: parties, items and accounts first, then bills, then the fates of the
 * cheques. The rest picks the sizes to run and prints the recorded medians against ceilings parsed
 * from text.
 */
#include "big_book.h"

#include "company/company_profile_dao.h"
#include "database/database_file_steps.h"
#include "invoicing/invoice_repository.h"
#include "items/godowns_dao.h"
#include "items/item_repository.h"
#include "items/stock_movements_dao.h"
#include "money/money_accounts_dao.h"
#include "money/payment_repository.h"
#include "money/payments_dao.h"
#include "parties/parties_dao.h"
#include "parties/party_repository.h"
#include "shared/ist_date.h"
#include "shared/user_facing_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"

namespace tarsin::bench {

namespace {

// Raised whenever what the builder writes changes, so that an old cache is never measured.
constexpr int kBookVersion = 2;
constexpr int kCustomers = 4500; // of every 5,000 parties; the others are suppliers
constexpr int kBatch = 2000;     // bills per transaction while building
// Bills fall on days 0 to 729 from the start in dayOf, 1 April 2024 to 31 March 2026.
constexpr int kDays = 730;
constexpr std::int64_t kDayMillis = 86'400'000;

// Outside every build folder: the million-bill book takes the best part of half an hour to
// write, and a fresh clone or a second worktree should not write it again.
QString cacheFolder()
{
    // A variable set to nothing counts as unset, since both read as an empty string.
    const QString chosen = qEnvironmentVariable("TARSIN_BENCH_CACHE_DIR");
    if (!chosen.isEmpty())
        return chosen;
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/tarsin-bench");
}

QString cachePath(int invoices)
{
    // Version and size are both in the name, as in big-book-v2-100000.sqlite, so a raised version
    // leaves the old file unread and sizes never share a file.
    return QStringLiteral("%1/big-book-v%2-%3.sqlite")
        .arg(cacheFolder())
        .arg(kBookVersion)
        .arg(invoices);
}

// Indexes 0 .. n-1, the first ones far more often: a few parties and items carry much of the
// trade, as in a real shop.
class Skewed
{
public:
    // Index i weighs 1 / (i + offset), so a larger offset flattens the head: with 10, index 10 is
    // drawn half as often as index 0. The offset must be above 0 and n at least 1, or the first
    // weight or the last total does not exist.
    Skewed(int n, double offset)
    {
        double total = 0;
        for (int i = 0; i < n; ++i) {
            total += 1.0 / (i + offset);
            m_cumulative.push_back(total);
        }
    }
    int operator()(std::mt19937_64 &random) const
    {
        std::uniform_real_distribution<double> where(0.0, m_cumulative.back());
        // The first total above the draw names the index. With offset 10 the totals begin 0.1,
        // 0.191, so a draw of 0.15 gives index 1.
        const auto it = std::upper_bound(m_cumulative.begin(), m_cumulative.end(), where(random));
        // A draw rounded up to the last total would find the end; the cap keeps it on the last
        // index.
        return static_cast<int>(
            std::min<std::ptrdiff_t>(it - m_cumulative.begin(), std::ssize(m_cumulative) - 1));
    }

private:
    std::vector<double> m_cumulative;
};

// What a bill needs of its party, held in memory so that no party is read back while bills are
// written.
struct PartyRef
{
    std::int64_t id = 0;
    QString stateCode;
};

// One object must serve the whole build: setUp fills the lists the pickers index into, and the
// supplier bill and cheque numbers run on from batch to batch.
class Builder
{
public:
    // Whole division with a floor of 1: a book of 10,000 bills keeps the parties and items of the
    // 100,000 one, and a million gives a scale of 10.
    explicit Builder(int invoices)
        : m_invoices(invoices)
        , m_scale(std::max(1, invoices / BigBook::kInvoices))
    {
    }

    void setUp(Connection &c)
    {
        // The company sits in state 29 with about nine tenths of the parties, the rest in 27, so
        // the book holds bills both within a state and across states.
        CompanyProfileCompanion profile;
        profile.name = QStringLiteral("Big Book Traders");
        profile.gstEnabled = true;
        profile.gstin = QStringLiteral("29ABCDE1234F1Z5");
        profile.stateCode = QStringLiteral("29");
        CompanyProfileDao(c).upsertCompanyProfile(profile);

        PartiesDao parties(c);
        // Customers come first, and their count must match the n of m_customerPick, as the
        // suppliers' must match m_supplierPick; otherwise a draw could point past the end of its
        // list.
        for (int i = 1; i <= BigBook::kParties * m_scale; ++i) {
            PartyInput input;
            const bool customer = i <= kCustomers * m_scale;
            input.name = (customer ? QStringLiteral("Customer %1") : QStringLiteral("Supplier %1"))
                             .arg(i, 4, 10, QLatin1Char('0'));
            input.type = customer ? QStringLiteral("customer") : QStringLiteral("supplier");
            input.stateCode = chance(0.1) ? QStringLiteral("27") : QStringLiteral("29");
            if (chance(0.2)) {
                // Drawn in whole rupees and stored in paise: 100 becomes 10,000.
                input.openingBalancePaise = between(100, 50'000) * 100;
                input.balanceType =
                    customer ? QStringLiteral("receivable") : QStringLiteral("payable");
            }
            const std::int64_t id = parties.insertParty(PartyRepository::partyChanges(input));
            (customer ? m_customers : m_suppliers).push_back({id, *input.stateCode});
        }

        // Basis points, so 1800 is 18%. Taking i % 5 spreads the rates evenly: item 1 gets 5%,
        // item 5 none.
        static const int rates[] = {0, 500, 1200, 1800, 2800};
        for (int i = 1; i <= BigBook::kItems * m_scale; ++i) {
            ItemFields fields;
            fields.name = QStringLiteral("Item %1").arg(i, 4, 10, QLatin1Char('0'));
            fields.hsnCode = QStringLiteral("%1").arg(8400 + i % 97);
            fields.taxRateBps = rates[i % 5];
            fields.purchasePricePaise = between(10, 5000) * 100;
            // A quarter above cost. Costs are multiples of 100 paise, so the division is exact:
            // 40,000 gives 50,000.
            fields.salePricePaise = fields.purchasePricePaise * 5 / 4;
            fields.openingStockMilli = between(10, 500) * 1000;
            m_items.push_back(ItemRepository::createItem(c, fields));
        }

        GodownsDao godowns(c);
        for (const char *name : {"Front shop", "Back store", "Warehouse"})
            m_godowns.push_back(godowns.insertGodown(QString::fromLatin1(name)).uuid);

        MoneyAccountsDao accounts(c);
        // The cash account is the default one the book already has; only the banks are inserted
        // here.
        m_cash = accounts.getDefaultMoneyAccount()->uuid;
        for (const char *name : {"HDFC Current", "SBI Savings"}) {
            MoneyAccountsCompanion bank;
            bank.kind = QStringLiteral("bank");
            bank.displayName = QString::fromLatin1(name);
            // Grouped as rupees, then paise: 2,500,000 rupees.
            bank.openingBalancePaise = 2'500'000'00;
            // The insert returns a row id, while payments and transfers name an account by its
            // uuid, hence the read back.
            m_banks.push_back(
                accounts.getMoneyAccountById(accounts.insertMoneyAccount(bank))->uuid);
        }
    }

    // Stock counted into the locations and moved between them; sales and purchases move stock
    // at no location.
    void stockAtLocations(Connection &c)
    {
        StockMovementsDao movements(c);
        for (const Item &item : m_items) {
            // The location is drawn anew each time, so an item may be counted twice at one place
            // and not at all at another.
            for (int k = 0; k < 4; ++k) {
                const QString &godown = m_godowns[static_cast<std::size_t>(between(0, 2))];
                movements.applyAdjustment(item.uuid, between(1, 50) * 1000,
                                          QStringLiteral("counted"), dayOf(between(0, kDays - 1)),
                                          std::nullopt, godown);
            }
        }
        for (int k = 0; k < 1000; ++k) {
            const Item &item = m_items[static_cast<std::size_t>(m_itemPick(m_random))];
            const int from = between(0, 2);
            // A step of 1 or 2 round the three locations never lands on the start: from 2, a step
            // of 2 gives 1.
            const int to = (from + between(1, 2)) % 3;
            const int quantity = between(1, 10) * 1000;
            // A location that holds less gives nothing: the store refuses it, and the book
            // goes on as a shop would.
            try {
                // Nested in the transaction that build holds around the set-up. A refusal leaves
                // this inner call and is caught just outside it, so the outer transaction carries
                // on with the next transfer.
                c.transaction([&] {
                    movements.transferStock(m_godowns[static_cast<std::size_t>(from)],
                                            QStringLiteral("from"), item.uuid, quantity,
                                            m_godowns[static_cast<std::size_t>(to)],
                                            QStringLiteral("to"));
                });
            } catch (const InvalidStateError &) {
            }
        }
    }

    // Bill number n of the book, in date order.
    void bill(Connection &c, int n)
    {
        // Multiplied before dividing, or every bill would fall on day 0: bill 50,000 of 100,000
        // lands on day 365. The product is an int, which holds up to about 2.9 million bills.
        const std::int64_t date = dayOf(n * kDays / m_invoices);
        // One draw splits the bills: 82% sales, 12% purchases, 4% sales returns and 2% purchase
        // returns.
        const double kind = unit();
        if (kind < 0.82)
            sale(c, date);
        else if (kind < 0.94)
            purchase(c, date);
        else if (kind < 0.98)
            creditNote(c, date);
        else
            debitNote(c, date);
        // Drawn apart from the kind of bill, so an advance may follow any of them.
        if (chance(0.03))
            advance(c, date);
    }

    // The cheques' later fates: most cleared into a bank, some bounced, the rest still open.
    void settleCheques(Connection &c)
    {
        PaymentsDao payments(c);
        // Ordered by id so that the random fates meet the cheques in a fixed sequence. It must run
        // after the last bill, or later cheques would all stay open.
        for (const SqlRow &row : c.query(
                 QStringLiteral("SELECT id FROM payments WHERE method = 'cheque' ORDER BY id"))) {
            const std::int64_t id = row.intValue(u"id");
            // The one draw leaves 70% cleared, 8% bounced and 22% open.
            const double fate = unit();
            if (fate < 0.7)
                payments.markChequeCleared(id, bank());
            else if (fate < 0.78)
                payments.markChequeBounced(id);
        }
        MoneyAccountsDao accounts(c);
        for (int k = 0; k < 300; ++k) {
            // The factor turns 50 to 500 into 50,000 to 500,000 rupees, in paise.
            accounts.transferBetweenAccounts(m_cash, bank(), between(50, 500) * 100'000,
                                             dayOf(between(0, kDays - 1)),
                                             QStringLiteral("Deposit"));
        }
        for (int k = 0; k < 50; ++k) {
            // Every third adjustment, from k = 0, falls on cash, 17 of the 50; the others go to a
            // bank drawn anew.
            accounts.adjustAccountBalance(k % 3 ? bank() : m_cash, k % 2, between(1, 100) * 100,
                                          dayOf(between(0, kDays - 1)),
                                          QStringLiteral("Bank charges"));
        }
    }

private:
    // From 0 up to but not including 1, so chance(p) holds for a share p of the calls. Each call
    // moves the generator on, and adding or removing one changes everything drawn after it.
    double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(m_random); }
    bool chance(double p) { return unit() < p; }
    // Both ends are included: between(0, 2) covers the three locations.
    int between(int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(m_random);
    }
    // Adding whole days of 24 hours stays on midnight because Indian time has no daylight saving.
    static std::int64_t dayOf(int day)
    {
        return istMidnightMillis(2024, 4, 1) + static_cast<std::int64_t>(day) * kDayMillis;
    }
    const QString &bank() { return m_banks[static_cast<std::size_t>(between(0, 1))]; }

    // A bill of one to five lines, priced at cost when buying and at the sale price otherwise.
    // Without a party the id and the state stay unset. Items are drawn independently, so one may
    // appear on two lines.
    BillInput billFor(std::int64_t date, const std::optional<PartyRef> &party, bool buying)
    {
        BillInput bill;
        bill.date = date;
        if (party) {
            bill.partyId = party->id;
            bill.partyStateCode = party->stateCode;
        }
        const int lines = between(1, 5);
        for (int j = 0; j < lines; ++j) {
            const Item &item = m_items[static_cast<std::size_t>(m_itemPick(m_random))];
            InvoiceLineDraft line;
            line.description = item.name;
            line.itemId = item.id;
            line.hsnCode = item.hsnCode;
            line.unit = item.unit;
            line.quantityMilli = between(1, 10) * 1000;
            // The line uses the item's own unit, so both quantities are the same number.
            line.baseQuantityMilli = line.quantityMilli;
            line.ratePaise = buying ? item.purchasePricePaise : item.salePricePaise;
            line.taxRateBps = item.taxRateBps;
            bill.lines.push_back(line);
        }
        return bill;
    }

    const PartyRef &customer()
    {
        return m_customers[static_cast<std::size_t>(m_customerPick(m_random))];
    }
    const PartyRef &supplier()
    {
        return m_suppliers[static_cast<std::size_t>(m_supplierPick(m_random))];
    }

    void sale(Connection &c, std::int64_t date)
    {
        const bool walkIn = chance(0.18);
        const std::optional<PartyRef> party =
            walkIn ? std::nullopt : std::optional<PartyRef>(customer());
        // The second draw happens only for a named customer. About 47% of sales end up at the
        // counter: 18% walk-ins, and 35% of the other 82%.
        const bool atCounter = walkIn || chance(0.35);
        const Invoice invoice = InvoiceRepository::createInvoiceDocument(
            c, InvoiceRepository::saleInput(billFor(date, party, false), std::nullopt, atCounter));
        m_lastSaleNumber = invoice.invoiceNumber;
        // Counter sales get no separate payment here. Of the rest, three in ten are left wholly
        // unpaid, which gives the book open bills.
        if (!atCounter && chance(0.7))
            pay(c, invoice, QStringLiteral("in"));
    }

    void purchase(Connection &c, std::int64_t date)
    {
        InvoiceDocumentInput input;
        input.bill = billFor(date, supplier(), true);
        input.invoiceType = QStringLiteral("purchase");
        input.kind = InvoiceKind::Purchase;
        // Counted over the whole build, so no two purchases share a number.
        input.supplierBillNumber = QStringLiteral("SB-%1").arg(++m_supplierBills);
        input.supplierBillDate = date;
        const Invoice invoice = InvoiceRepository::createInvoiceDocument(c, input);
        if (chance(0.8))
            pay(c, invoice, QStringLiteral("out"));
    }

    void creditNote(Connection &c, std::int64_t date)
    {
        InvoiceDocumentInput input;
        input.bill = billFor(date, customer(), false);
        // billFor gives at least one line, so this only drops lines; their draws have still been
        // made.
        input.bill.lines.resize(1);
        input.invoiceType = QStringLiteral("sales_return");
        input.kind = InvoiceKind::SalesReturn;
        // The number is only text in the notes: customer and item are drawn afresh, not taken from
        // that sale. It is empty until the first sale is written.
        if (!m_lastSaleNumber.isEmpty())
            input.notes = QStringLiteral("Against invoice ") + m_lastSaleNumber;
        InvoiceRepository::createInvoiceDocument(c, input);
    }

    void debitNote(Connection &c, std::int64_t date)
    {
        InvoiceDocumentInput input;
        input.bill = billFor(date, supplier(), true);
        input.bill.lines.resize(1);
        input.invoiceType = QStringLiteral("purchase_return");
        input.kind = InvoiceKind::PurchaseReturn;
        InvoiceRepository::createInvoiceDocument(c, input);
    }

    // Shares by method: 40% cash, 25% UPI, 20% bank and 15% cheque. UPI money goes to the first
    // bank each time, the last two to either. The payment is dated 0 to 45 days after the given
    // date.
    PaymentInput paymentOf(const QString &direction, std::int64_t amount, std::int64_t date)
    {
        PaymentInput input;
        input.direction = direction;
        input.amountPaise = amount;
        input.paymentDate = date + between(0, 45) * kDayMillis;
        const double method = unit();
        if (method < 0.4) {
            input.method = QStringLiteral("cash");
            input.accountUuid = m_cash;
        } else if (method < 0.65) {
            input.method = QStringLiteral("upi");
            input.accountUuid = m_banks[0];
        } else if (method < 0.85) {
            input.method = QStringLiteral("bank");
            input.accountUuid = bank();
        } else {
            input.method = QStringLiteral("cheque");
            input.accountUuid = bank();
            input.chequeNumber =
                QStringLiteral("%1").arg(++m_chequeNumbers, 6, 10, QLatin1Char('0'));
            // A cheque may be dated up to ten days after it was handed over.
            input.chequeDate = input.paymentDate + between(0, 10) * kDayMillis;
        }
        return input;
    }

    // The whole bill, or a part of it now and sometimes the rest later.
    void pay(Connection &c, const Invoice &invoice, const QString &direction)
    {
        PaymentsDao payments(c);
        const bool inFull = chance(0.75);
        // Halves round down and the rest is taken by subtraction, so the two parts add up to the
        // bill: 1,001 paise splits into 500 and 501.
        const std::int64_t first = inFull ? invoice.totalPaise : invoice.totalPaise / 2;
        const auto record = [&](std::int64_t amount, std::int64_t date) {
            PaymentsCompanion changes =
                PaymentRepository::paymentChanges(paymentOf(direction, amount, date));
            changes.invoiceId = std::optional<std::int64_t>(invoice.id);
            payments.insertInvoicePayment(changes);
        };
        // A total of 0, or half of 1 paisa, leaves nothing to record.
        if (first <= 0)
            return;
        record(first, invoice.invoiceDate);
        // The rest falls 30 to 75 days after the bill, given the delay paymentOf adds. Four in ten
        // part-paid bills stay partly open.
        if (!inFull && chance(0.6))
            record(invoice.totalPaise - first, invoice.invoiceDate + 30 * kDayMillis);
    }

    // Money a customer leaves on account; a third of it is later set against its open bills.
    void advance(Connection &c, std::int64_t date)
    {
        const PartyRef &party = customer();
        PaymentsDao payments(c);
        // Between 500 and 20,000 rupees, tied to the party and to no bill.
        PaymentsCompanion changes = PaymentRepository::paymentChanges(
            paymentOf(QStringLiteral("in"), between(5, 200) * 10'000, date));
        changes.partyId = std::optional<std::int64_t>(party.id);
        const Payment advance = payments.insertOnAccountPayment(changes);
        // An advance by cheque is left unallocated whatever the draw says.
        if (!chance(0.33) || advance.method == QLatin1StringView("cheque"))
            return;
        // Spent on the open bills in the order they come, three at most: 1,000 against bills of
        // 600 and 900 gives 600 and 400. What is left over stays on account.
        std::int64_t left = advance.amountPaise;
        InvoiceAllocations allocations;
        for (const OpenInvoiceForSettlement &open :
             payments.getOpenInvoicesForSettlement(party.id, QStringLiteral("in"))) {
            const std::int64_t amount = std::min(left, open.outstandingPaise());
            if (amount <= 0)
                continue;
            allocations.push_back({open.invoiceId, amount});
            left -= amount;
            if (left == 0 || allocations.size() == 3)
                break;
        }
        if (!allocations.empty())
            payments.settleOnAccountPayment(advance.id, allocations);
    }

    int m_invoices;
    // The million-bill shop has ten times the parties and items, as a shop grown that big has.
    int m_scale;
    // The fixed seed repeats the book with one standard library; the distributions' own algorithms
    // are left to each implementation.
    std::mt19937_64 m_random{20240401};
    std::vector<PartyRef> m_customers;
    std::vector<PartyRef> m_suppliers;
    std::vector<Item> m_items;
    std::vector<QString> m_godowns;
    QString m_cash;
    std::vector<QString> m_banks;
    // The pickers are initialised from m_scale, so they must stay declared after it.
    Skewed m_customerPick{kCustomers * m_scale, 20};
    Skewed m_supplierPick{(BigBook::kParties - kCustomers) * m_scale, 5};
    Skewed m_itemPick{BigBook::kItems * m_scale, 10};
    QString m_lastSaleNumber;
    int m_supplierBills = 0;
    int m_chequeNumbers = 0;
};

// Writes beside the target and renames at the end, so a build cut short never leaves a partial
// book under the cached name.
void build(int invoices, const QString &target)
{
    std::fprintf(stderr, "Writing the big book of %d bills once, into %s ...\n", invoices,
                 qPrintable(target));
    const QString folder = target + QStringLiteral(".building");
    // Clears what an interrupted build may have left, so the new book starts empty.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    {
        AppDatabase db([folder] { return folder; });
        Builder builder(invoices);
        // The task holds the builder by reference on the database worker, so each one is awaited
        // before the next is given out.
        wait(db.run([&](Connection &c) {
            c.transaction([&] {
                builder.setUp(c);
                builder.stockAtLocations(c);
            });
        }));
        for (int from = 0; from < invoices; from += kBatch) {
            wait(db.run([&, from](Connection &c) {
                c.transaction([&] {
                    // The last batch may be short: the cap stops it at the book's size.
                    for (int n = from; n < std::min(invoices, from + kBatch); ++n)
                        builder.bill(c, n);
                });
            }));
            std::fprintf(stderr, "  %d bills\n", std::min(invoices, from + kBatch));
        }
        wait(db.run([&](Connection &c) { c.transaction([&] { builder.settleCheques(c); }); }));
        // The database is closed before its file is moved, and the block ends its life there too.
        db.close().waitForFinished();
    }
    // QFile::rename does not replace an existing file, so the target must be gone first.
    QFile::remove(target);
    if (!QFile::rename(QDir(folder).filePath(QStringLiteral("tarsin.sqlite")), target))
        qFatal("Could not store the big book at %s", qPrintable(target));
    QDir(folder).removeRecursively();
}

} // namespace

QString cachedBookFile(int invoices)
{
    const QString cached = cachePath(invoices);
    QDir().mkpath(QFileInfo(cached).absolutePath());
    // Benches run at once from several builds share the cache: one writes, the others wait.
    QLockFile lock(cached + QStringLiteral(".lock"));
    // By default a lock counts as stale after 30 seconds, and a waiting bench could take it over
    // in the middle of a long build; 0 turns that age limit off.
    lock.setStaleLockTime(0);
    if (!lock.lock())
        qFatal("Could not lock the big book at %s", qPrintable(cached));
    // Checked only once the lock is held, so a bench that waited finds the finished book instead
    // of writing it again.
    if (!QFile::exists(cached))
        build(invoices, cached);
    // Once on the cache itself, so what the opening adds to an older book (indexes, the kept
    // sums) is there before a copy is measured.
    openBookFile(cached).reset();
    return cached;
}

BigBook::BigBook(int invoices)
    : m_invoices(invoices)
{
    const QString cached = cachedBookFile(invoices);
    // The benchmarks work on a copy, so what they write never reaches the cache.
    if (!QFile::copy(cached, m_dir.filePath(QStringLiteral("tarsin.sqlite"))))
        qFatal("Could not copy the big book from %s", qPrintable(cached));
    m_db = std::make_unique<AppDatabase>([path = m_dir.path()] { return path; });
    // Awaited so that the four ids are set before the constructor returns.
    wait(m_db->run([this](Connection &c) {
        // Sorted by number of bills, the first party is the busiest and the middle one typical: of
        // 4,001 parties, index 2,000. Ties fall by id, so each run measures the same party. The
        // book must hold at least one bill with a party.
        const auto parties = c.query(QStringLiteral(
            "SELECT party_id FROM invoices WHERE party_id IS NOT NULL GROUP BY party_id "
            "ORDER BY count(*) DESC, party_id"));
        m_busiestParty = parties.front().intValue(u"party_id");
        m_typicalParty = parties[parties.size() / 2].intValue(u"party_id");
        // The same choice among the items, by their stock movements.
        const auto items =
            c.query(QStringLiteral("SELECT item_uuid FROM stock_movements GROUP BY item_uuid "
                                   "ORDER BY count(*) DESC, item_uuid"));
        m_busiestItem = items.front().text(u"item_uuid");
        m_typicalItem = items[items.size() / 2].text(u"item_uuid");
    }));
}

BigBook::~BigBook()
{
    m_db->close().waitForFinished();
}

bool millionAsked()
{
    // Any value that is not empty asks for it, even 0.
    return !qEnvironmentVariableIsEmpty("TARSIN_BENCH_MILLION");
}

std::vector<int> bookSizes()
{
    // Smallest first and largest last: printReads takes the front and the back for the growth and
    // the verdict.
    std::vector<int> sizes{BigBook::kInvoices / 10, BigBook::kInvoices};
    if (millionAsked())
        sizes.push_back(kMillionBills);
    return sizes;
}

int screenBookSize()
{
    return millionAsked() ? kMillionBills : BigBook::kInvoices;
}

void bothSizes(benchmark::internal::Benchmark *benchmark)
{
    // The size becomes part of the run's name, as in name/100000, under which printReads looks the
    // figures up.
    for (const int size : bookSizes())
        benchmark->Arg(size);
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

namespace {

// The ceilings a target text names: "< N ms" and "<= Rx" (of the bare statements).
struct Target
{
    double millis = 0; // 0: none
    double ratio = 0;  // 0: none
};

Target parseTarget(const char *text)
{
    Target target;
    const std::string s = text ? text : "";
    for (std::size_t at = s.find('<'); at != std::string::npos; at = s.find('<', at + 1)) {
        std::size_t from = at + 1;
        // The = is skipped and not kept: printReads compares times with < and ratios with <=
        // whichever was written.
        if (from < s.size() && s[from] == '=')
            ++from;
        std::size_t used = 0;
        double value = 0;
        try {
            value = std::stod(s.substr(from), &used);
        } catch (...) {
            // No number after this <: the search goes on from the next one.
            continue;
        }
        // Four characters are enough to find the x of a ratio without reaching into the next
        // ceiling.
        const std::string rest = s.substr(from + used, 4);
        if (rest.find('x') != std::string::npos)
            target.ratio = value;
        else
            target.millis = value;
    }
    // With no ceiling named, 1.3 times the bare statements applies.
    if (target.millis == 0 && target.ratio == 0)
        target.ratio = 1.3;
    return target;
}

} // namespace

void printReads(const RecordingReporter &reporter, std::span<const ReadLine> lines)
{
    // Seconds become milliseconds here, while cpuMs already is in them. A run that did not take
    // place gives 0 for both.
    const auto figure = [&reporter](const char *name, int invoices) {
        const std::string run = std::string(name) + '/' + std::to_string(invoices);
        return std::pair{reporter.seconds(run) * 1e3, reporter.counter(run, "cpuMs")};
    };
    const std::vector<int> sizes = bookSizes();
    std::printf("\nmedians in ms (cpu)%22s", "");
    for (const int size : sizes)
        std::printf("%-22s %-22s ", (std::to_string(size) + " bills").c_str(), "bare");
    std::printf("%-7s %-24s %s\n", "growth", "target", "verdict");
    for (const ReadLine &line : lines) {
        const double first = figure(line.ours, sizes.front()).first;
        const auto [last, lastCpu] = figure(line.ours, sizes.back());
        const double lastBare = figure(line.bare, sizes.back()).first;
        // Reads left out of this run get no line.
        if (first <= 0 && last <= 0)
            continue;
        std::printf("%-40s", line.what);
        for (const int size : sizes) {
            const auto [ours, oursCpu] = figure(line.ours, size);
            const auto [bare, bareCpu] = figure(line.bare, size);
            std::printf(" %9.2f (%8.2f)  %9.2f (%8.2f) ", ours, oursCpu, bare, bareCpu);
        }
        const Target target = parseTarget(line.target);
        // Only the largest size is judged, and both ceilings must hold where both are named. At
        // 1.3x, 12 ms beside a bare 10 passes, as the limit is 13; without a bare figure a ratio
        // is never met.
        const bool met = (target.millis == 0 || last < target.millis) &&
                         (target.ratio == 0 || (lastBare > 0 && last <= target.ratio * lastBare));
        const std::string shown = *line.target ? line.target : "<= 1.3x bare";
        // The growth is the largest size's time over the smallest's, shown as 0 when the smallest
        // has none.
        std::printf(" %5.1fx  %-24s %s\n", first > 0 ? last / first : 0.0, shown.c_str(),
                    met ? "met" : "MISSED");
    }
}

namespace {

std::map<int, std::unique_ptr<BigBook>> &openBooks()
{
    static std::map<int, std::unique_ptr<BigBook>> books;
    return books;
}

// Closed while the application still stands: a database closed after it crashes the exit.
void closeBooks()
{
    openBooks().clear();
}

} // namespace

BigBook &bigBook(int invoices)
{
    if (invoices == 0)
        invoices = screenBookSize();
    auto &books = openBooks();
    // Registered on the first book; Qt runs the routine as the application object is destroyed,
    // while the database worker can still be closed properly.
    if (books.empty())
        qAddPostRoutine(closeBooks);
    // A size not asked for before gets an empty entry, filled just below. The returned reference
    // stays valid when other sizes are added, until closeBooks runs.
    auto &book = books[invoices];
    if (!book)
        book = std::make_unique<BigBook>(invoices);
    return *book;
}

} // namespace tarsin::bench
