#pragma once

#include "support/wait.h"

#include <QAbstractButton>
#include <QTest>

#include <functional>

namespace tarsin::test {

// Clicks a button as a person can: once it is shown and laid out. A button just added to a shown
// layout is shown by a queued call and has no width until the layout's posted request runs; on a
// loaded machine a click can come first and miss it. The button is looked up afresh each time, as
// screens rebuild their rows on every change.
inline bool clickWhenShown(const std::function<QAbstractButton *()> &find, int timeoutMs = 10000)
{
    QAbstractButton *button = nullptr;
    if (!spinUntil(
            [&] {
                button = find();
                return button && button->isVisible() && !button->rect().isEmpty();
            },
            timeoutMs))
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

} // namespace tarsin::test
