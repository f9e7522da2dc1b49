/*
 * Converts theme modes to their stored words and back through one table, so both directions agree.
 */
#include "settings/theme_mode.h"

#include <array>
#include <utility>

namespace tarsin {

namespace {
constexpr std::array<std::pair<ThemeMode, const char16_t *>, 3> kNamesThemeMode = {{
    {ThemeMode::System, u"system"},
    {ThemeMode::Light, u"light"},
    {ThemeMode::Dark, u"dark"},
}};
} // namespace

QString themeModeName(ThemeMode mode)
{
    for (const auto &[value, name] : kNamesThemeMode) {
        if (value == mode)
            return QString::fromUtf16(name);
    }
    // Reached only for a value outside the table, which gives a null string.
    return {};
}

std::optional<ThemeMode> themeModeFromName(const QString &name)
{
    for (const auto &[value, word] : kNamesThemeMode) {
        // Case counts: "dark" matches, "Dark" gives nothing.
        if (name == QStringView(word))
            return value;
    }
    return std::nullopt;
}

} // namespace tarsin
