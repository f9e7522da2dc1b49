/*
 * Runs the backend's functions for registering and unlinking devices on a real PostgreSQL and
 * checks both their JSON replies and the rows they leave behind. The calls under test go in as a
 * signed-in user, while counts, clock readings and purges go through the admin connection. A
 * user's first registration opens a shop, further ones add devices with a series letter, and
 * unlinking the last device decides what becomes of the shop's data. The steps inside a test build
 * on each other, so their order matters. The last test opens two transactions at once to check the
 * same rules when neither sees the other's work.
 */
#include <gtest/gtest.h>

#include "backend_fixture.h"

using namespace tarsin::test;
using nlohmann::json;

namespace {

// The leading LL makes the whole product long long: 2,592,000,000 does not fit in a 32-bit int.
const long long kThirtyDaysMs = 30LL * 24 * 60 * 60 * 1000;

// Gives each test a database and the helpers that read numbers from it or fill it with two shops.
class BackendDevices : public ::testing::Test
{
protected:
    // The check stands in SetUp itself because a fatal failure or a skip here keeps GoogleTest
    // from running the test body.
    void SetUp() override { ASSERT_BACKEND_READY(db); }

    // Reads the first cell of the first row as a number, so it serves for counts, for the server's
    // clock and for the purge function alike. A null cell becomes -1, a value that no count can
    // equal.
    long long adminCount(const std::string &sql, const std::vector<std::string> &params = {})
    {
        SqlResult r = db.admin(sql, params);
        EXPECT_TRUE(r.ok()) << r.message;
        return std::stoll(r.cell(0, 0).value_or("-1"));
    }

    // A shop of user A with one invoice row, and one of user B beside it that must never
    // be touched.
    Caller shopWithARow(const std::string &fingerprint)
    {
        // The caller that openShop returns carries the new shop's claim, which gives the insert
        // its org_id. The checks here are EXPECT because ASSERT returns without a value and so
        // cannot stand in a function that returns a Caller.
        Caller owner = openShop(db, kUserA, fingerprint);
        EXPECT_TRUE(insertRow(db, owner, "invoices", "inv-a", *owner.orgId).ok());
        Caller other = openShop(db, kUserB, "device-b1");
        EXPECT_TRUE(insertRow(db, other, "invoices", "inv-b", *other.orgId).ok());
        return owner;
    }

    // GoogleTest makes a new fixture object for each test. The exact totals in the tests, such as
    // two orgs or two invoices, hold only if no shop is left from another test.
    BackendDatabase db;
};

TEST_F(BackendDevices, TheFirstDeviceOpensTheShopAndEachFurtherOneTakesTheNextLetter)
{
    const json first = registerDevice(db, signedIn(kUserA), "device-1");
    // A refusal holds sqlstate and error instead of orgId. The check has to stop the test here,
    // because reading a missing key of a const json with [] is undefined.
    ASSERT_TRUE(first.contains("orgId")) << first.dump();
    EXPECT_EQ(first["series"], "");
    EXPECT_EQ(first["orgCreated"], true);
    EXPECT_FALSE(first["orgId"].get<std::string>().empty());
    EXPECT_FALSE(first["deviceId"].get<std::string>().empty());

    // The second device signs in to the same account without the claim yet.
    const json second = registerDevice(db, signedIn(kUserA), "device-2");
    // Only the main device has the empty series; letters are handed out from the second device on,
    // so device-2 gets A and device-3 gets B.
    const json third = registerDevice(db, signedIn(kUserA), "device-3");
    EXPECT_EQ(second["orgId"], first["orgId"]);
    EXPECT_EQ(second["orgCreated"], false);
    EXPECT_EQ(second["series"], "A");
    EXPECT_EQ(third["series"], "B");

    // Registering again (the start-up re-link) keeps the device's own series.
    const json again = registerDevice(db, signedIn(kUserA), "device-2");
    EXPECT_EQ(again["series"], "A");
    EXPECT_EQ(again["deviceId"], second["deviceId"]);

    // The same fingerprint under another user is another device in another shop, so the series
    // starts again from the empty one.
    const json otherShop = registerDevice(db, signedIn(kUserB), "device-1");
    EXPECT_NE(otherShop["orgId"], first["orgId"]);
    EXPECT_EQ(otherShop["series"], "");
    EXPECT_EQ(otherShop["orgCreated"], true);

    // Five registrations by two users leave two shops, and user A has one active owner membership,
    // not one per device.
    EXPECT_EQ(adminCount("select count(*) from public.orgs"), 2);
    EXPECT_EQ(adminCount("select count(*) from public.org_members where user_id = $1 and "
                         "is_owner = 1 and status = 'active'",
                         {kUserA}),
              1);
}

TEST_F(BackendDevices, ASeriesOnceHandedOutIsNeverGivenToAnotherDevice)
{
    // The main device holds the empty series, so the two registrations that follow use up A and B.
    const Caller owner = openShop(db, kUserA, "device-1");
    EXPECT_EQ(registerDevice(db, owner, "device-2")["series"], "A");
    EXPECT_EQ(registerDevice(db, owner, "device-3")["series"], "B");
    // Three devices are linked at this point. Taking away device-2 leaves two, and taking away
    // device-1 leaves only device-3.
    EXPECT_EQ(unlinkDevice(db, owner, "device-2", "keep_30_days")["remainingDevices"], 2);
    EXPECT_EQ(unlinkDevice(db, owner, "device-1", "keep_30_days")["remainingDevices"], 1);

    // Two devices are unlinked by now, yet the newcomer gets C and not the free A. Devices that
    // come back get the series they had, the main one its empty series.
    EXPECT_EQ(registerDevice(db, owner, "device-4")["series"], "C");
    EXPECT_EQ(registerDevice(db, owner, "device-2")["series"], "A");
    EXPECT_EQ(registerDevice(db, owner, "device-1")["series"], "");

    // Puts the highest letter in use without registering a device for each one. After Z there is
    // no single letter left, so the next new device is refused with PT409.
    db.admin("update public.devices set series = 'Z' where device_fingerprint = 'device-4'");
    const json full = registerDevice(db, owner, "device-5");
    EXPECT_EQ(full.value("sqlstate", ""), "PT409") << full.dump();
}

TEST_F(BackendDevices, TheIssuedTokenCarriesTheUsersShop)
{
    const Caller owner = openShop(db, kUserA, "device-1");
    // The hook takes the user id and the claims prepared for the token, and hands the event back
    // with the shop added as org_id. No org_id goes in here, so the one that comes out must stem
    // from the membership.
    const json event = {{"user_id", kUserA},
                        {"claims", {{"sub", kUserA}, {"role", "authenticated"}}}};
    SqlResult issued =
        db.admin("select public.custom_access_token_hook($1::jsonb)::text", {event.dump()});
    ASSERT_TRUE(issued.ok()) << issued.message;
    EXPECT_EQ(json::parse(*issued.cell(0, 0))["claims"]["org_id"], *owner.orgId);

    // A user without a shop loses a claim that an earlier token carried.
    const json stale = {{"user_id", kUserC},
                        {"claims", {{"sub", kUserC}, {"org_id", *owner.orgId}}}};
    SqlResult none =
        db.admin("select public.custom_access_token_hook($1::jsonb)::text", {stale.dump()});
    EXPECT_FALSE(json::parse(*none.cell(0, 0))["claims"].contains("org_id"));
}

TEST_F(BackendDevices, RefusedCallsAnswerAStatusAndAMessage)
{
    const Caller owner = openShop(db, kUserA, "device-1");
    // Has the right role and even a valid shop claim but no user id, which shows that the claim
    // alone does not let a caller register or unlink.
    const Caller noUser{"authenticated", std::nullopt, *owner.orgId, {}};
    struct Case
    {
        const char *name;
        json reply;
        const char *sqlstate;
    };
    // The calls run while this list is being built, in the order written, and the loop below only
    // looks at the replies. PT401, PT400 and PT404 stand for the HTTP statuses in their digits;
    // 42501 is PostgreSQL's own code for a missing privilege.
    const std::vector<Case> cases = {
        {"register without a user", registerDevice(db, noUser, "device-2"), "PT401"},
        {"register without a device id", registerDevice(db, owner, "  "), "PT400"},
        {"unlink without a user", unlinkDevice(db, noUser, "device-1", "delete_now"), "PT401"},
        {"unlink with an unknown retention", unlinkDevice(db, owner, "device-1", "forever"),
         "PT400"},
        {"unlink of a device the shop lacks", unlinkDevice(db, owner, "device-9", "delete_now"),
         "PT404"},
        {"unlink by a user without a shop",
         unlinkDevice(db, signedIn(kUserC), "device-1", "delete_now"), "PT404"},
        {"anonymous key", registerDevice(db, Caller{"anon", std::nullopt, {}, {}}, "device-2"),
         "42501"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.reply.value("sqlstate", ""), c.sqlstate) << c.reply.dump();
        EXPECT_FALSE(c.reply.value("error", "").empty());
    }
    // No refused call linked a device or unlinked device-1, the one device that is still there.
    EXPECT_EQ(adminCount("select count(*) from public.devices where deleted_at_ms is null"), 1);
}

TEST_F(BackendDevices, UnlinkWhileAnotherDeviceSyncsKeepsTheShopWhateverTheRetention)
{
    const Caller owner = shopWithARow("device-1");
    registerDevice(db, owner, "device-2");
    // Asks for deletion, but device-1 is still linked, so the reply names another retention and
    // gives no purge time. The two invoices counted below are the one of this shop and the one of
    // user B's.
    const json reply = unlinkDevice(db, owner, "device-2", "delete_now");
    EXPECT_EQ(reply["retention"], "kept_for_other_devices");
    EXPECT_TRUE(reply["purgeAtMs"].is_null());
    EXPECT_EQ(reply["remainingDevices"], 1);
    EXPECT_EQ(adminCount("select count(*) from public.invoices"), 2);
    // Unlinking marks the device's row with a deletion time and leaves the row in the table.
    EXPECT_EQ(adminCount("select count(*) from public.devices where device_fingerprint = "
                         "'device-2' and deleted_at_ms is not null"),
              1);
    // Unlinking twice finds no linked device.
    EXPECT_EQ(unlinkDevice(db, owner, "device-2", "delete_now").value("sqlstate", ""), "PT404");
}

TEST_F(BackendDevices, DeleteNowOnTheLastDeviceRemovesTheShopAndItsRows)
{
    const Caller owner = shopWithARow("device-1");
    const json reply = unlinkDevice(db, owner, "device-1", "delete_now");
    // The deletion has already happened when the reply comes, so there is no purge time to give.
    EXPECT_EQ(reply["retention"], "delete_now");
    EXPECT_TRUE(reply["purgeAtMs"].is_null());
    EXPECT_EQ(reply["remainingDevices"], 0);
    EXPECT_EQ(adminCount("select count(*) from public.orgs where id = $1", {*owner.orgId}), 0);
    EXPECT_EQ(adminCount("select count(*) from public.invoices where org_id = $1", {*owner.orgId}),
              0);
    // What is left is user B's invoice: the deletion went by shop and did not empty the table.
    EXPECT_EQ(adminCount("select count(*) from public.invoices"), 1);

    // The next registration starts a new shop on the main series.
    const json fresh = registerDevice(db, signedIn(kUserA), "device-1");
    EXPECT_EQ(fresh["orgCreated"], true);
    EXPECT_NE(fresh["orgId"], *owner.orgId);
}

TEST_F(BackendDevices, KeepThirtyDaysKeepsTheCopyUntilThePurgeTimeItAnswers)
{
    const Caller owner = shopWithARow("device-1");
    // Taken from the server's clock, as the purge time is reckoned there. Read before the
    // unlinking, it gives a lower bound, and the minute of slack below covers the time between the
    // two calls.
    const long long before = adminCount("select tarsin_private.now_ms()");
    const json reply = unlinkDevice(db, owner, "device-1", "keep_30_days");
    EXPECT_EQ(reply["retention"], "keep_30_days");
    ASSERT_TRUE(reply["purgeAtMs"].is_number()) << reply.dump();
    const long long purgeAt = reply["purgeAtMs"].get<long long>();
    EXPECT_GE(purgeAt, before + kThirtyDaysMs);
    EXPECT_LT(purgeAt, before + kThirtyDaysMs + 60000);
    EXPECT_EQ(adminCount("select count(*) from public.invoices where org_id = $1", {*owner.orgId}),
              1);

    // The purge function takes the time as an argument, so the test need not wait thirty days, and
    // it answers how many shops it removed. One millisecond before the promised time it removes
    // none; at that very time it removes one. The early call has to come first, since the other
    // deletes the rows.
    const std::string purgeSql = "select tarsin_private.purge_expired_orgs($1)";
    EXPECT_EQ(adminCount(purgeSql, {std::to_string(purgeAt - 1)}), 0);
    EXPECT_EQ(adminCount(purgeSql, {std::to_string(purgeAt)}), 1);
    EXPECT_EQ(adminCount("select count(*) from public.invoices where org_id = $1", {*owner.orgId}),
              0);
    EXPECT_EQ(adminCount("select count(*) from public.invoices"), 1);
}

TEST_F(BackendDevices, ADeviceComingBackWithinTheKeptTimeCancelsThePurge)
{
    const Caller owner = shopWithARow("device-1");
    const json reply = unlinkDevice(db, owner, "device-1", "keep_30_days");
    // Signs in without a shop claim, so the kept shop must be found through the user. It keeps its
    // id, and the device its main series.
    const json back = registerDevice(db, signedIn(kUserA), "device-1");
    EXPECT_EQ(back["orgId"], *owner.orgId);
    EXPECT_EQ(back["series"], "");
    // One millisecond past the promised time would have purged the shop, had the registration not
    // cancelled it.
    EXPECT_EQ(adminCount("select tarsin_private.purge_expired_orgs($1)",
                         {std::to_string(reply["purgeAtMs"].get<long long>() + 1)}),
              0);
    EXPECT_EQ(adminCount("select count(*) from public.invoices where org_id = $1", {*owner.orgId}),
              1);
}

} // namespace

namespace {

// Two registrations as requests at REPEATABLE READ: the second took its snapshot before the
// first committed, so it cannot see what the first made.
struct RaceOutcome
{
    // Either a registration's reply or a refusal with sqlstate and error, so a reader must look
    // for orgId first.
    json first;
    json second;
};

RaceOutcome registerAtOnce(BackendDatabase &db, const Caller &caller, const std::string &firstId,
                           const std::string &secondId)
{
    // Both transactions must be open before either registers. Opened after the first commit, the
    // second would see the new shop and there would be no race to test.
    BackendTransaction first(db, caller, "repeatable read");
    BackendTransaction second(db, caller, "repeatable read");
    EXPECT_EQ(first.setupError(), "");
    EXPECT_EQ(second.setupError(), "");
    // Commits only after a successful call. A refusal comes back in the same shape that
    // callFunction gives, so one set of checks fits both.
    const auto call = [](BackendTransaction &t, const std::string &fingerprint) {
        SqlResult r =
            t.run("select public.register_sync_device($1, 'desktop')::text", {fingerprint});
        if (!r.ok())
            return json{{"sqlstate", r.sqlstate}, {"error", r.message}};
        EXPECT_TRUE(t.commit().ok());
        return json::parse(r.cell(0, 0).value_or("null"));
    };
    RaceOutcome outcome;
    // The first call has committed before the second one starts. Both run on this one thread, so a
    // second call that waited for a lock of the open first transaction would never return.
    outcome.first = call(first, firstId);
    outcome.second = call(second, secondId);
    return outcome;
}

} // namespace

TEST_F(BackendDevices, TheRegistrationRulesHoldAtRepeatableRead)
{
    struct Case
    {
        const char *name;
        bool shopExists;
        const char *firstId;
        const char *secondId;
    };
    const Case cases[] = {
        {"a user's first two devices at once", false, "device-1", "device-2"},
        {"one new device twice at once", false, "device-1", "device-1"},
        {"two further devices of a shop at once", true, "device-2", "device-3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a database of its own, since it counts all shops and expects exactly
        // one.
        BackendDatabase fresh;
        ASSERT_BACKEND_READY(fresh);
        // Device-1 takes the empty series beforehand, so in this case the two racing devices
        // compete for the first letter.
        if (c.shopExists)
            openShop(fresh, kUserA, "device-1");
        const RaceOutcome race = registerAtOnce(fresh, signedIn(kUserA), c.firstId, c.secondId);
        ASSERT_TRUE(race.first.contains("orgId")) << race.first.dump();
        // The later one either sees the earlier one's work or is refused, to try again.
        if (!race.second.contains("orgId")) {
            EXPECT_EQ(race.second.value("sqlstate", ""), "PT409") << race.second.dump();
            EXPECT_NE(race.second.value("error", "").find("Try again"), std::string::npos);
        }
        const auto count = [&fresh](const std::string &sql) {
            return std::stoll(fresh.admin(sql).cell(0, 0).value_or("-1"));
        };
        EXPECT_EQ(count("select count(*) from public.orgs"), 1);
        // Looks for a series held twice within one shop, which is what two registrations blind to
        // each other could produce. Group by 1, 2 means the first two selected columns, org_id and
        // series.
        EXPECT_EQ(count("select count(*) from (select org_id, series from public.devices "
                        "group by 1, 2 having count(*) > 1) twice"),
                  0);

        // Tried again, the refused device joins the one shop with a series of its own.
        const json again = registerDevice(fresh, signedIn(kUserA), c.secondId);
        EXPECT_EQ(again["orgId"], race.first["orgId"]) << again.dump();
        // Where both ids are the same, it is one device and must have one series, so there is
        // nothing to tell apart. The std::string makes this a comparison of the text and not of
        // two pointers.
        if (std::string(c.firstId) != c.secondId) {
            EXPECT_NE(again["series"], race.first["series"]);
        }
        EXPECT_EQ(count("select count(*) from public.orgs"), 1);
    }
}
