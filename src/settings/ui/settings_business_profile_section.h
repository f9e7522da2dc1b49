/*
 * Declares the business profile card, which keeps the form's values in one state object and stores
 * them together. The widget pointers are kept because later syncs, resizes and saves have to reach
 * them; the widgets themselves belong to the Qt parent tree. The state and the saving flag can be
 * read from outside, but they change only through the form and save.
 */
#pragma once

#include "settings/settings_business_profile_form.h"
#include "shared/ui/settings_section_card.h"

#include <QCoro/QCoroTask>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tarsin {

class BusyIndicator;
class ProviderContainer;

// "Business profile": the shop's identity, saved together by its button.
class BusinessProfileSection final : public SettingsSectionCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BusinessProfileSection)

public:
    BusinessProfileSection(ProviderContainer &container, const CompanyProfileData &row,
                           QWidget *parent);

    const BusinessProfileSectionState &state() const { return m_state; }
    bool isSaving() const { return m_saving; }
    // Does nothing while an earlier save is pending. The card may be destroyed before the task
    // finishes.
    QCoro::Task<> save();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void syncRegistered();
    void syncState();
    void setSaving(bool saving);

    // Held by reference, so the container has to outlive the card.
    ProviderContainer &m_container;
    BusinessProfileSectionState m_state;
    bool m_saving = false;

    QLineEdit *m_name;
    QCheckBox *m_registered;
    QLabel *m_registeredSubtitle;
    // The layout is kept, not its widget, because resizeEvent flips its direction.
    QBoxLayout *m_idRow;
    QLabel *m_gstinLabel;
    QLineEdit *m_gstin;
    QLineEdit *m_prefix;
    QComboBox *m_stateBox;
    QLabel *m_stateNote;
    QLineEdit *m_phone;
    QLineEdit *m_email;
    QPlainTextEdit *m_address;
    QPushButton *m_saveButton;
    BusyIndicator *m_spinner;
};

} // namespace tarsin
