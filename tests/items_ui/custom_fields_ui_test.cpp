/*
 * Drives the custom fields dialog through its widgets and checks the outcome against the rows in
 * the database. The test is one continuous story: later stages work on the field that earlier ones
 * created, so the order of steps matters. Changes are polled with spinUntil because a click or
 * submit may return before the write and the screen's refresh are finished.
 */
#include "items/item_custom_fields_dao.h"
#include "items/item_custom_fields_repository.h"
#include "items/item_providers.h"
#include "items/ui/custom_fields_screen.h"

#include <QComboBox>
#include <QLabel>
#include <QToolButton>

#include "items_ui_fixture.h"

namespace tarsin {
namespace {

using namespace Qt::StringLiterals;

class CustomFieldsUi : public test::ItemsUiTest
{
protected:
    // Reads the live rows anew on each call, past the screen, so it can be polled inside
    // spinUntil.
    std::vector<ItemCustomFieldDef> defs()
    {
        return run([](Connection &c) { return ItemCustomFieldsDao(c).liveDefs(); });
    }
};

TEST_F(CustomFieldsUi, FieldsAreAddedUpToFiveAndSwitchedForInvoices)
{
    AppDialog *dialog = open(makeCustomFieldsDialog(container(), &window));
    ASSERT_NE(child(dialog, u"noCustomFieldsYet"_s), nullptr);
    type(dialog, u"newFieldName"_s, u"   "_s);
    click(dialog, u"addField"_s);
    EXPECT_EQ(child<QLabel>(dialog, u"newFieldNameError"_s)->text(), u"Enter a name."_s);
    EXPECT_TRUE(defs().empty());

    // This local hides the fixture's type() helper from here on, which is why later calls spell
    // out this->type.
    auto *type = child<QComboBox>(dialog, u"newFieldType"_s);
    type->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt reserves for a user's choice, so the test
    // emits it.
    emit type->activated(1);
    // The last argument submits the text; addField is not clicked this time.
    this->type(dialog, u"newFieldName"_s, u"Warranty months"_s, true);
    ASSERT_TRUE(test::spinUntil([&] { return defs().size() == 1; }));
    EXPECT_EQ(defs()[0].fieldType, u"number"_s);
    ASSERT_NE(child(dialog, u"fieldType"_s), nullptr);
    ASSERT_TRUE(test::spinUntil(
        [&] { return child<QLabel>(dialog, u"fieldType"_s)->text() == u"Number"_s; }));

    auto *toggle = child<QToolButton>(dialog, u"showOnInvoice"_s);
    EXPECT_EQ(toggle->toolTip(), u"Show on invoice (off)"_s);
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil([&] { return defs()[0].showOnInvoice; }));
    // Looked up afresh on each pass, so the check still holds if the row is rebuilt.
    ASSERT_TRUE(test::spinUntil([&] {
        return child<QToolButton>(dialog, u"showOnInvoice"_s)->toolTip() ==
               u"Show on invoice (on)"_s;
    }));

    // A blank rename is refused in a snack bar and the field keeps its name.
    click(dialog, u"renameRow"_s);
    QWidget *rename = waitForDialog(u"namePrompt"_s);
    ASSERT_NE(rename, nullptr);
    this->type(rename, u"namePromptField"_s, u"  "_s, true);
    EXPECT_TRUE(showsSnack(dialog, u"Field name cannot be empty."_s));
    EXPECT_EQ(defs()[0].name, u"Warranty months"_s);
    click(dialog, u"renameRow"_s);
    this->type(waitForDialog(u"namePrompt"_s), u"namePromptField"_s, u" Warranty "_s, true);
    ASSERT_TRUE(test::spinUntil([&] { return defs()[0].name == u"Warranty"_s; }));
    EXPECT_TRUE(defs()[0].showOnInvoice); // a rename keeps the switch

    // One field exists already, so F2 to F5 bring the total to five. They go in through the
    // repository, so the dialog has to notice a change it did not make.
    for (int i = 2; i <= 5; ++i)
        test::await(container()
                        .read(itemCustomFieldsRepositoryProvider)
                        .addField(ItemCustomFieldsRepository::kText, u"F%1"_s.arg(i)));
    ASSERT_NE(child(dialog, u"customFieldsMaximum"_s), nullptr);
    ASSERT_TRUE(test::spinUntil([&] {
        auto *bar = dialog->findChild<QWidget *>(u"addCustomFieldBar"_s);
        return bar == nullptr || bar->isHidden();
    }));

    click(dialog, u"deleteRow"_s);
    QWidget *prompt = waitForDialog(u"deletePrompt"_s);
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(child<QLabel>(prompt, u"deletePromptText"_s)
                    ->text()
                    .startsWith(u"It will be removed from your custom fields."_s));
    click(prompt, u"confirmDelete"_s);
    ASSERT_NE(child(dialog, u"addCustomFieldBar"_s), nullptr);
    EXPECT_EQ(defs().size(), 4u);
}

} // namespace
} // namespace tarsin
