/*
 * Awaits a profile write and reduces its outcome to nothing on success or one displayable sentence
 * on failure.
 */
#include "app/settings_profile_write.h"

#include <QCoro/QCoroFuture>

namespace tarsin {

QString couldNotSaveText(const std::exception_ptr &failure)
{
    QString text;
    try {
        std::rethrow_exception(failure);
    } catch (const UserFacingError &e) {
        text = e.message();
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("Unknown error");
    }
    return QStringLiteral("Could not save: ") + text;
}

QCoro::Task<std::optional<QString>> awaitProfileWrite(QFuture<bool> write)
{
    std::exception_ptr failure;
    try {
        co_await write;
        // A write that finishes with false is a failure too, and takes the same path as a thrown
        // exception.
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
