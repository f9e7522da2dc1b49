/*
 * Checks that stock of serial-tracked items stays equal to the units marked in stock while bills
 * are saved, deleted, restored and edited. The fixture wraps these actions around one Shop; tests
 * capture units on a purchase, pick them by uuid on later bills, and compare refusal messages,
 * unit statuses and stock. Fixed stories cover units that have moved on since a bill was saved,
 * and a long random run mixes the actions and checks the invariants after the steps it carries
 * out.
 */
#include "invoicing/invoice_errors.h"
#include "invoicing/invoices_dao.h"

#include <gtest/gtest.h>

#include <random>

#include "invoicing_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

const std::int64_t kJuneInvoiceSerials = istDay(2025, 6, 1);

// The quantity is derived from the list, so three numbers make 3000, that is three units. Lines
// built this way meet the rule of one serial per unit, and a refusal must come from something
// else.
InvoiceLineDraft captured(const Item &item, const QStringList &numbers)
{
    InvoiceLineDraft line = lineOf(item.id, 1000 * numbers.size(), 100);
    line.serials = LineSerialSelection{numbers, {}};
    return line;
}

// The counterpart for units already on record: it takes uuids, not serial numbers, and again sets
// the quantity from their count.
InvoiceLineDraft picked(const Item &item, const QStringList &uuids)
{
    InvoiceLineDraft line = lineOf(item.id, 1000 * uuids.size(), 100);
    line.serials = LineSerialSelection{{}, uuids};
    return line;
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own empty Shop
// and serial numbers can be reused between tests.
class SerialBills : public ::testing::Test
{
protected:
    Item tracked(const QString &name)
    {
        return shop.addItem(name, 0, [](ItemFields &f) { f.trackSerials = true; });
    }
    Invoice purchase(std::vector<InvoiceLineDraft> lines)
    {
        return shop.wait(shop.invoices().createPurchase(
            billOf(kJuneInvoiceSerials, std::move(lines)), std::nullopt, std::nullopt));
    }
    Invoice sale(std::vector<InvoiceLineDraft> lines)
    {
        return shop.wait(shop.invoices().createSale(billOf(kJuneInvoiceSerials, std::move(lines))));
    }
    Invoice creditNote(std::vector<InvoiceLineDraft> lines)
    {
        return shop.wait(
            shop.invoices().createSalesReturn(billOf(kJuneInvoiceSerials, std::move(lines)), {}));
    }
    Invoice debitNote(std::vector<InvoiceLineDraft> lines)
    {
        return shop.wait(shop.invoices().createPurchaseReturn(
            billOf(kJuneInvoiceSerials, std::move(lines)), {}));
    }
    // Deleting and restoring each take a moment of their own, as they do in the shop.
    bool remove(const Invoice &bill)
    {
        shop.clock().advance(1000);
        return shop.wait(shop.invoices().deleteInvoice(bill.id));
    }
    // Calls the DAO directly and hands back the outcome. A refusal over serial units arrives as an
    // exception instead, so callers expecting one wrap this in refusal.
    InvoiceRestoreOutcome restore(const Invoice &bill)
    {
        shop.clock().advance(1000);
        return shop.run([&](Connection &c) {
            return InvoicesDao(c).restoreInvoiceInTransaction(bill.id).outcome;
        });
    }
    // Searches by number alone, without the item, and uses the row unchecked. The number must
    // therefore belong to a live unit and be unique across the items of the test.
    QString uuidOf(const QString &number)
    {
        return shop.run([&](Connection &c) {
            return c
                .queryOne(QStringLiteral("SELECT uuid FROM item_serials WHERE serial_no = ? AND "
                                         "deleted_at IS NULL"),
                          {number})
                ->text(u"uuid");
        });
    }
    QString statusOf(const QString &number)
    {
        return shop.run([&](Connection &c) {
            return c
                .queryOne(QStringLiteral("SELECT status FROM item_serials WHERE serial_no = ? "
                                         "AND deleted_at IS NULL"),
                          {number})
                ->text(u"status");
        });
    }
    bool isLive(const Invoice &bill)
    {
        return shop.count(QStringLiteral("SELECT deleted_at IS NULL FROM invoices WHERE id = ?"),
                          {bill.id}) == 1;
    }
    // Gives the message of a serial refusal, or an empty string when the attempt went through.
    // Other exceptions are not caught here and fail the test.
    template <class F> QString refusal(F &&attempt)
    {
        try {
            attempt();
        } catch (const SerialStockException &e) {
            return e.message();
        }
        return {};
    }

    Shop shop;
};

} // namespace

// A restored sale must take back the very unit it sold. X is on the second sale by then, and
// although Y is in stock it may not stand in for X, so the message counts 0 of 1.
TEST_F(SerialBills, ASaleComesBackOnlyWithTheUnitsItSold)
{
    const Item phone = tracked(QStringLiteral("Phone"));
    purchase({captured(phone, {QStringLiteral("X"), QStringLiteral("Y")})});
    const Invoice first = sale({picked(phone, {uuidOf(QStringLiteral("X"))})});
    EXPECT_TRUE(remove(first));
    // X went back into stock with the deletion and was sold again meanwhile.
    const Invoice second = sale({picked(phone, {uuidOf(QStringLiteral("X"))})});

    EXPECT_EQ(refusal([&] { restore(first); }),
              QStringLiteral("Cannot restore this invoice — only 0 of the 1 serial(s) of "
                             "\"Phone\" it needs are still in stock for it."));
    EXPECT_FALSE(isLive(first));
    EXPECT_EQ(shop.stockOf(phone.id), 1000);
    EXPECT_EQ(statusOf(QStringLiteral("Y")), QStringLiteral("in_stock"));
    EXPECT_SERIAL_INVARIANT(shop.db());

    // Undone in order, each bill goes and comes back with its own unit.
    EXPECT_TRUE(remove(second));
    EXPECT_EQ(restore(second), InvoiceRestoreOutcome::Restored);
    EXPECT_EQ(statusOf(QStringLiteral("X")), QStringLiteral("sold"));
    EXPECT_SERIAL_INVARIANT(shop.db());
    EXPECT_STOCK_INVARIANT(shop.db());
}

// The credit note has already brought Q back into stock. Deleting the sale as well would return
// the same unit a second time and make stock 2000 for one phone, so it is refused and stock stays
// at 1000.
TEST_F(SerialBills, ASaleGoesOnlyWhileItsUnitsAreStillSoldOnIt)
{
    const Item phone = tracked(QStringLiteral("Phone"));
    purchase({captured(phone, {QStringLiteral("Q")})});
    const Invoice sold = sale({picked(phone, {uuidOf(QStringLiteral("Q"))})});
    creditNote({picked(phone, {uuidOf(QStringLiteral("Q"))})});

    EXPECT_EQ(refusal([&] { remove(sold); }),
              QStringLiteral("Cannot delete this invoice — only 0 of the 1 serial(s) of "
                             "\"Phone\" it needs are still sold on it."));
    EXPECT_TRUE(isLive(sold));
    EXPECT_EQ(shop.stockOf(phone.id), 1000);
    EXPECT_SERIAL_INVARIANT(shop.db());
}

// Follows A through sale, credit note and second sale, and B through a debit note, which empties
// the stock: 2 - 1 + 1 - 1 - 1 = 0.
TEST_F(SerialBills, NotesMoveOnlyUnitsThatAreThere)
{
    const Item phone = tracked(QStringLiteral("Phone"));
    purchase({captured(phone, {QStringLiteral("A"), QStringLiteral("B")})});
    sale({picked(phone, {uuidOf(QStringLiteral("A"))})});
    const Invoice credit = creditNote({picked(phone, {uuidOf(QStringLiteral("A"))})});
    const Invoice debit = debitNote({picked(phone, {uuidOf(QStringLiteral("B"))})});
    sale({picked(phone, {uuidOf(QStringLiteral("A"))})});
    // Nothing is in stock now: the credit note's unit cannot leave again.
    EXPECT_EQ(refusal([&] { remove(credit); }),
              QStringLiteral("Cannot delete this credit note — only 0 of the 1 serial(s) of "
                             "\"Phone\" it needs are in stock."));
    EXPECT_TRUE(remove(debit));
    EXPECT_EQ(statusOf(QStringLiteral("B")), QStringLiteral("in_stock"));
    // Deleting the debit note put B back, so there is now a unit to leave. A is on its second
    // sale, so B goes in its place and becomes sold, which is why restoring the debit note is
    // refused next.
    EXPECT_TRUE(remove(credit));
    EXPECT_EQ(statusOf(QStringLiteral("B")), QStringLiteral("sold"));
    // The debit note would return a unit that is no longer in stock.
    EXPECT_EQ(refusal([&] { restore(debit); }),
              QStringLiteral("Cannot restore this debit note — only 0 of the 1 serial(s) of "
                             "\"Phone\" it needs are in stock."));
    EXPECT_EQ(restore(credit), InvoiceRestoreOutcome::Restored);
    EXPECT_SERIAL_INVARIANT(shop.db());
    EXPECT_STOCK_INVARIANT(shop.db());
}

TEST_F(SerialBills, BillsFromBeforeTrackingCannotMoveTrackedStock)
{
    const Item phone = shop.addItem(QStringLiteral("Phone"));
    const Invoice bought = purchase({lineOf(phone.id, 1000, 100)});
    const Invoice sold = sale({lineOf(phone.id, 1000, 100)});
    // Tracking is switched on after both bills were saved, so they hold a quantity but no units.
    // Reversing either would change stock with no serial to match.
    shop.run([&](Connection &c) {
        c.execute(QStringLiteral("UPDATE items SET track_serials = 1 WHERE id = ?"), {phone.id});
    });
    EXPECT_EQ(refusal([&] { remove(bought); }),
              QStringLiteral("Cannot delete this purchase — only 0 of the 1 serial(s) of "
                             "\"Phone\" it needs are recorded on it."));
    // An edit first has to undo the old purchase, and that fails for want of recorded units even
    // though the new version does bring a number. N is not added, as the invariant check at the
    // end confirms.
    EXPECT_EQ(refusal([&] {
                  shop.wait(shop.invoices().updatePurchase(
                      bought.id,
                      billOf(kJuneInvoiceSerials, {captured(phone, {QStringLiteral("N")})}),
                      std::nullopt, std::nullopt));
              }),
              QStringLiteral("Cannot edit this purchase — only 0 of the 1 serial(s) of "
                             "\"Phone\" it needs are recorded on it."));
    EXPECT_FALSE(refusal([&] { remove(sold); }).isEmpty());
    EXPECT_EQ(shop.stockOf(phone.id), 0);
    EXPECT_SERIAL_INVARIANT(shop.db());
}

// Random runs of every bill action over serial-tracked items: after each step, refused or
// not, each item's stock is exactly its in-stock units.
TEST_F(SerialBills, RandomBillHistoriesKeepStockEqualToTheUnitsInStock)
{
    const std::vector<Item> items = {tracked(QStringLiteral("Phone")),
                                     tracked(QStringLiteral("Tablet"))};
    // An untracked item with 50 units of opening stock. Putting it on many of the bills mixes
    // lines with and without serials.
    const Item cable = shop.addItem(QStringLiteral("Cable"), 50'000);
    // The fixed seed repeats the same run with a given standard library. The distribution and the
    // shuffle may choose differently in another library, so a failing step number need not carry
    // over.
    std::mt19937 random(20250601);
    // Gives a number from 0 to n - 1. It must not be called with 0, because n - 1 would wrap round
    // to a huge value; that is why the steps below skip empty lists first.
    auto below = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    // Returns "uuid number" strings, so callers cut out the half they need. The condition is
    // pasted into the SQL and must be fixed text, with values passed as arguments. Ordering by id
    // keeps random picks repeatable.
    auto serials = [&](const QString &where, const SqlArgs &args) {
        return shop.run([&](Connection &c) {
            QStringList found;
            for (const SqlRow &row :
                 c.query(QStringLiteral("SELECT uuid, serial_no FROM item_serials WHERE "
                                        "deleted_at IS NULL AND ") +
                             where + QStringLiteral(" ORDER BY id"),
                         args))
                found.append(row.text(u"uuid") + QLatin1Char(' ') + row.text(u"serial_no"));
            return found;
        });
    };
    // Shuffles its own copy and takes one to three units from the front without repeats. With two
    // units the limit is 2, below gives 0 or 1, and one or two uuids come back. The list must not
    // be empty.
    auto someOf = [&](QStringList units) {
        std::shuffle(units.begin(), units.end(), random);
        QStringList uuids;
        for (qsizetype n = 1 + static_cast<qsizetype>(below(std::min<qsizetype>(units.size(), 3)));
             n > 0; --n)
            uuids.append(units[n - 1].section(QLatin1Char(' '), 0, 0));
        return uuids;
    };
    // The type is a LIKE pattern: "%" takes bills of all kinds, while "purchase" has no wildcard
    // and so leaves purchase returns out.
    auto billIds = [&](bool live, const char *type) {
        return shop.run([&](Connection &c) {
            std::vector<std::int64_t> ids;
            for (const SqlRow &row : c.query(
                     QStringLiteral("SELECT id FROM invoices WHERE (deleted_at IS NULL) = ? AND "
                                    "invoice_type LIKE ? ORDER BY id"),
                     {live, QString::fromLatin1(type)}))
                ids.push_back(row.intValue(u"id"));
            return ids;
        });
    };
    // Counts up across both items and is not set back when a purchase is refused, so a newly typed
    // number never clashes with an earlier one.
    int nextNumber = 0;
    QStringList log;
    for (int step = 0; step < 400; ++step) {
        const Item &item = items[below(items.size())];
        QString action;
        try {
            // Of seven equal chances, one is a purchase, two move existing units, two delete, one
            // restores and one edits. A continue inside the switch skips the whole step, log and
            // checks included, as nothing has changed.
            switch (below(7)) {
            case 0: {
                QStringList numbers;
                for (std::size_t n = 1 + below(3); n > 0; --n)
                    numbers.append(QStringLiteral("S%1").arg(++nextNumber));
                // The action is named before the bill is tried, so that a refusal is logged with
                // what was attempted.
                action = QStringLiteral("purchase ") + numbers.join(QLatin1Char(','));
                purchase({captured(item, numbers), lineOf(cable.id, 1000, 50)});
                break;
            }
            case 1:
            case 2: {
                // One time in three sold units come back on a credit note. Otherwise units in
                // stock leave, a quarter of the time to the supplier and else as a sale, so a sale
                // is chosen in half of these steps.
                const bool returning = below(3) == 0;
                const QStringList units = serials(
                    QStringLiteral("item_id = ? AND status = ?"),
                    {item.id, returning ? QStringLiteral("sold") : QStringLiteral("in_stock")});
                if (units.isEmpty())
                    continue;
                const QStringList chosen = someOf(units);
                if (returning) {
                    action = QStringLiteral("credit note");
                    creditNote({picked(item, chosen)});
                } else if (below(4) == 0) {
                    action = QStringLiteral("debit note");
                    debitNote({picked(item, chosen)});
                } else {
                    action = QStringLiteral("sale");
                    sale({picked(item, chosen), lineOf(cable.id, 1000, 50)});
                }
                break;
            }
            case 3:
            case 4: {
                const std::vector<std::int64_t> live = billIds(true, "%");
                if (live.empty())
                    continue;
                const Invoice bill = shop.invoice(live[below(live.size())]);
                action = QStringLiteral("delete ") + bill.invoiceNumber;
                remove(bill);
                break;
            }
            case 5: {
                const std::vector<std::int64_t> gone = billIds(false, "%");
                if (gone.empty())
                    continue;
                const Invoice bill = shop.invoice(gone[below(gone.size())]);
                action = QStringLiteral("restore ") + bill.invoiceNumber;
                restore(bill);
                break;
            }
            default: {
                // The bill saved again as it stands, with the numbers it captured.
                const std::vector<std::int64_t> live = billIds(true, "purchase");
                if (live.empty())
                    continue;
                const Invoice bill = shop.invoice(live[below(live.size())]);
                action = QStringLiteral("edit ") + bill.invoiceNumber;
                std::vector<InvoiceLineDraft> lines = {lineOf(cable.id, 1000, 50)};
                // Rebuilds the tracked lines from the live units that name this purchase as their
                // source. An item without such units gets no line, since a line for zero units
                // would make no sense.
                for (const Item &each : items) {
                    QStringList numbers;
                    for (const QString &unit :
                         serials(QStringLiteral("item_id = ? AND source_purchase_uuid = ?"),
                                 {each.id, bill.uuid}))
                        numbers.append(unit.section(QLatin1Char(' '), 1));
                    if (!numbers.isEmpty())
                        lines.push_back(captured(each, numbers));
                }
                shop.clock().advance(1000);
                shop.wait(shop.invoices().updatePurchase(
                    bill.id, billOf(kJuneInvoiceSerials, lines), std::nullopt, std::nullopt));
                break;
            }
            }
        } catch (const UserFacingError &refused) {
            // A refusal is a normal result here and the run goes on to the checks, which must hold
            // after it as well. Exceptions of other types are not caught and end the test.
            action += QStringLiteral(" refused: ") + refused.message();
        }
        log.append(QString::number(step) + QStringLiteral(": ") + action);
        const QStringList broken =
            serialInvariantViolations(shop.db()) + stockInvariantViolations(shop.db());
        if (!broken.isEmpty()) {
            // Stops at the first broken invariant and prints the history so far, so the last
            // logged step is the one that caused it.
            ADD_FAILURE() << broken.join(QLatin1Char('\n')).toStdString() << "\nafter\n"
                          << log.join(QLatin1Char('\n')).toStdString();
            return;
        }
    }
}
