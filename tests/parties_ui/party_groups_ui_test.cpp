/*
 * Drives the group dialog, picker and filter with simulated clicks and keys, over the fixture's
 * temporary database. Each test places its widgets in one window, acts on them, and waits with
 * spinUntil until the screen shows what was stored. A check that follows an event with no wait
 * between expects the widget to react during the event itself.
 */
#include "money/books_fixture.h"
#include "parties/party_providers.h"
#include "parties/ui/party_group_filter.h"
#include "parties/ui/party_group_picker.h"
#include "parties/ui/party_groups_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "ui_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

// Reads the names as the dialog shows them: the first label of each row, in the order findChildren
// walks the widget tree. A matching row must contain a label, since the result is used without a
// check.
QStringList groupNames(QWidget *dialog)
{
    QStringList names;
    for (QWidget *row : dialog->findChildren<QWidget *>()) {
        // The underscore matters: groupName, groupNameError and groupAdd begin with the same word
        // but are not rows.
        if (row->objectName().startsWith(QStringLiteral("group_")))
            names << row->findChild<QLabel *>()->text();
    }
    return names;
}

QStringList itemsOf(QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Makes the window's layout on the first call only, so that several widgets can share it. The
// window owns the widget from then on; the caller gets it back with its own type.
template <class W> W *place(UiFixture &ui, W *widget)
{
    if (!ui.window.layout())
        ui.window.setLayout(new QVBoxLayout);
    ui.window.layout()->addWidget(widget); // the layout shows it unless it hid itself
    return widget;
}

} // namespace

TEST(PartyGroupsDialogTest, AddRefusesADuplicateInTheFieldAndDeleteUnassigns)
{
    UiFixture ui;
    auto *dialog = place(ui, new PartyGroupsDialog(ui.container(), &ui.window));
    // This label appears once the groups have been read and there are none, so the test begins on
    // a loaded dialog.
    ASSERT_TRUE(
        spinUntil([&] { return dialog->findChild<QLabel *>(QStringLiteral("groupsEmpty")); }));
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("groupName"));
    auto *error = dialog->findChild<QLabel *>(QStringLiteral("groupNameError"));

    click(dialog, QStringLiteral("groupAdd"));
    // An empty name is refused during the click, without a wait.
    EXPECT_EQ(error->text(), QStringLiteral("Enter a name."));
    // The spaces around the typed name are dropped before it is stored, and Return adds the group
    // as the button does.
    QTest::keyClicks(name, QStringLiteral("  Wholesale "));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(
        spinUntil([&] { return groupNames(dialog) == QStringList{QStringLiteral("Wholesale")}; }));
    EXPECT_TRUE(name->text().isEmpty());

    name->setText(QStringLiteral("WHOLESALE")); // the field capitalises word starts only
    click(dialog, QStringLiteral("groupAdd"));
    // The error from the empty name must have been hidden by the successful add. Were it still
    // visible, this wait would end at once and the next check would read the old text.
    ASSERT_TRUE(spinUntil([&] { return error->isVisible(); }));
    EXPECT_EQ(error->text(), QStringLiteral("A group named \"WHOLESALE\" already exists."));

    // One live party has the group: the prompt says so, and deleting unassigns it.
    const auto group = await(ui.container().read(partyGroupRepositoryProvider).groups()).front();
    // The assignment is written straight to the table, so the prompt's count has to come from the
    // stored parties.
    ui.run([&](Connection &c) {
        const std::int64_t id = books::addParty(c, QStringLiteral("Asha"));
        c.execute(QStringLiteral("UPDATE parties SET group_uuid = ? WHERE id = ?"),
                  {group.uuid, id});
    });
    QTest::mouseClick(dialog->findChild<QToolButton *>(QStringLiteral("deleteGroup")),
                      Qt::LeftButton);
    AppDialog *confirm = openDialog(ui.window, QStringLiteral("confirmPrompt"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->windowTitle(), QStringLiteral("Delete \u201cWholesale\u201d?"));
    EXPECT_EQ(
        confirm->findChild<QLabel *>(QStringLiteral("promptMessage"))->text(),
        QStringLiteral("\u201cWholesale\u201d is assigned to 1 party. Deleting it will "
                       "unassign that party (they stay in your list, just without a group)."));
    EXPECT_EQ(confirm->findChild<QPushButton *>(QStringLiteral("promptYes"))->text(),
              QStringLiteral("Delete and unassign"));
    click(confirm, QStringLiteral("promptYes"));
    // The wait looks for the label's existence, not its visibility, so it relies on the label
    // being absent while a group is listed.
    ASSERT_TRUE(
        spinUntil([&] { return dialog->findChild<QLabel *>(QStringLiteral("groupsEmpty")); }));
    EXPECT_EQ(ui.run([](Connection &c) {
        return books::count(
            c, QStringLiteral("SELECT COUNT(*) FROM parties WHERE group_uuid IS NOT NULL"));
    }),
              0);
}

TEST(PartyGroupsDialogTest, RenameToAnotherGroupsNameIsRefusedInASnack)
{
    UiFixture ui;
    auto &repository = ui.container().read(partyGroupRepositoryProvider);
    await(repository.addGroup(QStringLiteral("Retail")));
    await(repository.addGroup(QStringLiteral("Online")));
    auto *dialog = place(ui, new PartyGroupsDialog(ui.container(), &ui.window));
    ASSERT_TRUE(spinUntil([&] { return groupNames(dialog).size() == 2; }));
    // Retail was added first, yet Online is listed first: the rows go by name, not by age.
    EXPECT_EQ(groupNames(dialog),
              QStringList({QStringLiteral("Online"), QStringLiteral("Retail")}));

    // The last rename button belongs to the second row, Retail. The prompt's initial text, checked
    // below, confirms that the right row was hit.
    QTest::mouseClick(dialog->findChildren<QToolButton *>(QStringLiteral("renameGroup")).last(),
                      Qt::LeftButton);
    AppDialog *prompt = openDialog(ui.window, QStringLiteral("textPrompt"));
    ASSERT_NE(prompt, nullptr);
    auto *field = prompt->findChild<QLineEdit *>(QStringLiteral("promptField"));
    EXPECT_EQ(field->text(), QStringLiteral("Retail"));
    field->setText(QStringLiteral("ONLINE"));
    click(prompt, QStringLiteral("promptYes"));
    EXPECT_TRUE(snackShows(ui.window, QStringLiteral("A group named \"ONLINE\" already exists.")));
    EXPECT_EQ(groupNames(dialog),
              QStringList({QStringLiteral("Online"), QStringLiteral("Retail")}));
}

TEST(PartyGroupPickerTest, CreatesAGroupOnTheSpotOrPicksTheOneThatHasTheName)
{
    UiFixture ui;
    std::vector<std::optional<QString>> picked;
    auto *filter = place(
        ui, new PartyGroupFilter(
                ui.container(), std::nullopt, [](const std::optional<QString> &) {}, &ui.window));
    auto *picker = place(
        ui, new PartyGroupPicker(
                ui.container(), QStringLiteral("stale-uuid"),
                [&](const std::optional<QString> &uuid) { picked.push_back(uuid); }, &ui.window));
    QComboBox *combo = picker->comboBox();
    // With no groups stored, only the two fixed entries remain: none at the top and the new-group
    // action at the bottom.
    ASSERT_TRUE(spinUntil([&] { return combo->count() == 2; }));
    EXPECT_EQ(itemsOf(combo), QStringList({QStringLiteral("\u2014 none \u2014"),
                                           QStringLiteral("+ New group\u2026")}));
    EXPECT_EQ(combo->currentIndex(), 0); // a stale uuid shows as no group
    EXPECT_FALSE(filter->isVisible());   // no groups: the filter takes no space

    // End moves to the last entry, which is the action that opens the prompt. A failed ASSERT in
    // here leaves only the lambda, not the test that called it.
    const auto chooseNew = [&](const QString &typed) {
        QTest::keyClick(combo, Qt::Key_End);
        AppDialog *prompt = openDialog(ui.window, QStringLiteral("textPrompt"));
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->windowTitle(), QStringLiteral("New group"));
        QTest::keyClicks(prompt->findChild<QLineEdit *>(QStringLiteral("promptField")), typed);
        click(prompt, QStringLiteral("promptYes"));
    };
    chooseNew(QStringLiteral("retail"));
    // The typed "retail" arrives as "Retail" because the field capitalises word starts. Both
    // conditions are needed: the callback has run and the combo shows the new group.
    ASSERT_TRUE(spinUntil(
        [&] { return picked.size() == 1 && combo->currentText() == QStringLiteral("Retail"); }));
    const QString retail = *picked.back();
    // The filter was never touched; it appears because it follows the same stored groups as the
    // picker.
    EXPECT_TRUE(spinUntil([&] { return filter->isVisible(); }));
    EXPECT_EQ(itemsOf(filter->comboBox()),
              QStringList({QStringLiteral("All groups"), QStringLiteral("Retail")}));

    // Typing a name that exists selects that group without a message.
    chooseNew(QStringLiteral("RETAIL"));
    // "RETAIL" differs from the stored name only in case, so the callback runs again with the
    // existing group's uuid.
    ASSERT_TRUE(spinUntil([&] { return picked.size() == 2; }));
    EXPECT_EQ(picked.back(), retail);
    EXPECT_EQ(SnackBar::of(&ui.window)->currentMessage(), QString());

    // Picking none passes none on.
    QTest::keyClick(combo, Qt::Key_Home);
    EXPECT_EQ(picked.back(), std::nullopt);
}
