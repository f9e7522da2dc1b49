/*
 * Tests the dialog that manages expense categories, from the typed name or clicked row button to
 * the stored table and the message shown to the user. The dialog is placed straight into the
 * fixture's window, and rows are found by their label text, so a row appearing or vanishing is the
 * sign that a change has been stored and read back. Some steps change the database while a prompt
 * is open or an add is pending, to check how the dialog copes with overlapping work.
 */
#include "money/books_fixture.h"
#include "money/money_providers.h"
#include "money/ui/expense_categories_dialog.h"
#include "support/test_database.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "parties_ui/ui_fixture.h"

using namespace tarsin;
using namespace tarsin::test;
using books::day;

namespace {

// The window takes ownership of the dialog. Call this once per fixture, because a second setLayout
// on the same window has no effect.
ExpenseCategoriesDialog *openManager(UiFixture &ui, const QString &kind)
{
    auto *dialog = new ExpenseCategoriesDialog(ui.container(), kind, &ui.window);
    ui.window.setLayout(new QVBoxLayout);
    ui.window.layout()->addWidget(dialog);
    return dialog;
}

// Finds a category's row by the text of its first label, compared exactly and with case, so
// "Courier" and "COURIER" are different rows to the tests. The underscore in the prefix keeps out
// other widgets such as categoryName and categoryAdd. Null means not listed, which the tests use
// to wait for removals as well.
QWidget *row(QWidget *dialog, const QString &name)
{
    for (QWidget *r : dialog->findChildren<QWidget *>()) {
        if (r->objectName().startsWith(QStringLiteral("category_")) &&
            r->findChild<QLabel *>()->text() == name)
            return r;
    }
    return nullptr;
}

// button is the object name of a tool button inside the row. A missing row fails the test but
// returns only from this helper.
void clickRow(QWidget *dialog, const QString &name, const char *button)
{
    QWidget *r = row(dialog, name);
    ASSERT_NE(r, nullptr) << name.toStdString();
    QTest::mouseClick(r->findChild<QToolButton *>(QString::fromLatin1(button)), Qt::LeftButton);
}

} // namespace

TEST(ExpenseCategoriesDialogTest, AddsRefusesDuplicatesAndRenames)
{
    UiFixture ui;
    auto *dialog = openManager(ui, ExpenseRepository::expenseKind);
    // Rent is present without the test adding it, so its row shows that the list has loaded.
    ASSERT_TRUE(spinUntil([&] { return row(dialog, QStringLiteral("Rent")) != nullptr; }));
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("categoryName"));

    name->setText(QStringLiteral(" RENT ")); // the field capitalises word starts only
    // " RENT " clashes with Rent, so the comparison ignores case and outer spaces. The message
    // quotes the trimmed name while the field keeps what was typed.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(snackShows(ui.window, QStringLiteral("A category named \"RENT\" already exists.")));
    EXPECT_EQ(name->text(), QStringLiteral(" RENT ")); // the field keeps its text

    name->clear();
    QTest::keyClicks(name, QStringLiteral("courier"));
    auto *add = dialog->findChild<QPushButton *>(QStringLiteral("categoryAdd"));
    {
        // Holding the database worker keeps the first add unfinished, so the state in between can
        // be observed. The Return key is a second way to add and must be ignored meanwhile. The
        // hold ends with this block, before the wait for the new row.
        WorkerHold hold(ui.db());
        click(dialog, QStringLiteral("categoryAdd"));
        EXPECT_FALSE(add->isEnabled()); // one add at a time
        QTest::keyClick(name, Qt::Key_Return);
    }
    ASSERT_TRUE(spinUntil([&] { return row(dialog, QStringLiteral("Courier")) != nullptr; }));
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_TRUE(add->isEnabled());
    settle(ui.db());
    // One row shows that the Return pressed during the pending add did not store a second Courier.
    EXPECT_EQ(ui.run([](Connection &c) {
        return books::count(
            c, QStringLiteral("SELECT COUNT(*) FROM expense_categories WHERE name = 'Courier'"));
    }),
              1);

    clickRow(dialog, QStringLiteral("Courier"), "renameCategory");
    AppDialog *prompt = openDialog(ui.window, QStringLiteral("textPrompt"));
    ASSERT_NE(prompt, nullptr);
    prompt->findChild<QLineEdit *>(QStringLiteral("promptField"))
        ->setText(QStringLiteral("COURIER"));
    click(prompt, QStringLiteral("promptYes"));
    // The new name differs from the old one in case alone, so the duplicate check must not count
    // the category as a clash with itself.
    ASSERT_TRUE(spinUntil([&] { return row(dialog, QStringLiteral("COURIER")) != nullptr; }));
}

TEST(ExpenseCategoriesDialogTest, DeleteRefusesACategoryInUseAndTellsFailuresApart)
{
    UiFixture ui;
    auto &repository = ui.container().read(expenseRepositoryProvider);
    // count returns the query's single integer, which here is an id and not a count.
    const std::int64_t rent = ui.run([](Connection &c) {
        return books::count(
            c, QStringLiteral("SELECT id FROM expense_categories WHERE name = 'Rent'"));
    });
    ExpenseInput entry;
    entry.amountPaise = 500;
    entry.categoryId = rent;
    entry.expenseDate = day(2024, 6, 1);
    // One expense on Rent is what makes its deletion refused, and gives the "1 expense" in the
    // message.
    await(repository.addExpense(entry));
    auto *dialog = openManager(ui, ExpenseRepository::expenseKind);
    ASSERT_TRUE(spinUntil([&] { return row(dialog, QStringLiteral("Rent")) != nullptr; }));

    clickRow(dialog, QStringLiteral("Rent"), "deleteCategory");
    EXPECT_TRUE(snackShows(
        ui.window,
        QStringLiteral("\u201cRent\u201d is used on 1 expense \u2014 can\u2019t delete it.")));

    // An unused category goes after the confirmation.
    clickRow(dialog, QStringLiteral("Repairs"), "deleteCategory");
    AppDialog *confirm = openDialog(ui.window, QStringLiteral("confirmPrompt"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->windowTitle(), QStringLiteral("Delete \u201cRepairs\u201d?"));
    click(confirm, QStringLiteral("promptYes"));
    ASSERT_TRUE(spinUntil([&] { return row(dialog, QStringLiteral("Repairs")) == nullptr; }));

    // Already deleted by the time of the delete: not reported as in use.
    clickRow(dialog, QStringLiteral("Transport"), "deleteCategory");
    confirm = openDialog(ui.window, QStringLiteral("confirmPrompt"));
    ASSERT_NE(confirm, nullptr);
    // Marks the category deleted after the question has opened but before the answer, so the
    // confirmed delete finds it already gone.
    ui.run([](Connection &c) {
        c.execute(QStringLiteral(
            "UPDATE expense_categories SET deleted_at = 1 WHERE name = 'Transport'"));
    });
    click(confirm, QStringLiteral("promptYes"));
    ASSERT_TRUE(spinUntil([&] { return row(dialog, QStringLiteral("Transport")) == nullptr; }));
    settle(ui.db());
    EXPECT_FALSE(SnackBar::of(&ui.window)->currentMessage().contains(QStringLiteral("in use by")));
    // Messages can wait behind the one on show, so the queue is checked as well as the current
    // text.
    EXPECT_EQ(SnackBar::of(&ui.window)->queuedCount(), 0);

    // A usage count that fails is shown, not swallowed.
    ui.run([](Connection &c) { c.execute(QStringLiteral("DROP TABLE expenses")); });
    // With the expenses table dropped, counting the uses of a category fails. This has to stay the
    // last step, as nothing that reads expenses works after it.
    clickRow(dialog, QStringLiteral("Other"), "deleteCategory");
    EXPECT_TRUE(snackMatches(ui.window, [](const QString &message) {
        return message.startsWith(QStringLiteral("Could not delete category: ")) &&
               message.contains(QStringLiteral("no such table"));
    }));
}
