/*
 * Declares the builders of the delete confirmations for categories, locations and custom fields;
 * the category one also needs the number of items in it.
 */
#pragma once

#include "shared/delete_prompt.h"

#include <QString>

#include <cstdint>

namespace tarsin {

DeletePrompt categoryDeletePrompt(const QString &name, std::int64_t itemCount);
DeletePrompt locationDeletePrompt(const QString &name);
DeletePrompt customFieldDeletePrompt(const QString &name);

} // namespace tarsin
