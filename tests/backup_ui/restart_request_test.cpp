#include "safety/ui/restart_request.h"
#include "support/wait.h"

#include <QCloseEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace tarsin {
namespace {

// A window that will not close, as the bill editor does while the user keeps editing.
struct Unfinished final : QWidget
{
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

// "Restart now" closes the windows the usual way; one that will not close calls the restart
// off, so a later plain quit never starts the program again.
TEST(RestartRequest, AWindowThatWillNotCloseCallsTheRestartOff)
{
    QWidget window;
    window.show();
    requestRestart();
    EXPECT_TRUE(isRestartRequested());
    ASSERT_TRUE(test::spinUntil([&] { return !window.isVisible(); }));
    EXPECT_TRUE(isRestartRequested());

    window.show();
    Unfinished editor;
    editor.show();
    requestRestart();
    // Closing stops at the window that refuses, whichever comes first.
    EXPECT_TRUE(test::spinUntil([] { return !isRestartRequested(); }));
    EXPECT_TRUE(editor.isVisible());
}

} // namespace
} // namespace tarsin
