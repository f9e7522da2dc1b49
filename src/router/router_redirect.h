#pragma once

#include <QString>

#include <optional>

namespace tarsin {

// What the redirect knows of the two providers it reads; nothing while a provider has not
// produced a value yet.
struct RedirectInputs
{
    std::optional<bool> hasProfile;
    struct Lock
    {
        bool hasPasscode = false;
        bool isLocked = false;
    };
    std::optional<Lock> lock;
};

// Onboarding until a company profile exists, then the lock screen while the passcode lock
// is engaged, else where the user asked. Takes the path without its query; gives the new
// location, or nothing to stay.
std::optional<QString> routerRedirect(const QString &path, const RedirectInputs &inputs);

} // namespace tarsin
