/*
 * Paints a list row by hand over QAbstractButton, which supplies clicks and keyboard activation.
 * The label is stored as the button's text, so sizeHint and paintEvent read the same string and
 * share one layout: 12 px margin, 20 px icon, 12 px gap, label, 12 px margin. Selecting a row
 * repaints it and leaves other rows as they are.
 */
#include "settings/ui/settings_side_list_item.h"

#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace tarsin {

SideListItem::SideListItem(const QString &icon, const QString &label, QWidget *parent,
                           const QString &objectName)
    : QAbstractButton(parent)
    , m_icon(icon)
{
    setObjectName(objectName);
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(appFont(TextSlot::BodyMedium));
}

void SideListItem::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize SideListItem::sizeHint() const
{
    const int textHeight = fontMetrics().height();
    // A label 80 px wide asks for 136 px, and a 17 px font gives a height of 40 because the icon
    // is taller.
    return QSize(12 + 20 + 12 + fontMetrics().horizontalAdvance(text()) + 12,
                 10 + std::max(20, textHeight) + 10);
}

void SideListItem::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = appThemeOf(palette()).scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selected || underMouse() || hasFocus()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        QColor fill = scheme.secondaryContainer;
        // Hover and focus use the selection colour at 90 of 255 alpha, so they stay fainter than a
        // selected row.
        if (!m_selected)
            fill.setAlpha(90);
        painter.fillPath(path, fill);
    }
    const QColor iconColour = m_selected ? scheme.onSecondaryContainer : scheme.onSurfaceVariant;
    const QColor textColour = m_selected ? scheme.onSecondaryContainer : scheme.onSurface;
    const int iconTop = (height() - 20) / 2;
    appIcon(m_icon, iconColour, m_selected).paint(&painter, QRect(12, iconTop, 20, 20));
    QFont f = font();
    f.setWeight(m_selected ? QFont::DemiBold : QFont::Normal);
    painter.setFont(f);
    painter.setPen(textColour);
    painter.drawText(QRect(12 + 20 + 12, 0, width() - 56, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace tarsin
