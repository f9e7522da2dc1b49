/*
 * Hands folders and links to the desktop, with the launcher supplied through a provider, and
 * reports success as a plain bool.
 */
#include "settings/settings_desktop_launcher.h"

#include "shared/app_log.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QProcess>

#include <exception>

namespace tarsin {

bool DesktopLauncher::openFolder(const QString &path)
{
#ifdef Q_OS_WIN
    // Explorer expects backslashes, so C:/logs is passed as C:\logs. True means only that the
    // process started, not that the folder was shown.
    return QProcess::startDetached(QStringLiteral("explorer"), {QDir::toNativeSeparators(path)});
#else
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#endif
}

bool DesktopLauncher::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

const Provider<DesktopLauncher>
    desktopLauncherProvider(QStringLiteral("desktopLauncherProvider"), [](ProviderContainer &) {
        return std::make_unique<DesktopLauncher>();
    });

bool openLogsFolder(DesktopLauncher &launcher)
{
    // Both failures, a launcher that returns false and a standard exception, fill this text and
    // end in the one log line below.
    QString error;
    try {
        const QString folder = logsDirectory();
        if (launcher.openFolder(folder))
            return true;
        error = QStringLiteral("the file browser could not be started on ") + folder;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    qDebug().noquote() << QStringLiteral("Could not open logs folder: ") + error;
    return false;
}

} // namespace tarsin
