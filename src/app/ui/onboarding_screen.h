/*
 * Declares a form widget that keeps its values in one form object apart from its controls, with
 * private helpers that bring the visible parts back in line after a change.
 */
#pragma once

#include "app/onboarding_form.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tarsin {

class ProviderContainer;
class BusyIndicator;

// The first-run screen: the few details needed to start billing. Saving creates the company
// profile; the router then moves on to the dashboard by itself.
class OnboardingScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OnboardingScreen)

public:
    explicit OnboardingScreen(ProviderContainer &container, QWidget *parent = nullptr);

    // Gives a view of the live form, which changes with each edit; copy it to keep a state.
    const OnboardingForm &form() const { return m_form; }
    bool isSaving() const { return m_saving; }

    // Does nothing while a save is running or when the form has errors. The task ends after a
    // failed save too, without throwing that failure on, so its end does not mean the profile
    // exists.
    QCoro::Task<> save();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *addField(QWidget *parent, QVBoxLayout *layout, const QString &label,
                        const QString &objectName, QLabel **error);
    void syncRegistered();
    void syncStateNote();
    void setSaving(bool saving);
    void showErrors(const OnboardingForm::Errors &errors);
    void refreshShownErrors();

    // Held by reference, so the container must outlive the screen.
    ProviderContainer &m_container;
    // The one source for validation and saving; the controls only mirror it.
    OnboardingForm m_form;
    bool m_saving = false;
    bool m_focusedOnce = false;

    QLineEdit *m_name;
    QLabel *m_nameError;
    QCheckBox *m_gstSwitch;
    QLabel *m_gstSubtitle;
    QWidget *m_stateBox;
    QComboBox *m_state;
    QWidget *m_gstinBox;
    QLineEdit *m_gstin;
    QLabel *m_gstinError;
    QLabel *m_gstinNote;
    QComboBox *m_paper;
    QToolButton *m_moreToggle;
    QWidget *m_more;
    QLineEdit *m_phone;
    QLabel *m_phoneError;
    QLineEdit *m_email;
    QLabel *m_emailError;
    QPlainTextEdit *m_address;
    QLineEdit *m_prefix;
    QPushButton *m_saveButton;
    BusyIndicator *m_spinner;
};

} // namespace tarsin
