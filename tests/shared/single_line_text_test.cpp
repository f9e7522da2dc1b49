#include "shared/single_line_text.h"
#include "shared/user_facing_error.h"

#include <gtest/gtest.h>

namespace tarsin {
namespace {

TEST(SingleLineText, EveryLineBreakBecomesOneSpace)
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
        {QStringLiteral("\n\n"), QStringLiteral("  ")},
        {QStringLiteral("tab\tstays"), QStringLiteral("tab\tstays")},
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

} // namespace
} // namespace tarsin
