#pragma once

#include "shared/ui/settings_section_card.h"

class QLabel;

namespace tarsin {

class ProviderContainer;

// "About": the program's name and version, and the logs folder.
class AboutSection final : public SettingsSectionCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutSection)

public:
    AboutSection(ProviderContainer &container, QWidget *parent);

    QString versionLine() const;
    void openLogs();

private:
    void syncVersion();

    ProviderContainer &m_container;
    QLabel *m_line;
};

} // namespace tarsin
