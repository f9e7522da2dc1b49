/*
 * Checks the rules for storing items against a test database: barcodes, names, services, serial
 * tracking, hiding, restoring, purging, search and live lists. Repository calls return futures and
 * are awaited, while t.run hands a connection to DAO calls and raw SQL, which set up rows or read
 * back what was stored. Hiding an item is a soft delete: the row stays, ordinary lookups skip it,
 * and it must happen before a purge can succeed. Quantities are in thousandths, so 2000 is two
 * units. Time and randomness are replaced where a test needs exact values.
 */
#include "database/change_set_writer.h"
#include "database/tables/all_tables.h"
#include "items/barcode.h"
#include "items/item_batches_dao.h"
#include "items/item_custom_fields_dao.h"
#include "items/item_errors.h"
#include "items/item_repository.h"
#include "items/item_serials_dao.h"
#include "items/items_dao.h"
#include "items/stock_movements_dao.h"
#include "shared/invalid_argument_error.h"
#include "shared/qt_printers.h"
#include "shared/random_source.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include "item_fixtures.h"

namespace tarsin {
namespace {

using test::addItem;
using test::TestDatabase;

// Inserts an invoice with just a number and a date, and returns its row id for use in addLine.
std::int64_t addInvoice(Connection &c, const QString &number)
{
    InvoicesCompanion invoice;
    invoice.invoiceNumber = number;
    invoice.invoiceDate = 0;
    return insert(c, invoice);
}

// Inserts one unit (1000 thousandths) at 100 paise, so the taxable amount and the total are both
// 100. Calling it twice for one invoice gives two separate lines naming the same item.
std::int64_t addLine(Connection &c, std::int64_t invoiceId, std::int64_t itemId)
{
    InvoiceLinesCompanion line;
    line.invoiceId = invoiceId;
    line.itemId = std::optional<std::int64_t>(itemId);
    line.description = QStringLiteral("line");
    line.quantityMilli = 1000;
    line.ratePaise = 100;
    line.taxablePaise = 100;
    line.lineTotalPaise = 100;
    return insert(c, line);
}

// Marks the lines of the invoice as deleted but leaves them in the table, still naming their
// items. The invoice row itself is not touched.
void softDeleteInvoiceLines(Connection &c, std::int64_t invoiceId)
{
    c.execute(QStringLiteral("UPDATE invoice_lines SET deleted_at = 1 WHERE invoice_id = ?"),
              {invoiceId});
}

TEST(Ean13, CheckDigitFollowsTheGs1Rule)
{
    // Digits are weighted 1, 3, 1, 3 from the left, and the check digit lifts the sum to a
    // multiple of ten. For 400638133393 the sum is 20 + 3 * 23 = 89, which gives 1. The all-zero
    // body has the sum 0 and must give 0, not 10.
    const struct Case
    {
        const char *body;
        int digit;
    } cases[] = {
        {"200000000000", 8}, {"400638133393", 1}, {"590123412345", 7}, {"000000000000", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(ean13CheckDigit(QString::fromLatin1(c.body)), c.digit);
    }
    // One digit too few, one too many, a letter, and a full-width 2. The last is a digit to
    // Unicode but not ASCII, so a check that asks only whether a character is a digit would let it
    // through. It also needs fromUtf8 below, since Latin-1 cannot carry it.
    for (const char *bad : {"20000000000", "2000000000000", "20000000000a", "２00000000000"}) {
        SCOPED_TRACE(bad);
        try {
            ean13CheckDigit(QString::fromUtf8(bad));
            ADD_FAILURE() << "accepted";
        } catch (const InvalidArgumentError &error) {
            EXPECT_EQ(error.argumentName(), QStringLiteral("body"));
            EXPECT_EQ(error.message(), QStringLiteral("EAN-13 body must be exactly 12 digits"));
        }
    }
}

TEST(Ean13, GeneratedCodesAreInStoreCodesWithValidCheckDigits)
{
    // The callback answers whether a code is taken; false accepts the first one drawn. The digits
    // are random, so many rounds are needed to meet different check digits.
    for (int i = 0; i < 200; ++i) {
        const QString code = generateUniqueBarcode([](const QString &) { return false; });
        ASSERT_EQ(code.size(), 13);
        EXPECT_TRUE(code.startsWith(u"20"));
        EXPECT_EQ(code.back().unicode() - u'0', ean13CheckDigit(code.left(12)))
            << code.toStdString();
    }
    // Bytes 250..255 would favour the digits 0-5; they are drawn again.
    std::vector<std::uint8_t> bytes{255, 250, 7};
    std::size_t next = 0;
    // The source repeats 255, 250, 7 without end. The first two are rejected and 7 % 10 is 7, so
    // the ten digits after the prefix "20" all become 7. Taking 255 % 10 and 250 % 10 instead
    // would have put 5 and 0 among them.
    setRandomSourceOverride([&] { return bytes[next++ % bytes.size()]; });
    const QString code = generateUniqueBarcode([](const QString &) { return false; });
    // The override holds references to bytes and next, so it must be cleared before they go out of
    // scope, and before another test draws random digits.
    setRandomSourceOverride({});
    EXPECT_EQ(code.left(12), QStringLiteral("207777777777"));
}

TEST(Ean13, GenerationGivesUpAfterFiftyTakenCodes)
{
    // Counts the questions, which proves that the limit is exactly 50 and that each attempt asks
    // the callback once.
    int asked = 0;
    try {
        generateUniqueBarcode([&](const QString &) {
            ++asked;
            return true;
        });
        FAIL() << "expected a failure";
    } catch (const InvalidStateError &error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("Could not generate a unique barcode after 50 attempts"));
    }
    EXPECT_EQ(asked, 50);
}

TEST(Barcode, TrailingNewlinesAndBlanksAreRemoved)
{
    // Blanks and line ends go from the outside only: "A\nB" keeps its inner newline. Input with
    // nothing left becomes nullopt rather than an empty string, so "no barcode" has a single form.
    const struct Case
    {
        std::optional<QString> in;
        std::optional<QString> out;
    } cases[] = {
        {QStringLiteral("8901234567890\r\n"), QStringLiteral("8901234567890")},
        {QStringLiteral("  ABC \n\n"), QStringLiteral("ABC")},
        {QStringLiteral(" \r\n \r"), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
        {QStringLiteral("A\nB"), QStringLiteral("A\nB")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(trimTrailingNewlines(c.in), c.out);
    }
}

// Gives each test its own database and a repository on it. The database is declared first because
// the repository is built from it and must not outlive it.
class ItemsStore : public ::testing::Test
{
protected:
    TestDatabase t;
    ItemRepository repo{t.db()};
};

TEST_F(ItemsStore, BarcodesAreNormalisedAndUniqueAmongLiveItems)
{
    ItemFields fields;
    fields.name = QStringLiteral("Soap");
    // A barcode of blanks alone is stored as none, so it cannot collide with another item left
    // blank.
    fields.barcode = QStringLiteral(" \r\n");
    const Item blank = test::await(repo.createItem(fields));
    EXPECT_EQ(blank.barcode, std::nullopt);

    fields.name = QStringLiteral("Shampoo");
    // Stored as "8901", so the plain "8901" of the next item collides with it. Uniqueness is
    // judged on the normalised text, not on what was typed.
    fields.barcode = QStringLiteral(" 8901 \r\n");
    const Item shampoo = test::await(repo.createItem(fields));
    EXPECT_EQ(shampoo.barcode, QStringLiteral("8901"));

    fields.name = QStringLiteral("Comb");
    fields.barcode = QStringLiteral("8901");
    try {
        test::await(repo.createItem(fields));
        FAIL() << "a duplicate barcode was stored";
    } catch (const DuplicateBarcodeException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Barcode already used by \"Shampoo\"."));
    }

    // Saving an item with its own barcode passes; a hidden item's barcode blocks nothing.
    ItemFields same;
    same.name = QStringLiteral("Shampoo 2");
    same.barcode = QStringLiteral("8901");
    EXPECT_EQ(test::await(repo.updateItem(shampoo.id, same)).name, QStringLiteral("Shampoo 2"));
    EXPECT_TRUE(test::await(repo.hideItem(shampoo.id)));
    // The fields still describe "Comb" with barcode 8901, which was refused above. Now that its
    // holder is hidden, the same call succeeds.
    EXPECT_EQ(test::await(repo.createItem(fields)).barcode, QStringLiteral("8901"));
}

TEST_F(ItemsStore, NamesAreStoredOnOneLineAndLongNamesRefused)
{
    ItemFields fields;
    // The "\r\n" inside the name turns into one space, not two, and the trailing newline
    // disappears.
    fields.name = QStringLiteral("Basmati\r\nRice 5 kg\n");
    const Item rice = test::await(repo.createItem(fields));
    EXPECT_EQ(rice.name, QStringLiteral("Basmati Rice 5 kg"));

    // Far above the limit of 120 characters. The name is refused rather than cut, by update and
    // create alike.
    fields.name = QString(10'000, QLatin1Char('x'));
    try {
        test::await(repo.updateItem(rice.id, fields));
        FAIL() << "a name of 10,000 characters was stored";
    } catch (const InvalidDataException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Item name must be at most 120 characters."));
    }
    EXPECT_THROW(test::await(repo.createItem(fields)), InvalidDataException);
    // Reads the table directly, hidden rows included: one row with the old name means neither
    // refused call left anything behind.
    const auto names =
        t.run([](Connection &c) { return c.query(QStringLiteral("SELECT name FROM items")); });
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].text("name"), QStringLiteral("Basmati Rice 5 kg"));
}

TEST_F(ItemsStore, ServicesCarryNoStockThresholdOrTracking)
{
    ItemFields fields;
    fields.name = QStringLiteral("Repair");
    fields.isService = true;
    // A service has no stock, so these values are dropped silently instead of raising an error,
    // even the serial tracking that would be refused for goods with opening stock.
    fields.openingStockMilli = 5000;
    fields.lowStockThresholdMilli = 2000;
    fields.trackBatches = true;
    fields.trackSerials = true;
    const Item service = test::await(repo.createItem(fields));
    EXPECT_EQ(service.openingStockMilli, 0);
    EXPECT_EQ(service.currentStockMilli, 0);
    EXPECT_EQ(service.lowStockThresholdMilli, 0);
    EXPECT_FALSE(service.trackBatches);
    EXPECT_FALSE(service.trackSerials);
    EXPECT_TRUE(service.priceIsInclusive);
}

TEST_F(ItemsStore, EditsNeverTouchStock)
{
    ItemFields fields;
    fields.name = QStringLiteral("Rice");
    fields.openingStockMilli = 7000;
    fields.lowStockThresholdMilli = 1000;
    fields.trackBatches = true;
    const Item rice = test::await(repo.createItem(fields));
    EXPECT_EQ(rice.currentStockMilli, 7000);

    fields.unit = QStringLiteral("kg");
    // Opening stock counts at creation only. An edit that carries 99000 still changes the unit,
    // while both stock figures stay at 7000.
    fields.openingStockMilli = 99000;
    const Item kg = test::await(repo.updateItem(rice.id, fields));
    EXPECT_EQ(kg.unit, QStringLiteral("kg"));
    EXPECT_EQ(kg.openingStockMilli, 7000);
    EXPECT_EQ(kg.currentStockMilli, 7000);

    // Turning goods into a service clears the threshold and the tracking but keeps the 7000 in
    // stock. This differs from creating a service, where stock starts at 0.
    fields.isService = true;
    const Item service = test::await(repo.updateItem(rice.id, fields));
    EXPECT_EQ(service.currentStockMilli, 7000);
    EXPECT_EQ(service.lowStockThresholdMilli, 0);
    EXPECT_FALSE(service.trackBatches);
}

TEST_F(ItemsStore, SerialTrackingNeedsASerialForEveryUnitInStock)
{
    ItemFields fields;
    fields.name = QStringLiteral("Phone");
    // Two units with no serials to name them. While tracking is on, stock and in-stock serials
    // have to agree, and a new item has no serials yet, so creation is refused.
    fields.openingStockMilli = 2000;
    fields.trackSerials = true;
    try {
        test::await(repo.createItem(fields));
        ADD_FAILURE() << "opening stock without serials was accepted";
    } catch (const UntrackedStockException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Serial-tracked \"Phone\" cannot start with "
                                              "opening stock — bring its units in on a purchase "
                                              "bill with their serial numbers."));
    }
    // The refusal leaves no item behind, so the same name can be created again without tracking.
    EXPECT_EQ(t.run([](Connection &c) { return ItemsDao(c).getActiveItems(); }).size(), 0u);

    fields.trackSerials = false;
    const Item phone = test::await(repo.createItem(fields));
    // Changes the stock by delta thousandths through a movement, since edits through the
    // repository leave stock alone.
    auto adjust = [&](std::int64_t delta) {
        t.run([&](Connection &c) {
            return StockMovementsDao(c).applyAdjustment(phone.uuid, delta, QStringLiteral("other"),
                                                        0, std::nullopt, std::nullopt);
        });
    };
    // Saves the item with tracking switched on or off and returns the flag as stored. A refused
    // switch throws out of the call.
    auto track = [&](bool on) {
        fields.trackSerials = on;
        return test::await(repo.updateItem(phone.id, fields)).trackSerials;
    };
    try {
        track(true);
        ADD_FAILURE() << "untracked stock was taken over";
    } catch (const UntrackedStockException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot track serials for \"Phone\" — its stock of "
                                              "2 does not match its 0 in-stock serial(s). Adjust "
                                              "the stock to match first; new units come in on a "
                                              "purchase bill with their serial numbers."));
    }
    // The stored flag is read back, because a refused update must not leave tracking half switched
    // on.
    EXPECT_FALSE(t.run([&](Connection &c) { return ItemsDao(c).getById(phone.id); })->trackSerials);

    // Takes the stock from 2000 to 0, which matches the 0 serials, so tracking may now start.
    adjust(-2000);
    EXPECT_TRUE(track(true));
    EXPECT_TRUE(track(true)); // already tracking: nothing to check
    // Adds serial "A" without moving the stock. The adjustment by 1000 that follows brings the
    // stock to one unit, so the two agree again.
    t.run([&](Connection &c) {
        return ItemSerialsDao(c).insertSerial(phone.id, phone.uuid, QStringLiteral("A"),
                                              std::nullopt);
    });
    adjust(1000);
    EXPECT_FALSE(track(false));
    EXPECT_TRUE(track(true)); // its one unit has its serial
    EXPECT_FALSE(track(false));
    // Stock is now 1500 against one serial. Half a unit can match no number of serials, so the
    // comparison must not round the stock to whole units.
    adjust(500);
    EXPECT_THROW(track(true), UntrackedStockException);
}

// A hidden item cannot be edited: the call fails instead of reporting success, and the any-state
// lookup shows the old name still in place.
TEST_F(ItemsStore, UpdatingAHiddenItemWritesNothingAndFails)
{
    const Item item = t.run([](Connection &c) { return addItem(c, QStringLiteral("Pen")); });
    test::await(repo.hideItem(item.id));
    ItemFields fields;
    fields.name = QStringLiteral("Renamed");
    EXPECT_THROW(test::await(repo.updateItem(item.id, fields)), InvalidStateError);
    const auto stored = t.run([&](Connection &c) { return ItemsDao(c).getByIdAnyState(item.id); });
    EXPECT_EQ(stored->name, QStringLiteral("Pen"));
}

TEST_F(ItemsStore, HideRestoreAndNowAreOneInstant)
{
    // With the clock fixed, both stamps can be compared exactly: 1'700'000'000'000 + 5000 is
    // expected in deletedAt and updatedAt alike. Two separate readings of a running clock could
    // differ.
    test::FixedClock clock(1'700'000'000'000);
    const Item item = t.run([](Connection &c) { return addItem(c, QStringLiteral("Pen")); });
    clock.advance(5000);
    EXPECT_TRUE(test::await(repo.hideItem(item.id)));
    // Hiding twice is no error; false says that there was no live item left to hide. Restoring an
    // item that is already live answers in the same way below.
    EXPECT_FALSE(test::await(repo.hideItem(item.id)));
    const auto hidden = t.run([&](Connection &c) { return ItemsDao(c).getByIdAnyState(item.id); });
    EXPECT_EQ(hidden->deletedAt, 1'700'000'005'000);
    EXPECT_EQ(hidden->updatedAt, 1'700'000'005'000);
    EXPECT_EQ(t.run([&](Connection &c) { return ItemsDao(c).getById(item.id); }), std::nullopt);

    const auto restored = t.run([&](Connection &c) { return ItemsDao(c).restore(item.id); });
    EXPECT_TRUE(restored.restored);
    EXPECT_EQ(restored.message(), QString());
    EXPECT_FALSE(t.run([&](Connection &c) { return ItemsDao(c).restore(item.id); }).restored);
}

// Restoring used to bring the barcode back even when another live item had taken it.
TEST_F(ItemsStore, RestoreDropsABarcodeThatAnotherLiveItemHolds)
{
    // The order matters: the first item must be hidden before the second is added, or the second
    // "111" would be a duplicate among live items.
    const auto [first, second] = t.run([](Connection &c) {
        const Item a = addItem(c, QStringLiteral("Old soap"), 0,
                               [](ItemFields &f) { f.barcode = QStringLiteral("111"); });
        ItemsDao(c).softDelete(a.id);
        const Item b = addItem(c, QStringLiteral("New soap"), 0,
                               [](ItemFields &f) { f.barcode = QStringLiteral("111"); });
        return std::pair{a, b};
    });
    const ItemRestoreResult result =
        t.run([id = first.id](Connection &c) { return ItemsDao(c).restore(id); });
    EXPECT_TRUE(result.restored);
    EXPECT_EQ(result.clearedBarcode, QStringLiteral("111"));
    EXPECT_EQ(result.message(),
              QStringLiteral("Item restored without its barcode \u2014 \"111\" is "
                             "already used by \"New soap\"."));
    // Both sides are checked: the restored item has lost its barcode, and looking up "111" still
    // finds the item that took it over.
    const auto [restored, holder] = t.run([&](Connection &c) {
        ItemsDao dao(c);
        return std::pair{dao.getById(first.id), dao.findByBarcode(QStringLiteral("111"))};
    });
    EXPECT_EQ(restored->barcode, std::nullopt);
    EXPECT_EQ(holder->id, second.id);
}

// The purge used to fail with a raw foreign-key error for items that batches, serials,
// custom-field values or document lines still name.
TEST_F(ItemsStore, PurgeRefusesEveryItemThatSomethingStillNames)
{
    // Each case adds one kind of row that names the item, so a failure points at the one reference
    // the purge overlooked. The item's uuid serves as invoice or document number, which keeps the
    // numbers distinct between cases.
    const struct Case
    {
        const char *what;
        std::function<void(Connection &, const Item &)> refer;
    } cases[] = {
        {"live invoice line",
         [](Connection &c, const Item &i) { addLine(c, addInvoice(c, i.uuid), i.id); }},
        {"deleted invoice line",
         [](Connection &c, const Item &i) {
             // Soft-deleted lines still hold the item's id, so they block the purge just as live
             // ones do.
             const auto invoice = addInvoice(c, i.uuid);
             addLine(c, invoice, i.id);
             softDeleteInvoiceLines(c, invoice);
         }},
        {"batch",
         [](Connection &c, const Item &i) {
             ItemBatchesDao(c).resolveLineBatch(i.id, i.uuid, std::nullopt, QStringLiteral("B1"),
                                                std::nullopt);
         }},
        {"serial",
         [](Connection &c, const Item &i) {
             ItemSerialsDao(c).insertSerial(i.id, i.uuid, QStringLiteral("S1"), std::nullopt);
         }},
        {"custom field value",
         [](Connection &c, const Item &i) {
             ItemCustomFieldsDao(c).setValue(QStringLiteral("field"), i.id, QStringLiteral("v"));
         }},
        {"document line",
         [](Connection &c, const Item &i) {
             DocumentsCompanion document;
             document.docType = QStringLiteral("estimate");
             document.docNumber = i.uuid;
             document.docDate = 0;
             DocumentLinesCompanion line;
             line.documentId = insert(c, document);
             line.itemId = std::optional<std::int64_t>(i.id);
             line.description = QStringLiteral("d");
             line.quantityMilli = 1000;
             line.ratePaise = 1;
             line.taxablePaise = 1;
             line.lineTotalPaise = 1;
             insert(c, line);
         }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // The item is hidden before the purge is tried. A live item is refused anyway, so without
        // this step the false result would say nothing about the reference.
        const bool purged = t.run([&](Connection &c) {
            const Item item = addItem(c, QString::fromLatin1(k.what));
            k.refer(c, item);
            ItemsDao(c).softDelete(item.id);
            return ItemsDao(c).purgeIfUnused(item.id);
        });
        EXPECT_FALSE(purged);
    }
    // The counterparts: a live item is refused although nothing names it, and a hidden one that
    // nothing names is removed. The any-state lookup then finds no row, so it is really gone, not
    // just hidden.
    const auto [live, unused, gone] = t.run([](Connection &c) {
        ItemsDao dao(c);
        const Item a = addItem(c, QStringLiteral("live"));
        const Item b = addItem(c, QStringLiteral("unused"));
        dao.softDelete(b.id);
        const bool liveResult = dao.purgeIfUnused(a.id);
        const bool unusedResult = dao.purgeIfUnused(b.id);
        return std::tuple{liveResult, unusedResult, dao.getByIdAnyState(b.id)};
    });
    EXPECT_FALSE(live);
    EXPECT_TRUE(unused);
    EXPECT_EQ(gone, std::nullopt);
}

TEST_F(ItemsStore, UsageCountsDistinctLiveInvoices)
{
    // INV/1 has two lines with the item but counts once. INV/2 has only a deleted line and does
    // not count. That makes one invoice, while the count of all lines sees 2 + 1 = 3.
    const auto [usage, allLines] = t.run([](Connection &c) {
        const Item item = addItem(c, QStringLiteral("Pen"));
        const auto one = addInvoice(c, QStringLiteral("INV/1"));
        addLine(c, one, item.id);
        addLine(c, one, item.id);
        const auto binned = addInvoice(c, QStringLiteral("INV/2"));
        addLine(c, binned, item.id);
        softDeleteInvoiceLines(c, binned);
        ItemsDao dao(c);
        return std::pair{dao.countInvoicesWithItem(item.id), dao.countAllLinesOfItem(item.id)};
    });
    EXPECT_EQ(usage, 1);
    EXPECT_EQ(allLines, 3);
}

TEST_F(ItemsStore, NameSearchIsLiteralCaseInsensitiveAndCapped)
{
    const auto results = t.run([](Connection &c) {
        // "%" and "_" are wildcards in SQL LIKE. Taken as wildcards they would match every name
        // here; taken literally, "%" finds only "50% off" and "_" only "a_b", not "axb".
        for (const char *name : {"50% off", "50 off", "a_b", "axb", "Zed", "zed", "ZED"})
            addItem(c, QString::fromLatin1(name));
        // Ten names match "bulk" but eight come back, which is the cap on results.
        for (int i = 0; i < 10; ++i)
            addItem(c, QStringLiteral("Bulk %1").arg(i));
        ItemsDao dao(c);
        return std::vector{
            dao.searchByName(QStringLiteral("%")), dao.searchByName(QStringLiteral("_")),
            dao.searchByName(QStringLiteral("zed")), dao.searchByName(QStringLiteral("bulk"))};
    });
    ASSERT_EQ(results[0].size(), 1u);
    EXPECT_EQ(results[0][0].name, QStringLiteral("50% off"));
    ASSERT_EQ(results[1].size(), 1u);
    EXPECT_EQ(results[1][0].name, QStringLiteral("a_b"));
    // SQLite orders "ZED" < "Zed" < "zed" by bytes; equal names would fall back to id.
    ASSERT_EQ(results[2].size(), 3u);
    EXPECT_EQ(results[2][0].name, QStringLiteral("ZED"));
    EXPECT_EQ(results[3].size(), 8u);
}

TEST_F(ItemsStore, EqualNamesInSearchComeInIdOrder)
{
    // Three items share one name, so the name alone cannot order them. The ids found must come in
    // the order of creation, which keeps the list steady between searches.
    const auto ids = t.run([](Connection &c) {
        std::vector<std::int64_t> created;
        for (int i = 0; i < 3; ++i)
            created.push_back(addItem(c, QStringLiteral("Same")).id);
        std::vector<std::int64_t> found;
        for (const Item &item : ItemsDao(c).searchByName(QStringLiteral("same")))
            found.push_back(item.id);
        return std::pair{created, found};
    });
    EXPECT_EQ(ids.first, ids.second);
}

TEST_F(ItemsStore, GeneratedBarcodesAvoidLiveBarcodes)
{
    // Once the generated code is stored on an item, the check for a free barcode must refuse that
    // same code.
    const QString code = test::await(repo.generateUniqueBarcode());
    EXPECT_EQ(code.size(), 13);
    ItemFields fields;
    fields.name = QStringLiteral("Tagged");
    fields.barcode = code;
    test::await(repo.createItem(fields));
    EXPECT_THROW(test::await(repo.checkBarcodeFree(code)), DuplicateBarcodeException);
}

TEST_F(ItemsStore, LiveListFollowsWrites)
{
    // The first value has to arrive before the writes. Otherwise the list might already hold the
    // new items, and the test would not show that it follows changes.
    std::unique_ptr<LiveQuery<std::vector<Item>>> live(ItemsDao::watchActiveItems(t.db()));
    ASSERT_TRUE(test::spinUntil([&] { return live->value().has_value(); }));
    EXPECT_TRUE(live->value()->empty());
    t.run([](Connection &c) {
        addItem(c, QStringLiteral("b"));
        addItem(c, QStringLiteral("a"));
    });
    // "a" was added last but comes first, so the refreshed list is ordered by name and not by
    // creation.
    ASSERT_TRUE(test::spinUntil([&] { return live->value()->size() == 2; }));
    EXPECT_EQ(live->value()->front().name, QStringLiteral("a"));
}

} // namespace
} // namespace tarsin
