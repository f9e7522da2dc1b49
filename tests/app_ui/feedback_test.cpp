#include "shared/ui/app_dialog.h"
#include "shared/ui/async_views.h"
#include "shared/ui/responsive.h"
#include "shared/ui/snack_bar.h"
#include "shared/user_facing_error.h"
#include "support/wait.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tarsin;

TEST(ResponsiveTest, SizeClassesAndPadding)
{
    struct Case
    {
        int width;
        WindowSizeClass expected;
    } cases[] = {{599, WindowSizeClass::Compact},
                 {600, WindowSizeClass::Medium},
                 {839, WindowSizeClass::Medium},
                 {840, WindowSizeClass::Expanded}};
    for (const Case &c : cases)
        EXPECT_EQ(windowSizeClassForWidth(c.width), c.expected) << c.width;
    EXPECT_EQ(pagePaddingFor(WindowSizeClass::Compact).left(), 16);
    EXPECT_EQ(pagePaddingFor(WindowSizeClass::Medium).top(), 24);
    EXPECT_EQ(countSuffix(0), QStringLiteral("  (0)"));
    EXPECT_EQ(countSuffix(3), QStringLiteral("  (3)"));
}

TEST(FeedbackTest, ErrorViewShowsTheErrorsText)
{
    QWidget *view = asyncErrorView(QStringLiteral("boom"), nullptr);
    EXPECT_EQ(view->findChild<QLabel *>(QStringLiteral("asyncErrorText"))->text(),
              QStringLiteral("Error: boom"));
    delete view;
}

TEST(FeedbackTest, SnacksQueueButClosedYearNoticesReplaceEachOther)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    showSnack(&window, QStringLiteral("Saved"));
    showSnack(&window, QStringLiteral("Saved again"));
    SnackBar *bar = SnackBar::of(&window);
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("Saved"));
    EXPECT_EQ(bar->queuedCount(), 1);
    showFyClosedSnack(&window, UserFacingError(QStringLiteral("FY 2023-24 is closed.")));
    showFyClosedSnack(&window, UserFacingError(QStringLiteral("FY 2022-23 is closed.")));
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("FY 2022-23 is closed."));
    EXPECT_EQ(bar->queuedCount(), 0);
    EXPECT_LE(bar->width(), 480);
}

TEST(FeedbackTest, DialogIsAPageOnNarrowWindowsAndABoxOnWideOnes)
{
    QWidget narrow;
    narrow.resize(500, 700);
    QWidget wide;
    wide.resize(1200, 800);
    AppDialog page(QStringLiteral("Edit"), &narrow);
    AppDialog box(QStringLiteral("Edit"), &wide);
    EXPECT_TRUE(page.isFullPage());
    EXPECT_FALSE(box.isFullPage());
    EXPECT_EQ(box.maximumWidth(), 520);
    EXPECT_EQ(box.findChild<QLabel *>(QStringLiteral("appDialogTitle"))->text(),
              QStringLiteral("Edit"));
}

TEST(FeedbackTest, ResponsiveDialogGivesTheValueItClosedWith)
{
    QWidget window;
    window.resize(1200, 800);
    window.show();
    bool done = false;
    std::optional<QVariant> answer;
    auto run = [&]() -> QCoro::Task<> {
        answer = co_await showResponsiveDialog(&window, [](QWidget *parent) {
            auto *dialog = new AppDialog(QStringLiteral("Pick"), parent);
            QPushButton *ok = dialog->addAction(QStringLiteral("OK"), ButtonVariant::Filled,
                                                QStringLiteral("ok"));
            QObject::connect(ok, &QPushButton::clicked, dialog,
                             [dialog] { dialog->finishWith(42); });
            return dialog;
        });
        done = true;
    };
    run();
    AppDialog *dialog = nullptr;
    ASSERT_TRUE(test::spinUntil([&] {
        dialog = window.findChild<AppDialog *>();
        return dialog && dialog->isVisible();
    }));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("ok")), Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil([&] { return done; }));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->toInt(), 42);
}
