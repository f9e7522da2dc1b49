/*
 * Drives the real sync widgets, namely the dialog, the settings card, the status dialog and the
 * top bar chip, against a FakeSyncActions and status and gate values that the test sets.
 * SyncUiFixture overrides the providers, so a click runs through the screen into the fake, which
 * records the call and publishes a new state that the screens then follow. Operations finish
 * without a pause unless the fake's hold is set; then release() and a turn of the event loop are
 * needed. Widgets are found by object name, so renaming one breaks these tests.
 */
#include "app/ui/app_top_bar.h"
#include "settings/ui/settings_category_pages.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/settings_section_card.h"
#include "shared/ui/snack_bar.h"
#include "shared/user_facing_error.h"
#include "sync/sync_auth.h"
#include "sync/sync_controller.h"
#include "sync/sync_gate.h"
#include "sync/sync_status_provider.h"
#include "sync/ui/cloud_sync_dialog.h"
#include "sync/ui/sync_settings_card.h"
#include "sync/ui/sync_status_dialog.h"
#include "sync/ui/sync_status_header.h"
#include "sync/ui/sync_status_indicator.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app_ui/app_fixture.h"
#include "fake_sync_actions.h"

using namespace tarsin;
using test::spinUntil;

namespace {

// A configured build whose screens talk to a fake controller, with a status and a gate the
// test sets.
class SyncUiFixture : public test::AppFixture
{
public:
    // The base class is built before actions and the counters, so overrides() may do no more than
    // store the pointer. A factory that used f->actions before these members exist would touch an
    // unbuilt object.
    explicit SyncUiFixture(SyncAccountSettings settings = configured())
        : AppFixture(overrides(this, std::move(settings)))
    {
        window.resize(1000, 800);
    }

    // With these settings the card offers sync. Tests of a build without sync pass a default
    // SyncAccountSettings instead.
    static SyncAccountSettings configured()
    {
        return {QStringLiteral("https://backend.test"), QStringLiteral("publishable-key"),
                QStringLiteral("https://sync.test")};
    }

    // Replaces the whole snapshot, so whatever is not passed returns to its default: a call
    // without a pending count also clears an earlier one, and setAside cannot be set this way.
    void setStatus(SyncPhase phase, std::int64_t pending = 0,
                   std::optional<QString> error = std::nullopt)
    {
        SyncStatusSnapshot snapshot;
        snapshot.phase = phase;
        snapshot.pending = pending;
        snapshot.error = std::move(error);
        container().read(syncStatusProvider).setValue(snapshot);
    }
    void setGate(bool allowed, const QString &reason)
    {
        container().read(syncGateProvider).setValue(SyncGateDecision{allowed, reason});
    }
    // Writes the state directly, past the fake's operations, so nothing is added to calls and the
    // dialog's own step does not move.
    void setState(const SyncState &state) { actions.live.setValue(state); }

    // The window owns the card. It has to be shown as well, because isVisible() stays false for a
    // child whose parent is hidden, and many checks here rest on isVisible().
    SyncSettingsCard *showCard()
    {
        auto *card = new SyncSettingsCard(container(), &window);
        card->resize(window.size());
        window.show();
        card->show();
        return card;
    }

    test::FakeSyncActions actions;
    // backendStarts counts runs of the start operation, and controllerAliveAtStart keeps whether
    // the controller existed at that moment. Together they let a test prove the order of the steps
    // on opening the dialog.
    int backendStarts = 0;
    bool controllerAliveAtStart = false;
    // Declared last and so destroyed first: the widgets it owns go while actions and the base
    // class with its container are still there.
    QWidget window;

private:
    // Static because it runs while the base class is still being set up, when no member may be
    // used. The settings are copied into their factory; the fixture is reached through the pointer
    // once a factory runs.
    static std::vector<ProviderOverride> overrides(SyncUiFixture *f, SyncAccountSettings settings)
    {
        return {
            syncActionsProvider.overrideWith([f](ProviderContainer &) {
                return std::make_unique<test::ForwardingSyncActions>(f->actions);
            }),
            syncScreenSettingsProvider.overrideWith([settings](ProviderContainer &) {
                return std::make_unique<SyncAccountSettings>(settings);
            }),
            syncStatusProvider.overrideWith([](ProviderContainer &) {
                // Starts disabled, which keeps the top bar's chip hidden until a test sets another
                // phase.
                auto status = std::make_unique<LiveValue<SyncStatusSnapshot>>();
                status->setValue(SyncStatusSnapshot::disabledSnapshot());
                return status;
            }),
            syncGateProvider.overrideWith([](ProviderContainer &) {
                auto gate = std::make_unique<LiveValue<SyncGateDecision>>();
                gate->setValue(SyncGateDecision{false, kSyncGateNotEnabled});
                return gate;
            }),
            syncAuthProvider.overrideWith(
                [](ProviderContainer &) { return std::make_unique<test::IdleSyncAuth>(); }),
            syncBackendStartProvider.overrideWith([f](ProviderContainer &c) {
                // The provider hands out a function, so the count rises when a screen runs it and
                // not when the provider is merely read. The container is captured by reference to
                // ask whether the controller exists without creating it.
                return std::make_unique<SyncBackendStart>([f, &c]() -> QCoro::Task<> {
                    ++f->backendStarts;
                    f->controllerAliveAtStart = c.exists(syncControllerProvider);
                    co_return;
                });
            }),
        };
    }
};

// Searches all descendants, hidden ones included. A null root gives null too, so a window that
// failed to open can be passed straight in and the caller checks one result.
template <class W> W *child(QObject *root, const QString &name)
{
    return root ? root->findChild<W *>(name) : nullptr;
}

// The shown top-level window of that name, waiting for it to open.
QWidget *shownWindow(const QString &name)
{
    // Stays null if the wait runs out, which the callers assert on.
    QWidget *found = nullptr;
    spinUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == name && w->isVisible())
                found = w;
        }
        return found != nullptr;
    });
    return found;
}

// Hidden is enough; the window need not be deleted. It is also true for a window that never
// opened, so it proves something just after shownWindow() has found that window.
bool windowClosed(const QString &name)
{
    return spinUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == name && w->isVisible())
                return false;
        }
        return true;
    });
}

// A failed ASSERT leaves this helper but not the calling test, which runs on until one of its own
// checks fails. Testing visibility first matters because the views not on screen keep their
// buttons, and findChild() finds those too.
void click(QObject *root, const QString &name)
{
    auto *button = child<QAbstractButton>(root, name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    ASSERT_TRUE(button->isVisible()) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

// A radio button answers a click on its mark and label only, not on the rest of its row.
void choose(QWidget *dialog, const QString &name)
{
    auto *radio = child<QRadioButton>(dialog, name);
    ASSERT_NE(radio, nullptr) << name.toStdString();
    // Without a position QTest clicks the middle of the widget, which on a wide row can lie beyond
    // the label. Six pixels from the left at half height lands on the mark.
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
    EXPECT_TRUE(radio->isChecked()) << name.toStdString();
}

// Gives null when the dialog does not open in time, so callers assert on the result before using
// it.
CloudSyncDialog *openFromCard(SyncSettingsCard *card)
{
    click(card, QStringLiteral("open_enable_sync_button"));
    return child<CloudSyncDialog>(shownWindow(QStringLiteral("cloudSyncDialog")),
                                  QStringLiteral("cloudSyncDialogBody"));
}

bool shows(CloudSyncDialog *body, CloudSyncView view)
{
    // shownView() is empty while the state has no value, which equals no view, so this also waits
    // for loading to end. The wait runs the event loop, which a held operation needs in order to
    // finish.
    return spinUntil([&] { return body->shownView() == view; }, 3000);
}

// The text of a label in the view on screen.
QString shownText(CloudSyncDialog *body, const QString &name)
{
    // Several views can have a label of the same name, as with cloudSyncMessage, so the visible
    // one is looked for rather than the first. The marker text keeps "no such label on screen"
    // apart from a label that is empty.
    for (auto *label : body->findChildren<QLabel *>(name)) {
        if (label->isVisible())
            return label->text();
    }
    return QStringLiteral("<hidden>");
}

// An empty result means that no snack is showing.
QString snackOf(QWidget *widget)
{
    SnackBar *bar = SnackBar::of(widget);
    return bar->isShowing() ? bar->currentMessage() : QString();
}

// Rejects every open AppDialog, then runs the event loop once so that whatever waits for a
// dialog's result can react before the test goes on or its fixture is destroyed.
void closeDialogs()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<AppDialog *>(w); dialog && dialog->isVisible())
            dialog->reject();
    }
    QCoreApplication::processEvents();
}

// Has the same values as the session the fake publishes after a verified code, so a state set by
// hand looks like one reached through the dialog.
SyncSession signedInSession(const QString &email)
{
    return SyncSession{QStringLiteral("token"), QString(), QStringLiteral("u1"), email};
}

} // namespace

TEST(CloudSyncDialogTest, WalksFromTheExplanationToEnabledAndOffAgain)
{
    SyncUiFixture app;
    SyncSettingsCard *card = app.showCard();
    CloudSyncDialog *body = openFromCard(card);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(app.backendStarts, 1);
    // The cast is unchecked and relies on the dialog body sitting in an AppDialog window.
    auto *dialog = static_cast<AppDialog *>(body->window());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Cloud sync"));

    ASSERT_TRUE(shows(body, CloudSyncView::explainer));
    EXPECT_EQ(shownText(body, QStringLiteral("syncPointTitle0")),
              QStringLiteral("What gets uploaded"));
    EXPECT_EQ(shownText(body, QStringLiteral("syncPointText0")),
              QStringLiteral("Your invoices with their lines, charges and payments, parties "
                             "(customers/vendors), items and stock movements, expenses, pre-sale "
                             "documents, your company profile and year closings."));
    EXPECT_TRUE(shownText(body, QStringLiteral("sync_privacy_promise"))
                    .startsWith(QStringLiteral("Your business data stays on your device.")));
    click(body, QStringLiteral("sync_consent_continue_button"));
    ASSERT_TRUE(shows(body, CloudSyncView::email));

    // Sent trimmed and lower-cased; Enter while the code is being sent does nothing.
    auto *email = child<QLineEdit>(body, QStringLiteral("sync_email_field"));
    EXPECT_EQ(body->window()->focusWidget(), email);
    QTest::keyClicks(email, QStringLiteral("  Ram@Shop.IN "));
    // Set before the click because the fake reads it when the operation begins. Without it the
    // operation would finish without a pause and the busy label and the disabled button could not
    // be seen.
    app.actions.hold = true;
    click(body, QStringLiteral("sync_send_otp_button"));
    auto *send = child<QPushButton>(body, QStringLiteral("sync_send_otp_button"));
    EXPECT_EQ(send->text(), QStringLiteral("Sending\u2026"));
    EXPECT_FALSE(send->isEnabled());
    QTest::keyClick(email, Qt::Key_Return);
    EXPECT_EQ(app.actions.calls, QStringList{QStringLiteral("send ram@shop.in")});
    // Restarts the fake's timer at zero; the operation resumes on a later turn of the event loop,
    // which the wait in shows() provides.
    app.actions.release();
    ASSERT_TRUE(shows(body, CloudSyncView::code));
    // The sentence keeps the capitals as typed, though the call was made with the lower-cased
    // address. Both are trimmed.
    EXPECT_EQ(shownText(body, QStringLiteral("syncCodeSentTo")),
              QStringLiteral("We emailed a 6-digit code to Ram@Shop.IN."));

    // A pasted code keeps its digits, six at most; a short one is refused with a snack.
    auto *code = child<QLineEdit>(body, QStringLiteral("sync_code_field"));
    EXPECT_EQ(body->window()->focusWidget(), code);
    // Nine digits between letters, spaces and a dash: the first six stay and 789 is cut.
    QApplication::clipboard()->setText(QStringLiteral("Code: 12 34-56 789"));
    QTest::keyClick(code, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(code->text(), QStringLiteral("123456"));
    // Typing replaces the selected text, and the letter is dropped as it is typed, so 12a3 leaves
    // three digits, too few to verify.
    code->selectAll();
    QTest::keyClicks(code, QStringLiteral("12a3"));
    EXPECT_EQ(code->text(), QStringLiteral("123"));
    // From here an operation ends without waiting, so the recorded call can be checked right after
    // the click.
    app.actions.hold = false;
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_EQ(snackOf(body), QStringLiteral("Enter the 6-digit code from your email."));
    // Still just the earlier send: the short code never reached the actions.
    EXPECT_EQ(app.actions.calls.size(), 1);
    // Added to the 123 already in the field, this makes 123456.
    QTest::keyClicks(code, QStringLiteral("456"));
    click(body, QStringLiteral("sync_verify_button"));
    EXPECT_EQ(app.actions.calls.last(), QStringLiteral("verify 123456 ram@shop.in"));
    ASSERT_TRUE(shows(body, CloudSyncView::signedIn));
    EXPECT_EQ(shownText(body, QStringLiteral("syncSignedInAs")),
              QStringLiteral("Signed in as ram@shop.in."));

    // Enabling shows the set-up view while it reports progress, then the enabled view.
    app.actions.hold = true;
    // The fake publishes its progress before it waits, so while held the state is signed in with
    // progress, which is the set-up view. On release it clears the progress and sets enabled and
    // series B in one change.
    click(body, QStringLiteral("sync_enable_button"));
    ASSERT_TRUE(shows(body, CloudSyncView::settingUp));
    EXPECT_TRUE(child<QProgressBar>(body, QStringLiteral("sync_bootstrap_progress"))->isVisible());
    app.actions.release();
    ASSERT_TRUE(shows(body, CloudSyncView::enabled));
    app.actions.hold = false;
    EXPECT_EQ(shownText(body, QStringLiteral("syncEnabledAs")),
              QStringLiteral("Signed in as ram@shop.in."));
    EXPECT_EQ(shownText(body, QStringLiteral("syncSeriesText")),
              QStringLiteral("This device syncs as its series B."));
    // The card outside the dialog follows the same state, without being reopened.
    EXPECT_EQ(child<QLabel>(card, QStringLiteral("sync_card_status_text"))->text(),
              QStringLiteral("Sync is enabled on this device."));

    // "Delete my cloud copy now" and then Cancel turns nothing off.
    click(body, QStringLiteral("sync_unlink_button"));
    QWidget *turnOff = shownWindow(QStringLiteral("turn_off_sync_dialog"));
    ASSERT_NE(turnOff, nullptr);
    EXPECT_EQ(turnOff->windowTitle(), QStringLiteral("Turn off cloud sync?"));
    EXPECT_TRUE(
        child<QRadioButton>(turnOff, QStringLiteral("retention_keep_30_days"))->isChecked());
    choose(turnOff, QStringLiteral("retention_delete_now"));
    click(turnOff, QStringLiteral("turn_off_cancel_button"));
    ASSERT_TRUE(windowClosed(QStringLiteral("turn_off_sync_dialog")));
    // That something does not happen cannot be waited for, so the event loop gets a short time in
    // which a wrongly started call would appear.
    QTest::qWait(20);
    EXPECT_FALSE(app.actions.calls.contains(QStringLiteral("disable delete_now")));
    EXPECT_EQ(body->shownView(), CloudSyncView::enabled);

    // Confirmed, it turns sync off with that choice and starts again at the explanation.
    click(body, QStringLiteral("sync_unlink_button"));
    turnOff = shownWindow(QStringLiteral("turn_off_sync_dialog"));
    ASSERT_NE(turnOff, nullptr);
    // The choice made before Cancel is not remembered; the dialog opens again on keeping the copy
    // for 30 days.
    EXPECT_TRUE(
        child<QRadioButton>(turnOff, QStringLiteral("retention_keep_30_days"))->isChecked());
    choose(turnOff, QStringLiteral("retention_delete_now"));
    click(turnOff, QStringLiteral("turn_off_confirm_button"));
    // Turning sync off leaves an empty state, where the step alone picks the view. Seeing the
    // explanation therefore proves that the step was reset too, since it stood at the code before.
    ASSERT_TRUE(shows(body, CloudSyncView::explainer));
    EXPECT_EQ(app.actions.calls.last(), QStringLiteral("disable delete_now"));
    // The fields belong to the same dialog body for its whole life, so the pointers taken earlier
    // still hold, though their views are hidden now.
    EXPECT_TRUE(email->text().isEmpty());
    EXPECT_TRUE(code->text().isEmpty());
    EXPECT_EQ(child<QLabel>(card, QStringLiteral("sync_card_status_text"))->text(),
              QStringLiteral("Sync is off. Enable it to keep this shop in step across your "
                             "desktop and mobile."));
    closeDialogs();
}

TEST(CloudSyncDialogTest, MessagesSignOutAndTheOtherWaysBack)
{
    SyncUiFixture app;
    SyncSettingsCard *card = app.showCard();
    CloudSyncDialog *body = openFromCard(card);
    ASSERT_NE(body, nullptr);
    click(body, QStringLiteral("sync_consent_continue_button"));
    ASSERT_TRUE(shows(body, CloudSyncView::email));
    auto *email = child<QLineEdit>(body, QStringLiteral("sync_email_field"));

    // An invalid address makes no call.
    QTest::keyClicks(email, QStringLiteral("ram@"));
    QTest::keyClick(email, Qt::Key_Return);
    EXPECT_EQ(snackOf(body), QStringLiteral("Enter a valid email address."));
    EXPECT_TRUE(app.actions.calls.isEmpty());

    // A refused request shows the state's message above the button and stays here.
    QTest::keyClicks(email, QStringLiteral("shop.in"));
    // Stays set until reset. The fake then publishes this message and returns false, and the step
    // must not move on to the code.
    app.actions.failure = QStringLiteral("Email rate limit exceeded");
    click(body, QStringLiteral("sync_send_otp_button"));
    EXPECT_EQ(app.actions.calls, QStringList{QStringLiteral("send ram@shop.in")});
    EXPECT_EQ(shownText(body, QStringLiteral("cloudSyncMessage")),
              QStringLiteral("Email rate limit exceeded"));
    EXPECT_EQ(body->shownView(), CloudSyncView::email);

    // "Use a different email" goes back with the address kept and the code gone.
    app.actions.failure.reset();
    click(body, QStringLiteral("sync_send_otp_button"));
    ASSERT_TRUE(shows(body, CloudSyncView::code));
    // The old refusal is gone because each operation clears the message when it begins.
    EXPECT_EQ(shownText(body, QStringLiteral("cloudSyncMessage")), QStringLiteral("<hidden>"));
    auto *code = child<QLineEdit>(body, QStringLiteral("sync_code_field"));
    QTest::keyClicks(code, QStringLiteral("12"));
    click(body, QStringLiteral("syncUseDifferentEmailButton"));
    ASSERT_TRUE(shows(body, CloudSyncView::email));
    EXPECT_EQ(email->text(), QStringLiteral("ram@shop.in"));
    EXPECT_TRUE(code->text().isEmpty());

    // Signed in (the view follows the state whatever the step): a failure shows there, and
    // signing out returns to the e-mail view with both fields empty.
    SyncState signedIn;
    signedIn.session = signedInSession(QStringLiteral("ram@shop.in"));
    signedIn.message = QStringLiteral("Could not enable sync. Try again.");
    app.setState(signedIn);
    ASSERT_TRUE(shows(body, CloudSyncView::signedIn));
    EXPECT_EQ(shownText(body, QStringLiteral("cloudSyncMessage")),
              QStringLiteral("Could not enable sync. Try again."));
    app.actions.hold = true;
    click(body, QStringLiteral("sync_signout_button"));
    // Held, the sign-out keeps the state busy, and both buttons must be disabled so that no second
    // operation can start beside it.
    EXPECT_FALSE(child<QPushButton>(body, QStringLiteral("sync_enable_button"))->isEnabled());
    EXPECT_FALSE(child<QPushButton>(body, QStringLiteral("sync_signout_button"))->isEnabled());
    app.actions.release();
    ASSERT_TRUE(shows(body, CloudSyncView::email));
    app.actions.hold = false;
    EXPECT_EQ(app.actions.calls.last(), QStringLiteral("signOut"));
    EXPECT_TRUE(email->text().isEmpty());

    // A device that must re-link shows the standard text until the state has its own.
    SyncState relink;
    // No session is set: the relink view has to appear without one.
    relink.enabled = true;
    relink.relinkRequired = true;
    app.setState(relink);
    ASSERT_TRUE(shows(body, CloudSyncView::relinkRequired));
    EXPECT_TRUE(shownText(body, QStringLiteral("sync_relink_required_warning"))
                    .startsWith(QStringLiteral("This device can\u2019t re-link to Cloud Sync")));
    EXPECT_TRUE(child<QWidget>(card, QStringLiteral("sync_relink_required_banner"))->isVisible());
    relink.message = QStringLiteral("Series A is taken.");
    app.setState(relink);
    // Read without waiting, so the label has to change within the call that sets the state.
    EXPECT_EQ(shownText(body, QStringLiteral("sync_relink_required_warning")),
              QStringLiteral("Series A is taken."));
    click(body, QStringLiteral("sync_relink_signout_button"));
    ASSERT_TRUE(shows(body, CloudSyncView::email));
    // Signing out publishes an empty state, which drops relinkRequired and with it the banner on
    // the card.
    EXPECT_FALSE(child<QWidget>(card, QStringLiteral("sync_relink_required_banner"))->isVisible());
    closeDialogs();
}

TEST(CloudSyncDialogTest, OpeningRebuildsTheAccountAndShowsLoadingAndFailure)
{
    SyncUiFixture app;
    // Reading creates both objects. Without these two lines the later checks that they no longer
    // exist would pass even if opening the dialog discarded nothing.
    app.container().read(syncAuthProvider);
    app.container().read(syncControllerProvider);
    SyncSettingsCard *card = app.showCard();
    // Takes the value away before the dialog opens, so it has no state to choose a view from.
    app.actions.live.setLoading();
    CloudSyncDialog *body = openFromCard(card);
    ASSERT_NE(body, nullptr);
    // The backend is initialised first, then the account and the controller are made anew.
    EXPECT_EQ(app.backendStarts, 1);
    EXPECT_TRUE(app.controllerAliveAtStart);
    // Discarded and not made again yet: the screens use the overridden actions, so nothing here
    // asks for the real controller after that.
    EXPECT_FALSE(app.container().exists(syncControllerProvider));
    EXPECT_FALSE(app.container().exists(syncAuthProvider));

    EXPECT_EQ(body->shownView(), std::nullopt);
    EXPECT_TRUE(child<QWidget>(body, QStringLiteral("cloudSyncLoading"))->isVisible());
    // An error replaces the loading mark, and the dialog writes "Error: " before the exception's
    // own message.
    app.actions.live.setError(
        std::make_exception_ptr(InvalidStateError(QStringLiteral("The secure store is locked."))));
    EXPECT_EQ(shownText(body, QStringLiteral("cloudSyncErrorText")),
              QStringLiteral("Error: The secure store is locked."));
    EXPECT_FALSE(child<QWidget>(body, QStringLiteral("cloudSyncLoading"))->isVisible());
    closeDialogs();
}

TEST(SyncSettingsCardTest, FollowsTheStateWithChipIdentityAndStatusDialog)
{
    SyncUiFixture app;
    SyncSettingsCard *card = app.showCard();
    EXPECT_EQ(card->title(), QStringLiteral("Cloud sync"));
    EXPECT_EQ(card->subtitle(), QStringLiteral("Optional. Sync this shop across your devices."));

    // Not enabled: no chip and no "Sync status", only "Enable sync".
    auto *open = child<QPushButton>(card, QStringLiteral("open_enable_sync_button"));
    EXPECT_EQ(open->text(), QStringLiteral("Enable sync"));
    EXPECT_FALSE(child<QWidget>(card, QStringLiteral("open_sync_diagnostics_button"))->isVisible());
    // The chip does not exist yet, while the "Sync status" button just before it exists and is
    // hidden. Keep the two kinds of check apart: calling isVisible() on a missing widget would
    // crash.
    EXPECT_EQ(child<QWidget>(card, QStringLiteral("sync_status_indicator")), nullptr);
    EXPECT_FALSE(child<QWidget>(card, QStringLiteral("sync_signed_in_as_text"))->isVisible());
    EXPECT_FALSE(child<QWidget>(card, QStringLiteral("sync_relink_required_banner"))->isVisible());
    SyncState signedIn; // signed in but not enabled: still no identity
    signedIn.session = signedInSession(QStringLiteral("owner@shop.in"));
    app.setState(signedIn);
    EXPECT_FALSE(child<QWidget>(card, QStringLiteral("sync_signed_in_as_text"))->isVisible());

    SyncState enabled = signedIn;
    enabled.enabled = true;
    enabled.session->email = QStringLiteral(" owner@shop.in ");
    // Set before the state turns enabled, so the chip, created at that change, has to pick up a
    // status that is already there.
    app.setStatus(SyncPhase::synced);
    app.setState(enabled);
    EXPECT_EQ(open->text(), QStringLiteral("Manage sync"));
    EXPECT_TRUE(child<QWidget>(card, QStringLiteral("open_sync_diagnostics_button"))->isVisible());
    EXPECT_EQ(child<QLabel>(card, QStringLiteral("sync_signed_in_as_text"))->text(),
              QStringLiteral("Signed in as owner@shop.in"));
    auto *chip = child<SyncStatusIndicator>(card, QStringLiteral("sync_status_indicator"));
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->isVisible());
    EXPECT_EQ(chip->text(), QStringLiteral("Synced"));
    EXPECT_EQ(chip->toolTip(), QStringLiteral("Cloud sync up to date"));

    // Syncing with 3 pending, the gate closed by the flag, never synced yet.
    app.setStatus(SyncPhase::syncing, 3);
    // The reason is what adds the "Sync is off" row checked in the table below.
    app.setGate(false, kSyncGateKillSwitch);
    EXPECT_EQ(chip->text(), QStringLiteral("Syncing\u2026"));
    EXPECT_EQ(chip->toolTip(), QStringLiteral("Syncing \u2014 3 change(s) to upload"));
    QTest::mouseClick(chip, Qt::LeftButton);
    QWidget *status = shownWindow(QStringLiteral("syncStatusAppDialog"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->windowTitle(), QStringLiteral("Sync status"));
    // Each name is the object name of a label in the status dialog. The gate's row appears twice,
    // once for its caption and once for its value.
    const struct
    {
        const char *name, *text;
    } rows[] = {{"syncStatusValue", "Syncing"},
                {"syncLastSyncedValue", "Never"},
                {"sync_pending_count", "3 change(s)"},
                {"syncGateReasonValueLabel", "Sync is off"},
                {"syncGateReasonValue", "kill-switch (server)"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto *label = child<QLabel>(status, QString::fromLatin1(row.name));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(row.text));
    }
    EXPECT_EQ(child<SyncStatusHeader>(status, QStringLiteral("syncStatusHeader"))->iconName(),
              QStringLiteral("cloudSync"));
    EXPECT_FALSE(child<QWidget>(status, QStringLiteral("syncLastErrorText"))->isVisible());

    // The open dialog follows the status: an error with its text, then the gate opening.
    app.setStatus(SyncPhase::error, 0, QStringLiteral("JWT expired"));
    app.setGate(true, QString());
    EXPECT_EQ(child<QLabel>(status, QStringLiteral("syncLastErrorText"))->text(),
              QStringLiteral("JWT expired"));
    EXPECT_TRUE(child<QWidget>(status, QStringLiteral("syncLastErrorText"))->isVisible());
    // The new status was set with 0 pending, so the earlier 3 gives way to "None".
    EXPECT_EQ(child<QLabel>(status, QStringLiteral("sync_pending_count"))->text(),
              QStringLiteral("None"));
    // With the gate open the row is removed, not hidden.
    EXPECT_EQ(child<QLabel>(status, QStringLiteral("syncGateReasonValue")), nullptr);
    EXPECT_EQ(child<SyncStatusHeader>(status, QStringLiteral("syncStatusHeader"))->iconName(),
              QStringLiteral("error"));
    EXPECT_EQ(chip->text(), QStringLiteral("Sync error"));
    closeDialogs();
    ASSERT_TRUE(windowClosed(QStringLiteral("syncStatusAppDialog")));

    click(card, QStringLiteral("open_sync_diagnostics_button"));
    ASSERT_NE(shownWindow(QStringLiteral("syncStatusAppDialog")), nullptr);
    closeDialogs();

    // A disabled engine hides the chip; turning sync off removes it.
    app.setStatus(SyncPhase::disabled);
    // Still part of the card, only hidden; the next state change takes it out altogether, so the
    // chip pointer is not used after that.
    EXPECT_FALSE(chip->isVisible());
    app.setState(SyncState{});
    EXPECT_EQ(child<QWidget>(card, QStringLiteral("sync_status_indicator")), nullptr);
    EXPECT_EQ(open->text(), QStringLiteral("Enable sync"));
}

TEST(SyncSettingsCardTest, AnUnconfiguredBuildOffersNothing)
{
    SyncUiFixture app{SyncAccountSettings{}};
    SyncSettingsCard *card = app.showCard();
    EXPECT_EQ(child<QLabel>(card, QStringLiteral("sync_card_status_text"))->text(),
              kSyncNotConfiguredText);
    // These widgets are not created at all in such a build, hence the comparison with null rather
    // than a visibility check.
    EXPECT_EQ(child<QWidget>(card, QStringLiteral("open_enable_sync_button")), nullptr);
    EXPECT_EQ(child<QWidget>(card, QStringLiteral("open_sync_diagnostics_button")), nullptr);
    EXPECT_EQ(child<QWidget>(card, QStringLiteral("sync_status_indicator")), nullptr);
    // Nothing of the account was made for it.
    EXPECT_FALSE(app.container().exists(syncScreenStateProvider));
}

TEST(SyncSettingsCardTest, StandsSecondOnTheSecurityPage)
{
    // The card keeps its place on the page whether or not the build can sync; only its text
    // differs.
    for (bool isConfigured : {true, false}) {
        SCOPED_TRACE(isConfigured);
        SyncUiFixture app(isConfigured ? SyncUiFixture::configured() : SyncAccountSettings{});
        QWidget *page =
            buildSettingsCategoryPage(QStringLiteral("security"), app.container(), &app.window);
        page->resize(app.window.size());
        app.window.show();
        page->show();
        // Lets the layout place the cards, since their geometry is read below.
        QCoreApplication::processEvents();
        QStringList titles;
        // findChildren() follows the object tree, not the screen, so the titles alone do not prove
        // the position; the gap measured below does.
        for (auto *section : page->findChildren<SettingsSectionCard *>())
            titles << section->title();
        EXPECT_EQ(titles,
                  (QStringList{QStringLiteral("Passcode lock"), QStringLiteral("Cloud sync")}));
        auto *card = page->findChild<SyncSettingsCard *>();
        ASSERT_NE(card, nullptr);
        const QWidget *passcode = page->findChildren<SettingsSectionCard *>().first();
        // QRect::bottom() is top plus height minus one, hence the extra 1. A first card from 0
        // with height 100 has bottom 99, and a card at 116 gives 116 - 99 - 1 = 16.
        EXPECT_EQ(card->geometry().top() - passcode->geometry().bottom() - 1, 16);
        EXPECT_EQ(child<QLabel>(card, QStringLiteral("sync_card_status_text"))->text(),
                  isConfigured ? QStringLiteral("Sync is off. Enable it to keep this shop in step "
                                                "across your desktop and mobile.")
                               : kSyncNotConfiguredText);
    }
    // This build was given no backend.
    if (!syncBuildSettings().isConfigured()) {
        // A fixture without the sync overrides, so the page reads the settings the build really
        // has. A build that was given a backend skips this part.
        test::AppFixture plain;
        QWidget window;
        QWidget *page =
            buildSettingsCategoryPage(QStringLiteral("security"), plain.container(), &window);
        EXPECT_EQ(child<QLabel>(page, QStringLiteral("sync_card_status_text"))->text(),
                  kSyncNotConfiguredText);
        EXPECT_EQ(child<QWidget>(page, QStringLiteral("open_enable_sync_button")), nullptr);
    }
}

TEST(SyncTopBarTest, TheTopBarShowsTheSyncStateAndOpensTheStatusDialog)
{
    SyncUiFixture app;
    auto *bar = new AppTopBar(app.container(), &app.window);
    bar->resize(1000, 52);
    app.window.show();
    auto *chip = child<SyncStatusIndicator>(bar, QStringLiteral("sync_status_indicator"));
    // Unlike the card, the bar makes its chip at once and keeps it hidden while sync is disabled.
    ASSERT_NE(chip, nullptr);
    EXPECT_FALSE(chip->isVisible());

    // Sets the snapshot itself because setStatus() has no way to pass a set-aside count.
    const auto show = [&app](SyncPhase phase, std::int64_t pending, std::int64_t setAside) {
        SyncStatusSnapshot snapshot;
        snapshot.phase = phase;
        snapshot.pending = pending;
        snapshot.setAside = setAside;
        app.container().read(syncStatusProvider).setValue(snapshot);
    };
    const struct
    {
        SyncPhase phase;
        std::int64_t pending, setAside;
        const char *label;
    } states[] = {
        {SyncPhase::synced, 0, 0, "Synced"},
        {SyncPhase::syncing, 3, 0, "Syncing\u2026"},
        {SyncPhase::offline, 1, 0, "Offline"},
        {SyncPhase::synced, 0, 2, "Needs attention (2)"},
    };
    // The same chip is kept through all rows, so each pass also proves that it follows a change of
    // status. The last row stays in force for the dialog opened next, which then lists the 2
    // changes set aside.
    for (const auto &s : states) {
        SCOPED_TRACE(s.label);
        show(s.phase, s.pending, s.setAside);
        EXPECT_TRUE(chip->isVisible());
        EXPECT_EQ(chip->text(), QString::fromUtf8(s.label));
    }

    QTest::mouseClick(chip, Qt::LeftButton);
    QWidget *status = shownWindow(QStringLiteral("syncStatusAppDialog"));
    ASSERT_NE(status, nullptr);
    auto *setAside = child<QLabel>(status, QStringLiteral("sync_set_aside_count"));
    ASSERT_NE(setAside, nullptr);
    EXPECT_EQ(setAside->text(), QStringLiteral("2 change(s) the server refused; see the log"));
    closeDialogs();
    ASSERT_TRUE(windowClosed(QStringLiteral("syncStatusAppDialog")));

    show(SyncPhase::disabled, 0, 0);
    EXPECT_FALSE(chip->isVisible());
}

TEST(SyncTopBarTest, ABuildThatCannotSyncShowsNoChipAndStartsNothing)
{
    SyncUiFixture app{SyncAccountSettings{}};
    auto *bar = new AppTopBar(app.container(), &app.window);
    app.window.show();
    EXPECT_EQ(child<QWidget>(bar, QStringLiteral("sync_status_indicator")), nullptr);
    // A provider's object is made when it is first read, so its absence shows that the bar never
    // asked for the status.
    EXPECT_FALSE(app.container().exists(syncStatusProvider));
}
