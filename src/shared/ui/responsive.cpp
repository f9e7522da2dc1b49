/*
 * Sorts window widths into size classes and derives page padding from them. The functions that
 * take a widget judge its whole window, not the widget's own width.
 */
#include "shared/ui/responsive.h"

#include <QWidget>

namespace tarsin {

WindowSizeClass windowSizeClassForWidth(int width)
{
    if (width < 600)
        return WindowSizeClass::Compact;
    if (width < 840)
        return WindowSizeClass::Medium;
    return WindowSizeClass::Expanded;
}

WindowSizeClass windowSizeClassOf(const QWidget *widget)
{
    // Without a widget the width counts as 1200, which is Expanded, so pagePadding(nullptr) gives
    // 24 on every side.
    const QWidget *window = widget ? widget->window() : nullptr;
    return windowSizeClassForWidth(window ? window->width() : 1200);
}

bool isCompactWindow(const QWidget *widget)
{
    return windowSizeClassOf(widget) == WindowSizeClass::Compact;
}

QMargins pagePaddingFor(WindowSizeClass sizeClass)
{
    const int p = sizeClass == WindowSizeClass::Compact ? 16 : 24;
    return {p, p, p, p};
}

QMargins pagePadding(const QWidget *widget)
{
    return pagePaddingFor(windowSizeClassOf(widget));
}

QString countSuffix(int count)
{
    return QStringLiteral("  (") + QString::number(count) + QLatin1Char(')');
}

} // namespace tarsin
