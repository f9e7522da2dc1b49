#pragma once

#include "sync/sync_state.h"

#include <QString>

#include <optional>

namespace tarsin {

// Where the dialog's sign-in walk stands; the views past sign-in follow SyncState alone.
enum class CloudSyncStep { explainer, email, code };

// "explainer" / "email" / "code"
QString cloudSyncStepName(CloudSyncStep step);

// The Cloud sync dialog's own state: its step (the two text fields keep their own text).
// It starts again at the explainer each time the dialog opens.
struct CloudSyncDialogState
{
    CloudSyncStep step = CloudSyncStep::explainer;
};

// The views of the dialog's body once the controller has loaded.
enum class CloudSyncView { relinkRequired, enabled, settingUp, signedIn, code, email, explainer };

// Enabling reports progress while the device is not enabled yet.
bool isSyncBootstrapping(const SyncState &state);

// The view for the state and step: the first rule that holds, from a failed re-link down to
// the explainer.
CloudSyncView cloudSyncViewFor(const SyncState &state, CloudSyncStep step);

// The e-mail address as it is sent: trimmed and lower-cased.
QString syncSignInEmail(const QString &fieldText);

// The code as it is sent: every white space removed.
QString syncSignInCode(const QString &fieldText);

// What the code field keeps of typed or pasted text: its digits, at most six.
QString syncCodeFieldText(const QString &text);

// "Signed in as <e-mail>." (empty between when the session has none).
QString syncSignedInAsSentence(const std::optional<SyncSession> &session);

// "This device syncs as its series B." or "... its main series."
QString syncSeriesSentence(const std::optional<QString> &series);

// The state's message, or the standard text, for a device that must re-link.
QString syncRelinkRequiredText(const SyncState &state);

// What the turn-off dialog asks: what happens to the cloud copy.
struct TurnOffSyncDialogState
{
    ServerCopyRetention retention = ServerCopyRetention::keep30Days;
};

} // namespace tarsin
