/*
 * Runs custom party fields through the repository and, for storage details, through
 * PartyCustomFieldsDao on a raw connection. Definitions and values are joined by the definition's
 * uuid, while rename and delete take the definition's id. Every test opens its own TestDatabase,
 * so the row counts below depend only on what that test wrote. Calls on the repository are awaited
 * one by one because later checks read what earlier calls stored.
 */
#include "money/books_fixture.h"
#include "parties/party_custom_field_exceptions.h"
#include "parties/party_custom_fields_dao.h"
#include "parties/party_custom_fields_repository.h"
#include "shared/user_facing_error.h"
#include "support/test_database.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace tarsin;
using namespace tarsin::test;

TEST(PartyCustomFields, AtMostFiveLiveDefinitionsWithTrimmedNames)
{
    TestDatabase t;
    PartyCustomFieldsRepository repository(t.db());
    // A name that is blank after trimming is refused without using up a place: the five adds below
    // still succeed.
    EXPECT_THROW(await(repository.addField(QStringLiteral("text"), QStringLiteral("   "))),
                 EmptyPartyCustomFieldNameException);
    PartyCustomFieldDef first;
    for (int i = 0; i < 5; ++i) {
        const auto def = await(
            repository.addField(QStringLiteral("number"), QStringLiteral("  Field %1 ").arg(i)));
        // Kept for its id, which the delete below needs. With i = 0 the typed "  Field 0 " is
        // stored as "Field 0" at sort order 0.
        if (i == 0)
            first = def;
    }
    EXPECT_EQ(first.name, QStringLiteral("Field 0"));
    EXPECT_EQ(first.fieldType, QStringLiteral("number"));
    EXPECT_EQ(first.sortOrder, 0);
    EXPECT_THROW(await(repository.addField(QStringLiteral("text"), QStringLiteral("Sixth"))),
                 PartyCustomFieldLimitException);

    // The limit counts live definitions, so this delete takes 5 down to 4 and "Sixth" brings it
    // back to 5.
    await(repository.deleteField(first.id));
    EXPECT_NO_THROW(await(repository.addField(QStringLiteral("text"), QStringLiteral("Sixth"))));
    EXPECT_EQ(await(repository.fieldDefs()).size(), 5u);
}

TEST(PartyCustomFields, DefinitionsSortCapitalsFirstAndRenamesKeepTheRules)
{
    TestDatabase t;
    PartyCustomFieldsRepository repository(t.db());
    const auto address =
        await(repository.addField(QStringLiteral("text"), QStringLiteral("address")));
    await(repository.addField(QStringLiteral("text"), QStringLiteral("Zone")));
    QStringList names;
    for (const auto &def : await(repository.fieldDefs()))
        names << def.name;
    // "address" was added first yet comes last: names compare by character code, where 'Z' (90) is
    // before 'a' (97).
    EXPECT_EQ(names, QStringList({QStringLiteral("Zone"), QStringLiteral("address")}));

    EXPECT_THROW(await(repository.renameField(address.id, QStringLiteral("  "))),
                 EmptyPartyCustomFieldNameException);
    await(repository.renameField(address.id, QStringLiteral(" Zone "))); // same name: allowed
    // Two definitions may share a name, unlike party groups. Both rows are now "Zone", so back()
    // holds whichever of them sorts last.
    EXPECT_EQ(await(repository.fieldDefs()).back().name, QStringLiteral("Zone"));
}

TEST(PartyCustomFields, SettingAValueInsertsReplacesAndClearsIt)
{
    TestDatabase t;
    const std::int64_t party =
        t.run([](Connection &c) { return books::addParty(c, QStringLiteral("Asha")); });
    // The names follow the order of the tuple returned at the end of the lambda. The booleans tell
    // whether setValue changed anything.
    const auto [first, replaced, cleared, clearedAgain, values, deleted] =
        t.run([party](Connection &c) {
            PartyCustomFieldsDao dao(c);
            const bool a = dao.setValue(QStringLiteral("f1"), party, QStringLiteral("  North  "));
            const bool b = dao.setValue(QStringLiteral("f1"), party, QStringLiteral("South"));
            dao.setValue(QStringLiteral("f2"), party, QStringLiteral("x"));
            // Text that is blank after trimming clears the value. Clearing again, here with a null
            // string, finds nothing live and returns false.
            const bool d = dao.setValue(QStringLiteral("f2"), party, QStringLiteral("   "));
            const bool e = dao.setValue(QStringLiteral("f2"), party, QString());
            const auto deletedRows =
                books::count(c, QStringLiteral("SELECT COUNT(*) FROM party_custom_field_values "
                                               "WHERE deleted_at IS NOT NULL"));
            return std::tuple{a, b, d, e, dao.valuesForParty(party), deletedRows};
        });
    EXPECT_TRUE(first);
    EXPECT_TRUE(replaced);
    EXPECT_TRUE(cleared);
    EXPECT_FALSE(clearedAgain);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].value, QStringLiteral("South"));
    EXPECT_EQ(values[0].fieldUuid, QStringLiteral("f1"));
    // The caller passed just the numeric party id, yet the stored row also carries the party's
    // uuid.
    EXPECT_FALSE(values[0].partyUuid.value_or(QString()).isEmpty());
    // Clearing f2 marks its row as deleted. Replacing "North" by "South" adds no deleted row, or
    // this would be 2.
    EXPECT_EQ(deleted, 1);
}

TEST(PartyCustomFields, AValueForAPartyThatDoesNotExistIsRefused)
{
    TestDatabase t;
    PartyCustomFieldsRepository repository(t.db());
    try {
        await(repository.setValue(QStringLiteral("f1"), 4242, QStringLiteral("North")));
        // FAIL also returns from the test, so the count below is reached only after the expected
        // exception.
        FAIL() << "a value for a missing party was accepted";
    } catch (const InvalidStateError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Cannot save a custom field for a party that does not exist."));
    }
    // The query has no deleted_at condition, so a row written and then marked deleted would be
    // counted too.
    EXPECT_EQ(t.run([](Connection &c) {
        return books::count(c, QStringLiteral("SELECT COUNT(*) FROM party_custom_field_values"));
    }),
              0);
}

TEST(PartyCustomFields, DeletingADefinitionLeavesItsValuesStored)
{
    TestDatabase t;
    PartyCustomFieldsRepository repository(t.db());
    const std::int64_t party =
        t.run([](Connection &c) { return books::addParty(c, QStringLiteral("Asha")); });
    const auto def = await(repository.addField(QStringLiteral("text"), QStringLiteral("Area")));
    await(repository.setValue(def.uuid, party, QStringLiteral("North")));
    await(repository.deleteField(def.id));
    EXPECT_TRUE(await(repository.fieldDefs()).empty());
    // valuesForParty still returns the value although no live definition has its uuid any more.
    EXPECT_EQ(await(repository.valuesForParty(party)).size(), 1u);
}
