/*
 * Covers the settings logic that runs without any widgets: which category page is open, and how
 * form input becomes either a message for the user or values to save. The two forms share one
 * pattern: fields are filled, `check` is called, and its variant holds a QString problem or the
 * cleaned data. The tables run each row on a fresh form, so no row depends on an earlier one. The
 * remaining tests cover the lists and stored texts behind the drop-downs, and fields that change
 * when another is typed in.
 */
#include "settings/settings_business_profile_form.h"
#include "settings/settings_categories.h"
#include "settings/settings_print_choices.h"
#include "settings/settings_screen_state.h"
#include "settings/settings_upi_form.h"

#include <gtest/gtest.h>

using namespace tarsin;

namespace {

// The smallest row that the profile check accepts while not registered: a name, a state and an
// invoice prefix, with the other fields left at their defaults.
CompanyProfileData profileRow()
{
    CompanyProfileData row{};
    row.name = QStringLiteral("Ram Traders");
    row.stateCode = QStringLiteral("33");
    row.invoicePrefix = QStringLiteral("INV");
    return row;
}

} // namespace

TEST(SettingsCategoriesTest, RouteKeysOpenOnlyKnownCategories)
{
    EXPECT_EQ(settingsCategories().size(), 6);
    EXPECT_EQ(settingsCategories().constFirst().key, QStringLiteral("business"));
    EXPECT_EQ(settingsCategoryByKey(QStringLiteral("invoices"))->title,
              QStringLiteral("Invoices & Printing"));
    // Keys are matched with their case, so the capitalised form finds nothing.
    EXPECT_FALSE(settingsCategoryByKey(QStringLiteral("Invoices")));
    EXPECT_FALSE(settingsCategoryByKey(std::nullopt));

    // An unknown key leaves nothing selected, yet a page is still shown: `shownKey` falls back to
    // the first category. The two must be kept apart, since only `selectedKey` tells whether a
    // choice was made.
    SettingsScreenState unknown(QStringLiteral("nope"));
    EXPECT_FALSE(unknown.selectedKey());
    EXPECT_EQ(unknown.shownKey(), QStringLiteral("business"));

    SettingsScreenState state(QStringLiteral("invoices"));
    EXPECT_EQ(state.selectedKey(), QStringLiteral("invoices"));
    // A later key that names nothing leaves the page the user is on; the same key is no change.
    EXPECT_FALSE(state.followRoute(QStringLiteral("nope")));
    EXPECT_FALSE(state.followRoute(QStringLiteral("invoices")));
    EXPECT_EQ(state.selectedKey(), QStringLiteral("invoices"));
    EXPECT_TRUE(state.followRoute(QStringLiteral("security")));
    EXPECT_EQ(state.shownKey(), QStringLiteral("security"));
    // Clearing drops the selection, so the shown page goes back to the first category.
    state.clear();
    EXPECT_EQ(state.shownKey(), QStringLiteral("business"));
}

TEST(BusinessProfileFormTest, ChecksInOrderAndBuildsTheWrite)
{
    struct Case
    {
        const char *what;
        const char *name;
        bool registered;
        const char *gstin;
        const char *state; // "" none
        const char *phone;
        const char *email;
        const char *prefix;
        const char *problem; // "" when it saves
        const char *savedState;
        const char *savedPrefix;
    };
    // The usual GSTIN checksum weights the first fourteen characters by 1 and 2 in turn and adds
    // the base-36 digits of each product. For 33ABCDE1234F1Z the sum is 173, which leaves 29
    // modulo 36, and 36 - 29 = 7, so the ending Z7 passes and Z8 fails. With 40 in front the sum
    // is 168 and the check character would be C, so that row is wrong in two ways; its expected
    // message shows that the state code is tested before the check digit.
    const Case cases[] = {
        {"blank name", "  ", false, "", "33", "", "", "INV", "Business name is required.", "", ""},
        {"no state", "Ram", false, "", "", "", "", "INV", "Please pick your state.", "", ""},
        {"bad format", "Ram", true, "33ABC", "33", "", "", "INV",
         "GSTIN must be 15 characters like 33ABCDE1234F1Z7.", "", ""},
        {"bad state", "Ram", true, "40ABCDE1234F1Z7", "33", "", "", "INV",
         "The first two digits aren't a valid GST state code.", "", ""},
        {"bad check digit", "Ram", true, "33ABCDE1234F1Z8", "33", "", "", "INV",
         "This GSTIN's check digit is wrong \u2014 re-check the number.", "", ""},
        {"short phone", "Ram", false, "", "33", "98765", "", "INV",
         "Phone must be a 10-digit mobile number.", "", ""},
        {"bad email", "Ram", false, "", "33", "", "shop@", "INV",
         "Enter a valid email address like shop@example.com.", "", ""},
        // Registered: the state comes from the GSTIN, whatever the drop-down showed.
        {"registered", " Ram ", true, " 33abcde1234f1z7 ", "27", "", "", "  ", "", "33", "INV"},
        // Not registered: the GSTIN is kept unchecked, and empty contacts pass.
        {"kept on file", "Ram", false, "junk", "27", "", "", "RT", "", "27", "RT"},
        // A GST document number holds only letters, digits, "/" and "-".
        {"slash and dash", "Ram", false, "junk", "27", "", "", "RT/S-", "", "27", "RT/S-"},
        {"space in prefix", "Ram", false, "", "27", "", "", "R T",
         "The invoice prefix may hold only letters, digits, \u201c/\u201d and \u201c-\u201d.", "",
         ""},
        {"hash in prefix", "Ram", false, "", "27", "", "", "INV#",
         "The invoice prefix may hold only letters, digits, \u201c/\u201d and \u201c-\u201d.", "",
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BusinessProfileSectionState state(profileRow());
        state.name = QString::fromUtf8(c.name);
        state.registered = c.registered;
        // The field is assigned directly instead of through `setGstin`, which would also change
        // the state. That keeps 27 in place for the registered row, so the saved 33 must come from
        // `check`.
        state.gstin = QString::fromUtf8(c.gstin);
        const QString code = QString::fromUtf8(c.state);
        // No choice is a missing value here, not an empty code.
        state.stateCode = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
        state.phone = QString::fromUtf8(c.phone);
        state.email = QString::fromUtf8(c.email);
        state.invoicePrefix = QString::fromUtf8(c.prefix);
        const auto result = state.check();
        if (*c.problem) {
            // The ASSERT leaves the test at once, since `std::get` on the wrong alternative would
            // throw. The saved columns of a problem row are never compared.
            ASSERT_TRUE(std::holds_alternative<QString>(result));
            EXPECT_EQ(std::get<QString>(result), QString::fromUtf8(c.problem));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<BusinessProfileSectionState::Profile>(result));
        const auto &p = std::get<BusinessProfileSectionState::Profile>(result);
        EXPECT_EQ(p.name, QStringLiteral("Ram"));
        EXPECT_EQ(p.stateCode, QString::fromUtf8(c.savedState));
        EXPECT_EQ(p.invoicePrefix, QString::fromUtf8(c.savedPrefix));
        // Trimming and upper-casing apply in both cases: junk is saved as JUNK even though it is
        // not validated.
        EXPECT_EQ(p.gstin,
                  c.registered ? QStringLiteral("33ABCDE1234F1Z7") : QStringLiteral("JUNK"));
    }
}

TEST(BusinessProfileFormTest, StateEntriesAndGstinTyping)
{
    CompanyProfileData row = profileRow();
    // 98 is not among the known states, so the list gains a last entry for it. Without that entry
    // the drop-down could not show what is stored.
    row.stateCode = QStringLiteral("98");
    BusinessProfileSectionState state(row);
    const auto &entries = state.stateEntries();
    EXPECT_EQ(entries.constFirst().label, QStringLiteral("\u2014 not set \u2014"));
    EXPECT_FALSE(entries.constFirst().code);
    EXPECT_EQ(entries.constLast().label, QStringLiteral("Unknown (98)"));
    // An unknown stored code is saved back unchanged while not registered.
    const auto saved = state.check();
    ASSERT_TRUE(std::holds_alternative<BusinessProfileSectionState::Profile>(saved));
    EXPECT_EQ(std::get<BusinessProfileSectionState::Profile>(saved).stateCode,
              QStringLiteral("98"));

    // One character is too short to hold a state code, so the state stays at 98; from two digits
    // on, a valid code replaces it.
    state.setGstin(QStringLiteral("2"));
    EXPECT_EQ(state.stateCode, QStringLiteral("98"));
    state.setGstin(QStringLiteral("27AB"));
    EXPECT_EQ(state.stateCode, QStringLiteral("27"));
    state.setGstin(QStringLiteral("40AB")); // no state code: the choice stays
    EXPECT_EQ(state.stateCode, QStringLiteral("27"));

    BusinessProfileSectionState known(profileRow());
    // "Unknown" has seven letters, hence `left(7)`. A row with a known code must not gain the
    // extra entry.
    EXPECT_NE(known.stateEntries().constLast().label.left(7), QStringLiteral("Unknown"));
}

TEST(PrintChoicesTest, StoredTextsAndAccentSelection)
{
    EXPECT_EQ(invoicePrintFormatFromCode(QStringLiteral("THERMAL_65")),
              InvoicePrintFormat::Thermal65);
    // A text that matches no format falls back to A4 instead of failing, and an unmatched theme
    // falls back to Classic in the same way.
    EXPECT_EQ(invoicePrintFormatFromCode(QStringLiteral("a5")), InvoicePrintFormat::A4);
    EXPECT_EQ(invoicePrintFormatChoice(InvoicePrintFormat::Thermal80).label,
              QStringLiteral("Thermal 80 mm"));
    EXPECT_EQ(invoiceThemeFromCode(QStringLiteral("minimal")), InvoiceTheme::Minimal);
    EXPECT_EQ(invoiceThemeFromCode(QStringLiteral("Modern")), InvoiceTheme::Classic);

    struct Case
    {
        std::optional<QString> stored;
        std::optional<int> selected;
    };
    // Three outcomes have to stay distinct: -1 when nothing is stored, an index when the colour is
    // in the palette, and no value when a stored text matches none. Case and outer spaces are
    // ignored, so "  #3f51b5 " still gives 0.
    const Case cases[] = {
        {std::nullopt, -1},
        {QStringLiteral("#3F51B5"), 0},
        {QStringLiteral("  #3f51b5 "), 0},
        {QStringLiteral("#37474f"), 7},
        {QStringLiteral("#123456"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(selectedAccentIndex(c.stored), c.selected);
    }
}

TEST(UpiSettingsFormTest, QrFollowsTheUpiId)
{
    // The switch starts on, but without an id there is no QR to show and nothing to toggle.
    UpiSettingsForm form(std::nullopt, std::nullopt, true);
    EXPECT_FALSE(form.isQrShown());
    EXPECT_FALSE(form.canToggleQr(false));
    form.setUpiId(QStringLiteral("shop@okaxis"));
    // Written straight to the field, as a user's switch-off would leave it. The next `setUpiId`
    // brings a different id and sets the flag again.
    form.showUpiQr = false;
    EXPECT_FALSE(form.isQrShown());
    form.setUpiId(QStringLiteral("shop@okaxi")); // typing turns it back on
    EXPECT_TRUE(form.isQrShown());
    // An id is present now, so it is the true argument that blocks the switch.
    EXPECT_FALSE(form.canToggleQr(true));

    struct Case
    {
        const char *upi;
        bool flag;
        const char *problem;
        bool savedShow;
    };
    // Blank input is valid and saves an empty id with the QR off. The two refused ids lack an @ or
    // have a space inside, which trimming does not remove.
    const Case cases[] = {
        {"shop@okaxis", true, "", true},
        {"   ", true, "", false}, // no id: never a QR, whatever the switch showed
        {"shop.okaxis", true, "Enter a valid UPI ID like name@bank.", false},
        {"shop@ok axis", true, "Enter a valid UPI ID like name@bank.", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.upi);
        UpiSettingsForm f(QString::fromUtf8(c.upi), QStringLiteral("Ram"), c.flag);
        const auto result = f.check();
        if (*c.problem) {
            ASSERT_TRUE(std::holds_alternative<QString>(result));
            EXPECT_EQ(std::get<QString>(result), QString::fromUtf8(c.problem));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<UpiSettingsForm::Settings>(result));
        const auto &s = std::get<UpiSettingsForm::Settings>(result);
        // The saved id is the trimmed input, so the row of spaces is stored as empty text.
        EXPECT_EQ(s.upiId, QString::fromUtf8(c.upi).trimmed());
        EXPECT_EQ(s.showUpiQr, c.savedShow);
    }
}
