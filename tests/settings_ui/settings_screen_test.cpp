/*
 * Drives the settings screen and its sections as real widgets, with clicks, key presses and
 * resizes, and checks what the user ends up seeing. Some tests put the widget straight on the
 * fixture's window; others go through a MainWindow and its router, so that routes, the page stack
 * and overlays take part. Layout switches and data loads may finish in the event loop, so late
 * results are polled with spinUntil before anything depends on them. Titles, keys and texts are
 * compared exactly and in order, so renaming or moving a section means changing the lists here
 * too.
 */
#include "app/ui/command_palette_dialog.h"
#include "app/ui/main_window.h"
#include "app/ui/shell_layout.h"
#include "app/update_check_providers.h"
#include "database/app_database_provider.h"
#include "settings/settings_categories.h"
#include "settings/settings_providers.h"
#include "settings/ui/keyboard_shortcuts_page.h"
#include "settings/ui/settings_about_section.h"
#include "settings/ui/settings_link_sections.h"
#include "settings/ui/settings_profile_page.h"
#include "settings/ui/settings_screen.h"
#include "settings/ui/settings_side_list_item.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/settings_section_card.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "settings_fixture.h"

using namespace tarsin;
using test::child;
using test::spinUntil;

namespace {

// The title of every section card on a page, top to bottom.
QStringList sectionTitles(QWidget *page)
{
    QStringList titles;
    // findChildren follows the object tree, not the geometry, so the result is top to bottom only
    // while cards are added to their parent in the order they are laid out. Hidden cards are
    // counted as well.
    for (auto *card : page->findChildren<SettingsSectionCard *>())
        titles.append(card->title());
    return titles;
}

} // namespace

// Builds a new screen for each pair of width and category, twelve in all, on one shared fixture
// and profile.
TEST(SettingsScreenTest, EveryCategoryOpensInWideAndCompactWindows)
{
    test::SettingsFixture app;
    app.createProfile();
    const struct
    {
        // Also the tail of the navigation item's object name, as in settingsNav_money.
        const char *key;
        // The exact card titles in order; an extra card on the page fails the test just as a
        // missing one does.
        QStringList sections;
    } expected[] = {
        {"business", {"Business profile", "Invoice numbering", "Financial years"}},
        {"invoices",
         {"Invoice printing", "Invoice style", "Invoice print options", "UPI QR / payment"}},
        {"money", {"Cash & Bank", "Storage locations"}},
        {"data", {"Backup & restore", "Back up to Google Drive", "Recycle bin"}},
        {"security", {"Passcode lock", "Cloud sync"}},
        {"general", {"Appearance", "Keyboard & search", "About"}},
    };
    // The two widths lie far to either side of the layout switch. The 600 in the checks below only
    // tells them apart and is not the switching point: PagesFitTheWindowFromWideToCompact expects
    // the compact layout at 700 too.
    for (int width : {1200, 480}) {
        for (const auto &e : expected) {
            SCOPED_TRACE(std::to_string(width) + " " + e.key);
            app.window.resize(width, 800);
            // The window is the parent, so it still frees the screen when a failed ASSERT leaves
            // the test before the delete below.
            auto *screen =
                new SettingsScreen(app.container(), QString::fromLatin1(e.key), &app.window);
            // No layout manages the screen here, and a child widget does not follow its parent's
            // size by itself, so it is resized by hand.
            screen->resize(app.window.size());
            app.window.show();
            screen->show();
            EXPECT_EQ(screen->isCompact(), width < 600);
            // A key given to the constructor opens its page in the compact layout as well, not the
            // category list.
            EXPECT_EQ(screen->shownPageKey(), QString::fromLatin1(e.key));
            QWidget *page = screen->pageFor(QString::fromLatin1(e.key));
            ASSERT_NE(page, nullptr);
            // Only the profile page has to be waited for. For any other page the cast gives null
            // and the condition holds at once.
            ASSERT_TRUE(spinUntil([&] {
                auto *profilePage = qobject_cast<SettingsProfilePage *>(page);
                return !profilePage || profilePage->hasSections();
            }));
            EXPECT_TRUE(page->isVisible());
            EXPECT_EQ(sectionTitles(page), e.sections);
            // Each layout marks the open category in its own way: compact by a title above the
            // page, wide by the selected item in the side list.
            if (width < 600)
                EXPECT_EQ(child<QLabel>(screen, QStringLiteral("settingsCompactTitle"))->text(),
                          settingsCategoryByKey(QString::fromLatin1(e.key))->title);
            else
                EXPECT_TRUE(child<SideListItem>(screen, QStringLiteral("settingsNav_") +
                                                            QString::fromLatin1(e.key))
                                ->isSelected());
            // Removed before the next round so that two screens never share the window.
            delete screen;
        }
    }
}

// Takes one screen through wide, compact, wide and compact again. Each step starts from the state
// the previous one left, so the order matters.
TEST(SettingsScreenTest, UnknownKeysResizingAndBack)
{
    test::SettingsFixture app;
    app.createProfile();
    app.window.resize(1200, 800);
    // Declared after the fixture, so it is destroyed first. The other way round, the parent window
    // would try to delete an object that lives on the stack.
    SettingsScreen screen(app.container(), QStringLiteral("nope"), &app.window);
    app.window.show();
    screen.resize(app.window.size());
    screen.show();
    // Wide: the first category; compact: the list.
    EXPECT_EQ(screen.shownPageKey(), QStringLiteral("business"));
    app.window.resize(480, 800);
    screen.resize(app.window.size());
    // Polled because the layout need not have switched by the time resize returns.
    ASSERT_TRUE(spinUntil([&] { return screen.isCompact(); }));
    // No value means that the category list is showing. The fallback to the first category belongs
    // to the wide layout, which needs some page beside its list.
    EXPECT_EQ(screen.shownPageKey(), std::nullopt);
    EXPECT_TRUE(child<QWidget>(&screen, QStringLiteral("settingsCompactList"))->isVisible());
    app.window.resize(1200, 800);
    screen.resize(app.window.size());
    ASSERT_TRUE(spinUntil([&] { return !screen.isCompact(); }));
    EXPECT_EQ(screen.shownPageKey(), QStringLiteral("business"));

    // Compact with a category open: back returns to the list instead of leaving.
    app.window.resize(480, 800);
    screen.resize(app.window.size());
    QTest::mouseClick(child<QPushButton>(&screen, QStringLiteral("settingsCategoryRow_invoices")),
                      Qt::LeftButton);
    EXPECT_EQ(screen.shownPageKey(), QStringLiteral("invoices"));
    // Sent straight to the screen, so the result does not depend on which widget has the focus.
    // Being accepted shows that the screen used the key and did not pass it on to its parent.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&screen, &escape);
    EXPECT_TRUE(escape.isAccepted());
    EXPECT_EQ(screen.shownPageKey(), std::nullopt);
    EXPECT_FALSE(screen.handleBack()); // at the list, back leaves as usual
    QTest::mouseClick(child<QPushButton>(&screen, QStringLiteral("settingsCategoryRow_data")),
                      Qt::LeftButton);
    // The button must lead to the same place as Escape did above.
    QTest::mouseClick(child<QToolButton>(&screen, QStringLiteral("settingsBackButton")),
                      Qt::LeftButton);
    EXPECT_EQ(screen.shownPageKey(), std::nullopt);

    // A later route key: a known one is followed, an unknown one ignored.
    screen.followRoute(QStringLiteral("security"));
    // The window is still 480 px wide, so the route key has to open the page from the list.
    EXPECT_EQ(screen.shownPageKey(), QStringLiteral("security"));
    screen.followRoute(QStringLiteral("nope"));
    EXPECT_EQ(screen.shownPageKey(), QStringLiteral("security"));
}

// Needs a MainWindow of its own, because the pages that the router opens appear there.
TEST(SettingsScreenTest, TheRouteQueryOpensTheCategory)
{
    test::SettingsFixture app;
    app.createProfile();
    MainWindow window(app.container());
    window.show();
    // Lets the start route settle before another one is requested.
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home")));
    app.router().go(QStringLiteral("/settings?category=invoices"));
    // The cast gives null while another page is current, so this waits for the settings page to
    // take over.
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<SettingsScreen *>(window.currentPage()); }));
    auto *screen = qobject_cast<SettingsScreen *>(window.currentPage());
    EXPECT_EQ(screen->shownPageKey(), QStringLiteral("invoices"));

    // The link sections lead to their routes and pages; back returns to the settings.
    screen->selectCategory(QStringLiteral("data"));
    QTest::mouseClick(child<QPushButton>(screen, QStringLiteral("openRecycleBinButton")),
                      Qt::LeftButton);
    EXPECT_EQ(app.router().current().path, QStringLiteral("/recycle-bin"));
    ASSERT_TRUE(app.router().pop());
    // The same object must come back, not a rebuilt page: the pointer is used again below.
    EXPECT_EQ(window.currentPage(), screen);

    screen->selectCategory(QStringLiteral("general"));
    bool paletteAsked = false;
    QObject::connect(window.shell(), &ShellLayout::commandPaletteRequested, screen,
                     [&] { paletteAsked = true; });
    auto *palette = child<QPushButton>(screen, QStringLiteral("openPaletteButton"));
    EXPECT_EQ(palette->text(), QStringLiteral("Open Anything\u2026 (Ctrl+K)"));
    QTest::mouseClick(palette, Qt::LeftButton);
    EXPECT_TRUE(paletteAsked);
    auto *opened = window.findChild<CommandPaletteDialog *>();
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isVisible());
    // Closing may delete the dialog or only hide it. The guarded pointer turns null in the first
    // case, so the check accepts both without touching freed memory.
    QPointer<CommandPaletteDialog> shownPalette(opened);
    QTest::keyClick(opened->queryField(), Qt::Key_Escape);
    EXPECT_TRUE(spinUntil([&] { return !shownPalette || !shownPalette->isVisible(); }));

    QTest::mouseClick(child<QPushButton>(screen, QStringLiteral("viewShortcutsButton")),
                      Qt::LeftButton);
    auto *shortcuts = window.findChild<KeyboardShortcutsPage *>();
    ASSERT_NE(shortcuts, nullptr);
    EXPECT_TRUE(shortcuts->isVisible());
    // The page covers the whole window, sidebar included.
    EXPECT_EQ(shortcuts->geometry(), window.rect());
    QStringList groups = sectionTitles(shortcuts);
    // Only keys that work are listed: Ctrl+N only where it is bound.
    EXPECT_EQ(groups,
              (QStringList{"Anywhere (desktop)", "List screens", "Bill editor", "Dialogs"}));
    QStringList keys;
    for (auto *cap : shortcuts->findChildren<QLabel *>(QStringLiteral("shortcutKeys")))
        keys.append(cap->text());
    EXPECT_EQ(keys, (QStringList{"Ctrl+K", "Ctrl+N", "F2", "F4", "F5", "F6", "Insert", "Ctrl+S",
                                 "Ctrl+Enter", "Ctrl+P", "Esc", "Enter"}));
    // Index 1 is the second row, which is Ctrl+N in the key list above.
    EXPECT_EQ(
        shortcuts->findChildren<QLabel *>(QStringLiteral("shortcutDescription")).at(1)->text(),
        QStringLiteral("New entry on the current list \u2014 Dashboard, Invoices, "
                       "Purchases, Estimates and other documents, Items, Parties, "
                       "Expenses / Other Income, Recurring"));
    QPointer<KeyboardShortcutsPage> alive(shortcuts);
    QTest::mouseClick(child<QToolButton>(shortcuts, QStringLiteral("shortcutsBack")),
                      Qt::LeftButton);
    EXPECT_TRUE(alive.isNull() || !alive->isVisible());
    // The shortcuts page lay over the window without replacing the current page, so closing it
    // uncovers the same screen.
    EXPECT_EQ(window.currentPage(), screen);
}

// In the main window, with the sidebar as the width leaves it (hidden below 900 px): the
// business page never cuts off its save button, from the widest window down to one narrow
// enough for the compact layout, which the window can reach; and the window opens small enough
// for a 1366 x 768 screen.
TEST(SettingsScreenTest, PagesFitTheWindowFromWideToCompact)
{
    test::SettingsFixture app;
    app.createProfile();
    MainWindow window(app.container());
    // Read before show and any resize, so these are the sizes the window picks for itself. The
    // height limit works out at 688.
    EXPECT_LE(window.width(), 1366);
    EXPECT_LE(window.height(), 768 - 48 - 32); // a taskbar and a title bar
    window.show();
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home")));
    app.router().go(QStringLiteral("/settings?category=business"));
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<SettingsScreen *>(window.currentPage()); }));
    auto *screen = qobject_cast<SettingsScreen *>(window.currentPage());
    QPushButton *save = nullptr;
    // The lambda stores the button as well as testing for it. The button appears only once the
    // page has built its sections, and the pointer is then used for every width.
    ASSERT_TRUE(spinUntil(
        [&] { return (save = child<QPushButton>(screen, QStringLiteral("businessSave"))); }));
    auto *scroll = child<QScrollArea>(screen, QStringLiteral("settingsPageScroll"));
    const struct Case
    {
        int width;
        std::optional<bool> compact; // none: either layout may fit
        bool fits;                   // else the narrowest pages may scroll sideways
    } cases[] = {{1366, false, true},       {1200, false, true}, {950, std::nullopt, true},
                 {800, std::nullopt, true}, {700, true, true},   {600, true, false},
                 {599, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        window.resize(c.width, 600);
        // Also fails if the window refuses to become this narrow, because its width would then
        // never equal c.width.
        ASSERT_TRUE(spinUntil([&] { return window.width() == c.width && save->isVisible(); }));
        // Handles layout work still queued after the resize, so that the positions below are
        // final.
        QCoreApplication::processEvents();
        if (c.compact) {
            EXPECT_EQ(screen->isCompact(), *c.compact);
        }
        // The button's place in the visible part of the page, where x = 0 is the viewport's left
        // edge.
        const QRect shown(save->mapTo(scroll->viewport(), QPoint(0, 0)), save->size());
        // How many pixels the page is wider than the viewport; 0 when it fits.
        const int sideways = scroll->horizontalScrollBar()->maximum();
        EXPECT_GE(shown.left(), 0);
        // QRect::right() is left + width - 1, hence the -1: a button 100 px wide at x = 400 ends
        // at 499 and just fits a 500 px viewport. Adding the scroll range also accepts a button
        // that scrolling can bring into view.
        EXPECT_LE(shown.right(), scroll->viewport()->width() - 1 + sideways); // reachable
        if (c.fits) {
            EXPECT_EQ(sideways, 0);
        }
    }
    // The minimum has to stay below 600, or a user could not drag the window down to the narrowest
    // case above.
    EXPECT_LT(window.minimumSizeHint().width(), 600);
}

TEST(SettingsScreenTest, TransferStockNeedsTwoLocations)
{
    // The number of locations beyond the first: 0 leaves one, where the button stays hidden, and 1
    // leaves two, where it appears.
    for (int extra : {0, 1}) {
        SCOPED_TRACE(extra);
        test::SettingsFixture app;
        app.createProfile();
        app.database().run([extra](Connection &c) {
            // Clears whatever is there, so that the count is exactly what the loop inserts.
            c.execute(QStringLiteral("DELETE FROM godowns"));
            for (int i = 0; i <= extra; ++i)
                c.execute(QStringLiteral("INSERT INTO godowns (uuid, name, is_default, "
                                         "created_at, updated_at) VALUES (?, ?, 0, 1, 1)"),
                          {QStringLiteral("g%1").arg(i), QStringLiteral("Godown %1").arg(i)});
        });
        StorageLocationsSettingsSection section(app.container(), &app.window);
        app.window.show();
        section.show();
        auto *transfer = child<QPushButton>(&section, QStringLiteral("transferStockButton"));
        // Checked before the event loop runs again. A button that started visible would flash up
        // for shops with a single location.
        EXPECT_FALSE(transfer->isVisible()); // while the count loads too
        // With one location the poll is expected to fail, so it uses up its whole limit of 300 on
        // each run.
        if (extra)
            EXPECT_TRUE(spinUntil([&] { return transfer->isVisible(); }));
        else
            EXPECT_FALSE(spinUntil([&] { return transfer->isVisible(); }, 300));
    }
    // The manager opens over the settings; the count follows what changes meanwhile.
    test::SettingsFixture app;
    app.createProfile();
    StorageLocationsSettingsSection section(app.container(), &app.window);
    app.window.show();
    section.show();
    QTest::mouseClick(child<QPushButton>(&section, QStringLiteral("manageLocationsButton")),
                      Qt::LeftButton);
    // Found by type among the window's children, since the section hands out no pointer to it.
    // Dialogs that are not visible are skipped.
    AppDialog *manager = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (AppDialog *d : app.window.findChildren<AppDialog *>())
            manager = d->isVisible() ? d : manager;
        return manager != nullptr;
    }));
    // Two rows are added, so there are at least two locations whatever the profile started with.
    // They go in behind the open dialog's back, and the section has to learn of them from the
    // database.
    app.container().read(appDatabaseProvider).run([](Connection &c) {
        c.execute(QStringLiteral("INSERT INTO godowns (uuid, name, is_default, created_at, "
                                 "updated_at) VALUES ('x1', 'Back room', 0, 1, 1), "
                                 "('x2', 'Branch', 0, 1, 1)"));
    });
    manager->reject();
    EXPECT_TRUE(spinUntil([&] {
        return child<QPushButton>(&section, QStringLiteral("transferStockButton"))->isVisible();
    }));
}

// Needs no profile: only the version value and the fake launcher matter here.
TEST(AboutSectionTest, VersionLineAndLogsFolder)
{
    test::SettingsFixture app;
    app.window.show();
    AboutSection about(app.container(), &app.window);
    about.show();
    // The version is set when the program starts; the test program has none.
    EXPECT_EQ(about.versionLine(), QStringLiteral("GST billing for Indian shops"));
    // Read back with no wait in between, so the line must reflect the new value at once.
    app.container().read(appVersionProvider).setValue(QStringLiteral("1.4.2"));
    EXPECT_EQ(about.versionLine(), QStringLiteral("GST billing for Indian shops \u00b7 v1.4.2"));

    QTest::mouseClick(child<QPushButton>(&about, QStringLiteral("openLogsButton")), Qt::LeftButton);
    // The launcher records the folder it was asked to open. Success stays silent, and only a
    // failure shows a message.
    ASSERT_EQ(app.launcher().folders.size(), 1);
    EXPECT_TRUE(app.launcher().folders[0].endsWith(QStringLiteral("logs")));
    EXPECT_FALSE(app.hasSnack());
    // From here the fake launcher reports failure, and the same click must produce the message.
    app.launcher().folderOpens = false;
    QTest::mouseClick(child<QPushButton>(&about, QStringLiteral("openLogsButton")), Qt::LeftButton);
    EXPECT_EQ(app.takeSnack(), QStringLiteral("Couldn\u2019t open the logs folder."));
}
