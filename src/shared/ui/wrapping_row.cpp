#include "shared/ui/wrapping_row.h"

#include <QBoxLayout>
#include <QResizeEvent>

#include <algorithm>

namespace tarsin {

WrappingRow::WrappingRow(QWidget *first, QWidget *second, QWidget *parent)
    : QWidget(parent)
    , m_first(first)
    , m_second(second)
    , m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    // The row's width decides the arrangement; the layout must not pin a minimum of its own.
    m_layout->setSizeConstraint(QLayout::SetNoConstraint);
    m_layout->addWidget(first, 0, Qt::AlignLeft);
    m_layout->addWidget(second, 1);
}

void WrappingRow::setContentsMargins(int left, int top, int right, int bottom)
{
    m_layout->setContentsMargins(left, top, right, bottom);
}

void WrappingRow::setSpacing(int spacing)
{
    m_layout->setSpacing(spacing);
}

void WrappingRow::letFirstStretch()
{
    m_layout->setAlignment(m_first, {});
    m_layout->setStretch(0, 1);
    m_layout->setStretch(1, 0);
}

bool WrappingRow::isWrapped() const
{
    return m_layout->direction() == QBoxLayout::TopToBottom;
}

QSize WrappingRow::minimumSizeHint() const
{
    const QMargins margins = m_layout->contentsMargins();
    const int width =
        std::max(m_first->minimumSizeHint().width(), m_second->minimumSizeHint().width()) +
        margins.left() + margins.right();
    return {width, m_layout->minimumSize().height()};
}

bool WrappingRow::event(QEvent *event)
{
    // A part that now asks for another width (a text set, a part shown) may change whether
    // the two fit side by side, though the row keeps its own width.
    if (event->type() == QEvent::LayoutRequest)
        arrange(width());
    return QWidget::event(event);
}

void WrappingRow::resizeEvent(QResizeEvent *event)
{
    arrange(event->size().width());
    QWidget::resizeEvent(event);
}

void WrappingRow::arrange(int width)
{
    const QMargins margins = m_layout->contentsMargins();
    // A hidden second part takes no room.
    const int second =
        m_second->isHidden() ? 0 : m_layout->spacing() + m_second->sizeHint().width();
    const int sideBySide = m_first->sizeHint().width() + second + margins.left() + margins.right();
    const auto direction = width >= sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (direction != m_layout->direction()) {
        m_layout->setDirection(direction);
        updateGeometry();
    }
}

} // namespace tarsin
