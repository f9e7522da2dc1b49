#pragma once

#include "passcode/ui/passcode_form_dialog.h"
#include "shared/ui/settings_section_card.h"

#include <QCoro/QCoroTask>

class QCheckBox;
class QPushButton;

namespace tarsin {

class ProviderContainer;

// "Passcode lock": set, change or remove the passcode and turn the edit / delete guard on or
// off. It has no state of its own and follows the controller's.
class PasscodeSettingsSection final : public SettingsSectionCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PasscodeSettingsSection)

public:
    PasscodeSettingsSection(ProviderContainer &container, QWidget *parent);

    QCoro::Task<> openForm(PasscodeFormMode mode);

private:
    void sync();

    ProviderContainer &m_container;
    QWidget *m_without;
    QWidget *m_with;
    QCheckBox *m_guard;
};

} // namespace tarsin
