/*
 * Tracks the open settings category, checking route keys against the category list before they
 * replace the selection.
 */
#include "settings/settings_screen_state.h"

#include "settings/settings_categories.h"

namespace tarsin {

SettingsScreenState::SettingsScreenState(const std::optional<QString> &routeKey)
{
    if (const auto category = settingsCategoryByKey(routeKey))
        m_selected = category->key;
}

bool SettingsScreenState::followRoute(const std::optional<QString> &routeKey)
{
    const auto category = settingsCategoryByKey(routeKey);
    if (!category || m_selected == category->key)
        return false;
    m_selected = category->key;
    return true;
}

// Looks the key up again because select() stores its text unchecked; an unknown key shows the
// first category, as does no selection.
QString SettingsScreenState::shownKey() const
{
    if (const auto category = settingsCategoryByKey(m_selected))
        return category->key;
    return settingsCategories().constFirst().key;
}

} // namespace tarsin
