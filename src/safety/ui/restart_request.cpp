#include "safety/ui/restart_request.h"

#include "database/database_file_steps.h"
#include "shared/app_support_directory.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <optional>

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

bool startAgain()
{
    return QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                   QCoreApplication::arguments().mid(1));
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
