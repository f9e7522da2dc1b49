/*
 * Checks what purging and restoring a soft-deleted payment does to its allocations and to the
 * invoices behind them. Each test builds its own database, makes its rows through the books
 * helpers, and then imitates deletion by writing deleted_at straight into the tables, which lets
 * it pick the exact instants. The DAO calls run inside a t.run callback that hands their results
 * back as a tuple, and the expectations follow outside it.
 */
#include "support/test_database.h"

#include <gtest/gtest.h>

#include "books_fixture.h"

using namespace tarsin;
using namespace tarsin::test;
using books::day;

TEST(PaymentPurge, OnlyADeletedPaymentGoesAndTakesAllItsAllocations)
{
    TestDatabase t;
    const auto [liveResult, purged, allocationsLeft, paymentsLeft] = t.run([](Connection &c) {
        const std::int64_t party = books::addParty(c, QStringLiteral("Asha"));
        const Invoice s1 = books::sale(c, party, 1000, day(2024, 6, 1), QStringLiteral("S-1"));
        const Invoice s2 = books::sale(c, party, 1000, day(2024, 6, 1), QStringLiteral("S-2"));
        const Payment advance =
            books::payOnAccount(c, party, {QStringLiteral("in"), 2000, day(2024, 6, 2)});
        PaymentsDao dao(c);
        // Takes 1000 of the 2000 advance, 500 for each sale, so the payment ends up with two
        // allocation rows for the purge to take along.
        dao.settleOnAccountPayment(advance.id, {{s1.id, 500}, {s2.id, 500}});
        // Tried while the payment is still live: it has to return false and leave the row, or the
        // second purge would find nothing to remove.
        const bool whileLive = dao.purgePayment(advance.id);
        // One allocation is deleted at 5, the payment at 9, and the other allocation stays live. A
        // purge that took only allocations sharing the payment's instant would leave rows behind
        // and fail the count of 0.
        c.execute(QStringLiteral("UPDATE payment_allocations SET deleted_at = 5 WHERE id = 1"));
        c.execute(QStringLiteral("UPDATE payments SET deleted_at = 9 WHERE id = ?"), {advance.id});
        const bool gone = dao.purgePayment(advance.id);
        return std::tuple{
            whileLive, gone,
            books::count(c, QStringLiteral("SELECT COUNT(*) FROM payment_allocations")),
            books::count(c, QStringLiteral("SELECT COUNT(*) FROM payments"))};
    });
    EXPECT_FALSE(liveResult);
    EXPECT_TRUE(purged);
    EXPECT_EQ(allocationsLeft, 0);
    EXPECT_EQ(paymentsLeft, 0);
}

TEST(PaymentRestore, AnAdvanceComesBackWithTheAllocationsDeletedWithIt)
{
    TestDatabase t;
    const auto [first, second, s1, s2, s3, liveAllocations] = t.run([](Connection &c) {
        const std::int64_t party = books::addParty(c, QStringLiteral("Asha"));
        std::vector<Invoice> sales;
        for (int i = 1; i <= 3; ++i)
            sales.push_back(
                books::sale(c, party, 1000, day(2024, 6, i), QStringLiteral("S-%1").arg(i)));
        const Payment advance =
            books::payOnAccount(c, party, {QStringLiteral("in"), 3000, day(2024, 6, 5)});
        PaymentsDao dao(c);
        // The advance of 3000 is used up, 1000 for each sale, so a sale is fully paid exactly when
        // its allocation is live.
        dao.settleOnAccountPayment(advance.id,
                                   {{sales[0].id, 1000}, {sales[1].id, 1000}, {sales[2].id, 1000}});
        // One allocation went earlier, the rest with the payment at instant 700.
        c.execute(QStringLiteral(
                      "UPDATE payment_allocations SET deleted_at = 600 WHERE invoice_uuid = ?"),
                  {sales[2].uuid});
        // Must run after the update above: the IS NULL filter then skips the allocation already
        // marked 600. In the other order nothing would keep 700 apart from the earlier deletion.
        c.execute(QStringLiteral(
            "UPDATE payment_allocations SET deleted_at = 700 WHERE deleted_at IS NULL"));
        c.execute(QStringLiteral("UPDATE payments SET deleted_at = 700 WHERE id = ?"),
                  {advance.id});
        // The raw updates go past the DAO, so the stored statuses are recomputed by hand here.
        // Without this the third sale would keep whatever status the settlement gave it.
        for (const Invoice &sale : sales)
            dao.refreshInvoicePaymentStatus(sale.id);
        const auto r1 = dao.restorePayment(advance.id);
        // By now the payment is live again, so a second restore finds no deleted payment and
        // reports notFound.
        const auto r2 = dao.restorePayment(advance.id);
        return std::tuple{r1.outcome,
                          r2.outcome,
                          books::invoiceById(c, sales[0].id),
                          books::invoiceById(c, sales[1].id),
                          books::invoiceById(c, sales[2].id),
                          books::count(c, QStringLiteral("SELECT COUNT(*) FROM payment_allocations "
                                                         "WHERE deleted_at IS NULL"))};
    });
    EXPECT_EQ(first, PaymentRestoreOutcome::restored);
    EXPECT_EQ(second, PaymentRestoreOutcome::notFound);
    // Only the two allocations that share the payment's instant, 700, come back; the one from 600
    // stays deleted. That leaves the first two sales paid with 1000 of 1000 and the third unpaid.
    EXPECT_EQ(liveAllocations, 2);
    EXPECT_EQ(s1.status, QStringLiteral("paid"));
    EXPECT_EQ(s2.status, QStringLiteral("paid"));
    EXPECT_EQ(s3.status, QStringLiteral("unpaid"));
}

TEST(PaymentRestore, AnInvoicePaymentWaitsForItsInvoiceAndKeepsItsChequeState)
{
    TestDatabase t;
    const auto [blocked, restored, stillDeleted] = t.run([](Connection &c) {
        const std::int64_t party = books::addParty(c, QStringLiteral("Asha"));
        const Invoice sale = books::sale(c, party, 1000, day(2024, 6, 1), QStringLiteral("S-1"));
        const std::int64_t cheque = books::payInvoice(
            c, sale, {QStringLiteral("in"), 400, day(2024, 6, 2), QStringLiteral("cheque")});
        PaymentsDao dao(c);
        // The cheque is cleared before the deletion so that the last query can tell whether the
        // restore kept that state or reset it.
        dao.markChequeCleared(cheque, books::cashUuid(c));
        c.execute(QStringLiteral("UPDATE payments SET deleted_at = 50"));
        c.execute(QStringLiteral("UPDATE invoices SET deleted_at = 50"));
        const auto whileDeleted = dao.restorePayment(cheque);
        // Counted after the blocked attempt, to show that the refusal left the payment deleted and
        // changed nothing halfway.
        const auto deletedRows = books::count(c, QStringLiteral("SELECT COUNT(*) FROM payments "
                                                                "WHERE deleted_at IS NOT NULL"));
        c.execute(QStringLiteral("UPDATE invoices SET deleted_at = NULL"));
        // deletedRows is already a stored number here, so restoring inside the tuple cannot alter
        // it.
        return std::tuple{whileDeleted.outcome, dao.restorePayment(cheque), deletedRows};
    });
    EXPECT_EQ(blocked, PaymentRestoreOutcome::invoiceDeleted);
    EXPECT_EQ(stillDeleted, 1);
    EXPECT_EQ(restored.outcome, PaymentRestoreOutcome::restored);
    // An ASSERT because the lines below dereference the optional.
    ASSERT_TRUE(restored.invoice.has_value());
    // 400 of the 1000 owed, so the restored payment counts towards the invoice again.
    EXPECT_EQ(restored.invoice->status, QStringLiteral("partial"));
    EXPECT_EQ(restored.invoice->paidPaise, 400);
    const auto status = t.run([](Connection &c) {
        return std::get<QString>(
            c.queryValue(QStringLiteral("SELECT cheque_status FROM payments")));
    });
    EXPECT_EQ(status, QStringLiteral("cleared"));
}
