/*
 * Holds the typed values of the business profile and turns them into a checked Profile. The
 * constructor copies the row and builds the list of states, setGstin keeps the state in step with
 * the typing, and check trims and validates without changing the fields.
 */
#include "settings/settings_business_profile_form.h"

#include "shared/gst_states.h"
#include "shared/gstin.h"
#include "shared/validators.h"

namespace tarsin {

BusinessProfileSectionState::BusinessProfileSectionState(const CompanyProfileData &row)
    : name(row.name)
    , gstin(row.gstin)
    , phone(row.phone)
    , email(row.email)
    , address(row.address)
    , invoicePrefix(row.invoicePrefix)
    , registered(row.gstEnabled)
{
    if (!row.stateCode.isEmpty())
        stateCode = row.stateCode;
    m_entries.append({QStringLiteral("\u2014 not set \u2014"), std::nullopt});
    for (const GstState &s : gstStates())
        m_entries.append({s.name + QStringLiteral(" (") + s.code + QLatin1Char(')'), s.code});
    // Without this entry a stored code that the table lacks would have no line in the list to
    // stand for it.
    if (stateCode && !gstStateName(*stateCode))
        m_entries.append({QStringLiteral("Unknown (") + *stateCode + QLatin1Char(')'), stateCode});
}

void BusinessProfileSectionState::setGstin(const QString &text)
{
    gstin = text;
    // A GSTIN starting with 27 selects state 27 if the table knows it. When no known code comes
    // out, the earlier choice stays.
    if (const auto code = gstinStateCode(text); code && gstStateName(*code))
        stateCode = *code;
}

QString BusinessProfileSectionState::emailError()
{
    return QStringLiteral("Enter a valid email address like shop@example.com.");
}

std::variant<QString, BusinessProfileSectionState::Profile>
BusinessProfileSectionState::check() const
{
    Profile p;
    p.name = name.trimmed();
    p.gstin = normalizeGstin(gstin);
    p.gstEnabled = registered;
    // The checks run in a fixed order and the first failure returns, so with both name and phone
    // wrong only the name is reported.
    if (p.name.isEmpty())
        return QStringLiteral("Business name is required.");
    if (!registered) {
        if (!stateCode || stateCode->isEmpty())
            return QStringLiteral("Please pick your state.");
        p.stateCode = *stateCode;
    } else {
        const GstinValidation validation = validateGstin(p.gstin);
        if (!validation.valid)
            return gstinErrorMessage(*validation.error);
        // For a registered business the state comes from the GSTIN itself, whatever was picked in
        // the list.
        p.stateCode = p.gstin.left(2);
    }
    p.phone = phone.trimmed();
    // An empty phone passes, as does an empty email below; only a filled one is checked.
    if (!p.phone.isEmpty() && !isValidMobile10(p.phone))
        return QStringLiteral("Phone must be a 10-digit mobile number.");
    p.email = email.trimmed();
    if (!p.email.isEmpty() && !isValidEmail(p.email))
        return emailError();
    p.address = address.trimmed();
    const QString prefix = invoicePrefix.trimmed();
    // A GST document number holds only these (CGST Rule 46(b)); the GSTR-1 file refuses others.
    if (!hasOnlyDocumentNumberCharacters(prefix))
        return QStringLiteral("The invoice prefix may hold only letters, digits, \u201c/\u201d "
                              "and \u201c-\u201d.");
    p.invoicePrefix = prefix.isEmpty() ? QStringLiteral("INV") : prefix;
    return p;
}

} // namespace tarsin
