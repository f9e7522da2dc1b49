/*
 * Runs the application frame end to end: onboarding, the lock screen, the shell with its sidebar
 * and top bar, the theme and the start of sync. Each test builds an AppFixture first, prepares the
 * stored state (profile, passcode, provider overrides), and only then creates the window, screen
 * or root that reads it. Input goes in as clicks and keys on widgets found by object name; results
 * are read from the router's location, widget properties, providers and the database. Much of the
 * work finishes later on the event loop, so the tests spin until a condition holds instead of
 * checking at once. What reaches beyond one test, such as the clock override and the applied
 * theme, is put back at its end.
 */
#include "app/app_providers.h"
#include "app/ui/app_root.h"
#include "app/ui/app_sidebar.h"
#include "app/ui/app_top_bar.h"
#include "app/ui/main_window.h"
#include "app/ui/onboarding_screen.h"
#include "app/ui/shell_layout.h"
#include "passcode/passcode_record.h"
#include "passcode/passcode_service.h"
#include "passcode/passcode_store.h"
#include "passcode/ui/lock_screen.h"
#include "passcode/ui/pin_dots.h"
#include "platform/secure_store.h"
#include "platform/system_color_scheme.h"
#include "safety/auto_backup.h"
#include "shared/clock.h"
#include "shared/secure_store_provider.h"
#include "shared/ui/app_theme.h"
#include "sync/sync_auth.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app_fixture.h"

using namespace tarsin;
using test::spinUntil;

namespace {

// Both the type and the object name must match, otherwise the result is null. Many callers use the
// result directly, so renaming a widget in the application breaks these tests with a crash and not
// with a readable failure.
template <class W> W *child(QWidget *root, const char *name)
{
    return root->findChild<W *>(QString::fromLatin1(name));
}

} // namespace

TEST(OnboardingTest, CreatesTheProfileAndLandsOnHome)
{
    test::AppFixture app;
    // The window is declared after the fixture so that it is destroyed first, while the container
    // it uses still exists.
    MainWindow window(app.container());
    window.show();
    // No profile was created, and that is what sends the start to onboarding.
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/onboarding")));
    auto *screen = qobject_cast<OnboardingScreen *>(window.currentPage());
    ASSERT_NE(screen, nullptr);

    // Saving the untouched form reports the missing name under its field and stays on the screen.
    auto *save = child<QPushButton>(screen, "onboardingSave");
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(child<QLabel>(screen, "onboardingNameError")->text(), QStringLiteral("Required"));

    // The field puts a capital at the start of each word while typing, and correcting the name
    // hides its error without another save.
    QTest::keyClicks(child<QLineEdit>(screen, "onboardingName"), QStringLiteral("ram traders"));
    EXPECT_EQ(child<QLineEdit>(screen, "onboardingName")->text(), QStringLiteral("Ram Traders"));
    EXPECT_FALSE(child<QLabel>(screen, "onboardingNameError")->isVisibleTo(screen)); // fixed
    // With the name in place, the next thing missing is the state. That is reported in the snack
    // bar and not under the field.
    QTest::keyClick(child<QLineEdit>(screen, "onboardingName"), Qt::Key_Return); // as the button
    auto *snack = window.findChild<QLabel *>(QStringLiteral("snackBarText"));
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->text(), QStringLiteral("Please pick your state."));

    // Registered: the state comes from the GSTIN, whatever was picked before.
    auto *state = child<QComboBox>(screen, "onboardingState");
    // 27 is picked on purpose to differ from the 33 that the GSTIN below begins with; the saved
    // state_code shows which of them won.
    state->setCurrentIndex(state->findData(QStringLiteral("27")));
    child<QCheckBox>(screen, "onboardingGstSwitch")->setChecked(true);
    // The first two digits are enough for the note to name the state, long before the number is
    // complete.
    QTest::keyClicks(child<QLineEdit>(screen, "onboardingGstin"), QStringLiteral("33"));
    EXPECT_EQ(child<QLabel>(screen, "onboardingGstinNote")->text(),
              QStringLiteral("State: Tamil Nadu (33)"));
    // With only two characters entered, the length is what the error complains about.
    QTest::mouseClick(save, Qt::LeftButton);
    auto *gstinError = child<QLabel>(screen, "onboardingGstinError");
    EXPECT_EQ(gstinError->text(),
              QStringLiteral("GSTIN must be 15 characters like 33ABCDE1234F1Z7."));
    // "33" plus these 13 characters makes the full 15, in capitals, so the length error gives way
    // to the check digit one. This happens while typing, without a new save.
    QTest::keyClicks(child<QLineEdit>(screen, "onboardingGstin"), QStringLiteral("abcde1234f1z8"));
    EXPECT_EQ(gstinError->text(),
              QStringLiteral("This GSTIN's check digit is wrong \u2014 re-check the number."));
    // Replacing the final 8 by 7 gives 33ABCDE1234F1Z7, whose check digit is right, and the error
    // goes.
    QTest::keyClick(child<QLineEdit>(screen, "onboardingGstin"), Qt::Key_Backspace);
    QTest::keyClicks(child<QLineEdit>(screen, "onboardingGstin"), QStringLiteral("7"));
    EXPECT_FALSE(gstinError->isVisibleTo(screen));
    auto *phone = child<QLineEdit>(screen, "onboardingPhone");
    // Dropping the x leaves 987654321099, twelve digits, of which the first ten are kept.
    QTest::keyClicks(phone, QStringLiteral("98x7654321099"));
    EXPECT_EQ(phone->text(), QStringLiteral("9876543210")); // digits only, ten at most

    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home")));
    // The row is read from the database itself, so the test checks what was saved and not what the
    // form shows.
    const auto profile = app.database().run([](Connection &c) {
        return c.queryOne(QStringLiteral("SELECT name, gstin, gst_enabled, state_code, "
                                         "invoice_prefix, invoice_print_format, phone "
                                         "FROM company_profile"));
    });
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->text("name"), QStringLiteral("Ram Traders"));
    EXPECT_EQ(profile->text("gstin"), QStringLiteral("33ABCDE1234F1Z7"));
    EXPECT_EQ(profile->intValue("gst_enabled"), 1);
    EXPECT_EQ(profile->text("state_code"), QStringLiteral("33"));
    // The prefix and the print format were never entered; these are the values a new profile
    // starts with.
    EXPECT_EQ(profile->text("invoice_prefix"), QStringLiteral("INV"));
    EXPECT_EQ(profile->text("invoice_print_format"), QStringLiteral("THERMAL_80"));
    EXPECT_EQ(profile->text("phone"), QStringLiteral("9876543210"));
    EXPECT_NE(window.shell(), nullptr);
}

namespace {

// Saves a passcode as if it had been set earlier, so it has to run before a window or controller
// reads the store. The record keeps the salt and the iteration count beside the hash, since both
// are needed to repeat it; ten iterations keep the tests quick. Without the length the lock screen
// cannot know how many digits to expect.
void storePasscode(const QString &pin, bool withLength = true)
{
    PasscodeService service;
    PasscodeRecord record;
    record.salt = service.newSalt();
    record.iterations = 10;
    record.hash = service.hashPasscode(pin, record.salt, record.iterations);
    if (withLength)
        record.length = int(pin.size());
    PasscodeStore().save(record);
}

// Clicks the on-screen keys one by one, including digits beyond the passcode's length. A failed
// ASSERT leaves only this helper: the test that called it carries on.
void typePin(QWidget *screen, const QString &pin)
{
    for (QChar digit : pin) {
        auto *key = screen->findChild<QPushButton *>(QStringLiteral("keypadKey") + digit);
        ASSERT_NE(key, nullptr);
        QTest::mouseClick(key, Qt::LeftButton);
    }
}

} // namespace

TEST(LockScreenTest, RightPasscodeUnlocksToHome)
{
    test::AppFixture app;
    storePasscode(QStringLiteral("2468"));
    app.createProfile();
    MainWindow window(app.container());
    window.show();
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/lock")));
    auto *lock = qobject_cast<LockScreen *>(window.currentPage());
    ASSERT_NE(lock, nullptr);
    // The layout has to settle before the key's position is taken, or the later comparison would
    // measure the first layout and not the effect of the message.
    QCoreApplication::processEvents();
    auto *one = lock->findChild<QPushButton *>(QStringLiteral("keypadKey1"));
    const QPoint keypadAt = one->mapTo(lock, QPoint(0, 0));
    // The stored length is four, so the fourth digit submits by itself and no confirm key is
    // pressed.
    typePin(lock, QStringLiteral("1111"));
    ASSERT_TRUE(spinUntil([&] { return !lock->isBusy(); }));
    EXPECT_EQ(lock->errorText(), QStringLiteral("Incorrect passcode"));
    // The message takes a line kept for it: the keypad stays under the finger.
    QCoreApplication::processEvents();
    EXPECT_EQ(one->mapTo(lock, QPoint(0, 0)), keypadAt);
    // The keyboard's digits type too; Backspace takes one back.
    QTest::keyClicks(lock, QStringLiteral("2461"));
    ASSERT_TRUE(spinUntil([&] { return !lock->isBusy(); }));
    EXPECT_EQ(lock->errorText(), QStringLiteral("Incorrect passcode"));
    // 246 less one digit is 24, hence the count of 2. The 6 and the 8 that follow complete 2468,
    // and the fourth digit submits it.
    QTest::keyClicks(lock, QStringLiteral("246"));
    QTest::keyClick(lock, Qt::Key_Backspace);
    EXPECT_EQ(lock->typedCount(), 2);
    // The modifier makes this a digit from the numeric keypad, which has to count like one from
    // the top row.
    QTest::keyClick(lock, Qt::Key_6, Qt::KeypadModifier);
    QTest::keyClicks(lock, QStringLiteral("8"));
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home")));
}

TEST(LockScreenTest, RepeatedMissesBackOffAndTheKeypadWaits)
{
    test::AppFixture app;
    // The override holds a reference to this local, so it must be cleared before the test returns.
    // The time moves only when the test adds to it.
    std::int64_t now = 1'700'000'000'000;
    setClockOverride([&now] { return now; });
    storePasscode(QStringLiteral("2468"));
    auto &controller = app.container().read(passcodeControllerProvider);
    LockScreen lock(controller, 200);
    lock.show();
    // The first four misses give the plain message; the fifth, below, is the one that locks.
    for (int miss = 1; miss <= 4; ++miss) {
        typePin(&lock, QStringLiteral("0000"));
        ASSERT_TRUE(spinUntil([&] { return !lock.isBusy(); }));
        EXPECT_EQ(lock.errorText(), QStringLiteral("Incorrect passcode"));
    }
    typePin(&lock, QStringLiteral("0000"));
    ASSERT_TRUE(spinUntil([&] { return !lock.isBusy(); }));
    EXPECT_EQ(lock.errorText(), QStringLiteral("Too many attempts. Try again in 30 seconds."));
    EXPECT_TRUE(lock.isLockedOut());
    // While locked out, a digit is dropped and not kept for later.
    typePin(&lock, QStringLiteral("2"));
    EXPECT_EQ(lock.typedCount(), 0);

    // The screen's own timer ends its wait; the count stays, so the next miss locks again.
    ASSERT_TRUE(spinUntil([&] { return !lock.isLockedOut(); }));
    // The screen's wait has ended by its timer, but the overridden clock has not moved. It is put
    // forward by 30000 ms, the 30 seconds named in the message, so that the next try is judged as
    // a later one.
    now += 30000;
    typePin(&lock, QStringLiteral("1357"));
    EXPECT_EQ(lock.errorText(), QStringLiteral("Too many attempts. Try again in 30 seconds."));
    EXPECT_TRUE(lock.isLockedOut());
    // Four plain misses, the fifth that locked and this one make six: a lockout that has passed
    // does not reset the count.
    EXPECT_EQ(controller.current().failedAttempts, 6);

    ASSERT_TRUE(spinUntil([&] { return !lock.isLockedOut(); }));
    now += 30000;
    typePin(&lock, QStringLiteral("2468"));
    ASSERT_TRUE(spinUntil([&] { return !controller.current().isLocked; }));
    // Only the right passcode brings the count back to zero.
    EXPECT_EQ(controller.current().failedAttempts, 0);
    setClockOverride({});
}

TEST(LockScreenTest, UnknownLengthShowsSixDotsAndEachTryCountsOnce)
{
    test::AppFixture app;
    // Leaves the length out of the record, so the screen cannot submit after the fourth digit and
    // needs the confirm key.
    storePasscode(QStringLiteral("2468"), false);
    auto &controller = app.container().read(passcodeControllerProvider);
    LockScreen lock(controller, 200);
    lock.show();
    auto *dots = lock.findChild<PinDots *>();
    auto *ok = child<QPushButton>(&lock, "keypadConfirm");
    auto *backspace = child<QToolButton>(&lock, "keypadBackspace");
    ASSERT_TRUE(dots && ok && backspace);
    EXPECT_EQ(dots->count(), 6);
    EXPECT_FALSE(backspace->isEnabled());

    // Three digits cannot be confirmed; four and five can; six submit by themselves.
    typePin(&lock, QStringLiteral("135"));
    EXPECT_TRUE(backspace->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(lock.typedCount(), 3);
    EXPECT_EQ(controller.current().failedAttempts, 0);
    // 135 and 79 make the five digits 13579, which the confirm key now accepts and counts as one
    // miss.
    typePin(&lock, QStringLiteral("79"));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(lock.errorText(), QStringLiteral("Incorrect passcode"));
    EXPECT_EQ(controller.current().failedAttempts, 1);
    // The first six ones submit themselves as the second miss; the 9 is then the only digit of the
    // next try.
    typePin(&lock, QStringLiteral("1111119"));
    EXPECT_EQ(controller.current().failedAttempts, 2);
    EXPECT_EQ(lock.typedCount(), 1); // the seventh digit began a new try
    QTest::mouseClick(backspace, Qt::LeftButton);
    EXPECT_EQ(lock.typedCount(), 0);

    typePin(&lock, QStringLiteral("2468"));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(controller.current().isLocked);
    // The record was saved without a length, so a successful unlock must have written it back.
    EXPECT_EQ(PasscodeStore().load()->length, 4); // the next start shows four dots
}

TEST(ShellTest, SidebarFollowsTheLocationAndCollapses)
{
    test::AppFixture app;
    // The spaces in front are there for the avatar check further down: the letter and the tooltip
    // must come from the trimmed name.
    app.createProfile(QStringLiteral("  ram traders"));
    MainWindow window(app.container());
    window.resize(1366, 768); // wide enough for the expanded sidebar
    window.show();
    ASSERT_TRUE(spinUntil([&] { return window.shell() != nullptr; }));
    ShellLayout *shell = window.shell();
    auto *items = child<QPushButton>(shell, "nav-items");
    ASSERT_NE(items, nullptr);
    QTest::mouseClick(items, Qt::LeftButton);
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/items")));
    EXPECT_TRUE(items->property("selected").toBool());
    EXPECT_FALSE(child<QPushButton>(shell, "nav-home")->property("selected").toBool());
    EXPECT_EQ(child<QLabel>(shell, "topBarTitle")->text(), QStringLiteral("Items"));

    // The query part of the location must not stop its entry from being selected.
    app.router().go(QStringLiteral("/settings?category=business"));
    EXPECT_TRUE(child<QPushButton>(shell, "nav-settings")->property("selected").toBool());
    // The recycle bin has no sidebar entry, so none may stay selected from the page before. The
    // "nav" property tells the sidebar's entries from the other buttons of the shell.
    app.router().go(QStringLiteral("/recycle-bin"));
    for (QPushButton *b : shell->findChildren<QPushButton *>()) {
        if (b->property("nav").toBool()) {
            EXPECT_FALSE(b->property("selected").toBool()) << b->objectName().toStdString();
        }
    }
    // The top bar names the page it shows.
    app.router().go(QStringLiteral("/purchases"));
    EXPECT_EQ(child<QLabel>(shell, "topBarTitle")->text(), QStringLiteral("Purchases"));
    app.router().go(QStringLiteral("/documents/delivery_challan"));
    EXPECT_EQ(child<QLabel>(shell->currentPage(), "listTitle")->text(),
              QStringLiteral("Delivery Challans"));
    app.router().go(QStringLiteral("/cheques"));
    EXPECT_EQ(shell->currentPage()->objectName(), QStringLiteral("chequeRegisterScreen"));
    // The main layout carries the due-invoice banner and the update notifier.
    EXPECT_NE(child<QWidget>(&window, "recurringDueBanner"), nullptr);
    EXPECT_NE(child<QWidget>(shell, "updateNotifier"), nullptr);

    auto *avatar = child<QToolButton>(shell, "businessAvatar");
    // The profile reaches the top bar some time after the shell appears, so the letter is awaited.
    ASSERT_TRUE(spinUntil([&] { return avatar->text() == QStringLiteral("R"); }));
    EXPECT_EQ(avatar->toolTip(), QStringLiteral("ram traders"));
    EXPECT_EQ(AppTopBar::avatarLetter(QString()), QStringLiteral("?"));

    auto *collapse = child<QToolButton>(shell, "sidebarCollapseToggle");
    EXPECT_EQ(collapse->toolTip(), QStringLiteral("Collapse sidebar"));
    QTest::mouseClick(collapse, Qt::LeftButton);
    // The width is awaited because it need not change within the click.
    ASSERT_TRUE(
        spinUntil([&] { return shell->sidebar()->width() == AppSidebar::kCollapsedWidth; }));
    EXPECT_EQ(collapse->toolTip(), QStringLiteral("Expand sidebar"));
    // Collapsed, an entry has no text, and its tooltip takes over the name.
    EXPECT_EQ(items->toolTip(), QStringLiteral("Items"));
    EXPECT_TRUE(items->text().isEmpty());

    // Pushing a full-screen page and closing it returns to the same shell page.
    QWidget *page = shell->currentPage();
    app.router().push(QStringLiteral("/invoices/new"));
    EXPECT_NE(window.currentPage(), page);
    app.router().pop();
    EXPECT_EQ(shell->currentPage(), page);
}

// A narrow window shows the sidebar collapsed whatever the user chose, so that a list's
// figures keep their room; its toggle, reached with Tab, opens it there until the window widens,
// and a wide window goes back to the user's own choice. Narrower still, the sidebar hides behind
// the top bar's menu button, which shows it until an entry is chosen.
TEST(ShellTest, ANarrowWindowGivesTheSidebarsRoomToThePage)
{
    test::AppFixture app;
    app.createProfile(QStringLiteral("Ram Traders"));
    MainWindow window(app.container());
    window.resize(1366, 768);
    window.show();
    ASSERT_TRUE(spinUntil([&] { return window.shell() != nullptr; }));
    QApplication::setActiveWindow(&window);
    ShellLayout *shell = window.shell();
    AppSidebar *sidebar = shell->sidebar();
    auto *toggle = child<QToolButton>(shell, "sidebarCollapseToggle");
    QToolButton *menu = shell->topBar()->menuToggle();
    // Waits for a visible sidebar of this exact width and gives false if it does not come in time.
    // A hidden sidebar fails even when its width would match.
    const auto widthIs = [&](int width) {
        return spinUntil([&] { return sidebar->isVisible() && sidebar->width() == width; });
    };
    EXPECT_TRUE(widthIs(AppSidebar::kExpandedWidth));
    EXPECT_FALSE(menu->isVisible());

    window.resize(1000, 700);
    EXPECT_TRUE(widthIs(AppSidebar::kCollapsedWidth));
    EXPECT_TRUE(sidebar->isCollapsed());
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Expand sidebar"));
    EXPECT_EQ(child<QPushButton>(shell, "nav-items")->accessibleName(), QStringLiteral("Items"));
    // The keyboard reaches the toggle.
    shell->setFocus();
    bool reached = false;
    // The bound of 200 ends the search if Tab only circles among other widgets, and losing the
    // focus ends it as well; the assertion after the loop then fails.
    for (int tab = 0; tab < 200 && !reached && QApplication::focusWidget(); ++tab) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached = QApplication::focusWidget() == toggle;
    }
    ASSERT_TRUE(reached);
    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_TRUE(widthIs(AppSidebar::kExpandedWidth));
    // Opening the sidebar in a narrow window is temporary and must not be stored as the user's
    // choice. The toggle was never used while wide, so nothing or false is expected here.
    EXPECT_FALSE(app.container().read(sidebarCollapsedProvider).value().value_or(false));
    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_TRUE(widthIs(AppSidebar::kCollapsedWidth));

    // Wide again: the user's choice (expanded) holds; collapsed there, it stays so when narrow
    // and opens from the toggle.
    window.resize(1366, 768);
    EXPECT_TRUE(widthIs(AppSidebar::kExpandedWidth));
    // The same toggle in a wide window does store the choice, as the provider shows two lines on.
    toggle->click();
    EXPECT_TRUE(widthIs(AppSidebar::kCollapsedWidth));
    EXPECT_TRUE(app.container().read(sidebarCollapsedProvider).value().value_or(false));
    window.resize(1000, 700);
    EXPECT_TRUE(widthIs(AppSidebar::kCollapsedWidth));
    toggle->click();
    EXPECT_TRUE(widthIs(AppSidebar::kExpandedWidth));

    // At 800 px the menu button stands for the sidebar: the keyboard goes to the shown page's
    // entry, and choosing an entry hides the sidebar again.
    window.resize(1366, 768);
    window.resize(800, 600);
    ASSERT_TRUE(spinUntil([&] { return menu->isVisible() && !sidebar->isVisible(); }));
    EXPECT_EQ(menu->accessibleName(), QStringLiteral("Show menu"));
    menu->setFocus();
    // Space opens the sidebar and moves the focus into it. The location is still /home, so
    // nav-home gets the focus and not simply the first entry.
    QTest::keyClick(menu, Qt::Key_Space);
    EXPECT_TRUE(widthIs(AppSidebar::kCollapsedWidth));
    EXPECT_EQ(menu->accessibleName(), QStringLiteral("Hide menu"));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("nav-home"));
    QTest::keyClick(child<QPushButton>(shell, "nav-items"), Qt::Key_Space);
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/items")));
    EXPECT_TRUE(spinUntil([&] { return !sidebar->isVisible(); }));
    window.resize(1366, 768);
    // The last choice made while wide was collapsed, yet the sidebar comes back expanded: the
    // steps at narrow widths since then have replaced that choice.
    EXPECT_TRUE(widthIs(AppSidebar::kExpandedWidth));
    EXPECT_FALSE(menu->isVisible());
}

TEST(ShellTest, CtrlNOnTheDashboardAndBillListsOpensANewBill)
{
    test::AppFixture app;
    app.createProfile(QStringLiteral("Ram Traders"));
    MainWindow window(app.container());
    window.show();
    ASSERT_TRUE(spinUntil([&] { return window.shell() != nullptr; }));
    QApplication::setActiveWindow(&window);
    // Sends the keys to the focused widget, as a real keyboard would, or to the window if nothing
    // has the focus. Which page answers Ctrl+N then depends on where the focus is.
    const auto pressCtrlN = [&] {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(target, Qt::Key_N, Qt::ControlModifier);
    };
    // Pairs a page with the editor that Ctrl+N has to open from it. The dashboard has no list of
    // its own and opens a new invoice.
    const struct
    {
        const char *from;
        const char *to;
    } cases[] = {{"/home", "/invoices/new"},
                 {"/invoices", "/invoices/new"},
                 {"/purchases", "/purchases/new"},
                 {"/documents/estimate", "/documents/estimate/new"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from);
        app.router().go(QString::fromLatin1(c.from));
        // The editor of the row before covered the shell, so the shell must be visible again
        // before the keys are sent.
        ASSERT_TRUE(spinUntil([&] { return window.shell()->isVisible(); }));
        pressCtrlN();
        ASSERT_TRUE(app.waitForLocation(QString::fromLatin1(c.to)));
    }
    // With the keyboard in the sidebar, Ctrl+N still makes a new entry of the list shown.
    app.router().go(QStringLiteral("/invoices"));
    ASSERT_TRUE(spinUntil([&] { return window.shell()->isVisible(); }));
    auto *sidebarItem =
        window.findChild<QWidget *>(QStringLiteral("appSidebar"))->findChild<QPushButton *>();
    ASSERT_NE(sidebarItem, nullptr);
    sidebarItem->setFocus();
    ASSERT_TRUE(spinUntil([&] { return sidebarItem->hasFocus(); }));
    pressCtrlN();
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/invoices/new")));
    // Above the list the editor has the keyboard: the hidden list's Ctrl+N stays quiet.
    pressCtrlN();
    // Here nothing should happen, so there is no condition to spin on; the pause gives a wrong
    // second editor time to open.
    QTest::qWait(50);
    // The list and one editor make two entries; a second Ctrl+N that took effect would make three.
    EXPECT_EQ(app.router().stack().size(), 2);
}

TEST(ShellTest, ThemeToggleFromSystemGivesDarkThenLight)
{
    test::AppFixture app;
    // The override has to be in place before AppRoot is built, as the root reads the start mode.
    app.container().addOverride(themeModeStartOverride(ThemeMode::System));
    app.createProfile();
    SystemColorScheme system;
    // Fixes the system's colours, so the result does not depend on the machine that runs the test.
    system.setDarkForTest(false);
    AppRoot root(app.container(), system);
    EXPECT_FALSE(root.isDark());
    system.setDarkForTest(true);
    EXPECT_TRUE(root.isDark()); // "system" follows the operating system at once
    // Back to a light system, so the first toggle has something to change: it must leave "system"
    // for dark, not for the light look already shown.
    system.setDarkForTest(false);
    root.window().show();
    ASSERT_TRUE(spinUntil([&] { return root.window().shell() != nullptr; }));
    auto *toggle = child<QToolButton>(root.window().shell(), "sidebarThemeToggle");
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Dark mode"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(root.isDark());
    EXPECT_EQ(app.container().read(themeModeControllerProvider).themeMode(), ThemeMode::Dark);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Light mode"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(root.isDark());
    // Lets the backup work finish before the root that hosts it is destroyed.
    EXPECT_TRUE(spinUntil([&] { return !root.backupHost().isWorking(); }));
    // applyTheme() is static and its effect outlasts this root, so the light theme is put back for
    // the tests that follow.
    AppRoot::applyTheme(lightAppTheme());
}

namespace {

// Reading the secure store loads the keyring's libraries and asks D-Bus; the first frame must
// not wait for it, and the resume must still run once the window is up.
TEST(ShellTest, SyncResumeReadsTheSecureStoreOnlyAfterTheFirstFrame)
{
    test::AppFixture app;
    // An in-memory store stands in for the keyring, so the test needs none. The factory runs when
    // the provider is first read, which makes its existence the sign that the store was touched.
    app.container().addOverride(secureStoreProvider.overrideWith(
        [](ProviderContainer &) { return std::make_unique<InMemorySecureStore>(); }));
    app.createProfile();
    SystemColorScheme system;
    AppRoot root(app.container(), system);
    bool painted = false;
    // The check runs inside the signal, at the moment of the first frame. Made after a spin, it
    // could come too late and find the store already read. exists() asks without creating the
    // provider, which read() would do.
    QObject::connect(&root.window(), &MainWindow::firstFramePainted, &root, [&] {
        painted = true;
        EXPECT_FALSE(app.container().exists(syncSessionStoreProvider));
    });
    // Gives the event loop time before the window is shown. A resume that was merely posted or put
    // on a short timer would run here and fail the check below.
    QTest::qWait(20);
    EXPECT_FALSE(app.container().exists(syncSessionStoreProvider));
    root.window().show();
    ASSERT_TRUE(spinUntil([&] { return painted; }));
    // The other half of the rule: once the frame is painted the resume must really happen, not
    // just be put off.
    EXPECT_TRUE(spinUntil([&] { return app.container().exists(syncSessionStoreProvider); }));
    EXPECT_TRUE(spinUntil([&] { return !root.backupHost().isWorking(); }));
    AppRoot::applyTheme(lightAppTheme());
}

} // namespace
