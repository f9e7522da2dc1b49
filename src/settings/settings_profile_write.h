#pragma once

#include "shared/user_facing_error.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QString>

#include <exception>
#include <optional>

namespace tarsin {

// An update of the company profile that found no live row to change: reported, never taken
// for a save.
class BusinessProfileMissingError final : public UserFacingError
{
public:
    BusinessProfileMissingError()
        : UserFacingError(QStringLiteral("the business profile no longer exists."))
    {
    }
};

// "Could not save: " and the failure's text.
QString couldNotSaveText(const std::exception_ptr &failure);

// Waits for an update of the profile row; nothing when a row was written, else the snack
// text of the failure (a database error, or no live row).
QCoro::Task<std::optional<QString>> awaitProfileWrite(QFuture<bool> write);

} // namespace tarsin
