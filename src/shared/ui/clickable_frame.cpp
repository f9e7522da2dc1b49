/*
 * Calls the stored callback on a left click, so the callback must not be empty.
 */
#include "shared/ui/clickable_frame.h"

#include <QMouseEvent>

namespace tarsin {

ClickableFrame::ClickableFrame(std::function<void()> onClick, QWidget *parent)
    : QFrame(parent)
    , m_onClick(std::move(onClick))
{
    setCursor(Qt::PointingHandCursor);
}

void ClickableFrame::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // A release is delivered here even after dragging outside, hence the rectangle test.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_onClick();
}

} // namespace tarsin
