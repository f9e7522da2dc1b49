/*
 * Waits for a profile update and turns either kind of failure into one text.
 */
#include "settings/settings_profile_write.h"

#include "shared/user_facing_error.h"

#include <QCoro/QCoroFuture>

namespace tarsin {

QString couldNotSaveText(const std::exception_ptr &failure)
{
    return QStringLiteral("Could not save: ") + failureMessage(failure);
}

QCoro::Task<std::optional<QString>> awaitProfileWrite(QFuture<bool> write)
{
    std::exception_ptr failure;
    try {
        co_await write;
        // False means no row was changed; throwing here sends that case down the same path as an
        // exception from the write.
        if (!write.result())
            throw BusinessProfileMissingError();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return std::nullopt;
    co_return couldNotSaveText(failure);
}

} // namespace tarsin
