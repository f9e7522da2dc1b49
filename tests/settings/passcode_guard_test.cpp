/*
 * Exercises the guard that decides whether an action may go on without a passcode, must ask for
 * one, or is refused. A test supplies the state through a `LiveValue` and the answer through a
 * `FakePrompt`, then runs `confirm` to its end with `QCoro::waitFor`. The result is checked
 * together with the prompt count, because the returned bool alone does not tell whether the user
 * was asked.
 */
#include "passcode/passcode_guard.h"

#include <QCoro/QCoroTask>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tarsin;

namespace {

PasscodeState stateWith(bool hasPasscode, bool guardEnabled)
{
    PasscodeState s;
    s.hasPasscode = hasPasscode;
    s.guardEnabled = guardEnabled;
    return s;
}

// Counts the prompts and answers each with `answer`.
struct FakePrompt
{
    bool answer = true;
    int shown = 0;
    PasscodeGuard::Prompt prompt()
    {
        // The callable keeps a pointer to this FakePrompt, so the object must outlive it and must
        // not be moved while a guard may still call it.
        return [this]() -> QCoro::Task<bool> {
            ++shown;
            co_return answer;
        };
    }
};

} // namespace

TEST(PasscodeGuardTest, AsksOnlyWhereTheScopeCallsForIt)
{
    struct Case
    {
        bool hasPasscode, guardEnabled;
        PasscodeGuardScope scope;
        bool asks;
    };
    // A passcode has to exist before either scope asks. With one set but the guard switched off,
    // `SavedDocumentChange` passes silently while `WheneverSet` still asks.
    const Case cases[] = {
        {false, false, PasscodeGuardScope::SavedDocumentChange, false},
        {false, true, PasscodeGuardScope::WheneverSet, false},
        {true, false, PasscodeGuardScope::SavedDocumentChange, false},
        {true, true, PasscodeGuardScope::SavedDocumentChange, true},
        {true, false, PasscodeGuardScope::WheneverSet, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.hasPasscode << c.guardEnabled << int(c.scope));
        LiveValue<PasscodeState> state;
        state.setValue(stateWith(c.hasPasscode, c.guardEnabled));
        for (bool answer : {true, false}) {
            FakePrompt prompt{answer};
            const bool allowed =
                QCoro::waitFor(PasscodeGuard(state).confirm(c.scope, prompt.prompt()));
            EXPECT_EQ(prompt.shown, c.asks ? 1 : 0);
            // Where no prompt is due the action is allowed even with `answer` false, which shows
            // that the answer was not consulted.
            EXPECT_EQ(allowed, c.asks ? answer : true);
        }
    }
}

TEST(PasscodeGuardTest, WaitsForTheStateInsteadOfSkipping)
{
    LiveValue<PasscodeState> state; // still loading
    FakePrompt prompt{false};
    // `waitFor` runs an event loop, which lets this timer deliver the state while `confirm` is
    // already waiting. The prompt answers false, so a guard that skipped the wait and allowed the
    // action would return true and be caught.
    QTimer::singleShot(50, &state, [&] { state.setValue(stateWith(true, true)); });
    const bool allowed = QCoro::waitFor(
        PasscodeGuard(state).confirm(PasscodeGuardScope::SavedDocumentChange, prompt.prompt()));
    EXPECT_EQ(prompt.shown, 1);
    EXPECT_FALSE(allowed);

    // A state that could not be read refuses: it may hide a passcode.
    LiveValue<PasscodeState> failed;
    QTimer::singleShot(10, &failed, [&] {
        failed.setError(std::make_exception_ptr(std::runtime_error("unreadable")));
    });
    // This prompt would say yes, so a false result with no prompt shown can only come from the
    // guard itself.
    FakePrompt unused{true};
    EXPECT_FALSE(QCoro::waitFor(
        PasscodeGuard(failed).confirm(PasscodeGuardScope::SavedDocumentChange, unused.prompt())));
    EXPECT_EQ(unused.shown, 0);
}
