#include "shared/ui/drop_down_wheel_guard.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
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
    const auto *wheel = static_cast<QWheelEvent *>(event);
    // A wheel sent on by hand does not climb to the parents by itself, so each holder is
    // offered it in turn until one scrolls (a scroll area's viewport hands it to its bar).
    for (QWidget *holder = combo->parentWidget(); holder; holder = holder->parentWidget()) {
        // A scroll area takes the wheel through its viewport, offered just before it.
        if (!qobject_cast<QAbstractScrollArea *>(holder)) {
            const QPointF at = combo->mapTo(holder, wheel->position());
            QWheelEvent passed(at, wheel->globalPosition(), wheel->pixelDelta(),
                               wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                               wheel->phase(), wheel->inverted(), Qt::MouseEventNotSynthesized,
                               wheel->pointingDevice());
            passed.accept();
            QCoreApplication::sendEvent(holder, &passed);
            if (passed.isAccepted())
                break;
        }
        if (holder->isWindow())
            break;
    }
    return true;
}

} // namespace tarsin
