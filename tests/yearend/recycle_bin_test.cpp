/*
 * Runs the recycle bin service against a test shop and checks what it lists, restores and purges.
 * Tests fill the bin by soft-deleting rows directly on a connection, then call the service, whose
 * asynchronous results are unwrapped with await, and read the outcome back through a fresh listing
 * or raw SQL counts. A refusal shows up in three ways: an outcome value or false when another
 * record stands in the way, and an exception when the record's date lies in a closed financial
 * year. Each test builds its own shop, so no rows carry over between them.
 */
#include "invoicing/invoicing_fixture.h"
#include "parties/parties_dao.h"
#include "safety/closed_financial_year_exception.h"
#include "yearend/recycle_bin_service.h"

#include <gtest/gtest.h>

#include "bin_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

struct Bin
{
    Shop shop;
    // Must stay declared after shop: members are initialised in declaration order and destroyed in
    // reverse, so the service gets a constructed database and goes away before it.
    RecycleBinService service{shop.db()};

    std::vector<RecycleBinEntry> entries() { return await(service.listEntries()); }
    // The SQL goes in as written, so a query counts binned rows too unless it filters on
    // deleted_at itself.
    std::int64_t count(const char *sql)
    {
        return shop.run([sql](Connection &c) { return bin::count(c, sql); });
    }
    // A customer with one sale of `item` (when given) and two cash payments against it.
    std::pair<std::int64_t, Invoice> saleWithPayments(std::optional<std::int64_t> item)
    {
        const std::int64_t party = shop.addParty(QStringLiteral("Asha"));
        const Invoice sale = shop.wait(shop.invoices().createSale(
            billOf(istDay(2025, 5, 10), {lineOf(item, 1000, 10'000)}, party)));
        shop.run([&](Connection &c) {
            books::payInvoice(c, sale, {QStringLiteral("in"), 3'000, istDay(2025, 5, 11)});
            books::payInvoice(c, sale, {QStringLiteral("in"), 2'000, istDay(2025, 5, 12)});
        });
        // This copy of the sale predates the two payments, which add up to 3,000 + 2,000 = 5,000
        // paise. Reload the invoice by id to see its paid amount.
        return {party, sale};
    }
};

} // namespace

TEST(RecycleBin, ListsEveryKindNewestDeletionFirst)
{
    Bin b;
    const std::int64_t party = b.shop.addParty(QStringLiteral("Asha"));
    const Item item = b.shop.addItem(QStringLiteral("Soap"));
    b.shop.run([&](Connection &c) {
        const Invoice note = books::addInvoice(c, party, QStringLiteral("purchase_return"), 11'800,
                                               istDay(2025, 5, 1), QStringLiteral("DN-4"));
        const Invoice sale =
            books::sale(c, party, 5'000, istDay(2025, 5, 2), QStringLiteral("INV-9"));
        const Payment advance = books::payOnAccount(
            c, party, {QStringLiteral("in"), 2'500, istDay(2025, 5, 3), QStringLiteral("upi")});
        const std::int64_t income =
            bin::addExpense(c, 900, istDay(2025, 5, 4), QStringLiteral("other_income"));
        const std::int64_t expense = bin::addExpense(c, 700, istDay(2025, 5, 4));
        const std::int64_t plan = bin::addTemplate(c, QStringLiteral("Monthly rent"));
        // Explicit stamps 1,000 apart make the order certain: the debit note gets 1,000 and the
        // party, removed last, gets 8,000. Stamps from a real clock could tie within one fast run.
        std::int64_t at = 1'000;
        const auto removeAt = [&](const TableInfo &table, std::int64_t id) {
            softDelete(c, table, id, at);
            at += 1'000;
        };
        removeAt(InvoicesTable::info(), note.id);
        removeAt(InvoicesTable::info(), sale.id);
        removeAt(PaymentsTable::info(), advance.id);
        removeAt(ExpensesTable::info(), income);
        removeAt(ExpensesTable::info(), expense);
        removeAt(InvoiceTemplatesTable::info(), plan);
        removeAt(ItemsTable::info(), item.id);
        removeAt(PartiesTable::info(), party);
    });

    // Rows stand in reverse order of the removals above, so a new removal needs its row at the
    // mirrored position. Amounts are stored in paise and shown in rupees: 700 becomes 7.00 and
    // 11,800 becomes 118.00.
    struct Expected
    {
        RecycleBinType type;
        const char *title;
        const char *subtitle;
    } expected[] = {
        {RecycleBinType::party, "Asha", "customer"},
        {RecycleBinType::item, "Soap", "pcs"},
        {RecycleBinType::template_, "Monthly rent", "Recurring template"},
        {RecycleBinType::expense, "\u20b97.00", "Expense"},
        {RecycleBinType::expense, "\u20b99.00", "Other income"},
        {RecycleBinType::payment, "\u20b925.00 \u00b7 upi", "On-account (advance)"},
        {RecycleBinType::invoice, "Invoice INV-9", "\u20b950.00"},
        {RecycleBinType::invoice, "Debit note DN-4", "\u20b9118.00"},
    };
    const std::vector<RecycleBinEntry> entries = b.entries();
    // Has to be an assertion that stops the test, because the loop uses the length of entries to
    // index expected.
    ASSERT_EQ(entries.size(), std::size(expected));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(entries[i].type, expected[i].type);
        EXPECT_EQ(entries[i].title, QString::fromUtf8(expected[i].title));
        EXPECT_EQ(entries[i].subtitle, QString::fromUtf8(expected[i].subtitle));
        if (i > 0) {
            EXPECT_GT(entries[i - 1].deletedAt, entries[i].deletedAt);
        }
    }
}

TEST(RecycleBin, AnInvoiceComesBackWithItsPaymentsAndAsksForItsCustomer)
{
    Bin b;
    const auto [party, sale] = b.saleWithPayments(std::nullopt);
    // The init-captures copy party and sale.id because a lambda cannot capture structured bindings
    // by name before C++20.
    b.shop.run([&, party = party, id = sale.id](Connection &c) {
        bin::removeInvoice(c, id);
        PartiesDao(c).softDeleteParty(party);
    });
    const std::vector<RecycleBinEntry> entries = b.entries();
    // Removing the invoice bins its two payments along with it, so the four entries are the
    // invoice, both payments and the customer.
    ASSERT_EQ(entries.size(), 4u);
    // The iterator points into the local snapshot, so payment->id stays usable further down, after
    // the real payment has left the bin.
    const auto payment = std::find_if(entries.begin(), entries.end(), [](const auto &e) {
        return e.type == RecycleBinType::payment;
    });
    ASSERT_NE(payment, entries.end());
    EXPECT_EQ(payment->subtitle, QStringLiteral("Invoice payment"));

    EXPECT_EQ(await(b.service.restorePayment(payment->id)).outcome,
              PaymentRestoreOutcome::invoiceDeleted);
    // Without the second argument the service changes nothing and hands back the customer's name
    // for a prompt; the count of four below confirms that.
    const InvoiceRestoreResult asked = await(b.service.restoreInvoice(sale.id));
    EXPECT_EQ(asked.outcome, InvoiceRestoreOutcome::PartyDeleted);
    EXPECT_EQ(asked.partyName, QStringLiteral("Asha"));
    EXPECT_EQ(b.entries().size(), 4u);

    // Passing true agrees to bring the customer back as well. All four entries leave the bin in
    // one call, and the paid amount is 5,000 paise again.
    EXPECT_EQ(await(b.service.restoreInvoice(sale.id, true)).outcome,
              InvoiceRestoreOutcome::Restored);
    EXPECT_TRUE(b.entries().empty());
    EXPECT_EQ(b.count("SELECT COUNT(*) FROM payments WHERE deleted_at IS NULL"), 2);
    EXPECT_EQ(b.shop.invoice(sale.id).paidPaise, 5'000);

    // What left the bin meanwhile is reported, not restored twice.
    EXPECT_EQ(await(b.service.restoreInvoice(sale.id)).outcome, InvoiceRestoreOutcome::NotFound);
    EXPECT_EQ(await(b.service.restorePayment(payment->id)).outcome,
              PaymentRestoreOutcome::notFound);
    EXPECT_FALSE(await(b.service.restoreParty(party)));
}

TEST(RecycleBin, APurgeOfARecordStillNamedIsRefusedNotFailed)
{
    Bin b;
    const Item soap = b.shop.addItem(QStringLiteral("Soap"), 10'000);
    const auto [party, sale] = b.saleWithPayments(soap.id);
    b.shop.run([&, party = party, id = sale.id](Connection &c) {
        bin::removeInvoice(c, id);
        PartiesDao(c).softDeleteParty(party);
        bin::remove(c, ItemsTable::info(), soap.id);
    });

    // Even a line of a bill in the bin still names the item and the customer.
    EXPECT_FALSE(await(b.service.purge(RecycleBinType::item, soap.id)));
    EXPECT_FALSE(await(b.service.purge(RecycleBinType::party, party)));
    // The invoice has to go first. Its purge also erases its payments and lines, which the
    // unfiltered counts below show, and that releases the item refused a moment ago.
    EXPECT_TRUE(await(b.service.purge(RecycleBinType::invoice, sale.id)));
    EXPECT_EQ(b.count("SELECT COUNT(*) FROM payments"), 0);
    EXPECT_EQ(b.count("SELECT COUNT(*) FROM invoice_lines"), 0);
    EXPECT_TRUE(await(b.service.purge(RecycleBinType::item, soap.id)));
    EXPECT_FALSE(await(b.service.purge(RecycleBinType::item, soap.id))); // gone already

    // A reference the counting does not know of is stopped by the database itself; the purge
    // says no and the customer stays in the bin.
    b.shop.run([party = party](Connection &c) {
        c.execute(QStringLiteral("CREATE TABLE loyalty_cards (id INTEGER PRIMARY KEY, party_id "
                                 "INTEGER REFERENCES parties (id))"));
        c.execute(QStringLiteral("INSERT INTO loyalty_cards (party_id) VALUES (?)"), {party});
    });
    // The invoice no longer names the customer here, so the refusal comes from the loyalty card
    // row alone.
    EXPECT_FALSE(await(b.service.purge(RecycleBinType::party, party)));
    EXPECT_EQ(b.entries().size(), 1u);
}

TEST(RecycleBin, PurgeAllTakesRecordsAndWhatOnlyTheyNamed)
{
    Bin b;
    EXPECT_EQ(await(b.service.purgeAll()), 0);

    const auto [party, sale] = b.saleWithPayments(std::nullopt);
    const std::int64_t kept = b.shop.addParty(QStringLiteral("Still billed"));
    // Six entries end up in the bin: two payments, the invoice, the template and both customers.
    // Asha can go in the same call only if her invoice is purged before she is tried, while LIVE-1
    // is never deleted and holds on to the other customer.
    b.shop.run([&, party = party, id = sale.id](Connection &c) {
        books::sale(c, kept, 100, istDay(2025, 5, 20), QStringLiteral("LIVE-1"));
        bin::removeInvoice(c, id);
        PartiesDao(c).softDeleteParty(party);
        PartiesDao(c).softDeleteParty(kept);
        bin::remove(c, InvoiceTemplatesTable::info(), bin::addTemplate(c, QStringLiteral("T")));
    });
    // Two payments, the invoice, the template and its customer; the party a live bill names
    // stays.
    EXPECT_EQ(await(b.service.purgeAll()), 5);
    const std::vector<RecycleBinEntry> left = b.entries();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].title, QStringLiteral("Still billed"));
}

TEST(RecycleBin, ADatedRecordDoesNotReturnIntoAClosedYear)
{
    Bin b;
    const std::int64_t party = b.shop.addParty(QStringLiteral("Asha"));
    // Both dates, 1 June and 1 July 2023, lie in the year 2023-24 that is closed at the end. The
    // customer stays live, so the invoice restore cannot stop at the deleted-customer question
    // instead.
    const auto [expense, sale] = b.shop.run([&](Connection &c) {
        const std::int64_t e = bin::addExpense(c, 700, istDay(2023, 6, 1));
        const Invoice s = books::sale(c, party, 500, istDay(2023, 7, 1), QStringLiteral("OLD-1"));
        bin::remove(c, ExpensesTable::info(), e);
        bin::removeInvoice(c, s.id);
        books::closeYear(c, QStringLiteral("2023-24"));
        return std::pair{e, s};
    });
    EXPECT_THROW(await(b.service.restoreExpense(expense)), ClosedFinancialYearException);
    EXPECT_THROW(await(b.service.restoreInvoice(sale.id)), ClosedFinancialYearException);
    // A refused restore leaves both records in the bin.
    EXPECT_EQ(b.entries().size(), 2u);
    // The closed year blocks a return to the books, not permanent removal: the same expense can
    // still be purged.
    EXPECT_TRUE(await(b.service.purge(RecycleBinType::expense, expense)));
}
