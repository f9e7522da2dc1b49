#pragma once

#include "parties/party_input.h"

#include <QString>

#include <optional>
#include <variant>

namespace tarsin {

// What the party editor's boxes hold when Save is pressed, as typed.
struct PartyEditorForm
{
    QString name;
    QString type;
    QString gstin;
    std::optional<QString> stateCode;
    QString phone;
    QString email;
    QString billingAddress;
    QString shippingAddress;
    QString openingBalance;
    QString balanceType;
    std::optional<QString> groupUuid;
    QString creditLimit;
};

// A refusal of the form: the user's text, and the objectName of the box to fix.
struct PartyFormError
{
    QString message;
    QString field;
};

// Checks the boxes in the editor's order (GSTIN, phone, e-mail, then the amounts) and gives
// the values to save, or the first refusal. Amounts may carry grouping commas; only an empty
// box means none (credit limit) or 0 (opening balance).
std::variant<PartyInput, PartyFormError> readPartyForm(const PartyEditorForm &form);

// Rupees with two decimals and no grouping, as the amount boxes show a stored amount.
QString paiseAsBoxText(std::int64_t paise);

} // namespace tarsin
