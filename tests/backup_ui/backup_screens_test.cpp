/*
 * Operates the backup widgets as a user would, by clicks and keys, and checks the labels they
 * show, the settings they store and the files they write. Fake pickers answer for the file
 * dialogs, loopback servers for Google, and a fixed clock for the time. A test sets the answer
 * first, then clicks, then waits for a message, a dialog or the end of the busy state, since the
 * work goes on in the event loop after the click has returned. The tests with several stages build
 * on the state of the stage before, so their order matters.
 */
#include "company/company_providers.h"
#include "company/company_repository.h"
#include "platform/fake_folder_picker.h"
#include "platform/fake_open_file_picker.h"
#include "platform/secure_store.h"
#include "safety/auto_backup_settings.h"
#include "safety/backup_service.h"
#include "safety/backup_status.h"
#include "safety/drive_backup_service.h"
#include "safety/drive_backup_state.h"
#include "safety/ui/auto_backup_reminder_card.h"
#include "safety/ui/backup_restore_section.h"
#include "safety/ui/backup_status_dot.h"
#include "safety/ui/backup_ui_providers.h"
#include "safety/ui/drive_backup_section.h"
#include "safety/ui/restart_request.h"
#include "shared/app_support_directory.h"
#include "shared/ist_date.h"
#include "shared/secure_store_provider.h"
#include "support/fixed_clock.h"
#include "support/loopback_http_server.h"
#include "support/test_database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>

#include "parties_ui/ui_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

constexpr std::int64_t hourBackupScreens = 3600000;
constexpr std::int64_t day = 24 * hourBackupScreens;
// Ten in the morning of 6 May 2026 in Indian time, whatever the zone of the machine. The labels
// expected below, such as 06/05/2026, follow from it.
const std::int64_t now = istMidnightMillis(2026, 5, 6) + 10 * hourBackupScreens;

// The Backup & restore section in a shown window over a shop, with pickers a test answers.
class SectionFixture : public UiFixture
{
public:
    SectionFixture()
    {
        // The overrides go in before the section is built, so that it finds the fakes. Each
        // factory notes the raw pointer before handing the picker over; the container owns it from
        // then on.
        container().addOverride(
            backupFolderPickerProvider.overrideWith([this](ProviderContainer &) {
                auto picker = std::make_unique<FakeFolderPicker>();
                folders = picker.get();
                return picker;
            }));
        container().addOverride(backupFilePickerProvider.overrideWith([this](ProviderContainer &) {
            auto picker = std::make_unique<FakeOpenFilePicker>();
            files = picker.get();
            return picker;
        }));
        // Reading both providers now runs the factories. Otherwise `folders` and `files` would
        // still be null when a test sets its first answer.
        container().read(backupFolderPickerProvider);
        container().read(backupFilePickerProvider);
        await(container()
                  .read(companyRepositoryProvider)
                  .createCompanyProfile(QStringLiteral("Ram Traders"), QString(), false,
                                        QStringLiteral("33"), QString(), QString(), QString(),
                                        QStringLiteral("INV"), QStringLiteral("A4")));
        auto *layout = new QVBoxLayout(&window);
        section = new BackupRestoreSection(container(), &window);
        layout->addWidget(section);
        // Needed on its own: a child added to a window that is already visible stays hidden until
        // it is shown.
        section->show();
    }

    QString support(const QString &name) const
    {
        return QDir(ensureAppSupportDirectory()).filePath(name);
    }
    // Loads through a store of its own and not through the container's notifier, so a test sees
    // what was really saved.
    AutoBackupSettings stored() { return AutoBackupStore().load(); }
    // Gives null when no child has both this name and this type, so callers must use the widget's
    // actual class or a base of it.
    template <class W> W *find(const char *name)
    {
        return section->findChild<W *>(QString::fromLatin1(name));
    }
    QString text(const char *label) { return find<QLabel>(label)->text(); }
    // Replaces the text without committing it. Without selectAll() the keys would be added to the
    // old count, turning a 7 and "12" into a longer number. The caller presses Return when the
    // value should be saved.
    void typeKeep(const QString &keys)
    {
        QLineEdit *keep = find<QLineEdit>("autoBackupKeepField");
        keep->setFocus();
        keep->selectAll();
        QTest::keyClicks(keep, keys);
    }

    FixedClock clock{now};
    // Null until the constructor has read the providers; the container owns the pickers.
    FakeFolderPicker *folders = nullptr;
    FakeOpenFilePicker *files = nullptr;
    BackupRestoreSection *section = nullptr;
};

} // namespace

// Goes from the switched-off state through frequency, count and folder, comparing the stored
// settings with the labels on the way. The defaults show up when the switch is first turned on:
// daily, keep 7.
TEST(BackupRestoreSectionTest, EditsTheAutomaticBackupSettings)
{
    SectionFixture ui;
    EXPECT_FALSE(ui.find<QWidget>("autoBackupOptions")->isVisible());
    EXPECT_EQ(ui.text("autoBackupSubtitle"),
              QStringLiteral("Backups will only run when you click \"Back up now\"."));
    EXPECT_EQ(ui.text("lastBackupLine"), QStringLiteral("No backup yet."));

    ui.find<QCheckBox>("autoBackupSwitch")->click();
    EXPECT_TRUE(ui.stored().enabled);
    EXPECT_TRUE(ui.find<QWidget>("autoBackupOptions")->isVisible());
    EXPECT_EQ(ui.text("autoBackupSubtitle"),
              QStringLiteral("Auto-backup is on (Daily, keep 7 latest)."));
    EXPECT_EQ(ui.text("autoBackupFolderPath"), QStringLiteral("No folder selected"));

    auto *frequency = ui.find<QComboBox>("autoBackupFrequency");
    // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the user,
    // so the test sends it by hand.
    frequency->setCurrentIndex(1);
    emit frequency->activated(1);
    EXPECT_EQ(ui.stored().frequency, AutoBackupFrequency::weekly);

    // The count is saved once the field is committed, never a keystroke at a time.
    ui.typeKeep(QStringLiteral("12"));
    EXPECT_EQ(ui.stored().retentionN, 7);
    QTest::keyClick(ui.find<QLineEdit>("autoBackupKeepField"), Qt::Key_Return);
    EXPECT_EQ(ui.stored().retentionN, 12);
    // Zero, a negative number and letters are no usable count. Whether the field refuses the keys
    // or drops the value on Return, both the store and the field must end at 12 again.
    for (const char *bad : {"0", "-3", "ab"}) {
        SCOPED_TRACE(bad);
        ui.typeKeep(QString::fromLatin1(bad));
        QTest::keyClick(ui.find<QLineEdit>("autoBackupKeepField"), Qt::Key_Return);
        EXPECT_EQ(ui.stored().retentionN, 12);
        EXPECT_EQ(ui.find<QLineEdit>("autoBackupKeepField")->text(), QStringLiteral("12"));
    }
    EXPECT_EQ(ui.text("autoBackupSubtitle"),
              QStringLiteral("Auto-backup is on (Weekly, keep 12 latest)."));

    // The answer must be there before the click opens the picker. The click only starts the
    // choice, so the test waits for the folder to reach the store.
    ui.folders->setAnswer(ui.support(QStringLiteral("usb")));
    click(ui.section, QStringLiteral("autoBackupFolderButton"));
    ASSERT_TRUE(spinUntil([&] { return ui.stored().backupFolderPath.has_value(); }));
    EXPECT_EQ(*ui.stored().backupFolderPath, ui.support(QStringLiteral("usb")));
    // The fake notes the confirm text of each opening, so a list of one also proves that the
    // picker opened once.
    EXPECT_EQ(ui.folders->confirmTexts(), QStringList(QStringLiteral("Use this folder")));
    EXPECT_EQ(ui.find<QPushButton>("autoBackupFolderButton")->text(), QStringLiteral("Change"));
}

// Three attempts: a cancelled choice, a backup that works, and one that fails. The last must leave
// the date of the second in place.
TEST(BackupRestoreSectionTest, BacksUpByHandAndReportsAFailure)
{
    SectionFixture ui;
    // An empty answer is a picker closed without a choice.
    ui.folders->setAnswer(std::nullopt);
    click(ui.section, QStringLiteral("backUpNowButton"));
    EXPECT_FALSE(ui.section->isBusy()); // nothing chosen: nothing happens

    const QString folder = ui.support(QStringLiteral("usb"));
    QDir().mkpath(folder);
    ui.folders->setAnswer(folder);
    {
        // Holding the database worker keeps the backup from finishing, so the busy state lasts
        // long enough to be looked at. It goes on when the block ends.
        WorkerHold hold(ui.db());
        click(ui.section, QStringLiteral("backUpNowButton"));
        ASSERT_TRUE(spinUntil([&] { return ui.section->isBusy(); }));
        EXPECT_EQ(ui.text("backupDescription"), QStringLiteral("Working\u2026"));
        EXPECT_FALSE(ui.find<QPushButton>("restoreButton")->isEnabled());
        EXPECT_TRUE(ui.find<QWidget>("backupProgress")->isVisible());
    }
    // The name is made from the time, and the clock stands still, so the path is known before the
    // backup is finished.
    const QString archive = QDir(folder).filePath(manualBackupName(now));
    EXPECT_TRUE(snackShows(ui.window, QStringLiteral("Backed up to ") + archive));
    EXPECT_TRUE(QFileInfo::exists(archive));
    // The message and the end of the busy state are awaited separately, so the test does not
    // depend on which comes first.
    ASSERT_TRUE(spinUntil([&] { return !ui.section->isBusy(); }));
    EXPECT_EQ(ui.text("lastBackupLine"), QStringLiteral("Last backup: 06/05/2026"));
    EXPECT_EQ(ui.folders->confirmTexts().last(), QStringLiteral("Back up here"));

    // A file where the folder should be: the backup fails and says why.
    QFile blocker(ui.support(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ui.folders->setAnswer(ui.support(QStringLiteral("blocked")));
    // A day later, so that a failed backup recorded by mistake would show as 07/05/2026. The line
    // below must still say 06/05/2026.
    ui.clock.advance(day);
    click(ui.section, QStringLiteral("backUpNowButton"));
    // Just the start is compared, because the reason that follows comes from the failure itself.
    EXPECT_TRUE(snackMatches(ui.window, [](const QString &message) {
        return message.startsWith(QStringLiteral("Backup failed: "));
    }));
    ASSERT_TRUE(spinUntil([&] { return !ui.section->isBusy(); }));
    EXPECT_EQ(ui.text("lastBackupLine"), QStringLiteral("Last backup: 06/05/2026"));
}

// The file dialog starts where backups are written (the app's own folder until one is chosen).
TEST(BackupRestoreSectionTest, RestoresOnlyAfterConfirmationAndRefusesBadFiles)
{
    SectionFixture ui;
    BackupService &service = ui.container().read(backupServiceProvider);
    // The extension is one the dialog offers, but the content is no database, so a refusal has to
    // come from looking inside the file.
    const QString text = ui.support(QStringLiteral("notes.sqlite"));
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a database");
    }
    ui.files->setAnswer(text);
    click(ui.section, QStringLiteral("restoreButton"));
    AppDialog *question = openDialog(ui.window, QStringLiteral("confirmPrompt"));
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->windowTitle(), QStringLiteral("Restore from backup?"));
    // Declining ends the attempt and frees the section. The fake keeps its answer, so the next
    // click picks the same file again.
    click(question, QStringLiteral("promptNo"));
    ASSERT_TRUE(closes(question));
    EXPECT_FALSE(ui.section->isBusy());

    click(ui.section, QStringLiteral("restoreButton"));
    question = openDialog(ui.window, QStringLiteral("confirmPrompt"));
    ASSERT_NE(question, nullptr);
    click(question, QStringLiteral("promptYes"));
    EXPECT_TRUE(snackShows(ui.window, QStringLiteral("That file isn\u2019t a Tarsin backup.")));
    // A refused file must leave nothing pending, or the next start would find a restore waiting.
    EXPECT_FALSE(QFileInfo::exists(service.pendingRestoreFile()));
    // One entry for each opening: the declined attempt and the refused one. The first started in
    // the support directory, as no backup folder was set yet.
    ASSERT_EQ(ui.files->shownTypes().size(), 2);
    EXPECT_EQ(ui.files->shownTypes().first(),
              (FileTypeGroup{QStringLiteral("Tarsin backup"),
                             {QStringLiteral("zip"), QStringLiteral("sqlite")},
                             ensureAppSupportDirectory()}));
    const QString usb = ui.support(QStringLiteral("usb"));
    QDir().mkpath(usb);
    ui.folders->setAnswer(usb);
    ui.find<QCheckBox>("autoBackupSwitch")->click();
    click(ui.section, QStringLiteral("autoBackupFolderButton"));
    ASSERT_TRUE(spinUntil([&] { return ui.stored().backupFolderPath.has_value(); }));

    const QString archive = ui.support(QStringLiteral("good.zip"));
    // A real archive made by the service itself. waitFor() runs the event loop until it is
    // written, so the file exists before it is picked.
    QCoro::waitFor(service.createBackupZip(archive));
    ui.files->setAnswer(archive);
    click(ui.section, QStringLiteral("restoreButton"));
    // The archive lies in the support directory, yet the dialog starts in usb: the start folder
    // follows the backup settings and not the file picked last.
    EXPECT_EQ(ui.files->shownTypes().last().startFolder, usb);
    question = openDialog(ui.window, QStringLiteral("confirmPrompt"));
    ASSERT_NE(question, nullptr);
    click(question, QStringLiteral("promptYes"));
    AppDialog *restart = openDialog(ui.window, QStringLiteral("restoreRestartDialog"));
    ASSERT_NE(restart, nullptr);
    EXPECT_EQ(restart->windowTitle(), QStringLiteral("Restart to finish"));
    // Accepting the archive puts a pending file in place; the restore itself is left for the
    // restart that the dialog asks for.
    EXPECT_TRUE(QFileInfo::exists(service.pendingRestoreFile()));
    ASSERT_NE(restart->findChild<QPushButton *>(QStringLiteral("restoreRestartNow")), nullptr);
    // Choosing later closes the dialog and frees the section but must not request a restart.
    click(restart, QStringLiteral("restoreRestartLater"));
    EXPECT_TRUE(closes(restart));
    EXPECT_FALSE(ui.section->isBusy());
    EXPECT_FALSE(isRestartRequested());
    // Until the restart the section says why nothing can be saved and offers it again.
    auto *pending = ui.section->findChild<QWidget *>(QStringLiteral("restorePendingRow"));
    ASSERT_NE(pending, nullptr);
    EXPECT_TRUE(pending->isVisible());
    EXPECT_NE(pending->findChild<QPushButton *>(QStringLiteral("restorePendingRestart")), nullptr);
}

// Takes the card through three states: backups off, on without any backup, and on with one an hour
// old. Nothing but save() is called in between, so the card has to follow the settings by itself.
TEST(BackupReminderCardTest, ShowsWhileAutomaticBackupsAreBehind)
{
    UiFixture ui;
    FixedClock clock(now);
    AutoBackupSettingsNotifier &settings = ui.container().read(autoBackupSettingsProvider);
    // Declared after the fixture, so it is destroyed before the window that is its parent and the
    // container it reads.
    AutoBackupReminderCard card(ui.container(), &ui.window);
    // isHidden() asks about the card's own state, so the answer does not depend on whether its
    // window is shown.
    EXPECT_TRUE(card.isHidden()); // automatic backups off

    AutoBackupSettings on;
    on.enabled = true;
    settings.save(on);
    EXPECT_FALSE(card.isHidden());
    EXPECT_EQ(card.text(), QStringLiteral("No auto-backup yet \u2014 set it up in Settings."));

    // The same settings with just the time added, so the recent backup alone accounts for the card
    // going away.
    on.lastBackupAtUtcMillis = now - hourBackupScreens;
    settings.save(on);
    EXPECT_TRUE(card.isHidden());
}

TEST(BackupStatusDotTest, TurnsFreshAfterABackupIsRecorded)
{
    UiFixture ui;
    FixedClock clock(now);
    BackupStatusDot dot(ui.container(), &ui.window);
    EXPECT_FALSE(dot.isFresh());
    EXPECT_EQ(dot.toolTip(), QStringLiteral("No backup yet \u2014 back up in Settings"));
    // Writing the status does not go through the provider, so refresh() is needed for the dot to
    // learn of it. The time is 10:00 less one hour, hence 09:00 in the tool tip.
    ui.container().read(backupServiceProvider).writeBackupStatus(now - hourBackupScreens);
    ui.container().read(backupStatusProvider).refresh();
    EXPECT_TRUE(dot.isFresh());
    EXPECT_EQ(dot.toolTip(), QStringLiteral("Last backup: 06/05/2026 09:00 IST"));
}

// Both rows store the same state, switched on without an account, so every difference in the
// section comes from the build's configuration.
TEST(DriveBackupSectionTest, SaysPlainlyWhetherTheBuildCanUseDrive)
{
    struct Case
    {
        const char *what;
        bool configured;
    };
    for (const Case &c : {Case{"not configured", false}, Case{"configured", true}}) {
        SCOPED_TRACE(c.what);
        UiFixture ui;
        // Set before the section is built. The unconfigured row gets a default config; the other
        // fills in the first field alone, which is enough to count as configured.
        ui.container().addOverride(driveBackupConfigProvider.overrideWith(
            [configured = c.configured](ProviderContainer &) {
                return std::make_unique<DriveBackupConfig>(
                    configured ? DriveBackupConfig{QStringLiteral("client"), QString()}
                               : DriveBackupConfig{});
            }));
        DriveBackupState on;
        on.enabled = true;
        // Saved before the section exists, so that it starts from this state.
        DriveBackupStore().save(on);
        DriveBackupSection section(ui.container(), &ui.window);
        section.show();
        // A missing widget counts as not visible, so a false result does not prove that the widget
        // exists.
        const auto visible = [&](const char *name) {
            auto *widget = section.findChild<QWidget *>(QString::fromLatin1(name));
            return widget && widget->isVisible();
        };
        auto *toggle = section.findChild<QCheckBox *>(QStringLiteral("driveSwitch"));
        EXPECT_EQ(visible("driveNotConfigured"), !c.configured);
        EXPECT_EQ(section.findChild<QLabel *>(QStringLiteral("driveNotConfigured"))->text(),
                  QStringLiteral("Google Drive backup is not configured in this build."));
        // Without a configuration the switch is shown off and disabled although the stored state
        // says on.
        EXPECT_EQ(toggle->isChecked(), c.configured);
        EXPECT_EQ(toggle->isEnabled(), c.configured);
        // The subtitle follows the stored state alone.
        EXPECT_EQ(section.findChild<QLabel *>(QStringLiteral("driveSwitchSubtitle"))->text(),
                  QStringLiteral("On \u2014 connect a Google account to start uploading."));
        EXPECT_EQ(visible("driveConnectButton"), c.configured);
        // Uploading needs a connected account, and neither row has one.
        EXPECT_FALSE(visible("driveBackUpNowButton"));
    }
}

namespace {

// The Drive section of a configured build over loopback servers for the sign-in, the token,
// the upload and the files; the sign-in is approved when the test says so.
class DriveSectionFixture : public UiFixture
{
public:
    DriveSectionFixture()
    {
        container().addOverride(driveBackupConfigProvider.overrideWith([](ProviderContainer &) {
            return std::make_unique<DriveBackupConfig>(
                DriveBackupConfig{QStringLiteral("client"), QStringLiteral("secret")});
        }));
        // Keeps a pointer to the in-memory store, so that a test can look at the saved token
        // directly.
        container().addOverride(secureStoreProvider.overrideWith([this](ProviderContainer &) {
            auto store = std::make_unique<InMemorySecureStore>();
            secrets = store.get();
            return store;
        }));
        container().addOverride(
            driveBackupServiceProvider.overrideWith([this](ProviderContainer &c) {
                return std::make_unique<DriveBackupService>(
                    c.read(driveBackupConfigProvider),
                    DriveEndpoints{deviceServer.url(QStringLiteral("/device/code")),
                                   tokenServer.url(QStringLiteral("/token")),
                                   uploadServer.url(QStringLiteral("/upload/drive/v3/files")),
                                   filesServer.url(QStringLiteral("/drive/v3/files"))},
                    DriveTokenStore(c.read(secureStoreProvider)), c.read(driveBackupStoreProvider),
                    [this](int) -> QCoro::Task<> {
                        // Stands in for the pause between two token requests and ignores the
                        // number of seconds. It sleeps 10 ms at a time until the test sets
                        // `approved`, leaving the event loop free for the dialog, and then swaps
                        // the token server's reply so that the next request succeeds.
                        while (!approved) {
                            QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(10));
                            co_await std::move(pause);
                        }
                        tokenServer.setResponse(
                            json(200, R"({"access_token":"access-1","refresh_token":"refresh-1",
                                "expires_in":3600})"));
                    });
            }));
        // The replies the servers start with: a device code to show, a sign-in still pending, an
        // upload that works and a Drive without files. A test changes one by setting another
        // response.
        deviceServer.setResponse(json(200, R"({"device_code":"dc","user_code":"ABCD-EFGH",
            "verification_url":"https://www.google.com/device","interval":5,"expires_in":600})"));
        tokenServer.setResponse(json(428, R"({"error":"authorization_pending"})"));
        uploadServer.setResponse(json(200, R"({"id":"new"})"));
        filesServer.setResponse(json(200, R"({"files":[]})"));
        await(container()
                  .read(companyRepositoryProvider)
                  .createCompanyProfile(QStringLiteral("Ram Traders"), QString(), false,
                                        QStringLiteral("33"), QString(), QString(), QString(),
                                        QStringLiteral("INV"), QStringLiteral("A4")));
        auto *layout = new QVBoxLayout(&window);
        section = new DriveBackupSection(container(), &window);
        layout->addWidget(section);
        section->show();
    }

    static LoopbackHttpServer::Response json(int status, const char *body)
    {
        return LoopbackHttpServer::Response{status, QByteArray(body), {}, 0};
    }
    bool visible(const char *name)
    {
        auto *widget = section->findChild<QWidget *>(QString::fromLatin1(name));
        return widget && widget->isVisible();
    }
    QString text(const char *name)
    {
        return section->findChild<QLabel *>(QString::fromLatin1(name))->text();
    }
    QPushButton *button(const char *name)
    {
        return section->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    // Read through a separate store, so it shows what was saved and not what the section holds in
    // memory.
    DriveBackupState stored() { return DriveBackupStore().load(); }

    FixedClock clock{now};
    LoopbackHttpServer deviceServer;
    LoopbackHttpServer tokenServer;
    LoopbackHttpServer uploadServer;
    LoopbackHttpServer filesServer;
    InMemorySecureStore *secrets = nullptr;
    // Set by the test to let the sign-in go through. While it is false the code dialog stays open.
    bool approved = false;
    DriveBackupSection *section = nullptr;
};

} // namespace

// One account from start to end: connect, upload, fail to upload, disconnect. Each stage needs the
// state left by the one before, so they cannot be reordered.
TEST(DriveBackupSectionTest, ConnectsByTheShownCodeBacksUpAndDisconnects)
{
    DriveSectionFixture ui;
    EXPECT_FALSE(ui.visible("driveNotConfigured"));
    // Even in a configured build the connect button stays hidden while the switch is off.
    EXPECT_FALSE(ui.visible("driveConnectButton"));
    EXPECT_EQ(ui.text("driveSwitchSubtitle"),
              QStringLiteral("Off \u2014 backups stay on this computer only."));

    // Switching on with no account connects at once: the code shows until the sign-in ends.
    ui.section->findChild<QCheckBox *>(QStringLiteral("driveSwitch"))->click();
    // A QPointer turns null if the dialog is deleted when the sign-in ends, where a plain pointer
    // would be left dangling.
    QPointer<AppDialog> code = openDialog(ui.window, QStringLiteral("driveDeviceCodeDialog"));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->windowTitle(), QStringLiteral("Connect Google Drive"));
    EXPECT_EQ(code->findChild<QLabel *>(QStringLiteral("driveUserCode"))->text(),
              QStringLiteral("ABCD-EFGH"));
    EXPECT_EQ(code->findChild<QLabel *>(QStringLiteral("driveVerificationUrl"))->text(),
              QStringLiteral("https://www.google.com/device"));
    // While the code is shown the section is busy and the connect button disabled, so a second
    // sign-in cannot be started beside the first.
    EXPECT_TRUE(ui.section->isBusy());
    EXPECT_FALSE(ui.button("driveConnectButton")->isEnabled());
    EXPECT_EQ(ui.text("driveConnection"), QStringLiteral("Not connected."));

    // The waiting coroutine sees this at its next 10 ms step; the token request after it gets the
    // tokens and the dialog closes.
    ui.approved = true;
    EXPECT_TRUE(closes(code));
    EXPECT_TRUE(snackShows(ui.window, QStringLiteral("Connected to Google Drive.")));
    ASSERT_TRUE(spinUntil([&] { return !ui.section->isBusy(); }));
    EXPECT_TRUE(ui.stored().connected);
    // The refresh token is what is kept, since the access token expires after an hour (expires_in
    // 3600).
    EXPECT_EQ(ui.secrets->values().value(DriveTokenStore::key), QStringLiteral("refresh-1"));
    EXPECT_EQ(ui.text("driveConnection"), QStringLiteral("Connected to your Google Drive."));
    EXPECT_EQ(ui.text("driveSwitchSubtitle"),
              QStringLiteral("On \u2014 backups upload to your Google Drive."));
    // One button serves both ways: its text changes with the connection, and the last stage clicks
    // it again to disconnect.
    EXPECT_EQ(ui.button("driveConnectButton")->text(), QStringLiteral("Disconnect"));
    EXPECT_TRUE(ui.visible("driveBackUpNowButton"));
    EXPECT_EQ(ui.text("driveLastUpload"), QStringLiteral("No Drive backup yet."));

    // "Back up now": an archive in the application folder, then the upload.
    click(ui.section, QStringLiteral("driveBackUpNowButton"));
    EXPECT_TRUE(snackShows(ui.window, QStringLiteral("Backed up to Google Drive.")));
    ASSERT_TRUE(spinUntil([&] { return !ui.section->isBusy(); }));
    EXPECT_TRUE(
        QFileInfo::exists(QDir(ensureAppSupportDirectory()).filePath(manualBackupName(now))));
    // One archive goes up in one request; a repeated upload would show here.
    EXPECT_EQ(ui.uploadServer.requestCount(), 1);
    EXPECT_EQ(ui.text("driveLastUpload"), QStringLiteral("Last Drive backup: 06/05/2026"));

    // From here on the upload server answers with an error, while the local archive can still be
    // written. The clock moves on a second, so the two backups do not share a moment.
    ui.uploadServer.setResponse(DriveSectionFixture::json(500, "{}"));
    ui.clock.advance(1000);
    click(ui.section, QStringLiteral("driveBackUpNowButton"));
    EXPECT_TRUE(snackShows(
        ui.window,
        QStringLiteral("Saved locally, but the Drive upload failed \u2014 it will retry.")));
    ASSERT_TRUE(spinUntil([&] { return !ui.section->isBusy(); }));
    // The passing message speaks of a retry, while the line that stays in the section names the
    // HTTP status in place of the last date.
    EXPECT_EQ(ui.text("driveLastUpload"), QStringLiteral("Drive upload failed: HTTP 500"));

    click(ui.section, QStringLiteral("driveConnectButton"));
    EXPECT_TRUE(snackShows(ui.window, QStringLiteral("Disconnected from Google Drive.")));
    ASSERT_TRUE(spinUntil([&] { return !ui.section->isBusy(); }));
    // Disconnecting must undo all of it: the stored connection, the saved token and the switch.
    // With the switch off, both buttons are hidden again.
    EXPECT_FALSE(ui.stored().connected);
    EXPECT_FALSE(ui.secrets->values().contains(DriveTokenStore::key));
    EXPECT_FALSE(ui.section->findChild<QCheckBox *>(QStringLiteral("driveSwitch"))->isChecked());
    EXPECT_FALSE(ui.visible("driveConnectButton"));
    EXPECT_FALSE(ui.visible("driveBackUpNowButton"));
}
