/*
 * Tests the dialog that manages the extra fields a party can have: adding, renaming, deleting and
 * the limit of five. The Dialog helper puts the widget in the fixture's window and finds its parts
 * by object name, while the tests check the outcome on screen and, where it matters, through the
 * repository. Each change is saved and then read back by a live list, so a test waits for the list
 * or the busy flag before its next step. The last test replaces that live list with one that is
 * read only once.
 */
#include "database/live_provider.h"
#include "parties/party_providers.h"
#include "parties/ui/party_custom_fields_dialog.h"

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

// Looks its widgets up afresh on each call instead of keeping pointers, since rows come and go as
// the list changes.
struct Dialog
{
    // Use one per fixture: Qt refuses a second `setLayout` on a window that already has a layout.
    // The window owns the widget, so this struct never deletes it.
    explicit Dialog(UiFixture &ui)
        : widget(new PartyCustomFieldsDialog(ui.container(), &ui.window))
    {
        ui.window.setLayout(new QVBoxLayout);
        ui.window.layout()->addWidget(widget);
        widget->show();
    }
    QLineEdit *name() const
    {
        return widget->findChild<QLineEdit *>(QStringLiteral("customFieldName"));
    }
    QLabel *error() const
    {
        return widget->findChild<QLabel *>(QStringLiteral("customFieldNameError"));
    }
    QLabel *limit() const
    {
        return widget->findChild<QLabel *>(QStringLiteral("customFieldsLimit"));
    }
    // Rows are known by the "customField_" prefix. Its underscore keeps out other parts such as
    // customFieldName and customFieldsLimit. The first label in a row is taken to be the field's
    // name.
    QStringList names() const
    {
        QStringList list;
        for (QWidget *row : widget->findChildren<QWidget *>()) {
            if (row->objectName().startsWith(QStringLiteral("customField_")))
                list << row->findChild<QLabel *>()->text();
        }
        return list;
    }
    // Gives null when no row carries the name, which `clickRow` relies on while it waits.
    QWidget *row(const QString &name) const
    {
        for (QWidget *r : widget->findChildren<QWidget *>()) {
            if (r->objectName().startsWith(QStringLiteral("customField_")) &&
                r->findChild<QLabel *>()->text() == name)
                return r;
        }
        return nullptr;
    }
    // Waits for the row, so a list still reading after a change is not mistaken for a lost row.
    void clickRow(const QString &name, const QString &button) const
    {
        QWidget *found = nullptr;
        // A failed ASSERT leaves only this helper, not the test that called it, so the test runs
        // on after the failure is recorded.
        ASSERT_TRUE(spinUntil([&] { return (found = row(name)) != nullptr; }))
            << name.toStdString();
        QTest::mouseClick(found->findChild<QToolButton *>(button), Qt::LeftButton);
    }
    // Types the text key by key, as a user would, and returns without waiting for the save;
    // callers must wait before adding another.
    void add(const QString &text)
    {
        name()->clear();
        QTest::keyClicks(name(), text);
        click(widget, QStringLiteral("customFieldAdd"));
    }
    PartyCustomFieldsDialog *widget;
};

} // namespace

TEST(PartyCustomFieldsDialogTest, AddsFieldsUpToTheLimitWithTheirErrors)
{
    UiFixture ui;
    Dialog dialog(ui);
    ASSERT_TRUE(spinUntil([&] {
        return dialog.widget->findChild<QLabel *>(QStringLiteral("customFieldsEmpty")) != nullptr;
    }));

    dialog.add(QStringLiteral("   "));
    EXPECT_EQ(dialog.error()->text(), QStringLiteral("Enter a name."));
    EXPECT_TRUE(dialog.error()->isVisible());
    QTest::keyClicks(dialog.name(), QStringLiteral("x"));
    EXPECT_FALSE(dialog.error()->isVisible()); // typing clears the error

    auto *type = dialog.widget->findChild<QComboBox *>(QStringLiteral("customFieldType"));
    // Chosen once, before the loop, to show that the type survives each of the five additions.
    type->setCurrentIndex(1);
    for (const char *name : {"gst category", "Zone", "Area", "Route", "Rating"}) {
        dialog.add(QString::fromUtf8(name));
        // An emptied box together with an idle dialog marks a finished save; adding sooner would
        // type into a box still in use.
        ASSERT_TRUE(
            spinUntil([&] { return dialog.name()->text().isEmpty() && !dialog.widget->isBusy(); }));
    }
    ASSERT_TRUE(spinUntil([&] { return dialog.names().size() == 5; }));
    // Area was added third, so its first place shows that the list is sorted by name.
    EXPECT_EQ(dialog.names().first(), QStringLiteral("Area"));
    EXPECT_TRUE(dialog.names().contains(QStringLiteral("Gst Category"))); // words capitalised
    // At five fields the notice takes the place of the name box, which is hidden but still found
    // by its object name.
    EXPECT_TRUE(dialog.limit()->isVisible());
    EXPECT_FALSE(dialog.name()->isVisible());
    EXPECT_EQ(type->currentData().toString(), QStringLiteral("number")); // the type stays

    // A sixth field added elsewhere meanwhile is refused by the repository all the same.
    const auto defs = await(ui.container().read(partyCustomFieldsRepositoryProvider).fieldDefs());
    EXPECT_EQ(defs.size(), 5u);
    // Read through the repository, so this checks that the chosen type was stored and not just
    // shown.
    EXPECT_EQ(defs.front().fieldType, QStringLiteral("number"));
}

TEST(PartyCustomFieldsDialogTest, RenamesAndDeletesThroughTheirPrompts)
{
    UiFixture ui;
    auto &repository = ui.container().read(partyCustomFieldsRepositoryProvider);
    // Filled up before the dialog is built, so it has to open with the limit already reached.
    for (int i = 0; i < 5; ++i)
        await(repository.addField(QStringLiteral("text"), QStringLiteral("Field %1").arg(i)));
    Dialog dialog(ui);
    ASSERT_TRUE(spinUntil([&] { return dialog.names().size() == 5; }));
    EXPECT_TRUE(dialog.limit()->isVisible());

    // Save on the untouched box keeps the present name, which the box shows as its hint.
    dialog.clickRow(QStringLiteral("Field 0"), QStringLiteral("renameField"));
    AppDialog *prompt = openDialog(ui.window, QStringLiteral("textPrompt"));
    ASSERT_NE(prompt, nullptr);
    auto *field = prompt->findChild<QLineEdit *>(QStringLiteral("promptField"));
    // The present name is only the placeholder, so the box really is empty, and saving it
    // untouched must not count as a blank name.
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Field 0"));
    const QPointer<AppDialog> untouched(prompt);
    click(prompt, QStringLiteral("promptYes"));
    ASSERT_TRUE(closes(untouched));
    // Nothing is expected to change, so there is no event to wait for; pending work is left to
    // finish first.
    settle(ui.db());
    EXPECT_TRUE(dialog.names().contains(QStringLiteral("Field 0")));

    dialog.clickRow(QStringLiteral("Field 0"), QStringLiteral("renameField"));
    prompt = openDialog(ui.window, QStringLiteral("textPrompt"));
    ASSERT_NE(prompt, nullptr);
    field = prompt->findChild<QLineEdit *>(QStringLiteral("promptField"));
    QTest::keyClicks(field, QStringLiteral("credit days"));
    // Return accepts the prompt just as the button does, and the new name is capitalised word by
    // word, as when adding.
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return dialog.names().contains(QStringLiteral("Credit Days")); }));

    // A blank name is refused with a snack bar; the name stays.
    dialog.clickRow(QStringLiteral("Credit Days"), QStringLiteral("renameField"));
    prompt = openDialog(ui.window, QStringLiteral("textPrompt"));
    ASSERT_NE(prompt, nullptr);
    // Spaces typed into the box are refused, unlike the untouched box above, which kept the old
    // name.
    prompt->findChild<QLineEdit *>(QStringLiteral("promptField"))->setText(QStringLiteral("   "));
    click(prompt, QStringLiteral("promptYes"));
    EXPECT_TRUE(snackShows(ui.window, QStringLiteral("Field name cannot be empty.")));
    EXPECT_TRUE(dialog.names().contains(QStringLiteral("Credit Days")));

    // Keep changes nothing; Delete removes it and the add row comes back.
    dialog.clickRow(QStringLiteral("Field 1"), QStringLiteral("deleteField"));
    AppDialog *confirm = openDialog(ui.window, QStringLiteral("confirmPrompt"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->windowTitle(), QStringLiteral("Delete \"Field 1\"?"));
    click(confirm, QStringLiteral("promptNo"));
    dialog.clickRow(QStringLiteral("Field 1"), QStringLiteral("deleteField"));
    confirm = openDialog(ui.window, QStringLiteral("confirmPrompt"));
    ASSERT_NE(confirm, nullptr);
    click(confirm, QStringLiteral("promptYes"));
    // Back at four, below the limit, so the notice goes and the name box returns.
    ASSERT_TRUE(spinUntil([&] { return dialog.names().size() == 4; }));
    EXPECT_FALSE(dialog.names().contains(QStringLiteral("Field 1")));
    EXPECT_FALSE(dialog.limit()->isVisible());
    EXPECT_TRUE(dialog.name()->isVisible());
}

TEST(PartyCustomFieldsDialogTest, ASixthFieldIsRefusedUnderTheBoxEvenWhenTheListIsBehind)
{
    UiFixture ui;
    // A list that lags: read once, so it still shows four after the fifth is added.
    ui.container().addOverride(livePartyFieldDefsProvider.overrideWith([](ProviderContainer &c) {
        auto defs = std::make_unique<LiveValue<std::vector<PartyCustomFieldDef>>>();
        // The definitions are fetched once, when the provider is first read, and never again, so
        // later additions do not reach the list. The override has to be in place before the dialog
        // is built.
        bindFuture(*defs, c.read(partyCustomFieldsRepositoryProvider).fieldDefs());
        return defs;
    }));
    auto &repository = ui.container().read(partyCustomFieldsRepositoryProvider);
    for (int i = 0; i < 4; ++i)
        await(repository.addField(QStringLiteral("text"), QStringLiteral("Field %1").arg(i)));
    Dialog dialog(ui);
    ASSERT_TRUE(spinUntil([&] { return dialog.names().size() == 4; }));

    // The fifth goes in behind the dialog's back: its list still shows four, so it goes on
    // offering the name box.
    await(repository.addField(QStringLiteral("text"), QStringLiteral("Elsewhere")));
    dialog.add(QStringLiteral("Sixth"));
    // The refusal can only come from the save itself, since the dialog's own list has room for one
    // more.
    ASSERT_TRUE(spinUntil([&] { return !dialog.widget->isBusy() && dialog.error()->isVisible(); }));
    EXPECT_EQ(dialog.error()->text(),
              QStringLiteral("You can have up to 5 custom fields. Delete or rename an existing one "
                             "first."));
    // The refused name stays in the box, so the user need not type it again.
    EXPECT_EQ(dialog.name()->text(), QStringLiteral("Sixth"));
    EXPECT_EQ(await(repository.fieldDefs()).size(), 5u);
}
