#include "parties/party_group_prompts.h"

namespace tarsin {

PartyGroupDeletePrompt PartyGroupDeletePrompt::forGroup(const QString &name,
                                                        std::int64_t partyCount)
{
    const QString quoted = QStringLiteral("\u201c") + name + QStringLiteral("\u201d");
    PartyGroupDeletePrompt prompt;
    prompt.title = QStringLiteral("Delete ") + quoted + QStringLiteral("?");
    if (partyCount <= 0) {
        prompt.message = quoted + QStringLiteral(" will be removed from your group list.");
        prompt.confirmLabel = QStringLiteral("Delete");
        return prompt;
    }
    const bool one = partyCount == 1;
    prompt.message = quoted + QStringLiteral(" is assigned to ") + QString::number(partyCount) +
                     (one ? QStringLiteral(" party") : QStringLiteral(" parties")) +
                     QStringLiteral(". Deleting it will unassign ") +
                     (one ? QStringLiteral("that party") : QStringLiteral("those parties")) +
                     QStringLiteral(" (they stay in your list, just without a group).");
    prompt.confirmLabel = QStringLiteral("Delete and unassign");
    return prompt;
}

} // namespace tarsin
