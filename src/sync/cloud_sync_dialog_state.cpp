/*
 * Works out what the sync dialog shows and sends, without changing any state itself.
 * cloudSyncViewFor() lets the sync state decide first and turns to the sign-in step when no state
 * rule holds. The other functions clean the typed e-mail address and code, or word the sentences
 * shown.
 */
#include "sync/cloud_sync_dialog_state.h"

namespace tarsin {

QString cloudSyncStepName(CloudSyncStep step)
{
    switch (step) {
    case CloudSyncStep::email:
        return QStringLiteral("email");
    case CloudSyncStep::code:
        return QStringLiteral("code");
    // Leaves the switch for the shared return below, so every path yields a name.
    case CloudSyncStep::explainer:
        break;
    }
    return QStringLiteral("explainer");
}

bool isSyncBootstrapping(const SyncState &state)
{
    return state.bootstrapProgress.has_value() && !state.enabled;
}

CloudSyncView cloudSyncViewFor(const SyncState &state, CloudSyncStep step)
{
    // The order matters because several conditions can hold at once: a device both enabled and in
    // need of a re-link gets the re-link view, and running progress wins over a mere session.
    if (state.relinkRequired)
        return CloudSyncView::relinkRequired;
    if (state.enabled)
        return CloudSyncView::enabled;
    if (isSyncBootstrapping(state))
        return CloudSyncView::settingUp;
    if (state.session)
        return CloudSyncView::signedIn;
    switch (step) {
    case CloudSyncStep::code:
        return CloudSyncView::code;
    case CloudSyncStep::email:
        return CloudSyncView::email;
    case CloudSyncStep::explainer:
        break;
    }
    return CloudSyncView::explainer;
}

QString syncSignInEmail(const QString &fieldText)
{
    // QString::toLower() ignores the system locale, so the same typing gives the same address on
    // every device.
    return fieldText.trimmed().toLower();
}

QString syncSignInCode(const QString &fieldText)
{
    QString code;
    for (QChar c : fieldText) {
        // Blanks inside the code go too, which trimmed() would leave: "123 456" becomes "123456".
        if (!c.isSpace())
            code.append(c);
    }
    return code;
}

QString syncCodeFieldText(const QString &text)
{
    // Filtering comes before counting: "12-34 5678" gives "123456", with the digits past the sixth
    // dropped.
    QString digits;
    for (QChar c : text) {
        // ASCII only: the code is sent as typed, and other scripts' digits are not the code's.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && digits.size() < 6)
            digits.append(c);
    }
    return digits;
}

QString syncSignedInAsSentence(const std::optional<SyncSession> &session)
{
    return QStringLiteral("Signed in as ") + (session ? session->email : QString()) +
           QStringLiteral(".");
}

QString syncSeriesSentence(const std::optional<QString> &series)
{
    // An absent series and an empty one both mean the main series; the test also guards the
    // dereference below.
    const bool hasSeries = series && !series->isEmpty();
    return QStringLiteral("This device syncs as its ") +
           (hasSeries ? QStringLiteral("series ") + *series : QStringLiteral("main series")) +
           QStringLiteral(".");
}

QString syncRelinkRequiredText(const SyncState &state)
{
    // The standard text stands in for an absent message only; an empty one is returned as it is.
    if (state.message)
        return *state.message;
    return QStringLiteral(
        "This device can\u2019t re-link to Cloud Sync automatically: its invoice series "
        "conflicts with bills already issued here. Turn sync off and on again to re-link, or "
        "contact support. Your data stays safe on this device.");
}

} // namespace tarsin
