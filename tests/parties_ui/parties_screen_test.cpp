/*
 * Drives the parties screen and its editor as a user would, through widgets looked up by object
 * name, and checks the result both on screen and in the database. Each test makes its own
 * UiFixture, seeds rows with SQL or the books helpers through `ui.run`, and then builds the screen
 * or opens a dialog. Loading, saving and closing finish later on the event loop, so a step that
 * depends on them is waited for with `spinUntil`, `closes` or `openDialog` before the next one
 * starts. Amounts are in paise throughout, 100 to the rupee.
 */
#include "money/books_fixture.h"
#include "parties/party_custom_fields_dao.h"
#include "parties/party_providers.h"
#include "parties/ui/parties_screen.h"
#include "parties/ui/party_editor_dialog.h"
#include "router/router_provider.h"
#include "shared/money_format.h"
#include "shared/ui/data_table_view.h"
#include "shared/ui/list_screen.h"
#include "shared/ui/segmented_control.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "ui_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

// Seed the database before calling this where the first load should already find the rows. The
// screen is a child of the fixture's window, which owns it, so callers must not delete the
// returned pointer. The layout is made only when the window has none, because Qt does not replace
// an existing one.
PartiesScreen *showScreen(UiFixture &ui)
{
    if (!ui.window.layout())
        ui.window.setLayout(new QVBoxLayout);
    auto *screen = new PartiesScreen(ui.container(), &ui.window);
    ui.window.layout()->addWidget(screen);
    return screen;
}

// Reads the first column in display order, so comparing the result checks the sorting as well as
// which rows are there.
QStringList namesShown(DataTableView *table)
{
    QStringList names;
    for (int row = 0; row < table->rowCount(); ++row)
        names << table->cellText(row, 0);
    return names;
}

// Gives null when no such line edit exists below the dialog, and the callers use the result at
// once, so the name must match the object name exactly.
QLineEdit *field(QWidget *dialog, const char *name)
{
    return dialog->findChild<QLineEdit *>(QString::fromLatin1(name));
}

// The query text is turned into a QString held by the lambda itself, so the lambda does not lean
// on the caller's pointer.
std::int64_t countOf(UiFixture &ui, const char *sql)
{
    return ui.run([sql = QString::fromLatin1(sql)](Connection &c) { return books::count(c, sql); });
}

// An unknown label gives a default-made action rather than a failure. Callers go straight on to
// `onSelected()`, so the row must really offer the label they ask for.
RowAction actionNamed(DataTableView *table, int row, const QString &label)
{
    for (const RowAction &action : table->actionsOf(row)) {
        if (action.label == label)
            return action;
    }
    return {};
}

// Labels come in the order the row offers them, so a comparison also fixes the order of the
// actions.
QStringList actionLabels(DataTableView *table, int row)
{
    QStringList labels;
    for (const RowAction &action : table->actionsOf(row))
        labels << action.label;
    return labels;
}

} // namespace

// From the empty list to a saved party: the invitation opens the editor, Add party waits for a
// name, an amount typed with a grouping comma is stored whole and the row appears by itself.
TEST(PartiesScreenTest, EmptyStateAddsAPartyWithAGroupedCreditLimit)
{
    UiFixture ui;
    PartiesScreen *screen = showScreen(ui);
    // The screen starts without its data, so the invitation is awaited rather than expected at
    // once.
    ASSERT_TRUE(spinUntil([&] {
        auto *none = screen->findChild<QWidget *>(QStringLiteral("listNone"));
        return none && none->isVisible();
    }));
    EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("listNoneTitle"))->text(),
              QStringLiteral("Add a customer or vendor"));
    click(screen, QStringLiteral("listNoneButton"));
    AppDialog *dialog = openDialog(ui.window, QStringLiteral("partyEditorDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add party"));
    auto *save = dialog->findChild<QPushButton *>(QStringLiteral("partySave"));
    EXPECT_EQ(save->text(), QStringLiteral("Add party"));
    EXPECT_FALSE(save->isEnabled());
    // Spaces alone do not count as a name, so the button must stay disabled.
    QTest::keyClicks(field(dialog, "partyName"), QStringLiteral("   "));
    EXPECT_FALSE(save->isEnabled());
    QTest::keyClick(field(dialog, "partyName"), Qt::Key_Return); // nothing to save yet
    EXPECT_TRUE(dialog->isVisible());
    field(dialog, "partyName")->setText(QStringLiteral("Asha Stores"));
    EXPECT_TRUE(save->isEnabled());
    // Id 0 is the balance type offered for a new customer; the next test sees 1 for a vendor.
    EXPECT_EQ(
        dialog->findChild<SegmentedControl *>(QStringLiteral("partyBalanceType"))->currentId(), 0);
    // Typed in rupees and stored in paise: "1,500" becomes 150000. The opening balance below uses
    // Indian grouping and a single decimal, and "2,50,000.5" becomes 25000050, the lone 5 meaning
    // 50 paise.
    QTest::keyClicks(field(dialog, "partyCreditLimit"), QStringLiteral("1,500"));
    QTest::keyClicks(field(dialog, "partyOpeningBalance"), QStringLiteral("2,50,000.5"));
    // A QPointer turns null when its object is destroyed, so the closing can be watched without
    // touching a dialog that is already gone.
    const QPointer<AppDialog> watched(dialog);
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(closes(watched));

    // No refresh is asked for here: the list has to notice the new party by itself.
    ASSERT_TRUE(spinUntil([&] {
        return namesShown(screen->list()->table()) == QStringList{QStringLiteral("Asha Stores")};
    }));
    const auto stored = ui.run([](Connection &c) {
        return c.queryOne(
            QStringLiteral("SELECT credit_limit_paise, opening_balance_paise, type FROM parties"));
    });
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::get<std::int64_t>(stored->at(0)), 150000);
    EXPECT_EQ(std::get<std::int64_t>(stored->at(1)), 25000050);
    EXPECT_EQ(std::get<QString>(stored->at(2)), QStringLiteral("customer"));
}

// Unreadable amounts are refused at their box and nothing is written; a custom value that
// fails to save leaves no party behind, so the next Save adds exactly one.
TEST(PartiesScreenTest, EditorRefusalsLeaveTheDialogOpenAndWriteNothing)
{
    UiFixture ui;
    const QString fieldUuid = ui.run([](Connection &c) {
        PartyCustomFieldDefsCompanion def;
        def.name = QStringLiteral("Licence");
        def.fieldType = QStringLiteral("number");
        const QString uuid = PartyCustomFieldsDao(c).insertFieldDef(def).uuid;
        // The trigger makes every insert of a custom value fail with this text, which the snack
        // bar is later expected to show. The parties table itself still accepts rows, so a party
        // left behind would be seen by the count.
        c.execute(QStringLiteral(
            "CREATE TRIGGER refuse_values BEFORE INSERT ON party_custom_field_values "
            "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
        return uuid;
    });
    // The outer optional tells whether the dialog has finished at all, the inner one whether it
    // handed back a party.
    std::optional<std::optional<Party>> result;
    // The coroutine uses the captures of this lambda after it has suspended, so the lambda is kept
    // in a named variable that outlives the dialog. Calling a temporary lambda would leave those
    // captures dangling.
    auto open = [&]() -> QCoro::Task<> {
        result = co_await showPartyEditorDialog(&ui.window, ui.container(), QStringLiteral("Ravi"),
                                                QStringLiteral("vendor"));
    };
    // A QCoro task starts running at once and goes on after its Task object is dropped, so the
    // call returns with the dialog pending and `result` is filled in later while the event loop
    // spins.
    open();
    AppDialog *dialog = openDialog(ui.window, QStringLiteral("partyEditorDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(field(dialog, "partyName")->text(), QStringLiteral("Ravi"));
    // Asking for "vendor" preselects type 1 and, with it, balance type 1, which the saved party
    // reports below as "payable".
    EXPECT_EQ(dialog->findChild<SegmentedControl *>(QStringLiteral("partyType"))->currentId(), 1);
    EXPECT_EQ(
        dialog->findChild<SegmentedControl *>(QStringLiteral("partyBalanceType"))->currentId(), 1);

    QTest::keyClicks(field(dialog, "partyCreditLimit"), QStringLiteral("fifteen"));
    click(dialog, QStringLiteral("partySave"));
    auto *limitError = dialog->findChild<QLabel *>(QStringLiteral("partyCreditLimitError"));
    // The message belongs to the limit box alone; the count after it shows that the save stopped
    // before any write.
    ASSERT_TRUE(spinUntil([&] { return limitError->isVisible(); }));
    EXPECT_TRUE(limitError->text().contains(QStringLiteral("credit limit")));
    EXPECT_EQ(countOf(ui, "SELECT COUNT(*) FROM parties"), 0);

    // An empty limit is accepted, so the next save gets past the amount check and reaches the
    // failing insert.
    field(dialog, "partyCreditLimit")->setText(QString());
    QLineEdit *custom = nullptr;
    // The box for a custom field carries the uuid of its definition in its name. It appears only
    // once the definitions have loaded, hence the wait.
    ASSERT_TRUE(spinUntil([&] {
        return (custom = dialog->findChild<QLineEdit *>(QStringLiteral("partyCustomField_") +
                                                        fieldUuid));
    }));
    // The field was defined as "number", yet free text is accepted; the last count of this test
    // finds this very value stored.
    custom->setText(QStringLiteral("any text at all"));
    click(dialog, QStringLiteral("partySave"));
    // The message is looked for on the dialog, not on the window behind it.
    ASSERT_TRUE(snackMatches(*dialog, [](const QString &message) {
        return message.startsWith(QStringLiteral("Could not save party: disk is full"));
    }));
    EXPECT_TRUE(dialog->isVisible());
    // After a failed save the button reads as before, so the user can try again.
    EXPECT_EQ(dialog->findChild<QPushButton *>(QStringLiteral("partySave"))->text(),
              QStringLiteral("Add party"));
    EXPECT_EQ(countOf(ui, "SELECT COUNT(*) FROM parties"), 0);
    // Still unset, because the caller goes on waiting as long as the dialog is open.
    EXPECT_FALSE(result.has_value());

    // With the trigger gone, the same dialog saves what was typed earlier; nothing is entered
    // again.
    ui.run([](Connection &c) { c.execute(QStringLiteral("DROP TRIGGER refuse_values")); });
    const QPointer<AppDialog> watched(dialog);
    click(dialog, QStringLiteral("partySave"));
    ASSERT_TRUE(closes(watched));
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->type, QStringLiteral("vendor"));
    EXPECT_EQ((*result)->balanceType, QStringLiteral("payable"));
    // Exactly 1: had the failed attempt kept its party, there would be 2.
    EXPECT_EQ(countOf(ui, "SELECT COUNT(*) FROM parties"), 1);
    EXPECT_EQ(countOf(ui, "SELECT COUNT(*) FROM party_custom_field_values "
                          "WHERE value = 'any text at all'"),
              1);
}

// Editing shows the stored amounts as two-decimal rupees, keeps an unknown state code and a
// limit of 0, and clears what the user clears.
TEST(PartiesScreenTest, EditKeepsWhatIsUnchangedAndClearsWhatIsCleared)
{
    UiFixture ui;
    const std::int64_t id = ui.run([](Connection &c) {
        const std::int64_t made = books::addParty(c, QStringLiteral("Asha"), -150000);
        // 'X1' stands for a code the state list does not know, and the limit is a stored 0, which
        // must stay different from no limit.
        c.execute(QStringLiteral("UPDATE parties SET credit_limit_paise = 0, state_code = 'X1', "
                                 "phone = '9876543210' WHERE id = ?"),
                  {made});
        return made;
    });
    // The dialog gets a party read back through the repository, so it sees the values set by the
    // SQL above. The result is dereferenced unchecked, which relies on the row just added.
    const Party party = *await(ui.container().read(partyRepositoryProvider).getPartyById(id));
    std::optional<std::optional<Party>> result;
    auto open = [&]() -> QCoro::Task<> {
        result = co_await showEditPartyDialog(&ui.window, ui.container(), party);
    };
    open();
    AppDialog *dialog = openDialog(ui.window, QStringLiteral("partyEditorDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit party"));
    // -150000 paise are shown as -1500.00, with the sign kept and no grouping commas.
    EXPECT_EQ(field(dialog, "partyOpeningBalance")->text(), QStringLiteral("-1500.00"));
    EXPECT_EQ(field(dialog, "partyCreditLimit")->text(), QStringLiteral("0.00"));
    auto *state = dialog->findChild<QComboBox *>(QStringLiteral("partyState"));
    // An unknown code gets an entry of its own, so opening the dialog does not silently drop it.
    EXPECT_EQ(state->currentText(), QStringLiteral("Unknown (X1)"));
    field(dialog, "partyPhone")->clear();
    // The first two digits of a GSTIN name the state, so typing "27" is enough to move the box
    // away from X1.
    QTest::keyClicks(field(dialog, "partyGstin"), QStringLiteral("27"));
    EXPECT_EQ(state->currentData().toString(), QStringLiteral("27"));
    field(dialog, "partyGstin")->clear();
    // Clearing the GSTIN does not undo the state it picked, so 27 is what gets saved.
    EXPECT_EQ(state->currentData().toString(), QStringLiteral("27"));
    const QPointer<AppDialog> watched(dialog);
    click(dialog, QStringLiteral("partySave"));
    ASSERT_TRUE(closes(watched));
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    // A cleared box is saved as no value, not as an empty string.
    EXPECT_EQ((*result)->phone, std::nullopt);
    EXPECT_EQ((*result)->stateCode, QStringLiteral("27"));
    EXPECT_EQ((*result)->creditLimitPaise, 0);
    // The opening balance makes the round trip through its text, -150000 to "-1500.00" and back,
    // without a change.
    EXPECT_EQ((*result)->openingBalancePaise, -150000);
    EXPECT_EQ(countOf(ui, "SELECT COUNT(*) FROM parties"), 1);
}

// Search, scope and group narrow the rows while the count stays that of every live party;
// the Outstanding column reads the live balances without a sign.
TEST(PartiesScreenTest, FiltersAndOutstandingColumn)
{
    UiFixture ui;
    // Three parties, one for each case of the column: asha owes 25000 through a sale, Ravi is owed
    // an opening 150000, and Both Ways has no balance. Both Ways alone is in the group, and its
    // type makes it customer and vendor at once.
    const QString group = ui.run([](Connection &c) {
        const std::int64_t asha = books::addParty(c, QStringLiteral("asha stores"));
        const std::int64_t ravi =
            books::addParty(c, QStringLiteral("Ravi Traders"), 150000, QStringLiteral("payable"));
        const std::int64_t both = books::addParty(c, QStringLiteral("Both Ways"));
        c.execute(QStringLiteral("UPDATE parties SET type = 'vendor', phone = '9827000000' "
                                 "WHERE id = ?"),
                  {ravi});
        c.execute(QStringLiteral("UPDATE parties SET type = 'both' WHERE id = ?"), {both});
        books::sale(c, asha, 25000, books::day(2025, 5, 1), QStringLiteral("INV-1"));
        PartyGroupsCompanion g;
        g.name = QStringLiteral("Wholesale");
        const QString uuid = books::uuidOf(c, "party_groups", insert(c, g));
        c.execute(QStringLiteral("UPDATE parties SET group_uuid = ? WHERE id = ?"), {uuid, both});
        return uuid;
    });
    PartiesScreen *screen = showScreen(ui);
    DataTableView *table = screen->list()->table();
    ASSERT_TRUE(spinUntil([&] { return table->rowCount() == 3; }));
    auto *count = screen->findChild<QLabel *>(QStringLiteral("listCount"));
    // The balances arrive after the names, with an ellipsis in the cell until then. Without this
    // wait the column checks below could read the placeholder.
    ASSERT_TRUE(spinUntil([&] { return table->cellText(1, 5) != QStringLiteral("…"); }));
    // Sorted by the lower-cased name.
    EXPECT_EQ(namesShown(table),
              (QStringList{QStringLiteral("asha stores"), QStringLiteral("Both Ways"),
                           QStringLiteral("Ravi Traders")}));
    EXPECT_EQ(table->cellText(0, 5), formatMoney(25000));
    // A balance of zero is shown as a dash, not as a zero amount.
    EXPECT_EQ(table->cellText(1, 5), QStringLiteral("—"));
    EXPECT_EQ(table->cellText(2, 5), formatMoney(150000));
    EXPECT_EQ(table->cellText(2, 1), QStringLiteral("Vendor"));

    // The spaces around the term are ignored, and 27 is found inside Ravi's phone number
    // 9827000000; none of the names contains it.
    QTest::keyClicks(screen->list()->searchField(), QStringLiteral("  27 "));
    EXPECT_EQ(namesShown(table), QStringList{QStringLiteral("Ravi Traders")});
    screen->list()->searchField()->clear();
    // A party of type 'both' passes the customer choice as well as the vendor choice below.
    click(screen, QStringLiteral("partiesScopeCustomers"));
    EXPECT_EQ(namesShown(table),
              (QStringList{QStringLiteral("asha stores"), QStringLiteral("Both Ways")}));
    click(screen, QStringLiteral("partiesScopeVendors"));
    EXPECT_EQ(namesShown(table),
              (QStringList{QStringLiteral("Both Ways"), QStringLiteral("Ravi Traders")}));
    // Only two rows are showing at this point, yet the count still says three.
    EXPECT_EQ(count->text(), QStringLiteral("3"));
    click(screen, QStringLiteral("partiesScopeBoth"));

    auto *groups = screen->findChild<QComboBox *>(QStringLiteral("partyGroupFilterCombo"));
    // The groups load on their own: two entries mean the one for no filter and Wholesale, which is
    // then at index 1.
    ASSERT_TRUE(spinUntil([&] { return groups->count() == 2; }));
    groups->setCurrentIndex(1);
    // `setCurrentIndex` does not emit `activated`, which Qt keeps for a choice made by the user,
    // so the test emits it by hand.
    emit groups->activated(1);
    EXPECT_EQ(namesShown(table), QStringList{QStringLiteral("Both Ways")});
    // The group goes away in the groups dialog: the filter lets every party through again.
    ui.run([group](Connection &c) {
        c.execute(QStringLiteral("UPDATE party_groups SET deleted_at = 1 WHERE uuid = ?"), {group});
    });
    // The group was marked deleted by plain SQL, so the provider is told to read again.
    ui.container().invalidate(livePartyGroupsProvider);
    ASSERT_TRUE(spinUntil([&] { return table->rowCount() == 3; }));

    // The reminder follows the stored opening balance only; the ledger opens on top.
    const int ravi = int(namesShown(table).indexOf(QStringLiteral("Ravi Traders")));
    EXPECT_EQ(actionLabels(table, ravi),
              (QStringList{QStringLiteral("Statement"), QStringLiteral("Edit"),
                           QStringLiteral("Delete")}));
    // The router is replaced before anything in this test reads it. The new one starts at
    // /parties, and its callback returns nullopt for every location.
    ui.container().addOverride(routerProvider.overrideWith([](ProviderContainer &) {
        return std::make_unique<AppRouter>([](const QString &) { return std::nullopt; },
                                           QStringLiteral("/parties"));
    }));
    AppRouter &router = ui.container().read(routerProvider);
    actionNamed(table, 0, QStringLiteral("Statement")).onSelected();
    EXPECT_TRUE(router.current().location.startsWith(QStringLiteral("/parties/")));
    EXPECT_TRUE(router.current().location.endsWith(QStringLiteral("/ledger")));
    // Being able to go back shows that the ledger was pushed on top of the list and did not
    // replace it.
    EXPECT_TRUE(router.canPop());
}

// Deleting asks the one question that fits: a plain delete, or a hide that names the invoices
// and then the open balance.
TEST(PartiesScreenTest, DeleteOrHideAsksWhatFits)
{
    UiFixture ui;
    // Asha has one unpaid invoice of 25000. Ravi has two, one of 1000 paid in full and one of 0,
    // so he is used on invoices but owes nothing. Sunil has none.
    ui.run([](Connection &c) {
        const std::int64_t asha = books::addParty(c, QStringLiteral("Asha"));
        books::sale(c, asha, 25000, books::day(2025, 5, 1), QStringLiteral("INV-1"));
        const std::int64_t ravi = books::addParty(c, QStringLiteral("Ravi"));
        const Invoice paid =
            books::sale(c, ravi, 1000, books::day(2025, 5, 1), QStringLiteral("INV-2"));
        books::payInvoice(c, paid, {QStringLiteral("in"), 1000, books::day(2025, 5, 1)});
        books::sale(c, ravi, 0, books::day(2025, 5, 2), QStringLiteral("INV-3"));
        books::addParty(c, QStringLiteral("Sunil"));
    });
    PartiesScreen *screen = showScreen(ui);
    DataTableView *table = screen->list()->table();
    ASSERT_TRUE(spinUntil([&] { return table->rowCount() == 3; }));
    const auto promptText = [&](AppDialog *prompt) {
        return prompt->findChild<QLabel *>(QStringLiteral("promptMessage"))->text();
    };

    // Sunil: nothing names him.
    actionNamed(table, 2, QStringLiteral("Delete")).onSelected();
    // The parties are taken from the bottom row up, Sunil at 2, Ravi at 1 and Asha at 0, so
    // removing one does not shift the row numbers still to be used.
    AppDialog *prompt = openDialog(ui.window, QStringLiteral("confirmPrompt"));
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->windowTitle(), QStringLiteral("Delete “Sunil”?"));
    // Not const, unlike in the other tests, because it is pointed at each prompt in turn. After
    // `closes` the old `prompt` pointer must not be used until it is set again.
    QPointer<AppDialog> watched(prompt);
    click(prompt, QStringLiteral("promptYes"));
    ASSERT_TRUE(closes(watched));
    ASSERT_TRUE(spinUntil([&] { return table->rowCount() == 2; }));

    // Ravi: two invoices and a balance of 0, so only the hide question.
    actionNamed(table, 1, QStringLiteral("Delete")).onSelected();
    prompt = openDialog(ui.window, QStringLiteral("confirmPrompt"));
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->windowTitle(), QStringLiteral("Can’t delete “Ravi”"));
    EXPECT_TRUE(promptText(prompt).startsWith(QStringLiteral("They’re used on 2 invoices, ")));
    watched = prompt;
    click(prompt, QStringLiteral("promptYes"));
    ASSERT_TRUE(closes(watched));
    // A single yes is enough for Ravi: with a balance of 0 the row goes away without a second
    // question.
    ASSERT_TRUE(spinUntil([&] { return table->rowCount() == 1; }));

    // Asha: one invoice and 250.00 owed, so the open-balance question too; Keep keeps her.
    actionNamed(table, 0, QStringLiteral("Delete")).onSelected();
    prompt = openDialog(ui.window, QStringLiteral("confirmPrompt"));
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(promptText(prompt).startsWith(QStringLiteral("They’re used on 1 invoice, ")));
    watched = prompt;
    click(prompt, QStringLiteral("promptYes"));
    ASSERT_TRUE(closes(watched));
    // Both questions use the object name "confirmPrompt", so the title is what tells the second
    // from the first.
    ASSERT_TRUE(spinUntil([&] {
        AppDialog *next = openDialog(ui.window, QStringLiteral("confirmPrompt"));
        return next && next->windowTitle() == QStringLiteral("“Asha” has an open balance");
    }));
    prompt = openDialog(ui.window, QStringLiteral("confirmPrompt"));
    EXPECT_EQ(promptText(prompt),
              QStringLiteral("This party owes ") + formatMoney(25000) +
                  QStringLiteral(". Hiding them removes this from your receivables view."));
    watched = prompt;
    click(prompt, QStringLiteral("promptNo"));
    ASSERT_TRUE(closes(watched));
    // There is no change to wait for when the answer is no, so pending work is allowed to finish
    // before checking that nothing happened.
    settle(ui.db());
    EXPECT_EQ(table->rowCount(), 1);
    // Only Asha is left without a `deleted_at`; Ravi, though merely hidden, is not counted either.
    EXPECT_EQ(countOf(ui, "SELECT COUNT(*) FROM parties WHERE deleted_at IS NULL"), 1);
}

// A compact window keeps Groups and the new-party button, and gathers Custom fields and
// Import under More; widening it brings the buttons back.
TEST(PartiesScreenTest, CompactToolbarGathersFieldsAndImportUnderMore)
{
    UiFixture ui;
    // The width is set before the screen is built, so it is laid out for a narrow window from the
    // start.
    ui.window.resize(500, 700);
    PartiesScreen *screen = showScreen(ui);
    ui.window.show();
    // `isVisible` is true only when the whole chain of parents is shown, so the window has to be
    // up before the buttons are asked.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ui.window));
    const auto button = [&](const char *name) {
        return screen->findChild<QPushButton *>(QString::fromLatin1(name));
    };
    ASSERT_TRUE(spinUntil([&] { return button("listMore")->isVisible(); }));
    EXPECT_FALSE(button("partiesFields")->isVisible());
    EXPECT_FALSE(button("partiesImport")->isVisible());
    EXPECT_TRUE(button("partiesGroups")->isVisible());
    EXPECT_TRUE(button("newParty")->isVisible());
    EXPECT_EQ(button("listMore")->toolTip(), QStringLiteral("More"));
    QStringList entries;
    for (const QAction *action : button("listMore")->menu()->actions())
        entries << action->text();
    // The order matters too, since the next step picks Import by its position, 1.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Custom fields"), QStringLiteral("Import")}));

    button("listMore")->menu()->actions().at(1)->trigger();
    // Choosing the entry has to navigate just as the button would; the path is read anew on each
    // turn until it changes.
    EXPECT_TRUE(spinUntil([&] {
        return ui.container().read(routerProvider).current().path ==
               QStringLiteral("/import/parties");
    }));

    // The same screen is widened in place, so the switch has to work on a live resize and not just
    // at construction.
    ui.window.resize(1200, 700);
    ASSERT_TRUE(spinUntil([&] { return button("partiesFields")->isVisible(); }));
    EXPECT_FALSE(button("listMore")->isVisible());
    EXPECT_TRUE(button("partiesImport")->isVisible());
}

// A shop of more parties than the list tests on the UI thread: the search, the customer /
// vendor choice and the group are tested on a pool thread with the choices as they were when
// asked, and the rows come back whole and in name order.
TEST(PartiesScreenTest, AShopOfTensOfThousandsFiltersAwayFromTheUiThread)
{
    UiFixture ui;
    // Large enough to take the filter off the UI thread; a smaller number could quietly test the
    // other path.
    constexpr int kParties = 10'500;
    ui.run([](Connection &c) {
        PartyGroupsCompanion g;
        g.name = QStringLiteral("Wholesale");
        const QString uuid = books::uuidOf(c, "party_groups", insert(c, g));
        // One transaction around all the inserts, so SQLite does not commit 10,500 times. Numbers
        // are padded to five digits, which makes name order equal to number order. Every third
        // party is a vendor, 3,500 in all, and the group gets 7, 1007 and so on up to 10007,
        // eleven in all.
        c.transaction([&] {
            for (int i = 1; i <= kParties; ++i)
                c.execute(QStringLiteral("INSERT INTO parties (uuid, name, type, group_uuid, "
                                         "created_at, updated_at) VALUES (?, ?, ?, ?, 1, 1)"),
                          {QStringLiteral("party-%1").arg(i),
                           QStringLiteral("Party %1").arg(i, 5, 10, QLatin1Char('0')),
                           i % 3 == 0 ? QStringLiteral("vendor") : QStringLiteral("customer"),
                           i % 1000 == 7 ? std::optional<QString>(uuid) : std::nullopt});
        });
    });
    PartiesScreen *screen = showScreen(ui);
    DataTableView *table = screen->list()->table();
    ASSERT_TRUE(spinUntil([&] { return table->rowCount() == kParties; }));
    // Works out the answer separately from the screen, walking the numbers upwards, which is also
    // the order the padded names sort in.
    const auto expected = [](const std::function<bool(int)> &keeps) {
        QStringList names;
        for (int i = 1; i <= kParties; ++i) {
            if (keeps(i))
                names << QStringLiteral("Party %1").arg(i, 5, 10, QLatin1Char('0'));
        }
        return names;
    };
    // The rows come back later, so the comparison is repeated until the whole list matches. A
    // missing, extra or misplaced name keeps it from matching.
    const auto shows = [&](const QStringList &names) {
        return spinUntil([&] { return namesShown(table) == names; });
    };

    // Padding adds only zeros, so a padded name contains "99" exactly when the plain number does.
    QTest::keyClicks(screen->list()->searchField(), QStringLiteral("99"));
    EXPECT_TRUE(shows(expected([](int i) { return QString::number(i).contains(u"99"); })));
    click(screen, QStringLiteral("partiesScopeVendors"));
    // The two choices combine: 99 stays, being a multiple of 3, while 199 drops out.
    EXPECT_TRUE(
        shows(expected([](int i) { return i % 3 == 0 && QString::number(i).contains(u"99"); })));
    // Emptying the search must leave the vendor choice in force, which brings back all 3,500
    // vendors.
    screen->list()->searchField()->clear();
    EXPECT_TRUE(shows(expected([](int i) { return i % 3 == 0; })));
    // No wait for the full list here: the group is chosen on top, and only the final rows are
    // compared.
    click(screen, QStringLiteral("partiesScopeBoth"));
    auto *groups = screen->findChild<QComboBox *>(QStringLiteral("partyGroupFilterCombo"));
    ASSERT_TRUE(spinUntil([&] { return groups->count() == 2; }));
    groups->setCurrentIndex(1);
    emit groups->activated(1);
    EXPECT_TRUE(shows(expected([](int i) { return i % 1000 == 7; })));
    // Eleven rows are showing, but the count is still that of all 10,500 parties.
    EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("listCount"))->text(),
              QString::number(kParties));
}
