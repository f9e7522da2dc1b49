/*
 * Exercises the category manager, the location manager and the category picker, from typed names
 * to the rows, messages and stored data that follow. In the managers a refused new name is
 * reported under its field, while a refused rename or deletion appears in the snack bar. Names are
 * trimmed and compared without regard to letter case, and rows are listed by name, so the tests
 * compare whole lists in order. Changes arrive asynchronously and rebuild the rows, so widgets are
 * looked up again after each one.
 */
#include "items/category_repository.h"
#include "items/godown_repository.h"
#include "items/item_categories_dao.h"
#include "items/item_providers.h"
#include "items/ui/category_picker.h"
#include "items/ui/godowns_screen.h"
#include "items/ui/manage_categories_dialog.h"
#include "items/ui/status_badge.h"
#include "support/click.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

#include "items_ui_fixture.h"

namespace tarsin {
namespace {

using namespace Qt::StringLiterals;

// Reads a manager by object name: each row has a label called rowName, and a field's error label
// is named after the field with Error added.
class NamedListsUi : public test::ItemsUiTest
{
protected:
    // isHidden tells only of a widget's own state, so the row around the label is checked as well;
    // otherwise labels in hidden rows would be counted.
    QStringList rowNames(QWidget *root)
    {
        QStringList names;
        for (QLabel *label : root->findChildren<QLabel *>(u"rowName"_s)) {
            if (!label->isHidden() && label->parentWidget() && !label->parentWidget()->isHidden())
                names << label->text();
        }
        return names;
    }
    // Compares the order as well as the names, and gives false if the list does not match in time.
    bool waitForRows(QWidget *root, const QStringList &expected)
    {
        return test::spinUntil([&] { return rowNames(root) == expected; });
    }
    // A missing label and a hidden one both give an empty string, meaning that no error shows. It
    // does not wait, so a caller expecting a late error must poll it.
    QString errorUnder(QWidget *root, const QString &field)
    {
        auto *label = root->findChild<QLabel *>(field + u"Error"_s);
        return label && !label->isHidden() ? label->text() : QString();
    }
};

TEST_F(NamedListsUi, CategoriesAreAddedRenamedAndDeletedWithTheirRules)
{
    AppDialog *dialog = open(makeManageCategoriesDialog(container(), &window));
    ASSERT_NE(child(dialog, u"noCategoriesYet"_s), nullptr);

    click(dialog, u"newCategoryFieldAdd"_s);
    EXPECT_EQ(errorUnder(dialog, u"newCategoryField"_s), u"Enter a name."_s);
    // Return adds the category; the name is stored without its spaces, and the field is emptied
    // for the next one.
    type(dialog, u"newCategoryField"_s, u"  Spices "_s, true);
    ASSERT_TRUE(waitForRows(dialog, {u"Spices"_s}));
    EXPECT_EQ(child<QLineEdit>(dialog, u"newCategoryField"_s)->text(), QString());

    type(dialog, u"newCategoryField"_s, u"SPICES"_s, true);
    // Unlike the blank name above, a duplicate is reported with a delay, so this waits. The
    // message quotes the name as typed, not the stored Spices.
    ASSERT_TRUE(
        test::spinUntil([&] { return !errorUnder(dialog, u"newCategoryField"_s).isEmpty(); }));
    EXPECT_EQ(errorUnder(dialog, u"newCategoryField"_s),
              u"A category named \"SPICES\" already exists."_s);
    type(dialog, u"newCategoryField"_s, u"x"_s);
    EXPECT_EQ(errorUnder(dialog, u"newCategoryField"_s), QString()); // typing clears it

    click(dialog, u"renameRow"_s);
    QWidget *prompt = waitForDialog(u"namePrompt"_s);
    ASSERT_NE(prompt, nullptr);
    // type selects the field's whole text first, so the new name replaces whatever the prompt was
    // filled with.
    type(prompt, u"namePromptField"_s, u"Masala"_s, true);
    ASSERT_TRUE(waitForRows(dialog, {u"Masala"_s}));

    // One live item keeps the category: the prompt says so and the item loses it.
    const auto category =
        run([](Connection &c) { return ItemCategoriesDao(c).liveCategories().front(); });
    run([&](Connection &c) {
        c.execute(u"INSERT INTO items (created_at, updated_at, uuid, name, category_uuid) VALUES "
                  u"(1, 1, 'i-1', 'Chilli', ?)"_s,
                  {category.uuid});
    });
    click(dialog, u"deleteRow"_s);
    prompt = waitForDialog(u"deletePrompt"_s);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(child<QLabel>(prompt, u"deletePromptText"_s)->text(),
              u"\u201cMasala\u201d is assigned to 1 item. Deleting it will unassign that item "
              u"(they stay in your catalogue, just without a category)."_s);
    EXPECT_EQ(child<QPushButton>(prompt, u"confirmDelete"_s)->text(), u"Delete and unassign"_s);
    click(prompt, u"confirmDelete"_s);
    // Waiting for the empty-list text means the deletion has gone through before the item is read
    // back.
    ASSERT_NE(child(dialog, u"noCategoriesYet"_s), nullptr);
    EXPECT_EQ(run([](Connection &c) { return c.queryValue(u"SELECT category_uuid FROM items"_s); }),
              SqlValue{});
}

TEST_F(NamedListsUi, TheCategoryPickerCreatesOrPicksTheExistingName)
{
    const ItemCategory tea =
        test::await(container().read(categoryRepositoryProvider).addCategory(u"Tea"_s));
    // Empty until the picker reports a uuid. A report of no category would leave it empty too, so
    // it must be reset before each new pick.
    std::optional<QString> picked;
    auto *picker = new CategoryPicker(
        container(), QStringLiteral("gone"),
        [&](const std::optional<QString> &uuid) { picked = uuid; }, &window);
    picker->show();
    QComboBox *combo = picker->comboBox();
    // The three entries are none, Tea and the one that creates a category.
    ASSERT_TRUE(test::spinUntil([&] { return combo->count() == 3; }));
    EXPECT_EQ(combo->currentText(), u"\u2014 none \u2014"_s); // a category that is gone shows none
    EXPECT_EQ(combo->itemText(2), u"+ New category\u2026"_s);

    combo->setCurrentIndex(2);
    // Setting the index does not emit activated, so the user's choice is signalled by hand.
    emit combo->activated(2);
    QWidget *prompt = waitForDialog(u"namePrompt"_s);
    ASSERT_NE(prompt, nullptr);
    type(prompt, u"namePromptField"_s, u" tEA "_s, true);
    ASSERT_TRUE(test::spinUntil([&] { return picked.has_value(); }));
    // Trimmed and compared without case, the typed name is Tea, so the existing category is picked
    // and no second one is made.
    EXPECT_EQ(picked, tea.uuid);
    EXPECT_EQ(combo->currentText(), u"Tea"_s);

    picked.reset();
    emit combo->activated(2);
    prompt = waitForDialog(u"namePrompt"_s);
    type(prompt, u"namePromptField"_s, u"Coffee"_s, true);
    ASSERT_TRUE(test::spinUntil([&] { return picked.has_value(); }));
    // The new category's entry may show up after the pick is reported, so it has its own wait.
    ASSERT_TRUE(test::spinUntil([&] { return combo->currentText() == u"Coffee"_s; }));

    // A blank name creates nothing and says nothing.
    picked.reset();
    // With Coffee added there are four entries, so the creating one has moved from index 2 to 3.
    emit combo->activated(combo->count() - 1);
    // A QPointer turns null when the prompt is deleted, which is how the wait below sees that it
    // has closed.
    QPointer<QWidget> blank = waitForDialog(u"namePrompt"_s);
    type(blank, u"namePromptField"_s, u"   "_s, true);
    ASSERT_TRUE(test::spinUntil([&] { return blank.isNull(); })); // deleted once answered
    EXPECT_FALSE(picked.has_value());
    EXPECT_FALSE(SnackBar::of(picker)->isShowing());
    // Tea and Coffee: neither the repeated name nor the blank one added a category.
    EXPECT_EQ(run([](Connection &c) { return ItemCategoriesDao(c).liveCategories().size(); }), 2u);
}

TEST_F(NamedListsUi, LocationsKeepOneDefaultThatCannotBeDeletedWhileOthersLive)
{
    AppDialog *dialog = open(makeGodownsDialog(container(), &window));
    ASSERT_NE(child(dialog, u"noLocationsYet"_s), nullptr);
    type(dialog, u"newLocationField"_s, u"Main"_s, true);
    ASSERT_TRUE(waitForRows(dialog, {u"Main"_s}));
    // The first location becomes the default without being asked.
    ASSERT_NE(child(dialog, u"defaultLocationBadge"_s), nullptr);
    type(dialog, u"newLocationField"_s, u"Back room"_s, true);
    // Back room was added later but comes first, since rows go by name.
    ASSERT_TRUE(waitForRows(dialog, {u"Back room"_s, u"Main"_s}));
    type(dialog, u"newLocationField"_s, u"main"_s, true);
    ASSERT_TRUE(
        test::spinUntil([&] { return !errorUnder(dialog, u"newLocationField"_s).isEmpty(); }));
    EXPECT_EQ(errorUnder(dialog, u"newLocationField"_s),
              u"A location named \"main\" already exists."_s);

    // The default is the second row ("Main"); deleting it is refused.
    const auto deleteButtons = [&] {
        QList<QToolButton *> shown;
        for (QToolButton *b : dialog->findChildren<QToolButton *>(u"deleteRow"_s)) {
            if (b->parentWidget() && !b->parentWidget()->isHidden())
                shown << b;
        }
        return shown;
    };
    // The rows are built anew on each change and shown by a queued call, so wait for both.
    const auto clickSecondDelete = [&] {
        // Null unless exactly two rows show, so the click cannot land on a list that is still
        // being rebuilt.
        ASSERT_TRUE(test::clickWhenShown([&]() -> QAbstractButton * {
            const QList<QToolButton *> shown = deleteButtons();
            return shown.size() == 2 ? shown.at(1) : nullptr;
        }));
    };
    clickSecondDelete();
    QWidget *prompt = waitForDialog(u"deletePrompt"_s);
    ASSERT_NE(prompt, nullptr);
    click(prompt, u"confirmDelete"_s);
    // The refusal comes only after the prompt is confirmed, so the prompt itself is no sign that
    // deletion is allowed.
    EXPECT_EQ(snack(dialog), u"This is the default location. Make another location the default "
                             u"before deleting it."_s);

    click(dialog, u"makeDefault"_s);
    // The rows are rebuilt, so the badge is searched for on each turn, and its neighbouring label
    // tells which location it now marks.
    ASSERT_TRUE(test::spinUntil([&] {
        auto *badge = dialog->findChild<StatusBadge *>(u"defaultLocationBadge"_s);
        return badge && !badge->isHidden() &&
               badge->parentWidget()->findChild<QLabel *>(u"rowName"_s)->text() == u"Back room"_s;
    }));
    // The order does not depend on the default, so the second row is still Main, which may now go.
    clickSecondDelete();
    prompt = waitForDialog(u"deletePrompt"_s);
    ASSERT_NE(prompt, nullptr);
    click(prompt, u"confirmDelete"_s);
    ASSERT_TRUE(waitForRows(dialog, {u"Back room"_s}));
}

// Both managers share their rename: a blank name or another row's name (in another letter
// case) is refused in a snack bar and the rows stay; a change of case alone is a rename. The
// last row is the one renamed.
TEST_F(NamedListsUi, RenamesRefuseBlankAndTakenNamesInBothManagers)
{
    test::await(container().read(categoryRepositoryProvider).addCategory(u"Tea"_s));
    test::await(container().read(categoryRepositoryProvider).addCategory(u"Coffee"_s));
    test::await(container().read(godownRepositoryProvider).addGodown(u"Main"_s));
    test::await(container().read(godownRepositoryProvider).addGodown(u"Back"_s));
    // rows is in shown order: rows[1] is the one renamed, and takenName is rows[0] in another
    // letter case.
    struct Case
    {
        const char *what;
        std::function<AppDialog *()> open;
        QStringList rows;
        QString blankRefusal;
        QString takenName;
        QString takenRefusal;
    };
    const Case cases[] = {
        {"categories",
         [&] { return makeManageCategoriesDialog(container(), &window); },
         {u"Coffee"_s, u"Tea"_s},
         u"Category name cannot be empty."_s,
         u"cOFFEE"_s,
         u"A category named \"cOFFEE\" already exists."_s},
        {"locations",
         [&] { return makeGodownsDialog(container(), &window); },
         {u"Back"_s, u"Main"_s},
         u"Location name cannot be empty."_s,
         u"bACK"_s,
         u"A location named \"bACK\" already exists."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AppDialog *dialog = open(c.open());
        ASSERT_TRUE(waitForRows(dialog, c.rows));
        for (const auto &[typed, refusal] :
             {std::pair{u"   "_s, c.blankRefusal}, std::pair{c.takenName, c.takenRefusal}}) {
            // child returns the last match that is not hidden, which is the button of the last
            // row.
            click(dialog, u"renameRow"_s);
            QWidget *prompt = waitForDialog(u"namePrompt"_s);
            ASSERT_NE(prompt, nullptr);
            type(prompt, u"namePromptField"_s, typed, true);
            // showsSnack also clears the bar, so the next refusal cannot be mistaken for this one.
            EXPECT_TRUE(showsSnack(dialog, refusal));
            EXPECT_EQ(rowNames(dialog), c.rows);
        }
        click(dialog, u"renameRow"_s);
        // Tea becomes TEA: the only name it matches is its own, which must not count as taken.
        type(waitForDialog(u"namePrompt"_s), u"namePromptField"_s, c.rows[1].toUpper(), true);
        EXPECT_TRUE(waitForRows(dialog, {c.rows[0], c.rows[1].toUpper()}));
        // The fixture would delete the dialog only at the end of the test; the next manager should
        // open with this one gone.
        delete dialog;
    }
}

} // namespace
} // namespace tarsin
