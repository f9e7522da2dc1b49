/*
 * Defines the refusals that the custom field repository throws for a sixth field or a blank name.
 */
#pragma once

#include "shared/user_facing_error.h"

namespace tarsin {

class PartyCustomFieldLimitException final : public UserFacingError
{
public:
    // The 5 in the text is separate from PartyCustomFieldsRepository::maxFields; change both
    // together.
    PartyCustomFieldLimitException()
        : UserFacingError(QStringLiteral("You can have up to 5 custom fields. Delete or rename an "
                                         "existing one first."))
    {
    }
};

class EmptyPartyCustomFieldNameException final : public UserFacingError
{
public:
    EmptyPartyCustomFieldNameException()
        : UserFacingError(QStringLiteral("Field name cannot be empty."))
    {
    }
};

} // namespace tarsin
