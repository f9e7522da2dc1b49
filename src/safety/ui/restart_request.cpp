#include "safety/ui/restart_request.h"

#include "database/database_file_steps.h"
#include "platform/single_instance_lock.h"
#include "shared/app_support_directory.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <optional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#endif

namespace tarsin {

namespace {
std::atomic<bool> restartRequested = false;
} // namespace

void requestRestart()
{
    restartRequested = true;
    // After the click that asked for it has been handled.
    QTimer::singleShot(0, qApp, [] {
        QApplication::closeAllWindows();
        // A window that would not close (a bill still being edited) keeps this run going, and
        // a later quit must not start the program again.
        const QWidgetList windows = QApplication::topLevelWidgets();
        if (std::any_of(windows.begin(), windows.end(),
                        [](const QWidget *window) { return window->isVisible(); }))
            restartRequested = false;
    });
}

bool isRestartRequested()
{
    return restartRequested;
}

const char restartFailedText[] =
    "Tarsin could not start itself again. Start Tarsin yourself to finish the restore.";

bool startAndWaitForLock(QProcess &process, const QString &supportFolder, int waitMs)
{
    qint64 pid = 0;
    if (!process.startDetached(&pid) || pid <= 0)
        return false;
    const QString lockFile =
        QDir(supportFolder).filePath(QString::fromLatin1(SingleInstanceLock::fileName));
    const QByteArray owner = QByteArray::number(pid);
    QElapsedTimer clock;
    clock.start();
    const auto holdsLock = [&lockFile, &owner] {
        QFile file(lockFile);
        return file.open(QIODevice::ReadOnly) && file.readAll().trimmed() == owner;
    };
    for (;;) {
        if (holdsLock())
            return true;
#ifdef Q_OS_UNIX
        // A process that is gone will not take the lock (unless it did just before it went).
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            return holdsLock();
#endif
        if (clock.elapsed() >= waitMs)
            return false;
        QThread::msleep(50);
    }
}

bool startAgain(const QString &supportFolder, int waitMs)
{
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments(QCoreApplication::arguments().mid(1));
    return startAndWaitForLock(process, supportFolder, waitMs);
}

void showRestoreUndoneNotice(QWidget *window)
{
    const std::optional<QString> notice = takeRestoreUndoneNotice(ensureAppSupportDirectory());
    if (!notice)
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Restore not finished"),
                                *notice, QMessageBox::Ok, window);
    box->setObjectName(QStringLiteral("restoreUndoneNotice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace tarsin
