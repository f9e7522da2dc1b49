/*
 * Checks how an advance, a payment taken on account, is settled against invoices through
 * PaymentRepository. makeBooks writes one fixed set of books and returns ids and copies of rows;
 * refusal() attempts a settlement and turns the error into text, and allocationCount() shows
 * whether anything was written. The copies are taken while the books are being made, so a test
 * that settles something has to read the invoices again. Amounts are in paise.
 */
#include "money/payment_repository.h"
#include "shared/invalid_argument_error.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include "books_fixture.h"

using namespace tarsin;
using namespace tarsin::test;
using books::day;

namespace {

struct Books
{
    std::int64_t party = 0;
    std::int64_t advance = 0; // 10,000 paise in, 4,000 of it already on S-0
    Invoice s1;               // 5,000
    Invoice s2;               // 3,000
    Invoice bill;             // purchase of the same party
    Invoice otherParty;       // a sale of someone else
    // Payment of 100 made directly against s2. It leaves 2,900 of s2 outstanding and is not on
    // account, so it cannot be settled.
    std::int64_t invoiceAdvance = 0;
    // Cheque of 500 on account, marked bounced; it must not serve as an advance.
    std::int64_t bounced = 0;
};

Books makeBooks(TestDatabase &t)
{
    return t.run([](Connection &c) {
        Books b;
        b.party = books::addParty(c, QStringLiteral("Asha"));
        const std::int64_t other = books::addParty(c, QStringLiteral("Bina"));
        const Invoice s0 = books::sale(c, b.party, 4000, day(2024, 5, 1), QStringLiteral("S-0"));
        b.s1 = books::sale(c, b.party, 5000, day(2024, 5, 2), QStringLiteral("S-1"));
        b.s2 = books::sale(c, b.party, 3000, day(2024, 5, 3), QStringLiteral("S-2"));
        b.bill = books::addInvoice(c, b.party, QStringLiteral("purchase"), 9000, day(2024, 5, 4),
                                   QStringLiteral("PB-1"));
        b.otherParty = books::sale(c, other, 9000, day(2024, 5, 5), QStringLiteral("S-9"));
        b.advance =
            books::payOnAccount(c, b.party, {QStringLiteral("in"), 10000, day(2024, 4, 1)}).id;
        // Uses up 4000 of the 10000, so each test starts with 6000 unallocated and one allocation
        // row.
        PaymentsDao(c).settleOnAccountPayment(b.advance, {{s0.id, 4000}});
        b.invoiceAdvance = books::payInvoice(c, b.s2, {QStringLiteral("in"), 100, day(2024, 5, 6)});
        b.bounced =
            books::payOnAccount(
                c, b.party, {QStringLiteral("in"), 500, day(2024, 4, 2), QStringLiteral("cheque")})
                .id;
        PaymentsDao(c).markChequeBounced(b.bounced);
        return b;
    });
}

// Returns an empty string when the settlement goes through, and it has then really been carried
// out. For an InvalidArgumentError the argument name comes before the message, as in "amount: An
// allocation amount must be positive". Exceptions of other kinds pass through.
QString refusal(TestDatabase &t, std::int64_t payment, const InvoiceAllocations &allocations)
{
    try {
        await(PaymentRepository(t.db()).settleAdvance(payment, allocations));
        return {};
    } catch (const InvalidArgumentError &e) {
        return e.argumentName() + QStringLiteral(": ") + e.message();
    } catch (const UserFacingError &e) {
        return e.message();
    }
}

std::int64_t allocationCount(TestDatabase &t)
{
    return t.run([](Connection &c) {
        return books::count(c, QStringLiteral("SELECT COUNT(*) FROM payment_allocations"));
    });
}

} // namespace

TEST(AdvanceSettlement, RefusalsComeInTheirOrderAndWriteNothing)
{
    TestDatabase t;
    const Books b = makeBooks(t);
    // The payment is checked even when there is nothing to allocate, so the first three cases pass
    // no invoices. 5000 + 1001 = 6001 is one more than the 6000 left, though each amount alone
    // would fit its invoice. Invoice 12345 does not exist and comes after two valid amounts,
    // neither of which may stay written.
    struct Case
    {
        const char *what;
        std::int64_t payment;
        InvoiceAllocations allocations;
        const char *refusal;
    } cases[] = {
        {"missing payment", 999, {}, "Cannot settle a missing or deleted payment."},
        {"payment against an invoice",
         b.invoiceAdvance,
         {},
         "Only an on-account payment can be settled."},
        {"bounced cheque", b.bounced, {}, "Cannot settle from a bounced cheque."},
        {"a negative amount among valid ones",
         b.advance,
         {{b.s1.id, 100}, {b.s2.id, -100}},
         "amount: An allocation amount must be positive"},
        {"one paisa above what is unallocated",
         b.advance,
         {{b.s1.id, 5000}, {b.s2.id, 1001}},
         "Cannot allocate 6001 paise; only 6000 unallocated."},
        {"an invoice of the wrong type",
         b.advance,
         {{b.bill.id, 100}},
         "A 'in' advance can only settle a sales invoice (got purchase)."},
        {"another party's invoice",
         b.advance,
         {{b.otherParty.id, 100}},
         "Cannot settle an invoice belonging to another party."},
        {"the third invoice fails after two were written",
         b.advance,
         {{b.s1.id, 1000}, {b.s2.id, 1000}, {12345, 1000}},
         "Cannot settle a missing or deleted invoice."},
        {"more than the invoice's outstanding",
         b.advance,
         {{b.s2.id, 2901}},
         "Cannot allocate 2901 paise to invoice S-2; only 2900 outstanding."},
    };
    const std::int64_t before = allocationCount(t);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusal(t, c.payment, c.allocations), QString::fromUtf8(c.refusal));
        // The cases share one set of books, which works only because a refusal leaves no rows
        // behind.
        EXPECT_EQ(allocationCount(t), before);
    }
}

TEST(AdvanceSettlement, AllocationsRefreshTheInvoicesAndUseUpTheAdvance)
{
    TestDatabase t;
    const Books b = makeBooks(t);
    PaymentRepository repository(t.db());
    // An empty list or an amount of zero is accepted and writes nothing; the one row counted below
    // is the 4000 on S-0.
    EXPECT_EQ(refusal(t, b.advance, {}), QString());
    EXPECT_EQ(refusal(t, b.advance, {{b.s1.id, 0}}), QString());
    EXPECT_EQ(allocationCount(t), 1);

    await(repository.settleAdvance(b.advance, {{b.s1.id, 5000}, {b.s2.id, 1000}})); // exactly 6000
    const auto [s1, s2] = t.run([&](Connection &c) {
        return std::pair{books::invoiceById(c, b.s1.id), books::invoiceById(c, b.s2.id)};
    });
    EXPECT_EQ(s1.status, QStringLiteral("paid"));
    EXPECT_EQ(s2.status, QStringLiteral("partial"));
    // 100 was already paid on S-2 before the 1000 came from the advance.
    EXPECT_EQ(s2.paidPaise, 1100);

    // The second settlement sees the first one's allocations.
    EXPECT_EQ(refusal(t, b.advance, {{b.s2.id, 1}}),
              QStringLiteral("Cannot allocate 1 paise; only 0 unallocated."));
    const auto advances = await(repository.getPartyAdvancePayments(b.party));
    ASSERT_EQ(advances.size(), 1u); // the bounced cheque is not listed
    // 4000 + 5000 + 1000: the advance is used up but still listed.
    EXPECT_EQ(advances[0].allocatedPaise, 10000);
    EXPECT_EQ(advances[0].unallocatedPaise(), 0);
}

TEST(AdvanceSettlement, OpenInvoicesLeaveOutPaidReturnsAndOtherKinds)
{
    TestDatabase t;
    const Books b = makeBooks(t);
    t.run([&](Connection &c) {
        // Marked paid although its stored paid amount is below the total.
        c.execute(QStringLiteral("UPDATE invoices SET status = 'paid' WHERE id = ?"), {b.s1.id});
        books::addInvoice(c, b.party, QStringLiteral("sales_return"), -100, day(2024, 5, 9),
                          QStringLiteral("CN-1"));
    });
    PaymentRepository repository(t.db());
    // An incoming advance is matched with sales. S-0 is covered by its allocation, S-1 is marked
    // paid and the return is not a sale, so only S-2 is left, with 3000 - 100 = 2900.
    const auto sales =
        await(repository.getOpenInvoicesForSettlement(b.party, QStringLiteral("in")));
    ASSERT_EQ(sales.size(), 1u);
    EXPECT_EQ(sales[0].invoiceNumber, QStringLiteral("S-2"));
    EXPECT_EQ(sales[0].outstandingPaise(), 2900);
    const auto bills =
        await(repository.getOpenInvoicesForSettlement(b.party, QStringLiteral("out")));
    ASSERT_EQ(bills.size(), 1u);
    EXPECT_EQ(bills[0].invoiceId, b.bill.id);
}
