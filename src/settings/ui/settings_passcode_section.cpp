/*
 * Shows one of two panels in the passcode card, depending on whether a passcode exists: one offers
 * to set it, the other to guard, change or remove it. The constructor builds both panels once, and
 * sync() later only switches their visibility. Buttons open a form through openForm(), and the
 * guard box writes straight to the controller. Changes come back through the controller's state
 * signal, which runs sync() again, so no handler updates the panels after a success.
 */
#include "settings/ui/settings_passcode_section.h"

#include "passcode/passcode_providers.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <exception>

namespace tarsin {

PasscodeSettingsSection::PasscodeSettingsSection(ProviderContainer &container, QWidget *parent)
    : SettingsSectionCard(QStringLiteral("Passcode lock"), QString(), parent,
                          QStringLiteral("passcodeSettingsSection"))
    , m_container(container)
{
    const ColorScheme &scheme = appThemeOf(palette()).scheme;

    // Both panels exist from the start, each in its own widget, so that sync() can show or hide a
    // whole group with one call.
    m_without = new QWidget(this);
    auto *without = new QVBoxLayout(m_without);
    without->setContentsMargins(0, 0, 0, 0);
    without->setSpacing(8);
    QPushButton *set =
        makeSettingsLinkButton(QStringLiteral("Set passcode"), QStringLiteral("lock"), m_without,
                               QStringLiteral("setPasscodeButton"));
    connect(set, &QPushButton::clicked, this, [this] { openForm(PasscodeFormMode::Set); });
    without->addWidget(makeSettingsButtonRow(m_without, {set}));
    QLabel *warning = makeMutedLabel(
        QStringLiteral("If you forget the passcode, the only way back in is to close Tarsin and "
                       "delete passcode.json from its data folder (your books stay). There is "
                       "no PIN-reset flow."),
        TextSlot::BodySmall, m_without, QStringLiteral("passcodeRecoveryNote"));
    warning->setWordWrap(true);
    without->addWidget(warning);
    body()->addWidget(m_without);

    m_with = new QWidget(this);
    auto *with = new QVBoxLayout(m_with);
    with->setContentsMargins(0, 0, 0, 0);
    with->setSpacing(12);
    auto *isSet = new QHBoxLayout;
    isSet->setSpacing(8);
    auto *lock = new QLabel(m_with);
    lock->setPixmap(appIcon(QStringLiteral("lock"), scheme.primary).pixmap(18, 18));
    isSet->addWidget(lock);
    QLabel *isSetText = makeLabel(QStringLiteral("Passcode is set"), TextSlot::BodyMedium, m_with,
                                  QStringLiteral("passcodeIsSet"));
    isSetText->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(scheme.primary)));
    isSet->addWidget(isSetText);
    isSet->addStretch();
    with->addLayout(isSet);
    m_guard =
        new QCheckBox(QStringLiteral("Require PIN to edit or delete saved documents"), m_with);
    m_guard->setObjectName(QStringLiteral("passcodeGuardSwitch"));
    with->addWidget(m_guard);
    QLabel *guardNote = makeMutedLabel(QStringLiteral("When on, you must enter your passcode "
                                                      "before deleting an invoice."),
                                       TextSlot::BodySmall, m_with);
    guardNote->setWordWrap(true);
    guardNote->setContentsMargins(24, 0, 0, 0);
    with->addWidget(guardNote);
    // toggled also fires when code changes the box, not just on a click, which is why sync() has
    // to block signals around its own setChecked().
    connect(m_guard, &QCheckBox::toggled, this, [this](bool on) {
        try {
            m_container.read(passcodeControllerProvider).setPasscodeGuard(on);
        } catch (const std::exception &e) {
            // On a failure the box already shows the new value, so after the message sync() sets
            // it back to what the controller holds.
            showSnack(this, QStringLiteral("Could not save: ") + QString::fromUtf8(e.what()));
            sync();
        }
    });
    QPushButton *change =
        makeSettingsLinkButton(QStringLiteral("Change passcode"), QStringLiteral("lock"), m_with,
                               QStringLiteral("changePasscodeButton"));
    connect(change, &QPushButton::clicked, this, [this] { openForm(PasscodeFormMode::Change); });
    QPushButton *remove =
        makeSettingsLinkButton(QStringLiteral("Remove passcode"), QStringLiteral("lock"), m_with,
                               QStringLiteral("removePasscodeButton"));
    connect(remove, &QPushButton::clicked, this, [this] { openForm(PasscodeFormMode::Remove); });
    with->addWidget(makeSettingsButtonRow(m_with, {change, remove}));
    body()->addWidget(m_with);

    // The connection uses this card as its receiver, so Qt drops it when the card is destroyed.
    connect(&container.read(passcodeControllerProvider).state(), &LiveValueBase::changed, this,
            &PasscodeSettingsSection::sync);
    // Brings the card to the present state, as the signal only tells of later changes. It must
    // stay last: sync() uses both panels and the guard box.
    sync();
}

// Derives the whole card from the controller: subtitle, visible panel and guard box. It can run
// any number of times, since it only sets values and adds no widgets.
void PasscodeSettingsSection::sync()
{
    const PasscodeController &controller = m_container.read(passcodeControllerProvider);
    // While the state loads the section offers to set one, as without a passcode.
    const bool hasPasscode = !controller.state().isLoading() && controller.current().hasPasscode;
    setSubtitle(hasPasscode ? QStringLiteral("App security is enabled.")
                            : QStringLiteral("Protect the app with a 4\u20136 digit PIN."));
    m_without->setVisible(!hasPasscode);
    m_with->setVisible(hasPasscode);
    // Without the blocker, showing a stored guard value would fire toggled and write that value
    // back to the controller, and the reset after a failed write would start another write.
    const QSignalBlocker block(m_guard);
    // The guard counts only together with a passcode; without one the hidden box is left
    // unchecked, whatever guardEnabled says.
    m_guard->setChecked(hasPasscode && controller.current().guardEnabled);
}

// One path serves all three buttons; only the mode differs. Both providers are read before the
// dialog opens, and the form is built inside the callback because its parent window exists only
// then.
QCoro::Task<> PasscodeSettingsSection::openForm(PasscodeFormMode mode)
{
    PasscodeController &controller = m_container.read(passcodeControllerProvider);
    const PasscodeService &service = m_container.read(passcodeServiceProvider);
    // The controller's state already shows the outcome, so the result is not needed.
    co_await showResponsiveDialog(this, [mode, &controller, &service](QWidget *window) {
        return PasscodeFormDialog::build(mode, controller, service, window);
    });
}

} // namespace tarsin
