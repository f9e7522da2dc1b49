#pragma once

#include "settings/theme_mode.h"

#include <optional>

namespace tarsin {

// Keeps the theme mode of this computer in "theme.mode" in the application folder; all its
// state is that file.
class AppearanceSettingsStore final
{
public:
    // Nothing for a missing or unreadable file; System for a word that is no mode.
    std::optional<ThemeMode> loadThemeMode() const;

    // Writes the mode's word as the whole file and flushes it; a failed write is ignored, so
    // the mode then holds for this run only.
    void saveThemeMode(ThemeMode mode) const;
};

} // namespace tarsin
