/*
 * Turns the exception held by a live value into text for display.
 */
#include "app/providers/live_value.h"

#include "shared/user_facing_error.h"

#include <exception>

namespace tarsin {

LiveValueBase::~LiveValueBase() = default;

QString LiveValueBase::errorText() const
{
    const std::exception_ptr failure = error();
    // The state is tested too, because LiveValue::setLoading leaves the earlier error in place.
    if (!failure || state() != State::Error)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const UserFacingError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace tarsin
