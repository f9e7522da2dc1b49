#pragma once

#include "support/wait.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTest>

namespace tarsin::test {

// Clicks a button as a person can: once it is shown and laid out. A button just added to a shown
// layout is shown by a queued call and has no width until the layout's posted request runs; on a
// loaded machine a click can come first and miss it.
inline bool clickWhenShown(QAbstractButton *button, int timeoutMs = 10000)
{
    QPointer<QAbstractButton> target(button);
    if (!spinUntil([&] { return !target || (target->isVisible() && !target->rect().isEmpty()); },
                   timeoutMs) ||
        !target)
        return false;
    QTest::mouseClick(target, Qt::LeftButton);
    return true;
}

} // namespace tarsin::test
