/*
 * Follows a party from typed text to stored rows. readPartyForm turns the form into either a
 * PartyInput or a PartyFormError that names the refused box, and paiseAsBoxText turns stored paise
 * back into box text. PartyRepository::saveParty then writes the party and its custom values
 * together. The form tests need no database; the repository test makes a save fail halfway with a
 * trigger, repeats it, and then edits the saved party.
 */
#include "database/change_set_writer.h"
#include "database/tables/all_tables.h"
#include "money/books_fixture.h"
#include "parties/party_custom_fields_dao.h"
#include "parties/party_editor_form.h"
#include "parties/party_repository.h"
#include "shared/gstin.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <variant>

using namespace tarsin;
using namespace tarsin::test;

namespace {

// Fills in name, type and balance type, so that a refusal comes from a box the test itself has
// set.
PartyEditorForm formNamed(const char *name)
{
    PartyEditorForm form;
    form.name = QString::fromUtf8(name);
    form.type = QStringLiteral("customer");
    form.balanceType = QStringLiteral("receivable");
    return form;
}

// Computes the last character instead of writing it out by hand. The argument must have 14
// characters to give a GSTIN of 15.
QString validGstin(const char *first14)
{
    const QString start = QString::fromLatin1(first14);
    return start + gstinCheckDigit(start);
}

} // namespace

// Amounts typed with grouping commas are read whole; only an empty box means none or 0, and
// text that still cannot be read is refused at its own box.
TEST(PartyEditorForm, ReadsGroupedAmountsAndRefusesUnreadableOnes)
{
    struct Case
    {
        const char *opening;
        const char *limit;
        std::int64_t openingPaise;
        // No limit (nullopt) and a limit of 0 are different results: an empty box gives the first,
        // "0" or "0.00" the second. An empty opening box simply gives 0.
        std::optional<std::int64_t> limitPaise;
        const char *refusedField; // nullptr: accepted
    };
    // Commas are dropped before reading, wherever they group: "1,50,000.50" becomes 150000.50
    // rupees, or 15000050 paise. A lone "," is not an empty box and is refused. "12000O" ends in
    // the letter O, not a zero, and must not be read as 12000.
    const Case cases[] = {
        {"", "1,500", 0, 150000, nullptr},
        {"1,50,000.50", "", 15000050, std::nullopt, nullptr},
        {" -250 ", "0", -25000, 0, nullptr},
        {"1500.00", "0.00", 150000, 0, nullptr},
        {"12abc", "", 0, std::nullopt, "partyOpeningBalance"},
        {"", "1.500.00", 0, std::nullopt, "partyCreditLimit"},
        {"12000O", "", 0, std::nullopt, "partyOpeningBalance"},
        {"", ",", 0, std::nullopt, "partyCreditLimit"},
        {"", "-5", 0, std::nullopt, "partyCreditLimit"}, // a limit below nothing means nothing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.opening) + " / " + c.limit);
        PartyEditorForm form = formNamed("Asha Stores");
        form.openingBalance = QString::fromUtf8(c.opening);
        form.creditLimit = QString::fromUtf8(c.limit);
        const auto read = readPartyForm(form);
        if (c.refusedField) {
            ASSERT_TRUE(std::holds_alternative<PartyFormError>(read));
            EXPECT_EQ(std::get<PartyFormError>(read).field, QString::fromLatin1(c.refusedField));
            EXPECT_FALSE(std::get<PartyFormError>(read).message.isEmpty());
            // A refused form holds no PartyInput, so the amount checks below would throw on
            // std::get.
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<PartyInput>(read));
        EXPECT_EQ(std::get<PartyInput>(read).openingBalancePaise, c.openingPaise);
        EXPECT_EQ(std::get<PartyInput>(read).creditLimitPaise, c.limitPaise);
    }
}

TEST(PartyEditorForm, ChecksGstinThenPhoneThenEmailAndNormalises)
{
    PartyEditorForm all = formNamed("  Asha  ");
    // Three boxes are wrong at once, so the message shows which check runs first. The steps below
    // mend one box at a time to reveal the next.
    all.gstin = QStringLiteral("27ABC");
    all.phone = QStringLiteral("98765");
    all.email = QStringLiteral("asha@shop");
    auto read = readPartyForm(all);
    ASSERT_TRUE(std::holds_alternative<PartyFormError>(read));
    EXPECT_EQ(std::get<PartyFormError>(read).message,
              QStringLiteral("GSTIN must be 15 characters like 33ABCDE1234F1Z7."));

    // Lower case passes the check, and the accepted input further down has the GSTIN in upper
    // case.
    all.gstin = validGstin("27ABCDE1234F1Z").toLower();
    read = readPartyForm(all);
    // If the form were accepted here, std::get would throw and the test would fail.
    EXPECT_EQ(std::get<PartyFormError>(read).message,
              QStringLiteral("Phone must be a 10-digit mobile number."));
    all.phone = QStringLiteral("9876543210");
    read = readPartyForm(all);
    EXPECT_TRUE(std::get<PartyFormError>(read).message.startsWith(
        QStringLiteral("Enter a valid email address like ")));
    // Email is optional: blank text is accepted and becomes nullopt instead of an empty string, as
    // does the billing address.
    all.email = QStringLiteral("  ");
    all.billingAddress = QStringLiteral("  ");
    all.stateCode = QStringLiteral("33");
    read = readPartyForm(all);
    ASSERT_TRUE(std::holds_alternative<PartyInput>(read));
    // This refers into read, so read must not be assigned again while input is in use.
    const PartyInput &input = std::get<PartyInput>(read);
    EXPECT_EQ(input.name, QStringLiteral("Asha"));
    EXPECT_EQ(input.gstin, validGstin("27ABCDE1234F1Z"));
    EXPECT_EQ(input.stateCode, QStringLiteral("33")); // as chosen, not from the GSTIN
    EXPECT_EQ(input.email, std::nullopt);
    EXPECT_EQ(input.billingAddress, std::nullopt);
}

TEST(PartyEditorForm, StoredAmountsShowWithTwoDecimalsAndNoGrouping)
{
    EXPECT_EQ(paiseAsBoxText(150000), QStringLiteral("1500.00"));
    // The sign needs its own handling: -5 / 100 is 0 in integer division, which would lose the
    // minus.
    EXPECT_EQ(paiseAsBoxText(-5), QStringLiteral("-0.05"));
    EXPECT_EQ(paiseAsBoxText(0), QStringLiteral("0.00"));
    EXPECT_EQ(paiseAsBoxText(123456789), QStringLiteral("1234567.89"));
}

// A custom value that cannot be written takes the party row with it, so a second Save adds
// the party once, with its value.
TEST(PartyRepositorySave, WritesThePartyAndItsCustomValuesInOneTransaction)
{
    TestDatabase t;
    const QString fieldUuid = t.run([](Connection &c) {
        PartyCustomFieldDefsCompanion def;
        def.name = QStringLiteral("Licence");
        def.fieldType = QStringLiteral("text");
        const PartyCustomFieldDef made = PartyCustomFieldsDao(c).insertFieldDef(def);
        // RAISE(ABORT) undoes just the failing insert and leaves the transaction open. The party
        // row written in the same save therefore goes away only if the whole transaction is rolled
        // back.
        c.execute(QStringLiteral(
            "CREATE TRIGGER refuse_values BEFORE INSERT ON party_custom_field_values "
            "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
        return made.uuid;
    });
    PartyRepository repository(t.db());
    PartyInput input;
    input.name = QStringLiteral("Asha Stores");
    const std::vector<std::pair<QString, QString>> values = {{fieldUuid, QStringLiteral("L-9")}};
    // With nullopt as the id, saveParty adds a new party; with an id, as in the edit below, it
    // updates that one.
    EXPECT_ANY_THROW(await(repository.saveParty(std::nullopt, input, values)));
    EXPECT_EQ(t.run([](Connection &c) {
        return books::count(c, QStringLiteral("SELECT COUNT(*) FROM parties"));
    }),
              0);

    t.run([](Connection &c) { c.execute(QStringLiteral("DROP TRIGGER refuse_values")); });
    // Same input as the failed save. Had that save left its party behind, the count below would be
    // 2.
    const Party saved = await(repository.saveParty(std::nullopt, input, values));
    EXPECT_EQ(saved.name, QStringLiteral("Asha Stores"));
    EXPECT_EQ(t.run([](Connection &c) {
        return books::count(c, QStringLiteral("SELECT COUNT(*) FROM parties"));
    }),
              1);
    const auto stored = t.run(
        [id = saved.id](Connection &c) { return PartyCustomFieldsDao(c).valuesForParty(id); });
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].value, QStringLiteral("L-9"));

    // An edit writes every field; a blank box keeps the stored value.
    input.name = QStringLiteral("Asha General Stores");
    input.creditLimitPaise = 0;
    // Blank text behaves differently here than in PartyCustomFieldsDao::setValue, where it clears
    // the value. Sending blank boxes straight to setValue would therefore erase "L-9".
    const Party edited =
        await(repository.saveParty(saved.id, input, {{fieldUuid, QStringLiteral("  ")}}));
    EXPECT_EQ(edited.id, saved.id);
    // The limit was unset before the edit, so 0 has to be stored as a real limit and not taken for
    // "none".
    EXPECT_EQ(edited.creditLimitPaise, 0);
    EXPECT_EQ(t.run([id = saved.id](Connection &c) {
                   return PartyCustomFieldsDao(c).valuesForParty(id);
               })[0]
                  .value,
              QStringLiteral("L-9"));
}
