/*
 * Shows three segments in a window, sets the current one by id, then clicks another twice, and
 * after each step checks that the control's id, the checked states and the painted fills name the
 * same segment.
 */
#include "shared/ui/app_theme.h"
#include "shared/ui/segmented_control.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tarsin;

namespace {

// The fill a segment is drawn with, read from its rendering above the label.
QColor fillOf(QPushButton *segment)
{
    return segment->grab().toImage().pixelColor(segment->width() / 2, 4);
}

TEST(SegmentedControlTest, TheSegmentThatIsOnShowsAndFollowsClicks)
{
    QWidget window;
    SegmentedControl control(&window, QStringLiteral("modes"));
    for (int id : {0, 1, 2})
        control.addSegment(QStringLiteral("Mode %1").arg(id), id, QStringLiteral("mode%1").arg(id));
    control.setCurrentId(1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy picked(&control, &SegmentedControl::picked);
    EXPECT_EQ(picked.count(), 0); // syncing raises nothing

    const QColor on = lightAppTheme().scheme.secondaryContainer;
    const auto expectOn = [&](int id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(control.currentId(), id);
        for (int other : {0, 1, 2}) {
            EXPECT_EQ(control.segment(other)->isChecked(), other == id);
            // Comparing the two booleans covers both ways: the segment that is on has the
            // container colour and the other two must not.
            EXPECT_EQ(fillOf(control.segment(other)) == on, other == id);
        }
    };
    expectOn(1);
    QTest::mouseClick(control.segment(2), Qt::LeftButton);
    expectOn(2);
    QTest::mouseClick(control.segment(2), Qt::LeftButton); // the one on stays on
    expectOn(2);
    // The second click changes nothing but still counts, so there is one signal per click and the
    // first carries id 2.
    ASSERT_EQ(picked.count(), 2);
    EXPECT_EQ(picked.at(0).at(0).toInt(), 2);
}

} // namespace
