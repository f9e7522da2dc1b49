/*
 * Paints a small round mark whose colour and tooltip reflect the last backup. sync judges the age
 * against the clock when it runs, at construction and on each reported change, and stores the
 * verdict; paintEvent just draws it.
 */
#include "safety/ui/backup_status_dot.h"

#include "safety/backup_reminders.h"
#include "safety/backup_status.h"
#include "shared/clock.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_theme.h"

#include <QPainter>

namespace tarsin {

namespace {

constexpr int dotSize = 9;
constexpr int margin = 10;

} // namespace

BackupStatusDot::BackupStatusDot(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("backupStatusDot"));
    // The margins give way in a narrow window, so the top bar never widens the window.
    setMinimumSize(dotSize, dotSize + 2 * margin);
    // The explicit minimum width of 9 overrides the hint as the lower limit, while the height
    // stays at the hint's 29.
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    connect(&container.read(backupStatusProvider).lastBackup(), &LiveValueBase::changed, this,
            &BackupStatusDot::sync);
    sync();
}

QSize BackupStatusDot::sizeHint() const
{
    return {dotSize + 2 * margin, dotSize + 2 * margin};
}

void BackupStatusDot::sync()
{
    // Flattens the nested optional: no value yet and no backup both become empty.
    const std::optional<std::int64_t> last =
        m_container.read(backupStatusProvider).lastBackup().value().value_or(std::nullopt);
    const std::int64_t now = nowUtcMillis();
    m_fresh = isLastBackupFresh(last, now);
    setToolTip(backupStatusToolTip(last, now));
    update();
}

void BackupStatusDot::paintEvent(QPaintEvent *)
{
    const AppStatusColors &status = appStatusColorsOf(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fresh ? status.success : status.warning);
    // Centred at whatever width is granted: 29 pixels leave 10 on each side, 9 leave none.
    painter.drawEllipse(
        QRectF((width() - dotSize) / 2.0, (height() - dotSize) / 2.0, dotSize, dotSize));
}

} // namespace tarsin
