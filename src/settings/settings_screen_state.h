#pragma once

#include <QString>

#include <optional>

namespace tarsin {

// Which settings category is open. The route's key is taken as it comes; a key that names no
// category opens nothing when the screen starts and is ignored later, so a stale link never
// closes the page the user is on.
class SettingsScreenState final
{
public:
    explicit SettingsScreenState(const std::optional<QString> &routeKey);

    const std::optional<QString> &selectedKey() const { return m_selected; }

    // The route named another category; true when the selection changed.
    bool followRoute(const std::optional<QString> &routeKey);
    void select(const QString &key) { m_selected = key; }
    void clear() { m_selected.reset(); }

    // The page a wide window shows: the selected one, else the first category.
    QString shownKey() const;

private:
    std::optional<QString> m_selected;
};

} // namespace tarsin
