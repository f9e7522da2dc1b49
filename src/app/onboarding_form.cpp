/*
 * Turns the raw text of the first-run form into error messages or a cleaned company profile. The
 * fields keep what was typed; trimming happens on the way out, in validate and toProfile.
 * toProfile checks nothing itself, so validate and stateProblem have to be consulted before its
 * result is saved.
 */
#include "app/onboarding_form.h"

#include "shared/gst_states.h"
#include "shared/gstin.h"
#include "shared/validators.h"

namespace tarsin {

const QList<OnboardingForm::PaperChoice> &OnboardingForm::paperChoices()
{
    static const QList<PaperChoice> choices = {
        {QStringLiteral("Thermal 58 mm"), QStringLiteral("THERMAL_58")},
        {QStringLiteral("Thermal 80 mm"), QStringLiteral("THERMAL_80")},
        {QStringLiteral("A4 \u2014 full page"), QStringLiteral("A4")},
        {QStringLiteral("A5 \u2014 half page"), QStringLiteral("A5")},
    };
    return choices;
}

QString OnboardingForm::emailError()
{
    return QStringLiteral("Enter a valid email address like shop@example.com.");
}

void OnboardingForm::setGstin(const QString &text)
{
    gstin = text;
    if (const std::optional<QString> code = gstinStateCode(text); code && gstStateName(*code))
        stateCode = *code;
}

OnboardingForm::Errors OnboardingForm::validate() const
{
    Errors errors;
    if (name.trimmed().isEmpty())
        errors.name = QStringLiteral("Required");
    // GSTIN text left over in an unregistered shop's form is not checked, since toProfile discards
    // it.
    if (registered) {
        const GstinValidation check = validateGstin(gstin);
        if (!check.valid && check.error)
            errors.gstin = gstinErrorMessage(*check.error);
    }
    const QString trimmedPhone = phone.trimmed();
    // Phone and email are optional: blank or only spaces passes, and anything else must be well
    // formed.
    if (!trimmedPhone.isEmpty() && !isValidMobile10(trimmedPhone))
        errors.phone = QStringLiteral("Phone must be a 10-digit mobile number.");
    const QString trimmedEmail = email.trimmed();
    if (!trimmedEmail.isEmpty() && !isValidEmail(trimmedEmail))
        errors.email = emailError();
    return errors;
}

std::optional<QString> OnboardingForm::stateProblem() const
{
    // A registered shop needs no pick, because toProfile takes its state from the GSTIN.
    if (!registered && (!stateCode || stateCode->isEmpty()))
        return QStringLiteral("Please pick your state.");
    return std::nullopt;
}

OnboardingForm::Profile OnboardingForm::toProfile() const
{
    Profile p;
    p.name = name.trimmed();
    p.gstEnabled = registered;
    // A GSTIN typed before the switch was turned off is dropped.
    p.gstin = registered ? normalizeGstin(gstin) : QString();
    // A GSTIN starting with 29 gives state 29, whatever stateCode holds.
    p.stateCode = registered ? p.gstin.left(2) : stateCode.value_or(QString());
    p.address = address.trimmed();
    p.phone = phone.trimmed();
    p.email = email.trimmed();
    p.invoicePrefix =
        invoicePrefix.trimmed().isEmpty() ? QStringLiteral("INV") : invoicePrefix.trimmed();
    p.invoicePrintFormat = printFormat;
    return p;
}

} // namespace tarsin
