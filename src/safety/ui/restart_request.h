#pragma once

class QWidget;

namespace tarsin {

// "Restart now": the window closes the usual way (the exit's backup included), and once the
// books are closed and the single-instance lock is let go, the program starts itself again.
// A window that refuses to close (a bill still being edited) calls the restart off.
void requestRestart();
bool isRestartRequested();
// Starts the program again with the arguments it was started with; false when it could not.
bool startAgain();

// At a start after a restored book would not open: tells the user, once, that the book it
// replaced was put back.
void showRestoreUndoneNotice(QWidget *window);

} // namespace tarsin
