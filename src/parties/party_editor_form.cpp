/*
 * Turns the text of the party editor's boxes into typed values, and stored paise back into box
 * text. readPartyForm stops at the first box that fails and returns its message with its
 * objectName; otherwise it returns a filled PartyInput. Amounts are whole paise on the stored
 * side.
 */
#include "parties/party_editor_form.h"

#include "shared/gstin.h"
#include "shared/money_format.h"
#include "shared/validators.h"

#include <cstdlib>

namespace tarsin {

std::variant<PartyInput, PartyFormError> readPartyForm(const PartyEditorForm &form)
{
    PartyInput input;
    input.name = form.name.trimmed();
    input.type = form.type;
    const QString gstin = form.gstin.trimmed();
    if (!gstin.isEmpty()) {
        const GstinValidation check = validateGstin(gstin);
        if (!check.valid)
            return PartyFormError{gstinErrorMessage(*check.error), QStringLiteral("partyGstin")};
        // Takes the number as the validator returns it, not the typed text.
        input.gstin = check.gstin;
    }
    const QString phone = form.phone.trimmed();
    if (!phone.isEmpty() && !isValidMobile10(phone))
        return PartyFormError{QStringLiteral("Phone must be a 10-digit mobile number."),
                              QStringLiteral("partyPhone")};
    const QString email = form.email.trimmed();
    if (!email.isEmpty() && !isValidEmail(email))
        return PartyFormError{QStringLiteral("Enter a valid email address like name@example.com."),
                              QStringLiteral("partyEmail")};
    if (!form.openingBalance.trimmed().isEmpty()) {
        const auto opening = readAmountToPaise(form.openingBalance);
        if (!opening)
            return PartyFormError{QStringLiteral("Enter the opening balance as an amount, like "
                                                 "1500 or 1,500.00."),
                                  QStringLiteral("partyOpeningBalance")};
        input.openingBalancePaise = *opening;
    }
    if (!form.creditLimit.trimmed().isEmpty()) {
        const auto limit = readAmountToPaise(form.creditLimit);
        // A negative limit is refused, while the opening balance gets no sign check here. A typed
        // 0 is stored as a limit of 0, unlike an empty box, which leaves the limit null.
        if (!limit || *limit < 0)
            return PartyFormError{QStringLiteral("Enter the credit limit as an amount, like "
                                                 "1500 or 1,500.00."),
                                  QStringLiteral("partyCreditLimit")};
        input.creditLimitPaise = *limit;
    }
    input.stateCode = form.stateCode;
    input.phone = trimToNull(form.phone);
    input.email = trimToNull(form.email);
    input.billingAddress = trimToNull(form.billingAddress);
    input.shippingAddress = trimToNull(form.shippingAddress);
    input.balanceType = form.balanceType;
    input.groupUuid = form.groupUuid;
    return input;
}

QString paiseAsBoxText(std::int64_t paise)
{
    // The sign is written apart because whole rupees lose it: -5 paise has magnitude 5, so 5 / 100
    // gives 0 and 5 % 100 is padded to 05, and the text is -0.05.
    const std::int64_t magnitude = std::llabs(paise);
    return (paise < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) +
           QLatin1Char('.') + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

} // namespace tarsin
