/*
 * Paints the label's text itself, shortened to the current width, and reports a minimum width of
 * zero so that a layout may squeeze it that far.
 */
#include "shared/ui/yielding_label.h"

#include <QPainter>

namespace tarsin {

YieldingLabel::YieldingLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
}

QSize YieldingLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void YieldingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    const QRect area = contentsRect();
    // Shortened anew at each paint, so text() stays whole and reappears when the label widens.
    painter.drawText(area, int(alignment()),
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

} // namespace tarsin
