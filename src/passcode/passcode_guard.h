#pragma once

#include "passcode/passcode_state.h"
#include "shared/providers/live_value.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace tarsin {

// Which protected actions ask for the passcode.
enum class PasscodeGuardScope {
    // Editing or deleting a saved document: only while the guard switch is on.
    SavedDocumentChange,
    // Reopening a closed year: whenever a passcode is set.
    WheneverSet,
};

bool passcodeGuardApplies(const PasscodeState &state, PasscodeGuardScope scope);

// The one decision every protected action goes through. It waits for the passcode state
// rather than reading a state that is still loading as "no passcode", and a state that could
// not be read refuses the action.
class PasscodeGuard final
{
public:
    using Prompt = std::function<QCoro::Task<bool>()>;

    // The passcode controller's state.
    explicit PasscodeGuard(const LiveValue<PasscodeState> &state)
        : m_state(state)
    {
    }

    // True when the action may go ahead: no prompt needed, or the prompt gave true. The prompt
    // must outlive the returned task (callers await it at once).
    QCoro::Task<bool> confirm(PasscodeGuardScope scope, const Prompt &prompt) const;

private:
    const LiveValue<PasscodeState> &m_state;
};

} // namespace tarsin
