/*
 * Drives the command palette as a user would, with keys and clicks, and checks its rows, its
 * selection and where the router ends up. Most tests build a PaletteUi, which fills a shop with
 * records whose names or numbers contain "k", opens the main window and waits for "/home". The
 * palette is looked up afresh after each opening, since closing ends the use of the earlier
 * pointer. Opening, searching and closing may take several turns of the event loop, so the tests
 * spin until a condition holds or settle before they look.
 */
#include "app/command_palette.h"
#include "app/ui/command_palette_dialog.h"
#include "app/ui/global_search_field.h"
#include "app/ui/main_window.h"
#include "app/ui/shell_layout.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "home_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

// Only a visible dialog counts, so one that has closed but is still a child of the window is
// passed over. Gives nullptr when none is open.
CommandPaletteDialog *palette(QWidget &window)
{
    for (auto *dialog : window.findChildren<CommandPaletteDialog *>())
        if (dialog->isVisible())
            return dialog;
    return nullptr;
}

// Takes the text in row order. Each row must hold a "paletteRowLabel", as the lookup is used
// without a null check.
QStringList rowLabels(CommandPaletteDialog *dialog)
{
    QStringList labels;
    for (QWidget *row : dialog->rowWidgets())
        labels << row->findChild<QLabel *>(QStringLiteral("paletteRowLabel"))->text();
    return labels;
}

QStringList headings(CommandPaletteDialog *dialog)
{
    QStringList found;
    for (auto *label : dialog->findChildren<QLabel *>(QStringLiteral("paletteHeading")))
        found << label->text();
    return found;
}

// Gives the first row whose "selected" property is true, or -1 when no row has it.
int selectedRow(CommandPaletteDialog *dialog)
{
    for (int i = 0; i < dialog->rowWidgets().size(); ++i)
        if (dialog->rowWidgets()[i]->property("selected").toBool())
            return i;
    return -1;
}

// The main window at "/home" of a shop with a few records.
struct PaletteUi
{
    HomeUi ui;
    std::unique_ptr<MainWindow> window;
    std::int64_t kiran = 0;
    std::int64_t debitNote = 0;

    // The records are saved before the window is built, and the constructor returns only after the
    // first page has settled, so tests can press keys at once.
    PaletteUi()
    {
        ui.addProfile(QStringLiteral("Ram Traders"));
        kiran = ui.addParty(QStringLiteral("Kiran Traders"));
        ui.addItem(QStringLiteral("Kettle"), 0, 0);
        debitNote = ui.addBill("purchase_return", "DN-K1", ui.today(), -1'000);
        window = std::make_unique<MainWindow>(ui.container());
        window->resize(1280, 800);
        window->show();
        // Focus checks and shortcuts depend on the window being the active one, which showing it
        // does not ensure in a test run.
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(ui.app().waitForLocation(QStringLiteral("/home")));
        ui.settle();
    }
    // The window was built on the container inside `ui`, so it has to go first.
    ~PaletteUi() { window.reset(); }

    // Waits up to two seconds and gives nullptr if no palette appears, so callers assert on the
    // result before using it.
    CommandPaletteDialog *openWithKeys(Qt::KeyboardModifier modifier = Qt::ControlModifier)
    {
        // Where the keyboard is; after a page change that leaves it nowhere in the frame, the
        // frame itself, as a click into it would give.
        QWidget *focus = window->focusWidget();
        if (!focus || !window->shell()->isAncestorOf(focus))
            focus = window->shell();
        QTest::keyClick(focus, Qt::Key_K, modifier);
        spinUntil([&] { return palette(*window) != nullptr; }, 2000);
        return palette(*window);
    }
    void type(CommandPaletteDialog *dialog, const QString &text)
    {
        QTest::keyClicks(dialog->queryField(), text);
    }
    void key(CommandPaletteDialog *dialog, Qt::Key key, bool autoRepeat = false)
    {
        if (!autoRepeat) {
            QTest::keyClick(dialog->queryField(), key);
            return;
        }
        // keyClick has no way to mark a press as a repeat, so the event is built by hand with the
        // auto-repeat flag set. No release follows, as while a key is held down.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(dialog->queryField(), &press);
    }
    // Waits for the palette to go, and gives false if it is still visible after two seconds.
    bool closed()
    {
        return spinUntil([&] { return palette(*window) == nullptr; }, 2000);
    }
};

} // namespace

TEST(CommandPaletteTest, CtrlKOpensItAndTheArrowsStopAtTheLastRow)
{
    PaletteUi p;
    CommandPaletteDialog *dialog = p.openWithKeys();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->queryField()->hasFocus());
    EXPECT_EQ(dialog->queryField()->text(), QString());
    EXPECT_EQ(
        rowLabels(dialog),
        QStringList({"Dashboard", "Invoices", "Estimates", "Proforma Invoices", "Delivery Challans",
                     "Sale Orders", "Purchase Orders", "Purchases", "Items", "Parties"}));
    EXPECT_TRUE(headings(dialog).isEmpty());
    EXPECT_EQ(selectedRow(dialog), 0);
    EXPECT_LE(dialog->panel()->width(), 560);
    EXPECT_EQ(dialog->panel()->y(), 80);

    // Holding the down arrow: row by row, and no further than the last.
    for (int i = 0; i < 14; ++i)
        p.key(dialog, Qt::Key_Down, i > 0);
    // The first of the fourteen presses is a plain one and the other thirteen are repeats. From
    // row 0 over ten rows the ninth press reaches row 9, and the remaining five leave it there
    // without wrapping to the top.
    EXPECT_EQ(selectedRow(dialog), 9);
    p.key(dialog, Qt::Key_Up);
    EXPECT_EQ(selectedRow(dialog), 8);
    QTest::keyClick(dialog->queryField(), Qt::Key_Up, Qt::NoModifier);
    EXPECT_EQ(selectedRow(dialog), 7);
    // Enter opens the selected screen in place of the current one.
    p.key(dialog, Qt::Key_Return);
    EXPECT_TRUE(p.closed());
    // Row 7 of the list above is "Purchases". A stack of one shows that it replaced the dashboard
    // and was not laid over it.
    EXPECT_EQ(p.ui.router().current().path, QStringLiteral("/purchases"));
    EXPECT_EQ(p.ui.router().stack().size(), 1);

    // Meta+K opens it too; Esc closes it.
    dialog = p.openWithKeys(Qt::MetaModifier);
    ASSERT_NE(dialog, nullptr);
    p.key(dialog, Qt::Key_Escape);
    EXPECT_TRUE(p.closed());
    EXPECT_EQ(p.ui.router().current().path, QStringLiteral("/purchases"));

    // A click outside the panel closes it.
    dialog = p.openWithKeys();
    ASSERT_NE(dialog, nullptr);
    // The dialog covers more than its panel; this point near its bottom left corner belongs to the
    // dialog but lies outside the panel.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(10, dialog->height() - 10));
    EXPECT_TRUE(p.closed());
}

TEST(CommandPaletteTest, FindsRecordsAndOpensThem)
{
    PaletteUi p;
    CommandPaletteDialog *dialog = p.openWithKeys();
    ASSERT_NE(dialog, nullptr);
    p.type(dialog, QStringLiteral("k"));
    // Record groups arrive after the typing, so the test waits for all three headings and prints
    // those it found if they do not come.
    ASSERT_TRUE(spinUntil([&] { return headings(dialog).size() == 3; }))
        << headings(dialog).join(',').toStdString();
    EXPECT_EQ(headings(dialog), (QStringList{"Parties", "Items", "Invoices"}));
    const QStringList labels = rowLabels(dialog);
    const auto kiranRow = int(labels.indexOf(QStringLiteral("Kiran Traders")));
    ASSERT_GE(kiranRow, 0);
    // Screens matching "k" may come first, so the comparison starts at the party's row. From there
    // the records run to the end in the order of their headings.
    EXPECT_EQ(labels.mid(kiranRow), (QStringList{"Kiran Traders", "Kettle", "DN-K1"}));
    // The purchase return is listed under "Invoices", and only its hint tells it from a sale.
    EXPECT_EQ(
        dialog->rowWidgets().last()->findChild<QLabel *>(QStringLiteral("paletteRowHint"))->text(),
        QStringLiteral("Debit note"));

    // Counts on the selection standing at row 0 once the results are in, so that this many presses
    // land on the party.
    for (int i = 0; i < kiranRow; ++i)
        p.key(dialog, Qt::Key_Down);
    p.key(dialog, Qt::Key_Enter);
    EXPECT_TRUE(p.closed());
    EXPECT_EQ(p.ui.router().current().path,
              QString("/parties/" + QString::number(p.kiran) + "/ledger")); // pushed
    EXPECT_EQ(p.ui.router().stack().size(), 2);
    p.ui.router().go(QStringLiteral("/home"));
    p.ui.settle();

    // A click on the debit note opens the purchase page.
    dialog = p.openWithKeys();
    p.type(dialog, QStringLiteral("DN-"));
    ASSERT_TRUE(spinUntil([&] { return rowLabels(dialog).contains(QStringLiteral("DN-K1")); }));
    QWidget *row = dialog->rowWidgets().last();
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    EXPECT_TRUE(p.closed());
    EXPECT_EQ(p.ui.router().current().path, QString("/purchases/" + QString::number(p.debitNote)));

    // Nothing found: the one line says so, and Enter does nothing.
    p.ui.router().go(QStringLiteral("/home"));
    p.ui.settle();
    dialog = p.openWithKeys();
    p.type(dialog, QStringLiteral("zzqx"));
    // With no row to wait for, settling gives the search time to finish before the list is checked
    // for being empty.
    p.ui.settle();
    EXPECT_TRUE(rowLabels(dialog).isEmpty());
    auto *nothing = dialog->findChild<QLabel *>(QStringLiteral("paletteNothing"));
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(nothing->text(), QStringLiteral("Nothing matches \u2014 try a screen name, a party, "
                                              "an item or an invoice number."));
    p.key(dialog, Qt::Key_Down);
    p.key(dialog, Qt::Key_Return);
    // The same dialog must still be open: neither key has a row to act on.
    EXPECT_EQ(palette(*p.window), dialog);
    EXPECT_EQ(p.ui.router().current().path, QStringLiteral("/home"));
}

// The window's keys work wherever a click left the keyboard: on the sidebar's theme toggle, on
// a bare part of a page, or nowhere at all.
TEST(CommandPaletteTest, CtrlKAndCtrlNWorkAfterAClickAnywhere)
{
    PaletteUi p;
    auto *toggle = p.window->findChild<QToolButton *>(QStringLiteral("sidebarThemeToggle"));
    ASSERT_NE(toggle, nullptr);
    // Sends the key with Ctrl straight to the given widget, so the test itself decides where the
    // keyboard is.
    const auto keyAt = [&](QWidget *where, Qt::Key key) {
        QTest::keyClick(where, key, Qt::ControlModifier);
        p.ui.settle();
    };
    const auto backHome = [&] {
        p.ui.router().go(QStringLiteral("/home"));
        EXPECT_TRUE(p.ui.app().waitForLocation(QStringLiteral("/home")));
        p.ui.settle();
    };
    // The first pass leaves the focus where the click on the toggle put it; the second then moves
    // it to the window itself.
    for (int where = 0; where < 2; ++where) {
        SCOPED_TRACE(where == 0 ? "the theme toggle" : "no focus");
        QTest::mouseClick(toggle, Qt::LeftButton);
        p.ui.settle();
        if (where == 1)
            p.window->setFocus(); // a click into the frame where nothing takes the keyboard
        // keyClick needs a widget, so the window stands in when nothing has the focus.
        QWidget *target =
            QApplication::focusWidget() ? QApplication::focusWidget() : p.window.get();
        keyAt(target, Qt::Key_K);
        CommandPaletteDialog *dialog = palette(*p.window);
        ASSERT_NE(dialog, nullptr);
        p.key(dialog, Qt::Key_Escape);
        ASSERT_TRUE(p.closed());
        // Asked again because opening and closing the palette can have moved the focus.
        target = QApplication::focusWidget() ? QApplication::focusWidget() : p.window.get();
        keyAt(target, Qt::Key_N); // the dashboard's new invoice
        EXPECT_TRUE(spinUntil(
            [&] { return p.ui.router().current().path == QLatin1String("/invoices/new"); }));
        backHome();
    }
}

TEST(CommandPaletteTest, TheTopBarFieldHandsItsTypingToThePalette)
{
    PaletteUi p;
    auto *field = p.window->findChild<GlobalSearchField *>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Search parties, items, invoices\u2026"));
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("k"));
    // Looked up without waiting: the palette must be open by the time the key press has been
    // handled, or further typing would go astray.
    CommandPaletteDialog *dialog = palette(*p.window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(field->text(), QString());
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(dialog->queryField()->text(), QStringLiteral("k"));
    // The cursor must stand after the handed-over letter. With "k" and the cursor at 1, the next
    // "e" makes "ke"; at 0 it would make "ek", and if the letter were selected it would be
    // replaced.
    EXPECT_EQ(dialog->queryField()->cursorPosition(), 1);
    EXPECT_TRUE(dialog->queryField()->hasFocus());
    // The initial query searches at once.
    EXPECT_EQ(dialog->state()->searchesStarted(), 1);
    QTest::keyClicks(dialog->queryField(), QStringLiteral("e"));
    EXPECT_EQ(dialog->queryField()->text(), QStringLiteral("ke"));
    p.key(dialog, Qt::Key_Escape);
    EXPECT_TRUE(p.closed());

    // A click opens it without a query.
    QTest::mouseClick(field, Qt::LeftButton);
    dialog = palette(*p.window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->queryField()->text(), QString());
    // An empty query starts no search, in contrast to the one started by the handed-over "k".
    EXPECT_EQ(dialog->state()->searchesStarted(), 0);
}

TEST(CommandPaletteTest, NotInsideAFullScreenEditor)
{
    PaletteUi p;
    p.ui.router().push(QStringLiteral("/invoices/new"));
    // The editor takes the place of the shell, so the shortcut is tried only after the current
    // page has changed.
    ASSERT_TRUE(spinUntil([&] { return p.window->currentPage() != p.window->shell(); }));
    p.ui.settle();
    QWidget *focus = p.window->focusWidget() ? p.window->focusWidget() : p.window->currentPage();
    QTest::keyClick(focus, Qt::Key_K, Qt::ControlModifier);
    p.ui.settle();
    // Settling comes first, so that a palette opened with a delay would be seen here.
    EXPECT_EQ(palette(*p.window), nullptr);
}

// Every fixed entry, chosen by its own label, lands where it says and the way it says.
TEST(CommandPaletteTest, EveryCommandOpensItsRoute)
{
    HomeUi ui;
    ui.addProfile(QStringLiteral("Ram Traders"));
    // A bare window is enough, as the palette is opened by a direct call and only the router's
    // state is checked.
    QWidget window;
    window.resize(1000, 700);
    window.show();
    for (const PaletteEntry &entry : buildPaletteEntries()) {
        SCOPED_TRACE(entry.label.toStdString());
        // Resets the stack to the one home page, on which the count below depends.
        ui.router().go(QStringLiteral("/home"));
        CommandPaletteDialog *dialog = openCommandPalette(&window, ui.container());
        QTest::keyClicks(dialog->queryField(), entry.label);
        ASSERT_FALSE(dialog->rowWidgets().isEmpty());
        // Enter takes the selected row, so the full label has to bring its own entry to the top,
        // ahead of others that match it as well.
        EXPECT_EQ(rowLabels(dialog).first(), entry.label);
        QTest::keyClick(dialog->queryField(), Qt::Key_Return);
        EXPECT_TRUE(spinUntil([&] { return palette(window) == nullptr; }, 2000));
        EXPECT_EQ(ui.router().current().location, entry.path);
        // A pushed screen lies over "/home" and makes two pages; any other replaces it and leaves
        // one.
        EXPECT_EQ(ui.router().stack().size(), entry.opensByPush ? 2 : 1);
        ui.settle();
    }
}
