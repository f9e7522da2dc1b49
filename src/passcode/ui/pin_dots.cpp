/*
 * Paints the passcode progress as a centred row of dots. setState() stores the two counts, from
 * which sizeHint() derives the width and paintEvent() the colours.
 */
#include "passcode/ui/pin_dots.h"

#include "shared/ui/app_theme.h"

#include <QPainter>

namespace tarsin {

namespace {
constexpr int kDot = 14;
constexpr int kGap = 6; // on either side of each dot
} // namespace

PinDots::PinDots(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pinDots"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PinDots::setState(int filled, int count)
{
    m_filled = filled;
    m_count = count;
    // The size policy is fixed, so the layout must ask for the hint again when the count changes.
    updateGeometry();
    update();
}

QSize PinDots::sizeHint() const
{
    // Six dots need 6 * (14 + 12) = 156 by 18 pixels.
    return {m_count * (kDot + 2 * kGap), kDot + 4};
}

void PinDots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const ColorScheme &scheme = appThemeOf(palette()).scheme;
    const int total = m_count * (kDot + 2 * kGap);
    // With six dots in a width of 200, the first starts at 22 + 6 = 28.
    int x = (width() - total) / 2 + kGap;
    for (int i = 0; i < m_count; ++i) {
        painter.setBrush(i < m_filled ? scheme.primary : scheme.outline);
        painter.drawEllipse(QRect(x, (height() - kDot) / 2, kDot, kDot));
        x += kDot + 2 * kGap;
    }
}

} // namespace tarsin
