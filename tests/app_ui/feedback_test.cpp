/*
 * Tests the shared UI helpers: width classes, error view, snack bar, dialogs and prompts, on real
 * Qt widgets with simulated keys and clicks. The dialog tests start a coroutine that waits on a
 * dialog, spin the event loop until that dialog is visible, drive it as a user would, and then
 * look at what the coroutine stored in a local of the test. Those locals are optionals or flags,
 * so "not finished yet" can be told from "finished with nothing". The order is fixed: window
 * shown, flow started, dialog found, input sent, result awaited.
 */
#include "shared/ui/app_dialog.h"
#include "shared/ui/async_views.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/responsive.h"
#include "shared/ui/snack_bar.h"
#include "shared/user_facing_error.h"
#include "support/wait.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tarsin;

TEST(ResponsiveTest, SizeClassesAndPadding)
{
    // The widths sit on both sides of each boundary: 599 and 600 around the step to Medium, 839
    // and 840 around the step to Expanded. A comparison that is off by one fails on exactly one
    // row, and the width printed with the failure tells which.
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
    // The test owns the view and deletes it by hand at the end.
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
    // The first message is shown at once and the second waits. queuedCount() counts only the
    // waiting ones, so two calls give a count of 1.
    showSnack(&window, QStringLiteral("Saved"));
    showSnack(&window, QStringLiteral("Saved again"));
    SnackBar *bar = SnackBar::of(&window);
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("Saved"));
    EXPECT_EQ(bar->queuedCount(), 1);
    // A closed-year notice does not line up behind other messages. After the two calls the later
    // notice is on screen and the queue is empty, so neither the first notice nor "Saved again" is
    // left to appear after it.
    showFyClosedSnack(&window, UserFacingError(QStringLiteral("FY 2023-24 is closed.")));
    showFyClosedSnack(&window, UserFacingError(QStringLiteral("FY 2022-23 is closed.")));
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("FY 2022-23 is closed."));
    EXPECT_EQ(bar->queuedCount(), 0);
    // The window is 800 wide, so it is a limit on the bar that keeps it at 480 or less, not a lack
    // of room.
    EXPECT_LE(bar->width(), 480);
}

TEST(FeedbackTest, DialogIsAPageOnNarrowWindowsAndABoxOnWideOnes)
{
    // The windows are declared before the dialogs, so the dialogs are destroyed first. The other
    // way round, a parent would try to delete a child that lives on the stack. Neither window is
    // shown: the size set by resize() is enough to choose the form.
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
    // The captures live in the lambda object and not in the coroutine's frame, so the lambda is
    // kept in a named local that outlives the wait. Calling a temporary lambda here would leave
    // the resumed coroutine with dangling references.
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
    // A QCoro task starts running when it is called and goes on after its Task object is dropped,
    // so the result is not kept. The test learns of the end through done.
    run();
    AppDialog *dialog = nullptr;
    // The lookup is repeated on each turn, because the dialog may not exist yet when run()
    // returns, and existing is not enough: it has to be visible before it can be clicked.
    ASSERT_TRUE(test::spinUntil([&] {
        dialog = window.findChild<AppDialog *>();
        return dialog && dialog->isVisible();
    }));
    // The click runs finishWith(42), which closes the dialog and resumes the flow, so 42 comes
    // back wrapped in the QVariant.
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("ok")), Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil([&] { return done; }));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->toInt(), 42);
}

// A dialog deleted while open, by itself or with its window, ends the flow that waits on it
// at once, with nothing, so the flow's frames and what they hold are freed.
TEST(FeedbackTest, ResponsiveDialogDeletedWhileOpenEndsItsFlowWithNothing)
{
    for (const bool withItsWindow : {true, false}) {
        SCOPED_TRACE(withItsWindow);
        auto window = std::make_unique<QWidget>();
        window->resize(1200, 800);
        window->show();
        bool done = false;
        // The answer starts out filled, so finding it empty at the end proves that the flow
        // assigned "nothing" and not merely that it never got there.
        std::optional<QVariant> answer = QVariant(1);
        auto run = [&]() -> QCoro::Task<> {
            answer = co_await showResponsiveDialog(window.get(), [](QWidget *parent) {
                auto *dialog = new AppDialog(QStringLiteral("Pick"), parent);
                dialog->addAction(QStringLiteral("OK"), ButtonVariant::Filled);
                return dialog;
            });
            done = true;
        };
        run();
        AppDialog *dialog = nullptr;
        ASSERT_TRUE(test::spinUntil([&] {
            dialog = window->findChild<AppDialog *>();
            return dialog && dialog->isVisible();
        }));
        // Resetting the window deletes the dialog as its child; the other branch deletes the
        // dialog alone and leaves the window standing.
        if (withItsWindow)
            window.reset();
        else
            delete dialog;
        // There is no spinning between the deletion and these checks: the flow must have finished
        // inside the delete itself.
        EXPECT_TRUE(done);
        EXPECT_FALSE(answer.has_value());
    }
}

namespace {

// Waits for a visible dialog with this object name under the window and returns it, or null when
// the wait runs out, so callers check the result. It goes through all matches because a hidden
// dialog of the same name may still be a child of the window.
AppDialog *shownDialog(QWidget *window, const QString &name)
{
    AppDialog *found = nullptr;
    test::spinUntil([&] {
        for (AppDialog *dialog : window->findChildren<AppDialog *>(name)) {
            if (dialog->isVisible())
                found = dialog;
        }
        return found != nullptr;
    });
    return found;
}

} // namespace

// A form like "New item": the keyboard starts in the name, Tab goes on to the price, and
// Enter in any field presses the filled action, as a page and as a box.
TEST(FeedbackTest, DialogsStartInTheirFirstFieldAndEnterPressesTheDefault)
{
    // 1200 gives the box and 500 the full page, so the same keyboard path is checked in both
    // forms.
    for (int width : {1200, 500}) {
        SCOPED_TRACE(width);
        QWidget window;
        window.resize(width, 800);
        window.show();
        // The steps below depend on keyboard focus, so the window has to be on screen before the
        // dialog opens.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The outer optional is filled when the flow ends; the inner one is empty if the dialog
        // closed without a value.
        std::optional<std::optional<QVariant>> answer;
        auto run = [&]() -> QCoro::Task<> {
            answer = co_await showResponsiveDialog(&window, [](QWidget *parent) {
                auto *dialog = new AppDialog(QStringLiteral("New item"), parent);
                dialog->setObjectName(QStringLiteral("newItem"));
                auto *form = new QWidget;
                auto *layout = new QFormLayout(form);
                auto *name = new QLineEdit(QStringLiteral("Tea"), form);
                name->setObjectName(QStringLiteral("name"));
                auto *price = new QLineEdit(form);
                price->setObjectName(QStringLiteral("price"));
                layout->addRow(QStringLiteral("Name"), name);
                layout->addRow(QStringLiteral("Sale price"), price);
                dialog->setContent(form);
                dialog->addAction(QStringLiteral("Cancel"), ButtonVariant::Plain,
                                  QStringLiteral("cancel"));
                QPushButton *save = dialog->addAction(QStringLiteral("Save"), ButtonVariant::Filled,
                                                      QStringLiteral("save"));
                // The fields are read at the moment of the click, so text typed after the dialog
                // was built is part of the answer.
                QObject::connect(save, &QPushButton::clicked, dialog, [dialog, name, price] {
                    dialog->finishWith(QStringList{name->text(), price->text()});
                });
                return dialog;
            });
        };
        run();
        AppDialog *dialog = shownDialog(&window, QStringLiteral("newItem"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->isFullPage(), width < 600);
        ASSERT_TRUE(test::spinUntil([&] { return QApplication::focusWidget(); }));
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("name"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("price"));
        // The keys go to whichever widget has the focus, not to a field looked up by name. "25"
        // therefore lands in the price only if Tab really moved there, and the answer becomes
        // "Tea", "25".
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("25"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(test::spinUntil([&] { return answer.has_value(); }));
        ASSERT_TRUE(answer->has_value());
        EXPECT_EQ((*answer)->toStringList(),
                  QStringList({QStringLiteral("Tea"), QStringLiteral("25")}));
    }
}

// A question without a field starts on its default answer; a text prompt, its old text
// selected, confirms on Enter.
TEST(FeedbackTest, PromptsTakeEnterAsTheirFilledAnswer)
{
    QWidget window;
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Stays unset until the question is answered, which keeps "no" apart from "not answered yet".
    std::optional<bool> confirmed;
    const featureUi::ConfirmPrompt question{
        QStringLiteral("Update purchase price?"), QStringLiteral("Set it to the rate you entered?"),
        QStringLiteral("Keep existing"), QStringLiteral("Update")};
    auto ask = [&]() -> QCoro::Task<> {
        confirmed = co_await featureUi::confirmPrompt(&window, question);
    };
    ask();
    ASSERT_NE(shownDialog(&window, QStringLiteral("confirmPrompt")), nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return QApplication::focusWidget(); }));
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("promptYes"));
    // Return goes to the focused button, with no mouse involved, so this also proves that a
    // focused answer can be given from the keyboard.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil([&] { return confirmed.has_value(); }));
    EXPECT_TRUE(*confirmed);

    std::optional<std::optional<QString>> typed;
    const featureUi::TextPrompt rename{QStringLiteral("Rename"), QStringLiteral("Name"),
                                       QStringLiteral("Old"), QStringLiteral("Save"), false};
    auto prompt = [&]() -> QCoro::Task<> {
        typed = co_await featureUi::textPrompt(&window, rename);
    };
    prompt();
    ASSERT_NE(shownDialog(&window, QStringLiteral("textPrompt")), nullptr);
    // The focus is awaited by name, because some other widget of the same window may hold it for a
    // moment after the first prompt closes.
    ASSERT_TRUE(test::spinUntil([&] {
        return QApplication::focusWidget() &&
               QApplication::focusWidget()->objectName() == QStringLiteral("promptField");
    }));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("new")); // over the old name
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil([&] { return typed.has_value(); }));
    // The keys sent were "new", so the capital comes from the field. Had the old text not been
    // selected, "Old" would still be part of the result.
    EXPECT_EQ(*typed, QStringLiteral("New"));
}
