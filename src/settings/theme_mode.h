#pragma once

#include <QString>

#include <optional>

namespace tarsin {

// Follow the operating system, or always light, or always dark.
enum class ThemeMode {
    System,
    Light,
    Dark,
};

// "system", "light" or "dark": the words stored in "theme.mode".
QString themeModeName(ThemeMode mode);

// The mode whose word is exactly the text, else nothing.
std::optional<ThemeMode> themeModeFromName(const QString &name);

} // namespace tarsin
