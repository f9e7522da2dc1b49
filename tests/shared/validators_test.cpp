/*
 * Checks the validators for GSTINs, state codes, mobile numbers, emails and UPI ids, mostly
 * through tables of inputs and expected results run in one loop. The GSTIN table also fixes which
 * rule is reported when several are broken, and the text that comes back beside the verdict. The
 * remaining tests pin the state table, its lookups and how blank text becomes no value.
 */
#include "shared/gst_states.h"
#include "shared/gstin.h"
#include "shared/qt_printers.h"
#include "shared/validators.h"

#include <gtest/gtest.h>

namespace tarsin {
namespace {

// The rules run in the order format, state, checksum. 40ABCDE1234F1Z7 shows it: its check digit
// would have to be C, so the checksum is wrong as well, yet BadState is reported. In
// 27ABCDE1234F1Z0 the weighted sum is 180, a multiple of 36, so the check digit wraps to 0.
TEST(ValidateGstin, FirstFailingRuleDecides)
{
    const struct Case
    {
        const char *text;
        // No value means the text is valid.
        std::optional<GstinError> error;
        const char *normalised;
    } cases[] = {
        {"33ABCDE1234F1Z7", std::nullopt, "33ABCDE1234F1Z7"},
        {" 33abcde1234f1z7 ", std::nullopt, "33ABCDE1234F1Z7"},
        {"27ABCDE1234F1Z0", std::nullopt, "27ABCDE1234F1Z0"},
        {"99ABCDE1234F1ZP", std::nullopt, "99ABCDE1234F1ZP"},
        {"29AAGCB7383J1Z4", std::nullopt, "29AAGCB7383J1Z4"},
        {"33ABCDE1234F1Z8", GstinError::BadChecksum, "33ABCDE1234F1Z8"},
        {"40ABCDE1234F1Z7", GstinError::BadState, "40ABCDE1234F1Z7"},
        {"00ABCDE1234F1Z7", GstinError::BadState, "00ABCDE1234F1Z7"},
        {"98ABCDE1234F1Z7", GstinError::BadState, "98ABCDE1234F1Z7"},
        {"33ABCDE1234F0Z7", GstinError::BadFormat, "33ABCDE1234F0Z7"},
        {"33ABCDE1234F1Y7", GstinError::BadFormat, "33ABCDE1234F1Y7"},
        {"33ABCDE1234F1Z", GstinError::BadFormat, "33ABCDE1234F1Z"},
        {"33ABCDE1234F1Z7\n1", GstinError::BadFormat, "33ABCDE1234F1Z7\n1"},
        {"33ABCDE1234F1Z77", GstinError::BadFormat, "33ABCDE1234F1Z77"},
        {"", GstinError::BadFormat, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const GstinValidation result = validateGstin(QString::fromUtf8(c.text));
        EXPECT_EQ(result.valid, !c.error.has_value());
        EXPECT_EQ(result.error, c.error);
        // The trimmed, uppercased text comes back for refused input too. A newline inside the text
        // is not trimmed away, so that row fails on format.
        EXPECT_EQ(result.gstin, QString::fromUtf8(c.normalised));
    }
    // A null string is refused like an empty one. QString() compares equal to "", so the last
    // check accepts either as the returned text.
    const GstinValidation absent = validateGstin(QString());
    EXPECT_EQ(absent.error, GstinError::BadFormat);
    EXPECT_EQ(absent.gstin, QString());
}

TEST(ValidateGstin, CheckDigitAndMessages)
{
    // Takes the first 14 characters, without the check digit, and returns the 15th.
    EXPECT_EQ(gstinCheckDigit(u"33ABCDE1234F1Z"), QLatin1Char('7'));
    EXPECT_EQ(gstinCheckDigit(u"07AAACH7409R1Z"), QLatin1Char('3'));
    EXPECT_EQ(gstinErrorText(GstinError::BadChecksum), QStringLiteral("GstinError.badChecksum"));
    EXPECT_EQ(gstinErrorMessage(GstinError::BadFormat),
              QStringLiteral("GSTIN must be 15 characters like 33ABCDE1234F1Z7."));
    EXPECT_EQ(gstinErrorMessage(GstinError::BadState),
              QStringLiteral("The first two digits aren't a valid GST state code."));
    // The message holds a dash outside Latin-1, so its bytes are decoded as UTF-8.
    EXPECT_EQ(gstinErrorMessage(GstinError::BadChecksum),
              QString::fromUtf8("This GSTIN's check digit is wrong — re-check the number."));
}

TEST(GstinStateCode, FirstTwoTrimmedCharactersAsTyped)
{
    // Nothing is validated or uppercased here: "ab" comes back as it is. Length counts after
    // trimming, so " 2 " has one character and gives no code.
    EXPECT_EQ(gstinStateCode(QStringLiteral(" 27abc")), QStringLiteral("27"));
    EXPECT_EQ(gstinStateCode(QStringLiteral("ab")), QStringLiteral("ab"));
    EXPECT_EQ(gstinStateCode(QStringLiteral("2")), std::nullopt);
    EXPECT_EQ(gstinStateCode(QStringLiteral(" 2 ")), std::nullopt);
    EXPECT_EQ(gstinStateCode(QString()), std::nullopt);
}

TEST(GstStates, TableOrderAndLabels)
{
    const auto &states = gstStates();
    // Fatal, because index 37 below must exist.
    ASSERT_EQ(states.size(), 40);
    EXPECT_EQ(states.front().code, QStringLiteral("01"));
    EXPECT_EQ(states[37].name, QStringLiteral("Ladakh"));
    EXPECT_EQ(states.back().code, QStringLiteral("99"));
    EXPECT_EQ(gstStateLabel(QStringLiteral("33")), QStringLiteral("Tamil Nadu (33)"));
    EXPECT_EQ(gstStateLabel(QStringLiteral("97")), QStringLiteral("Other Territory (97)"));
    // An unknown code is its own label, and "7" is not padded to "07". gstStateName gives no value
    // for an unknown code instead.
    EXPECT_EQ(gstStateLabel(QStringLiteral("7")), QStringLiteral("7"));
    EXPECT_EQ(gstStateLabel(QString()), std::nullopt);
    EXPECT_EQ(gstStateName(QStringLiteral("07")), QStringLiteral("Delhi"));
    EXPECT_EQ(gstStateName(QStringLiteral("39")), std::nullopt);
}

TEST(Validators, TextChecks)
{
    const struct Case
    {
        // Each row names its own checker, so one loop serves the three validators.
        bool (*check)(const QString &);
        const char *text;
        bool valid;
    } cases[] = {
        {isValidMobile10, "9876543210", true},
        {isValidMobile10, " 9876543210 ", true},
        {isValidMobile10, "+919876543210", false},
        {isValidMobile10, "98765 43210", false},
        {isValidMobile10, "987654321", false},
        {isValidMobile10, "98765432101", false},
        {isValidMobile10, "٩٨٧٦٥٤٣٢١٠", false}, // digits, but not ASCII ones
        {isValidEmail, "a.b@shop.in", true},
        {isValidEmail, " owner@mail.example.com ", true},
        {isValidEmail, "owner@localhost", false},
        {isValidEmail, "owner @shop.in", false},
        {isValidEmail, "owner@shop\u00a0x.in", false},
        {isValidEmail, "@shop.in", false},
        {isValidEmail, "a@b@shop.in", false},
        {isValidEmail, "a@shop.", false},
        {isValidEmail, "a@.in", false},
        {isValidUpiId, "shop.name-1_x@okaxis", true},
        {isValidUpiId, " shop@ybl ", true},
        {isValidUpiId, "shop@ok.axis", false},
        {isValidUpiId, "shop@okaxis1", false},
        {isValidUpiId, "shop@ok@axis", false},
        {isValidUpiId, "shop@okaxis&am=1", false},
        {isValidUpiId, "sh op@okaxis", false},
        {isValidUpiId, "@okaxis", false},
        {isValidUpiId, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Decoding as UTF-8 keeps the non-ASCII digits and the no-break space intact; read as
        // Latin-1 they would be other characters and test something else.
        EXPECT_EQ(c.check(QString::fromUtf8(c.text)), c.valid);
    }
}

TEST(Validators, TrimToNull)
{
    // Blank and null input both become no value, so a result that is present holds visible text.
    EXPECT_EQ(trimToNull(QStringLiteral("  ")), std::nullopt);
    EXPECT_EQ(trimToNull(QString()), std::nullopt);
    EXPECT_EQ(trimToNull(QStringLiteral(" x ")), QStringLiteral("x"));
}

} // namespace
} // namespace tarsin
