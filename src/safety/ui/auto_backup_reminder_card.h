#pragma once

#include <QFrame>

class QLabel;

namespace tarsin {

class ProviderContainer;

// The dashboard's warning that automatic backups are on but have fallen behind; it takes no
// space otherwise, nor while the settings load.
class AutoBackupReminderCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AutoBackupReminderCard)

public:
    AutoBackupReminderCard(ProviderContainer &container, QWidget *parent);

    QString text() const;
    void sync();

private:
    void build();

    ProviderContainer &m_container;
    QLabel *m_text = nullptr;
};

} // namespace tarsin
