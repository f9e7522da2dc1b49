/*
 * Installs the wheel guard at start and wraps Qt's event delivery, so that whatever a handler
 * throws is turned into a log entry.
 */
#include "app/ui/tarsin_application.h"

#include "app/error_hooks.h"
#include "shared/ui/drop_down_wheel_guard.h"
#include "shared/user_facing_error.h"

#include <exception>

namespace tarsin {

TarsinApplication::TarsinApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    DropDownWheelGuard::install();
}

bool TarsinApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const UserFacingError &error) {
        logUncaughtError(error.message());
    } catch (const std::exception &error) {
        logUncaughtError(QString::fromUtf8(error.what()));
    } catch (...) {
        logUncaughtError(QStringLiteral("unknown exception"));
    }
    // Reached only after a caught exception; the event then counts as not handled.
    return false;
}

} // namespace tarsin
