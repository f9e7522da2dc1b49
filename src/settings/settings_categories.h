#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tarsin {

// One page of the settings screen. The page itself is built by the screen from the key.
struct SettingsCategory
{
    QString key;
    QString title;
    QString icon; // a name known to appIcon
    QString subtitle;
};

// The six categories in the order the screen lists them; the first is the default page.
const QList<SettingsCategory> &settingsCategories();

// The first category with that key; nothing for no key or one that matches none.
std::optional<SettingsCategory> settingsCategoryByKey(const std::optional<QString> &key);

} // namespace tarsin
