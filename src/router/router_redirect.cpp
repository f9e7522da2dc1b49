/*
 * Picks the redirect by checks in a fixed order, the profile before the lock, and each target it
 * sends the user to yields no further redirect under the same inputs, so a redirect cannot loop.
 */
#include "router/router_redirect.h"

namespace tarsin {

std::optional<QString> routerRedirect(const QString &path, const RedirectInputs &inputs)
{
    const QString onboarding = QStringLiteral("/onboarding");
    const QString lock = QStringLiteral("/lock");
    const QString home = QStringLiteral("/home");
    if (!inputs.hasProfile)
        return std::nullopt;
    if (!*inputs.hasProfile)
        return path == onboarding ? std::nullopt : std::optional<QString>(onboarding);
    // Comes before the lock check: with a profile and an engaged lock, "/onboarding" first gives
    // "/home", and the pass for "/home" then gives "/lock".
    if (path == onboarding)
        return home;
    if (!inputs.lock)
        return std::nullopt;
    if (inputs.lock->hasPasscode && inputs.lock->isLocked)
        return path == lock ? std::nullopt : std::optional<QString>(lock);
    if (path == lock)
        return home;
    return std::nullopt;
}

} // namespace tarsin
