/*
 * Opens a link through Qt's desktop services and passes on their answer.
 */
#include "platform/url_launcher.h"

#include <QDesktopServices>

namespace tarsin {

bool DesktopUrlLauncher::openExternal(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace tarsin
