/*
 * Watches the update status and asks for the dialog at most once per notifier. The constructor
 * stops early when the check is off; otherwise it subscribes and calls look, which ignores every
 * status except a value that offers a version.
 */
#include "app/ui/update_check_notifier.h"

#include "app/ui/update_check_dialog.h"
#include "app/update_check_providers.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"

#include <QPointer>
#include <QTimer>

namespace tarsin {

UpdateNotifier::UpdateNotifier(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("updateNotifier"));
    setFixedSize(0, 0);
    if (!container.read(updateCheckEnabledProvider))
        return;
    // Connected before the first look, which catches a status that is already there and may not
    // change again.
    connect(&container.read(updateStatusProvider), &LiveValueBase::changed, this,
            &UpdateNotifier::look);
    look();
}

void UpdateNotifier::look()
{
    const auto &status = m_container.read(updateStatusProvider);
    if (status.state() != LiveValueBase::State::Value || !status.value() ||
        !status.value()->available || m_requested)
        return;
    // Set before the timer fires, so another change cannot queue a second dialog. It stays set
    // even if the window turns out to be hidden; there is no second try.
    m_requested = true;
    const QString version = status.value()->latestVersion.value_or(QString());
    const std::optional<QString> notes = status.value()->notes;
    QPointer<UpdateNotifier> self(this);
    // After the next frame, and only while the main layout is still up.
    QTimer::singleShot(0, this, [self, version, notes] {
        if (!self || !self->window() || !self->window()->isVisible())
            return;
        ProviderContainer &container = self->m_container;
        showResponsiveDialog(self, [&container, version, notes](QWidget *window) {
            return UpdateDialog::build(container, version, notes, window);
        });
    });
}

} // namespace tarsin
