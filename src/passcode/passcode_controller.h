#pragma once

#include "passcode/passcode_record.h"
#include "passcode/passcode_state.h"
#include "shared/providers/live_value.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tarsin {

class PasscodeStore;
class PasscodeService;

// Holds the lock state and is the only code that reads or writes the passcode record. The
// program locks once, when this is made and a record exists; a correct passcode unlocks it.
// Every check of a typed passcode (lock screen, prompt, change and remove) goes through one
// miss counter: from the fifth miss in a row each miss starts a 30-second lockout, during
// which checks fail at once without being counted.
class PasscodeController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PasscodeController)

public:
    static constexpr int kMissesBeforeLockout = 5;
    static constexpr std::int64_t kLockoutMillis = 30000;

    PasscodeController(const PasscodeStore &store, const PasscodeService &service,
                       QObject *parent = nullptr);

    // Loading until the record has been read, then always a state.
    const LiveValue<PasscodeState> &state() const { return m_state; }
    PasscodeState current() const { return m_state.value().value_or(PasscodeState{}); }

    // A failed write of the record reaches the caller as its exception and leaves the state
    // as it was; only verifyPasscode, whose one write is the learnt length, unlocks anyway. A
    // try whose miss cannot be counted on disk is refused with a UserFacingError before the
    // passcode is compared. The
    // 100000 digests of a check take some tens of milliseconds, inline: the screens show their busy
    // state meanwhile.
    bool verifyPasscode(const QString &pin);
    bool setPasscode(const QString &pin);
    bool changePasscode(const QString &currentPin, const QString &newPin);
    bool removePasscode(const QString &pin);
    // Throws when the record cannot be written; does nothing without a record.
    void setPasscodeGuard(bool enabled);

private:
    enum class Outcome { Matched, Missed, LockedOut, NoRecord };
    struct Check
    {
        Outcome outcome;
        std::optional<PasscodeRecord> record;
    };

    // The one check of a typed passcode: refuses during a lockout, counts a miss.
    Check check(const QString &pin);
    PasscodeRecord newRecord(const QString &pin, bool guardEnabled) const;
    // Saves the tries with the record when they changed; throws when they cannot be saved.
    void keepTries(PasscodeRecord record, const PasscodeState &state) const;
    void setState(const PasscodeState &state) { m_state.setValue(state); }

    const PasscodeStore &m_store;
    const PasscodeService &m_service;
    LiveValue<PasscodeState> m_state;
};

} // namespace tarsin
