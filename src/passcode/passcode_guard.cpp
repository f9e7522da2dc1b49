/*
 * Decides whether an action needs the passcode and, if it does, leaves the answer to the caller's
 * prompt. The rule is a plain function of state and scope; the coroutine adds the wait for a
 * loaded state.
 */
#include "passcode/passcode_guard.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

namespace tarsin {

bool passcodeGuardApplies(const PasscodeState &state, PasscodeGuardScope scope)
{
    if (!state.hasPasscode)
        return false;
    return scope == PasscodeGuardScope::WheneverSet || state.guardEnabled;
}

QCoro::Task<bool> PasscodeGuard::confirm(PasscodeGuardScope scope, const Prompt &prompt) const
{
    // The QPointer turns null if the state is destroyed during the wait, which ends the loop and
    // refuses the action.
    QPointer<LiveValue<PasscodeState>> state(const_cast<LiveValue<PasscodeState> *>(&m_state));
    while (state && state->isLoading())
        co_await qCoro(state.data(), &LiveValueBase::changed);
    if (!state || state->hasError() || !state->value())
        co_return false;
    if (!passcodeGuardApplies(*state->value(), scope))
        co_return true;
    co_return co_await prompt();
}

} // namespace tarsin
