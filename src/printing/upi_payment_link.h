#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tarsin {

struct CompanyProfileData;
struct Invoice;

// The one "upi://pay?" link of the program, drawn as the invoice's payment QR and sent in
// share messages. Nothing unless the payee address is a valid UPI id, so a stored address can
// never smuggle in parameters of its own; every other value is percent-encoded.
std::optional<QString> buildUpiPayUri(std::int64_t amountPaise, const QString &payeeName,
                                      const QString &note,
                                      const std::optional<QString> &payeeAddress);

// The link for what is still unpaid on a sale or a proforma invoice: none on anything else
// (purchases, returns, estimates, challans, orders), on a bill paid in full, or when the
// profile hides the UPI QR; the payee is the UPI payee name, else the company name.
std::optional<QString> invoiceUpiLink(const CompanyProfileData &company, const Invoice &invoice);

// Whole rupees, ".", two digits of paise: 118000 gives "1180.00", 5 gives "0.05".
QString paiseToRupeeText(std::int64_t paise);

} // namespace tarsin
