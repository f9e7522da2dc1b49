#pragma once

#include "shared/providers/provider.h"

#include <QString>
#include <QUrl>

namespace tarsin {

// What the settings ask of the desktop: a folder in the file browser, a page in the browser.
// Tests put a recording double in its place.
class DesktopLauncher
{
public:
    virtual ~DesktopLauncher() = default;
    // True once the file browser could be started on the folder ("explorer" on Windows).
    virtual bool openFolder(const QString &path);
    // The result is not checked by anyone.
    virtual bool openUrl(const QUrl &url);
};

extern const Provider<DesktopLauncher> desktopLauncherProvider;

// The logs folder (made when missing) in the file browser; false, with "Could not open logs
// folder: " and the error on the debug console, when that failed.
bool openLogsFolder(DesktopLauncher &launcher);

} // namespace tarsin
