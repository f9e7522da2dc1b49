// The same uploads against the backend on a real PostgreSQL and against the tests' stand-in of
// its REST tables: the outcomes and the stored rows must agree, so that the stand-in the
// device tests run on is never kinder than the server.
#include "support/sync_service_stand_in.h"

#include <QDateTime>
#include <QUrl>
#include <QUrlQuery>

#include "backend_fixture.h"

namespace tarsin::test {
namespace {

// One upload and what must come of it. The cases share one row key and run in order, so heldValue
// is the outcome of all the uploads up to this one.
struct Upload
{
    const char *name;
    const char *caller;  // "a", "b" (each with its shop's claim) or "none" (no claim)
    const char *rowShop; // "a" or "b"
    // The version's time in milliseconds. The later time wins, and at equal times the higher
    // device name does.
    std::int64_t time;
    const char *device;
    const char *value;
    // The conflict target as the REST layer gets it in the URL. It names the shop first, so the
    // same uuid in two shops means two rows.
    const char *onConflict = "org_id,uuid";
    // Null for none; otherwise the name of one more column that is sent with the value.
    const char *extraColumn = nullptr;
    // Expected: the refusal code ("" when written or ignored), and what shop A then holds.
    const char *code = "";
    // Must be set in every case despite the default: the test builds a string from it and expects
    // shop A to hold the row from the first case on.
    const char *heldValue = nullptr;
};

constexpr std::int64_t kDay = 24LL * 60 * 60 * 1000;

const std::vector<Upload> &uploads()
{
    // Each entry starts from the row the one before it left. After "two" at time 20 from dev-a,
    // dev-b wins the tie at 20, dev-a then loses it, and the refused uploads at 30 leave "tie-b"
    // until time 40 brings "three". The upload by "b" goes to shop B under the same uuid, so shop
    // A keeps "two". The clock is read once, when the list is first built.
    static const std::vector<Upload> cases = {
        {"a new row", "a", "a", 10, "dev-a", "one", "org_id,uuid", nullptr, "", "one"},
        {"a later time wins", "a", "a", 20, "dev-a", "two", "org_id,uuid", nullptr, "", "two"},
        {"an earlier time changes nothing", "b", "b", 5, "dev-z", "b's own", "org_id,uuid", nullptr,
         "", "two"},
        {"an earlier time of the same shop is ignored", "a", "a", 15, "dev-z", "old", "org_id,uuid",
         nullptr, "", "two"},
        {"an equal time from a higher device wins", "a", "a", 20, "dev-b", "tie-b", "org_id,uuid",
         nullptr, "", "tie-b"},
        {"an equal time from a lower device is ignored", "a", "a", 20, "dev-a", "tie-a",
         "org_id,uuid", nullptr, "", "tie-b"},
        {"the same version again changes nothing", "a", "a", 20, "dev-b", "tie-b", "org_id,uuid",
         nullptr, "", "tie-b"},
        {"a row for another shop is refused", "a", "b", 30, "dev-a", "forged", "org_id,uuid",
         nullptr, "42501", "tie-b"},
        {"a token without the shop claim is refused", "none", "a", 30, "dev-a", "no claim",
         "org_id,uuid", nullptr, "42501", "tie-b"},
        {"an upsert keyed by uuid alone is refused", "a", "a", 30, "dev-a", "by uuid", "uuid",
         nullptr, "42P10", "tie-b"},
        {"a column the backend lacks is refused", "a", "a", 30, "dev-a", "extra", "org_id,uuid",
         "no_such_column", "42703", "tie-b"},
        {"a later time after the refusals still wins", "a", "a", 40, "dev-a", "three",
         "org_id,uuid", nullptr, "", "three"},
        // Both clocks are the true time here: the server's and the stand-in's.
        {"a version two days ahead of the server's clock is refused", "a", "a",
         QDateTime::currentMSecsSinceEpoch() + 2 * kDay, "dev-a", "from 2100", "org_id,uuid",
         nullptr, "23514", "three"},
        {"a version an hour ahead still wins", "a", "a",
         QDateTime::currentMSecsSinceEpoch() + kDay / 24, "dev-a", "an hour ahead", "org_id,uuid",
         nullptr, "", "an hour ahead"},
    };
    return cases;
}

// One uuid for all cases and both shops, so that only the shop keeps the two rows apart.
constexpr const char *kUuid = "0190a000-0000-7000-8000-0000000000aa";

// The statement the REST layer runs for the upsert: every body column set from the new row.
std::string upsertSql(const Upload &u)
{
    // These five columns match the five parameters the test binds, in this order: uuid, shop,
    // value, time, device. The casts are there because the test passes the parameters as text.
    std::string columns = "uuid, org_id, name, updated_at_ms, updated_by_device";
    std::string values = "$1, $2::uuid, $3, $4::bigint, $5";
    std::string sets = "org_id = excluded.org_id, name = excluded.name, updated_at_ms = "
                       "excluded.updated_at_ms, updated_by_device = excluded.updated_by_device";
    // A column name cannot be bound as a parameter, so it goes into the statement itself. It takes
    // its value from $3 again, which keeps the number of parameters at five. An unknown name in
    // the insert list is enough for PostgreSQL to refuse the statement.
    if (u.extraColumn != nullptr) {
        columns += std::string(", ") + u.extraColumn;
        values += ", $3";
    }
    // Only "uuid" alone selects the short target; any other text gives the pair. PostgreSQL
    // answers 42P10 when no unique constraint matches the target.
    const std::string target = std::string(u.onConflict) == "uuid" ? "(uuid)" : "(org_id, uuid)";
    return "insert into public.parties (" + columns + ") values (" + values + ") on conflict " +
           target + " do update set " + sets;
}

// The REST layer answers an unknown body column with its own code.
std::string restCode(const std::string &sqlstate)
{
    // Other codes pass unchanged, the empty one of a successful write among them.
    return sqlstate == "42703" ? "PGRST204" : sqlstate;
}

TEST(BackendAndStandIn, TakeTheSameUploadsTheSameWay)
{
    BackendDatabase db;
    ASSERT_BACKEND_READY(db);
    const Caller shopA = openShop(db, kUserA, "device-a");
    const Caller shopB = openShop(db, kUserB, "device-b");
    SyncServiceStandIn standIn;

    // Any name but "a" means shop B, so a case may use only "a" or "b" for its row.
    auto shopOf = [&](const char *which) {
        return std::string(which) == "a" ? *shopA.orgId : *shopB.orgId;
    };
    for (const Upload &u : uploads()) {
        SCOPED_TRACE(u.name);
        // The "none" caller is user A without a shop claim. The user is the right one, so the
        // refusal comes from the missing claim alone.
        const Caller caller = std::string(u.caller) == "a"   ? shopA
                              : std::string(u.caller) == "b" ? shopB
                                                             : signedIn(kUserA);
        const std::string rowShop = shopOf(u.rowShop);

        const SqlResult server = db.as(caller, upsertSql(u),
                                       {kUuid, rowShop, u.value, std::to_string(u.time), u.device});
        // A write that the version rule ignores is no error: its code is empty, just as for a row
        // that was written. Only the stored row tells the two apart.
        EXPECT_EQ(server.sqlstate, u.code) << server.message;

        // Holds the same five values as the bound parameters above, under the column names of the
        // statement.
        nlohmann::ordered_json body = {{"uuid", kUuid},
                                       {"org_id", rowShop},
                                       {"name", u.value},
                                       {"updated_at_ms", u.time},
                                       {"updated_by_device", u.device}};
        if (u.extraColumn != nullptr)
            body[u.extraColumn] = u.value;
        QUrl url(QStringLiteral("http://127.0.0.1/rest/v1/parties"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("on_conflict"), QString::fromLatin1(u.onConflict));
        url.setQuery(query);
        const QString tokenShop = std::string(u.caller) == "none"
                                      ? QString()
                                      : QString::fromStdString(caller.orgId.value_or(""));
        const auto outcome =
            standIn.applyWrite(tokenShop, "POST", QStringLiteral("parties"), url, body);
        // Compared with the code the server really gave, translated where the REST layer has its
        // own, so the two are held against each other and not only against the table of cases.
        EXPECT_EQ(outcome.code.toStdString(), restCode(server.sqlstate)) << u.name;
        EXPECT_EQ(outcome.status < 300, server.ok());

        // Both hold the same row of shop A afterwards.
        const SqlResult held = db.admin(
            "select name, updated_at_ms::text, updated_by_device from public.parties where "
            "uuid = $1 and org_id = $2",
            {kUuid, *shopA.orgId});
        // Exactly one row after every case: an upload never adds a second row to shop A, and a
        // refused one does not remove the first.
        ASSERT_EQ(held.rows.size(), 1u);
        EXPECT_EQ(held.cell(0, 0), std::optional<std::string>(u.heldValue));
        const auto standInRow = standIn.row(QStringLiteral("parties"), QString::fromLatin1(kUuid),
                                            QString::fromStdString(*shopA.orgId));
        ASSERT_TRUE(standInRow.has_value());
        // The fallback values make a missing field show up as a difference here and not as an
        // exception. The time is compared as text because the query casts it to text.
        EXPECT_EQ(standInRow->value("name", std::string()), held.cell(0, 0).value_or(""));
        EXPECT_EQ(std::to_string(standInRow->value("updated_at_ms", std::int64_t(0))),
                  held.cell(0, 1).value_or(""));
        EXPECT_EQ(standInRow->value("updated_by_device", std::string()),
                  held.cell(0, 2).value_or(""));
    }
    // The same uuid in shop B is a row of B's own on both.
    EXPECT_EQ(db.admin("select name from public.parties where uuid = $1 and org_id = $2",
                       {kUuid, *shopB.orgId})
                  .cell(0, 0),
              std::optional<std::string>("b's own"));
    EXPECT_EQ(standIn
                  .row(QStringLiteral("parties"), QString::fromLatin1(kUuid),
                       QString::fromStdString(*shopB.orgId))
                  ->value("name", std::string()),
              "b's own");
}

// The version rule holds for every mirrored table, the money ones among them.
TEST(BackendVersions, EveryMirroredTableKeepsTheNewerVersion)
{
    BackendDatabase db;
    ASSERT_BACKEND_READY(db);
    const Caller shop = openShop(db, kUserA, "device-a");
    // All tables share one database and one shop. The row's uuid carries the table's name, so a
    // failure is easy to place.
    for (const std::string &table : mirroredTableNames()) {
        SCOPED_TRACE(table);
        // Uses only columns that every mirrored table has, so one statement fits them all. A
        // delete is an ordinary version with deleted_at_ms set, and therefore follows the same
        // rule as an edit.
        const std::string upsert = "insert into public." + table +
                                   " (uuid, org_id, updated_at_ms, updated_by_device, "
                                   "deleted_at_ms) values ($1, $2::uuid, $3::bigint, $4, "
                                   "$5::bigint) on conflict (org_id, uuid) do update set "
                                   "updated_at_ms = excluded.updated_at_ms, updated_by_device = "
                                   "excluded.updated_by_device, deleted_at_ms = "
                                   "excluded.deleted_at_ms";
        const std::string uuid = table + "-row";
        // The starting point is a live row at time 20. The delete at 10 must succeed as a
        // statement yet leave deleted_at_ms null, and the delete at 30 must set it to 30. It wins
        // by its time although dev-a is the lower device.
        ASSERT_TRUE(db.as(shop, upsert, {uuid, *shop.orgId, "20", "dev-b", std::nullopt}).ok());
        // An older delete does not remove the newer edit; a newer one does.
        EXPECT_TRUE(db.as(shop, upsert, {uuid, *shop.orgId, "10", "dev-a", "10"}).ok());
        // A null cell comes back as nullopt, which here means that the row is still live.
        EXPECT_EQ(db.admin("select deleted_at_ms from public." + table + " where uuid = $1", {uuid})
                      .cell(0, 0),
                  std::nullopt);
        EXPECT_TRUE(db.as(shop, upsert, {uuid, *shop.orgId, "30", "dev-a", "30"}).ok());
        EXPECT_EQ(
            db.admin("select deleted_at_ms::text from public." + table + " where uuid = $1", {uuid})
                .cell(0, 0),
            std::optional<std::string>("30"));
    }
}

} // namespace
} // namespace tarsin::test
