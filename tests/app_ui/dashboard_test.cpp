/*
 * Checks the dashboard against records saved through the HomeUi fixture: its figures, lists,
 * links, layout and its loading and error states. Most tests add a profile, show the screen inside
 * the fixture's window and wait for the page to appear, because its data arrives through providers
 * after the screen is built. Saves made later reach the open page by the same way. Clicks and keys
 * are judged by the router's current path, so the tests need not show the target pages. The last
 * test runs the dashboard inside the real main window.
 */
#include "app/dashboard_summary.h"
#include "app/ui/dashboard_cards.h"
#include "app/ui/dashboard_screen.h"
#include "app/ui/main_window.h"
#include "company/company_providers.h"
#include "shared/money_format.h"
#include "shared/ui/app_theme.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "home_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

QString text(HomeUi &ui, const QString &name)
{
    auto *label = ui.find<QLabel>(name);
    return label ? label->text() : QStringLiteral("<none>");
}

// Looks at all depths below the root, so callers can read a column of rows that share one object
// name.
QStringList texts(QWidget *root, const QString &name)
{
    QStringList found;
    for (auto *label : root->findChildren<QLabel *>(name))
        found << label->text();
    return found;
}

// Does not return until the page itself is visible, so it suits only tests where a profile exists
// and the summary loads.
DashboardScreen *openHome(HomeUi &ui)
{
    auto *screen = ui.show(new DashboardScreen(ui.container(), &ui.window));
    EXPECT_TRUE(spinUntil([&] { return ui.find(QStringLiteral("dashboardPage"))->isVisible(); }));
    return screen;
}

// On a null widget this records a failure and returns to the test, which goes on with the next
// step.
void click(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

} // namespace

TEST(DashboardScreenTest, AShopWithNothingYetShowsZerosAndEmptyStates)
{
    HomeUi ui;
    ui.addProfile(QStringLiteral("Ram Traders"));
    DashboardScreen *home = openHome(ui);
    EXPECT_EQ(text(ui, "dashboardName"), QStringLiteral("Ram Traders"));
    EXPECT_FALSE(ui.find(QStringLiteral("dashboardGstin"))->isVisible());
    EXPECT_EQ(ui.find<QPushButton>(QStringLiteral("dashboardNewInvoice"))->text(),
              QStringLiteral("New Invoice  (Ctrl+N)"));

    // Compared through formatMoney, so a change in how money is written does not break the test.
    EXPECT_EQ(home->card("todaySales")->valueText(), formatMoney(0));
    EXPECT_EQ(home->card("todaySales")->captionText(), QStringLiteral("0 invoices"));
    EXPECT_EQ(home->card("monthSales")->captionText(), QStringLiteral("0 invoices"));
    EXPECT_EQ(home->card("receivables")->captionText(), QStringLiteral("all settled"));
    EXPECT_EQ(home->card("lowStock")->valueText(), QStringLiteral("0"));
    EXPECT_EQ(home->card("expiring")->captionText(), QStringLiteral("all in date"));
    // With nothing due the card carries no accent; the test below sees the success colour once
    // there is a balance.
    EXPECT_FALSE(home->card("receivables")->accent());
    EXPECT_EQ(
        text(ui, "recentInvoicesEmptyText"),
        QStringLiteral("No invoices yet \u2014 click \u201cNew Invoice\u201d or press Ctrl+N."));
    EXPECT_EQ(text(ui, "lowStockEmptyText"), QStringLiteral("You\u2019re all stocked up."));
    // Without rows the count badge is hidden and does not show a zero.
    EXPECT_FALSE(ui.find(QStringLiteral("lowStockListCount"))->isVisible());

    // Ctrl+N and the button both start a new invoice.
    QTest::keyClick(home, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(ui.router().current().path, QStringLiteral("/invoices/new"));
    ui.router().go(QStringLiteral("/home"));
    click(ui.find(QStringLiteral("dashboardNewInvoice")));
    EXPECT_EQ(ui.router().current().path, QStringLiteral("/invoices/new"));
    ui.router().go(QStringLiteral("/home"));
    // Meta+N is not the shortcut.
    QTest::keyClick(home, Qt::Key_N, Qt::MetaModifier);
    EXPECT_EQ(ui.router().current().path, QStringLiteral("/home"));
}

TEST(DashboardScreenTest, FiguresRowsAndWhereTheyLead)
{
    HomeUi ui;
    ui.addProfile(QStringLiteral("Ram Traders"), QStringLiteral("33ABCDE1234F1Z7"));
    const std::int64_t asha = ui.addParty(QStringLiteral("Asha Stores"));
    const std::int64_t gone = ui.addParty(QStringLiteral("Gone Ltd"));
    const std::int64_t sale =
        ui.addBill("sales", "INV-1", ui.today() + HomeUi::kHour, 150'000, asha);
    ui.addBill("sales_return", "CN-1", ui.today() + 2 * HomeUi::kHour, -50'000, asha);
    ui.addBill("sales", "INV-2", ui.today() + 3 * HomeUi::kHour, 10'000, gone);
    ui.addBill("sales", "INV-3", ui.today() + 4 * HomeUi::kHour, 5'000);
    // Marks the party as deleted after its bill was saved. The row stays in the table, so the bill
    // still points to an existing id.
    ui.run([gone](Connection &c) {
        c.execute(QStringLiteral("UPDATE parties SET deleted_at = 1 WHERE id = ?"), {gone});
    });
    // Nine items below their threshold: the card counts all nine, the list shows six.
    std::int64_t soap = 0;
    // Stock runs from 1'000 to 9'000 against a threshold of 20'000, so all nine are low. `soap`
    // ends up as the id of the last one, "Soap 8", which gets the batches.
    for (int i = 0; i < 9; ++i)
        soap = ui.addItem(QStringLiteral("Soap %1").arg(i), (i + 1) * 1'000, 20'000,
                          QStringLiteral("box"));
    ui.addBatch(soap, QStringLiteral("B1"), ui.today() + 5 * 24 * HomeUi::kHour);
    ui.addBatch(soap, QStringLiteral("B2"), ui.today() + 6 * 24 * HomeUi::kHour);
    ui.addBatch(soap, QStringLiteral("B3"), ui.today() + 7 * 24 * HomeUi::kHour);

    DashboardScreen *home = openHome(ui);
    EXPECT_EQ(text(ui, "dashboardGstin"), QStringLiteral("GSTIN  33ABCDE1234F1Z7"));
    EXPECT_TRUE(ui.find(QStringLiteral("dashboardGstin"))->isVisible());
    // The credit note lowers the amount but is not counted: 150'000 - 50'000 + 10'000 + 5'000
    // makes 115'000 from four documents, while the caption names three invoices.
    EXPECT_EQ(home->card("todaySales")->valueText(), formatMoney(150'000 - 50'000 + 15'000));
    EXPECT_EQ(home->card("todaySales")->captionText(), QStringLiteral("3 invoices"));
    // Asha's balance nets her credit note (1,500 - 500); Gone Ltd's bill is still live and
    // unpaid though the party is in the bin; the walk-in bill is due all the same.
    EXPECT_EQ(home->card("receivables")->valueText(), formatMoney(100'000 + 10'000 + 5'000));
    EXPECT_EQ(home->card("receivables")->accent(), appStatusColorsOf(home->palette()).success);
    EXPECT_EQ(home->card("lowStock")->valueText(), QStringLiteral("9"));
    EXPECT_EQ(home->card("lowStock")->captionText(), QStringLiteral("need restock"));
    EXPECT_EQ(home->card("lowStock")->accent(), appStatusColorsOf(home->palette()).warning);
    EXPECT_EQ(home->card("expiring")->valueText(), QStringLiteral("3"));
    // The batches end five, six and seven days from now, so all three are expiring and none has
    // expired.
    EXPECT_EQ(home->card("expiring")->captionText(), QStringLiteral("3 expiring \u00b7 0 expired"));
    EXPECT_EQ(home->card("expiring")->accent(), appStatusColorsOf(home->palette()).warning);

    // Newest first: the bills lie one to four hours into the day, and INV-3 at four hours leads.
    EXPECT_EQ(texts(home, "recentNumber"), (QStringList{"INV-3", "INV-2", "CN-1", "INV-1"}));
    // A bill without a party reads "Walk-in"; one whose party was deleted shows the party's id in
    // place of the name.
    EXPECT_EQ(texts(home, "recentParty"),
              (QStringList{"Walk-in", QString("Party #" + QString::number(gone)), "Asha Stores",
                           "Asha Stores"}));
    EXPECT_EQ(texts(home, "recentTotal").last(), formatMoney(150'000));
    // The literal date ties this check to the day the fixture gives as today.
    EXPECT_EQ(texts(home, "recentDate").last(), QStringLiteral("15/06/2025"));
    EXPECT_EQ(texts(home, "lowStockName"),
              (QStringList{"Soap 0", "Soap 1", "Soap 2", "Soap 3", "Soap 4", "Soap 5"}));
    // The quantity is held in thousandths: 1'000 in stock is shown as one box.
    EXPECT_EQ(texts(home, "lowStockLeft").first(), QStringLiteral("1 box left"));
    // The badge counts the rows listed, six, while the card above counts all nine items.
    EXPECT_EQ(text(ui, "lowStockListCount"), QStringLiteral("6"));

    // Where the rows, the cards and the links lead.
    click(ui.find(QStringLiteral("recentInvoice3")));
    // Rows are numbered from 0 with the newest first, so number 3 is the oldest, INV-1, whose id
    // is `sale`.
    EXPECT_EQ(ui.router().current().path, QString("/invoices/" + QString::number(sale)));
    click(ui.find(QStringLiteral("lowStockItem0")));
    EXPECT_EQ(ui.router().current().path, QStringLiteral("/items"));
    click(home->card("expiring"));
    EXPECT_EQ(ui.router().current().path, QStringLiteral("/items"));
    // The path alone is the same as for a low stock row; the extra value is what tells the items
    // page to start with expiring stock.
    EXPECT_EQ(ui.router().current().extra.toString(), QStringLiteral("expiring"));
    click(home->card("receivables"));
    EXPECT_EQ(ui.router().current().path, QStringLiteral("/invoices"));
    click(home->card("cashInHand"));
    EXPECT_EQ(ui.router().current().path, QStringLiteral("/cash-bank"));
    click(home->card("monthExpenses"));
    EXPECT_EQ(ui.router().current().path, QStringLiteral("/expenses"));
    // Going home first gives the next click a known path that must stay unchanged.
    ui.router().go(QStringLiteral("/home"));
    click(home->card("todaySales")); // goes nowhere
    EXPECT_EQ(ui.router().current().path, QStringLiteral("/home"));
    EXPECT_FALSE(home->card("todaySales")->isTappable());
    click(ui.find(QStringLiteral("recentInvoicesViewAll")));
    EXPECT_EQ(ui.router().current().path, QStringLiteral("/invoices"));
    click(ui.find(QStringLiteral("lowStockListViewAll")));
    EXPECT_EQ(ui.router().current().path, QStringLiteral("/items"));
}

TEST(DashboardScreenTest, ASaveElsewhereUpdatesThePage)
{
    HomeUi ui;
    ui.addProfile(QStringLiteral("Ram Traders"));
    DashboardScreen *home = openHome(ui);
    // Saved while the page is open and with no reload asked for; the wait below passes only if the
    // page follows the database by itself.
    ui.addBill("sales", "INV-9", ui.today() + HomeUi::kHour, 25'000);
    EXPECT_TRUE(
        spinUntil([&] { return home->card("todaySales")->valueText() == formatMoney(25'000); }));
    EXPECT_EQ(home->card("todaySales")->captionText(), QStringLiteral("1 invoice"));
    EXPECT_EQ(texts(home, "recentNumber"), QStringList{"INV-9"});
    // The empty state must be gone as a widget, not just hidden, since the lookup finds hidden
    // ones too.
    EXPECT_FALSE(ui.find(QStringLiteral("recentInvoicesEmpty")));
}

TEST(DashboardScreenTest, CardsAndSectionsFlowWithTheWidth)
{
    HomeUi ui;
    ui.addProfile(QStringLiteral("Ram Traders"));
    DashboardScreen *home = openHome(ui);
    // Cards with an equal y share a row and a larger y means a later row, so comparing them shows
    // where the grid breaks.
    const auto y = [&](const char *key) { return home->card(QString::fromLatin1(key))->y(); };
    EXPECT_EQ(home->grid()->columns(), 4);
    // With four columns the first row reaches from today's sales to the receivables, and low stock
    // starts on the second.
    EXPECT_EQ(y("todaySales"), y("receivables"));
    EXPECT_LT(y("receivables"), y("lowStock"));
    auto *recent = ui.find(QStringLiteral("recentInvoicesCard"));
    auto *low = ui.find(QStringLiteral("lowStockListCard"));
    EXPECT_EQ(recent->y(), low->y()); // side by side
    EXPECT_LT(recent->x(), low->x());
    EXPECT_EQ(recent->width(), low->width());

    ui.window.resize(700, 900);
    // Positions are read only after the layout has answered the new size.
    ui.settle();
    EXPECT_EQ(home->grid()->columns(), 2);
    EXPECT_EQ(y("todaySales"), y("monthSales"));
    EXPECT_LT(y("monthSales"), y("monthExpenses"));
    const int cardWidth = home->card("todaySales")->width();
    // Two columns share the width left after one gap of 16: a grid 616 wide gives 300 each. The
    // tolerance of 1 covers an odd width that does not divide evenly.
    EXPECT_NEAR(cardWidth, (home->grid()->width() - 16) / 2, 1);
    EXPECT_EQ(recent->x(), low->x()); // stacked, recent first
    EXPECT_LT(recent->y(), low->y());

    ui.window.resize(480, 900);
    ui.settle();
    EXPECT_EQ(home->grid()->columns(), 1);
    // At one column the button also drops the longer text and its shortcut hint.
    EXPECT_EQ(ui.find<QPushButton>(QStringLiteral("dashboardNewInvoice"))->text(),
              QStringLiteral("New"));
}

TEST(DashboardScreenTest, LoadingAndFailingStates)
{
    struct Case
    {
        const char *name;
        bool profileFails;
        bool hasProfile;
        bool summaryFails;
        const char *shown; // "loading", "error" or "page"
    };
    // The last case has a profile, so the failing summary is the only thing that can bring up the
    // error. Without a company the screen goes on loading and reports no error.
    const Case cases[] = {
        {"no company yet", false, false, false, "loading"},
        {"the profile failed", true, false, false, "error"},
        {"the summary failed", false, true, true, "error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ProviderOverride> overrides;
        if (c.profileFails) {
            // The replacement value is in its error state from the start, so the screen meets the
            // failure on its first read.
            overrides.push_back(companyProfileProvider.overrideWith([](ProviderContainer &) {
                auto value = std::make_unique<LiveValue<std::optional<CompanyProfileData>>>();
                value->setError(std::make_exception_ptr(std::runtime_error("profile unreadable")));
                return value;
            }));
        }
        if (c.summaryFails) {
            overrides.push_back(dashboardSummaryProvider.overrideWith([](ProviderContainer &) {
                auto value = std::make_unique<LiveValue<DashboardSummary>>();
                value->setError(std::make_exception_ptr(std::runtime_error("summary unreadable")));
                return value;
            }));
        }
        // Overrides are taken when the container is built, so each case needs a fixture of its
        // own.
        HomeUi ui(std::move(overrides));
        if (c.hasProfile)
            ui.addProfile(QStringLiteral("Ram Traders"));
        // openHome is of no use here: it waits for the page, which none of these cases reaches.
        ui.show(new DashboardScreen(ui.container(), &ui.window));
        ui.settle();
        const QString shown = QString::fromLatin1(c.shown);
        // For "loading" both checks expect false, so neither the page nor the error may show.
        EXPECT_EQ(ui.find(QStringLiteral("dashboardPage"))->isVisible(), shown == "page");
        EXPECT_EQ(ui.find(QStringLiteral("dashboardError"))->isVisible(), shown == "error");
        if (shown == "error") {
            // A null name sets no filter, so this gathers every label below the error view,
            // whatever it is called.
            const QStringList errors = texts(ui.find(QStringLiteral("dashboardError")), QString());
            EXPECT_TRUE(errors.join(' ').contains(QStringLiteral("Error: ")))
                << errors.join(' ').toStdString();
        }
    }
}

TEST(DashboardScreenTest, HomeInTheMainWindowIsTheDashboard)
{
    HomeUi ui;
    ui.addProfile(QStringLiteral("Ram Traders"));
    MainWindow window(ui.container());
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(ui.app().waitForLocation(QStringLiteral("/home")));
    // The location can change before the page is in place, so the test also waits until the
    // current page really is a dashboard.
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<DashboardScreen *>(window.currentPage()); }));
    // The page has the keyboard as soon as it shows.
    QTest::keyClick(window.focusWidget(), Qt::Key_N, Qt::ControlModifier);
    // No click came before the key, so the shortcut works only if the window gave the page the
    // focus on showing it.
    EXPECT_EQ(ui.router().current().path, QStringLiteral("/invoices/new"));
}
