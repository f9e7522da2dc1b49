/*
 * Checks how changes from several devices come together in each book, first as rules and then over
 * whole devices. The table tests call mergeInvoiceRow and pulledIsNewer with made-up versions, and
 * ChangeCapture runs SQL on a book to see which writes are noted for the push. In the device tests
 * a change goes from one book through its mirror, sync file and engine to the service, and from
 * there down the same chain into the other book. All of that runs in the background, so the tests
 * poll for the result. The service is declared before the devices so that it outlives them.
 */
#include "database/tables/all_tables.h"
#include "invoicing/invoicing_fixture.h"
#include "money/payments_dao.h"
#include "support/shop_book.h"
#include "support/sync_service_stand_in.h"
#include "support/sync_test_tokens.h"
#include "support/temp_app_folder.h"
#include "support/test_database.h"
#include "sync/sync_database.h"
#include "sync/sync_engine.h"
#include "sync/sync_local_writer.h"
#include "sync/sync_mirror_session.h"
#include "sync/sync_upload_connector.h"

#include <gtest/gtest.h>

#include "sync_device_fixture.h"

namespace tarsin {
namespace {

// Builds a row as a query would return it. Names and values are added in step, so a value is found
// at the position of its name.
SqlRow rowOfSyncMirror(std::vector<std::pair<QString, SqlValue>> entries)
{
    auto names = std::make_shared<std::vector<QString>>();
    std::vector<SqlValue> values;
    for (auto &[name, value] : entries) {
        names->push_back(name);
        values.push_back(value);
    }
    return SqlRow(names, std::move(values));
}

// Each case sets the columns that decide the outcome, and the loop fills in the rest. The local
// row has a total of 100, so a pulled total of 100 means unchanged figures and 300 means an edited
// bill.
TEST(MergeRules, Invoices)
{
    // An empty SqlValue is SQL NULL, which marks a row as not deleted. The 50 stands for some time
    // of deletion, and its size plays no part in the cases.
    const SqlValue live = std::monostate{};
    const SqlValue gone = std::int64_t(50);
    struct Case
    {
        const char *name;
        QString localType;
        QString localStatus;
        SqlValue localDeleted;
        QString pulledStatus;
        SqlValue pulledDeleted;
        std::int64_t pulledTotal;
        bool pulledNewer;
        InvoiceMergeOutcome outcome;
    };
    const QString sale = QStringLiteral("sale");
    const QString purchase = QStringLiteral("purchase");
    const QString fin = QStringLiteral("unpaid");
    const QString draft = QStringLiteral("draft");
    // The type and status decide what an edit may do. A pulled total of 300 against 100 is refused
    // for a finalized sale but applied to a draft or a purchase bill. A finalized sale with the
    // same total still takes a new paid status or a deletion.
    const Case cases[] = {
        {"finalized set back to draft", sale, fin, live, draft, live, 100, true,
         InvoiceMergeOutcome::rejectImmutable},
        {"deleted here, older live elsewhere", sale, fin, gone, fin, live, 100, false,
         InvoiceMergeOutcome::noop},
        {"deleted here, restored elsewhere later", sale, fin, gone, fin, live, 100, true,
         InvoiceMergeOutcome::applyRestore},
        {"deleted elsewhere later", sale, fin, live, fin, gone, 100, true,
         InvoiceMergeOutcome::applyVoidOrDerived},
        {"deleted elsewhere before an edit here", sale, fin, live, fin, gone, 100, false,
         InvoiceMergeOutcome::noop},
        {"not newer", sale, fin, live, QStringLiteral("paid"), live, 100, false,
         InvoiceMergeOutcome::noop},
        {"draft edited elsewhere", sale, draft, live, draft, live, 300, true,
         InvoiceMergeOutcome::applyLwwDraft},
        {"finalized sale with other totals", sale, fin, live, fin, live, 300, true,
         InvoiceMergeOutcome::rejectImmutable},
        {"purchase bill edited elsewhere", purchase, fin, live, fin, live, 300, true,
         InvoiceMergeOutcome::applyLwwDraft},
        {"finalized, paid elsewhere", sale, fin, live, QStringLiteral("paid"), live, 100, true,
         InvoiceMergeOutcome::applyVoidOrDerived},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SqlRow local = rowOfSyncMirror({{"uuid", QStringLiteral("i")},
                                              {"invoice_type", c.localType},
                                              {"status", c.localStatus},
                                              {"deleted_at", c.localDeleted},
                                              {"updated_at", std::int64_t(5)},
                                              {"total_paise", std::int64_t(100)}});
        // The times 5 and 9 stay the same in all cases. Which version is newer is passed in as a
        // flag, so "not newer" is decided by the flag although the pulled time is later.
        const SyncValues pulled = {{QStringLiteral("uuid"), QStringLiteral("i")},
                                   {QStringLiteral("status"), c.pulledStatus},
                                   {QStringLiteral("deleted_at"), c.pulledDeleted},
                                   {QStringLiteral("updated_at"), std::int64_t(9)},
                                   {QStringLiteral("total_paise"), c.pulledTotal}};
        EXPECT_EQ(mergeInvoiceRow(local, pulled, c.pulledNewer), c.outcome);
    }
}

// The version order every device and the server share: the time, then the device id. A local
// row not waiting to be pushed is a version the server has already seen, so the server's
// newest replaces it unless the local time is later.
// Which writes of an item or a bill are noted for the push: an edit is, a change of the
// figures worked out on each device (stock, paid amount, paid or unpaid) is not.
TEST(ChangeCapture, DerivedFiguresAloneAreNoNewVersion)
{
    test::TestDatabase database;
    const auto [itemUuid, saleUuid] = database.run([](Connection &c) {
        const test::ShopBook book = test::ShopBook::fill(c);
        // From here on plain SQL updates are noted in sync_local_changes without a further call.
        // The sample book is filled before that.
        SyncLocalWriter(c).ensureChangeTracking();
        // The uuids are handed out because the updates below and the noted changes both find their
        // row by uuid.
        return std::pair(
            c.queryOne(QStringLiteral("SELECT uuid FROM items ORDER BY id LIMIT 1"))->text("uuid"),
            c.queryOne(QStringLiteral("SELECT uuid FROM invoices WHERE id = ?"), {book.saleId})
                ->text("uuid"));
    });
    struct Case
    {
        const char *write;
        bool isItem;
        bool noted;
    };
    // What counts is the column and the value, not the fact of an update. Stock alone is not noted
    // even when updated_at moves with it. A status going to paid follows from the payments and is
    // not noted, while the same column going to draft is an edit and is.
    const Case cases[] = {
        {"UPDATE items SET current_stock_milli = current_stock_milli - 1000 WHERE uuid = ?", true,
         false},
        {"UPDATE items SET current_stock_milli = 5, updated_at = updated_at + 1 WHERE uuid = ?",
         true, false},
        {"UPDATE items SET sale_price_paise = sale_price_paise + 100 WHERE uuid = ?", true, true},
        {"UPDATE items SET deleted_at = 1 WHERE uuid = ?", true, true},
        {"UPDATE invoices SET paid_paise = total_paise, status = 'paid' WHERE uuid = ?", false,
         false},
        {"UPDATE invoices SET status = 'draft' WHERE uuid = ?", false, true},
        {"UPDATE invoices SET notes = 'delivered' WHERE uuid = ?", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.write);
        const QString uuid = c.isItem ? itemUuid : saleUuid;
        const auto noted = database.run([&](Connection &connection) {
            // The cases share one item and one bill, so a note left by the case before would be
            // counted again. The updates themselves stay in the book, so later cases work on the
            // rows as changed so far.
            connection.execute(QStringLiteral("DELETE FROM sync_local_changes"));
            connection.execute(QString::fromLatin1(c.write), {uuid});
            return connection
                .queryOne(QStringLiteral("SELECT count(*) AS n FROM "
                                         "sync_local_changes WHERE uuid = ?"),
                          {uuid})
                ->intValue("n");
        });
        // A noted write has to leave exactly one entry for its row.
        EXPECT_EQ(noted, c.noted ? 1 : 0);
    }
}

TEST(MergeRules, VersionOrder)
{
    struct Case
    {
        const char *name;
        std::int64_t localTime;
        bool pending;
        const char *pulledDevice;
        std::int64_t pulledTime;
        bool pulledNewer;
    };
    // The local device is "dev-b" throughout. At the equal time 5 with a change waiting, "dev-c"
    // sorts after it and wins, "dev-a" does not, and "dev-b" itself is the same version and not
    // newer. With nothing waiting, "dev-a" wins at the equal time too, but a local time of 9 still
    // beats a pulled 5.
    const Case cases[] = {
        {"later pulled time", 5, true, "dev-a", 9, true},
        {"earlier pulled time", 9, true, "dev-z", 5, false},
        {"equal time, higher device pulled", 5, true, "dev-c", 5, true},
        {"equal time, lower device pulled", 5, true, "dev-a", 5, false},
        {"same version", 5, true, "dev-b", 5, false},
        {"equal time, nothing waiting here", 5, false, "dev-a", 5, true},
        {"later local time, nothing waiting here", 9, false, "dev-z", 5, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pulledIsNewer(c.localTime, c.pending, QStringLiteral("dev-b"), c.pulledTime,
                                QString::fromLatin1(c.pulledDevice)),
                  c.pulledNewer);
    }
}

using test::Device;

std::int64_t count(test::Shop &shop, const QString &sql, const SqlArgs &args = {})
{
    return shop.count(sql, args);
}

// One sale is followed through creation, payment, an edit of its party and deletion, and each step
// builds on the one before. Row ids are local to a book, so whatever is looked up on the other
// device is found by uuid.
TEST(TwoDevices, SalePaymentEditAndDeleteReachTheOtherBook)
{
    test::SyncServiceStandIn service;
    Device a(service, QStringLiteral("tok-a"));
    Device b(service, QStringLiteral("tok-b"));
    // Settled speaks for each device alone. It can hold before the other one has heard of a
    // change, so the steps below also wait for the content itself.
    auto bothSettled = [&] {
        return test::spinUntil([&] { return a.settled() && b.settled(); }, 20000);
    };

    // A sale on A, with a party and a stocked item.
    const std::int64_t partyId = a.shop.addParty(QStringLiteral("Meena Stores"));
    // Quantities are in thousandths: the item starts with 10 units and the sale takes 2.
    const Item item = a.shop.addItem(QStringLiteral("Rice 5kg"), 10'000);
    const Invoice sale = a.shop.wait(a.shop.invoices().createSale(
        test::billOf(test::istDay(2025, 6, 1), {test::lineOf(item.id, 2'000, 50'000)}, partyId)));
    const QString saleUuid = sale.uuid;
    ASSERT_TRUE(bothSettled());
    // The sale's uuid is bound as the only argument, so each statement passed in needs exactly one
    // placeholder.
    auto onB = [&](const QString &sql) { return count(b.shop, sql, {saleUuid}); };
    // The bill and its line are separate rows and can arrive at different times, so both are
    // waited for.
    ASSERT_TRUE(test::spinUntil(
        [&] {
            return onB(QStringLiteral("SELECT count(*) FROM invoices WHERE uuid = ?")) == 1 &&
                   onB(QStringLiteral(
                       "SELECT count(*) FROM invoice_lines WHERE invoice_uuid = ?")) == 1;
        },
        20000));
    const auto bItem = b.shop.run([&](Connection &c) {
        return c.queryOne(
            QStringLiteral("SELECT current_stock_milli, id FROM items WHERE uuid = ?"),
            {item.uuid});
    });
    ASSERT_TRUE(bItem);
    // 10,000 less the 2,000 sold. Stock is worked out on each device, so this also shows that B
    // has counted the sale's movement.
    EXPECT_EQ(bItem->intValue("current_stock_milli"), 8'000);
    // The join goes over B's own party_id, so it finds a row only if the mirror has turned the
    // party's uuid into the id the party has in B's book.
    EXPECT_EQ(count(b.shop,
                    QStringLiteral("SELECT count(*) FROM invoices i JOIN parties p ON "
                                   "p.id = i.party_id WHERE i.uuid = ?"),
                    {saleUuid}),
              1);

    // A payment on A: B's invoice shows it paid.
    a.shop.run([&](Connection &c) {
        // The payment covers the whole total, which is what makes the bill paid and not partly
        // paid.
        PaymentsCompanion payment;
        payment.invoiceId = std::optional<std::int64_t>(sale.id);
        payment.direction = QStringLiteral("in");
        payment.amountPaise = sale.totalPaise;
        payment.paymentDate = test::istDay(2025, 6, 1);
        payment.method = QStringLiteral("cash");
        PaymentsDao(c).insertInvoicePayment(payment);
    });
    // A bill turning paid is not noted as a change, so B has to reach this status from the payment
    // it pulled.
    ASSERT_TRUE(test::spinUntil(
        [&] {
            return onB(QStringLiteral("SELECT count(*) FROM invoices WHERE uuid = ? AND status = "
                                      "'paid'")) == 1;
        },
        20000));
    // A payment comes with the uuid of its bill. A filled invoice_id shows that it was also linked
    // to the bill's row in B's book.
    EXPECT_EQ(count(b.shop,
                    QStringLiteral("SELECT count(*) FROM payments WHERE invoice_uuid = ? "
                                   "AND invoice_id IS NOT NULL"),
                    {saleUuid}),
              1);

    // A party edit on B reaches A.
    b.shop.clock().advance(60'000);
    // Plain SQL does not use the shop's clock, so the statement moves updated_at on by itself. The
    // later time is what lets B's version win over the one A wrote.
    b.shop.run([&](Connection &c) {
        c.execute(QStringLiteral("UPDATE parties SET name = 'Meena Stores (Main Rd)', updated_at = "
                                 "updated_at + 60000 WHERE uuid = (SELECT party_uuid FROM invoices "
                                 "WHERE uuid = ?)"),
                  {saleUuid});
    });
    ASSERT_TRUE(test::spinUntil(
        [&] {
            // Looking for A's original id shows that the edit changed the existing party and did
            // not add a second one.
            return count(a.shop,
                         QStringLiteral("SELECT count(*) FROM parties WHERE id = ? AND name = "
                                        "'Meena Stores (Main Rd)'"),
                         {partyId}) == 1;
        },
        20000));

    // Deleting the sale on A deletes it on B and gives the stock back there.
    a.shop.clock().advance(120'000);
    ASSERT_TRUE(a.shop.wait(a.shop.invoices().deleteInvoice(sale.id)));
    // Deleting a sale only marks it, so B keeps the row and gets its deleted_at. The mark travels
    // like any other edit.
    ASSERT_TRUE(test::spinUntil(
        [&] {
            return onB(QStringLiteral(
                       "SELECT count(*) FROM invoices WHERE uuid = ? AND deleted_at IS "
                       "NOT NULL")) == 1;
        },
        20000));
    ASSERT_TRUE(bothSettled());
    // The same item has a different id in each book, so A's stock is read by id and B's by uuid.
    // Equal figures mean that both have taken back the sale.
    EXPECT_EQ(a.shop.stockOf(item.id), b.shop.run([&](Connection &c) {
        return c
            .queryOne(QStringLiteral("SELECT current_stock_milli FROM items WHERE uuid = ?"),
                      {item.uuid})
            ->intValue("current_stock_milli");
    }));
    // Nothing bounced back and forth: the queues are empty and stay so.
    EXPECT_EQ(a.remote->pendingUploadCount(), 0);
    EXPECT_EQ(b.remote->pendingUploadCount(), 0);
}

// A party is removed in two steps, first marked as deleted and then taken out of the table. Each
// step is seen on the service before the next, and a new session then has to leave the party gone.
TEST(OneDevice, PurgeRemovesTheSyncRowSoAFullPullDoesNotBringItBack)
{
    test::SyncServiceStandIn service;
    Device a(service, QStringLiteral("tok-a"));
    const std::int64_t partyId = a.shop.addParty(QStringLiteral("Gone Traders"));
    const QString uuid = a.shop.run([&](Connection &c) {
        return c.queryOne(QStringLiteral("SELECT uuid FROM parties WHERE id = ?"), {partyId})
            ->text("uuid");
    });
    // The party must be on the service first, otherwise its absence later on would prove nothing.
    ASSERT_TRUE(
        test::spinUntil([&] { return service.row(QStringLiteral("parties"), uuid).has_value(); }));
    a.shop.run([&](Connection &c) {
        c.execute(
            QStringLiteral(
                "UPDATE parties SET deleted_at = 5, updated_at = updated_at + 1 WHERE id = ?"),
            {partyId});
    });
    // A missing key and a JSON null both mean not deleted, so the mark counts only when the key is
    // there with a value.
    ASSERT_TRUE(test::spinUntil([&] {
        const auto row = service.row(QStringLiteral("parties"), uuid);
        return row && row->contains("deleted_at_ms") && !row->at("deleted_at_ms").is_null();
    }));
    a.shop.run([&](Connection &c) {
        // A real DELETE on the book, unlike the mark before, has to take the row off the service
        // as well.
        c.execute(QStringLiteral("DELETE FROM parties WHERE id = ?"), {partyId});
    });
    ASSERT_TRUE(
        test::spinUntil([&] { return !service.row(QStringLiteral("parties"), uuid).has_value(); }));
    ASSERT_TRUE(test::spinUntil([&] { return a.settled(); }, 20000));

    // A new session pulls everything again: the purged party stays gone.
    EXPECT_FALSE(a.remote->queryOne(QStringLiteral("SELECT 1 FROM parties WHERE id = ?"), {uuid}));
    EXPECT_EQ(a.shop.count(QStringLiteral("SELECT count(*) FROM parties WHERE uuid = ?"), {uuid}),
              0);
    // Stopping destroys the mirror session and disconnects the engine. Starting builds a new
    // session on the same book and sync file, and that one reads every table again.
    a.stop();
    a.start();
    ASSERT_TRUE(test::spinUntil([&] { return a.settled(); }, 20000));
    EXPECT_EQ(a.shop.count(QStringLiteral("SELECT count(*) FROM parties WHERE uuid = ?"), {uuid}),
              0);
}

// More rows than one slice of the merge: the stock is worked out from all of them, the bill's
// payment status from both its payments, and none of the pulled rows is sent back up.
TEST(OneDevice, APullLargerThanASliceKeepsStockAndStatusRightAndSendsNothingBack)
{
    test::SyncServiceStandIn service;
    // These two ids and those of the payments have a hex letter in the last group, while the
    // movements use decimal digits only, so none of them can clash.
    const QString itemUuid = QStringLiteral("00000000-0000-4000-8000-00000000a001");
    const QString invoiceUuid = QStringLiteral("00000000-0000-4000-8000-00000000b001");
    // The item comes without a current stock. The device has to work it out from the opening stock
    // of 100,000,000 and the movements.
    service.seedRow(QStringLiteral("items"), itemUuid,
                    {{"name", "Sugar 1kg"},
                     {"unit", "pcs"},
                     {"tax_rate_bps", 500},
                     {"sale_price_paise", 5000},
                     {"opening_stock_milli", 100'000'000},
                     {"is_service", 0},
                     {"org_id", "org-1"},
                     {"created_at_ms", 1},
                     {"updated_at_ms", 1}});
    // The service says unpaid with nothing paid, although both payments are there. The paid status
    // checked below can therefore only come from the device's own sums.
    service.seedRow(QStringLiteral("invoices"), invoiceUuid,
                    {{"invoice_type", "sale"},
                     {"invoice_number", "A-1"},
                     {"invoice_date_ms", 1'750'000'000'000},
                     {"subtotal_paise", 10'000},
                     {"total_paise", 10'000},
                     {"paid_paise", 0},
                     {"status", "unpaid"},
                     {"org_id", "org-1"},
                     {"created_at_ms", 1},
                     {"updated_at_ms", 1}});
    // Merged 5,000 rows a transaction: three slices, the last a short one.
    constexpr int kMovements = 12'000;
    // The rows are collected and seeded in one go, each taking 1,000 off the same item, so a
    // movement skipped or counted twice shows up in the stock.
    std::vector<std::pair<QString, nlohmann::ordered_json>> movements;
    for (int n = 1; n <= kMovements; ++n) {
        movements.emplace_back(
            QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')),
            nlohmann::ordered_json{{"item_uuid", itemUuid.toStdString()},
                                   {"base_quantity_milli", -1'000},
                                   {"movement_type", "sale"},
                                   {"org_id", "org-1"},
                                   {"created_at_ms", n},
                                   {"updated_at_ms", n}});
    }
    // A movement deleted on the other device moves no stock here, in the second slice.
    movements[7'000].second["deleted_at_ms"] = 7'001;
    // Index 7,000 holds the movement numbered 7,001. Slices of 5,000 in that order put it among
    // rows 5,001 to 10,000.
    service.seedRows(QStringLiteral("stock_movements"), movements);
    // Each payment is half of the 10,000 total, so the bill counts as paid only when both are
    // added up.
    for (int n = 1; n <= 2; ++n) {
        service.seedRow(QStringLiteral("business_payments"),
                        QStringLiteral("00000000-0000-4000-8000-00000000c00%1").arg(n),
                        {{"invoice_uuid", invoiceUuid.toStdString()},
                         {"direction", "in"},
                         {"amount_paise", 5'000},
                         {"payment_date_ms", 1'750'000'000'000},
                         {"method", "cash"},
                         {"org_id", "org-1"},
                         {"created_at_ms", n},
                         {"updated_at_ms", n}});
    }

    // Created after the seeding, so the first session finds all rows waiting. The constructor
    // returns once that start has finished or its wait has run out.
    Device a(service, QStringLiteral("tok-a"));
    ASSERT_TRUE(test::spinUntil(
        [&] {
            // The count includes the deleted movement, whose row is kept in the book, so all
            // 12,000 are expected.
            return a.settled() &&
                   a.shop.count(QStringLiteral("SELECT count(*) FROM stock_movements")) ==
                       kMovements;
        },
        60000));
    // Of 12,000 movements one is deleted, so 11,999 times 1,000 comes off the opening stock, which
    // leaves 88,001,000.
    EXPECT_EQ(a.shop.count(QStringLiteral("SELECT current_stock_milli FROM items WHERE uuid = ?"),
                           {itemUuid}),
              100'000'000 - (kMovements - 1) * 1'000);
    // The amount is checked with the status, so a status changed on its own would not pass.
    EXPECT_EQ(a.shop.count(
                  QStringLiteral("SELECT count(*) FROM invoices WHERE uuid = ? AND status = 'paid' "
                                 "AND paid_paise = 10000"),
                  {invoiceUuid}),
              1);
    // Merging wrote pulled rows and newly worked out figures into the book. An entry here would
    // mean that one of those was taken for a local edit.
    EXPECT_EQ(a.remote->pendingUploadCount(), 0);
    EXPECT_EQ(service.rowCount(QStringLiteral("stock_movements")), kMovements);
}

} // namespace
} // namespace tarsin
