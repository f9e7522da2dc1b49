/*
 * Shows the theme modes as a segmented control tied to the theme controller in both directions. A
 * pick goes to the controller, whose themeModeChanged signal comes back through sync to move the
 * selected segment. A change of mode made elsewhere takes the same route back, so the control
 * follows the controller.
 */
#include "settings/ui/settings_appearance_section.h"

#include "settings/settings_providers.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/segmented_control.h"

#include <QHBoxLayout>

namespace tarsin {

AppearanceSection::AppearanceSection(ProviderContainer &container, QWidget *parent)
    : SettingsSectionCard(QStringLiteral("Appearance"),
                          QStringLiteral("Sets the theme mode for this app."), parent,
                          QStringLiteral("appearanceSection"))
{
    ThemeModeController &controller = container.read(themeModeControllerProvider);
    auto *line = new QHBoxLayout;
    m_modes = new SegmentedControl(this, QStringLiteral("themeModeSegments"));
    const struct
    {
        ThemeMode mode;
        const char *label;
    } segments[] = {
        {ThemeMode::System, "System"}, {ThemeMode::Light, "Light"}, {ThemeMode::Dark, "Dark"}};
    // The enum value doubles as the segment id, which lets the picked handler and sync convert
    // with a plain cast.
    for (const auto &s : segments)
        m_modes->addSegment(QString::fromLatin1(s.label), int(s.mode),
                            QStringLiteral("themeSegment_") + themeModeName(s.mode));
    // Picking the mode already in force is dropped here. The controller is captured by reference,
    // so it has to outlive this card.
    connect(m_modes, &SegmentedControl::picked, this, [&controller](int id) {
        const auto mode = ThemeMode(id);
        if (controller.themeMode() != mode)
            controller.setThemeMode(mode);
    });
    line->addWidget(m_modes);
    line->addStretch();
    body()->addLayout(line);
    connect(&controller, &ThemeModeController::themeModeChanged, this, &AppearanceSection::sync);
    sync(controller.themeMode());
}

void AppearanceSection::sync(ThemeMode mode)
{
    m_modes->setCurrentId(int(mode));
}

} // namespace tarsin
