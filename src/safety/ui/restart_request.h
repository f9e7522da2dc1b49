#pragma once

class QProcess;
class QString;
class QWidget;

namespace tarsin {

// "Restart now": the window closes the usual way (the exit's backup included), and once the
// books are closed and the single-instance lock is let go, the program starts itself again.
// A window that refuses to close (a bill still being edited) calls the restart off.
void requestRestart();
bool isRestartRequested();
// Starts the program again, detached, with the arguments it was started with, and waits until
// the new process holds the single-instance lock of `supportFolder` (its id in the lock file):
// false when it could not be started or did not come up within `waitMs`.
bool startAgain(const QString &supportFolder, int waitMs = 20000);
// The same for any program and environment (the tests' stand-ins).
bool startAndWaitForLock(QProcess &process, const QString &supportFolder, int waitMs);
// What the user is told when the restart did not bring the program back.
extern const char restartFailedText[];

// At a start after a restored book would not open: tells the user, once, that the book it
// replaced was put back.
void showRestoreUndoneNotice(QWidget *window);

} // namespace tarsin
