/*
 * Draws a short text as a rounded badge, with text and background taken from one colour, and
 * builds the badge for days to expiry from it.
 */
#include "items/ui/status_badge.h"

#include "items/batch_expiry.h"
#include "shared/ui/app_theme.h"

namespace tarsin {

StatusBadge::StatusBadge(const QString &text, const QColor &colour, QWidget *parent)
    : QLabel(parent)
    , m_colour(colour)
{
    // Set before the text, so that characters such as "<b>" are shown and not read as markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    QFont font = appFont(TextSlot::LabelSmall);
    font.setWeight(QFont::DemiBold);
    setFont(font);
    QColor tint = colour;
    tint.setAlphaF(0.15);
    setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 4px; "
                                 "padding: 1px 6px; }")
                      .arg(cssColor(colour), cssColor(tint)));
    // Maximum stops a layout from stretching the tint beyond the text and its padding.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

StatusBadge *makeExpiryDaysBadge(int days, std::optional<QColor> colour, QWidget *parent)
{
    const QColor muted =
        appThemeOf(parent ? parent->palette() : QPalette()).scheme.onSurfaceVariant;
    auto *badge = new StatusBadge(expiryBadgeText(days), colour.value_or(muted), parent);
    badge->setObjectName(QStringLiteral("expiryDaysBadge"));
    return badge;
}

} // namespace tarsin
