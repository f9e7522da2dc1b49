/*
 * Covers the naming rules of party groups on add and rename, and deletion, which also takes the
 * group off its parties. Parties point to a group by its uuid, while rename and delete take the
 * group's row id. Most steps go through PartyGroupRepository; raw SQL is used to put parties into
 * a group and to look at rows the repository leaves out.
 */
#include "money/books_fixture.h"
#include "parties/parties_dao.h"
#include "parties/party_group_exceptions.h"
#include "parties/party_group_repository.h"
#include "parties/party_groups_dao.h"
#include "support/test_database.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace tarsin;
using namespace tarsin::test;

namespace {

// Returns the message of the duplicate error, or an empty string if the name was accepted, in
// which case the group has really been added. Other exceptions pass through to the test.
QString duplicateText(PartyGroupRepository &repository, const QString &name)
{
    try {
        await(repository.addGroup(name));
    } catch (const DuplicatePartyGroupException &e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(PartyGroups, NamesAreTrimmedAndUniqueInAnyCase)
{
    TestDatabase t;
    PartyGroupRepository repository(t.db());
    EXPECT_EQ(await(repository.addGroup(QStringLiteral("  Wholesale  "))).name,
              QStringLiteral("Wholesale"));
    // The message quotes the new name as typed, trimmed, and not the stored "Wholesale".
    EXPECT_EQ(duplicateText(repository, QStringLiteral(" wholesale")),
              QStringLiteral("A group named \"wholesale\" already exists."));
    EXPECT_THROW(await(repository.addGroup(QStringLiteral("  "))), EmptyPartyGroupNameException);
    await(repository.addGroup(QStringLiteral("Éclair")));
    // SQLite's built-in NOCASE folds ASCII letters only, so it would treat "É" and "é" as
    // different. The comparison has to fold case beyond ASCII.
    EXPECT_FALSE(duplicateText(repository, QStringLiteral("éclair")).isEmpty());

    QStringList names;
    for (const PartyGroup &group : await(repository.groups()))
        names << group.name;
    EXPECT_EQ(names, QStringList({QStringLiteral("Wholesale"), QStringLiteral("Éclair")}));
}

TEST(PartyGroups, RenameAllowsItsOwnNameInOtherCaseOnly)
{
    TestDatabase t;
    PartyGroupRepository repository(t.db());
    const PartyGroup retail = await(repository.addGroup(QStringLiteral("Retail")));
    await(repository.addGroup(QStringLiteral("Online")));
    // The duplicate check must skip the group's own row, or "RETAIL" would clash with "Retail".
    EXPECT_EQ(await(repository.renameGroup(retail.id, QStringLiteral("RETAIL"))).name,
              QStringLiteral("RETAIL"));
    EXPECT_THROW(await(repository.renameGroup(retail.id, QStringLiteral("online"))),
                 DuplicatePartyGroupException);
    EXPECT_THROW(await(repository.renameGroup(retail.id, QStringLiteral(" "))),
                 EmptyPartyGroupNameException);
}

TEST(PartyGroups, DeletingAGroupUnassignsEveryPartyOfIt)
{
    TestDatabase t;
    PartyGroupRepository repository(t.db());
    const PartyGroup group = await(repository.addGroup(QStringLiteral("Area 1")));
    t.run([uuid = group.uuid](Connection &c) {
        for (const char *name : {"Live A", "Live B", "Deleted"}) {
            const std::int64_t id = books::addParty(c, QString::fromUtf8(name));
            c.execute(QStringLiteral("UPDATE parties SET group_uuid = ? WHERE id = ?"), {uuid, id});
        }
        // An UPDATE does not change the last insert id, so this is still the party added last,
        // "Deleted".
        PartiesDao(c).softDeleteParty(c.lastInsertRowId());
    });
    // Three parties carry the uuid, but the one marked deleted is not counted.
    EXPECT_EQ(await(repository.countPartiesInGroup(group.uuid)), 2);
    EXPECT_TRUE(await(repository.deleteGroupAndUnassign(group.id)));
    // The group is already gone, which is reported as false and not as an exception.
    EXPECT_FALSE(await(repository.deleteGroupAndUnassign(group.id)));
    // This query has no deleted_at condition, so it shows that the deleted party lost its group as
    // well.
    EXPECT_EQ(t.run([](Connection &c) {
        return books::count(c, QStringLiteral("SELECT COUNT(*) FROM parties WHERE group_uuid IS "
                                              "NOT NULL"));
    }),
              0);
    EXPECT_TRUE(await(repository.groups()).empty());
    // The freed name can be used again.
    EXPECT_NO_THROW(await(repository.addGroup(QStringLiteral("area 1"))));
}
