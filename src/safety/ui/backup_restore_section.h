#pragma once

#include "safety/auto_backup_settings.h"
#include "shared/ui/settings_section_card.h"

#include <QCoro/QCoroTask>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace tarsin {

class ProviderContainer;

// "Backup & restore" on the Data & Backup settings page: the manual backup with its progress,
// the staged restore, and the automatic-backup settings with the last backup's date.
class BackupRestoreSection final : public SettingsSectionCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BackupRestoreSection)

public:
    BackupRestoreSection(ProviderContainer &container, QWidget *parent);

    bool isBusy() const { return m_busy; }
    QCoro::Task<> backUpNow();
    QCoro::Task<> restore();
    QCoro::Task<> chooseFolder();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void sync();
    void placeButtons();
    void setBusy(bool busy);
    // Saves a change of the loaded settings; nothing while they have not loaded.
    void saveChange(const std::function<void(AutoBackupSettings &)> &change);
    void commitKeepCount();

    ProviderContainer &m_container;
    bool m_busy = false;
    QLabel *m_description;
    QWidget *m_buttons;
    QHBoxLayout *m_topRow;
    QVBoxLayout *m_manual;
    QProgressBar *m_progress;
    QWidget *m_pending; // a staged restore waits for a restart
    QPushButton *m_restore;
    QPushButton *m_backUp;
    QCheckBox *m_enabled;
    QLabel *m_enabledSubtitle;
    QWidget *m_options;
    QComboBox *m_frequency;
    QLineEdit *m_keep;
    QLabel *m_folder;
    QPushButton *m_folderButton;
    QLabel *m_lastIcon;
    QLabel *m_last;
};

} // namespace tarsin
