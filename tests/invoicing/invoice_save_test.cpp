/*
 * Saves bills of four kinds (sale, sales return, purchase, purchase return) through the invoicing
 * service and then reads the database to see what each save left behind. A test builds a Shop from
 * the fixture, adds items, makes drafts with lineOf and billOf, and in most cases hands them to
 * save, which picks the service call for the kind. The checks cover stock, batches, serial units,
 * payments, tax amounts, notes and numbering, and that a refused or failed save leaves no rows.
 * Quantities are in thousandths of a unit, money is in paise and tax rates are in basis points.
 */
#include "database/change_set_writer.h"
#include "database/database_error.h"
#include "invoicing/invoice_errors.h"
#include "invoicing/invoices_dao.h"
#include "money/payments_dao.h"
#include "safety/closed_financial_year_exception.h"
#include "shared/invalid_argument_error.h"

#include <gtest/gtest.h>

#include "invoicing_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

// The day given to most bills here. It falls in the financial year 2025-26, which the closed-year
// test relies on when it closes that year and expects a bill of this day to be refused.
const std::int64_t kJune = istDay(2025, 6, 1);

// One stock_movements row cut down to what the tests compare. The quantity is signed, so goods
// leaving stock are negative, and the source is the uuid of the bill that moved them.
struct Movement
{
    std::int64_t qty;
    QString type;
    QString source;
};

// Looks movements up by the item's uuid, not its row id, and orders them by id so that they come
// back in the order they were inserted. The lambda copies the uuid and builds the vector before
// the connection is given up.
std::vector<Movement> movementsOf(Shop &shop, const Item &item)
{
    return shop.run([uuid = item.uuid](Connection &c) {
        std::vector<Movement> movements;
        for (const SqlRow &row : c.query(QStringLiteral("SELECT base_quantity_milli AS q, "
                                                        "movement_type AS t, source_invoice_uuid "
                                                        "AS s FROM stock_movements WHERE "
                                                        "item_uuid = ? ORDER BY id"),
                                         {uuid})) {
            movements.push_back({row.intValue(u"q"), row.text(u"t"), row.text(u"s")});
        }
        return movements;
    });
}

// cashPaid reaches the service for a sale alone; with the other three kinds it is silently
// dropped. A test that needs a cash purchase must go through createInvoiceDocument instead. Both
// returns are saved with an empty reference to the original bill.
Invoice save(Shop &shop, InvoiceKind kind, BillInput bill, bool cashPaid = false)
{
    switch (kind) {
    case InvoiceKind::Sale:
        return shop.wait(shop.invoices().createSale(std::move(bill), std::nullopt, cashPaid));
    case InvoiceKind::SalesReturn:
        return shop.wait(shop.invoices().createSalesReturn(std::move(bill), QString()));
    case InvoiceKind::Purchase:
        return shop.wait(
            shop.invoices().createPurchase(std::move(bill), std::nullopt, std::nullopt));
    case InvoiceKind::PurchaseReturn:
        return shop.wait(shop.invoices().createPurchaseReturn(std::move(bill), QString()));
    }
    return {};
}

// Turns a refusal into its text so that a table of cases can compare plain strings. A bill that
// goes through yields "(saved)", which matches no expected message and so shows up as a failed
// comparison. Exceptions of other types pass through and fail the test.
QString serialStockMessage(Shop &shop, InvoiceKind kind, std::vector<InvoiceLineDraft> lines)
{
    try {
        save(shop, kind, billOf(kJune, std::move(lines)));
    } catch (const SerialStockException &e) {
        return e.message();
    }
    return QStringLiteral("(saved)");
}

// Numbers are the serials typed in on a purchase, while picked holds the uuids of units already on
// record. The line is taken by value, so the caller's draft stays as it was.
InvoiceLineDraft withSerials(InvoiceLineDraft line, QStringList numbers, QStringList picked = {})
{
    line.serials = LineSerialSelection{std::move(numbers), std::move(picked)};
    return line;
}

} // namespace

TEST(InvoiceSave, EachKindMovesStockItsOwnWayWithOneMovementPerStockedLine)
{
    // Returns are recorded under the movement type of the side they reverse: a sales return is a
    // "sale" movement of +2000 and a purchase return a "purchase" movement of -2000. The sign, not
    // the type, tells which way the goods went.
    struct Case
    {
        InvoiceKind kind;
        std::int64_t delta;
        const char *movementType;
    } cases[] = {
        {InvoiceKind::Sale, -2000, "sale"},
        {InvoiceKind::SalesReturn, 2000, "sale"},
        {InvoiceKind::Purchase, 2000, "purchase"},
        {InvoiceKind::PurchaseReturn, -2000, "purchase"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(invoiceTypeText(c.kind).toStdString());
        // A new shop for each case keeps the starting stock at 10'000 and lets the check below
        // expect exactly one movement. The opening stock itself has no row in stock_movements, or
        // that count would be two.
        Shop shop;
        const Item item = shop.addItem(QStringLiteral("Rice"), 10'000);
        const Invoice saved = save(shop, c.kind, billOf(kJune, {lineOf(item.id, 2000, 5000)}));
        EXPECT_EQ(shop.stockOf(item.id), 10'000 + c.delta);
        const auto movements = movementsOf(shop, item);
        ASSERT_EQ(movements.size(), 1u);
        EXPECT_EQ(movements[0].qty, c.delta);
        EXPECT_EQ(movements[0].type, QLatin1StringView(c.movementType));
        EXPECT_EQ(movements[0].source, saved.uuid);
        EXPECT_EQ(saved.status, QStringLiteral("unpaid"));
        EXPECT_STOCK_INVARIANT(shop.db());
    }
}

// Five lines are saved but two movements are written. The service item, the deleted item and the
// line without an item are stored on the bill and leave stock alone.
TEST(InvoiceSave, StockQuantityIsTheBaseQuantityAndOnlyLiveGoodsMove)
{
    Shop shop;
    const Item box = shop.addItem(QStringLiteral("Tiles"), 100'000, [](ItemFields &f) {
        f.secondaryUnit = QStringLiteral("box");
        f.conversionFactorMilli = 12'000;
    });
    const Item loose = shop.addItem(QStringLiteral("Sand"), 100'000);
    const Item service =
        shop.addItem(QStringLiteral("Fitting"), 0, [](ItemFields &f) { f.isService = true; });
    const Item hidden = shop.addItem(QStringLiteral("Old stock"), 5'000);
    // Marks the row as deleted directly in the table, so the item can still be named by its id on
    // a line while no longer counting as live goods.
    shop.run([&](Connection &c) {
        c.execute(QStringLiteral("UPDATE items SET deleted_at = 1 WHERE id = ?"), {hidden.id});
    });
    // Two boxes at a factor of 12 make 24 base units, so stock must fall from 100'000 to 76'000.
    // Taking the line quantity of 2000 instead would leave 98'000 and fail the check.
    InvoiceLineDraft boxes = lineOf(box.id, 2000, 50000);
    boxes.unit = QStringLiteral("box");
    boxes.baseQuantityMilli = 24'000;
    InvoiceLineDraft sand = lineOf(loose.id, 1500, 1000);
    // A base quantity of zero means that none was given, and the line quantity is used in its
    // place: 100'000 less 1500 is 98'500.
    sand.baseQuantityMilli = 0;
    save(shop, InvoiceKind::Sale,
         billOf(kJune, {boxes, sand, lineOf(service.id, 1000, 20000), lineOf(hidden.id, 1000, 10),
                        lineOf(std::nullopt, 1000, 300)}));
    EXPECT_EQ(shop.stockOf(box.id), 76'000);
    EXPECT_EQ(shop.stockOf(loose.id), 98'500);
    EXPECT_EQ(shop.stockOf(service.id), 0);
    EXPECT_EQ(shop.stockOf(hidden.id), 5'000);
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM stock_movements")), 2);
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM invoice_lines")), 5);
    EXPECT_STOCK_INVARIANT(shop.db());
}

TEST(InvoiceSave, BatchesAreCreatedOnPurchaseAndDrawnDownOnSale)
{
    Shop shop;
    const Item syrup =
        shop.addItem(QStringLiteral("Syrup"), 0, [](ItemFields &f) { f.trackBatches = true; });
    InvoiceLineDraft bought = lineOf(syrup.id, 10'000, 4000);
    // No batch uuid is given, so the purchase has to find or create the batch by its number. The
    // spaces around B-7 must be trimmed before storing, because the query below looks for the bare
    // number and would otherwise find no row.
    bought.batch = LineBatchSelection{std::nullopt, QStringLiteral(" B-7 "), istDay(2026, 1, 1)};
    save(shop, InvoiceKind::Purchase, billOf(kJune, {bought}));
    const auto [batchUuid, qty] = shop.run([&](Connection &c) {
        const auto row = c.queryOne(QStringLiteral("SELECT uuid, qty_milli FROM item_batches "
                                                   "WHERE batch_no = 'B-7'"));
        return std::pair(row->text(u"uuid"), row->intValue(u"qty_milli"));
    });
    EXPECT_EQ(qty, 10'000);

    InvoiceLineDraft sold = lineOf(syrup.id, 3000, 6000);
    // The sale names the batch by uuid and leaves number and expiry out. Its 3000 come off the
    // 10'000 bought, leaving 7000 in the batch, and the saved line must keep the same batch uuid.
    sold.batch = LineBatchSelection{batchUuid, std::nullopt, std::nullopt};
    const Invoice sale = save(shop, InvoiceKind::Sale, billOf(kJune, {sold}));
    EXPECT_EQ(shop.count(QStringLiteral("SELECT qty_milli FROM item_batches")), 7000);
    EXPECT_EQ(shop.run([&](Connection &c) {
        return c
            .queryOne(QStringLiteral("SELECT batch_uuid FROM invoice_lines WHERE invoice_id "
                                     "= ?"),
                      {sale.id})
            ->text(u"batch_uuid");
    }),
              batchUuid);
    EXPECT_STOCK_INVARIANT(shop.db());
}

// The purchase sets up batch B-7 with 5000. The other three kinds then name B-9, which the item
// has never had, and each must be refused with the trimmed number and the item's name in the
// message.
TEST(InvoiceSave, OnlyAPurchaseBringsInABatchTheItemDoesNotHave)
{
    Shop shop;
    const Item syrup =
        shop.addItem(QStringLiteral("Syrup"), 0, [](ItemFields &f) { f.trackBatches = true; });
    InvoiceLineDraft bought = lineOf(syrup.id, 5000, 4000);
    bought.batch = LineBatchSelection{std::nullopt, QStringLiteral("B-7"), std::nullopt};
    save(shop, InvoiceKind::Purchase, billOf(kJune, {bought}));

    for (const InvoiceKind kind :
         {InvoiceKind::PurchaseReturn, InvoiceKind::Sale, InvoiceKind::SalesReturn}) {
        SCOPED_TRACE(invoiceTypeText(kind).toStdString());
        InvoiceLineDraft line = lineOf(syrup.id, 1000, 4000);
        line.batch = LineBatchSelection{std::nullopt, QStringLiteral(" B-9 "), std::nullopt};
        try {
            save(shop, kind, billOf(kJune, {line}));
            // Records the failure without leaving the test, so the remaining kinds are still tried
            // after one of them goes wrong.
            ADD_FAILURE() << "a bill made up a batch";
        } catch (const BatchStockException &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Batch \"B-9\" of \"Syrup\" does not exist — "
                                                  "only a purchase bill can bring in a new "
                                                  "batch."));
        }
    }
    // One batch and one invoice are those of the opening purchase. A refused bill that had left
    // its header or an invented batch behind would raise one of these counts.
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM item_batches")), 1);
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM invoices")), 1);

    // A batch the item has is returned from by its number.
    InvoiceLineDraft returned = lineOf(syrup.id, 2000, 4000);
    returned.batch = LineBatchSelection{std::nullopt, QStringLiteral("B-7"), std::nullopt};
    save(shop, InvoiceKind::PurchaseReturn, billOf(kJune, {returned}));
    EXPECT_EQ(shop.count(QStringLiteral("SELECT qty_milli FROM item_batches")), 3000);
    EXPECT_STOCK_INVARIANT(shop.db());
}

// A line of 10000 with 18 % tax gives 11800, and the whole of it is recorded as one cash payment
// dated like the bill. Money comes in for a sale and goes out for a purchase.
TEST(InvoiceSave, CashBillsArePaidAtTheCounterInTheirDirection)
{
    struct Case
    {
        InvoiceKind kind;
        const char *direction;
        bool defaultAccount;
    } cases[] = {
        {InvoiceKind::Sale, "in", true},
        {InvoiceKind::Purchase, "out", true},
        {InvoiceKind::Sale, "in", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.direction);
        Shop shop;
        // With no default account the payment is still saved, just without an account uuid. A
        // missing default is an accepted state here, unlike a lookup that fails, which another
        // test expects to undo the sale.
        if (!c.defaultAccount)
            shop.run([](Connection &db) {
                db.execute(QStringLiteral("UPDATE money_accounts SET is_default = 0"));
            });
        // Uses the general document call because it accepts cashPaid for purchases as well. The
        // kind and its text form are both filled in from the same case so that they agree.
        InvoiceDocumentInput input;
        input.bill = billOf(istDay(2025, 7, 3), {lineOf(std::nullopt, 1000, 10000)});
        input.invoiceType = invoiceTypeText(c.kind);
        input.kind = c.kind;
        input.cashPaid = true;
        const Invoice saved = shop.wait(shop.invoices().createInvoiceDocument(input));
        EXPECT_EQ(saved.totalPaise, 11800);
        EXPECT_EQ(saved.paidPaise, 11800);
        EXPECT_EQ(saved.status, QStringLiteral("paid"));
        const auto payment = shop.run([&](Connection &db) {
            return db.select<PaymentsTable>(QStringLiteral("SELECT * FROM payments")).front();
        });
        EXPECT_EQ(payment.direction, QLatin1StringView(c.direction));
        EXPECT_EQ(payment.method, QStringLiteral("cash"));
        EXPECT_EQ(payment.amountPaise, 11800);
        EXPECT_EQ(payment.paymentDate, istDay(2025, 7, 3));
        EXPECT_EQ(payment.invoiceUuid, saved.uuid);
        EXPECT_EQ(payment.accountUuid.has_value(), c.defaultAccount);
    }
}

// A bill with nothing to pay counts as paid at once, whether or not it was a cash sale, and no
// payment of zero is written for it. The third case shows that an ordinary credit sale stays
// unpaid.
TEST(InvoiceSave, AZeroTotalSaleIsPaidAtSaveAndAfterARefresh)
{
    struct Case
    {
        const char *name;
        bool cashPaid;
        std::int64_t rate;
        const char *status;
    } cases[] = {
        {"zero cash", true, 0, "paid"},
        {"zero credit", false, 0, "paid"},
        {"credit", false, 5000, "unpaid"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Shop shop;
        const Invoice saved = save(shop, InvoiceKind::Sale,
                                   billOf(kJune, {lineOf(std::nullopt, 1000, c.rate)}), c.cashPaid);
        EXPECT_EQ(saved.status, QLatin1StringView(c.status));
        EXPECT_EQ(saved.paidPaise, 0);
        EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM payments")), 0);
        // Works the status out again from the stored bill and its payments. It has to agree with
        // the status given at save, or a zero bill would change from paid to unpaid on the first
        // refresh.
        const Invoice refreshed = shop.run(
            [&](Connection &db) { return PaymentsDao(db).refreshInvoicePaymentStatus(saved.id); });
        EXPECT_EQ(refreshed.status, saved.status);
    }
}

// A credit note has a negative total, so a plain test of paid against total would call it paid
// from the start: 0 is already more than -100000. The comparison has to be with the size of the
// amount, 100000.
TEST(InvoiceSave, ANotesPaymentStatusComparesWithWhatIsOwed)
{
    Shop shop;
    const Invoice note = save(shop, InvoiceKind::SalesReturn,
                              billOf(kJune, {lineOf(std::nullopt, 1000, 100000, 0)}));
    ASSERT_EQ(note.totalPaise, -100000);
    EXPECT_EQ(note.status, QStringLiteral("unpaid"));
    struct Step
    {
        std::int64_t refund;
        const char *status;
        std::int64_t paid;
    } steps[] = {{40000, "partial", 40000}, {60000, "paid", 100000}};
    // The steps build on each other within one shop. The first 40000 leaves the note partial, and
    // the next 60000 brings the sum to 100000, which is the full amount and makes it paid.
    for (const Step &step : steps) {
        SCOPED_TRACE(step.status);
        // Inserts the payment row directly, which by itself leaves the invoice untouched. The
        // refresh in the same call is what adds up the payments and stores the new status, so it
        // must come after the insert.
        const Invoice after = shop.run([&](Connection &c) {
            PaymentsCompanion refund;
            refund.invoiceId = std::optional<std::int64_t>(note.id);
            refund.invoiceUuid = std::optional<QString>(note.uuid);
            refund.direction = QStringLiteral("in");
            refund.amountPaise = step.refund;
            refund.paymentDate = kJune;
            insert(c, refund);
            return PaymentsDao(c).refreshInvoicePaymentStatus(note.id);
        });
        EXPECT_EQ(after.status, QLatin1StringView(step.status));
        EXPECT_EQ(after.paidPaise, step.paid);
    }
}

// The order matters: the checks on the first shop that need an open year run before closeYear, and
// the invoice count at their end covers all four refusals together.
TEST(InvoiceSave, RefusalsBeforeAnythingIsWritten)
{
    Shop shop;
    InvoicesCompanion undated;
    EXPECT_THROW(
        shop.run([&](Connection &c) { return InvoicesDao(c).createInvoice(undated, {}, {}); }),
        InvalidArgumentError);
    // Type and date are both set here, so the cashPaid flag is what the refusal is about. The call
    // goes to the DAO because the service's sales return takes no such flag.
    InvoicesCompanion note;
    note.invoiceType = QStringLiteral("sales_return");
    note.invoiceDate = kJune;
    try {
        shop.run([&](Connection &c) {
            return InvoicesDao(c).createInvoice(note, {}, {}, {.cashPaid = true});
        });
        FAIL() << "a cash-paid return was saved";
    } catch (const InvalidArgumentError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("cashPaid is not valid for return documents"));
    }
    try {
        shop.wait(shop.invoices().createSale(billOf(kJune, {})));
        FAIL() << "a bill without lines was saved";
    } catch (const InvalidArgumentError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("A sales document needs at least one line"));
    }
    shop.closeYear(QStringLiteral("2025-26"));
    EXPECT_THROW(shop.wait(shop.invoices().createSale(billOf(kJune, {lineOf({}, 1000, 100)}))),
                 ClosedFinancialYearException);
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM invoices")), 0);

    // A second shop is needed because the first has a company profile and, by now, a closed year.
    // The false argument leaves the profile out, and the bill is then refused with a different
    // exception type.
    Shop bare({}, false);
    try {
        bare.wait(bare.invoices().createSale(billOf(kJune, {lineOf({}, 1000, 100)})));
        FAIL() << "saved without a company profile";
    } catch (const InvalidStateError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Company profile not set up — cannot create a document"));
    }
}

// The sale is made to fail while its charge is being stored. Header, lines, movement, payment and
// number counter all have to go back together, since a counter left advanced would leave a gap in
// the bill numbers.
TEST(InvoiceSave, AFailureMidwayLeavesNoBillLineMovementPaymentOrCounter)
{
    Shop shop;
    const Item item = shop.addItem(QStringLiteral("Rice"), 10'000);
    // The trigger aborts the insert into invoice_charges, so the bill below must carry a charge;
    // without one the trigger would not fire and the sale would be saved.
    shop.run([](Connection &c) {
        c.execute(QStringLiteral("CREATE TEMP TRIGGER fail_charge BEFORE INSERT ON "
                                 "invoice_charges BEGIN SELECT RAISE(ABORT, 'disk on fire'); END"));
    });
    BillInput bill = billOf(kJune, {lineOf(item.id, 2000, 5000)});
    bill.charges.push_back({QStringLiteral("Freight"), 5000, 1800, false, std::nullopt});
    EXPECT_ANY_THROW(save(shop, InvoiceKind::Sale, bill, true));
    // Zero rows can be expected even in document_counters, because no earlier bill was saved in
    // this shop.
    for (const char *table :
         {"invoices", "invoice_lines", "stock_movements", "payments", "document_counters"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1StringView(table)),
                  0);
    }
    EXPECT_EQ(shop.stockOf(item.id), 10'000);
}

TEST(InvoiceSave, AFailingAccountLookupRollsTheCashSaleBack)
{
    Shop shop;
    const Item item = shop.addItem(QStringLiteral("Rice"), 10'000);
    // Renaming the table makes the search for the default account fail with a database error. That
    // must not be taken for having no default account, which would save the sale with an
    // unassigned payment.
    shop.run([](Connection &c) {
        c.execute(QStringLiteral("ALTER TABLE money_accounts RENAME TO money_accounts_gone"));
    });
    EXPECT_THROW(save(shop, InvoiceKind::Sale, billOf(kJune, {lineOf(item.id, 2000, 5000)}), true),
                 DatabaseError);
    for (const char *table : {"invoices", "invoice_lines", "stock_movements", "payments"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1StringView(table)),
                  0);
    }
    EXPECT_EQ(shop.stockOf(item.id), 10'000);
}

// Central and state tax are each worked out from half the rate and rounded alone, so the two are
// equal on each row. For 60250 at 5 %, 2.5 % is 1506.25, which gives 1506 twice; for 1237 at 18 %,
// 9 % is 111.33, which gives 111 twice.
TEST(InvoiceSave, StoredHeadsAreEqualOnEveryLineAndCharge)
{
    Shop shop;
    // 602.50 at 5 % used to store 15.06 and 15.07; each head is now rounded on its own.
    BillInput bill = billOf(
        kJune, {lineOf(std::nullopt, 1000, 60250, 500), lineOf(std::nullopt, 1000, 1237, 1800)});
    // The amount of this charge already includes its tax: 1001 at 5 % is about 953 before tax, and
    // 2.5 % of that rounds to 24 for each head.
    bill.charges.push_back({QStringLiteral("Packing"), 1001, 500, true, QStringLiteral("9985")});
    const Invoice saved = save(shop, InvoiceKind::Sale, bill);
    EXPECT_EQ(saved.cgstPaise, 1506 + 111 + 24);
    EXPECT_EQ(saved.sgstPaise, saved.cgstPaise);
    const auto heads = shop.run([](Connection &c) {
        std::vector<std::pair<std::int64_t, std::int64_t>> out;
        for (const SqlRow &r :
             c.query(QStringLiteral("SELECT cgst_paise, sgst_paise FROM invoice_lines UNION ALL "
                                    "SELECT cgst_paise, sgst_paise FROM invoice_charges")))
            out.emplace_back(r.intValue("cgst_paise"), r.intValue("sgst_paise"));
        return out;
    });
    EXPECT_EQ(heads, (std::vector<std::pair<std::int64_t, std::int64_t>>{
                         {1506, 1506}, {111, 111}, {24, 24}}));
    // The parts are 60250 + 2 x 1506 = 63262, then 1237 + 2 x 111 = 1459, then the charge at its
    // full 1001 because its tax is inside it. The bill's round-off is added last.
    EXPECT_EQ(saved.totalPaise, 63262 + 1459 + 1001 + saved.roundOffPaise);
}

// A sales return is drafted with positive amounts and stored with negative ones. The discount of
// 1000 becomes -1000 on both bill and line, and tax and total turn negative too.
TEST(InvoiceSave, DraftsCarryTheSignsRatesAndNotesOfTheirKind)
{
    Shop shop;
    const std::int64_t customer = shop.addParty(QStringLiteral("Asha"), QStringLiteral("27"));
    InvoiceLineDraft line = lineOf(std::nullopt, 2000, 50000);
    line.discountPaise = 1000;
    BillInput bill = billOf(kJune, {line}, customer);
    bill.partyStateCode = QStringLiteral("27");
    bill.charges.push_back({QStringLiteral("Freight"), 10000, 1800, false, QStringLiteral("9965")});
    const Invoice note =
        shop.wait(shop.invoices().createSalesReturn(bill, QStringLiteral(" INV2025-26/0009 ")));
    // The typed reference is trimmed before it goes into the note text. A reference of blanks,
    // tried further down, gives no note at all rather than a sentence without a number.
    EXPECT_EQ(note.notes, QStringLiteral("Against invoice INV2025-26/0009"));
    EXPECT_EQ(note.discountPaise, -1000);
    // The customer's state differs from the shop's, so the whole tax is stored as integrated tax.
    // That is why the line is checked through igstPaise.
    EXPECT_TRUE(note.isInterstate);
    EXPECT_EQ(note.placeOfSupplyStateCode, QStringLiteral("27"));
    EXPECT_LT(note.totalPaise, 0);
    EXPECT_EQ(note.invoiceNumber, QStringLiteral("CN2025-26/0001"));
    const auto rows = shop.run([&](Connection &c) {
        return std::pair(
            c.select<InvoiceLinesTable>(QStringLiteral("SELECT * FROM invoice_lines")).front(),
            c.select<InvoiceChargesTable>(QStringLiteral("SELECT * FROM invoice_charges")).front());
    });
    EXPECT_EQ(rows.first.discountPaise, -1000);
    EXPECT_LT(rows.first.igstPaise, 0);
    // A charge keeps its entered amount positive even on a return; its taxable value is what
    // carries the sign. Code adding up charges has to use the signed columns.
    EXPECT_EQ(rows.second.amountPaise, 10000);
    EXPECT_LT(rows.second.taxablePaise, 0);
    EXPECT_EQ(
        shop.wait(shop.invoices().createSalesReturn(billOf(kJune, {line}), QStringLiteral("  ")))
            .notes,
        std::nullopt);

    // With GST off, the line's default 18 % is ignored: 10000 stays 10000, and the stored rate is
    // 0 rather than the rate on the draft.
    shop.setGstEnabled(false);
    const Invoice plain = save(shop, InvoiceKind::Sale, billOf(kJune, {lineOf({}, 1000, 10000)}));
    EXPECT_EQ(plain.totalPaise, 10000);
    EXPECT_EQ(
        shop.count(QStringLiteral("SELECT tax_rate_bps FROM invoice_lines WHERE invoice_id = ?"),
                   {plain.id}),
        0);
}

// Runs all the refusals against one shop holding two units, P1 and P2. Sharing it works because a
// refused bill leaves nothing behind, which the last two checks confirm.
TEST(InvoiceSerials, EachRuleHasItsMessage)
{
    Shop shop;
    const Item phone =
        shop.addItem(QStringLiteral("Phone"), 0, [](ItemFields &f) { f.trackSerials = true; });
    const Item other =
        shop.addItem(QStringLiteral("Tablet"), 0, [](ItemFields &f) { f.trackSerials = true; });
    save(shop, InvoiceKind::Purchase,
         billOf(kJune, {withSerials(lineOf(phone.id, 2000, 100),
                                    {QStringLiteral("P1"), QStringLiteral("P2")})}));
    // Ordered by id so that inStock[0] is the unit of P1. Both units remain in stock through all
    // the cases, as none of them is meant to save.
    const QStringList inStock = shop.run([&](Connection &c) {
        QStringList uuids;
        for (const SqlRow &row :
             c.query(QStringLiteral("SELECT uuid FROM item_serials ORDER BY id")))
            uuids.append(row.text(u"uuid"));
        return uuids;
    });

    // Some cases break two rules, so they also fix which is reported. Selling 3 with 2 units
    // picked is answered with the shortage in stock, not the wrong number of picks. Picking one
    // unit twice for a quantity of 2 passes the count but fails because the second pick is no
    // longer a separate unit. A return of a unit still in stock fails as it was never sold.
    struct Case
    {
        const char *name;
        InvoiceKind kind;
        std::vector<InvoiceLineDraft> lines;
        QString message;
    } cases[] = {
        {"fraction",
         InvoiceKind::Purchase,
         {withSerials(lineOf(phone.id, 1500, 100), {QStringLiteral("X")})},
         QStringLiteral("Serial-tracked \"Phone\" must be in whole units — the quantity 1.5 is "
                        "not a whole number of units.")},
        {"blank",
         InvoiceKind::Purchase,
         {withSerials(lineOf(phone.id, 1000, 100), {QStringLiteral("  ")})},
         QStringLiteral("A blank serial number was entered for \"Phone\".")},
        {"captured count",
         InvoiceKind::Purchase,
         {withSerials(lineOf(phone.id, 3000, 100), {QStringLiteral("A"), QStringLiteral("B")})},
         QStringLiteral("Captured 2 serial(s) for \"Phone\" but the quantity is 3 unit(s) — one "
                        "serial per unit is required.")},
        {"twice across lines",
         InvoiceKind::Purchase,
         {withSerials(lineOf(phone.id, 1000, 100), {QStringLiteral("Z9")}),
          withSerials(lineOf(phone.id, 1000, 100), {QStringLiteral(" Z9")})},
         QStringLiteral("Serial \"Z9\" is entered twice for \"Phone\".")},
        {"exists",
         InvoiceKind::Purchase,
         {withSerials(lineOf(phone.id, 1000, 100), {QStringLiteral("P2")})},
         QStringLiteral("Serial \"P2\" already exists for \"Phone\".")},
        {"tracked purchase line without numbers",
         InvoiceKind::Purchase,
         {lineOf(other.id, 1000, 100)},
         QStringLiteral("Captured 0 serial(s) for \"Tablet\" but the quantity is 1 unit(s) — one "
                        "serial per unit is required.")},
        {"in stock",
         InvoiceKind::Sale,
         {withSerials(lineOf(phone.id, 3000, 100), {}, inStock)},
         QStringLiteral("Only 2 serial(s) in stock for \"Phone\" — cannot sell 3. A serialized "
                        "sale needs one in-stock serial per unit.")},
        {"sale without picks",
         InvoiceKind::Sale,
         {lineOf(phone.id, 1000, 100)},
         QStringLiteral("Selected 0 serial(s) for \"Phone\" but the quantity is 1 unit(s) — one "
                        "serial per unit is required.")},
        {"picked twice",
         InvoiceKind::Sale,
         {withSerials(lineOf(phone.id, 2000, 100), {}, {inStock[0], inStock[0]})},
         QStringLiteral("A selected serial for \"Phone\" is no longer available for this "
                        "document — please re-pick the serials.")},
        {"wrong status",
         InvoiceKind::SalesReturn,
         {withSerials(lineOf(phone.id, 1000, 100), {}, {inStock[0]})},
         QStringLiteral("A selected serial for \"Phone\" is no longer available for this "
                        "document — please re-pick the serials.")},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(serialStockMessage(shop, c.kind, c.lines), c.message);
    }
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM invoices")), 1);
    EXPECT_EQ(shop.stockOf(phone.id), 2000);
}

TEST(InvoiceSerials, SavesMoveEachPickedUnitAndCaptureTypedOnes)
{
    Shop shop;
    const Item phone =
        shop.addItem(QStringLiteral("Phone"), 0, [](ItemFields &f) { f.trackSerials = true; });
    const Invoice bill =
        save(shop, InvoiceKind::Purchase,
             billOf(kJune, {withSerials(lineOf(phone.id, 3000, 100),
                                        {QStringLiteral(" S1 "), QStringLiteral("S2"),
                                         QStringLiteral("S3")})}));
    // Reads the rows afresh at each call, since an earlier copy does not follow later bills. The
    // order by id keeps S1, S2 and S3 at places 0, 1 and 2 throughout.
    auto serials = [&] {
        return shop.run([](Connection &c) {
            return c.select<ItemSerialsTable>(
                QStringLiteral("SELECT * FROM item_serials ORDER BY id"));
        });
    };
    auto units = serials();
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0].serialNo, QStringLiteral("S1"));
    EXPECT_EQ(units[0].sourcePurchaseUuid, bill.uuid);

    const Invoice sale = save(shop, InvoiceKind::Sale,
                              billOf(kJune, {withSerials(lineOf(phone.id, 2000, 100), {},
                                                         {units[0].uuid, units[1].uuid})}));
    units = serials();
    EXPECT_EQ(units[0].status, QStringLiteral("sold"));
    EXPECT_EQ(units[0].saleInvoiceUuid, sale.uuid);
    EXPECT_EQ(units[2].status, QStringLiteral("in_stock"));

    // S2 comes back from the customer and loses its link to the sale, while S3 goes back to the
    // supplier and ends as returned. In stock terms that is 3000 - 2000 + 1000 - 1000 = 1000,
    // matching the one unit in stock, S2.
    save(shop, InvoiceKind::SalesReturn,
         billOf(kJune, {withSerials(lineOf(phone.id, 1000, 100), {}, {units[1].uuid})}));
    save(shop, InvoiceKind::PurchaseReturn,
         billOf(kJune, {withSerials(lineOf(phone.id, 1000, 100), {}, {units[2].uuid})}));
    units = serials();
    EXPECT_EQ(units[1].status, QStringLiteral("in_stock"));
    EXPECT_EQ(units[1].saleInvoiceUuid, std::nullopt);
    EXPECT_EQ(units[2].status, QStringLiteral("returned"));
    EXPECT_EQ(shop.stockOf(phone.id), 1000);
    EXPECT_STOCK_INVARIANT(shop.db());
}

TEST(InvoiceReads, OneBillWithItsRowsAndTheNumberSearch)
{
    Shop shop;
    // Puts an underscore into the credit note prefix, because that character is a wildcard in SQL
    // LIKE and the search has to treat it as an ordinary letter.
    shop.run([](Connection &c) {
        c.execute(QStringLiteral("UPDATE company_profile SET credit_note_prefix = 'CN_'"));
    });
    const Invoice sale =
        save(shop, InvoiceKind::Sale, billOf(istDay(2025, 6, 2), {lineOf({}, 1000, 100)}));
    const Invoice note =
        save(shop, InvoiceKind::SalesReturn, billOf(istDay(2025, 6, 3), {lineOf({}, 1000, 100)}));
    // Both bills end in 0001, as sales and credit notes are counted separately.
    const auto found = shop.wait(shop.invoices().searchInvoicesByNumber(QStringLiteral("0001")));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].id, note.id); // latest date first
    // Read as a wildcard pattern, N_ would match an N followed by any character, such as the NV in
    // a number starting with INV. Taken literally, it matches the credit note alone.
    EXPECT_EQ(shop.wait(shop.invoices().searchInvoicesByNumber(QStringLiteral("N_"))).size(), 1u);
    const auto withLines = shop.wait(shop.invoices().getInvoiceWithLines(sale.id));
    ASSERT_TRUE(withLines);
    EXPECT_EQ(withLines->lines.size(), 1u);
    // A deleted bill is no longer returned by the read with lines, which answers with an empty
    // result instead of throwing.
    shop.wait(shop.invoices().deleteInvoice(sale.id));
    EXPECT_FALSE(shop.wait(shop.invoices().getInvoiceWithLines(sale.id)));
}
