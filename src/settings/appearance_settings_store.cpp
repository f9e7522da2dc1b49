/*
 * Loads and saves one word in a small file, and turns failures into "nothing loaded" or "nothing
 * saved" so that callers see no exception.
 */
#include "settings/appearance_settings_store.h"

#include "shared/app_support_directory.h"

#include <QDir>
#include <QFile>

namespace tarsin {

namespace {
QString themeModePath()
{
    return QDir(ensureAppSupportDirectory()).filePath(QStringLiteral("theme.mode"));
}
} // namespace

std::optional<ThemeMode> AppearanceSettingsStore::loadThemeMode() const
{
    try {
        QFile file(themeModePath());
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QString word = QString::fromUtf8(file.readAll()).trimmed();
        // readAll returns what it got even when reading breaks off, so the error is checked before
        // the word is used.
        if (file.error() != QFileDevice::NoError)
            return std::nullopt;
        // An empty or unknown word still counts as a stored choice, unlike a missing file.
        return themeModeFromName(word).value_or(ThemeMode::System);
    } catch (...) {
        return std::nullopt;
    }
}

void AppearanceSettingsStore::saveThemeMode(ThemeMode mode) const
{
    try {
        QFile file(themeModePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        file.write(themeModeName(mode).toUtf8());
        file.flush();
    } catch (...) {
        // The chosen mode stays in effect for this run.
    }
}

} // namespace tarsin
