/*
 * Types into the line edit of a searchable select field and reads back what its list offers, what
 * is highlighted and which callback ran. The fixture fills the field with three names and waits
 * for keyboard focus before a test starts. Choices and create requests land in two separate lists,
 * so a test can tell which of them Enter caused.
 */
#include "shared/ui/searchable_select_field.h"
#include "support/wait.h"

#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tarsin;

namespace {

class SelectFieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(600, 500);
        auto *layout = new QVBoxLayout(&window);
        field = new SearchableSelectField(&window);
        layout->addWidget(field);
        layout->addStretch();
        setItems({QStringLiteral("Ram Traders"), QStringLiteral("Shriram Stores"),
                  QStringLiteral("Ramesh")});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        field->lineEdit()->setFocus();
        // Focus arrives through the event loop, so the wait spins it; if it fails, gtest skips the
        // test body.
        ASSERT_TRUE(test::spinUntil([&] { return field->lineEdit()->hasFocus(); }));
    }

    // Replaces the whole configuration, callbacks included, so a test can call it again with other
    // items, even while the list is open.
    void setItems(std::vector<QString> items)
    {
        SelectFieldConfig<QString> config;
        config.items = std::move(items);
        config.itemLabel = [](const QString &s) { return s; };
        config.itemSearchText = [](const QString &s) { return s; };
        config.onSelected = [this](const QString &s) { selected << s; };
        config.onCreate = [this](const QString &q) { created << q; };
        config.createLabel = [](const QString &q) -> QString {
            return QStringLiteral("Create item \u201c") + q + QStringLiteral("\u201d");
        };
        field->configure(std::move(config));
    }

    void type(const QString &text) { QTest::keyClicks(field->lineEdit(), text); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(field->lineEdit(), k, m); }

    QWidget window;
    SearchableSelectField *field = nullptr;
    QStringList selected;
    QStringList created;
};

} // namespace

TEST_F(SelectFieldTest, PrefixMatchesComeFirstThenTheOthersThenCreate)
{
    type(QStringLiteral("ram"));
    ASSERT_TRUE(field->isOpen());
    EXPECT_EQ(field->shownEntries(), QStringList({"Ram Traders", "Ramesh", "Shriram Stores",
                                                  QStringLiteral("Create item \u201cram\u201d")}));
    ASSERT_EQ(field->matches().size(), 3u);
    EXPECT_EQ(field->matches()[0].labelRange, (TextRange{0, 3}));
    // Ranges run from the first matched character to one past the last: in Shriram the letters r,
    // a, m are at 4, 5 and 6, hence 4 to 7.
    EXPECT_EQ(field->matches()[2].labelRange, (TextRange{4, 7}));
    EXPECT_EQ(field->highlight(), 0);
}

TEST_F(SelectFieldTest, NoMatchesOffersCreateAndEnterRunsIt)
{
    type(QStringLiteral("zzz"));
    EXPECT_EQ(field->shownEntries(),
              QStringList({"No matches", QStringLiteral("Create item \u201czzz\u201d")}));
    key(Qt::Key_Down);
    // The "No matches" line takes a place in the shown entries but is no option, so index 0 here
    // is the second line shown.
    EXPECT_EQ(field->highlight(), 0); // the create entry is the only option
    key(Qt::Key_Return);
    EXPECT_EQ(created, QStringList({"zzz"}));
    EXPECT_FALSE(field->isOpen());
    EXPECT_EQ(field->lineEdit()->text(), QStringLiteral("zzz"));
}

TEST_F(SelectFieldTest, ArrowDownOnAnEmptyFieldOpensAndEnterChoosesAndWraps)
{
    key(Qt::Key_Down);
    ASSERT_TRUE(field->isOpen());
    // With no text the three items are listed without a create entry, so the last index is 2.
    EXPECT_EQ(field->optionCount(), 3);
    key(Qt::Key_Up); // wraps to the last
    EXPECT_EQ(field->highlight(), 2);
    key(Qt::Key_Down); // and back to the first
    EXPECT_EQ(field->highlight(), 0);
    key(Qt::Key_Return);
    EXPECT_EQ(selected, QStringList({"Ram Traders"}));
    EXPECT_EQ(field->lineEdit()->text(), QStringLiteral("Ram Traders"));
    EXPECT_FALSE(field->isOpen());

    // Typing after a choice filters again from the new text.
    key(Qt::Key_Backspace);
    EXPECT_TRUE(field->isOpen());
    EXPECT_EQ(field->matches().size(), 1u);
}

TEST_F(SelectFieldTest, OnlyFiftyOfManyMatchesAreListed)
{
    std::vector<QString> many;
    for (int i = 0; i < 300; ++i)
        many.push_back(QStringLiteral("Item ram %1").arg(i));
    setItems(many);
    type(QStringLiteral("ram"));
    EXPECT_EQ(field->matches().size(), 50u);
    // The create entry comes on top of the 50 listed matches, giving 51.
    EXPECT_EQ(field->optionCount(), 51);
}

TEST_F(SelectFieldTest, EscapeClosesThenReachesTheScreenAndCtrlEnterIsLeftAlone)
{
    int screenEscapes = 0;
    int saves = 0;
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    QObject::connect(escape, &QShortcut::activated, [&] { ++screenEscapes; });
    auto *save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), &window);
    QObject::connect(save, &QShortcut::activated, [&] { ++saves; });

    type(QStringLiteral("ra"));
    // The list is open, so a plain Enter would choose the highlighted item; with Ctrl the key goes
    // on to the window's shortcut instead.
    key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(selected.isEmpty());
    EXPECT_TRUE(field->isOpen());
    key(Qt::Key_Escape);
    EXPECT_FALSE(field->isOpen());
    // The first Escape is used up by closing the list; the second finds it closed and reaches the
    // shortcut.
    EXPECT_EQ(screenEscapes, 0);
    key(Qt::Key_Escape);
    EXPECT_EQ(screenEscapes, 1);
}

TEST_F(SelectFieldTest, NewItemsWhileOpenAreMatchedAtOnce)
{
    type(QStringLiteral("ram"));
    // The text is still "ram" and no key follows, so configuring must itself run the match again
    // on the new list.
    setItems({QStringLiteral("Rama Stores")});
    EXPECT_EQ(field->matches().size(), 1u);
    EXPECT_EQ(field->shownEntries().first(), QStringLiteral("Rama Stores"));
}
