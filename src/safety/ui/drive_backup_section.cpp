/*
 * Lets the user turn on Drive uploads, sign in or out, and run an upload by hand. The stored
 * DriveBackupState drives the display: sync loads it and decides which rows show, and handlers
 * call sync or setBusy after changing it, since no change signal is connected here. Connecting,
 * disconnecting and uploading are coroutines that exclude one another through m_busy. They check a
 * QPointer after their waits, because the card may be destroyed meanwhile.
 */
#include "safety/ui/drive_backup_section.h"

#include "safety/auto_backup_settings.h"
#include "safety/backup_service.h"
#include "safety/backup_status.h"
#include "safety/drive_backup_service.h"
#include "safety/drive_backup_state.h"
#include "shared/clock.h"
#include "shared/ist_date.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tarsin {

namespace {

// Builds the dialog without showing it. It has no action buttons of its own; connectDrive shows it
// and removes it when the sign-in ends.
AppDialog *deviceCodeDialog(const DriveDeviceCode &code, QWidget *window)
{
    auto *dialog = new AppDialog(QStringLiteral("Connect Google Drive"), window);
    dialog->setObjectName(QStringLiteral("driveDeviceCodeDialog"));
    auto *content = new QWidget(dialog);
    auto *column = new QVBoxLayout(content);
    column->setSpacing(8);
    column->addWidget(makeLabel(QStringLiteral("On your phone or browser, open:"),
                                TextSlot::BodyMedium, content));
    QLabel *url = makeLabel(code.verificationUrl, TextSlot::BodyLarge, content,
                            QStringLiteral("driveVerificationUrl"));
    // Selectable so that the address can be copied instead of retyped; the code below is treated
    // the same way.
    url->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(url);
    column->addWidget(
        makeLabel(QStringLiteral("and enter this code:"), TextSlot::BodyMedium, content));
    QLabel *userCode =
        makeLabel(code.userCode, TextSlot::TitleLarge, content, QStringLiteral("driveUserCode"));
    QFont spaced = userCode->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    userCode->setFont(spaced);
    userCode->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(userCode);
    column->addWidget(makeMutedLabel(QStringLiteral("Waiting for you to approve\u2026"),
                                     TextSlot::BodySmall, content));
    dialog->setContent(content);
    return dialog;
}

} // namespace

// Whether Drive is configured is read once, here, and holds for the card's lifetime. The final
// sync needs the widgets to exist, so it comes last.
DriveBackupSection::DriveBackupSection(ProviderContainer &container, QWidget *parent)
    : SettingsSectionCard(QStringLiteral("Back up to Google Drive"),
                          QStringLiteral("Off by default \u2014 an extra copy in your own Google "
                                         "account."),
                          parent, QStringLiteral("driveBackupSection"))
    , m_container(container)
    , m_configured(container.read(driveBackupConfigProvider).isConfigured())
{
    const AppStatusColors &status = appStatusColorsOf(palette());
    QLabel *note = makeMutedLabel(
        QStringLiteral(
            "Your business data stays on this computer. If you turn this on, "
            "encrypted-at-Google copies of your backups are uploaded to your own Google "
            "Drive (a hidden app folder only Tarsin can see). Nothing else is ever sent."),
        TextSlot::BodySmall, this, QStringLiteral("drivePrivacyNote"));
    note->setWordWrap(true);
    body()->addWidget(note);

    m_notConfigured = new QWidget(this);
    auto *notConfigured = new QHBoxLayout(m_notConfigured);
    notConfigured->setContentsMargins(0, 0, 0, 0);
    auto *info = new QLabel(m_notConfigured);
    info->setPixmap(appIcon(QStringLiteral("info"), status.info).pixmap(18, 18));
    notConfigured->addWidget(info);
    notConfigured->addWidget(
        makeLabel(QStringLiteral("Google Drive backup is not configured in this build."),
                  TextSlot::BodyMedium, m_notConfigured, QStringLiteral("driveNotConfigured")),
        1);
    body()->addWidget(m_notConfigured);

    m_switch = new QCheckBox(QStringLiteral("Upload backups to Google Drive"), this);
    m_switch->setObjectName(QStringLiteral("driveSwitch"));
    body()->addWidget(m_switch);
    m_switchSubtitle =
        makeMutedLabel(QString(), TextSlot::BodySmall, this, QStringLiteral("driveSwitchSubtitle"));
    m_switchSubtitle->setContentsMargins(24, 0, 0, 0);
    body()->addWidget(m_switchSubtitle);
    // Code that sets this box must block its signals, or onToggle would save the state and might
    // start a sign-in.
    connect(m_switch, &QCheckBox::toggled, this, &DriveBackupSection::onToggle);

    m_connection = new QWidget(this);
    auto *connection = new QHBoxLayout(m_connection);
    connection->setContentsMargins(0, 0, 0, 0);
    m_connectionText =
        makeLabel(QString(), TextSlot::BodyMedium, m_connection, QStringLiteral("driveConnection"));
    connection->addWidget(m_connectionText, 1);
    m_connect = makeButton(QString(), ButtonVariant::Outlined, m_connection,
                           QStringLiteral("driveConnectButton"));
    connection->addWidget(m_connect);
    body()->addWidget(m_connection);
    connect(m_connect, &QPushButton::clicked, this, [this] {
        // The stored state is read at the moment of the click, so the action does not depend on
        // the button's label being current.
        if (m_container.read(driveBackupStoreProvider).load().connected)
            disconnectDrive();
        else
            connectDrive();
    });

    m_upload = new QWidget(this);
    auto *upload = new QVBoxLayout(m_upload);
    upload->setContentsMargins(0, 0, 0, 0);
    m_backUp = makeButton(QStringLiteral("Back up now"), ButtonVariant::Outlined, m_upload,
                          QStringLiteral("driveBackUpNowButton"));
    m_backUp->setIcon(appIcon(QStringLiteral("upload"), appThemeOf(palette()).scheme.primary));
    upload->addWidget(m_backUp, 0, Qt::AlignLeft);
    m_lastUpload =
        makeLabel(QString(), TextSlot::BodyMedium, m_upload, QStringLiteral("driveLastUpload"));
    upload->addWidget(m_lastUpload);
    body()->addWidget(m_upload);
    connect(m_backUp, &QPushButton::clicked, this, [this] { backUpNow(); });
    sync();
}

// Reloads the state from the store on each call and redraws the card from it, so a caller must
// save first and sync afterwards.
void DriveBackupSection::sync()
{
    const DriveBackupState state = m_container.read(driveBackupStoreProvider).load();
    m_notConfigured->setVisible(!m_configured);
    {
        const QSignalBlocker block(m_switch);
        // Without a configuration the box shows unchecked even if the stored state says enabled.
        m_switch->setChecked(m_configured && state.enabled);
    }
    m_switch->setEnabled(m_configured && !m_busy);
    m_switchSubtitle->setText(
        !state.enabled ? QStringLiteral("Off \u2014 backups stay on this computer only.")
        : state.connected
            ? QStringLiteral("On \u2014 backups upload to your Google Drive.")
            : QStringLiteral("On \u2014 connect a Google account to start uploading."));
    // The rows unfold in steps: the connection row needs Drive configured and enabled, and the
    // upload row also needs a connected account. Enabled but not connected therefore shows
    // "Connect" and no upload button.
    const bool showConnection = m_configured && state.enabled;
    m_connection->setVisible(showConnection);
    m_connectionText->setText(state.connected ? QStringLiteral("Connected to your Google Drive.")
                                              : QStringLiteral("Not connected."));
    m_connect->setText(state.connected ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
    m_connect->setEnabled(!m_busy);
    m_upload->setVisible(showConnection && state.connected);
    m_backUp->setEnabled(!m_busy);
    // A stored error takes precedence over the date, so an earlier successful upload does not hide
    // a later failure.
    if (state.lastError)
        m_lastUpload->setText(*state.lastError);
    else if (state.lastUploadUtcMillis)
        m_lastUpload->setText(QStringLiteral("Last Drive backup: ") +
                              formatIstDate(*state.lastUploadUtcMillis));
    else
        m_lastUpload->setText(QStringLiteral("No Drive backup yet."));
}

// Since sync reloads the store, ending a job with setBusy(false) also displays whatever that job
// saved.
void DriveBackupSection::setBusy(bool busy)
{
    m_busy = busy;
    sync();
}

// Changes just the enabled flag, so switching off keeps the connected flag, and switching on again
// with it still set needs no new sign-in.
void DriveBackupSection::onToggle(bool on)
{
    DriveBackupStore &store = m_container.read(driveBackupStoreProvider);
    DriveBackupState state = store.load();
    state.enabled = on;
    try {
        store.save(state);
    } catch (...) {
        // The click has already moved the box; this returns it to the stored value, and no sign-in
        // starts from a choice that was not saved.
        sync();
        return;
    }
    sync();
    // Runs after the save, so the sign-in begins with the switch already stored as on.
    if (on && !state.connected)
        connectDrive();
}

QCoro::Task<> DriveBackupSection::connectDrive()
{
    if (m_busy)
        co_return;
    QPointer<DriveBackupSection> self(this);
    setBusy(true);
    DriveBackupService &drive = m_container.read(driveBackupServiceProvider);
    // The callback fills this slot and the coroutine empties it later, so both share it. The inner
    // QPointer starts null and becomes null again if the dialog is destroyed by other means, such
    // as with its parent window.
    auto dialog = std::make_shared<QPointer<AppDialog>>();
    // Called at a later point of the sign-in, so it checks for itself that the card still exists.
    std::function<void(DriveDeviceCode)> onCode = [self, dialog](DriveDeviceCode code) {
        if (!self)
            return;
        // Closable only by the sign-in's end, not by a click beside it.
        AppDialog *shown = deviceCodeDialog(code, self->window());
        // Modality has to be set before show, because changing it on a visible window has no
        // effect until it is shown again.
        shown->setModal(true);
        *dialog = shown;
        shown->show();
    };
    // An exception from the service is reported the same way as a returned failure.
    DriveConnectResult result = DriveConnectResult::failed;
    try {
        QCoro::Task<DriveConnectResult> connecting = drive.connect(onCode);
        result = co_await std::move(connecting);
    } catch (...) {
        result = DriveConnectResult::failed;
    }
    if (!self)
        co_return;
    // Null when the sign-in ended before a code was issued, in which case there is no dialog to
    // remove.
    if (*dialog)
        (*dialog)->deleteLater();
    switch (result) {
    case DriveConnectResult::connected:
        showSnack(this, QStringLiteral("Connected to Google Drive."));
        break;
    case DriveConnectResult::declined:
        showSnack(this, QStringLiteral("Sign-in was declined."));
        break;
    case DriveConnectResult::expired:
        showSnack(this, QStringLiteral("The sign-in code expired \u2014 please try again."));
        break;
    case DriveConnectResult::failed:
        showSnack(this, QStringLiteral("Could not connect to Google Drive. Try again."));
        break;
    }
    // Redraws the connection row and the upload row from the state the sign-in left in the store.
    setBusy(false);
}

QCoro::Task<> DriveBackupSection::disconnectDrive()
{
    if (m_busy)
        co_return;
    QPointer<DriveBackupSection> self(this);
    setBusy(true);
    try {
        QCoro::Task<> leaving = m_container.read(driveBackupServiceProvider).disconnect();
        co_await std::move(leaving);
        // Skipped when disconnect throws, so the message appears for a completed disconnect; the
        // setBusy below redraws from the store in both cases.
        if (self)
            showSnack(this, QStringLiteral("Disconnected from Google Drive."));
    } catch (...) {
    }
    if (self)
        setBusy(false);
}

// Works in two steps: an archive is saved in the app folder, then that file is uploaded. The
// upload starts after the save has finished, so a failed upload still leaves a local backup.
QCoro::Task<> DriveBackupSection::backUpNow()
{
    if (m_busy)
        co_return;
    QPointer<DriveBackupSection> self(this);
    ProviderContainer &container = m_container;
    setBusy(true);
    std::optional<DriveUploadResult> result;
    try {
        // One timestamp serves both steps, so the archive and its upload refer to the same moment
        // however long the save takes.
        const std::int64_t now = nowUtcMillis();
        QCoro::Task<QString> saving = container.read(backupServiceProvider).backupToAppFolder(now);
        const QString archive = co_await std::move(saving);
        // Placed before the upload because the local backup already counts; the last-backup value
        // is refreshed whatever the upload does.
        container.read(backupStatusProvider).refresh();
        // The number of copies to keep comes from the automatic-backup settings and is handed to
        // the upload, so one setting serves both.
        const int keep = container.read(autoBackupStoreProvider).load().retentionN;
        QCoro::Task<DriveUploadResult> upload =
            container.read(driveBackupServiceProvider).uploadBackup(archive, keep, now);
        result = co_await std::move(upload);
    } catch (...) {
    }
    if (!self)
        co_return;
    // The three results are returned by the upload step, which is reached after the archive was
    // saved. That is why "Saved locally" holds for skipped and failed alike.
    if (result == DriveUploadResult::skipped)
        showSnack(this, QStringLiteral("Saved locally."));
    else if (result == DriveUploadResult::uploaded)
        showSnack(this, QStringLiteral("Backed up to Google Drive."));
    else if (result == DriveUploadResult::failed)
        showSnack(this, QStringLiteral(
                            "Saved locally, but the Drive upload failed \u2014 it will retry."));
    setBusy(false);
}

} // namespace tarsin
