/*
 * Runs the account's life on this device: restoring it at start, signing in and out, and turning
 * sync on, off or back on after a lost registration. Each operation publishes its progress and
 * result through one state value, built by applying changes to the current state or by replacing
 * it whole. Enabling and re-linking write to the database, the registration file and the flag, and
 * an Adoption records those writes so that a later failure can undo them. The controller may be
 * destroyed during any wait, so code after a wait checks a QPointer before touching members and
 * uses local copies otherwise.
 */
#include "sync/sync_controller.h"

#include "database/app_database.h"
#include "database/app_database_provider.h"
#include "shared/app_log.h"
#include "shared/providers/provider_container.h"
#include "sync/sync_auth.h"
#include "sync/sync_bootstrap.h"
#include "sync/sync_device_dao.h"
#include "sync/sync_device_files.h"
#include "sync/sync_device_identity.h"
#include "sync/sync_device_remote.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QPointer>

namespace tarsin {

namespace {

const QString kSignInFirst = QStringLiteral("Sign in first.");
const QString kCloudCopyNotUpdated =
    QStringLiteral("Sync is off on this device, but we could not update your cloud copy. You "
                   "can retry from Settings.");
const QString kRelinkBlocked = QStringLiteral(
    "This device can’t re-link to Cloud Sync automatically: its invoice series conflicts with "
    "bills already issued here. Turn sync off and on again to re-link, or contact support. "
    "Your data stays safe on this device.");
const QString kDesktop = QStringLiteral("desktop");

// A reply that names no organisation, or a series off the rule, is refused before anything
// is written: adopting it would number bills under a series no other device respects.
void checkRegistration(const RegisterSyncDeviceResult &result)
{
    if (result.orgId.isEmpty())
        throw std::runtime_error("the registration reply names no organisation");
    if (!isValidDeviceSeries(result.series))
        throw std::runtime_error("the registration reply's series breaks the series rule");
}

void logFailure(const QString &what, const std::exception_ptr &failure)
{
    // Rethrowing is the way to reach the text of an exception held in an exception_ptr.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        (void)appLog(what, error, what);
    } catch (...) {
        (void)appLog(what, QStringLiteral("unknown error"), what);
    }
}

// What a registration wrote so far, so that a failed enable can take it back. The stores are
// copies: they stay usable if the controller goes while a step waits.
struct Adoption
{
    Adoption(SyncRegistrationStore registrationStore, SyncKillSwitchStore flagStore)
        : registrations(std::move(registrationStore))
        , flag(std::move(flagStore))
    {
    }

    SyncRegistrationStore registrations;
    SyncKillSwitchStore flag;
    // Set just before the series is adopted; null means that the database was never reached.
    AppDatabase *db = nullptr;
    // Filled only when adoptRegistration has finished, so rollBack leaves the database alone after
    // an earlier failure.
    std::optional<DeviceAdoptionUndo> undo;
    bool registrationWritten = false;
    // Empty until writeFiles reads the flag, and again if that read throws; rollBack then writes
    // false.
    std::optional<bool> flagBefore;
    bool flagWritten = false;

    // The registration file, then the flag: the last two steps of an adoption.
    void writeFiles(const RegisterSyncDeviceResult &result)
    {
        registrations.writeSyncRegistration({result.orgId, result.series});
        registrationWritten = true;
        try {
            flagBefore = flag.readKillSwitchFlag();
        } catch (...) {
            flagBefore = std::nullopt;
        }
        // Set before the write, so that a write that throws half-way is put back too.
        flagWritten = true;
        flag.writeKillSwitchFlag(true);
    }

    QCoro::Task<> rollBack()
    {
        // Steps are undone in the reverse order of writing: flag, registration, device series.
        // Each has its own condition, so an attempt that failed before its first write changes
        // nothing here.
        try {
            if (flagWritten)
                flag.writeKillSwitchFlag(flagBefore.value_or(false));
        } catch (...) {
            logFailure(QStringLiteral("sync enable: flag not restored"), std::current_exception());
        }
        if (registrationWritten)
            registrations.clearSyncRegistration();
        if (undo && db) {
            try {
                SyncDeviceRepository repository(*db);
                QFuture<void> undone = repository.undoAdoption(*undo);
                co_await undone;
            } catch (...) {
                // Logged and not thrown, so the caller can still report the failure that led to
                // the rollback.
                logFailure(QStringLiteral("sync enable: device series not restored"),
                           std::current_exception());
            }
        }
        // A second call would otherwise undo the same adoption again.
        undo.reset();
    }
};

SyncStateChanges operationStarted()
{
    SyncStateChanges changes;
    changes.busy = true;
    // Drops the message of the previous operation, so that an old failure does not stay beside a
    // new attempt.
    changes.clearMessage = true;
    return changes;
}

SyncStateChanges operationEnded()
{
    SyncStateChanges changes;
    changes.busy = false;
    return changes;
}

// busy is left alone for a refusal that never started the operation.
SyncStateChanges operationFailed(const QString &message, bool started = true)
{
    SyncStateChanges changes;
    if (started)
        changes.busy = false;
    changes.message = message;
    return changes;
}

} // namespace

SyncController::SyncController(ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
{
    // The returned task is not kept. A QCoro task starts at once, so build runs up to its first
    // wait inside this constructor, then goes on by itself and catches its own exceptions.
    build();
}

SyncController::~SyncController() = default;

SyncState SyncController::currentSyncState() const
{
    // While the state is loading or failed there is no value to build on, so update then applies
    // its changes to an empty state.
    if (m_state.state() != LiveValueBase::State::Value)
        return {};
    return m_state.value().value_or(SyncState{});
}

QCoro::Task<> SyncController::whenBuilt()
{
    // Waiting without this test could hang, since a state that has already settled need not emit
    // changed again.
    if (m_state.isLoading())
        co_await qCoro(&m_state, &LiveValueBase::changed);
}

void SyncController::publish(SyncState state)
{
    m_state.setValue(std::move(state));
}

void SyncController::update(const SyncStateChanges &changes)
{
    publish(copySyncState(currentSyncState(), changes));
}

SyncAuth &SyncController::auth()
{
    // Still null only when build failed to read the provider. The read is then tried again here
    // and may throw, which is why callers use auth() inside their try blocks.
    if (!m_auth)
        m_auth = &m_container.read(syncAuthProvider);
    return *m_auth;
}

QCoro::Task<> SyncController::build()
{
    QPointer<SyncController> self(this);
    try {
        // Both read before the first wait, while the provider makes this controller.
        m_auth = &m_container.read(syncAuthProvider);
        const SyncRegistrationStore registrations = m_container.read(syncRegistrationStoreProvider);
        auto refreshing = m_auth->refreshSyncSession();
        const std::optional<SyncSession> session = co_await refreshing;
        if (!self)
            co_return;
        SyncState state;
        state.session = session;
        // The registration file alone decides whether sync is enabled. A device with a
        // registration but no session therefore comes up enabled and signed out.
        if (const auto registration = registrations.loadSyncRegistration()) {
            state.orgId = registration->orgId;
            state.series = registration->series;
            state.enabled = true;
        }
        publish(state);
    } catch (...) {
        if (self)
            m_state.setError(std::current_exception());
    }
}

QCoro::Task<bool> SyncController::sendSignInCode(QString email)
{
    QPointer<SyncController> self(this);
    update(operationStarted());
    // Starts out as a failure, so an exception that leaves it unassigned takes the same path as a
    // refusal.
    SyncAuthResult result = SyncAuthFailure{
        QStringLiteral("Could not send the code. Check your connection and try again.")};
    try {
        auto requesting = auth().requestEmailOtp(email);
        result = co_await requesting;
    } catch (...) {
        logFailure(QStringLiteral("sync sign-in code"), std::current_exception());
    }
    if (!self)
        co_return false;
    if (const auto *failure = std::get_if<SyncAuthFailure>(&result)) {
        update(operationFailed(failure->message));
        co_return false;
    }
    update(operationEnded());
    co_return true;
}

QCoro::Task<bool> SyncController::verifySignInCode(QString code, QString email)
{
    QPointer<SyncController> self(this);
    update(operationStarted());
    SyncAuthResult result =
        SyncAuthFailure{QStringLiteral("Could not verify the code. Try again.")};
    try {
        auto verifying = auth().verifyEmailOtp(code, email);
        result = co_await verifying;
    } catch (...) {
        logFailure(QStringLiteral("sync sign-in verify"), std::current_exception());
    }
    if (!self)
        co_return false;
    if (const auto *failure = std::get_if<SyncAuthFailure>(&result)) {
        update(operationFailed(failure->message));
        co_return false;
    }
    SyncStateChanges changes;
    changes.session = std::get<SyncAuthSuccess>(result).session;
    changes.busy = false;
    update(changes);
    co_return true;
}

QCoro::Task<> SyncController::signOutOfSync()
{
    QPointer<SyncController> self(this);
    // Copied before the wait, so that the registration can be cleared below even if the controller
    // is gone by then.
    const SyncRegistrationStore registrations = m_container.read(syncRegistrationStoreProvider);
    update(operationStarted());
    try {
        auto signingOut = auth().signOutBackend();
        co_await signingOut;
    } catch (...) {
        logFailure(QStringLiteral("sync sign-out"), std::current_exception());
    }
    // Reached whether or not the sign-out succeeded, since its exception was caught above.
    registrations.clearSyncRegistration();
    if (self)
        publish(SyncState{});
}

QCoro::Task<bool> SyncController::enableSync()
{
    QPointer<SyncController> self(this);
    const SyncState start = currentSyncState();
    if (!start.session) {
        // Nothing has started, so busy keeps its value: another operation may be running and still
        // owns it.
        update(operationFailed(kSignInFirst, false));
        co_return false;
    }
    // A copy, because other operations can replace the published state during the waits below.
    const SyncSession session = *start.session;
    update(operationStarted());
    Adoption adoption{m_container.read(syncRegistrationStoreProvider),
                      m_container.read(syncKillSwitchStoreProvider)};
    // C++ does not allow co_await in a catch block, so the exception is carried out of it and the
    // rollback is awaited afterwards.
    std::exception_ptr failure;
    try {
        const QString deviceId = m_container.read(syncDeviceIdStoreProvider).syncDeviceId();
        RegisterSyncDeviceRemote &remote = m_container.read(registerSyncDeviceRemoteProvider);
        auto registering = remote.registerSyncDevice(session.accessToken, deviceId, kDesktop);
        const RegisterSyncDeviceResult result = co_await registering;
        // Returning is enough here, as the adoption has written nothing yet and there is nothing
        // to roll back.
        if (!self)
            co_return false;
        checkRegistration(result);
        adoption.db = &m_container.read(appDatabaseProvider);
        SyncDeviceRepository repository(*adoption.db);
        QFuture<DeviceAdoptionUndo> adopting =
            repository.adoptRegistration(result.series, result.orgId);
        adoption.undo = co_await adopting;
        // Thrown and not returned: the device series is already adopted, and only the path through
        // the catch block undoes it.
        if (!self)
            throw std::runtime_error("the sync controller closed while enabling");
        BootstrapRunner &runner = m_container.read(bootstrapRunnerProvider);
        // Named before the wait: GCC 12 destroys temporaries of an awaited expression twice.
        auto bootstrapping = runner.runBootstrap([self](const BootstrapProgress &progress) {
            // The runner may still report after the controller is gone.
            if (!self)
                return;
            SyncStateChanges changes;
            changes.bootstrapProgress = progress;
            self->update(changes);
        });
        co_await bootstrapping;
        if (!self)
            throw std::runtime_error("the sync controller closed while enabling");
        // Comes after the set-up step, so a failed set-up leaves no registration file behind. An
        // exception from the renewal below still leads to the rollback, which takes these files
        // back.
        adoption.writeFiles(result);
        // Renewed, not merely refreshed: the token issued before the registration lacks the
        // shop's claim, and the backend's access rules route by it.
        auto renewing = auth().renewSyncSession();
        const std::optional<SyncSession> refreshed = co_await renewing;
        if (!self)
            co_return true; // enabled; the next build reads the registration
        SyncStateChanges changes;
        // When no renewed session can be had, the one from the start is kept and enabling still
        // succeeds.
        changes.session = refreshed ? *refreshed : session;
        changes.orgId = result.orgId;
        changes.series = result.series;
        changes.enabled = true;
        changes.relinkRequired = false;
        changes.busy = false;
        changes.clearProgress = true;
        update(changes);
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    auto rollingBack = adoption.rollBack();
    co_await rollingBack;
    QString message = kCouldNotEnableSync;
    try {
        // Thrown again only to sort it by type: a refused registration shows its own message,
        // while anything else is logged and shown as the general text.
        std::rethrow_exception(failure);
    } catch (const RegisterSyncDeviceException &refused) {
        message = refused.message();
    } catch (...) {
        logFailure(QStringLiteral("sync enable"), std::current_exception());
    }
    if (self) {
        SyncStateChanges changes = operationFailed(message);
        // Set-up progress may have been published before the failure and would otherwise stay on
        // the screen.
        changes.clearProgress = true;
        update(changes);
    }
    co_return false;
}

QCoro::Task<bool> SyncController::disableSync(ServerCopyRetention retention)
{
    QPointer<SyncController> self(this);
    const std::optional<SyncSession> session = currentSyncState().session;
    const SyncRegistrationStore registrations = m_container.read(syncRegistrationStoreProvider);
    const SyncKillSwitchStore flag = m_container.read(syncKillSwitchStoreProvider);
    update(operationStarted());
    // Empty means that there is nothing to report. It also stays empty without a session, where no
    // request is sent and the result is true.
    std::optional<QString> outcome;
    if (session) {
        try {
            const QString deviceId = m_container.read(syncDeviceIdStoreProvider).syncDeviceId();
            UnlinkSyncDeviceRemote &remote = m_container.read(unlinkSyncDeviceRemoteProvider);
            auto unlinking = remote.unlinkSyncDevice(session->accessToken, deviceId, retention);
            co_await unlinking;
        } catch (const UnlinkSyncDeviceException &refused) {
            // A refusal does not stop the local steps. With a refused unlink, the sign-out is
            // still tried, the registration is cleared and the flag set to false; then the
            // refusal's message is published and the result is false.
            outcome = refused.message();
        } catch (...) {
            logFailure(QStringLiteral("sync turn off"), std::current_exception());
            outcome = kCloudCopyNotUpdated;
        }
    }
    // Signed out whatever the backend said; without the controller the sign-in stays, but
    // the device is still taken off sync below.
    if (self) {
        try {
            auto signingOut = auth().signOutBackend();
            co_await signingOut;
        } catch (...) {
            logFailure(QStringLiteral("sync sign-out"), std::current_exception());
        }
    }
    registrations.clearSyncRegistration();
    try {
        // A failed write is only logged; the result still tells just how the cloud copy fared.
        flag.writeKillSwitchFlag(false);
    } catch (...) {
        logFailure(QStringLiteral("sync turn off: flag not written"), std::current_exception());
    }
    if (!self)
        co_return !outcome;
    // A fresh state, not a change to the old one, so session, organisation and series go together
    // and only the message is carried over.
    SyncState off;
    off.message = outcome;
    publish(off);
    co_return !outcome;
}

QCoro::Task<> SyncController::relinkSyncDevice()
{
    QPointer<SyncController> self(this);
    Adoption adoption{m_container.read(syncRegistrationStoreProvider),
                      m_container.read(syncKillSwitchStoreProvider)};
    // An existing registration means that the device is already linked, so nothing is requested or
    // published.
    if (adoption.registrations.loadSyncRegistration())
        co_return;
    std::optional<SyncSession> session;
    try {
        auto refreshing = auth().refreshSyncSession();
        session = co_await refreshing;
    } catch (...) {
        // The user did not start this, so a failed refresh leaves the published state as it was.
        logFailure(QStringLiteral("sync re-link"), std::current_exception());
        co_return;
    }
    // The claim is only asked for: the backend answers with the organisation to record.
    if (!self || !session || !orgIdFromSession(*session))
        co_return;
    bool conflict = false;
    std::exception_ptr failure;
    try {
        const QString deviceId = m_container.read(syncDeviceIdStoreProvider).syncDeviceId();
        RegisterSyncDeviceRemote &remote = m_container.read(registerSyncDeviceRemoteProvider);
        auto registering = remote.registerSyncDevice(session->accessToken, deviceId, kDesktop);
        const RegisterSyncDeviceResult result = co_await registering;
        // As in enableSync, no local write has happened yet, so a plain return leaves nothing to
        // undo.
        if (!self)
            co_return;
        checkRegistration(result);
        adoption.db = &m_container.read(appDatabaseProvider);
        SyncDeviceRepository repository(*adoption.db);
        QFuture<DeviceAdoptionUndo> adopting =
            repository.adoptRegistration(result.series, result.orgId);
        adoption.undo = co_await adopting;
        if (!self)
            throw std::runtime_error("the sync controller closed while re-linking");
        // No renewal follows, unlike in enableSync: the session was let through above only because
        // it already names an organisation.
        adoption.writeFiles(result);
        SyncStateChanges changes;
        changes.session = session;
        changes.orgId = result.orgId;
        changes.series = result.series;
        changes.enabled = true;
        changes.relinkRequired = false;
        changes.clearMessage = true;
        update(changes);
        co_return;
    } catch (const DeviceSeriesConflictError &) {
        // Kept apart from other failures because it alone is shown to the user; the rest are
        // rolled back and logged.
        conflict = true;
    } catch (...) {
        failure = std::current_exception();
    }
    auto rollingBack = adoption.rollBack();
    co_await rollingBack;
    if (failure)
        logFailure(QStringLiteral("sync re-link"), failure);
    // Tested again after the rollback, which waits and so gives the controller another chance to
    // go.
    if (conflict && self) {
        SyncStateChanges changes;
        changes.session = session;
        changes.relinkRequired = true;
        changes.message = kRelinkBlocked;
        update(changes);
    }
}

const Provider<SyncController>
    syncControllerProvider(QStringLiteral("syncControllerProvider"), [](ProviderContainer &c) {
        // No Qt parent is passed, so the unique_ptr is the sole owner.
        return std::make_unique<SyncController>(c);
    });

} // namespace tarsin
