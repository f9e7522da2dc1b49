#include "shared/single_line_text.h"
#include "shared/user_facing_error.h"

#include <gtest/gtest.h>

namespace tarsin {
namespace {

TEST(SingleLineText, BreaksAndTabsBecomeOneSpaceAndControlsGo)
{
    const struct Case
    {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("Ram Traders"), QStringLiteral("Ram Traders")},
        {QStringLiteral("Ram\nTraders"), QStringLiteral("Ram Traders")},
        {QStringLiteral("Ram\r\nTraders\r\n"), QStringLiteral("Ram Traders ")},
        {QStringLiteral("a\rb\vc\fd"), QStringLiteral("a b c d")},
        {QStringLiteral("a\u0085b\u2028c\u2029d"), QStringLiteral("a b c d")},
        {QStringLiteral("\n\n"), QStringLiteral(" ")},
        {QStringLiteral("tab\tgoes"), QStringLiteral("tab goes")},
        {QStringLiteral("Dal \r\n\t Special"), QStringLiteral("Dal Special")},
        {QStringLiteral("Dal\u0001\u0007\u007f\u009b Special\u0000"),
         QStringLiteral("Dal Special")},
        {QStringLiteral("two  spaces stay"), QStringLiteral("two  spaces stay")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(toSingleLine(c.in), c.out);
    }
}

TEST(SingleLineText, StoredNamesAreOneTrimmedLineOfAtMostTheLimit)
{
    EXPECT_EQ(storedName(QStringLiteral(" Ram\r\nTraders\n"), QStringLiteral("Name")),
              QStringLiteral("Ram Traders"));
    const QString longest(textLimits::name, QLatin1Char('x'));
    EXPECT_EQ(storedName(longest + QStringLiteral("\n"), QStringLiteral("Name")), longest);
    try {
        storedName(QString(10'000, QLatin1Char('x')), QStringLiteral("Item name"));
        FAIL() << "a name of 10,000 characters was taken";
    } catch (const InvalidDataException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Item name must be at most 120 characters."));
    }
}

TEST(SingleLineText, PrintedLinesAndNotesKeepOnlyWhatPrints)
{
    EXPECT_EQ(storedLine(QStringLiteral(" UTR\r\n4471\t09 ")), QStringLiteral("UTR 4471 09"));
    EXPECT_EQ(storedLine(QStringLiteral(" \n\t ")), std::nullopt);
    EXPECT_EQ(storedLine(std::nullopt), std::nullopt);
    EXPECT_EQ(storedNote(QStringLiteral(" Deliver\r\nby\rnoon\u2028\tgate 2\u0007 ")),
              QStringLiteral("Deliver\nby\nnoon\n gate 2"));
    EXPECT_EQ(storedNote(QStringLiteral("\r\n\u0001")), std::nullopt);
}

// Rows arriving from a peer get the same rule on their name columns, and nothing else.
TEST(SingleLineText, ArrivingRowsHaveTheirNamesCleaned)
{
    using Value = std::variant<std::monostate, std::int64_t, QString>;
    const std::vector<std::pair<QString, Value>> arrived = {
        {QStringLiteral("name"), QStringLiteral(" Dal\nSpecial\t")},
        {QStringLiteral("display_name"), QStringLiteral("HDFC\r\nCurrent")},
        {QStringLiteral("notes"), QStringLiteral("two\nlines")},
        {QStringLiteral("name_count"), std::int64_t(3)},
    };
    const auto cleaned = withCleanedNames(arrived);
    EXPECT_EQ(std::get<QString>(cleaned[0].second), QStringLiteral("Dal Special"));
    EXPECT_EQ(std::get<QString>(cleaned[1].second), QStringLiteral("HDFC Current"));
    EXPECT_EQ(std::get<QString>(cleaned[2].second), QStringLiteral("two\nlines"));
    EXPECT_EQ(std::get<std::int64_t>(cleaned[3].second), 3);
}

} // namespace
} // namespace tarsin
