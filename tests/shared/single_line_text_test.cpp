/*
 * Checks how names, printed lines and notes are cleaned before they are stored. toSingleLine does
 * the character work without trimming; the stored variants are also checked for trimming, and for
 * names a length limit. Notes differ in that they keep their line breaks. The last test applies
 * the name rule to whole rows of column and value pairs.
 */
#include "shared/single_line_text.h"
#include "shared/user_facing_error.h"

#include <gtest/gtest.h>

namespace tarsin {
namespace {

TEST(SingleLineText, BreaksAndTabsBecomeOneSpaceAndControlsGo)
{
    // These are QString values rather than character pointers because one input contains U+0000,
    // at which a pointer-based conversion would stop.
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
    // A run holding a break or tab collapses together with the spaces around it, so "Dal \\r\\n\\t
    // Special" gets one space, but two plain spaces remain. A trailing break leaves a space, as
    // nothing is trimmed here.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(toSingleLine(c.in), c.out);
    }
}

// Pasted from a web page or a spreadsheet, a name can carry characters that print nothing;
// kept, they make a second "Rice" that no search or duplicate check finds.
TEST(SingleLineText, InvisibleAndDirectionCharactersGo)
{
    // Zero-width joiners (U+200D) and non-joiners (U+200C) depend on their neighbours: they stay
    // between two Indian-script letters or signs, and go at the end of the text, before a space or
    // among Latin letters.
    const struct Case
    {
        const char16_t *in;
        const char16_t *out;
    } cases[] = {
        {u"\uFEFFRice", u"Rice"},
        {u"Ri\u200Bce\u2060", u"Rice"},
        {u"Ri\u00ADce", u"Rice"},
        {u"\u202ERice\u202C", u"Rice"},
        {u"\u2066Rice\u2069\u200E\u200F\u061C", u"Rice"},
        {u"Ri\u200Dce Ba\u200Cg", u"Rice Bag"},
        {u"\u200DRice\u200C", u"Rice"},
        // Between Indian-script letters the joiners shape the text and stay.
        {u"\u0915\u094D\u200D\u0937", u"\u0915\u094D\u200D\u0937"},
        {u"\u0930\u094D\u200C\u092F", u"\u0930\u094D\u200C\u092F"},
        {u"\u0D28\u0D4D\u200D", u"\u0D28\u0D4D"},
        {u"\u0915\u200D Rice", u"\u0915 Rice"},
    };
    for (const Case &c : cases) {
        const QString in = QString::fromUtf16(c.in);
        SCOPED_TRACE(in.toStdString());
        EXPECT_EQ(toSingleLine(in), QString::fromUtf16(c.out));
    }
    EXPECT_EQ(storedName(QStringLiteral(" \uFEFFRice\u200B "), QStringLiteral("Name")),
              QStringLiteral("Rice"));
    // The break survives in a note while the invisible characters around it go.
    EXPECT_EQ(storedNote(QStringLiteral("Deliver\u202E\nby noon\u00AD")),
              QStringLiteral("Deliver\nby noon"));
}

TEST(SingleLineText, StoredNamesAreOneTrimmedLineOfAtMostTheLimit)
{
    EXPECT_EQ(storedName(QStringLiteral(" Ram\r\nTraders\n"), QStringLiteral("Name")),
              QStringLiteral("Ram Traders"));
    const QString longest(textLimits::name, QLatin1Char('x'));
    // The limit applies to the cleaned text: with its line break this input is one character too
    // long, yet it is accepted.
    EXPECT_EQ(storedName(longest + QStringLiteral("\n"), QStringLiteral("Name")), longest);
    try {
        // A name that is too long is refused with an error, not cut, and the label passed in opens
        // the message.
        storedName(QString(10'000, QLatin1Char('x')), QStringLiteral("Item name"));
        FAIL() << "a name of 10,000 characters was taken";
    } catch (const InvalidDataException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Item name must be at most 120 characters."));
    }
}

TEST(SingleLineText, PrintedLinesAndNotesKeepOnlyWhatPrints)
{
    // Text with nothing left after cleaning becomes an empty optional instead of an empty string,
    // just like a value that was missing from the start.
    EXPECT_EQ(storedLine(QStringLiteral(" UTR\r\n4471\t09 ")), QStringLiteral("UTR 4471 09"));
    EXPECT_EQ(storedLine(QStringLiteral(" \n\t ")), std::nullopt);
    EXPECT_EQ(storedLine(std::nullopt), std::nullopt);
    // CR LF, a lone CR and U+2028 each become one line feed. The tab after U+2028 becomes a space
    // and stays, since only the ends of the whole note are trimmed.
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
    // The two name columns are cleaned and trimmed, while notes keep their break. The integer
    // under name_count must pass through with its type intact, or std::get would throw.
    const auto cleaned = withCleanedNames(arrived);
    EXPECT_EQ(std::get<QString>(cleaned[0].second), QStringLiteral("Dal Special"));
    EXPECT_EQ(std::get<QString>(cleaned[1].second), QStringLiteral("HDFC Current"));
    EXPECT_EQ(std::get<QString>(cleaned[2].second), QStringLiteral("two\nlines"));
    EXPECT_EQ(std::get<std::int64_t>(cleaned[3].second), 3);
}

} // namespace
} // namespace tarsin
