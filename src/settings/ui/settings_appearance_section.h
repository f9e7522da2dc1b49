#pragma once

#include "settings/theme_mode.h"
#include "shared/ui/settings_section_card.h"

namespace tarsin {

class ProviderContainer;
class SegmentedControl;

// "Appearance": System / Light / Dark; the pick re-themes the window at once and is stored.
class AppearanceSection final : public SettingsSectionCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppearanceSection)

public:
    AppearanceSection(ProviderContainer &container, QWidget *parent);

private:
    void sync(ThemeMode mode);

    SegmentedControl *m_modes;
};

} // namespace tarsin
