/*
 * Connects the passcode guard to the prompt dialog: the guard receives the controller's state and
 * a callback that opens the prompt, and its answer is the result.
 */
#include "passcode/ui/passcode_guard_ui.h"

#include "passcode/passcode_providers.h"
#include "passcode/ui/passcode_prompt_dialog.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"

#include <QPointer>
#include <QWidget>

namespace tarsin {

QCoro::Task<bool> confirmWithPasscode(QWidget *context, ProviderContainer &container,
                                      PasscodeGuardScope scope)
{
    PasscodeController &controller = container.read(passcodeControllerProvider);
    QPointer<QWidget> screen(context);
    const PasscodeGuard guard(controller.state());
    // The coroutine reads its captures from this lambda object, so it must be a named local that
    // outlives the wait below.
    const PasscodeGuard::Prompt prompt = [screen, &controller]() -> QCoro::Task<bool> {
        // The screen may have been destroyed before the guard asks; the action is then refused.
        if (!screen)
            co_return false;
        const std::optional<QVariant> result =
            co_await showResponsiveDialog(screen, [&controller](QWidget *window) {
                return PasscodePromptDialog::build(controller, window);
            });
        co_return result && result->toBool();
    };
    co_return co_await guard.confirm(scope, prompt);
}

} // namespace tarsin
