/*
 * Builds a card with the program's name, a version line and a button that opens the logs folder.
 * The constructor connects the version provider's changed signal to syncVersion and then calls it
 * once, so the line has text before the version arrives and is rebuilt when it does. Opening the
 * folder goes through the launcher read from the container, and a failure ends in a snack bar.
 */
#include "settings/ui/settings_about_section.h"

#include "settings/settings_desktop_launcher.h"
#include "settings/settings_providers.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsin {

AboutSection::AboutSection(ProviderContainer &container, QWidget *parent)
    : SettingsSectionCard(QStringLiteral("About"), QString(), parent,
                          QStringLiteral("aboutSection"))
    , m_container(container)
{
    body()->setSpacing(0);
    body()->addWidget(makeLabel(QStringLiteral("Tarsin"), TextSlot::TitleSmall, this,
                                QStringLiteral("aboutName")));
    body()->addSpacing(2);
    // Left empty here, because syncVersion writes the whole text at the end of the constructor.
    m_line = makeMutedLabel(QString(), TextSlot::BodySmall, this, QStringLiteral("aboutLine"));
    body()->addWidget(m_line);
    body()->addSpacing(8);
    QPushButton *logs =
        makeSettingsLinkButton(QStringLiteral("Open logs folder"), QStringLiteral("document"), this,
                               QStringLiteral("openLogsButton"));
    connect(logs, &QPushButton::clicked, this, &AboutSection::openLogs);
    body()->addWidget(makeSettingsButtonRow(this, {logs}));
    connect(&container.read(appVersionProvider), &LiveValueBase::changed, this,
            &AboutSection::syncVersion);
    syncVersion();
}

QString AboutSection::versionLine() const
{
    return m_line->text();
}

void AboutSection::syncVersion()
{
    const auto &version = m_container.read(appVersionProvider);
    QString line = QStringLiteral("GST billing for Indian shops");
    // The state is tested before the value is dereferenced. Without a usable version the tagline
    // stands alone; with "1.2.0" the line ends in " · v1.2.0".
    if (version.state() == LiveValueBase::State::Value && version.value() &&
        !version.value()->isEmpty())
        line += QStringLiteral(" \u00b7 v") + *version.value();
    m_line->setText(line);
}

void AboutSection::openLogs()
{
    if (!openLogsFolder(m_container.read(desktopLauncherProvider)))
        showSnack(this, QStringLiteral("Couldn\u2019t open the logs folder."));
}

} // namespace tarsin
