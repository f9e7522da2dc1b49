#pragma once

#include "items/delete_prompts.h"
#include "shared/ui/dialog_helpers.h"

#include <QString>

namespace tarsin {

// The names of the items managers' prompts: a one-field prompt ("namePrompt",
// "namePromptField", "cancel", "confirmName") that keeps the case as typed, and the question
// before a delete ("deletePrompt", "deletePromptText", "keep", "confirmDelete").
const featureUi::PromptNames &itemNamePromptNames();
const featureUi::PromptNames &itemDeletePromptNames();
featureUi::ConfirmPrompt itemDeleteQuestion(const DeletePrompt &prompt);

} // namespace tarsin
