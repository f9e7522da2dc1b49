/*
 * Runs an item's custom fields against a test database: the definitions with their limit, the
 * values stored per item, and the labels and values an invoice would print. Writes mostly go
 * through the repository and are awaited before the next step, while several reads go straight to
 * the DAO inside t.run. The fixture adds one item, so a test only needs definitions before it
 * stores values. A definition is named by its id when it is renamed, deleted or switched onto
 * invoices, but by its uuid when a value is stored. The prompt test at the end needs no database.
 */
#include "items/delete_prompts.h"
#include "items/item_custom_fields_dao.h"
#include "items/item_custom_fields_repository.h"
#include "items/item_errors.h"
#include "items/items_dao.h"
#include "shared/qt_printers.h"
#include "shared/user_facing_error.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include "item_fixtures.h"

namespace tarsin {
namespace {

using namespace Qt::StringLiterals;
using test::addItem;
using test::await;
using test::TestDatabase;

using PrintMap = std::map<std::int64_t, std::vector<ItemFieldLabelValue>>;

class CustomFields : public ::testing::Test
{
protected:
    // Must stay the first member: repo and item are both initialised from it, and members are
    // built in declaration order and destroyed in reverse.
    TestDatabase t;
    ItemCustomFieldsRepository repo{t.db()};
    Item item = t.run([](Connection &c) { return addItem(c, u"Phone"_s); });

    PrintMap printed(const std::vector<std::int64_t> &ids)
    {
        return t.run(
            [&](Connection &c) { return ItemCustomFieldsDao(c).invoiceFieldsForItems(ids); });
    }
    std::vector<ItemCustomFieldValue> values() { return await(repo.valuesOfItem(item.id)); }
};

TEST_F(CustomFields, AtMostFiveLiveFieldsWithNames)
{
    // The padded names also test trimming: i = 0 sends " Field 0 " and the list read back below
    // holds "Field 0".
    for (int i = 0; i < 5; ++i)
        await(repo.addField(ItemCustomFieldsRepository::kText, u" Field %1 "_s.arg(i)));
    try {
        await(repo.addField(ItemCustomFieldsRepository::kNumber, u"Sixth"_s));
        FAIL() << "a sixth field was added";
    } catch (const ItemCustomFieldLimitException &error) {
        EXPECT_EQ(error.message(), u"You can have up to 5 custom fields. Delete or rename an "
                                   u"existing one first."_s);
    }
    const auto defs = t.run([](Connection &c) { return ItemCustomFieldsDao(c).liveDefs(); });
    EXPECT_EQ(defs.front().name, u"Field 0"_s);
    EXPECT_FALSE(defs.front().showOnInvoice);
    // Brings the live count from five down to four, which is why the same "Sixth" field is
    // accepted next.
    await(repo.deleteField(defs.front().id));
    EXPECT_EQ(await(repo.addField(ItemCustomFieldsRepository::kNumber, u"Sixth"_s)).fieldType,
              u"number"_s);
    // Five fields are live again at this point, so the blank name has to be reported ahead of the
    // limit.
    EXPECT_THROW(await(repo.addField(ItemCustomFieldsRepository::kText, u"  "_s)),
                 EmptyItemCustomFieldNameException);
    // defs was read before the deletion. Its front entry is gone by now, but its back entry is
    // still live and can be renamed.
    EXPECT_THROW(await(repo.renameField(defs.back().id, u" "_s)),
                 EmptyItemCustomFieldNameException);
}

TEST_F(CustomFields, ValuesAreTrimmedAndAnEmptyValueRemovesTheStoredOne)
{
    const auto field = await(repo.addField(ItemCustomFieldsRepository::kText, u"Colour"_s));
    // Blank text with no stored row changes nothing, so setValue returns false despite the
    // variable's name.
    const bool nothingToStore = t.run([&](Connection &c) {
        return ItemCustomFieldsDao(c).setValue(field.uuid, item.id, u"   "_s);
    });
    EXPECT_FALSE(nothingToStore);
    EXPECT_TRUE(values().empty());

    await(repo.setValue(field.uuid, item.id, u"  Blue "_s));
    ASSERT_EQ(values().size(), 1u);
    EXPECT_EQ(values()[0].value, u"Blue"_s);
    EXPECT_EQ(values()[0].itemUuid, item.uuid);
    // Kept to tell an update from a new row: "Red" must reuse this id, while "Green", stored after
    // a blank removed the value, must get another one.
    const std::int64_t firstRow = values()[0].id;

    await(repo.setValue(field.uuid, item.id, u"Red"_s));
    EXPECT_EQ(values()[0].id, firstRow);
    EXPECT_EQ(values()[0].value, u"Red"_s);

    await(repo.setValue(field.uuid, item.id, u" "_s));
    EXPECT_TRUE(values().empty());
    await(repo.setValue(field.uuid, item.id, u"Green"_s));
    EXPECT_NE(values()[0].id, firstRow);

    try {
        await(repo.setValue(field.uuid, item.id + 1000, u"Blue"_s));
        FAIL() << "a value was stored for a missing item";
    } catch (const UserFacingError &error) {
        EXPECT_EQ(error.message(), u"The item no longer exists."_s);
    }
}

TEST_F(CustomFields, InvoicesPrintSwitchedOnLiveFieldsOnly)
{
    const Item other = t.run([](Connection &c) { return addItem(c, u"Case"_s); });
    const auto imei = await(repo.addField(ItemCustomFieldsRepository::kText, u"IMEI"_s));
    const auto warranty = await(repo.addField(ItemCustomFieldsRepository::kNumber, u"IMEI"_s));
    const auto hidden = await(repo.addField(ItemCustomFieldsRepository::kText, u"Cost code"_s));
    // The tail of the uuid ties each value to its field, so the check after the rename can tell
    // which field printed.
    for (const auto &def : {imei, warranty, hidden})
        await(repo.setValue(def.uuid, item.id, u"v-"_s + def.uuid.right(4)));
    // The other item has a value only in the field that stays hidden, so it must be missing from
    // the map altogether, just like the unknown id 9999.
    await(repo.setValue(hidden.uuid, other.id, u"x"_s));
    await(repo.setShowOnInvoice(imei.id, true));
    await(repo.setShowOnInvoice(warranty.id, true));

    EXPECT_TRUE(printed({}).empty());
    PrintMap fields = printed({item.id, other.id, 9999});
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[item.id].size(), 2u); // two fields may share a name

    await(repo.renameField(imei.id, u"Serial"_s));
    await(repo.setShowOnInvoice(warranty.id, false));
    fields = printed({item.id});
    EXPECT_EQ(fields[item.id],
              (std::vector<ItemFieldLabelValue>{{u"Serial"_s, u"v-"_s + imei.uuid.right(4)}}));

    // A new field of a deleted one's name starts empty; the old values print nowhere.
    await(repo.deleteField(imei.id));
    const auto again = await(repo.addField(ItemCustomFieldsRepository::kText, u"Serial"_s));
    await(repo.setShowOnInvoice(again.id, true));
    EXPECT_TRUE(printed({item.id}).empty());
    // The deleted field's value is still returned beside the other two: deleting a definition
    // stops the printing but does not erase what was stored.
    EXPECT_EQ(values().size(), 3u);
}

TEST_F(CustomFields, LiveDefinitionsFollowEveryChange)
{
    std::unique_ptr<LiveQuery<std::vector<ItemCustomFieldDef>>> live(
        ItemCustomFieldsDao::watchLiveDefs(t.db()));
    // The first result arrives asynchronously. Later predicates dereference value(), so they may
    // run only once it is filled.
    ASSERT_TRUE(test::spinUntil([&] { return live->value().has_value(); }));
    const auto b = await(repo.addField(ItemCustomFieldsRepository::kText, u"b"_s));
    await(repo.addField(ItemCustomFieldsRepository::kText, u"a"_s));
    ASSERT_TRUE(test::spinUntil([&] { return live->value()->size() == 2; }));
    // "b" was added first, yet "a" leads: the definitions come sorted by name, not by age.
    EXPECT_EQ(live->value()->front().name, u"a"_s);
    await(repo.deleteField(b.id));
    ASSERT_TRUE(test::spinUntil([&] { return live->value()->size() == 1; }));
}

TEST(CustomFieldPrompt, DeleteTextSaysWhereTheValuesGo)
{
    const DeletePrompt prompt = customFieldDeletePrompt(u"IMEI"_s);
    EXPECT_EQ(prompt.title, u"Delete \"IMEI\"?"_s);
    EXPECT_TRUE(prompt.text.startsWith(u"It will be removed from your custom fields."_s));
}

} // namespace
} // namespace tarsin
