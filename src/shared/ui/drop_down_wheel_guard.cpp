#include "shared/ui/drop_down_wheel_guard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QWheelEvent>

namespace tarsin {

void DropDownWheelGuard::install()
{
    if (!qApp || qApp->findChild<DropDownWheelGuard *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    qApp->installEventFilter(new DropDownWheelGuard(qApp));
}

bool DropDownWheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel || !watched->isWidgetType())
        return false;
    auto *combo = qobject_cast<QComboBox *>(watched);
    if (!combo || (combo->view() && combo->view()->isVisible()))
        return false;
    QWidget *holder = combo->parentWidget();
    if (!holder)
        return true;
    const auto *wheel = static_cast<QWheelEvent *>(event);
    const QPointF at = combo->mapTo(holder, wheel->position());
    QWheelEvent passed(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                       wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                       Qt::MouseEventNotSynthesized, wheel->pointingDevice());
    // Sent to the holder, the wheel climbs to the nearest widget that scrolls.
    QCoreApplication::sendEvent(holder, &passed);
    return true;
}

} // namespace tarsin
