/*
 * Exercises the recording of payments: which refusal wins when several apply, which columns are
 * filled, how printed texts are cleaned, whose party is stored and what status the invoice gets.
 * Most calls go through PaymentRepository and are awaited outside t.run, while rows are set up and
 * read back inside it. Some go to PaymentsDao directly, to reach checks and states the repository
 * would not let through. Refusals are compared as text through refusalOf, and paymentCount then
 * confirms that nothing was written.
 */
#include "money/payment_repository.h"
#include "safety/closed_financial_year_exception.h"
#include "shared/invalid_argument_error.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include "books_fixture.h"

using namespace tarsin;
using namespace tarsin::test;
using books::day;

namespace {

// An incoming cash payment dated 1 July 2024 unless told otherwise, so a test changes only the
// field it is about. The amount is passed on unchecked, which lets the refusal tests hand in 0 or
// a negative one.
PaymentInput payment(std::int64_t amount, const char *direction = "in", const char *method = "cash")
{
    PaymentInput in;
    in.direction = QString::fromUtf8(direction);
    in.amountPaise = amount;
    in.paymentDate = day(2024, 7, 1);
    in.method = QString::fromUtf8(method);
    return in;
}

// The text of the refusal a recording ends with, with "argument:" in front of an invalid
// argument's name; empty when it was recorded.
template <class F> QString refusalOf(F &&record)
{
    try {
        record();
        return {};
    } catch (const InvalidArgumentError &e) {
        return e.argumentName() + QStringLiteral(": ") + e.message();
    } catch (const UserFacingError &e) {
        // Exceptions of other kinds are not caught here, so they fail the test instead of passing
        // for a refusal.
        return e.message();
    }
}

// Counts without a deleted_at filter, so a refused recording that left even a soft-deleted row
// would show.
std::int64_t paymentCount(TestDatabase &t)
{
    return t.run([](Connection &c) {
        return books::count(c, QStringLiteral("SELECT COUNT(*) FROM payments"));
    });
}

} // namespace

// The first call carries three faults at once: a date in a closed year, an amount of 0 and a
// deleted party. Each later call mends one of them, so the message that comes back shows which
// check runs next: year, then amount, then party.
TEST(PaymentRecording, OnAccountRefusalsComeInTheirOrder)
{
    TestDatabase t;
    const std::int64_t party = t.run([](Connection &c) {
        const std::int64_t id = books::addParty(c, QStringLiteral("Gone"));
        c.execute(QStringLiteral("UPDATE parties SET deleted_at = 1 WHERE id = ?"), {id});
        books::closeYear(c, QStringLiteral("2023-24"));
        return id;
    });
    PaymentRepository repository(t.db());
    PaymentInput closedYear = payment(0);
    // 5 January 2024 lies in the April to March year 2023-24, which the setup closed.
    closedYear.paymentDate = day(2024, 1, 5);
    // The expected text comes from the exception itself, so this test fixes which refusal is
    // raised and not its wording.
    EXPECT_EQ(refusalOf([&] { await(repository.recordOnAccountPayment(party, closedYear)); }),
              ClosedFinancialYearException(QStringLiteral("2023-24")).message());
    EXPECT_EQ(refusalOf([&] { await(repository.recordOnAccountPayment(party, payment(0))); }),
              QStringLiteral("amountPaise: A payment amount must be positive"));
    EXPECT_EQ(
        refusalOf([&] { await(repository.recordOnAccountPayment(party, payment(100))); }),
        QStringLiteral("Cannot record an on-account payment for a missing or deleted party."));

    // Goes to the DAO directly, because it has checks of its own that hold whatever the caller
    // verified before.
    const auto daoRefusal = [&](PaymentsCompanion changes) {
        return refusalOf([&] {
            t.run([changes](Connection &c) { PaymentsDao(c).insertOnAccountPayment(changes); });
        });
    };
    PaymentsCompanion withInvoice = PaymentRepository::paymentChanges(payment(100));
    // The id is set but no party is, as the next check shows for the same changes without the
    // invoice. Getting the invoice message here therefore means that check comes before the party
    // one.
    withInvoice.invoiceId = std::optional<std::int64_t>(7);
    EXPECT_EQ(daoRefusal(withInvoice),
              QStringLiteral("invoiceId: An on-account payment must NOT reference an invoice"));
    EXPECT_EQ(daoRefusal(PaymentRepository::paymentChanges(payment(100))),
              QStringLiteral("partyId: An on-account payment must reference a party"));
    // Five attempts were refused above, three by the repository and two by the DAO, and none may
    // leave a row.
    EXPECT_EQ(paymentCount(t), 0);
}

TEST(PaymentRecording, InvoiceRefusalsComeInTheirOrder)
{
    TestDatabase t;
    const auto [sale, bill, note, deleted] = t.run([](Connection &c) {
        const std::int64_t id = books::addParty(c, QStringLiteral("Both"));
        const Invoice s = books::sale(c, id, 1000, day(2024, 7, 1), QStringLiteral("S-1"));
        const Invoice b = books::addInvoice(c, id, QStringLiteral("purchase"), 1000,
                                            day(2024, 7, 1), QStringLiteral("PB-1"));
        // A return carries a negative total, here -500, while the sales and the bill carry
        // positive ones.
        const Invoice n = books::addInvoice(c, id, QStringLiteral("sales_return"), -500,
                                            day(2024, 7, 1), QStringLiteral("CN-1"));
        const Invoice d = books::sale(c, id, 1000, day(2024, 7, 1), QStringLiteral("S-2"));
        // The copy held in d was read before this update and still looks live, so the refusal has
        // to come from the stored row and not from the Invoice the caller passes.
        c.execute(QStringLiteral("UPDATE invoices SET deleted_at = 1 WHERE id = ?"), {d.id});
        return std::tuple{s, b, n, d};
    });
    PaymentRepository repository(t.db());
    struct Case
    {
        // Names the case in the trace, since all cases fail at the same EXPECT line.
        const char *what;
        Invoice invoice;
        PaymentInput input;
        const char *refusal;
    } cases[] = {
        {"amount", sale, payment(-5), "amountPaise: A payment amount must be positive"},
        {"deleted invoice", deleted, payment(100),
         "Cannot record a payment against a missing or deleted invoice."},
        {"credit note", note, payment(100, "out"),
         "Cannot record a payment against a credit note / return."},
        {"sale paid out", sale, payment(100, "out"), "direction: A sales requires direction 'in'"},
        {"bill paid in", bill, payment(100, "in"),
         "direction: A purchase requires direction 'out'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusalOf([&] { await(repository.recordInvoicePayment(c.invoice, c.input)); }),
                  QString::fromUtf8(c.refusal));
    }
    EXPECT_EQ(paymentCount(t), 0);

    // The bill is owed 1000. After 400 it is partial; after 900 more it is paid, with paidPaise at
    // 1300, so an overpayment is accepted and not capped at the total. Both calls pass the same
    // old copy of the bill, so the second total cannot be built from what the caller holds.
    const Invoice partial = await(repository.recordInvoicePayment(bill, payment(400, "out")));
    EXPECT_EQ(partial.status, QStringLiteral("partial"));
    const Invoice over = await(repository.recordInvoicePayment(bill, payment(900, "out")));
    EXPECT_EQ(over.status, QStringLiteral("paid"));
    EXPECT_EQ(over.paidPaise, 1300);
}

TEST(PaymentRecording, ChequeColumnsAreFilledOnlyForCheques)
{
    TestDatabase t;
    const std::int64_t party =
        t.run([](Connection &c) { return books::addParty(c, QStringLiteral("Asha")); });
    PaymentRepository repository(t.db());
    PaymentInput cheque = payment(1000, "in", "cheque");
    // A number made only of spaces counts as none and is stored as null, not as an empty text.
    cheque.chequeNumber = QStringLiteral("  ");
    const Payment recorded = await(repository.recordOnAccountPayment(party, cheque));
    EXPECT_EQ(recorded.chequeStatus, QStringLiteral("open"));
    // No cheque date was given, so the payment date stands in for it.
    EXPECT_EQ(recorded.chequeDate, cheque.paymentDate);
    EXPECT_EQ(recorded.chequeNumber, std::nullopt);
    // Only the party's id was passed; the uuid is filled in during recording. A null would turn
    // into an empty string here and fail just as an empty one does.
    EXPECT_FALSE(recorded.partyUuid.value_or(QString()).isEmpty());

    // Cheque details left over on a cash payment must be dropped: a number and a date go in, and
    // all five cheque columns come out null. The date 5 merely has to be set.
    PaymentInput cash = payment(1000);
    cash.chequeNumber = QStringLiteral("123");
    cash.chequeDate = 5;
    const Payment plain = await(repository.recordOnAccountPayment(party, cash));
    EXPECT_EQ(plain.chequeNumber, std::nullopt);
    EXPECT_EQ(plain.chequeDate, std::nullopt);
    EXPECT_EQ(plain.chequeStatus, std::nullopt);
    EXPECT_EQ(plain.chequeDepositAccountUuid, std::nullopt);
    EXPECT_EQ(plain.clearedAt, std::nullopt);
}

// What prints on a receipt is kept as it prints: one-line texts on one line, notes without
// control characters.
TEST(PaymentRecording, PrintedTextsAreKeptUnderTheNameRule)
{
    TestDatabase t;
    const std::int64_t party =
        t.run([](Connection &c) { return books::addParty(c, QStringLiteral("Asha")); });
    PaymentInput cheque = payment(1000, "in", "cheque");
    // The tab inside becomes a single space and the newline at the end is trimmed, giving "00
    // 4471".
    cheque.chequeNumber = QStringLiteral("00\t4471\n");
    // The line break between the words turns into one space, while the control character and the
    // outer blanks disappear.
    cheque.reference = QStringLiteral(" SBI\r\nMG Road\u0007 ");
    // Notes may span lines, so the inner break survives as a plain \n and only the closing one
    // goes. QStringLiteral takes its length from the literal, so the embedded null character does
    // not cut the text short before the code under test removes it.
    cheque.notes = QStringLiteral("first line\r\nsecond\u0000 line\n");
    const Payment recorded = await(PaymentRepository(t.db()).recordOnAccountPayment(party, cheque));
    EXPECT_EQ(recorded.chequeNumber, QStringLiteral("00 4471"));
    EXPECT_EQ(recorded.reference, QStringLiteral("SBI MG Road"));
    EXPECT_EQ(recorded.notes, QStringLiteral("first line\nsecond line"));
}

TEST(PaymentRecording, OnlyThePaymentDateMeetsTheYearLock)
{
    TestDatabase t;
    const std::int64_t party = t.run([](Connection &c) {
        books::closeYear(c, QStringLiteral("2023-24"));
        return books::addParty(c, QStringLiteral("Asha"));
    });
    PaymentInput cheque = payment(1000, "in", "cheque");
    // The payment date stays 1 July 2024, in an open year. Checking the cheque date against the
    // lock as well would refuse this payment.
    cheque.chequeDate = day(2024, 3, 1); // in the closed year
    EXPECT_NO_THROW(await(PaymentRepository(t.db()).recordOnAccountPayment(party, cheque)));
}

TEST(PaymentRecording, AgainstAnInvoiceThePartyComesFromTheInvoiceRow)
{
    TestDatabase t;
    const auto [invoice, walkIn, other] = t.run([](Connection &c) {
        const std::int64_t asha = books::addParty(c, QStringLiteral("Asha"));
        const std::int64_t bina = books::addParty(c, QStringLiteral("Bina"));
        const Invoice s = books::sale(c, asha, 1000, day(2024, 7, 1), QStringLiteral("S-1"));
        // A sale without a party, to cover an invoice that has none to pass on to its payment.
        const Invoice w =
            books::sale(c, std::nullopt, 1000, day(2024, 7, 1), QStringLiteral("S-2"));
        // The invoice moves to another party after the caller read it.
        c.execute(QStringLiteral("UPDATE invoices SET party_id = ?, party_uuid = ? WHERE id = ?"),
                  {bina, books::uuidOf(c, "parties", bina), s.id});
        return std::tuple{s, w, bina};
    });
    PaymentRepository repository(t.db());
    // The copy passed here still names Asha, but the row now belongs to Bina. The payment has to
    // follow the row, or it would be booked to a party that no longer holds the invoice.
    await(repository.recordInvoicePayment(invoice, payment(100)));
    await(repository.recordInvoicePayment(walkIn, payment(100)));
    const auto rows = t.run([](Connection &c) {
        return c.select<PaymentsTable>(QStringLiteral("SELECT * FROM payments ORDER BY id"));
    });
    // The rows are ordered by id, so index 0 is the payment recorded first. The size is asserted
    // because indexing a shorter vector would be undefined.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].partyId, other);
    EXPECT_EQ(rows[0].invoiceUuid, invoice.uuid);
    // Without a party on the invoice both party columns stay null, and the recording still goes
    // through.
    EXPECT_EQ(rows[1].partyId, std::nullopt);
    EXPECT_EQ(rows[1].partyUuid, std::nullopt);
}

TEST(PaymentStatus, NotesCompareWithWhatIsOwedAndNothingOwedIsSettled)
{
    TestDatabase t;
    const auto [note, refunded, zero] = t.run([](Connection &c) {
        const std::int64_t id = books::addParty(c, QStringLiteral("Asha"));
        PaymentsDao dao(c);
        const Invoice n = books::addInvoice(c, id, QStringLiteral("sales_return"), -50000,
                                            day(2024, 7, 1), QStringLiteral("CN-1"));
        const Invoice r = books::addInvoice(c, id, QStringLiteral("sales_return"), -50000,
                                            day(2024, 7, 1), QStringLiteral("CN-2"));
        // Inserted by hand because recordInvoicePayment refuses credit notes, as the invoice
        // refusals test shows.
        PaymentsCompanion refund;
        refund.invoiceId = std::optional<std::int64_t>(r.id);
        refund.direction = QStringLiteral("in");
        refund.amountPaise = 20000;
        refund.paymentDate = day(2024, 7, 2);
        insert(c, refund);
        const Invoice z = books::sale(c, id, 0, day(2024, 7, 1), QStringLiteral("S-0"));
        return std::tuple{dao.refreshInvoicePaymentStatus(n.id),
                          dao.refreshInvoicePaymentStatus(r.id),
                          dao.refreshInvoicePaymentStatus(z.id)};
    });
    // The note's total is -50000 with nothing paid. Comparing 0 with the signed total would call
    // it paid, since 0 is above -50000, so the status has to use the size of what is owed.
    EXPECT_EQ(note.status, QStringLiteral("unpaid"));
    // 20000 of 50000 is paid back, hence partial.
    EXPECT_EQ(refunded.status, QStringLiteral("partial"));
    EXPECT_EQ(refunded.paidPaise, 20000);
    // Nothing paid against nothing owed counts as settled, so a sale of 0 does not stay unpaid for
    // ever.
    EXPECT_EQ(zero.status, QStringLiteral("paid"));
    // No invoice has the id 999; the refresh throws instead of returning an empty invoice.
    EXPECT_THROW(t.run([](Connection &c) { PaymentsDao(c).refreshInvoicePaymentStatus(999); }),
                 InvalidStateError);
}
