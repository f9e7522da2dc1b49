/*
 * Pins the wording of the question asked before a party group is deleted, for a group with no, one
 * or several parties.
 */
#include "parties/party_group_prompts.h"

#include <gtest/gtest.h>

using namespace tarsin;

TEST(PartyGroupDeletePrompt, SaysWhatBecomesOfThePartiesByTheirNumber)
{
    // An empty group gets no word about unassigning, in the text or on the button. One party has
    // its own row because the sentence changes from "those parties" to "that party".
    struct Case
    {
        std::int64_t count;
        const char *message;
        const char *confirm;
    } cases[] = {
        {0, "\u201cRetail\u201d will be removed from your group list.", "Delete"},
        {1,
         "\u201cRetail\u201d is assigned to 1 party. Deleting it will unassign that party (they "
         "stay in your list, just without a group).",
         "Delete and unassign"},
        {3,
         "\u201cRetail\u201d is assigned to 3 parties. Deleting it will unassign those parties "
         "(they stay in your list, just without a group).",
         "Delete and unassign"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        const auto prompt = partyGroupDeletePrompt(QStringLiteral("Retail"), c.count);
        EXPECT_EQ(prompt.title, QStringLiteral("Delete \u201cRetail\u201d?"));
        EXPECT_EQ(prompt.text, QString::fromUtf8(c.message));
        EXPECT_EQ(prompt.confirmLabel, QString::fromUtf8(c.confirm));
    }
}
