#include "shared/ui/drop_down_wheel_guard.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace tarsin;

namespace {

void wheelDown(QWidget *over)
{
    const QPointF at(over->width() / 2.0, over->height() / 2.0);
    QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(over, &wheel);
}

} // namespace

// A long form with a GST drop-down in it: the wheel over the closed drop-down scrolls the form
// and keeps the rate, also while the drop-down has the keyboard.
TEST(DropDownWheelGuard, WheelOverAClosedDropDownScrollsTheFormAndKeepsTheChoice)
{
    DropDownWheelGuard::install();
    QScrollArea scroll;
    scroll.resize(300, 200);
    auto *form = new QWidget;
    auto *layout = new QVBoxLayout(form);
    auto *gst = new QComboBox(form);
    gst->addItems(
        {QStringLiteral("0%"), QStringLiteral("5%"), QStringLiteral("12%"), QStringLiteral("18%")});
    gst->setCurrentIndex(1);
    layout->addWidget(gst);
    layout->addSpacing(1000);
    scroll.setWidget(form);
    scroll.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll));
    for (bool focused : {false, true}) {
        SCOPED_TRACE(focused);
        if (focused)
            gst->setFocus();
        const int before = scroll.verticalScrollBar()->value();
        wheelDown(gst);
        EXPECT_EQ(gst->currentIndex(), 1);
        EXPECT_GT(scroll.verticalScrollBar()->value(), before);
        scroll.verticalScrollBar()->setValue(0);
    }
}
