/*
 * Drives single serial-tracked units through purchase, sale and return, and checks the helpers
 * that filter and badge a serial list. A unit is captured in stock with a link to its purchase,
 * and marking it sold adds a link to the sale. Bulk operations pick their units by those links, so
 * an earlier call that changes a link decides what a later one touches. Tests write through the
 * DAO and read the rows back by number or as a list.
 */
#include "database/database_error.h"
#include "items/item_serials_dao.h"
#include "items/serial_list_filter.h"
#include "shared/qt_printers.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include "item_fixtures.h"

namespace tarsin {
namespace {

using namespace Qt::StringLiterals;
using test::addItem;
using test::TestDatabase;

// Members are initialised in declaration order, and item is inserted through t, so t has to stay
// first.
class Serials : public ::testing::Test
{
protected:
    TestDatabase t;
    Item item = t.run([](Connection &c) {
        return addItem(c, QStringLiteral("Phone"), 0, [](ItemFields &f) { f.trackSerials = true; });
    });

    // The default purchase puts units captured without one under purchase-1, where the calls that
    // work on a whole purchase find them together.
    ItemSerial capture(const QString &number, const QString &purchase = u"purchase-1"_s)
    {
        return t.run([&](Connection &c) {
            return ItemSerialsDao(c).insertSerial(item.id, item.uuid, number, purchase);
        });
    }
    // Dereferences the lookup's result, so the number must belong to a live row. A test that
    // expects no row calls findSerialByNumber through dao() and compares with nullopt.
    ItemSerial byNumber(const QString &number)
    {
        return *t.run(
            [&](Connection &c) { return ItemSerialsDao(c).findSerialByNumber(item.id, number); });
    }
    // The DAO lives only as long as the run. The deduced return type drops references, so what f
    // returns leaves as a value.
    template <class F> auto dao(F &&f)
    {
        return t.run([&](Connection &c) {
            ItemSerialsDao d(c);
            return f(d);
        });
    }
};

// Keeps the order of the input, so comparing the result checks the sorting as well as the content.
std::vector<QString> numbersOf(const std::vector<ItemSerial> &serials)
{
    std::vector<QString> numbers;
    for (const ItemSerial &serial : serials)
        numbers.push_back(serial.serialNo);
    return numbers;
}

TEST_F(Serials, SaleDeleteAndRestoreMoveExactlyTheSoldUnits)
{
    const ItemSerial a = capture(u"IMEI-A"_s);
    const ItemSerial b = capture(u"IMEI-B"_s);
    capture(u"IMEI-C"_s);
    EXPECT_EQ(a.status, QStringLiteral("in_stock"));
    EXPECT_EQ(a.sourcePurchaseUuid, QStringLiteral("purchase-1"));

    dao([&](ItemSerialsDao &d) {
        d.markSerialSold(a.uuid, u"sale-1"_s);
        d.markSerialSold(b.uuid, u"sale-1"_s);
        return 0;
    });
    // Three units captured less two sold leaves IMEI-C.
    EXPECT_EQ(dao([&](ItemSerialsDao &d) { return d.countInStock(item.id); }), 1);
    EXPECT_EQ(numbersOf(dao([&](ItemSerialsDao &d) { return d.soldSerialsOfItem(item.id); })),
              (std::vector<QString>{u"IMEI-A"_s, u"IMEI-B"_s}));

    // Deleting the sale frees both and keeps the link; a credit note then takes B for good.
    dao([&](ItemSerialsDao &d) {
        d.releaseSerialsOfSale(u"sale-1"_s);
        return 0;
    });
    EXPECT_EQ(byNumber(u"IMEI-A"_s).status, QStringLiteral("in_stock"));
    EXPECT_EQ(byNumber(u"IMEI-A"_s).saleInvoiceUuid, QStringLiteral("sale-1"));
    dao([&](ItemSerialsDao &d) {
        // Selling B again moves its link from sale-1 to sale-2, and the return then clears it.
        // Remarking sale-1 therefore finds A alone, though both units once belonged to that sale.
        d.markSerialSold(b.uuid, u"sale-2"_s);
        d.returnSerialToStock(b.uuid);
        d.remarkSerialsOfSale(u"sale-1"_s);
        return 0;
    });
    EXPECT_EQ(byNumber(u"IMEI-A"_s).status, QStringLiteral("sold"));
    EXPECT_EQ(byNumber(u"IMEI-B"_s).status, QStringLiteral("in_stock"));
    EXPECT_EQ(byNumber(u"IMEI-B"_s).saleInvoiceUuid, std::nullopt);
}

TEST_F(Serials, APurchaseWithAUnitGoneCannotBeUndoneAndItsUnitsComeBackByInstant)
{
    const ItemSerial a = capture(u"A"_s);
    capture(u"B"_s);
    capture(u"Z"_s, u"purchase-2"_s);
    dao([&](ItemSerialsDao &d) {
        d.markSerialReturned(a.uuid);
        return 0;
    });
    // A returned unit still blocks the number and blocks undoing its purchase.
    EXPECT_EQ(byNumber(u"A"_s).status, QStringLiteral("returned"));
    // Purchase-1 brought in A and B. Only A has left the stock, so the count is 1, and a caller
    // can refuse the undo while it is above 0.
    EXPECT_EQ(dao([](ItemSerialsDao &d) {
                  return d.serialsOfPurchaseNotInStock(u"purchase-1"_s);
              }).size(),
              1u);

    dao([&](ItemSerialsDao &d) {
        // Once A is back, both units of purchase-1 are in stock. The delete stamps them with the
        // instant 7000, which a restore has to name again.
        d.returnSerialToStock(a.uuid);
        d.softDeleteSerialsOfPurchase(u"purchase-1"_s, 7000);
        return 0;
    });
    EXPECT_EQ(numbersOf(dao([&](ItemSerialsDao &d) { return d.serialsOfItem(item.id); })),
              (std::vector<QString>{u"Z"_s}));
    EXPECT_EQ(dao([&](ItemSerialsDao &d) { return d.findSerialByNumber(item.id, u"B"_s); }),
              std::nullopt);

    dao([&](ItemSerialsDao &d) {
        // No row was deleted at 6999, so this restores nothing and Z stays the one live unit.
        // Matching the exact instant keeps units deleted at another time from coming back.
        d.restoreSerialsOfPurchase(u"purchase-1"_s, 6999);
        return 0;
    });
    EXPECT_EQ(dao([&](ItemSerialsDao &d) { return d.serialsOfItem(item.id); }).size(), 1u);
    dao([&](ItemSerialsDao &d) {
        d.restoreSerialsOfPurchase(u"purchase-1"_s, 7000);
        return 0;
    });
    EXPECT_EQ(numbersOf(dao([&](ItemSerialsDao &d) { return d.serialsOfItem(item.id); })),
              (std::vector<QString>{u"A"_s, u"B"_s, u"Z"_s}));
}

// A soft-deleted row gives its number free, so A can be captured again under purchase-2. Bringing
// the old row back would make two live rows for one number, which the database refuses as a unique
// violation.
TEST_F(Serials, RestoringAPurchaseWhoseNumberWasCapturedAgainFails)
{
    capture(u"A"_s);
    dao([](ItemSerialsDao &d) {
        d.softDeleteSerialsOfPurchase(u"purchase-1"_s, 5000);
        return 0;
    });
    capture(u"A"_s, u"purchase-2"_s);
    try {
        t.run([](Connection &c) {
            c.transaction(
                [&] { ItemSerialsDao(c).restoreSerialsOfPurchase(u"purchase-1"_s, 5000); });
        });
        FAIL() << "two live rows for one number";
    } catch (const DatabaseError &error) {
        EXPECT_TRUE(error.isUniqueViolation());
    }
}

TEST_F(Serials, OldestUnitsOfAStatusChangeForNotesWithoutRecordedUnits)
{
    const ItemSerial a = capture(u"A"_s);
    const ItemSerial b = capture(u"B"_s);
    const ItemSerial c = capture(u"C"_s);
    dao([&](ItemSerialsDao &d) {
        d.markSerialSold(a.uuid, u"sale-1"_s);
        d.markSerialSold(c.uuid, u"sale-1"_s);
        return 0;
    });
    // Credit note deleted: the oldest in-stock unit is sold again, its old link kept.
    EXPECT_EQ(dao([&](ItemSerialsDao &d) {
                  // Asks for three units, but B is the single one in stock, so one changes. The
                  // return value is the number changed, which may be below the number asked for.
                  return d.setStatusOfOldest(3, u"in_stock"_s, item.id, u"sold"_s);
              }),
              1);
    EXPECT_EQ(byNumber(u"B"_s).status, QStringLiteral("sold"));
    EXPECT_EQ(dao([&](ItemSerialsDao &d) {
                  return d.setStatusOfOldest(0, u"sold"_s, item.id, u"in_stock"_s);
              }),
              0);
    // Credit note restored: the two oldest sold units come back, without their sale.
    EXPECT_EQ(dao([&](ItemSerialsDao &d) {
                  // All three units are sold now. A and B were captured first and go back to
                  // stock, which clears A's sale link, while C keeps its status and its link.
                  return d.setStatusOfOldest(2, u"sold"_s, item.id, u"in_stock"_s);
              }),
              2);
    EXPECT_EQ(byNumber(u"A"_s).status, QStringLiteral("in_stock"));
    EXPECT_EQ(byNumber(u"A"_s).saleInvoiceUuid, std::nullopt);
    EXPECT_EQ(byNumber(u"B"_s).status, QStringLiteral("in_stock"));
    EXPECT_EQ(byNumber(u"C"_s).saleInvoiceUuid, QStringLiteral("sale-1"));
    (void)b;
}

// Sorting by number alone would give A, M, Z. In stock comes before returned and returned before
// sold, so M leads; the number decides between units of one status.
TEST_F(Serials, ListOrderIsStatusThenNumber)
{
    const ItemSerial z = capture(u"Z"_s);
    capture(u"M"_s);
    const ItemSerial a = capture(u"A"_s);
    dao([&](ItemSerialsDao &d) {
        d.markSerialSold(z.uuid, u"s"_s);
        d.markSerialReturned(a.uuid);
        return 0;
    });
    EXPECT_EQ(numbersOf(dao([&](ItemSerialsDao &d) { return d.serialsOfItem(item.id); })),
              (std::vector<QString>{u"M"_s, u"A"_s, u"Z"_s}));
}

TEST(SerialList, SearchIgnoresCaseAndBlanksAroundTheQuery)
{
    std::vector<ItemSerial> serials(3);
    serials[0].serialNo = u"IMEI-3551"_s;
    serials[1].serialNo = u"imei-9900"_s;
    serials[2].serialNo = u"SN-1"_s;
    EXPECT_EQ(numbersOf(filterSerials(serials, u"  ImEi "_s)),
              (std::vector<QString>{u"IMEI-3551"_s, u"imei-9900"_s}));
    // A query of blanks trims to nothing and matches the whole list.
    EXPECT_EQ(filterSerials(serials, u"  "_s).size(), 3u);
    EXPECT_TRUE(filterSerials(serials, u"xyz"_s).empty());
    EXPECT_EQ(noSerialMatchesText(u" xyz "_s), QStringLiteral("No serial matches \"xyz\"."));

    // A status the helper doesn't know, such as lost, is shown as stored and in the muted tone.
    const struct Case
    {
        const char *status;
        const char *text;
        SerialStatusTone tone;
    } cases[] = {{"in_stock", "In stock", SerialStatusTone::success},
                 {"sold", "Sold", SerialStatusTone::primary},
                 {"returned", "Returned", SerialStatusTone::error},
                 {"lost", "lost", SerialStatusTone::muted}};
    for (const Case &c : cases) {
        const auto badge = serialStatusBadge(QString::fromLatin1(c.status));
        EXPECT_EQ(badge.text, QString::fromLatin1(c.text));
        EXPECT_EQ(badge.tone, c.tone);
    }
}

} // namespace
} // namespace tarsin
