/*
 * Puts text into line edits by keystrokes and by insertion, and checks that two text-shaping
 * helpers leave the field and a copy taken on its change signal equal. The copy is connected
 * before a helper is applied, so a helper that reshapes the text after that signal must still
 * bring the copy up to date. The start text is also set first, which shows how a helper treats
 * what is already there.
 */
#include "shared/single_line_text.h"
#include "shared/ui/ui_helpers.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTest>

#include <gtest/gtest.h>

using namespace tarsin;

namespace {

// A form copies the field on every change, as the screens do; the copy must be what shows.
struct CopiedField
{
    QLineEdit edit;
    QString copy;
    CopiedField()
    {
        QObject::connect(&edit, &QLineEdit::textChanged, &edit,
                         [this](const QString &text) { copy = text; });
    }
};

TEST(CapitaliseWhileTyping, TheCopyOnChangeIsWhatTheFieldShows)
{
    const struct Case
    {
        bool everyLetter;
        const char *start;
        int cursor;
        const char *typed;
        const char *shown;
    } cases[] = {
        {true, "", 0, "sgs", "SGS"},
        {true, "", 0, "ab", "AB"},
        {true, "INV", 3, "x", "INVX"},
        {true, "IN", 1, "v", "IVN"},
        {false, "", 0, "ram traders", "Ram Traders"},
        {false, "", 0, "sri ram", "Sri Ram"},
        {false, "Ram", 0, "shri ", "Shri Ram"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        CopiedField field;
        field.edit.setText(QString::fromUtf8(c.start));
        capitaliseWhileTyping(&field.edit, c.everyLetter);
        // setText leaves the cursor at the end, so the place to type is set afterwards.
        field.edit.setCursorPosition(c.cursor);
        QTest::keyClicks(&field.edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(field.edit.text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(field.copy, field.edit.text());
        // Reshaping must not throw the cursor to the end: "v" typed at 1 in "IN" leaves it at 2,
        // before the N.
        EXPECT_EQ(field.edit.cursorPosition(), c.cursor + int(qstrlen(c.typed)));
    }
}

TEST(CapitaliseWhileTyping, PastedTextIsShapedAndTheFieldsOwnRuleStillHolds)
{
    CopiedField field;
    field.edit.setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Z0-9]{0,4}")), &field.edit));
    capitaliseWhileTyping(&field.edit, true);
    // The validator takes capitals and digits, so "ab1" gets in just because its letters are
    // raised before the rule can refuse them.
    field.edit.insert(QStringLiteral("ab1"));
    EXPECT_EQ(field.edit.text(), QStringLiteral("AB1"));
    EXPECT_EQ(field.copy, QStringLiteral("AB1"));
    field.edit.insert(QStringLiteral("cd")); // a fifth character breaks the field's own rule
    EXPECT_EQ(field.edit.text(), QStringLiteral("AB1"));
    EXPECT_EQ(field.copy, QStringLiteral("AB1"));
}

TEST(KeepToOneLine, PastedBreaksBecomeSpacesAndTheLimitHolds)
{
    const QString longest(textLimits::name, QLatin1Char('x'));
    const struct Case
    {
        const char *label;
        QString start;
        QString pasted;
        QString shown;
    } cases[] = {
        {"breaks", QString(), QStringLiteral("Ram\r\nTraders\nPvt"),
         QStringLiteral("Ram Traders Pvt")},
        {"too long", QString(), QString(10'000, QLatin1Char('x')), longest},
        {"full", longest, QStringLiteral("y"), longest},
        {"stored before the limit", longest + QStringLiteral("zz"), QString(),
         longest + QStringLiteral("zz")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        CopiedField field;
        field.edit.setText(c.start);
        // The limit applies to edits from here on: a start text two characters too long stays
        // whole when nothing is pasted.
        keepToOneLine(&field.edit, textLimits::name);
        field.edit.end(false);
        // A carriage return with its line feed counts as one break and gives one space.
        field.edit.insert(c.pasted);
        EXPECT_EQ(field.edit.text(), c.shown);
        EXPECT_EQ(field.edit.text(), field.copy.isEmpty() ? c.start : field.copy);
    }
}

} // namespace
