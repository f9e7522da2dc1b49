/*
 * Drives the template editor, the template list and the due queue through their widgets, then
 * checks the outcome both on screen and with SQL on the database. A test builds its own ListsUi,
 * which supplies the container, the window, the current route and the database; templates are
 * seeded through the DAO with ui.run, and widgets are found by object name, typed into and
 * clicked. Work started by a click may finish later, so the tests wait with spinUntil before they
 * read rows or widgets that depend on it. The expected dates are IST midnights on or around 1 June
 * 2025.
 */
#include "invoicing/invoice_templates_dao.h"
#include "invoicing/invoicing_providers.h"
#include "invoicing/recurring_repository.h"
#include "invoicing/ui/recurring_queue_screen.h"
#include "invoicing/ui/recurring_template_editor_screen.h"
#include "invoicing/ui/recurring_templates_screen.h"
#include "shared/clock.h"

#include <QComboBox>

#include "lists_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

// Inserts a daily template straight through the DAO, past the editor and its checks; that is how
// withLine = false can store a template without lines. The line is 1000 milli (one unit) at 10000
// paise (100.00) with 1800 bps (18 %) tax.
InvoiceTemplate addTemplate(ListsUi &ui, const QString &name, std::int64_t nextDue,
                            bool withLine = true)
{
    return ui.run([=](Connection &c) {
        InvoiceTemplatesCompanion templ;
        templ.name = name;
        templ.frequency = QStringLiteral("daily");
        templ.nextDueUtcMillis = nextDue;
        std::vector<InvoiceTemplateLinesCompanion> lines;
        if (withLine) {
            InvoiceTemplateLinesCompanion line;
            line.description = name;
            line.quantityMilli = 1000;
            line.unitPricePaise = 10000;
            line.taxRateBps = 1800;
            lines.push_back(line);
        }
        return InvoiceTemplatesDao(c).insertTemplateWithLines(templ, lines);
    });
}

// Replaces a field's text with key events instead of setText, because a QLineEdit emits textEdited
// only for edits made by the user. The old text is selected and erased first, or the new
// characters would be added to it.
void type(QLineEdit *field, const QString &text)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

} // namespace

TEST(RecurringEditorScreenTest, SavesANewTemplateAndRefusesALineWithoutDescription)
{
    ListsUi ui;
    // The route is pushed before the screen is shown, so that the save has a page to go back from;
    // the path check for "/home" further down relies on it.
    ui.container().read(routerProvider).push(QStringLiteral("/recurring/new"));
    auto *editor =
        ui.show(new RecurringTemplateEditorScreen(ui.container(), std::nullopt, &ui.window));
    EXPECT_EQ(ui.find<QLabel>(QStringLiteral("detailTitle"))->text(),
              QStringLiteral("New Recurring Template"));
    EXPECT_EQ(ui.find(QStringLiteral("templateLineRemove0")), nullptr); // one line: not removable

    // Saving the untouched form must stop at the missing name.
    ui.click(QStringLiteral("templateSave"));
    EXPECT_TRUE(ui.snackShows(QStringLiteral("Name is required")));
    type(ui.find<QLineEdit>(QStringLiteral("templateName")), QStringLiteral("Shop rent"));
    type(ui.find<QLineEdit>(QStringLiteral("templateLineDescription0")), QStringLiteral("Rent"));
    // The saved line must hold 2.5 as 2500 milli, the rate 100 as 10000 paise and the discount 10
    // as 1000 paise. The discount is thus an amount: 10 % of 250.00 would have been 2500 paise.
    type(ui.find<QLineEdit>(QStringLiteral("templateLineQty0")), QStringLiteral("2.5"));
    type(ui.find<QLineEdit>(QStringLiteral("templateLineRate0")), QStringLiteral("100"));
    type(ui.find<QLineEdit>(QStringLiteral("templateLineDisc0")), QStringLiteral("10"));
    ui.click(QStringLiteral("templateAddLine"));
    ASSERT_NE(ui.find(QStringLiteral("templateLineRemove1")), nullptr);
    type(ui.find<QLineEdit>(QStringLiteral("templateLineRate1")), QStringLiteral("50"));

    // The second line has a rate but no description: said, not dropped.
    ui.click(QStringLiteral("templateSave"));
    EXPECT_TRUE(ui.snackShows(QStringLiteral("Line 2 has no description")));
    EXPECT_EQ(ui.count(QStringLiteral("SELECT COUNT(*) FROM invoice_templates")), 0);

    // With the undescribed line gone, the remaining one is complete and the next save can pass.
    ui.click(QStringLiteral("templateLineRemove1"));
    ui.settle();
    EXPECT_EQ(editor->state().lines().size(), 1u);
    auto *endMode = ui.find<QComboBox>(QStringLiteral("templateEndMode"));
    // setCurrentIndex does not emit activated, which Qt reserves for a choice made by the user, so
    // the signal is sent by hand. Index 2 is the mode that shows the count field.
    endMode->setCurrentIndex(2);
    emit endMode->activated(2);
    EXPECT_TRUE(ui.find(QStringLiteral("templateCount"))->isVisibleTo(&ui.window));
    type(ui.find<QLineEdit>(QStringLiteral("templateCount")), QStringLiteral("12"));
    ui.click(QStringLiteral("templateSave"));
    // An assertion, since the column reads below need the saved row to exist.
    ASSERT_TRUE(spinUntil(
        [&] { return ui.count(QStringLiteral("SELECT COUNT(*) FROM invoice_templates")) == 1; }));
    EXPECT_TRUE(spinUntil([&] { return ui.path() == QStringLiteral("/home"); })); // back
    EXPECT_EQ(ui.count(QStringLiteral("SELECT max_occurrences FROM invoice_templates")), 12);
    // No date was entered, so this is the start date the editor gives a new template.
    EXPECT_EQ(ui.count(QStringLiteral("SELECT next_due_utc_millis FROM invoice_templates")),
              istMidnightMillis(2025, 6, 1));
    // Packs three columns into one number, so a single wrong column changes the sum: 2,500,000,000
    // for the quantity, 1,000,000 for the rate and 1,000 for the discount make 2,501,001,000.
    EXPECT_EQ(ui.count(QStringLiteral("SELECT quantity_milli * 1000000 + unit_price_paise * 100 + "
                                      "discount_paise FROM invoice_template_lines")),
              2500LL * 1000000 + 10000 * 100 + 1000);
}

TEST(RecurringEditorScreenTest, EditingRestoresTheTemplate)
{
    ListsUi ui;
    const InvoiceTemplate templ =
        addTemplate(ui, QStringLiteral("AMC"), istMidnightMillis(2025, 6, 1));
    // Sets the columns that addTemplate leaves alone. A max_occurrences of 12 is what the editor
    // must turn back into the "After N invoices" mode with 12 in the count field.
    ui.run([id = templ.id](Connection &c) {
        c.execute(QStringLiteral("UPDATE invoice_templates SET max_occurrences = 12, frequency = "
                                 "'monthly' WHERE id = ?"),
                  {id});
    });
    auto *editor = ui.show(new RecurringTemplateEditorScreen(ui.container(), templ.id, &ui.window));
    // The template is loaded after the screen is shown, so its fields may be read only once
    // loading has ended and the widgets have settled.
    ASSERT_TRUE(spinUntil([&] { return !editor->state().isLoading(); }));
    ui.settle();
    EXPECT_EQ(ui.find<QLabel>(QStringLiteral("detailTitle"))->text(),
              QStringLiteral("Edit Template"));
    EXPECT_EQ(ui.find<QLineEdit>(QStringLiteral("templateName"))->text(), QStringLiteral("AMC"));
    EXPECT_EQ(ui.find<QComboBox>(QStringLiteral("templateEndMode"))->currentText(),
              QStringLiteral("After N invoices"));
    EXPECT_EQ(ui.find<QLineEdit>(QStringLiteral("templateCount"))->text(), QStringLiteral("12"));
    // The stored 10000 paise come back as "100.0", with one decimal, not as the "100" a user might
    // type.
    EXPECT_EQ(ui.find<QLineEdit>(QStringLiteral("templateLineRate0"))->text(),
              QStringLiteral("100.0"));

    // Deleted meanwhile: the save says so and writes nothing.
    ui.run([id = templ.id](Connection &c) { InvoiceTemplatesDao(c).softDeleteTemplate(id); });
    ui.click(QStringLiteral("templateSave"));
    EXPECT_TRUE(ui.snackShows(QStringLiteral("Error: This template no longer exists.")));
}

TEST(RecurringTemplatesScreenTest, ListsPausesAndDeletes)
{
    ListsUi ui;
    auto *screen = ui.show(new RecurringTemplatesScreen(ui.container(), &ui.window));
    ASSERT_TRUE(spinUntil([&] { return ui.find(QStringLiteral("listNone"))->isVisible(); }));
    EXPECT_EQ(ui.find<QLabel>(QStringLiteral("listNoneTitle"))->text(),
              QStringLiteral("No recurring templates yet."));
    // Nothing asks the open screen to reload: the list has to pick up the new row by itself.
    addTemplate(ui, QStringLiteral("Rent"), istMidnightMillis(2025, 6, 3));
    ListScreen *list = screen->list();
    ASSERT_TRUE(spinUntil([&] { return list->table()->rowCount() == 1; }));
    EXPECT_EQ(list->table()->cellText(0, 1), QStringLiteral("Daily • Next: 03/06/2025"));
    // Pausing keeps the due date and only adds the mark; in the row's menu "Resume" then stands
    // where "Pause" would.
    runRowAction(list, 0, QStringLiteral("Pause"));
    EXPECT_TRUE(spinUntil([&] {
        return list->table()->cellText(0, 1) == QStringLiteral("Daily • Next: 03/06/2025 (paused)");
    }));
    EXPECT_EQ(rowActionLabels(list, 0), QStringList({"Edit", "Resume", "Delete"}));
    runRowAction(list, 0, QStringLiteral("Delete"));
    EXPECT_TRUE(spinUntil([&] { return list->table()->rowCount() == 0; }));
    ui.click(QStringLiteral("generateDue"));
    EXPECT_EQ(ui.path(), QStringLiteral("/recurring/queue"));
}

TEST(RecurringQueueScreenTest, CreatesSkipsAndGeneratesUntilTheFirstFailure)
{
    ListsUi ui;
    const std::int64_t today = istMidnightMillis(2025, 6, 1);
    // Three days before 1 June is 29 May, shown as "3 missed". Being due earlier than Water, Rent
    // takes card 0.
    const InvoiceTemplate rent = addTemplate(ui, QStringLiteral("Rent"), today - 3 * kMillisPerDay);
    addTemplate(ui, QStringLiteral("Water"), today);
    ui.show(new RecurringQueueScreen(ui.container(), &ui.window));
    ASSERT_TRUE(spinUntil([&] { return ui.find(QStringLiteral("dueCard1")) != nullptr; }));
    EXPECT_EQ(ui.find<QLabel>(QStringLiteral("dueWhen0"))->text(),
              QStringLiteral("Due: 29/05/2025 (3 missed)"));
    EXPECT_EQ(ui.find<QPushButton>(QStringLiteral("generateAll"))->toolTip(),
              QStringLiteral("Generate all (2)"));

    // Creating asks first, and the invoice is written after the question is answered with yes.
    ui.click(QStringLiteral("dueCreate0"));
    AppDialog *question = ui.dialog();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->windowTitle(), QStringLiteral("Create invoice for \"Rent\"?"));
    ui.answer(true);
    ASSERT_TRUE(
        spinUntil([&] { return ui.count(QStringLiteral("SELECT COUNT(*) FROM invoices")) == 1; }));
    // The number is read back from the database, so the message can be checked without assuming a
    // numbering scheme.
    const QString number = ui.run([](Connection &c) {
        return std::get<QString>(
            c.queryValue(QStringLiteral("SELECT invoice_number FROM invoices")));
    });
    EXPECT_TRUE(ui.snackShows(QStringLiteral("Created invoice ") + number + QLatin1Char('.')));
    // Rent ran: it leaves the queue, whose list is read again.
    ASSERT_TRUE(spinUntil([&] {
        auto *name = ui.find<QLabel>(QStringLiteral("dueName0"));
        return name && name->text() == QStringLiteral("Water") &&
               !ui.find(QStringLiteral("dueCard1"));
    }));

    // Skipping takes Water out of the queue without an invoice, so the count stays at 1.
    ui.click(QStringLiteral("dueSkip0"));
    ASSERT_TRUE(spinUntil([&] { return ui.find(QStringLiteral("queueEmpty")) != nullptr; }));
    EXPECT_EQ(ui.count(QStringLiteral("SELECT COUNT(*) FROM invoices")), 1);

    // Generate all: the second template has no lines, so it stops there and the third waits.
    addTemplate(ui, QStringLiteral("A"), today - 2 * kMillisPerDay);
    // B is due between A and C, so the run reaches it second.
    addTemplate(ui, QStringLiteral("B"), today - kMillisPerDay, false);
    addTemplate(ui, QStringLiteral("C"), today);
    // The templates were inserted behind the queue's back, so its provider is invalidated to have
    // the due list read again.
    ui.container().invalidate(recurringDueProvider);
    ASSERT_TRUE(spinUntil([&] { return ui.find(QStringLiteral("dueCard2")) != nullptr; }));
    ui.click(QStringLiteral("generateAll"));
    question = ui.dialog();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->windowTitle(), QStringLiteral("Generate 3 invoices?"));
    ui.answer(true);
    EXPECT_TRUE(ui.snackShows(
        QStringLiteral("Created 1, then failed: A sales document needs at least one line")));
    // The earlier invoice for Rent plus the one for A: what was created before the failure is
    // kept.
    EXPECT_EQ(ui.count(QStringLiteral("SELECT COUNT(*) FROM invoices")), 2);
    // A has left the queue, while B, which failed, is now first and C, which was not reached, is
    // second.
    ASSERT_TRUE(spinUntil([&] {
        auto *first = ui.find<QLabel>(QStringLiteral("dueName0"));
        return first && first->text() == QStringLiteral("B") && ui.find(QStringLiteral("dueCard1"));
    }));
    EXPECT_NE(rent.id, 0);
}
