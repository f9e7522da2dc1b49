/*
 * Keeps the fixed widget names and button wording of the items managers' prompts in one place, and
 * turns a delete prompt into the question shown.
 */
#include "items/ui/item_prompts.h"

namespace tarsin {

const featureUi::PromptNames &itemNamePromptNames()
{
    // Built on the first call and kept until exit, so the returned reference stays valid.
    static const featureUi::PromptNames names{
        QStringLiteral("namePrompt"), QStringLiteral("namePromptField"), QStringLiteral("cancel"),
        QStringLiteral("confirmName"), true};
    return names;
}

const featureUi::PromptNames &itemDeletePromptNames()
{
    static const featureUi::PromptNames names{
        QStringLiteral("deletePrompt"), QStringLiteral("deletePromptText"), QStringLiteral("keep"),
        QStringLiteral("confirmDelete"), false};
    return names;
}

featureUi::ConfirmPrompt itemDeleteQuestion(const DeletePrompt &prompt)
{
    return {prompt.title, prompt.text, QStringLiteral("Keep"), prompt.confirmLabel};
}

} // namespace tarsin
