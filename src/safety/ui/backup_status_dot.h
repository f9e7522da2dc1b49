#pragma once

#include <QWidget>

namespace tarsin {

class ProviderContainer;

// The top bar's dot: green while the last backup is under 48 hours old, amber otherwise, the
// last backup's IST time in its tooltip.
class BackupStatusDot final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BackupStatusDot)

public:
    BackupStatusDot(ProviderContainer &container, QWidget *parent);

    bool isFresh() const { return m_fresh; }
    void sync();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ProviderContainer &m_container;
    bool m_fresh = false;
};

} // namespace tarsin
