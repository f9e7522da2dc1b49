/*
 * Runs SQL as members of two shops and checks what the row rules and grants let through. Set-up
 * opens one shop for user A and one for user B; tests act as such callers and use the admin
 * connection to arrange data and to count what was really stored. Two outcomes are kept apart:
 * rows hidden from a caller make an update or delete succeed with nothing affected, while a row
 * placed in a foreign shop raises an error. The last two tests read the database's catalogue
 * instead of trying writes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "backend_fixture.h"

using namespace tarsin::test;

namespace {

// PostgreSQL's state for insufficient privilege; it is raised for a missing grant and for a new
// row that breaks a row-level policy.
const char *const kRefused = "42501";

class BackendAccess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_BACKEND_READY(db);
        shopA = openShop(db, kUserA, "device-a1");
        shopB = openShop(db, kUserB, "device-b1");
        ASSERT_NE(*shopA.orgId, *shopB.orgId);
    }

    // Counts as the admin, so the result does not depend on what a shop may see. A null cell gives
    // -1, which no count equals, so the caller's comparison fails.
    long long adminCount(const std::string &sql, const std::vector<std::string> &params = {})
    {
        SqlResult r = db.admin(sql, params);
        EXPECT_TRUE(r.ok()) << r.message;
        return std::stoll(r.cell(0, 0).value_or("-1"));
    }

    BackendDatabase db;
    Caller shopA;
    Caller shopB;
};

TEST_F(BackendAccess, EveryMirroredTableKeepsEachShopToItsOwnRows)
{
    for (const std::string &table : mirroredTableNames()) {
        SCOPED_TRACE(table);
        const std::string rowA = table + "-of-a";
        const std::string rowB = table + "-of-b";
        ASSERT_TRUE(insertRow(db, shopA, table, rowA, *shopA.orgId).ok());
        ASSERT_TRUE(insertRow(db, shopB, table, rowB, *shopB.orgId).ok());

        SqlResult seenByA = db.as(shopA, "select uuid from public." + table);
        // The table now holds a row of each shop, so one row back means that B's was filtered out.
        ASSERT_EQ(seenByA.rows.size(), 1u);
        EXPECT_EQ(seenByA.cell(0, 0), rowA);

        // B can neither change nor remove A's row: both reach no row at all.
        SqlResult update = db.as(
            shopB, "update public." + table + " set updated_at_ms = 5 where uuid = $1", {rowA});
        EXPECT_TRUE(update.ok()) << update.message;
        EXPECT_EQ(update.affected, 0);
        EXPECT_EQ(db.as(shopB, "delete from public." + table + " where uuid = $1", {rowA}).affected,
                  0);

        // The devices' upsert of A's uuid in B's shop is a row of B's own: A's row stays A's.
        SqlResult sameUuid = db.as(shopB,
                                   "insert into public." + table +
                                       " (uuid, org_id, updated_at_ms) values ($1, $2, 9) "
                                       "on conflict (org_id, uuid) do update set "
                                       "updated_at_ms = excluded.updated_at_ms",
                                   {rowA, *shopB.orgId});
        EXPECT_TRUE(sameUuid.ok()) << sameUuid.message;
        // Onto A's shop it is refused.
        SqlResult takeOver = db.as(shopB,
                                   "insert into public." + table +
                                       " (uuid, org_id, updated_at_ms) values ($1, $2, 9) "
                                       "on conflict (org_id, uuid) do update set "
                                       "updated_at_ms = excluded.updated_at_ms",
                                   {rowA, *shopA.orgId});
        EXPECT_EQ(takeOver.sqlstate, kRefused) << takeOver.message;

        // A may change its own row but not hand it to another shop, even as a newer version.
        EXPECT_EQ(db.as(shopA, "update public." + table + " set updated_at_ms = 7 where uuid = $1",
                        {rowA})
                      .affected,
                  1);
        // B's shop already has a row with this uuid from the upsert above, so the move would clash
        // with the key too; the test wants the refusal, not a duplicate-key error.
        EXPECT_EQ(db.as(shopA,
                        "update public." + table +
                            " set org_id = $2, updated_at_ms = 8 where uuid = $1 and org_id = $3",
                        {rowA, *shopB.orgId, *shopA.orgId})
                      .sqlstate,
                  kRefused);

        // Version 7 is A's own change: B's 5 and 9 and the refused 8 left no trace.
        EXPECT_EQ(adminCount("select count(*) from public." + table +
                                 " where uuid = $1 and org_id = $2 and updated_at_ms = 7",
                             {rowA, *shopA.orgId}),
                  1);
        EXPECT_EQ(adminCount("select count(*) from public." + table +
                                 " where uuid = $1 and "
                                 "org_id = $2",
                             {rowA, *shopB.orgId}),
                  1);
    }
}

TEST_F(BackendAccess, AWriteOutsideTheTokensVerifiedShopIsRefused)
{
    ASSERT_TRUE(insertRow(db, shopA, "invoices", "inv-a", *shopA.orgId).ok());
    // B loses the membership, but a token used below still claims the shop, so access must depend
    // on the stored membership and not on the claim alone.
    db.admin("update public.org_members set status = 'removed' where user_id = $1", {kUserB});
    struct Case
    {
        const char *name;
        Caller caller;
        std::string rowOrg;
    };
    // The first case has a valid token and a foreign row. In the others the row names a real shop,
    // and it is the caller's token or membership that fails.
    const std::vector<Case> cases = {
        {"forged org_id in the row", signedIn(kUserA, *shopA.orgId), *shopB.orgId},
        {"token without the org_id claim", signedIn(kUserA), *shopA.orgId},
        {"claim of a shop the user is not in", signedIn(kUserC, *shopA.orgId), *shopA.orgId},
        {"claim of a shop the user was removed from", signedIn(kUserB, *shopB.orgId), *shopB.orgId},
        {"claim that is not a shop id", signedIn(kUserA, "not-a-uuid"), *shopA.orgId},
        {"token without a user", Caller{"authenticated", std::nullopt, *shopA.orgId, {}},
         *shopA.orgId},
        {"anonymous key", Caller{"anon", std::nullopt, *shopA.orgId, {}}, *shopA.orgId},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case name is part of the uuid, so a failed write cannot be a clash with an earlier
        // case's row.
        SqlResult write =
            insertRow(db, c.caller, "invoices", std::string("inv-") + c.name, c.rowOrg);
        EXPECT_EQ(write.sqlstate, kRefused) << write.message;
        // The first case is left out because its token is valid and may read inv-a. For the others
        // an empty result and an error both count as no access.
        if (std::string(c.name) != "forged org_id in the row") {
            SqlResult read = db.as(c.caller, "select uuid from public.invoices");
            EXPECT_TRUE(read.rows.empty() || read.sqlstate == kRefused);
        }
    }
    EXPECT_EQ(adminCount("select count(*) from public.invoices"), 1);
}

TEST_F(BackendAccess, MembersReadTheirShopButOnlyTheFunctionsWriteIt)
{
    for (const char *table : {"orgs", "org_members", "devices"}) {
        SCOPED_TRACE(table);
        SqlResult read = db.as(shopA, std::string("select * from public.") + table);
        ASSERT_TRUE(read.ok()) << read.message;
        EXPECT_EQ(read.rows.size(), 1u);
        // Unlike on the mirrored tables, a delete must raise an error here, even though the caller
        // can see the row.
        EXPECT_EQ(db.as(shopA, std::string("delete from public.") + table).sqlstate, kRefused);
    }
    EXPECT_EQ(db.as(shopA, "update public.devices set series = 'Q'").sqlstate, kRefused);
    EXPECT_EQ(db.as(shopA, "insert into public.org_members (org_id, user_id) values ($1, $2)",
                    {*shopB.orgId, kUserA})
                  .sqlstate,
              kRefused);
}

TEST_F(BackendAccess, NoTableOfTheSchemaIsLeftOpen)
{
    // Lists ordinary and partitioned tables that lack row-level security or grant anon at least
    // one of the four privileges; has_table_privilege with a comma list is true if one of them is
    // held. Reading the catalogue means that a new table is checked without being named here.
    SqlResult open = db.admin(
        "select c.relname from pg_class c join pg_namespace n on n.oid = c.relnamespace "
        "where n.nspname in ('public', 'tarsin_private') and c.relkind in ('r', 'p') and "
        "(not c.relrowsecurity or has_table_privilege('anon', c.oid, 'select, insert, update, "
        "delete'))");
    ASSERT_TRUE(open.ok()) << open.message;
    for (const auto &row : open.rows)
        ADD_FAILURE() << "table open to anyone: " << row[0].value_or("");
}

TEST_F(BackendAccess, MirroredTablesTakeTheSyncColumnsUnderTheSameNames)
{
    for (const SyncTable &table : syncTables()) {
        if (!table.mirrored)
            continue;
        SCOPED_TRACE(table.name);
        // Entries are name:type strings; a column marked t becomes text and any other mark bigint,
        // so both sides can be compared as lists.
        std::vector<std::string> expected = {"uuid:text", "org_id:uuid"};
        for (const auto &[name, type] : columnsOf(table))
            expected.push_back(name + (type == 't' ? ":text" : ":bigint"));
        for (const char *common : {"created_at_ms", "updated_at_ms", "deleted_at_ms"})
            expected.push_back(std::string(common) + ":bigint");
        expected.push_back("updated_by_device:text");
        SqlResult columns =
            db.admin("select column_name || ':' || data_type from information_schema.columns "
                     "where table_schema = 'public' and table_name = $1 order by ordinal_position",
                     {table.name});
        std::vector<std::string> actual;
        for (const auto &row : columns.rows)
            actual.push_back(row[0].value_or(""));
        // A later migration's ADD COLUMN lands after the shared columns; names decide.
        std::sort(expected.begin(), expected.end());
        std::sort(actual.begin(), actual.end());
        // Whole lists are compared, so an extra column fails just as a missing one does. The query
        // that follows counts 1 when the primary key is org_id then uuid, in that order, with no
        // third column.
        EXPECT_EQ(actual, expected);
        // Keyed by shop and uuid, the pair the devices' upserts name.
        EXPECT_EQ(
            adminCount("select count(*) from pg_index i join pg_attribute a on a.attrelid = "
                       "i.indrelid and a.attnum = i.indkey[0] join pg_attribute b on "
                       "b.attrelid = i.indrelid and b.attnum = i.indkey[1] where i.indrelid = "
                       "('public.' || $1)::regclass and i.indisprimary and i.indnatts = 2 "
                       "and a.attname = 'org_id' and b.attname = 'uuid'",
                       {table.name}),
            1);
    }
}

} // namespace
