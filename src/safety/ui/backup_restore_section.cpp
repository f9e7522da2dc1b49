/*
 * Builds the backup card of the settings page, runs manual backup and staged restore as
 * coroutines, and edits the automatic-backup settings. A control's signal reaches saveChange,
 * which alters a copy of the loaded settings and saves it; the live settings and the live
 * last-backup value report changes to sync, which redraws the card from stored state. The
 * coroutines share m_busy: they return at once while it is set, and backUpNow and restore set it
 * after their dialogs have been answered. Since the card can be destroyed during a wait, they hold
 * a QPointer to it and check that before touching members again.
 */
#include "safety/ui/backup_restore_section.h"

#include "safety/backup_service.h"
#include "safety/backup_status.h"
#include "safety/restore_validation_exception.h"
#include "safety/ui/backup_ui_providers.h"
#include "safety/ui/restart_request.h"
#include "shared/app_support_directory.h"
#include "shared/clock.h"
#include "shared/ist_date.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/responsive.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"
#include "shared/user_facing_error.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>

namespace tarsin {

namespace {

// The order here is the row order of the frequency box. The box's handler turns a row into a value
// by index and sync searches for the value to find the row, so both directions must use this one
// table.
const AutoBackupFrequency frequencies[] = {AutoBackupFrequency::daily, AutoBackupFrequency::weekly,
                                           AutoBackupFrequency::onClose};

// The icon is rendered once in the given colour, so the label keeps that pixmap until someone sets
// another.
QLabel *iconLabelBackupRestoreSection(const QString &icon, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(appIcon(icon, colour).pixmap(18, 18));
    return label;
}

const QString restartText = QStringLiteral(
    "The backup is ready. Tarsin finishes the restore when it starts again; until then "
    "nothing can be saved.");

// True when the user chose to restart now.
QCoro::Task<bool> showRestartDialog(QWidget *parent)
{
    // The dialog is built in a callback because showResponsiveDialog supplies the window that
    // becomes its parent.
    DialogBuilder build = [](QWidget *window) {
        auto *dialog = new AppDialog(QStringLiteral("Restart to finish"), window);
        dialog->setObjectName(QStringLiteral("restoreRestartDialog"));
        QLabel *text = makeLabel(restartText, TextSlot::BodyMedium, dialog,
                                 QStringLiteral("restoreRestartText"));
        text->setWordWrap(true);
        dialog->setContent(text);
        QPushButton *later = dialog->addAction(QStringLiteral("Later"), ButtonVariant::Plain,
                                               QStringLiteral("restoreRestartLater"));
        // The bool given to finishWith comes back as the QVariant awaited below: false for this
        // button, true for the other.
        QObject::connect(later, &QPushButton::clicked, dialog,
                         [dialog] { dialog->finishWith(false); });
        QPushButton *now = dialog->addAction(QStringLiteral("Restart now"), ButtonVariant::Filled,
                                             QStringLiteral("restoreRestartNow"));
        QObject::connect(now, &QPushButton::clicked, dialog,
                         [dialog] { dialog->finishWith(true); });
        return dialog;
    };
    const std::optional<QVariant> chosen = co_await showResponsiveDialog(parent, std::move(build));
    // An empty result, where neither button answered, counts as "Later": the && stops before the
    // dereference and yields false.
    co_return chosen && chosen->toBool();
}

} // namespace

// Creates the widgets once, connects them, and calls sync last. The widget pointers have no
// initial value in the class, so sync, which uses nearly all of them, must not run before they are
// assigned.
BackupRestoreSection::BackupRestoreSection(ProviderContainer &container, QWidget *parent)
    : SettingsSectionCard(QStringLiteral("Backup & restore"),
                          QStringLiteral("Your data stays on this PC \u2014 back it up to a USB "
                                         "drive or folder regularly."),
                          parent, QStringLiteral("backupRestoreSection"))
    , m_container(container)
{
    const ColorScheme &scheme = appThemeOf(palette()).scheme;

    // This column holds the top row at index 0, then the progress bar, then the pending-restore
    // row. placeButtons inserts at index 1 and so depends on the top row being first.
    m_manual = new QVBoxLayout;
    m_manual->setSpacing(8);
    m_topRow = new QHBoxLayout;
    m_topRow->setSpacing(12);
    m_topRow->addWidget(
        iconLabelBackupRestoreSection(QStringLiteral("folder"), scheme.primary, this));
    m_description = makeLabel(QStringLiteral("Save a manual copy of your data."),
                              TextSlot::BodyMedium, this, QStringLiteral("backupDescription"));
    m_topRow->addWidget(m_description, 1);
    // Both buttons sit in one widget so that placeButtons can move them between layouts as a unit.
    m_buttons = new QWidget(this);
    auto *buttons = new QHBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch();
    m_restore = makeButton(QStringLiteral("Restore\u2026"), ButtonVariant::Outlined, m_buttons,
                           QStringLiteral("restoreButton"));
    m_backUp = makeButton(QStringLiteral("Back up now"), ButtonVariant::Filled, m_buttons,
                          QStringLiteral("backUpNowButton"));
    m_backUp->setIcon(appIcon(QStringLiteral("backup"), scheme.onPrimary));
    buttons->addWidget(m_restore);
    buttons->addWidget(m_backUp);
    m_topRow->addWidget(m_buttons);
    m_manual->addLayout(m_topRow);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("backupProgress"));
    // The bar counts in thousandths because it takes whole numbers while the backup reports a
    // fraction: 0.25 becomes 250.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    m_progress->hide();
    m_manual->addWidget(m_progress);
    // Added without being hidden here; the sync at the end of the constructor decides whether it
    // shows.
    m_pending = new QWidget(this);
    m_pending->setObjectName(QStringLiteral("restorePendingRow"));
    auto *pending = new QHBoxLayout(m_pending);
    pending->setContentsMargins(0, 0, 0, 0);
    pending->setSpacing(8);
    pending->addWidget(iconLabelBackupRestoreSection(
        QStringLiteral("warning"), appStatusColorsOf(palette()).warning, m_pending));
    QLabel *pendingText =
        makeLabel(QStringLiteral("A restore waits for a restart; nothing can be saved until then."),
                  TextSlot::BodyMedium, m_pending, QStringLiteral("restorePendingText"));
    pendingText->setWordWrap(true);
    pending->addWidget(pendingText, 1);
    QPushButton *restartNow = makeButton(QStringLiteral("Restart now"), ButtonVariant::Filled,
                                         m_pending, QStringLiteral("restorePendingRestart"));
    pending->addWidget(restartNow);
    connect(restartNow, &QPushButton::clicked, this, [] { requestRestart(); });
    m_manual->addWidget(m_pending);
    body()->addLayout(m_manual);
    // A QCoro task starts running when it is called and carries on after the returned Task object
    // is dropped, so the click handlers need not keep it.
    connect(m_backUp, &QPushButton::clicked, this, [this] { backUpNow(); });
    connect(m_restore, &QPushButton::clicked, this, [this] { restore(); });

    body()->addWidget(makeDivider(Qt::Horizontal, this));
    body()->addWidget(makeLabel(QStringLiteral("Auto-backup"), TextSlot::TitleSmall, this,
                                QStringLiteral("autoBackupHeading")));
    m_enabled = new QCheckBox(QStringLiteral("Schedule automatic backups"), this);
    m_enabled->setObjectName(QStringLiteral("autoBackupSwitch"));
    body()->addWidget(m_enabled);
    m_enabledSubtitle =
        makeMutedLabel(QString(), TextSlot::BodySmall, this, QStringLiteral("autoBackupSubtitle"));
    m_enabledSubtitle->setWordWrap(true);
    m_enabledSubtitle->setContentsMargins(24, 0, 0, 0);
    body()->addWidget(m_enabledSubtitle);
    // toggled fires for setChecked in code as well as for clicks, which is why sync blocks this
    // box's signals while it sets the state.
    connect(m_enabled, &QCheckBox::toggled, this,
            [this](bool on) { saveChange([on](AutoBackupSettings &s) { s.enabled = on; }); });

    // The options share one parent widget so that sync can show or hide them together with the
    // switch.
    m_options = new QWidget(this);
    m_options->setObjectName(QStringLiteral("autoBackupOptions"));
    auto *options = new QVBoxLayout(m_options);
    options->setContentsMargins(0, 0, 0, 0);
    options->setSpacing(8);
    auto *frequencyRow = new QHBoxLayout;
    frequencyRow->addWidget(
        makeLabel(QStringLiteral("Frequency"), TextSlot::BodyMedium, m_options));
    m_frequency = new QComboBox(m_options);
    m_frequency->setObjectName(QStringLiteral("autoBackupFrequency"));
    for (AutoBackupFrequency frequency : frequencies)
        m_frequency->addItem(autoBackupFrequencyLabel(frequency));
    frequencyRow->addWidget(m_frequency);
    frequencyRow->addStretch();
    options->addLayout(frequencyRow);
    // activated is emitted when the user picks a row, not when code sets the index, so sync cannot
    // cause a save through here. The range check guards the table lookup.
    connect(m_frequency, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < int(std::size(frequencies)))
            saveChange([index](AutoBackupSettings &s) { s.frequency = frequencies[index]; });
    });

    auto *keepRow = new QHBoxLayout;
    keepRow->addWidget(
        makeLabel(QStringLiteral("Keep last N backups"), TextSlot::BodyMedium, m_options));
    m_keep = new QLineEdit(m_options);
    m_keep->setObjectName(QStringLiteral("autoBackupKeepField"));
    m_keep->setMaximumWidth(80);
    // Five characters allow at most 99999, which fits an int, so the later conversion cannot
    // overflow.
    m_keep->setMaxLength(5);
    keepRow->addWidget(m_keep);
    keepRow->addStretch();
    options->addLayout(keepRow);
    options->addWidget(makeMutedLabel(QStringLiteral("Older auto-backups are deleted."),
                                      TextSlot::BodySmall, m_options));
    // Saved once the field is committed: a count saved on each keystroke would prune the
    // folder down to "1" on the way to typing "12".
    connect(m_keep, &QLineEdit::editingFinished, this, &BackupRestoreSection::commitKeepCount);

    auto *folderRow = new QHBoxLayout;
    folderRow->setSpacing(8);
    m_folder = makeLabel(QString(), TextSlot::BodyMedium, m_options,
                         QStringLiteral("autoBackupFolderPath"));
    // An explicit minimum replaces the one derived from the text, so a long path cannot force the
    // card to stay wide.
    m_folder->setMinimumWidth(80);
    folderRow->addWidget(m_folder, 1);
    m_folderButton = makeButton(QString(), ButtonVariant::Outlined, m_options,
                                QStringLiteral("autoBackupFolderButton"));
    folderRow->addWidget(m_folderButton);
    options->addLayout(folderRow);
    connect(m_folderButton, &QPushButton::clicked, this, [this] { chooseFolder(); });
    body()->addWidget(m_options);

    auto *lastRow = new QHBoxLayout;
    lastRow->setSpacing(8);
    m_lastIcon = new QLabel(this);
    lastRow->addWidget(m_lastIcon);
    m_last = makeLabel(QString(), TextSlot::BodyMedium, this, QStringLiteral("lastBackupLine"));
    lastRow->addWidget(m_last, 1);
    body()->addLayout(lastRow);

    // Passing this as the context ends the connection when the card is destroyed, so the
    // longer-lived settings value cannot call into a dead card.
    connect(&container.read(autoBackupSettingsProvider).settings(), &LiveValueBase::changed, this,
            &BackupRestoreSection::sync);
    connect(&container.read(backupStatusProvider).lastBackup(), &LiveValueBase::changed, this,
            &BackupRestoreSection::sync);
    // The signals above report later changes; this call fills in the state that already exists.
    sync();
}

// Redraws the card from the stored settings, the pending-restore flag, the last backup and m_busy.
// It writes nothing back, so it can be called after a failed or refused edit to return the
// controls to the stored values.
void BackupRestoreSection::sync()
{
    // Settings not loaded show as the defaults.
    const AutoBackupSettings settings =
        m_container.read(autoBackupSettingsProvider).current().value_or(AutoBackupSettings{});
    m_description->setText(m_busy ? QStringLiteral("Working\u2026")
                                  : QStringLiteral("Save a manual copy of your data."));
    // Asked of the service rather than remembered by the card, so a card opened after a restore
    // was staged shows the row too.
    m_pending->setVisible(m_container.read(backupServiceProvider).isRestorePending());
    // The restart button of the pending row is left out of this list and stays usable during a
    // job.
    for (QWidget *control : std::initializer_list<QWidget *>{m_restore, m_backUp, m_enabled,
                                                             m_frequency, m_keep, m_folderButton})
        control->setEnabled(!m_busy);
    {
        // Without the blocker, setChecked would emit toggled and saveChange would write back the
        // value just read.
        const QSignalBlocker block(m_enabled);
        m_enabled->setChecked(settings.enabled);
    }
    m_enabledSubtitle->setText(
        settings.enabled ? QStringLiteral("Auto-backup is on (%1, keep %2 latest).")
                               .arg(autoBackupFrequencyLabel(settings.frequency))
                               .arg(settings.retentionN)
                         : QStringLiteral("Backups will only run when you click \"Back up now\"."));
    m_options->setVisible(settings.enabled);
    {
        const QSignalBlocker block(m_frequency);
        // The distance from the start of the table is the row: weekly is the second entry, so it
        // gives 1.
        m_frequency->setCurrentIndex(
            int(std::find(std::begin(frequencies), std::end(frequencies), settings.frequency) -
                std::begin(frequencies)));
    }
    // A sync can arrive while the user is typing, so a focused field keeps its text.
    // commitKeepCount restores the stored number itself when it rejects the input.
    if (!m_keep->hasFocus())
        m_keep->setText(QString::number(settings.retentionN));
    const QString folder = settings.hasFolder() ? *settings.backupFolderPath : QString();
    // Cutting the middle keeps both the start of the path and its last folder readable. The limit
    // is a fixed 360 pixels, not the label's current width, and the tooltip carries the full path.
    m_folder->setText(folder.isEmpty()
                          ? QStringLiteral("No folder selected")
                          : m_folder->fontMetrics().elidedText(folder, Qt::ElideMiddle, 360));
    m_folder->setToolTip(folder);
    m_folderButton->setText(folder.isEmpty() ? QStringLiteral("Choose folder")
                                             : QStringLiteral("Change"));

    // The live value wraps an optional in another optional. value_or flattens them, so "no value
    // yet" and "no backup made" both end as an empty last and show the same line.
    const std::optional<std::int64_t> last =
        m_container.read(backupStatusProvider).lastBackup().value().value_or(std::nullopt);
    const AppStatusColors &status = appStatusColorsOf(palette());
    m_lastIcon->setPixmap(appIcon(last ? QStringLiteral("checkCircle") : QStringLiteral("warning"),
                                  last ? status.success : status.warning)
                              .pixmap(18, 18));
    m_last->setText(last ? QStringLiteral("Last backup: ") + formatIstDate(*last)
                         : QStringLiteral("No backup yet."));
}

void BackupRestoreSection::resizeEvent(QResizeEvent *event)
{
    // The base class handles the new size first; the buttons are then placed according to it.
    SettingsSectionCard::resizeEvent(event);
    placeButtons();
}

void BackupRestoreSection::placeButtons()
{
    // A compact window puts the two buttons on a line of their own, at the end.
    const bool compact = isCompactWindow(this);
    // indexOf returns -1 for a widget that is not in the layout, so the layout itself records
    // where the buttons are and no extra flag can fall out of step.
    const bool inRow = m_topRow->indexOf(m_buttons) >= 0;
    // Nothing moves when the place already fits: compact and out of the row compares true with
    // true, wide and in the row compares false with false. Without this return, each resize would
    // take the buttons out and put them back.
    if (compact == !inRow)
        return;
    if (compact) {
        m_topRow->removeWidget(m_buttons);
        // Index 1 is directly below the top row and above the progress bar.
        m_manual->insertWidget(1, m_buttons);
    } else {
        m_manual->removeWidget(m_buttons);
        // Appending puts the buttons back after the description, whose stretch pushes them to the
        // end of the row.
        m_topRow->addWidget(m_buttons);
    }
}

// Hides the progress bar both when a job starts and when it ends, so a job that wants the bar must
// show it after calling setBusy(true). restore never does, so its busy state shows as text alone.
void BackupRestoreSection::setBusy(bool busy)
{
    m_busy = busy;
    m_progress->setVisible(false);
    sync();
}

// Applies the change to a local copy, so an exception from save leaves no half-made edit in the
// loaded settings. On success nothing is redrawn here; that is left to the changed signal
// connected in the constructor.
void BackupRestoreSection::saveChange(const std::function<void(AutoBackupSettings &)> &change)
{
    AutoBackupSettingsNotifier &notifier = m_container.read(autoBackupSettingsProvider);
    std::optional<AutoBackupSettings> settings = notifier.current();
    if (!settings) {
        // The user has already moved the control, so it is put back to match what sync shows for
        // unloaded settings.
        sync();
        return;
    }
    change(*settings);
    try {
        notifier.save(*settings);
    } catch (...) {
        sync(); // a failed save is not shown here; the controls go back to what is stored
    }
}

// Accepts a whole number above zero that differs from the stored count. With 7 stored, " 12 "
// saves 12, while "", "abc", "0" and "-3" bring back 7. "007" parses to the stored value, so
// nothing is saved and the text is tidied to 7. Until the settings have loaded, the field is left
// as typed.
void BackupRestoreSection::commitKeepCount()
{
    bool ok = false;
    const int keep = m_keep->text().trimmed().toInt(&ok);
    const std::optional<AutoBackupSettings> settings =
        m_container.read(autoBackupSettingsProvider).current();
    // editingFinished can fire for Enter and again when focus leaves, so an unchanged count must
    // not cause another save.
    if (ok && keep > 0 && settings && settings->retentionN != keep)
        saveChange([keep](AutoBackupSettings &s) { s.retentionN = keep; });
    else if (settings)
        m_keep->setText(QString::number(settings->retentionN));
}

QCoro::Task<> BackupRestoreSection::chooseFolder()
{
    if (m_busy)
        co_return;
    // Becomes null when the card is destroyed, which can happen while the picker is open.
    QPointer<BackupRestoreSection> self(this);
    FolderPicker &picker = m_container.read(backupFolderPickerProvider);
    const QString confirm = QStringLiteral("Use this folder");
    const std::optional<QString> folder = co_await picker.pickFolder(confirm);
    // No folder means the picker was cancelled, so the stored path stays.
    if (!folder || !self)
        co_return;
    const QString path = *folder;
    // The card is not marked busy while the picker is open, so other settings may have changed
    // meanwhile. saveChange reads the settings afresh and replaces just the path, which keeps
    // those edits.
    saveChange([path](AutoBackupSettings &s) { s.backupFolderPath = path; });
}

QCoro::Task<> BackupRestoreSection::backUpNow()
{
    if (m_busy)
        co_return;
    QPointer<BackupRestoreSection> self(this);
    // Held as a local because the code after the backup uses it before checking self; reading
    // m_container there could touch a destroyed card.
    ProviderContainer &container = m_container;
    FolderPicker &picker = container.read(backupFolderPickerProvider);
    const QString confirm = QStringLiteral("Back up here");
    const std::optional<QString> folder = co_await picker.pickFolder(confirm);
    if (!folder || !self)
        co_return;
    // Must come before the bar is shown, as setBusy hides it.
    setBusy(true);
    // The archive is built off the UI thread; its progress reaches the bar through a timer.
    auto done = std::make_shared<std::atomic<int>>(0);
    m_progress->setValue(0);
    m_progress->show();
    // As a child of the card, the timer is destroyed with it if the card goes away during the
    // backup.
    auto *poll = new QTimer(this);
    poll->setInterval(50);
    connect(poll, &QTimer::timeout, m_progress, [bar = m_progress, done] { bar->setValue(*done); });
    poll->start();
    std::optional<QString> path;
    std::exception_ptr failure;
    try {
        BackupService &service = container.read(backupServiceProvider);
        const QString chosen = *folder;
        BackupService::Progress progress = [done](double fraction) {
            *done = int(fraction * 1000);
        };
        QCoro::Task<QString> backup = service.takeManualBackup(chosen, nowUtcMillis(), progress);
        path = co_await std::move(backup);
        // Runs before the self check, so the last-backup value is refreshed even when the card was
        // closed during the backup.
        container.read(backupStatusProvider).refresh();
    } catch (...) {
        // The exception is kept until self has been checked, because the message needs a living
        // card as its parent.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    poll->deleteLater();
    // path is set as soon as the archive has been written, so it tells success from failure; in
    // the other branch failure holds the exception.
    if (path)
        showSnack(this, QStringLiteral("Backed up to ") + *path);
    else
        showSnack(this, QStringLiteral("Backup failed: ") + failureMessage(failure));
    setBusy(false);
}

QCoro::Task<> BackupRestoreSection::restore()
{
    if (m_busy)
        co_return;
    QPointer<BackupRestoreSection> self(this);
    ProviderContainer &container = m_container;
    OpenFilePicker &picker = container.read(backupFilePickerProvider);
    // Restore starts where backups are written: the chosen folder, else the app's own.
    const std::optional<AutoBackupSettings> settings =
        container.read(autoBackupSettingsProvider).current();
    // Stays empty if neither the chosen folder nor the application folder can be used. Settings
    // that have not loaded take the application-folder route as well.
    QString written;
    if (settings && settings->hasFolder())
        written = *settings->backupFolderPath;
    else {
        try {
            written = ensureAppSupportDirectory();
        } catch (const std::exception &) {
            // No application folder: the dialog starts in the documents folder.
        }
    }
    const FileTypeGroup types{QStringLiteral("Tarsin backup"),
                              {QStringLiteral("zip"), QStringLiteral("sqlite")},
                              written};
    const std::optional<QString> file = co_await picker.pickFile(types);
    if (!file || !self)
        co_return;
    const featureUi::ConfirmPrompt prompt{
        QStringLiteral("Restore from backup?"),
        QStringLiteral("Your current data will be replaced with this backup the next time you "
                       "open Tarsin. This cannot be undone \u2014 back up first if unsure."),
        QStringLiteral("Cancel"), QStringLiteral("Restore")};
    // Nothing is staged before this answer, so cancelling either dialog leaves the current data
    // and any earlier state as they were.
    const bool confirmed = co_await featureUi::confirmPrompt(this, prompt);
    if (!confirmed || !self)
        co_return;
    setBusy(true);
    std::exception_ptr failure;
    try {
        BackupService &service = container.read(backupServiceProvider);
        const QString chosen = *file;
        // This stages the chosen file; the data itself is replaced at the next start, which is why
        // success leads to a restart dialog.
        QCoro::Task<> staging = service.restoreFromFile(chosen);
        co_await std::move(staging);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        // Clearing the busy state first runs sync, which reveals the pending row if the service
        // reports a waiting restore. A user who picks "Later" then still has a restart button on
        // the card.
        setBusy(false);
        const bool now = co_await showRestartDialog(this);
        // No member is used after this wait, so self needs no further check.
        if (now)
            requestRestart();
        co_return;
    }
    try {
        // Rethrown to sort it by type: a validation refusal carries its own wording for the user,
        // while other failures get a general prefix.
        std::rethrow_exception(failure);
    } catch (const RestoreValidationException &refused) {
        showSnack(this, refused.message());
    } catch (...) {
        showSnack(this, QStringLiteral("Restore failed: ") + failureMessage(failure));
    }
    setBusy(false);
}

} // namespace tarsin
