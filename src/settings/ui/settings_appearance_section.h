#pragma once

#include "settings/theme_mode.h"
#include "shared/ui/settings_section_card.h"

#include <QMap>

class QPushButton;

namespace tarsin {

class ProviderContainer;

// "Appearance": System / Light / Dark; the pick re-themes the window at once and is stored.
class AppearanceSection final : public SettingsSectionCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppearanceSection)

public:
    AppearanceSection(ProviderContainer &container, QWidget *parent);

private:
    void sync(ThemeMode mode);

    QMap<ThemeMode, QPushButton *> m_segments;
};

} // namespace tarsin
