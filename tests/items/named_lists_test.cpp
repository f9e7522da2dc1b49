/*
 * Checks the two lists that users name themselves, categories and stock locations, and the texts
 * shown before an entry is deleted. Both lists trim names and compare them with case folded for
 * all scripts, among live entries only, so a deleted name can be used again. Categories let go of
 * their items when deleted, while locations keep exactly one default as long as any exist.
 * Refusals arrive as exceptions through futures, and the helper refusal turns them into messages
 * to compare.
 */
#include "items/category_repository.h"
#include "items/delete_prompts.h"
#include "items/godown_repository.h"
#include "items/godowns_dao.h"
#include "items/item_categories_dao.h"
#include "items/item_errors.h"
#include "items/items_dao.h"
#include "items/user_list_name.h"
#include "shared/qt_printers.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include "item_fixtures.h"

namespace tarsin {
namespace {

using namespace Qt::StringLiterals;
using test::addItem;
using test::await;
using test::TestDatabase;

// Keeps the order of the rows, so comparing the result checks sorting as well as content.
template <class Row> std::vector<QString> namesOf(const std::vector<Row> &rows)
{
    std::vector<QString> names;
    for (const Row &row : rows)
        names.push_back(row.name);
    return names;
}

// Waits for the future and returns the message of the expected exception E. If the call succeeds
// the result is empty, which fails a comparison with a real message. An exception of another type
// passes through and fails the test. E must be named by the caller; T is deduced.
template <class E, class T> QString refusal(QFuture<T> future)
{
    try {
        await(future);
    } catch (const E &error) {
        return error.message();
    }
    return {};
}

TEST(UserListName, OneFoldForEveryScript)
{
    EXPECT_TRUE(sameUserListName(u"  Spices "_s, u"SPICES"_s));
    EXPECT_TRUE(sameUserListName(u"Café"_s, u"CAFÉ"_s));
    // These two words differ only in their last vowel sign. Folding must not strip such marks, or
    // different words would count as one name.
    EXPECT_FALSE(sameUserListName(u"मसाला"_s, u"मसाले"_s));
}

class Categories : public ::testing::Test
{
protected:
    TestDatabase t;
    CategoryRepository repo{t.db()};
};

TEST_F(Categories, NamesAreTrimmedAndUniqueIgnoringCase)
{
    const ItemCategory spices = await(repo.addCategory(u"  Spices "_s));
    EXPECT_EQ(spices.name, u"Spices"_s);
    // The message quotes the new name as typed, trimmed but with its case kept, and not the stored
    // "Spices".
    EXPECT_EQ(refusal<DuplicateCategoryNameException>(repo.addCategory(u" sPICES "_s)),
              u"A category named \"sPICES\" already exists."_s);
    // SQLite's LOWER would let these two through as different names.
    await(repo.addCategory(u"Écorce"_s));
    EXPECT_EQ(refusal<DuplicateCategoryNameException>(repo.addCategory(u"écorce"_s)),
              u"A category named \"écorce\" already exists."_s);
    EXPECT_EQ(refusal<EmptyCategoryNameException>(repo.addCategory(u"   "_s)),
              u"Category name cannot be empty."_s);

    // A category does not collide with itself, so a change of case alone is a valid rename.
    EXPECT_EQ(await(repo.renameCategory(spices.id, u"SPICES"_s)).name, u"SPICES"_s);
    const ItemCategory tea = await(repo.addCategory(u"Tea"_s));
    EXPECT_EQ(refusal<DuplicateCategoryNameException>(repo.renameCategory(tea.id, u"spices"_s)),
              u"A category named \"spices\" already exists."_s);
    EXPECT_EQ(refusal<EmptyCategoryNameException>(repo.renameCategory(tea.id, u""_s)),
              u"Category name cannot be empty."_s);
}

TEST_F(Categories, ListedByFoldedNameAndLiveOnly)
{
    // Sorting by bytes would put the capitals first: Apple, Date, banana, cherry. The folded order
    // expected below mixes the cases.
    for (const auto &name : {u"banana"_s, u"Apple"_s, u"cherry"_s, u"Date"_s})
        await(repo.addCategory(name));
    const auto gone = await(repo.addCategory(u"Gone"_s));
    await(repo.deleteAndUnassign(gone.id));
    std::unique_ptr<LiveQuery<std::vector<ItemCategory>>> live(
        ItemCategoriesDao::watchLive(t.db()));
    ASSERT_TRUE(test::spinUntil([&] { return live->value().has_value(); }));
    EXPECT_EQ(namesOf(*live->value()),
              (std::vector<QString>{u"Apple"_s, u"banana"_s, u"cherry"_s, u"Date"_s}));
    // A name only a deleted category had is free again.
    EXPECT_EQ(await(repo.addCategory(u"gone"_s)).name, u"gone"_s);
    ASSERT_TRUE(test::spinUntil([&] { return live->value()->size() == 5; }));
}

TEST_F(Categories, DeletingUnassignsEveryItemHiddenOnesToo)
{
    test::FixedClock clock(10'000);
    const ItemCategory cat = await(repo.addCategory(u"Snacks"_s));
    const auto [live, hidden] = t.run([&](Connection &c) {
        const auto setCategory = [&](ItemFields &f) { f.categoryUuid = cat.uuid; };
        const Item a = addItem(c, u"Chips"_s, 2000, setCategory);
        const Item b = addItem(c, u"Old chips"_s, 0, setCategory);
        ItemsDao(c).softDelete(b.id);
        return std::pair{a, b};
    });
    // Two items have the category but one is hidden, and only live items are counted. Deleting
    // nevertheless clears the category on both, so a hidden item does not come back with one that
    // no longer exists.
    EXPECT_EQ(await(repo.countItemsInCategory(cat.uuid)), 1);
    // Moves the clock past the time of creation, so an updatedAt of 20'000 can only come from the
    // unassigning.
    clock.set(20'000);
    EXPECT_TRUE(await(repo.deleteAndUnassign(cat.id)));
    EXPECT_FALSE(await(repo.deleteAndUnassign(cat.id)));
    for (const Item &before : {live, hidden}) {
        const auto after =
            t.run([&](Connection &c) { return ItemsDao(c).getByIdAnyState(before.id); });
        EXPECT_EQ(after->categoryUuid, std::nullopt);
        EXPECT_EQ(after->updatedAt, 20'000);
        EXPECT_EQ(after->currentStockMilli, before.currentStockMilli);
    }
}

TEST(DeletePrompts, CategoryTextsFollowTheCount)
{
    // With no items there is nothing to unassign, so the text and the button stay plain. Counts of
    // 1 and 2 cover the singular and plural wording.
    const struct Case
    {
        std::int64_t count;
        const char *text;
        const char *button;
    } cases[] = {
        {0, "\u201cTea\u201d will be removed from your category list.", "Delete"},
        {1,
         "\u201cTea\u201d is assigned to 1 item. Deleting it will unassign that item (they stay "
         "in your catalogue, just without a category).",
         "Delete and unassign"},
        {2,
         "\u201cTea\u201d is assigned to 2 items. Deleting it will unassign those items (they "
         "stay in your catalogue, just without a category).",
         "Delete and unassign"},
    };
    for (const Case &c : cases) {
        const DeletePrompt prompt = categoryDeletePrompt(u"Tea"_s, c.count);
        EXPECT_EQ(prompt.title, u"Delete \u201cTea\u201d?"_s);
        EXPECT_EQ(prompt.text, QString::fromUtf8(c.text));
        EXPECT_EQ(prompt.confirmLabel, QString::fromUtf8(c.button));
    }
    EXPECT_EQ(locationDeletePrompt(u"Shop"_s).text,
              u"\u201cShop\u201d will be removed from your location list. Any past stock movements "
              u"recorded against it are kept (shown as \"deleted location\")."_s);
}

class Locations : public ::testing::Test
{
protected:
    TestDatabase t;
    GodownRepository repo{t.db()};
};

TEST_F(Locations, TheFirstLiveLocationIsTheDefaultAndNamesFoldLikeCategories)
{
    const Godown main = await(repo.addGodown(u"  Main "_s));
    const Godown back = await(repo.addGodown(u"Back room"_s));
    EXPECT_EQ(main.name, u"Main"_s);
    // The first location becomes the default because no other is live; the second leaves that as
    // it is.
    EXPECT_TRUE(main.isDefault);
    EXPECT_FALSE(back.isDefault);
    EXPECT_EQ(refusal<DuplicateLocationNameException>(repo.addGodown(u"MAIN"_s)),
              u"A location named \"MAIN\" already exists."_s);
    EXPECT_EQ(refusal<EmptyLocationNameException>(repo.addGodown(u" "_s)),
              u"Location name cannot be empty."_s);
    EXPECT_EQ(await(repo.renameGodown(main.id, u"main"_s)).name, u"main"_s);
    EXPECT_EQ(refusal<DuplicateLocationNameException>(repo.renameGodown(back.id, u"Main"_s)),
              u"A location named \"Main\" already exists."_s);
    EXPECT_EQ(namesOf(await(repo.liveGodowns())),
              (std::vector<QString>{u"Back room"_s, u"main"_s}));
    EXPECT_EQ(await(repo.countLive()), 2);
}

TEST_F(Locations, TheDefaultMovesAndIsDeletedOnlyWhenLast)
{
    const Godown a = await(repo.addGodown(u"A"_s));
    const Godown b = await(repo.addGodown(u"B"_s));
    // "A" is the default and "B" still exists, so deleting "A" would leave a list without a
    // default.
    EXPECT_EQ(refusal<DefaultLocationDeleteException>(repo.deleteGodown(a.id)),
              u"This is the default location. Make another location the default before deleting "
              u"it."_s);
    EXPECT_TRUE(await(repo.makeDefault(b.id)));
    // An unknown id is answered with false and must not take the flag away from "B", which the
    // flags below confirm.
    EXPECT_FALSE(await(repo.makeDefault(999)));
    // Collects the flags in list order, which is by name. The result {false, true} therefore means
    // that "B" gained the flag and "A" lost it.
    const auto defaults = [&] {
        std::vector<bool> flags;
        for (const Godown &g : await(repo.liveGodowns()))
            flags.push_back(g.isDefault);
        return flags;
    };
    EXPECT_EQ(defaults(), (std::vector<bool>{false, true}));
    EXPECT_TRUE(await(repo.deleteGodown(a.id)));
    EXPECT_TRUE(await(repo.deleteGodown(b.id))); // the last one may go
    EXPECT_FALSE(await(repo.deleteGodown(b.id)));
    // No location is live at this point, so the new one becomes the default just as the very first
    // did.
    EXPECT_TRUE(await(repo.addGodown(u"a"_s)).isDefault); // the old name is free again
}

} // namespace
} // namespace tarsin
