/*
 * Tests navigation in layers: the pure redirect rules, the table that turns a location into a
 * route, the router that joins both over a stack, and the menu helpers. The redirect gets a path
 * and the loading state of profile and passcode, and returns a new path or nothing. The router
 * asks it while being built, on push and on refresh, and must stop when the answers never settle.
 * Most checks are tables whose rows carry a name or location for the failure message.
 */
#include "app/nav_destinations.h"
#include "router/app_router.h"
#include "router/route_table.h"
#include "router/router_redirect.h"

#include <gtest/gtest.h>

using namespace tarsin;

namespace {

// An empty optional means that the value is still loading, which is different from a known "no".
// Leaving out the lock thus stands for a passcode that is not known yet.
RedirectInputs inputs(std::optional<bool> hasProfile,
                      std::optional<RedirectInputs::Lock> lock = std::nullopt)
{
    return {hasProfile, lock};
}

} // namespace

TEST(RouterRedirectTest, EveryRuleInOrder)
{
    // The first flag says that a passcode is set, the second that the program is locked now. The
    // second counts only together with the first.
    const RedirectInputs::Lock locked{true, true};
    const RedirectInputs::Lock unlocked{true, false};
    const RedirectInputs::Lock none{false, false};
    struct Case
    {
        const char *name;
        QString path;
        RedirectInputs in;
        // Empty means stay where you are. The profile is judged before the lock: without a profile
        // even a locked program goes to onboarding, and while the profile loads nothing moves. The
        // rows that expect "stay" at the target itself matter most, as redirecting /lock to /lock
        // would never end.
        std::optional<QString> expected;
    } cases[] = {
        {"profile loading: stay", "/invoices", inputs(std::nullopt), std::nullopt},
        {"no profile: onboarding", "/home", inputs(false), QStringLiteral("/onboarding")},
        {"no profile, lock asked: onboarding", "/lock", inputs(false, locked),
         QStringLiteral("/onboarding")},
        {"no profile at onboarding: stay", "/onboarding", inputs(false), std::nullopt},
        {"profile at onboarding: home", "/onboarding", inputs(true), QStringLiteral("/home")},
        {"passcode loading: stay", "/invoices", inputs(true), std::nullopt},
        {"locked: lock", "/invoices/new", inputs(true, locked), QStringLiteral("/lock")},
        {"locked at lock: stay", "/lock", inputs(true, locked), std::nullopt},
        {"unlocked at lock: home", "/lock", inputs(true, unlocked), QStringLiteral("/home")},
        {"no passcode at lock: home", "/lock", inputs(true, none), QStringLiteral("/home")},
        {"locked flag without passcode: stay", "/items",
         inputs(true, RedirectInputs::Lock{false, true}), std::nullopt},
        {"unlocked elsewhere: stay", "/settings", inputs(true, unlocked), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(routerRedirect(c.path, c.in), c.expected);
    }
}

TEST(RouteTableTest, FixedPathsWinOverParametersAndIdsAreDigits)
{
    struct Case
    {
        QString location;
        // Some locations fit two patterns: /invoices/new would also fit /invoices/:id if ids were
        // not digits. An :id takes digits only, so /invoices/abc has no route, while :uuid accepts
        // abc-1. The :docType part is limited to known types, so bogus finds nothing.
        QString pattern; // empty: no route
        bool shell;
    } cases[] = {
        {"/home", "/home", true},
        {"/invoices/new", "/invoices/new", false},
        {"/invoices/42", "/invoices/:id", false},
        {"/purchases/new", "/purchases/new", false},
        {"/purchases/7/edit", "/purchases/:id/edit", false},
        {"/purchases/7", "/purchases/:id", false},
        {"/documents/estimate", "/documents/:docType", true},
        {"/documents/estimate/new", "/documents/estimate/new", false},
        {"/documents/estimate/3/edit", "/documents/estimate/:id/edit", false},
        {"/documents/proforma/3/preview", "/documents/proforma/:id/preview", false},
        {"/invoices/7/preview", "/invoices/:id/preview", false},
        {"/documents/sale_order/12", "/documents/:docType/:id", false},
        {"/recurring/queue", "/recurring/queue", false},
        {"/recurring/5/edit", "/recurring/:id/edit", false},
        {"/cash-bank/abc-1/statement", "/cash-bank/:uuid/statement", false},
        {"/cash-bank/abc-1", "/cash-bank/:uuid", false},
        {"/parties/9/ledger", "/parties/:id/ledger", false},
        {"/settings?category=data", "/settings", true},
        {"/invoices/abc", "", false},
        {"/documents/invoice", "", false},
        {"/documents/bogus/12", "", false},
        {"/nowhere", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location.toStdString());
        const RouteMatch match = matchRoute(c.location);
        if (c.pattern.isEmpty()) {
            // No match is a null route, not an exception. The loop must go on here, since the
            // checks below dereference the pointer.
            EXPECT_EQ(match.route, nullptr);
            continue;
        }
        // ASSERT and not EXPECT, because a null route would crash the next line.
        ASSERT_NE(match.route, nullptr);
        EXPECT_EQ(match.route->pattern, c.pattern);
        EXPECT_EQ(match.isShell(), c.shell);
    }
    // Adding or removing a route means changing this number, a reminder to add a row above as
    // well.
    EXPECT_EQ(routeTable().size(), 48);
}

TEST(RouteTableTest, ParametersAndQuery)
{
    const RouteMatch invoice = matchRoute(QStringLiteral("/invoices/42"));
    EXPECT_EQ(invoice.id(), 42);
    const RouteMatch account = matchRoute(QStringLiteral("/cash-bank/0192-ab/statement"));
    EXPECT_EQ(account.params.value(QStringLiteral("uuid")), QStringLiteral("0192-ab"));
    // id() reads the id parameter alone. This route has a uuid instead, so the result is empty
    // even though the text starts with digits.
    EXPECT_FALSE(account.id());
    const RouteMatch doc = matchRoute(QStringLiteral("/documents/delivery_challan"));
    EXPECT_EQ(doc.params.value(QStringLiteral("docType")), QStringLiteral("delivery_challan"));
    const RouteMatch settings = matchRoute(QStringLiteral("/settings?category=data"));
    // The query is cut off before matching. With it still attached, the path would not equal the
    // fixed pattern /settings.
    EXPECT_EQ(settings.path, QStringLiteral("/settings"));
    EXPECT_EQ(settings.query.value(QStringLiteral("category")), QStringLiteral("data"));
}

class AppRouterTest : public ::testing::Test
{
protected:
    // Must stay above the router: members are built in this order, and the router's constructor
    // already calls the redirect that reads this.
    RedirectInputs state = inputs(true, RedirectInputs::Lock{false, false});
    // The lambda captures this and reads state at each call, so a test changes the rules' input by
    // assigning to state. The router does not notice until it navigates or is refreshed.
    AppRouter router{[this](const QString &path) { return routerRedirect(path, state); }};
};

TEST_F(AppRouterTest, GoReplacesAndPushStacks)
{
    EXPECT_EQ(router.current().location, QStringLiteral("/home"));
    router.push(QStringLiteral("/invoices/new"));
    ASSERT_EQ(router.stack().size(), 2);
    EXPECT_FALSE(router.current().isShell());
    EXPECT_TRUE(router.pop());
    EXPECT_EQ(router.current().location, QStringLiteral("/home"));
    // The last page can't be popped. The false result tells the caller that there was nothing to
    // go back to.
    EXPECT_FALSE(router.pop());

    router.push(QStringLiteral("/invoices/9"), 123);
    EXPECT_EQ(router.current().extra.toInt(), 123);
    // The stack holds /home and /invoices/9 here. go drops both, and the extra value belongs to
    // the new entry alone.
    router.go(QStringLiteral("/items"), QStringLiteral("expiring"));
    ASSERT_EQ(router.stack().size(), 1);
    EXPECT_EQ(router.current().extra.toString(), QStringLiteral("expiring"));
}

TEST_F(AppRouterTest, RefreshMovesByItselfWhenTheProvidersChange)
{
    state = inputs(std::nullopt);
    // A second router is needed because the fixture's own was built while the profile was already
    // known. This one starts during loading and stays at /home.
    AppRouter starting([this](const QString &path) { return routerRedirect(path, state); });
    EXPECT_EQ(starting.current().location, QStringLiteral("/home"));

    state = inputs(false);
    // Assigning state moved nothing; refresh runs the redirect again for the current location.
    starting.refresh();
    EXPECT_EQ(starting.current().location, QStringLiteral("/onboarding"));

    state = inputs(true, RedirectInputs::Lock{true, true});
    starting.refresh();
    EXPECT_EQ(starting.current().location, QStringLiteral("/lock"));
    // A push passes through the redirect too. While locked it ends at /lock, and the size of 1
    // below shows that no second lock page was stacked on the first.
    starting.push(QStringLiteral("/invoices/new"));
    EXPECT_EQ(starting.current().location, QStringLiteral("/lock"));
    EXPECT_EQ(starting.stack().size(), 1);

    state = inputs(true, RedirectInputs::Lock{true, false});
    starting.refresh();
    // Unlocking leads to /home. The page requested while locked is not remembered.
    EXPECT_EQ(starting.current().location, QStringLiteral("/home"));
    // Counts the three refresh calls; building the router and the refused push add nothing.
    EXPECT_EQ(starting.refreshCount(), 3);
}

TEST(AppRouterLimitTest, RedirectLoopEndsOnTheErrorPage)
{
    int hops = 0;
    // Never answers "stay": the start page goes to /a, /a to /b, and /b back to /a. No location
    // can settle.
    AppRouter looping([&hops](const QString &path) -> std::optional<QString> {
        ++hops;
        return path == QLatin1String("/a") ? QStringLiteral("/b") : QStringLiteral("/a");
    });
    // The constructor alone runs into the loop. It has to come back with an entry without a route
    // and an error text, not hang or throw.
    EXPECT_EQ(looping.current().route, nullptr);
    EXPECT_FALSE(looping.errorText().isEmpty());
    // The limit bounds the redirects that are followed; one more call is allowed, the one that
    // finds the limit exceeded.
    EXPECT_LE(hops, AppRouter::kRedirectLimit + 1);
}

TEST(NavDestinationsTest, ActiveDestinationAndTitles)
{
    EXPECT_EQ(navDestinations().size(), 16);
    EXPECT_TRUE(isDestinationActive(QStringLiteral("/settings?category=business"),
                                    QStringLiteral("/settings")));
    EXPECT_TRUE(isDestinationActive(QStringLiteral("/items/5"), QStringLiteral("/items")));
    // A shared prefix is not enough. The path must end there or go on with a slash, as /items/5
    // does; otherwise two menu entries could light up together.
    EXPECT_FALSE(isDestinationActive(QStringLiteral("/items-old"), QStringLiteral("/items")));
    int active = 0;
    // Sums over the whole menu: the recycle bin is reachable but has no entry, so nothing may be
    // highlighted.
    for (const NavDestination &d : navDestinations())
        active += isDestinationActive(QStringLiteral("/recycle-bin"), d.path) ? 1 : 0;
    EXPECT_EQ(active, 0);

    // Titles follow the section and not the exact page, so /parties/3/ledger reads "Parties". The
    // recycle bin has a title although the menu does not list it, so titles can't come from the
    // menu alone.
    struct Case
    {
        const char *location;
        const char *title;
    } cases[] = {{"/items", "Items"},
                 {"/parties/3/ledger", "Parties"},
                 {"/reports", "Reports"},
                 {"/settings?category=data", "Settings"},
                 {"/invoices", "Invoices"},
                 {"/purchases", "Purchases"},
                 {"/cheques", "Cheques"},
                 {"/documents/estimate", "Estimates"},
                 {"/recycle-bin", "Recycle Bin"},
                 {"/home", "Dashboard"}};
    for (const Case &c : cases)
        EXPECT_EQ(topBarTitleFor(QString::fromLatin1(c.location)), QString::fromLatin1(c.title))
            << c.location;
}
