#pragma once

#include "shared/ui/day_picker.h"

#include <QString>

#include <functional>
#include <optional>

class QColor;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tarsin {

// Small pieces the money screens share.
namespace moneyUi {

// A label in the figure style at the given size and weight, optionally coloured.
QLabel *figuresLabel(const QString &text, int size, int weight, QWidget *parent,
                     const QString &objectName, std::optional<QColor> colour = std::nullopt);

// A full-screen page's frame: the top bar with a back arrow and the title, room for icon
// actions at the right, and the body below (no padding, the page adds its own).
struct PageFrame
{
    QLabel *title = nullptr;
    QHBoxLayout *actions = nullptr;
    QVBoxLayout *body = nullptr;
};
PageFrame makePageFrame(QWidget *page, const std::function<void()> &onBack);

// An icon button of a top bar with its text as the tooltip.
QPushButton *makeBarAction(const QString &text, const QString &icon, QWidget *parent,
                           const QString &objectName);

// The money dialogs' day picker: from 2015 to the end of the year after the shown day; its
// dialog, calendar and OK button named "<prefix>DatePicker", "<prefix>Calendar" and
// "<prefix>DateOk".
DayPickerSetup dayPickerSetup(const QString &title, const QString &prefix,
                              std::int64_t shownMillis);

} // namespace moneyUi

} // namespace tarsin
