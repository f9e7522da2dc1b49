/*
 * Checks the banner against real recurring templates, once with two that start now and once with
 * none. It borrows the editor fixture for its window, database and container, and opens no editor.
 * The banner learns what is due some time after it is shown, so both tests wait before they judge
 * it.
 */
#include "invoicing/invoicing_providers.h"
#include "invoicing/recurring_repository.h"
#include "invoicing/recurring_schedule.h"
#include "invoicing/ui/recurring_due_banner.h"
#include "router/router_provider.h"
#include "shared/clock.h"

#include <QPushButton>

#include "editor_ui_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

// Call it after the templates are saved, so that the banner's first reading already finds them.
RecurringDueBanner *showBanner(EditorUi &ui)
{
    auto *banner = new RecurringDueBanner(ui.container(), new QWidget, &ui.window);
    ui.window.layout()->addWidget(banner);
    banner->show();
    return banner;
}

TEST(RecurringDueBannerTest, AnnouncesWhatIsDueAndReviewOpensTheQueue)
{
    EditorUi ui;
    ui.addProfile();
    InvoiceTemplateLinesCompanion line;
    line.description = QStringLiteral("Rent");
    // One unit, in thousandths, at 10000 paise, which is 100 rupees.
    line.quantityMilli = 1000;
    line.unitPricePaise = 10000;
    line.discountPaise = 0;
    line.taxRateBps = 1800;
    line.priceIsInclusive = false;
    auto &repository = ui.container().read(recurringRepositoryProvider);
    // Two templates, so the text is checked with a count above one.
    for (const char *name : {"Rent", "Water"}) {
        await(repository.createTemplate(QString::fromLatin1(name), {}, {},
                                        RecurringFrequency::Monthly, 1, {}, nowUtcMillis(), {}, {},
                                        {line}));
    }

    RecurringDueBanner *banner = showBanner(ui);
    ASSERT_TRUE(spinUntil([&] { return banner->isMessageShown(); }));
    EXPECT_EQ(banner->message(), recurringDueBannerText(2));
    EXPECT_EQ(ui.count(QStringLiteral("SELECT COUNT(*) FROM invoices")), 0); // it raises none

    QTest::mouseClick(banner->findChild<QPushButton *>(QStringLiteral("recurringDueReview")),
                      Qt::LeftButton);
    // Checked with no wait, so the click itself must hide the message and change the route.
    EXPECT_FALSE(banner->isMessageShown());
    EXPECT_EQ(ui.container().read(routerProvider).current().path,
              QStringLiteral("/recurring/queue"));
}

TEST(RecurringDueBannerTest, SaysNothingWhenNothingIsDue)
{
    EditorUi ui;
    ui.addProfile();
    RecurringDueBanner *banner = showBanner(ui);
    auto &due = ui.container().read(recurringDueProvider);
    // Before loading ends the banner is silent anyway, so checking earlier would prove nothing.
    // Settling then gives it the chance to react to the loaded result.
    ASSERT_TRUE(spinUntil([&] { return !due.isLoading(); }));
    ui.settle();
    EXPECT_FALSE(banner->isMessageShown());
}

} // namespace
