/*
 * Checks, without a database, how an item form turns stored integers into editable text and back,
 * and how the item list decides which rows to show. Money is stored in hundredths, quantities in
 * thousandths and rates in hundredths of a percent; the form holds plain text until fields()
 * converts it. saveRefusal() judges that text and returns the message that blocks a save, or
 * nothing. The list tests put rows through itemMatchesFilters by stock, category, expiry and
 * search text, then compare its plain search with the one that is handed texts lowered beforehand.
 */
#include "items/item_editor_state.h"
#include "items/items_list.h"

#include <gtest/gtest.h>

namespace tarsin {
namespace {

using namespace Qt::StringLiterals;

// The callback runs last, so it can override the defaults, including id 7. An empty std::function
// throws when called, hence the check before it is used.
Item storedItem(const std::function<void(Item &)> &adjust = {})
{
    Item item;
    item.id = 7;
    item.name = u"Sugar"_s;
    item.unit = u"pcs"_s;
    if (adjust)
        adjust(item);
    return item;
}

TEST(ItemEditorTexts, StoredNumbersShowAsTheirFields)
{
    // Money keeps two decimals (10000 gives "100.00"), while quantities and rates drop trailing
    // zeros (1500 gives "1.5", 1200 gives "12"). Zero and absent both become an empty field, so
    // the text alone cannot tell them apart.
    EXPECT_EQ(paiseToFieldText(12345), u"123.45"_s);
    EXPECT_EQ(paiseToFieldText(10000), u"100.00"_s);
    EXPECT_EQ(paiseToFieldText(0), QString());
    EXPECT_EQ(paiseToFieldText(std::nullopt), QString());
    EXPECT_EQ(milliToFieldText(1500), u"1.5"_s);
    EXPECT_EQ(milliToFieldText(0), QString());
    EXPECT_EQ(bpsToPercentText(1250), u"12.5"_s);
    EXPECT_EQ(bpsToPercentText(1200), u"12"_s);
    EXPECT_EQ(bpsToPercentText(0), QString());
    // Unlike the field texts above, this label spells zero out as "0%". Two decimals are kept when
    // needed: 25 / 100 is 0.25, while 250 / 100 shortens to 2.5.
    const struct Case
    {
        std::int64_t bps;
        const char *label;
    } cases[] = {{0, "0%"}, {1800, "18%"}, {250, "2.5%"}, {25, "0.25%"}, {300, "3%"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bps);
        EXPECT_EQ(formatBpsAsPercent(c.bps), QString::fromUtf8(c.label));
    }
}

TEST(ItemEditorState, ANewItemStartsFromTheTypedNameAndDefaults)
{
    const ItemEditorState state(std::nullopt, u"Sugar"_s);
    EXPECT_EQ(state.name, u"Sugar"_s);
    EXPECT_EQ(state.unit, u"pcs"_s);
    // 1800 hundredths of a percent is 18%, the rate a new item starts with.
    EXPECT_EQ(state.taxRateBps, 1800);
    EXPECT_FALSE(state.isService);
    EXPECT_TRUE(state.canSave());
    EXPECT_FALSE(ItemEditorState(std::nullopt, u"   "_s).canSave());
}

TEST(ItemEditorState, UnitListsOfferAnUnlistedUnitFirstAndLeaveOutTheMainUnit)
{
    // "sack" is not among the offered units, so it is put in front to keep the item's own unit
    // selectable; "pcs" must still appear exactly once.
    ItemEditorState state(storedItem([](Item &i) { i.unit = u"sack"_s; }));
    EXPECT_EQ(state.unitEntries().first(), u"sack"_s);
    EXPECT_EQ(state.unitEntries().count(u"pcs"_s), 1);
    // Both units become "box" while the conversion is a valid 2, so the refusal can only come from
    // the clash between the units.
    state.unit = u"box"_s;
    state.secondaryUnit = u"box"_s;
    state.conversion = u"2"_s;
    EXPECT_FALSE(state.secondaryUnitEntries().contains(u"box"_s));
    EXPECT_EQ(state.saveRefusal(), u"The secondary unit must differ from the main unit."_s);
}

TEST(ItemEditorState, AnUnlistedRateEndsTheGstChoices)
{
    // 300 is 3%, which is not one of the five standing choices. It is appended at index 5, after
    // "28%", rather than sorted in by value.
    const ItemEditorState state(storedItem([](Item &i) { i.taxRateBps = 300; }));
    const auto entries = state.gstEntries();
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[4].first, u"28%"_s);
    EXPECT_EQ(entries[5].first, u"3%"_s);
    EXPECT_EQ(ItemEditorState(std::nullopt).gstEntries().size(), 5u);
}

TEST(ItemEditorState, RefusesWhatCannotBeSaved)
{
    // The name and secondary unit are valid in each row, so only the conversion or the price can
    // be refused. "12O" ends in the letter O, not a zero, and is quoted back to the user. Grouping
    // commas are accepted, as "1,200.50" shows, and a conversion may be a fraction but not zero.
    const struct Case
    {
        const char *conversion;
        const char *salePrice;
        const char *refusal; // empty: saved
    } cases[] = {
        {"0.5", "", ""},
        {"0", "", "Enter how many pcs make one box."},
        {"abc", "", "Enter how many pcs make one box."},
        {"", "", "Enter how many pcs make one box."},
        {"2", "12O", "Sale price \u201c12O\u201d is not a number."},
        {"2", "-5", "Sale price cannot be negative."},
        {"2", "1,200.50", ""},
    };
    for (const Case &c : cases) {
        // The std::string in the middle is what makes + join text, since two char pointers cannot
        // be added.
        SCOPED_TRACE(c.conversion + std::string(" / ") + c.salePrice);
        ItemEditorState state(std::nullopt, u"Box of pens"_s);
        state.secondaryUnit = u"box"_s;
        state.conversion = QString::fromUtf8(c.conversion);
        state.salePrice = QString::fromUtf8(c.salePrice);
        EXPECT_EQ(state.saveRefusal().value_or(QString()), QString::fromUtf8(c.refusal));
    }
    // The GST returns take 4, 6 or 8 digits; anything else is refused before it reaches a bill.
    const struct HsnCase
    {
        const char *code;
        bool isService;
        const char *refusal;
    } codes[] = {
        {"", false, ""},
        {"3401", false, ""},
        {" 340111 ", false, ""},
        {"34011190", false, ""},
        {"998729", true, ""},
        {"340", false, "HSN code must be 4, 6 or 8 digits."},
        {"34011", false, "HSN code must be 4, 6 or 8 digits."},
        {"3401119", false, "HSN code must be 4, 6 or 8 digits."},
        {"340111900", false, "HSN code must be 4, 6 or 8 digits."},
        {"34O1", false, "HSN code must be 4, 6 or 8 digits."},
        {"99 87", true, "SAC code must be 4, 6 or 8 digits."},
    };
    for (const HsnCase &c : codes) {
        SCOPED_TRACE(c.code);
        ItemEditorState state(std::nullopt, u"Soap"_s);
        state.hsnCode = QString::fromUtf8(c.code);
        state.isService = c.isService;
        EXPECT_EQ(state.saveRefusal().value_or(QString()), QString::fromUtf8(c.refusal));
    }
    ItemEditorState half(std::nullopt, u"Pens"_s);
    half.secondaryUnit = u"box"_s;
    half.conversion = u"0.5"_s;
    // 0.5 times 1000: the factor is stored in thousandths.
    EXPECT_EQ(half.fields().conversionFactorMilli, 500);
}

TEST(ItemEditorState, FieldsFollowTheSaveRules)
{
    ItemEditorState state(std::nullopt, u"  Tea  "_s);
    // Traced through fields(): "1,200.5" loses its comma and becomes 120050 paise, and a cess of
    // "12.5" becomes 1250. A wholesale price of "0", an empty minimum quantity and a blank code
    // are all stored as absent, not as zero or empty text.
    state.salePrice = u"1,200.5"_s;
    state.wholesalePrice = u"0"_s;
    state.wholesaleMinQty = QString();
    state.cess = u"12.5"_s;
    state.barcode = u"8901234567890"_s;
    state.trackBatches = true;
    state.hsnCode = u"  "_s;
    ItemFields goods = state.fields();
    EXPECT_EQ(goods.name, u"Tea"_s);
    EXPECT_EQ(goods.salePricePaise, 120050);
    EXPECT_EQ(goods.cessRateBps, 1250);
    EXPECT_EQ(goods.wholesalePricePaise, std::nullopt);
    EXPECT_EQ(goods.wholesaleMinQtyMilli, std::nullopt);
    EXPECT_EQ(goods.hsnCode, std::nullopt);
    EXPECT_EQ(goods.barcode, u"8901234567890"_s);
    EXPECT_TRUE(goods.trackBatches);

    // Only the flag changes between the two results, so the lost barcode and batch tracking come
    // from it: fields() leaves out what applies to goods alone.
    state.isService = true;
    const ItemFields service = state.fields();
    EXPECT_EQ(service.barcode, std::nullopt);
    EXPECT_FALSE(service.trackBatches);
}

TEST(ItemEditorState, AsksBeforeChangingTheUnitOfStockedGoods)
{
    // 10000 thousandths is a stock of 10. The question is raised only when the unit differs from
    // the stored one, the item holds stock and it is not a service; the cases below each take away
    // one of these.
    ItemEditorState stocked(storedItem([](Item &i) { i.currentStockMilli = 10000; }));
    EXPECT_FALSE(stocked.changesStockedUnit());
    stocked.unit = u"kg"_s;
    EXPECT_TRUE(stocked.changesStockedUnit());
    ItemEditorState empty(storedItem());
    empty.unit = u"kg"_s;
    EXPECT_FALSE(empty.changesStockedUnit());
    ItemEditorState service(storedItem([](Item &i) {
        i.isService = true;
        i.currentStockMilli = 10000;
    }));
    service.unit = u"kg"_s;
    EXPECT_FALSE(service.changesStockedUnit());
}

TEST(ItemEditorState, CustomFieldTextsKeepWhatWasTyped)
{
    ItemEditorState state(storedItem());
    // The first call knows the fields but no stored values, as when those arrive later than the
    // form. In the second call "a" keeps the typed text, the untouched "b" takes its stored "B",
    // and the new "c" starts empty.
    state.syncCustomFields({u"a"_s, u"b"_s});
    state.customFields[u"a"_s] = u"typed"_s;
    state.syncCustomFields({u"a"_s, u"b"_s, u"c"_s}, {{u"a"_s, u"stored"_s}, {u"b"_s, u"B"_s}});
    EXPECT_EQ(state.customFields.value(u"a"_s), u"typed"_s);
    EXPECT_EQ(state.customFields.value(u"b"_s), u"B"_s);
    EXPECT_EQ(state.customFields.value(u"c"_s), QString());
}

TEST(ItemsListFilter, ChipsSearchAndCategory)
{
    const auto goods = [](std::int64_t stock, std::int64_t threshold) {
        return storedItem([=](Item &i) {
            i.currentStockMilli = stock;
            i.lowStockThresholdMilli = threshold;
        });
    };
    // A threshold of 0 turns the low-stock test off, so goods(0, 0) is out of stock but not low.
    // Stock equal to the threshold already counts as low, and zero stock under a threshold of 5000
    // matches both filters. A service matches neither.
    const struct Case
    {
        const char *what;
        Item item;
        bool low, out;
    } cases[] = {
        {"threshold 0", goods(0, 0), false, true},
        {"at threshold", goods(5000, 5000), true, false},
        {"zero under threshold", goods(0, 5000), true, true},
        {"plenty", goods(9000, 5000), false, false},
        {"service", storedItem([](Item &i) { i.isService = true; }), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ItemListFilters f;
        f.filter = ItemFilter::lowStock;
        EXPECT_EQ(itemMatchesFilters(c.item, {}, f), c.low);
        f.filter = ItemFilter::outOfStock;
        EXPECT_EQ(itemMatchesFilters(c.item, {}, f), c.out);
        // The combined check must agree with the two filters taken together, so a change to one
        // rule has to be carried into the other.
        EXPECT_EQ(isLowOrOutOfStock(c.item), c.low || c.out);
    }

    Item rice = storedItem([](Item &i) {
        i.name = u"Basmati Rice"_s;
        i.hsnCode = u"1006"_s;
        i.categoryUuid = u"cat"_s;
        i.trackBatches = true;
    });
    // Gets id 8 because storedItem would give it the same id 7 as rice, and the expiry set below
    // goes by id.
    Item plain = storedItem([](Item &i) { i.id = 8; });
    ItemListFilters all;
    EXPECT_TRUE(itemMatchesFilters(rice, u"rice"_s, all));
    // The search also covers the code, and part of it is enough: "100" is found in "1006". The
    // plain item has no code to match.
    EXPECT_TRUE(itemMatchesFilters(rice, u"100"_s, all));
    EXPECT_FALSE(itemMatchesFilters(plain, u"100"_s, all));

    ItemListFilters category;
    category.categoryUuid = u"cat"_s;
    EXPECT_TRUE(itemMatchesFilters(plain, {}, category)) << "a deleted category counts as all";
    // Until this line no category is listed as live, so the chosen one was ignored. From here on
    // it separates the two items.
    category.liveCategories = {u"cat"_s};
    EXPECT_TRUE(itemMatchesFilters(rice, {}, category));
    EXPECT_FALSE(itemMatchesFilters(plain, {}, category));

    ItemListFilters expiring;
    expiring.filter = ItemFilter::expiring;
    // Both ids are in the set, so only batch tracking can keep the plain item out.
    expiring.expirySet = {7, 8};
    EXPECT_TRUE(itemMatchesFilters(rice, {}, expiring));
    EXPECT_FALSE(itemMatchesFilters(plain, {}, expiring)) << "untracked goods never expire";
}

// Texts lower-cased once for a list match exactly as lower-casing at each letter does, where a
// case-insensitive compare would not ('İ' lowers to two letters, the micro sign is not mu);
// an item of other rows is lower-cased as before.
TEST(ItemListFilter, TextsLoweredOnceMatchAsLoweringEachTime)
{
    const auto named = [](const QString &name, std::optional<QString> code) {
        return storedItem([&](Item &i) {
            i.name = name;
            i.hsnCode = code;
        });
    };
    // All three rows carry id 7 from storedItem, so an id could not tell their lowered texts
    // apart.
    auto rows = std::make_shared<const std::vector<Item>>(std::vector<Item>{
        named(u"\u0130NCE Soap"_s, std::nullopt), named(u"\u00b5 Cream"_s, u"AB12"_s),
        named(u"Basmati Rice"_s, u"1006"_s)});
    const ItemSearchTexts texts(rows);
    struct Case
    {
        QString query;
        std::vector<bool> found; // per row
    };
    // U+0130 lowers to "i" followed by the combining dot U+0307. The query spelled with that dot
    // therefore finds row 0, while plain "ince" misses it because the dot stands between "i" and
    // "n".
    const Case cases[] = {
        {u"i\u0307nce"_s, {true, false, false}}, {u"ince"_s, {false, false, false}},
        {u"\u00b5"_s, {false, true, false}},     {u"\u03bc"_s, {false, false, false}},
        {u"ab"_s, {false, true, false}},         {u"rice"_s, {false, false, true}},
        {u"100"_s, {false, false, true}},        {u"soap"_s, {true, false, false}},
    };
    const ItemListFilters all;
    for (const Case &c : cases) {
        for (std::size_t i = 0; i < rows->size(); ++i) {
            // Must be a reference: of() recognises the row object itself, so a copy would quietly
            // test the fallback instead of the prepared texts.
            const Item &item = (*rows)[i];
            EXPECT_EQ(itemMatchesFilters(item, c.query, all, &texts), c.found[i])
                << c.query.toStdString() << i;
            EXPECT_EQ(itemMatchesFilters(item, c.query, all), c.found[i])
                << c.query.toStdString() << i;
            // A copy with equal contents is still not one of the rows. of() returns null for it
            // and the match has to come out the same without the prepared texts.
            const Item elsewhere = item;
            EXPECT_EQ(texts.of(elsewhere), nullptr);
            EXPECT_EQ(itemMatchesFilters(elsewhere, c.query, all, &texts), c.found[i]);
        }
    }
}

} // namespace
} // namespace tarsin
