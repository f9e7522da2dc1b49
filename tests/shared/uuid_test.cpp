/*
 * Checks the UUID helpers: time-ordered version 7 ids, name-based version 5 ids and the parser
 * from text to bytes. expectUuidText holds the text shape both generators must give, while the
 * tests look at the digits peculiar to each version. Passing a fixed millisecond to newUuidV7
 * makes the leading digits predictable.
 */
#include "shared/invalid_argument_error.h"
#include "shared/qt_printers.h"
#include "shared/uuid.h"

#include <QSet>

#include <gtest/gtest.h>

namespace tarsin {
namespace {

void expectUuidText(const QString &text)
{
    // A fatal check leaves only this helper, not the calling test. It must come first, as the loop
    // reads up to index 35.
    ASSERT_EQ(text.size(), 36) << text.toStdString();
    for (int i = 0; i < 36; ++i) {
        const QChar c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(c, QLatin1Char('-')) << text.toStdString();
        else
            EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')) << text.toStdString();
    }
}

TEST(NewUuidV7, TimestampVersionAndVariant)
{
    const QString id = newUuidV7(1700000000000);
    expectUuidText(id);
    // 1700000000000 is 0x18bcfe56800; padded to 12 hex digits it reads 018bcfe5-6800, and the 7
    // after it is the version.
    EXPECT_TRUE(id.startsWith(QStringLiteral("018bcfe5-6800-7"))) << id.toStdString();
    // The variant's top bits are 10, so the digit after the third dash can only be 8, 9, a or b.
    EXPECT_TRUE(QStringLiteral("89ab").contains(id[19])) << id.toStdString();
}

TEST(NewUuidV7, SameMillisecondDiffersInRandomBitsOnly)
{
    QSet<QString> seen;
    for (int i = 0; i < 1000; ++i) {
        const QString id = newUuidV7(1700000000000);
        EXPECT_EQ(id.left(13), QStringLiteral("018bcfe5-6800"));
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000);
}

TEST(NewUuidV7, LaterMillisecondsSortLater)
{
    // The texts part at 6800 against 6801, before the first random digit, so chance cannot change
    // the order.
    EXPECT_LT(newUuidV7(1700000000000), newUuidV7(1700000000001));
    expectUuidText(newUuidV7());
}

TEST(UuidV5, MatchesTheRfcConstructionInTheProgramNamespace)
{
    // Expected texts computed independently (RFC 4122 name-based SHA-1) in the same namespace.
    const struct Case
    {
        const char *name;
        const char *uuid;
    } cases[] = {
        {"org-1:fy:2024-25", "ef3f1a45-669c-5b41-8084-3deeab4de6ec"},
        {"", "54673547-883e-5bb8-905c-83bfdc52e5c8"},
        {"₹ नमस्ते", "89c24ac7-74ce-5182-b7bd-0fe570e3c6b1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = uuidV5(QString::fromUtf8(c.name));
        expectUuidText(id);
        EXPECT_EQ(id, QString::fromLatin1(c.uuid));
        EXPECT_EQ(id[14], QLatin1Char('5'));
        EXPECT_EQ(uuidV5(QString::fromUtf8(c.name)), id);
    }
    EXPECT_NE(uuidV5(QStringLiteral("a")), uuidV5(QStringLiteral("A")));
}

TEST(UuidBytesFromText, ReadsDashedOrPlainHexInEitherCase)
{
    const auto bytes = uuidBytesFromText(QStringLiteral("B0149BC3-3650-41a2-a3bd-1d23aa8841f5"));
    EXPECT_EQ(bytes[0], 0xb0);
    EXPECT_EQ(bytes[15], 0xf5);
    EXPECT_EQ(bytes, uuidNamespaceBytes());
    EXPECT_EQ(uuidBytesFromText(QStringLiteral("b0149bc3365041a2a3bd1d23aa8841f5")), bytes);
}

TEST(UuidBytesFromText, RefusesWrongLengthOrDigits)
{
    // The first text has 31 digits. The last three have the right length, but a lenient number
    // parser would take a leading plus sign or space.
    const struct Case
    {
        const char *text;
        const char *message;
    } cases[] = {
        {"b0149bc3-3650-41a2-a3bd-1d23aa8841f", "not a 32-hex-digit UUID"},
        {"", "not a 32-hex-digit UUID"},
        {"g0149bc3-3650-41a2-a3bd-1d23aa8841f5", "not a valid hexadecimal UUID"},
        {"+0149bc3-3650-41a2-a3bd-1d23aa8841f5", "not a valid hexadecimal UUID"},
        {" 0149bc3-3650-41a2-a3bd-1d23aa8841f5", "not a valid hexadecimal UUID"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            uuidBytesFromText(QString::fromLatin1(c.text));
            // Reached only when nothing was thrown; without it an accepted bad text would pass.
            ADD_FAILURE() << "no error";
        } catch (const InvalidArgumentError &error) {
            EXPECT_EQ(error.argumentName(), QStringLiteral("uuid"));
            EXPECT_EQ(error.message(), QString::fromLatin1(c.message));
            EXPECT_EQ(error.invalidValue(), QString::fromLatin1(c.text));
        }
    }
}

} // namespace
} // namespace tarsin
