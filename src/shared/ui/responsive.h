#pragma once

#include <QMargins>
#include <QString>

class QWidget;

namespace tarsin {

// The width classes that layouts and dialogs decide by.
enum class WindowSizeClass { Compact, Medium, Expanded };

// Below 600 logical pixels compact, below 840 medium, else expanded.
WindowSizeClass windowSizeClassForWidth(int width);
// The class of the widget's window.
WindowSizeClass windowSizeClassOf(const QWidget *widget);
bool isCompactWindow(const QWidget *widget);

// 16 on every side for compact windows, 24 otherwise.
QMargins pagePaddingFor(WindowSizeClass sizeClass);
QMargins pagePadding(const QWidget *widget);

// Two spaces and the count in parentheses, for tab and chip labels: "Unpaid  (3)".
QString countSuffix(int count);

} // namespace tarsin
