/*
 * Builds the dialog that asks what happens to the cloud copy when sync is turned off, and turns
 * its result into an optional choice. The radio buttons write into a small shared state, the
 * confirm button closes the dialog with that state as an integer, and ask converts the integer
 * back to the enumerator.
 */
#include "sync/ui/turn_off_sync_dialog.h"

#include "shared/ui/app_dialog.h"
#include "shared/ui/ui_helpers.h"
#include "sync/cloud_sync_dialog_state.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

namespace tarsin {

namespace {

struct Choice
{
    ServerCopyRetention retention;
    const char *objectName;
    const char *title;
    const char *line;
};

// The order here is the order on screen; the object names identify the buttons, while title and
// line are the texts shown.
const Choice choices[] = {
    {ServerCopyRetention::keep30Days, "retention_keep_30_days", "Keep my cloud copy for 30 days",
     "In case you re-link a device or change your mind. It is deleted automatically after 30 "
     "days."},
    {ServerCopyRetention::deleteNow, "retention_delete_now", "Delete my cloud copy now",
     "Remove my shop's data from the cloud immediately. This cannot be undone."},
};

} // namespace

AppDialog *TurnOffSyncDialog::build(QWidget *window)
{
    auto *dialog = new AppDialog(QStringLiteral("Turn off cloud sync?"), window);
    dialog->setObjectName(QStringLiteral("turn_off_sync_dialog"));
    // The signal handlers below share ownership of the state, because build returns long before
    // the user picks or confirms anything.
    auto state = std::make_shared<TurnOffSyncDialogState>();

    auto *content = new QWidget(dialog);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    QLabel *intro = makeLabel(QStringLiteral("All your data stays on this device \u2014 nothing "
                                             "is lost here. Choose what happens to your cloud "
                                             "copy:"),
                              TextSlot::BodyMedium, content, QStringLiteral("turnOffSyncIntro"));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto *group = new QButtonGroup(content);
    for (const Choice &choice : choices) {
        auto *radio = new QRadioButton(QString::fromUtf8(choice.title), content);
        radio->setObjectName(QString::fromLatin1(choice.objectName));
        // Checked before the handler is connected, so this first selection comes from the state
        // and does not write to it.
        radio->setChecked(choice.retention == state->retention);
        group->addButton(radio);
        layout->addWidget(radio);
        QLabel *line = makeMutedLabel(QString::fromUtf8(choice.line), TextSlot::BodySmall, content);
        line->setWordWrap(true);
        line->setContentsMargins(24, 0, 0, 0);
        layout->addWidget(line);
        const ServerCopyRetention retention = choice.retention;
        QObject::connect(radio, &QRadioButton::toggled, dialog, [state, retention](bool on) {
            // Changing the selection fires toggled on both buttons, with false on the one being
            // left; storing on that signal too could overwrite the new choice with the old one.
            if (on)
                state->retention = retention;
        });
    }
    dialog->setContent(content);

    QPushButton *cancel = dialog->addAction(QStringLiteral("Cancel"), ButtonVariant::Plain,
                                            QStringLiteral("turn_off_cancel_button"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QPushButton *confirm = dialog->addAction(QStringLiteral("Turn off sync"), ButtonVariant::Filled,
                                             QStringLiteral("turn_off_confirm_button"));
    // The state is read at the click, so the last selection counts, and an untouched dialog gives
    // the initial one.
    QObject::connect(confirm, &QPushButton::clicked, dialog,
                     [dialog, state] { dialog->finishWith(int(state->retention)); });
    return dialog;
}

QCoro::Task<std::optional<ServerCopyRetention>> TurnOffSyncDialog::ask(QWidget *parent)
{
    DialogBuilder build = [](QWidget *window) { return TurnOffSyncDialog::build(window); };
    const std::optional<QVariant> answer = co_await showResponsiveDialog(parent, std::move(build));
    // Absence is told by the optional and not by the number, so a retention whose integer is 0
    // still counts as an answer.
    if (!answer)
        co_return std::nullopt;
    co_return ServerCopyRetention(answer->toInt());
}

} // namespace tarsin
