/*
 * Checks how whole paise and thousandths of a unit become text, and how typed text becomes such
 * integers again. The formatters work on signed 64-bit counts and are tried at both ends of that
 * range. The readers return an empty optional for text they cannot read, so that a typing slip
 * never turns into a stored zero; only the OrBlank variants take blank text as 0.
 */
#include "shared/money_format.h"
#include "shared/qt_printers.h"

#include <gtest/gtest.h>

#include <limits>

namespace tarsin {
namespace {

// The last three digits of the rupees form one group and those before them go in pairs: 1234567890
// paise are 12345678 rupees and 90 paise, hence 1,23,45,678.90. For -1 the rupee part is 0 and
// carries no sign, so the minus must come from the whole amount. The smallest 64-bit value has no
// positive counterpart in that type, so plain negation would overflow.
TEST(FormatMoney, IndianGroupingAndTwoDecimals)
{
    const struct Case
    {
        std::int64_t paise;
        const char *text;
    } cases[] = {
        {0, "₹0.00"},
        {5, "₹0.05"},
        {100, "₹1.00"},
        {99999, "₹999.99"},
        {100000, "₹1,000.00"},
        {123456, "₹1,234.56"},
        {10000000, "₹1,00,000.00"},
        {1234567890, "₹1,23,45,678.90"},
        {-150, "-₹1.50"},
        {-1, "-₹0.01"},
        {-123456789, "-₹12,34,567.89"},
        // Whole paise stay exact beyond the 53 bits a double holds.
        {std::numeric_limits<std::int64_t>::max(), "₹92,23,37,20,36,85,47,758.07"},
        {std::numeric_limits<std::int64_t>::min(), "-₹92,23,37,20,36,85,47,758.08"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.paise);
        EXPECT_EQ(formatMoney(c.paise), QString::fromUtf8(c.text));
    }
}

// Only zeros after the point go: 118050 becomes 1,180.5, while 10000000 keeps the zeros of
// 1,00,000.
TEST(FormatPrintedMoney, GroupedWithoutSignOrTrailingZeros)
{
    const struct Case
    {
        std::int64_t paise;
        const char *text;
    } cases[] = {
        {0, "0"},
        {5, "0.05"},
        {50, "0.5"},
        {100, "1"},
        {118050, "1,180.5"},
        {118000, "1,180"},
        {118001, "1,180.01"},
        {10000000, "1,00,000"},
        {1234567890, "1,23,45,678.9"},
        {-118050, "-1,180.5"},
        {std::numeric_limits<std::int64_t>::min(), "-92,23,37,20,36,85,47,758.08"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.paise);
        EXPECT_EQ(formatPrintedMoney(c.paise), QString::fromUtf8(c.text));
    }
}

// Quantities count in thousandths and are not grouped: 1234567 gives 1234.567.
TEST(FormatQuantity, UpToThreeDecimalsWithoutTrailingZeros)
{
    const struct Case
    {
        std::int64_t milli;
        const char *text;
    } cases[] = {
        {1500, "1.5"},   {2000, "2"},     {1, "0.001"},          {0, "0"},       {10000, "10"},
        {-2500, "-2.5"}, {-250, "-0.25"}, {1234567, "1234.567"}, {1010, "1.01"}, {-1, "-0.001"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.milli);
        EXPECT_EQ(formatQuantity(c.milli), QString::fromUtf8(c.text));
    }
}

// The one reader of typed figures: grouping commas go, anything else unreadable is nothing,
// never 0.
TEST(ReadAmountToPaise, GroupedDecimalsRoundedHalfAwayFromZero)
{
    // An empty optional in the table means that the text must be refused.
    const std::optional<std::int64_t> none;
    const struct Case
    {
        const char *text;
        std::optional<std::int64_t> paise;
    } cases[] = {
        {"12.5", 1250},
        {" 7 ", 700},
        {"\t-3.25\n", -325},
        {"+4", 400},
        {"0.29", 29},   // 28.999999999999996 before rounding
        {"1.005", 100}, // the binary product lands below the half
        {"0.125", 13},
        {"-0.125", -13},
        {".5", 50},
        {"5.", 500},
        {"1e2", 10000},
        {"1E-2", 1},
        {"1,200", 120000},
        {"12,000.50", 1200050},
        {"1,00,000", 10000000},
        {"-1,500", -150000},
        {"100,000", 10000000},
        {"1,234,567.5", 123456750},
        {"12,34,567", 123456700},
        {"1,5", none}, // a comma where digits never group is not dropped
        {"12,34,5", none},
        {"1,2345", none},
        {"1,23,4567", none},
        {"1,234,56", none},
        {"1.5,000", none},
        {"12000O", none},
        {",5", none},
        {"5,", none},
        {"1,,000", none},
        {"1, 000", none},
        {"1 000", none},
        {"₹10", none},
        {"", none},
        {"   ", none},
        {"abc", none},
        {"NaN", none},
        {"Infinity", none},
        {"1e400", none},
        {"1e", none},
        {"-", none},
        {".", none},
        {"1.2.3", none},
        {"0x10", none},
        {"１２", none}, // full-width digits are no ASCII digits
        {"1e30", none}, // past what a double holds exactly: refused, never clamped
        {"-1e30", none},
        {"10,00,00,00,00,000.50", 100000000000050},
        {"10,00,00,00,00,00,000", none},
    };
    // Commas may follow Indian or Western grouping, so 1,00,000 and 100,000 both read as 10000000
    // paise. Halves round away from zero: 0.125 times 100 is 12.5 and gives 13. The last row is
    // 10^14 rupees, or 10^16 paise, which is past 2^53 (about 9.007 * 10^15), where a double no
    // longer holds every integer.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readAmountToPaise(QString::fromUtf8(c.text)), c.paise);
    }
}

TEST(ReadQuantityToMilli, ScalesByThousand)
{
    const std::optional<std::int64_t> none;
    const struct Case
    {
        const char *text;
        std::optional<std::int64_t> milli;
    } cases[] = {
        {"2", 2000},      {"0.1234", 123}, {"0.0005", 1},      {"-0.0005", -1},
        {"1.5 kg", none}, {"2.5", 2500},   {"1,200", 1200000}, {"1,00,000", 100000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readQuantityToMilli(QString::fromUtf8(c.text)), c.milli);
    }
}

TEST(ReadAmountToPaise, BlankIsZeroOnlyWhereAsked)
{
    // Blank text counts as 0 here, but unreadable text such as abc still gives nothing. The
    // message quotes the typed text without its outer spaces.
    EXPECT_EQ(readAmountOrBlank(QStringLiteral("  ")), 0);
    EXPECT_EQ(readQuantityOrBlank(QString()), 0);
    EXPECT_EQ(readAmountOrBlank(QStringLiteral("abc")), std::nullopt);
    EXPECT_EQ(readAmountToPaise(QString()), std::nullopt);
    EXPECT_EQ(unreadableFigureMessage(QStringLiteral("Rate"), QStringLiteral(" 12000O ")),
              QStringLiteral("Rate \u201c12000O\u201d is not a number."));
}

TEST(ReadAmountToPaise, FormattedAmountDoesNotReadBack)
{
    // The rupee sign makes the formatted amount unreadable, so an edit field cannot be filled from
    // formatMoney. A formatted quantity has no such sign and reads back exactly.
    EXPECT_EQ(readAmountToPaise(formatMoney(123456)), std::nullopt);
    EXPECT_EQ(readQuantityToMilli(formatQuantity(1234567)), 1234567);
}

} // namespace
} // namespace tarsin
