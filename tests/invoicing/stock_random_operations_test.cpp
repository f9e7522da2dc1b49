// A few hundred random stock operations of every kind, as a shop would do them, with the stock
// identities checked after each: the item's stock is its opening plus its movements and the
// sum of its locations, a batch holds what its movements say (and a batch-tracked item holds
// exactly its batches), and serial states match the documents that moved them.

#include "invoicing/documents_repository.h"
#include "invoicing/invoices_dao.h"
#include "items/godown_repository.h"
#include "items/item_batches_dao.h"
#include "items/item_serials_dao.h"
#include "items/items_dao.h"
#include "items/stock_adjustment_repository.h"
#include "items/stock_movements_dao.h"
#include "shared/user_facing_error.h"
#include "support/stock_invariant.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "invoicing_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

// Bills and adjustments all carry this date, and batch expiry dates are counted from it, 1 to 300
// days later.
const std::int64_t kJuneStockRandomOperations = istDay(2025, 6, 1);

// Holds one plain, one batch-tracked and one serial-tracked item, and offers each kind of
// operation as a method that picks its own random details. An operation with nothing to work on
// returns quietly, and one the store refuses throws. The two id lists remember which bills can
// still be deleted or restored.
class StockRandomOperations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Rice opens with 50 units, while dal and phones start at 0 so that no stock exists
        // outside a batch or without a serial number.
        rice = shop.addItem(QStringLiteral("Rice"), 50000);
        dal = shop.addItem(QStringLiteral("Dal"), 0, [](ItemFields &f) { f.trackBatches = true; });
        phone =
            shop.addItem(QStringLiteral("Phone"), 0, [](ItemFields &f) { f.trackSerials = true; });
        shopFloor = shop.wait(godowns.addGodown(QStringLiteral("Shop floor")));
        store = shop.wait(godowns.addGodown(QStringLiteral("Back store")));
    }

    // Both ends are included. Every random choice draws from the same generator, so adding or
    // removing a call changes all the steps after it. The standard does not fix how the
    // distribution uses the generator, so another standard library may take a different walk from
    // the same seed.
    std::int64_t pick(std::int64_t from, std::int64_t to)
    {
        return std::uniform_int_distribution<std::int64_t>(from, to)(random);
    }

    // The members keep the values from SetUp, so code that needs an item's current stock must read
    // it again.
    Item fresh(const Item &item)
    {
        return shop.run([&](Connection &c) { return *ItemsDao(c).getById(item.id); });
    }

    // Returns at most count entries and may return fewer or none, so callers have to size their
    // line by the result.
    QStringList serialsWith(const QString &status, std::int64_t count)
    {
        return shop.run([&](Connection &c) {
            QStringList uuids;
            for (const ItemSerial &s : ItemSerialsDao(c).serialsOfItem(phone.id)) {
                if (s.status == status && uuids.size() < count)
                    uuids.append(s.uuid);
            }
            return uuids;
        });
    }

    std::optional<ItemBatch> firstSellableBatch()
    {
        return shop.run([&](Connection &c) -> std::optional<ItemBatch> {
            const auto batches = ItemBatchesDao(c).sellableBatchesOfItem(dal.id);
            return batches.empty() ? std::nullopt : std::optional(batches.front());
        });
    }

    // A line of a random item as the editor would send it for this kind of bill; nothing when
    // that item has nothing to give.
    std::optional<InvoiceLineDraft> lineFor(const QString &kind)
    {
        const std::int64_t which = pick(0, 2);
        const std::int64_t units = pick(1, 3);
        if (which == 0)
            return lineOf(rice.id, 1000 * units, 100);
        if (which == 1) {
            if (kind == QLatin1StringView("purchase")) {
                InvoiceLineDraft line = lineOf(dal.id, 1000 * units, 100);
                // Only three numbers are in use, so purchases soon meet a batch number that
                // already exists, often with another expiry date.
                const QString number = QStringLiteral("B%1").arg(pick(1, 3));
                line.batch = LineBatchSelection{
                    std::nullopt, number, kJuneStockRandomOperations + pick(1, 300) * 86'400'000};
                return line;
            }
            // Dal can be bought and sold here but not returned: both kinds of return end without a
            // line, as does a sale with no batch in stock.
            const auto batch = firstSellableBatch();
            if (kind != QLatin1StringView("sales") || !batch)
                return std::nullopt;
            // Never asks for more than the batch holds: with 3 units drawn and 2000 thousandths
            // left, the line sells 2000. The batch is named by its uuid, whereas a purchase gives
            // a number and an expiry date.
            InvoiceLineDraft line = lineOf(dal.id, std::min(1000 * units, batch->qtyMilli), 100);
            line.batch = LineBatchSelection{batch->uuid, std::nullopt, std::nullopt};
            return line;
        }
        InvoiceLineDraft line = lineOf(phone.id, 1000 * units, 100);
        if (kind == QLatin1StringView("purchase")) {
            QStringList numbers;
            // The counter only goes up, so no serial number is bought twice, even after a purchase
            // is refused or deleted.
            for (std::int64_t i = 0; i < units; ++i)
                numbers.append(QStringLiteral("IMEI-%1").arg(++serialCount));
            line.serials = LineSerialSelection{numbers, {}};
            return line;
        }
        // A sales return takes back phones that were sold; a sale and a purchase return both need
        // phones in stock.
        const QString from = kind == QLatin1StringView("sales_return") ? ItemSerialsDao::kSold
                                                                       : ItemSerialsDao::kInStock;
        const QStringList uuids = serialsWith(from, units);
        if (uuids.isEmpty())
            return std::nullopt;
        // The quantity has to match the serials listed: if 3 were wanted and 2 found, the line is
        // for 2000.
        line = lineOf(phone.id, 1000 * uuids.size(), 100);
        line.serials = LineSerialSelection{{}, uuids};
        return line;
    }

    void bill(const QString &kind)
    {
        const auto line = lineFor(kind);
        if (!line)
            return;
        const BillInput input = billOf(kJuneStockRandomOperations, {*line});
        Invoice made;
        if (kind == QLatin1StringView("sales"))
            made = shop.wait(shop.invoices().createSale(input));
        else if (kind == QLatin1StringView("purchase"))
            made = shop.wait(shop.invoices().createPurchase(input, std::nullopt, std::nullopt));
        else if (kind == QLatin1StringView("sales_return"))
            made = shop.wait(shop.invoices().createSalesReturn(input, {}));
        else
            made = shop.wait(shop.invoices().createPurchaseReturn(input, {}));
        // Reached only when the store accepted the bill, since a refusal throws first. The list
        // therefore never holds an id that was not created.
        live.push_back(made.id);
    }

    void convert()
    {
        const std::int64_t which = pick(0, 2);
        const std::int64_t units = pick(1, 2);
        const Item &item = which == 0 ? rice : which == 1 ? dal : phone;
        // With no batch in stock the line would sell from the untracked pool, as in the editor.
        if (which == 1 && !firstSellableBatch())
            return;
        const Document quote = shop.wait(documents.createDocument(
            PreSaleDocType::Estimate,
            {billOf(kJuneStockRandomOperations, {lineOf(item.id, 1000 * units, 100)}), {}}));
        // The estimate's line names no batch or serial, so the conversion has to deal with tracked
        // items by itself. Only the resulting invoice is remembered, not the estimate.
        live.push_back(shop.wait(documents.convertDocument(quote.id)).invoiceId);
    }

    void adjust()
    {
        // One adjustment in three is for phones and the others are for rice. Dal is left out, as
        // no batch is chosen here.
        const bool serials = pick(0, 2) == 0;
        const Item item = fresh(serials ? phone : rice);
        const auto direction =
            pick(0, 1) == 0 ? StockAdjustmentDirection::add : StockAdjustmentDirection::reduce;
        const std::int64_t units = pick(1, 4);
        const std::int64_t place = pick(0, 2);
        // No value stands for stock without a location, which takes part in the adjustments just
        // like the two godowns.
        const std::optional<QString> location =
            place == 0 ? std::nullopt : std::optional(place == 1 ? shopFloor.uuid : store.uuid);
        // Only a reduction names the phones that leave. There may be fewer in stock than units
        // asks for, and the store then has to cope with the mismatch.
        const QStringList picked = serials && direction == StockAdjustmentDirection::reduce
                                       ? serialsWith(ItemSerialsDao::kInStock, units)
                                       : QStringList();
        shop.wait(adjustments.adjust(item, direction, 1000 * units, false,
                                     StockAdjustmentReason::counted, {}, kJuneStockRandomOperations,
                                     std::nullopt, location, picked));
    }

    void transfer()
    {
        // One draw decides both ends, so a transfer always goes between two different places. Up
        // to 20 units are asked for without looking at what is there, which puts the store's own
        // check to the test.
        const bool fromShop = pick(0, 1) == 0;
        shop.wait(godowns.transfer(fromShop ? shopFloor : store, fresh(pick(0, 1) ? rice : dal),
                                   1000 * pick(1, 20), fromShop ? store : shopFloor));
    }

    void removeOrRestore(bool restore)
    {
        std::vector<std::int64_t> &from = restore ? deleted : live;
        if (from.empty())
            return;
        const std::size_t at = std::size_t(pick(0, std::int64_t(from.size()) - 1));
        const std::int64_t id = from[at];
        // Gives each deletion an instant of its own, so the deleted rows of one bill can be told
        // from those of another.
        shop.clock().advance(1000);
        // A restore can be turned down without an exception, so its outcome is checked. Unless the
        // operation is reported as done, the id stays in the list it was in.
        const bool done = restore ? shop.run([&](Connection &c) {
            return InvoicesDao(c).restoreInvoiceInTransaction(id).outcome ==
                   InvoiceRestoreOutcome::Restored;
        })
                                  : shop.wait(shop.invoices().deleteInvoice(id));
        if (!done)
            return;
        from.erase(from.begin() + std::ptrdiff_t(at));
        (restore ? live : deleted).push_back(id);
    }

    // Stock per item and location ("Rice@<uuid>").
    std::map<QString, std::int64_t> locations()
    {
        // Stock without a location gets a key that ends at the sign, such as Rice@, so it is
        // compared like any other place.
        return shop.run([&](Connection &c) {
            std::map<QString, std::int64_t> held;
            for (const Item &item : {rice, dal, phone}) {
                const Item now = *ItemsDao(c).getById(item.id);
                for (const auto &[uuid, quantity] :
                     StockMovementsDao(c).stockByLocation(now.uuid, now.openingStockMilli))
                    held[now.name + QLatin1Char('@') + uuid.value_or(QString())] = quantity;
            }
            return held;
        });
    }

    // What the shop sees must add up, whatever was refused.
    QString brokenIdentities()
    {
        // Collects every violation instead of stopping at the first, so a failing step shows the
        // whole picture. An empty result means that everything adds up.
        QStringList broken = stockInvariantViolations(shop.db());
        broken += serialInvariantViolations(shop.db());
        shop.run([&](Connection &c) {
            for (const Item &item : {rice, dal, phone}) {
                const Item now = *ItemsDao(c).getById(item.id);
                // The sum includes stock without a location; leaving that out would report a
                // difference for every item not fully placed in godowns.
                std::int64_t located = 0;
                for (const auto &[uuid, quantity] :
                     StockMovementsDao(c).stockByLocation(now.uuid, now.openingStockMilli))
                    located += quantity;
                if (located != now.currentStockMilli)
                    broken.append(now.name + QStringLiteral(": locations hold %1, stock %2")
                                                 .arg(located)
                                                 .arg(now.currentStockMilli));
            }
            // SUM over no rows is NULL, so COALESCE makes an item without live batches count as 0,
            // the right figure before the first dal purchase.
            const std::int64_t batches =
                c.queryOne(QStringLiteral("SELECT COALESCE(SUM(qty_milli), 0) AS s FROM "
                                          "item_batches WHERE item_id = ? AND deleted_at IS NULL"),
                           {dal.id})
                    ->intValue(u"s");
            const std::int64_t dalStock = ItemsDao(c).getById(dal.id)->currentStockMilli;
            if (batches != dalStock)
                broken.append(
                    QStringLiteral("Dal: batches hold %1, stock %2").arg(batches).arg(dalStock));
            // Deleting a sale must also release its phones. A serial that stays sold while its
            // bill is deleted, or is not a sales bill, is counted here.
            const auto unsold = c.queryOne(QStringLiteral(
                "SELECT COUNT(*) AS n FROM item_serials s WHERE s.deleted_at IS NULL AND s.status "
                "= 'sold' AND NOT EXISTS (SELECT 1 FROM invoices i WHERE i.uuid = "
                "s.sale_invoice_uuid AND i.invoice_type = 'sales' AND i.deleted_at IS NULL)"));
            if (unsold->intValue(u"n") != 0)
                broken.append(QStringLiteral("%1 sold serial(s) without a live sale")
                                  .arg(unsold->intValue(u"n")));
        });
        return broken.join(QLatin1Char('\n'));
    }

    // Must come first: the repositories below are built from its database, and members are
    // initialised in order of declaration.
    Shop shop;
    DocumentsRepository documents{shop.db()};
    GodownRepository godowns{shop.db()};
    StockAdjustmentRepository adjustments{shop.db()};
    // The fixed seed makes a failing step come up again on the next run.
    std::mt19937 random{20251217};
    Item rice;
    Item dal;
    Item phone;
    Godown shopFloor;
    Godown store;
    int serialCount = 0;
    std::vector<std::int64_t> live;
    std::vector<std::int64_t> deleted;
};

TEST_F(StockRandomOperations, EveryIdentityHoldsAfterEachOperation)
{
    // Indexed by the same number as the switch below, so the two must stay in the same order.
    const char *const names[] = {"purchase",        "sale",       "sales return",
                                 "purchase return", "conversion", "adjustment",
                                 "transfer",        "delete",     "restore"};
    int refused = 0;
    std::map<QString, std::int64_t> before = locations();
    for (int step = 0; step < 400; ++step) {
        // The first 20 steps only buy, so that later sales, returns and transfers find batches and
        // serials to work with.
        const std::int64_t kind = step < 20 ? 0 : pick(0, 8);
        SCOPED_TRACE(QStringLiteral("step %1: %2")
                         .arg(step)
                         .arg(QString::fromUtf8(names[kind]))
                         .toStdString());
        try {
            switch (kind) {
            case 0:
                bill(QStringLiteral("purchase"));
                break;
            case 1:
                bill(QStringLiteral("sales"));
                break;
            case 2:
                bill(QStringLiteral("sales_return"));
                break;
            case 3:
                bill(QStringLiteral("purchase_return"));
                break;
            case 4:
                convert();
                break;
            case 5:
                adjust();
                break;
            case 6:
                transfer();
                break;
            case 7:
                removeOrRestore(false);
                break;
            default:
                removeOrRestore(true);
                break;
            }
        } catch (const UserFacingError &) {
            ++refused; // a refusal writes nothing; the identities below still hold
        }
        const QString broken = brokenIdentities();
        // Stops at the first broken step, because the later ones would build on wrong stock and
        // hide which operation caused it.
        ASSERT_EQ(broken, QString());
        // A transfer or a reduction never takes a location below zero (a sale may).
        const auto after = locations();
        if (kind == 5 || kind == 6) {
            for (const auto &[place, quantity] : after) {
                const auto was = before.find(place);
                // Only a fall that ends below zero is wrong. A place that sales took to -2000 may
                // rise to -1000, but one going from 500 to -500 fails. A place not seen before
                // counts as having held 0.
                const bool fell = was == before.end() ? quantity < 0 : quantity < was->second;
                EXPECT_FALSE(fell && quantity < 0) << place.toStdString();
            }
        }
        before = after;
    }
    // The walk did real work: most operations went through.
    EXPECT_LT(refused, 200);
    // Steps that found nothing to do are not counted as refused, so the number of live bills has
    // to show that enough of them really wrote something.
    EXPECT_GT(live.size(), 50u);
}

} // namespace
