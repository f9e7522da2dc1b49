#pragma once

#include "passcode/passcode_guard.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace tarsin {

class ProviderContainer;

// The one call every edit or delete of a saved document (and the reopening of a closed year)
// makes before it acts: it waits for the passcode state, asks for the passcode when the scope
// calls for it, and gives true only when the action may go ahead. Cancel, or dismissing the
// prompt, gives false.
QCoro::Task<bool>
confirmWithPasscode(QWidget *context, ProviderContainer &container,
                    PasscodeGuardScope scope = PasscodeGuardScope::SavedDocumentChange);

} // namespace tarsin
