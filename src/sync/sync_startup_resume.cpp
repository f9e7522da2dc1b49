/*
 * Resumes sync in two guarded stages. The first reads the stored session, and a failure there
 * counts as a plain start without sync. The second prepares the backend, rebuilds the controller,
 * re-links the device and only then holds the engine, so a failure at one step keeps the later
 * ones from running. The container and the subscriptions are plain references used across waits,
 * so the code relies on them living at least as long as the root view.
 */
#include "sync/sync_startup_resume.h"

#include "shared/app_log.h"
#include "shared/providers/provider_container.h"
#include "shared/providers/provider_subscriptions.h"
#include "shared/user_facing_error.h"
#include "sync/sync_auth.h"
#include "sync/sync_backend.h"
#include "sync/sync_controller.h"
#include "sync/sync_engine_hold.h"

namespace tarsin {

// The QPointer is taken by value, so the coroutine has its own copy that turns null when the view
// is destroyed during a wait.
QCoro::Task<> resumeSyncOnStartup(ProviderContainer &container, QPointer<QObject> rootView,
                                  ProviderSubscriptions &subscriptions)
{
    // Where a failure happened, for the log: C++ keeps no stack with an exception.
    QString step = QStringLiteral("reading the stored session");
    // Declared outside the first try so that the second stage can read it.
    std::optional<SyncSession> stored;
    try {
        auto reading = container.read(syncSessionStoreProvider).readSyncSession();
        stored = co_await reading;
    } catch (const std::exception &failure) {
        // A machine without a keyring (no desktop session) is an ordinary start without sync,
        // not a failure: say so plainly.
        (void)appLog(QStringLiteral("sync resume-on-startup: no stored session (the secure "
                                    "store could not be read: ") +
                     failureMessage(failure) + QLatin1Char(')'));
        co_return;
    } catch (...) {
        (void)appLog(QStringLiteral("sync resume-on-startup: no stored session (the secure "
                                    "store could not be read)"));
        co_return;
    }
    try {
        // No stored session is an ordinary case and ends without a log line.
        if (!stored || !rootView)
            co_return;
        step = QStringLiteral("initialising the backend client");
        ensureBackendInitialized();
        if (!rootView)
            co_return;
        step = QStringLiteral("rebuilding the sync controller");
        // Both are invalidated before the read below, so that it works from a fresh build and not
        // from earlier state.
        container.invalidate(syncAuthProvider);
        container.invalidate(syncControllerProvider);
        // Held weakly, because the controller can be destroyed while its build is awaited.
        QPointer<SyncController> controller = &container.read(syncControllerProvider);
        auto building = controller->whenBuilt();
        co_await building;
        if (!rootView || !controller)
            co_return;
        // A failed build may show only in the controller's state, not as an exception from the
        // wait. Rethrowing it brings it to the handlers below, which log it with the current step.
        if (controller->state().state() == LiveValueBase::State::Error)
            std::rethrow_exception(controller->state().error());
        step = QStringLiteral("re-linking the device");
        auto relinking = controller->relinkSyncDevice();
        co_await relinking;
        if (!rootView)
            co_return;
        step = QStringLiteral("keeping the engine and the mirror");
        // Comes last: an exception from re-linking skips it, so the engine is not held for a
        // device that could not be linked.
        holdSyncEngineAndMirror(container, subscriptions);
        (void)appLog(QStringLiteral("sync resume-on-startup: engine started"));
    } catch (const std::exception &failure) {
        (void)appLog(QStringLiteral("sync resume-on-startup skipped"), failure,
                     QStringLiteral("resumeSyncOnStartup: ") + step);
    } catch (...) {
        (void)appLog(QStringLiteral("sync resume-on-startup skipped"),
                     QStringLiteral("unknown error"),
                     QStringLiteral("resumeSyncOnStartup: ") + step);
    }
}

} // namespace tarsin
