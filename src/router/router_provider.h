#pragma once

#include "router/app_router.h"
#include "shared/providers/provider.h"

namespace tarsin {

// The one router, starting at "/home". Every change of the company profile or of the passcode
// state refreshes it, so the redirect moves the user on by itself (onboarding done,
// unlocked).
extern const Provider<AppRouter> routerProvider;

} // namespace tarsin
