/*
 * Puts together the dialog that announces a newer version. UpdateDialog is only the text column;
 * build wraps it in an AppDialog and adds the two buttons. Both buttons end in reject, so the
 * dialog's result does not tell which was pressed; the download happens as a side effect in
 * openDownloadPage.
 */
#include "app/ui/update_check_dialog.h"

#include "app/update_check_providers.h"
#include "settings/settings_desktop_launcher.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/ui_helpers.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsin {

UpdateDialog::UpdateDialog(const QString &version, const std::optional<QString> &notes,
                           AppDialog *dialog)
    : QWidget(dialog)
{
    setObjectName(QStringLiteral("updateDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // With "1.5.0" the headline reads "Tarsin 1.5.0 is available."; an empty version, which
    // UpdateNotifier passes when the status names none, gives the general sentence.
    QLabel *headline = makeLabel(
        version.isEmpty() ? QStringLiteral("A newer version of Tarsin is available.")
                          : QStringLiteral("Tarsin ") + version + QStringLiteral(" is available."),
        TextSlot::BodyMedium, this, QStringLiteral("updateHeadline"));
    headline->setWordWrap(true);
    layout->addWidget(headline);
    // Without notes no label is made, so the column has no empty gap. parseVersionInfo already
    // turns blank notes into none.
    if (notes) {
        QLabel *notesLabel =
            makeLabel(*notes, TextSlot::BodySmall, this, QStringLiteral("updateNotes"));
        notesLabel->setWordWrap(true);
        layout->addWidget(notesLabel);
    }
    QLabel *hint = makeMutedLabel(QStringLiteral("Downloading opens your browser. Run the "
                                                 "installer to upgrade \u2014 your data is kept."),
                                  TextSlot::BodySmall, this, QStringLiteral("updateHint"));
    hint->setWordWrap(true);
    layout->addWidget(hint);
}

// Only builds and wires the dialog; UpdateNotifier hands this function to showResponsiveDialog,
// which supplies the window.
AppDialog *UpdateDialog::build(ProviderContainer &container, const QString &version,
                               const std::optional<QString> &notes, QWidget *window)
{
    auto *dialog = new AppDialog(QStringLiteral("Update available"), window, 440);
    dialog->setObjectName(QStringLiteral("updateAppDialog"));
    dialog->setContent(new UpdateDialog(version, notes, dialog));
    QPushButton *later = dialog->addAction(QStringLiteral("Later"), ButtonVariant::Plain,
                                           QStringLiteral("updateLater"));
    QPushButton *download = dialog->addAction(QStringLiteral("Download"), ButtonVariant::Filled,
                                              QStringLiteral("updateDownload"));
    QObject::connect(later, &QPushButton::clicked, dialog, &QDialog::reject);
    // The container is captured by reference, so it must outlive the dialog. With the dialog as
    // context, the connection ends when the dialog does.
    QObject::connect(download, &QPushButton::clicked, dialog,
                     [&container, dialog] { openDownloadPage(container, dialog); });
    return dialog;
}

void openDownloadPage(ProviderContainer &container, AppDialog *dialog)
{
    // Nothing after this line touches the dialog, so its closing cannot pull anything from under
    // the launch.
    dialog->reject();
    container.read(desktopLauncherProvider).openUrl(downloadPageUrl());
}

} // namespace tarsin
