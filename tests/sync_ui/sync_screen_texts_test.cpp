/*
 * Checks how sync state is turned into views and wording, without building a widget. One group of
 * tests feeds a SyncState, and for the view also a step, to the helpers behind the cloud sync
 * dialog. The other fills a SyncStatusSnapshot, partly with a gate decision, and compares the
 * chip, the table rows, the last error and the formatted times. Most tests change one object step
 * by step, so a later check depends on the fields that earlier lines left set.
 */
#include "sync/cloud_sync_dialog_state.h"
#include "sync/sync_status_texts.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tarsin;

namespace {

// The address is the one part that varies, because the sentences and the identity notice under
// test are built from it.
SyncSession session(const QString &email)
{
    return SyncSession{QStringLiteral("token"), QString(), QStringLiteral("u1"), email};
}

} // namespace

TEST(CloudSyncViewTest, TheFirstMatchingRuleChoosesTheView)
{
    // Each state is copied from the one before and keeps its fields, so relink ends up with a
    // session, progress, enabled and relinkRequired all set. That makes its row a test of
    // precedence: every rule about the state could apply, and relinking must still win.
    SyncState signedIn;
    signedIn.session = session(QStringLiteral("a@b.in"));
    SyncState settingUp = signedIn;
    settingUp.bootstrapProgress = BootstrapProgress{0, 1, 0, 0};
    SyncState enabled = settingUp; // progress left over once enabled no longer counts
    enabled.enabled = true;
    SyncState relink = enabled;
    relink.relinkRequired = true;
    // The first four rows pass a step that would pick a different view if it were asked first,
    // such as explainer for the enabled state. The last three use an empty state, where the step
    // alone decides.
    const struct
    {
        const char *name;
        SyncState state;
        CloudSyncStep step;
        CloudSyncView view;
    } cases[] = {
        {"relink wins", relink, CloudSyncStep::code, CloudSyncView::relinkRequired},
        {"enabled", enabled, CloudSyncStep::explainer, CloudSyncView::enabled},
        {"setting up", settingUp, CloudSyncStep::code, CloudSyncView::settingUp},
        {"signed in whatever the step", signedIn, CloudSyncStep::code, CloudSyncView::signedIn},
        {"code", SyncState{}, CloudSyncStep::code, CloudSyncView::code},
        {"email", SyncState{}, CloudSyncStep::email, CloudSyncView::email},
        {"explainer", SyncState{}, CloudSyncStep::explainer, CloudSyncView::explainer},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cloudSyncViewFor(c.state, c.step), c.view);
    }
    // Both states hold the same progress and differ in the enabled flag, so progress by itself
    // does not mean that set-up is running.
    EXPECT_TRUE(isSyncBootstrapping(settingUp));
    EXPECT_FALSE(isSyncBootstrapping(enabled));
}

TEST(CloudSyncViewTest, FieldTextsAndSentences)
{
    EXPECT_EQ(syncSignInEmail(QStringLiteral("  Ram@Shop.IN \t")), QStringLiteral("ram@shop.in"));
    // Whitespace inside the code goes too, tabs included, not just at the ends as for the address.
    EXPECT_EQ(syncSignInCode(QStringLiteral(" 12 3\t45 6 ")), QStringLiteral("123456"));
    // What the code field keeps: digits in their order, cut after the sixth. "Code: 987-654-321"
    // holds nine digits and keeps 987654; text without a digit leaves the field empty.
    const struct
    {
        const char *pasted, *kept;
    } codes[] = {{"123456", "123456"},
                 {"12 34 56", "123456"},
                 {"Code: 987-654-321", "987654"},
                 {"abc", ""},
                 {"\u0967\u0968\u0969 12", "12"}}; // Devanagari digits are not the code's
    for (const auto &c : codes) {
        SCOPED_TRACE(c.pasted);
        EXPECT_EQ(syncCodeFieldText(QString::fromUtf8(c.pasted)), QString::fromUtf8(c.kept));
    }
    EXPECT_EQ(syncSignedInAsSentence(session(QStringLiteral("a@b.in"))),
              QStringLiteral("Signed in as a@b.in."));
    // Without a session the sentence stays whole with nothing in the address's place.
    EXPECT_EQ(syncSignedInAsSentence(std::nullopt), QStringLiteral("Signed in as ."));
    EXPECT_EQ(syncSeriesSentence(QStringLiteral("B")),
              QStringLiteral("This device syncs as its series B."));
    // A missing series and one that is an empty string must read the same, as the main series.
    for (const std::optional<QString> &none : {std::optional<QString>(), std::optional(QString())})
        EXPECT_EQ(syncSeriesSentence(none),
                  QStringLiteral("This device syncs as its main series."));

    // The standard text is for a state without a message; once there is one, it replaces that text
    // completely and is not appended.
    SyncState relink;
    EXPECT_TRUE(syncRelinkRequiredText(relink).startsWith(
        QStringLiteral("This device can\u2019t re-link to Cloud Sync automatically")));
    relink.message = QStringLiteral("Series clash.");
    EXPECT_EQ(syncRelinkRequiredText(relink), QStringLiteral("Series clash."));
}

TEST(SyncStatusTextsTest, ChipForEveryPhase)
{
    SyncStatusSnapshot snapshot;
    EXPECT_EQ(syncStatusChipFor(snapshot), std::nullopt);
    // The 2 in the label and the tooltip is the setAside count of the last four rows, not the
    // pending count: the syncing row among them has 4 pending and still shows 2.
    const SyncStatusChip attention{
        QStringLiteral("error"), QStringLiteral("Needs attention (2)"), SyncTone::error,
        QStringLiteral("2 change(s) set aside: the server refused them. Tap for details. Your "
                       "data is safe on this device.")};
    const struct
    {
        SyncPhase phase;
        std::int64_t pending;
        SyncStatusChip chip;
        std::int64_t setAside = 0;
    } cases[] = {
        {SyncPhase::synced,
         0,
         {QStringLiteral("cloudDone"), QStringLiteral("Synced"), SyncTone::primary,
          QStringLiteral("Cloud sync up to date")}},
        {SyncPhase::syncing,
         0,
         {QStringLiteral("cloudSync"), QStringLiteral("Syncing\u2026"), SyncTone::primary,
          QStringLiteral("Syncing\u2026")}},
        {SyncPhase::syncing,
         3,
         {QStringLiteral("cloudSync"), QStringLiteral("Syncing\u2026"), SyncTone::primary,
          QStringLiteral("Syncing \u2014 3 change(s) to upload")}},
        {SyncPhase::offline,
         2,
         {QStringLiteral("cloudOff"), QStringLiteral("Offline"), SyncTone::muted,
          QStringLiteral("Offline \u2014 changes will sync when you reconnect")}},
        {SyncPhase::error,
         0,
         {QStringLiteral("cloudOff"), QStringLiteral("Sync error"), SyncTone::error,
          QStringLiteral("Sync error \u2014 tap for details. Your data is safe on this "
                         "device.")}},
        // Changes set aside outrank every other state, since nothing sends them by itself.
        {SyncPhase::synced, 0, attention, 2},
        {SyncPhase::syncing, 4, attention, 2},
        {SyncPhase::offline, 0, attention, 2},
        {SyncPhase::error, 0, attention, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(syncPhaseName(c.phase).toStdString() + " " + std::to_string(c.pending) + " " +
                     std::to_string(c.setAside));
        // All three fields are written on every pass, so no row inherits from the one before.
        // After the loop the snapshot still holds setAside 2 from the last row, and both checks
        // that follow depend on it.
        snapshot.phase = c.phase;
        snapshot.pending = c.pending;
        snapshot.setAside = c.setAside;
        EXPECT_EQ(syncStatusChipFor(snapshot), c.chip);
    }
    // While sync is off nothing shows, whatever was set aside before.
    snapshot.phase = SyncPhase::disabled;
    EXPECT_EQ(syncStatusChipFor(snapshot), std::nullopt);

    snapshot.phase = SyncPhase::synced;
    const std::vector<SyncStatusRow> rows = syncStatusRows(snapshot, std::nullopt);
    // Three rows are there in every case; the set-aside count adds the fourth. Asserting the size
    // first keeps rows[3] from reading past the end.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3], (SyncStatusRow{QStringLiteral("Set aside"),
                                      QStringLiteral("2 change(s) the server refused; see the log"),
                                      QStringLiteral("sync_set_aside_count")}));
}

TEST(SyncStatusTextsTest, RowsLastErrorAndIstTimes)
{
    SyncStatusSnapshot snapshot;
    snapshot.phase = SyncPhase::syncing;
    snapshot.pending = 3;
    // Nothing is set aside here, so the closed gate's reason takes the fourth place.
    std::vector<SyncStatusRow> rows =
        syncStatusRows(snapshot, SyncGateDecision{false, kSyncGateKillSwitch});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].value, QStringLiteral("Syncing"));
    EXPECT_EQ(rows[1].value, QStringLiteral("Never"));
    EXPECT_EQ(rows[2],
              (SyncStatusRow{QStringLiteral("Pending upload"), QStringLiteral("3 change(s)"),
                             QStringLiteral("sync_pending_count")}));
    EXPECT_EQ(rows[3].label, QStringLiteral("Sync is off"));
    EXPECT_EQ(rows[3].value, QStringLiteral("kill-switch (server)"));

    // An open gate, an unknown one, or one closed without a reason adds no row.
    snapshot = SyncStatusSnapshot{};
    for (const std::optional<SyncGateDecision> &gate :
         {std::optional(SyncGateDecision{true, QString()}), std::optional<SyncGateDecision>(),
          std::optional(SyncGateDecision{false, QString()})})
        EXPECT_EQ(syncStatusRows(snapshot, gate).size(), 3u);
    rows = syncStatusRows(snapshot, std::nullopt);
    EXPECT_EQ(rows[0].value, QStringLiteral("Off"));
    EXPECT_EQ(rows[2].value, QStringLiteral("None"));

    snapshot.phase = SyncPhase::offline;
    // The error text stays in the snapshot when the phase changes, so it counts as the last error
    // just while the phase is error.
    snapshot.error = QStringLiteral("stale");
    EXPECT_EQ(syncStatusLastError(snapshot), std::nullopt);
    snapshot.phase = SyncPhase::error;
    EXPECT_EQ(syncStatusLastError(snapshot), QStringLiteral("stale"));
    // India is 5 hours 30 minutes ahead of UTC, so 09:00 becomes 14:30, written 02:30 PM.
    snapshot.lastSynced = QDateTime(QDate(2024, 3, 5), QTime(9, 0), Qt::UTC);
    EXPECT_EQ(syncStatusRows(snapshot, std::nullopt)[1].value,
              QStringLiteral("05/03/2024, 02:30 PM IST"));

    // 18:30 UTC plus 5:30 is midnight, so the date moves on to the 6th and hour 0 is written as 12
    // AM. 06:29:59 becomes 11:59:59 and must stay 11:59 AM: seconds are dropped, since rounding
    // would give noon. The last zone is 3600 seconds ahead of UTC, so its 12:00 is 11:00 UTC and
    // 16:30 in India.
    const struct
    {
        QDateTime time;
        const char *text;
    } times[] = {
        // The IST day begins at 18:30 UTC of the day before.
        {QDateTime(QDate(2024, 3, 5), QTime(18, 30), Qt::UTC), "06/03/2024, 12:00 AM IST"},
        {QDateTime(QDate(2024, 3, 5), QTime(6, 29, 59), Qt::UTC), "05/03/2024, 11:59 AM IST"},
        // Another zone's moment is the same moment.
        {QDateTime(QDate(2024, 3, 5), QTime(12, 0), QTimeZone(3600)), "05/03/2024, 04:30 PM IST"},
    };
    for (const auto &t : times) {
        SCOPED_TRACE(t.text);
        EXPECT_EQ(formatSyncTimeIst(t.time), QString::fromLatin1(t.text));
    }
}

TEST(SyncStatusTextsTest, IdentityNoticeOnlyWhileEnabled)
{
    // The notice needs the enabled flag and an address that is not blank after trimming. Each step
    // below changes one of these, ending with no session at all while enabled is still true.
    SyncState state;
    state.session = session(QStringLiteral("  owner@shop.in "));
    EXPECT_EQ(syncIdentityNotice(state), std::nullopt);
    state.enabled = true;
    EXPECT_EQ(syncIdentityNotice(state), QStringLiteral("owner@shop.in"));
    state.session->email = QStringLiteral("  ");
    EXPECT_EQ(syncIdentityNotice(state), std::nullopt);
    state.session.reset();
    EXPECT_EQ(syncIdentityNotice(state), std::nullopt);
}
