#include "settings/ui/settings_appearance_section.h"

#include "settings/settings_providers.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/ui_helpers.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

namespace tarsin {

AppearanceSection::AppearanceSection(ProviderContainer &container, QWidget *parent)
    : SettingsSectionCard(QStringLiteral("Appearance"),
                          QStringLiteral("Sets the theme mode for this app."), parent,
                          QStringLiteral("appearanceSection"))
{
    ThemeModeController &controller = container.read(themeModeControllerProvider);
    auto *line = new QHBoxLayout;
    line->setSpacing(0);
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    const struct
    {
        ThemeMode mode;
        const char *label;
    } segments[] = {
        {ThemeMode::System, "System"}, {ThemeMode::Light, "Light"}, {ThemeMode::Dark, "Dark"}};
    for (const auto &s : segments) {
        QPushButton *button =
            makeButton(QString::fromLatin1(s.label), ButtonVariant::Outlined, this,
                       QStringLiteral("themeSegment_") + themeModeName(s.mode));
        button->setCheckable(true);
        group->addButton(button);
        line->addWidget(button);
        m_segments.insert(s.mode, button);
        connect(button, &QPushButton::clicked, this, [&controller, mode = s.mode] {
            if (controller.themeMode() != mode)
                controller.setThemeMode(mode);
        });
    }
    line->addStretch();
    body()->addLayout(line);
    connect(&controller, &ThemeModeController::themeModeChanged, this, &AppearanceSection::sync);
    sync(controller.themeMode());
}

void AppearanceSection::sync(ThemeMode mode)
{
    for (auto it = m_segments.cbegin(); it != m_segments.cend(); ++it) {
        it.value()->setChecked(it.key() == mode);
        it.value()->setProperty("variant", it.key() == mode ? QStringLiteral("filled")
                                                            : QStringLiteral("outlined"));
        repolish(it.value());
    }
}

} // namespace tarsin
