/*
 * Tests the monthly expenses screen and its editor dialog, in the configurations for expenses and
 * for other income. A fixed clock decides which month opens and which date a new entry gets, so it
 * is created before the fixture and the screen. Entries come either from the editor or straight
 * from addExpense, and the results are checked in the table, the totals and the stored rows.
 * Amounts are typed in rupees but stored in paise. The table can be absent while a month is empty
 * or loading, so the tests look it up again on each poll.
 */
#include "money/books_fixture.h"
#include "money/money_providers.h"
#include "money/ui/expenses_screen.h"
#include "shared/gstin.h"
#include "shared/money_format.h"
#include "shared/ui/data_table_view.h"
#include "support/click.h"
#include "support/fixed_clock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "money_ui/money_ui_fixture.h"

using namespace tarsin;
using namespace tarsin::test;
using books::day;

namespace {

// Waits for the toolbar, but does not report a timeout: if it never appears, the test fails at its
// first check on the screen. Call this once per fixture, since the window keeps its first layout.
ExpensesScreen *showScreen(UiFixture &ui, const ExpenseKindConfig &config)
{
    auto *screen = new ExpensesScreen(ui.container(), config, &ui.window);
    ui.window.setLayout(new QVBoxLayout);
    ui.window.layout()->addWidget(screen);
    spinUntil([&] { return screen->findChild<QWidget *>(QStringLiteral("expensesToolbar")); });
    return screen;
}

QString labelInExpensesScreen(QWidget *root, const char *name)
{
    auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

// Null while the screen shows no table, so callers test the pointer before asking for rowCount. Do
// not keep the result across a change of data, as the screen may have been built anew.
DataTableView *table(QWidget *screen)
{
    return screen->findChild<DataTableView *>(QStringLiteral("expensesTable"));
}

// The fifteenth character is computed from the first fourteen, so the result passes the same
// checksum rule that the editor applies.
QString validGstin()
{
    const QString first14 = QStringLiteral("27AAPFU0939F1Z");
    return first14 + gstinCheckDigit(first14);
}

// Returns rows marked deleted too, oldest id first, so front() is the first entry a test created.
std::vector<Expense> expenses(UiFixture &ui)
{
    return ui.run([](Connection &c) {
        return c.select<ExpensesTable>(QStringLiteral("SELECT * FROM expenses ORDER BY id"));
    });
}

// Looks the category up by name alone, deleted or not. The name must exist: std::get throws if the
// value is not an integer.
std::int64_t categoryId(UiFixture &ui, const QString &name)
{
    return ui.run([name](Connection &c) {
        return std::get<std::int64_t>(c.queryValue(
            QStringLiteral("SELECT id FROM expense_categories WHERE name = ?"), {name}));
    });
}

// Inserts the row directly, past the editor and its checks, so a test can place an entry in
// whichever month it likes.
std::int64_t addExpense(UiFixture &ui, const QString &category, std::int64_t amount,
                        std::int64_t date, const QString &kind = QStringLiteral("expense"))
{
    // Looked up before the insert's own ui.run call, because categoryId makes a ui.run call
    // itself.
    const std::int64_t id = categoryId(ui, category);
    return ui.run([=](Connection &c) {
        ExpensesCompanion row;
        row.kind = kind;
        row.categoryId = id;
        row.expenseDate = date;
        row.amountPaise = amount;
        return insert(c, row);
    });
}

} // namespace

// Follows one expense from the shortcut to the table, with a refused GSTIN on the way, and checks
// that the tax is stored beside the amount.
TEST(ExpensesScreenTest, NewExpenseWithItcShowsTheSplitAndSavesTheTax)
{
    // The clock stands a little past the start of the day, while the saved date is expected to be
    // exactly day(2025, 6, 15). The time of day must therefore be dropped.
    FixedClock clock(day(2025, 6, 15) + 3600000);
    UiFixture ui;
    auto *screen = showScreen(ui, expensesConfig());
    EXPECT_EQ(labelInExpensesScreen(screen, "expensesMonth"), QStringLiteral("June 2025"));
    EXPECT_EQ(labelInExpensesScreen(screen, "expensesEmptyTitle"),
              QStringLiteral("No expenses this month"));
    QTest::keyClick(screen, Qt::Key_N, Qt::ControlModifier);
    AppDialog *dialog = openDialog(ui.window, QStringLiteral("expenseEditorDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add expense"));
    EXPECT_EQ(child<QComboBox>(dialog, "expenseCategory")->currentText(),
              QStringLiteral("Electricity"));
    EXPECT_TRUE(child<QPushButton>(dialog, "expenseMethod_cash")->isChecked());
    EXPECT_EQ(child<QPushButton>(dialog, "expenseDate")->text(), QStringLiteral("15/06/2025"));
    EXPECT_FALSE(child<QCheckBox>(dialog, "expenseItc")->isChecked());
    // The rate has no meaning without ITC, so it stays hidden until the box is ticked.
    EXPECT_FALSE(child<QWidget>(dialog, "expenseGstRate")->isVisible());

    child<QLineEdit>(dialog, "expenseAmount")->setText(QStringLiteral("118"));
    child<QCheckBox>(dialog, "expenseItc")->setChecked(true);
    EXPECT_EQ(child<QComboBox>(dialog, "expenseGstRate")->currentText(), QStringLiteral("18%"));
    // The amount typed includes the tax. 118 rupees are 11800 paise; at 18% the taxable part is
    // 11800 / 1.18 = 10000, and the remaining 1800 is GST.
    EXPECT_EQ(labelInExpensesScreen(dialog, "expenseTaxable"),
              QStringLiteral("Taxable ") + formatMoney(10000));
    EXPECT_EQ(labelInExpensesScreen(dialog, "expenseGst"),
              QStringLiteral("GST ") + formatMoney(1800));
    click(dialog, QStringLiteral("expenseMethod_upi"));
    // The chosen method is drawn filled; the others stay outlined.
    const auto fillOf = [&](const char *name) {
        QPushButton *button = child<QPushButton>(dialog, name);
        const QImage image = button->grab().toImage();
        // Samples one pixel near the left edge at half height. The test compares the buttons with
        // each other and not with a fixed colour, so it does not depend on the theme's exact
        // shades.
        return image.pixelColor(8, image.height() / 2);
    };
    EXPECT_NE(fillOf("expenseMethod_upi"), fillOf("expenseMethod_cash"));
    EXPECT_EQ(fillOf("expenseMethod_cash"), fillOf("expenseMethod_bank"));
    QString wrong = validGstin();
    // Puts X in place of the check digit, or Y if it already is X. The character therefore always
    // changes, and the checksum is the one thing wrong with the number.
    wrong[14] = wrong[14] == QLatin1Char('X') ? QLatin1Char('Y') : QLatin1Char('X');
    child<QLineEdit>(dialog, "expenseVendorGstin")->setText(wrong);
    click(dialog, QStringLiteral("expenseSave"));
    // The message belongs to the dialog, not the main window, and the dialog stays open with
    // nothing stored, so the user can correct the number.
    EXPECT_TRUE(snackShows(*dialog, gstinErrorMessage(GstinError::BadChecksum)));
    EXPECT_TRUE(expenses(ui).empty());
    // Lower case and outer spaces are accepted here; the stored values below are upper case and
    // trimmed.
    child<QLineEdit>(dialog, "expenseVendorGstin")->setText(validGstin().toLower());
    child<QLineEdit>(dialog, "expenseBillNumber")->setText(QStringLiteral(" B-7 "));
    click(dialog, QStringLiteral("expenseSave"));
    ASSERT_TRUE(closes(dialog));

    const std::vector<Expense> saved = expenses(ui);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].amountPaise, 11800);
    EXPECT_TRUE(saved[0].itcClaimed);
    // The two values of 1800 differ in unit: the rate is in basis points (18%), the tax in paise
    // (18 rupees).
    EXPECT_EQ(saved[0].gstRateBps, std::optional<std::int64_t>(1800));
    EXPECT_EQ(saved[0].gstPaise, std::optional<std::int64_t>(1800));
    EXPECT_EQ(saved[0].vendorGstin, std::optional<QString>(validGstin()));
    EXPECT_EQ(saved[0].billNumber, std::optional<QString>(QStringLiteral("B-7")));
    EXPECT_EQ(saved[0].paymentMethod, QStringLiteral("upi"));
    EXPECT_EQ(saved[0].expenseDate, day(2025, 6, 15));

    ASSERT_TRUE(spinUntil([&] { return table(screen) && table(screen)->rowCount() == 1; }));
    EXPECT_EQ(table(screen)->cellText(0, 0), QStringLiteral("Electricity"));
    EXPECT_EQ(table(screen)->cellText(0, 1), QStringLiteral("ITC"));
    EXPECT_EQ(table(screen)->cellText(0, 2), QStringLiteral("15/06/2025 · UPI"));
    // The month's total counts the full 11800 paid, not the taxable 10000.
    EXPECT_EQ(labelInExpensesScreen(screen, "expensesTotal"), formatMoney(11800));
}

// Checks that ticking ITC and then clearing it leaves no trace in the saved entry, and how amounts
// are parsed.
TEST(ExpensesScreenTest, ItcSwitchedOffSavesNoGstinOrBillAndRefusesZero)
{
    FixedClock clock(day(2025, 6, 15) + 3600000);
    UiFixture ui;
    auto *screen = showScreen(ui, expensesConfig());
    click(screen, QStringLiteral("expensesNew"));
    AppDialog *dialog = openDialog(ui.window, QStringLiteral("expenseEditorDialog"));
    ASSERT_NE(dialog, nullptr);
    child<QCheckBox>(dialog, "expenseItc")->setChecked(true);
    child<QLineEdit>(dialog, "expenseVendorGstin")->setText(QStringLiteral("not a gstin"));
    child<QLineEdit>(dialog, "expenseBillNumber")->setText(QStringLiteral("B-1"));
    // The fields still hold text when the box is cleared. The bad GSTIN must neither block the
    // save nor be stored.
    child<QCheckBox>(dialog, "expenseItc")->setChecked(false);
    // 0.004 rupees is 0.4 paise, which comes to zero whole paise, so it is refused although the
    // typed number is above zero.
    child<QLineEdit>(dialog, "expenseAmount")->setText(QStringLiteral("0.004"));
    click(dialog, QStringLiteral("expenseSave"));
    EXPECT_TRUE(snackShows(*dialog, QStringLiteral("Enter an amount greater than zero.")));
    // The grouping comma is accepted: "1,500" becomes 150000 paise.
    child<QLineEdit>(dialog, "expenseAmount")->setText(QStringLiteral("1,500"));
    click(dialog, QStringLiteral("expenseSave"));
    ASSERT_TRUE(closes(dialog));
    const std::vector<Expense> saved = expenses(ui);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].amountPaise, 150000);
    EXPECT_FALSE(saved[0].itcClaimed);
    EXPECT_EQ(saved[0].vendorGstin, std::nullopt);
    EXPECT_EQ(saved[0].billNumber, std::nullopt);
    EXPECT_EQ(saved[0].gstRateBps, std::nullopt);
}

// Runs the same screen with the other income configuration, which starts without a category of its
// own.
TEST(ExpensesScreenTest, OtherIncomeNeedsACategoryAndHasNoItc)
{
    FixedClock clock(day(2025, 6, 15) + 3600000);
    UiFixture ui;
    auto *screen = showScreen(ui, otherIncomeConfig());
    EXPECT_EQ(labelInExpensesScreen(screen, "expensesTitle"), QStringLiteral("Other Income"));
    click(screen, QStringLiteral("expensesEmptyAdd"));
    EXPECT_TRUE(snackShows(ui.window, QStringLiteral("Add a income category first.")));
    // The screen is built anew once it reads the new category; only that build's button knows it.
    const QPointer<QPushButton> before = screen->findChild<QPushButton *>("expensesNew");
    // The kind has to be other_income for this screen to count the category as its own; one of
    // another kind would leave the button refusing.
    ui.run([](Connection &c) {
        ExpenseCategoriesCompanion category;
        category.kind = QStringLiteral("other_income");
        category.name = QStringLiteral("Interest");
        insert(c, category);
    });
    ASSERT_TRUE(clickWhenShown([&]() -> QAbstractButton * {
        auto *button = screen->findChild<QPushButton *>("expensesNew");
        // If the old button has been deleted, before is null. A missing button then gives nullptr
        // as well, and a new button counts as new even if it reuses the old address.
        return button != before.data() ? button : nullptr;
    }));
    AppDialog *dialog = openDialog(ui.window, QStringLiteral("expenseEditorDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add income"));
    EXPECT_FALSE(child<QWidget>(dialog, "expenseItc")->isVisible());
    EXPECT_EQ(child<QPushButton>(dialog, "expenseSave")->text(), QStringLiteral("Add income"));
    child<QLineEdit>(dialog, "expenseAmount")->setText(QStringLiteral("250"));
    click(dialog, QStringLiteral("expenseSave"));
    ASSERT_TRUE(closes(dialog));
    ASSERT_TRUE(spinUntil([&] { return table(screen) && table(screen)->rowCount() == 1; }));
    EXPECT_EQ(table(screen)->cellText(0, 1), QString()); // never an ITC badge
    EXPECT_EQ(expenses(ui).front().kind, QStringLiteral("other_income"));
}

// Steps forward from December into January of the next year, then back past December to an empty
// November.
TEST(ExpensesScreenTest, MonthSwitcherCrossesTheYear)
{
    FixedClock clock(day(2025, 12, 20) + 3600000);
    UiFixture ui;
    addExpense(ui, QStringLiteral("Rent"), 500000, day(2026, 1, 3));
    addExpense(ui, QStringLiteral("Rent"), 100000, day(2025, 12, 2));
    auto *screen = showScreen(ui, expensesConfig());
    // One row shows that the January entry, although already stored, is kept out of December.
    ASSERT_TRUE(spinUntil([&] { return table(screen) && table(screen)->rowCount() == 1; }));
    EXPECT_EQ(labelInExpensesScreen(screen, "expensesTotal"), formatMoney(100000));
    click(screen, QStringLiteral("expensesNextMonth"));
    ASSERT_TRUE(spinUntil([&] {
        return labelInExpensesScreen(screen, "expensesMonth") == QStringLiteral("January 2026");
    }));
    // Polled apart from the month label, because the total depends on the entries read for the new
    // month.
    ASSERT_TRUE(spinUntil(
        [&] { return labelInExpensesScreen(screen, "expensesTotal") == formatMoney(500000); }));
    click(screen, QStringLiteral("expensesPreviousMonth"));
    // Two steps back from January: the first reaches December 2025, the second November.
    click(screen, QStringLiteral("expensesPreviousMonth"));
    ASSERT_TRUE(spinUntil([&] {
        return labelInExpensesScreen(screen, "expensesMonth") == QStringLiteral("November 2025");
    }));
    EXPECT_TRUE(spinUntil([&] {
        return labelInExpensesScreen(screen, "expensesEmptyTitle") ==
               QStringLiteral("No expenses this month");
    }));
}

// A deleted category keeps its row and gets deleted_at set, so the entry's category id still leads
// to a name. The test checks that editing such an entry does not move it to another category.
TEST(ExpensesScreenTest, EntryOfADeletedCategoryIsUncategorisedAndKeepsItsCategory)
{
    FixedClock clock(day(2025, 6, 15) + 3600000);
    UiFixture ui;
    const std::int64_t rentId = categoryId(ui, QStringLiteral("Rent"));
    const std::int64_t id = addExpense(ui, QStringLiteral("Rent"), 300000, day(2025, 6, 1));
    addExpense(ui, QStringLiteral("Electricity"), 100000, day(2025, 6, 2));
    ui.run([&](Connection &c) {
        c.execute(QStringLiteral("UPDATE expense_categories SET deleted_at = 1 WHERE id = ?"),
                  {rentId});
    });
    auto *screen = showScreen(ui, expensesConfig());
    ASSERT_TRUE(spinUntil([&] { return table(screen) && table(screen)->rowCount() == 2; }));
    // The table lists the newest date first, so the 1 June entry is in row 1, below the one of 2
    // June.
    EXPECT_EQ(table(screen)->cellText(1, 0), QStringLiteral("Uncategorised"));
    // The chips follow another order than the rows: the 300000 without a live category comes
    // before Electricity's 100000.
    EXPECT_EQ(labelInExpensesScreen(screen, "expensesChip_0"),
              QStringLiteral("Uncategorised · ") + formatMoney(300000));
    EXPECT_EQ(labelInExpensesScreen(screen, "expensesChip_1"),
              QStringLiteral("Electricity · ") + formatMoney(100000));

    QTest::keyClick(table(screen)->tableView(), Qt::Key_Tab);
    // Return opens the current row, so the row of the deleted category is made current explicitly
    // first.
    table(screen)->tableView()->setCurrentIndex(table(screen)->model()->index(1, 0));
    QTest::keyClick(table(screen)->tableView(), Qt::Key_Return);
    AppDialog *dialog = openDialog(ui.window, QStringLiteral("expenseEditorDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit expense"));
    // The editor adds the deleted category to its choices. Without that, the box would stand on
    // some other category, and a save would silently change it.
    EXPECT_EQ(child<QComboBox>(dialog, "expenseCategory")->currentText(),
              QStringLiteral("Rent (deleted)"));
    // 300000 paise are shown as rupees with two decimals. The 3100 typed next is stored as 310000.
    EXPECT_EQ(child<QLineEdit>(dialog, "expenseAmount")->text(), QStringLiteral("3000.00"));
    child<QLineEdit>(dialog, "expenseAmount")->setText(QStringLiteral("3100"));
    click(dialog, QStringLiteral("expenseSave"));
    ASSERT_TRUE(closes(dialog));
    const Expense edited = expenses(ui).front();
    // The Rent entry was inserted first and so has the lowest id. The same id with a new amount
    // shows that the row was updated in place and not added again.
    EXPECT_EQ(edited.id, id);
    EXPECT_EQ(edited.categoryId, rentId);
    EXPECT_EQ(edited.amountPaise, 310000);
}

// Tries the same delete twice, first with the year open and then with it closed, and expects the
// entry to survive both.
TEST(ExpensesScreenTest, DeleteAsksAndAClosedYearKeepsTheEntry)
{
    // June 2024 lies in the financial year 2024-25, which runs from April to March, so closing
    // that year covers this entry.
    FixedClock clock(day(2024, 6, 15) + 3600000);
    UiFixture ui;
    addExpense(ui, QStringLiteral("Rent"), 300000, day(2024, 6, 1));
    auto *screen = showScreen(ui, expensesConfig());
    ASSERT_TRUE(spinUntil([&] { return table(screen) && table(screen)->rowCount() == 1; }));
    // Fetches the table and its actions anew on each call. An assertion that fails in here leaves
    // the lambda, not the test.
    const auto deleteRow = [&] {
        const QList<RowAction> actions = table(screen)->actionsOf(0);
        ASSERT_EQ(actions.size(), 1);
        EXPECT_EQ(actions[0].label, QStringLiteral("Delete"));
        actions[0].onSelected();
    };
    deleteRow();
    AppDialog *question = openDialog(ui.window, QStringLiteral("confirmPrompt"));
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->windowTitle(), QStringLiteral("Delete expense?"));
    EXPECT_EQ(labelInExpensesScreen(question, "promptMessage"),
              formatMoney(300000) + QStringLiteral(" on 01/06/2024 will be removed."));
    click(question, QStringLiteral("promptNo"));
    ASSERT_TRUE(closes(question));

    // A closed year refuses at once: no question that the store would only refuse after.
    ui.run([](Connection &c) { books::closeYear(c, QStringLiteral("2024-25")); });
    // The row still offers Delete after the year is closed; the refusal comes when the action
    // runs.
    deleteRow();
    EXPECT_TRUE(snackMatches(ui.window, [](const QString &message) {
        return message.startsWith(QStringLiteral("Financial year 2024-25 is closed."));
    }));
    // The first question may still exist as a hidden child of the window, so the check is that
    // none is visible, not that none is found.
    for (const AppDialog *shown :
         ui.window.findChildren<AppDialog *>(QStringLiteral("confirmPrompt")))
        EXPECT_FALSE(shown->isVisible());
    settle(ui.db());
    EXPECT_EQ(table(screen)->rowCount(), 1);
    // The row count in the database would prove nothing, since expenses() also returns deleted
    // rows. An unset deletedAt is what shows that the entry was kept.
    EXPECT_EQ(expenses(ui).front().deletedAt, std::nullopt);
}
