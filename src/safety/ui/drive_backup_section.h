#pragma once

#include "shared/ui/settings_section_card.h"

#include <QCoro/QCoroTask>

class QCheckBox;
class QLabel;
class QPushButton;

namespace tarsin {

class ProviderContainer;

// "Back up to Google Drive": says plainly when this build has no Drive client; otherwise the
// switch, the connection by a sign-in code, "Back up now" and the last upload.
class DriveBackupSection final : public SettingsSectionCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DriveBackupSection)

public:
    DriveBackupSection(ProviderContainer &container, QWidget *parent);

    bool isBusy() const { return m_busy; }
    QCoro::Task<> connectDrive();
    QCoro::Task<> disconnectDrive();
    QCoro::Task<> backUpNow();

private:
    void sync();
    void setBusy(bool busy);
    void onToggle(bool on);

    ProviderContainer &m_container;
    bool m_configured;
    bool m_busy = false;
    QWidget *m_notConfigured;
    QCheckBox *m_switch;
    QLabel *m_switchSubtitle;
    QWidget *m_connection;
    QLabel *m_connectionText;
    QPushButton *m_connect;
    QWidget *m_upload;
    QPushButton *m_backUp;
    QLabel *m_lastUpload;
};

} // namespace tarsin
