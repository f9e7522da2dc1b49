/*
 * Turns a stored failure into text, but only in the Error state, because setLoading() keeps the
 * old exception.
 */
#include "shared/providers/live_value.h"

#include "shared/user_facing_error.h"

#include <exception>

namespace tarsin {

LiveValueBase::~LiveValueBase() = default;

QString LiveValueBase::errorText() const
{
    const std::exception_ptr failure = error();
    if (!failure || state() != State::Error)
        return {};
    return failureMessage(failure);
}

} // namespace tarsin
