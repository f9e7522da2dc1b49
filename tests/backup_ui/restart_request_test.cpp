#include "safety/ui/restart_request.h"
#include "support/wait.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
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

namespace tarsin {
namespace {

// The restart counts only once the new process holds the single-instance lock; a program that
// never comes up is told apart, so the user can be asked to start Tarsin.
TEST(RestartRequest, CountsOnlyANewProcessThatTookTheLock)
{
    QTemporaryDir home;
    QProcess gone;
    gone.setProgram(QStringLiteral("/bin/true"));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(startAndWaitForLock(gone, home.path(), 30000));
    EXPECT_LT(clock.elapsed(), 10000) << "a process that ended was waited for";

    QProcess idle;
    idle.setProgram(QStringLiteral("/bin/sleep"));
    idle.setArguments({QStringLiteral("2")});
    EXPECT_FALSE(startAndWaitForLock(idle, home.path(), 300));

    QProcess missing;
    missing.setProgram(home.filePath(QStringLiteral("no-such-program")));
    EXPECT_FALSE(startAndWaitForLock(missing, home.path(), 300));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProgram(QStringLiteral(TARSIN_BINARY));
    program.setArguments({QStringLiteral("--quit-after-start")});
    EXPECT_TRUE(
        startAndWaitForLock(program, home.filePath(QStringLiteral("data/Tarsin/Tarsin")), 60000));
}

} // namespace
} // namespace tarsin
