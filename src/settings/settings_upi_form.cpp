/*
 * Holds the UPI fields while they are edited and checks them before they are written.
 */
#include "settings/settings_upi_form.h"

#include "shared/validators.h"

namespace tarsin {

UpiSettingsForm::UpiSettingsForm(const std::optional<QString> &upiVpa,
                                 const std::optional<QString> &payee, bool show)
    : payeeName(payee.value_or(QString()))
    , showUpiQr(show)
    , m_upiId(upiVpa.value_or(QString()))
{
}

// Clearing the id leaves showUpiQr alone; isQrShown() hides the QR meanwhile.
void UpiSettingsForm::setUpiId(const QString &text)
{
    m_upiId = text;
    if (hasUpiId() && !showUpiQr)
        showUpiQr = true;
}

std::variant<QString, UpiSettingsForm::Settings> UpiSettingsForm::check() const
{
    Settings s;
    s.upiId = m_upiId.trimmed();
    // An id of only spaces trims to empty and passes, which removes the id and saves the QR as
    // off.
    if (!s.upiId.isEmpty() && !isValidUpiId(s.upiId))
        return QStringLiteral("Enter a valid UPI ID like name@bank.");
    s.payeeName = payeeName;
    s.showUpiQr = !s.upiId.isEmpty() && showUpiQr;
    return s;
}

} // namespace tarsin
