/*
 * Turns bill and charge drafts into the input of a GstCalculator and returns its result. Each rate
 * goes first through taxRate, which makes it 0 while GST is off, and then through rateBps.
 */
#include "invoicing/bill_pricing.h"

#include "shared/invalid_argument_error.h"

#include <limits>

namespace tarsin {

namespace {

int rateBps(std::int64_t bps)
{
    // Checked before the cast, which would otherwise silently change a rate too large for int.
    if (bps < 0 || bps > std::numeric_limits<int>::max()) {
        throw InvalidArgumentError(QStringLiteral("taxRateBps"), QString::number(bps),
                                   QStringLiteral("not a rate in basis points"));
    }
    return static_cast<int>(bps);
}

} // namespace

// The profile's values are copied, so a later change of the profile needs a new BillPricing.
BillPricing::BillPricing(const CompanyProfileData &profile)
    : m_companyStateCode(profile.stateCode)
    , m_gstOff(!profile.gstEnabled)
{
}

GstResult BillPricing::price(const std::optional<QString> &partyStateCode,
                             const std::optional<QString> &placeOfSupply,
                             const std::vector<InvoiceLineDraft> &lines,
                             const std::vector<InvoiceChargeDraft> &charges, InvoiceKind kind) const
{
    GstCalculator calculator;
    calculator.companyStateCode = m_companyStateCode;
    calculator.partyStateCode = partyStateCode;
    calculator.placeOfSupplyStateCode = placeOfSupply;
    calculator.kind = kind;
    calculator.lines.reserve(lines.size());
    for (const InvoiceLineDraft &line : lines) {
        // With GST off the rate is already 0 when rateBps sees it, so an out-of-range draft rate
        // throws only while GST is on.
        calculator.lines.push_back({line.quantityMilli, line.ratePaise, line.discountPaise,
                                    rateBps(taxRate(line.taxRateBps)),
                                    rateBps(taxRate(line.cessRateBps)), line.priceIsInclusive});
    }
    calculator.charges.reserve(charges.size());
    for (const InvoiceChargeDraft &charge : charges) {
        calculator.charges.push_back(
            {charge.amountPaise, rateBps(taxRate(charge.taxRateBps)), charge.priceIsInclusive});
    }
    return calculator.computeGst();
}

} // namespace tarsin
