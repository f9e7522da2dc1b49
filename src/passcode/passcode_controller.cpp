#include "passcode/passcode_controller.h"

#include "passcode/passcode_service.h"
#include "passcode/passcode_store.h"
#include "shared/app_log.h"
#include "shared/clock.h"
#include "shared/user_facing_error.h"

#include <algorithm>

namespace tarsin {

PasscodeController::PasscodeController(const PasscodeStore &store, const PasscodeService &service,
                                       QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_service(service)
{
    // The record is one small file; reading it here lets the first redirect already know
    // whether to lock, so the shell never flashes before the lock screen.
    const std::optional<PasscodeRecord> record = m_store.load();
    PasscodeState state;
    state.hasPasscode = record.has_value();
    state.isLocked = record.has_value();
    state.guardEnabled = record && record->guardEnabled;
    state.pinLength = record ? record->length : std::nullopt;
    if (record) {
        state.failedAttempts = record->failedAttempts;
        // A clock set back must not stretch the lockout beyond its length.
        if (record->lockedUntil)
            state.lockedUntil = std::min(*record->lockedUntil, nowUtcMillis() + kLockoutMillis);
    }
    setState(state);
}

void PasscodeController::keepTries(PasscodeRecord record, const PasscodeState &state) const
{
    if (record.failedAttempts == state.failedAttempts && record.lockedUntil == state.lockedUntil)
        return;
    record.failedAttempts = state.failedAttempts;
    record.lockedUntil = state.lockedUntil;
    m_store.save(record);
}

PasscodeRecord PasscodeController::newRecord(const QString &pin, bool guardEnabled) const
{
    PasscodeRecord record;
    record.salt = m_service.newSalt();
    record.iterations = PasscodeRecord::kDefaultIterations;
    record.hash = m_service.hashPasscode(pin, record.salt, record.iterations);
    record.guardEnabled = guardEnabled;
    record.length = int(pin.size());
    return record;
}

PasscodeController::Check PasscodeController::check(const QString &pin)
{
    std::optional<PasscodeRecord> record = m_store.load();
    if (!record)
        return Check{Outcome::NoRecord, std::nullopt};
    if (current().isLockedOutAt(nowUtcMillis()))
        return Check{Outcome::LockedOut, record};
    // The try is counted on disk as a miss before the passcode is compared: a count that
    // cannot be kept (full disk, read-only folder) refuses the try, so neither a restart nor a
    // failing disk gives extra tries.
    PasscodeState missed = current();
    missed.failedAttempts += 1;
    if (missed.failedAttempts >= kMissesBeforeLockout)
        missed.lockedUntil = nowUtcMillis() + kLockoutMillis;
    try {
        keepTries(*record, missed);
    } catch (const std::exception &error) {
        appLog(QStringLiteral("passcode try refused: the count of tries could not be stored"),
               error);
        throw UserFacingError(
            QStringLiteral("The passcode cannot be checked now: the count of "
                           "tries could not be saved (") +
            failureMessage(error) +
            QStringLiteral("). Free some disk space or make the folder writable, then try again."));
    }
    const bool matches =
        m_service.passcodeMatches(pin, record->salt, record->hash, record->iterations);
    if (!matches) {
        setState(missed);
        return Check{Outcome::Missed, record};
    }
    PasscodeState state = current();
    state.failedAttempts = 0;
    state.lockedUntil.reset();
    setState(state);
    // The right passcode opens even when the cleared count cannot be written: the disk then
    // holds one miss too many, never one too few.
    try {
        keepTries(*record, state);
    } catch (const std::exception &error) {
        appLog(QStringLiteral("passcode tries could not be cleared"), error);
    }
    record->failedAttempts = 0;
    record->lockedUntil.reset();
    return Check{Outcome::Matched, record};
}

bool PasscodeController::verifyPasscode(const QString &pin)
{
    const Check result = check(pin);
    if (result.outcome != Outcome::Matched)
        return false;
    PasscodeRecord record = *result.record;
    if (!record.length) {
        record.length = int(pin.size());
        // Storing the length only spares later starts the six-dot keypad. A right passcode
        // must unlock even when the folder cannot be written, or the books stay shut.
        try {
            m_store.save(record);
        } catch (const std::exception &error) {
            appLog(QStringLiteral("passcode length could not be stored"), error);
        }
    }
    PasscodeState state = current();
    state.isLocked = false;
    state.pinLength = record.length;
    setState(state);
    return true;
}

bool PasscodeController::setPasscode(const QString &pin)
{
    if (!m_service.isValidPin(pin))
        return false;
    const PasscodeRecord record = newRecord(pin, false);
    m_store.save(record);
    PasscodeState state;
    state.hasPasscode = true;
    state.pinLength = record.length;
    setState(state);
    return true;
}

bool PasscodeController::changePasscode(const QString &currentPin, const QString &newPin)
{
    if (!m_service.isValidPin(newPin))
        return false;
    const Check result = check(currentPin);
    if (result.outcome != Outcome::Matched)
        return false;
    const PasscodeRecord record = newRecord(newPin, result.record->guardEnabled);
    m_store.save(record);
    PasscodeState state = current();
    state.pinLength = record.length;
    setState(state);
    return true;
}

bool PasscodeController::removePasscode(const QString &pin)
{
    const Check result = check(pin);
    if (result.outcome != Outcome::Matched)
        return false;
    m_store.remove();
    setState(PasscodeState{});
    return true;
}

void PasscodeController::setPasscodeGuard(bool enabled)
{
    std::optional<PasscodeRecord> record = m_store.load();
    if (!record)
        return;
    record->guardEnabled = enabled;
    m_store.save(*record);
    PasscodeState state = current();
    state.guardEnabled = enabled;
    setState(state);
}

} // namespace tarsin
