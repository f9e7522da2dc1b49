/*
 * Fills the shared unassigning delete prompt with the words for party groups, passing the name and
 * count through unchanged.
 */
#include "parties/party_group_prompts.h"

namespace tarsin {

DeletePrompt partyGroupDeletePrompt(const QString &name, std::int64_t partyCount)
{
    return unassigningDeletePrompt(name, partyCount,
                                   {QStringLiteral("party"), QStringLiteral("parties"),
                                    QStringLiteral("your list"), QStringLiteral("group")});
}

} // namespace tarsin
