#pragma once

#include "database/tables/party_tables.h"
#include "invoicing/gst_calculator.h"
#include "invoicing/invoice_drafts.h"

#include <QString>

#include <optional>
#include <vector>

namespace tarsin {

// The GST figures of a bill or pre-sale document from its drafts, with the company's rules:
// while GST is switched off every rate counts as 0. Each builder of rows takes its rates from
// here too, so the stored rates and the computed amounts always agree.
class BillPricing final
{
public:
    explicit BillPricing(const CompanyProfileData &profile);

    std::int64_t taxRate(std::int64_t bps) const { return m_gstOff ? 0 : bps; }

    GstResult price(const std::optional<QString> &partyStateCode,
                    const std::optional<QString> &placeOfSupply,
                    const std::vector<InvoiceLineDraft> &lines,
                    const std::vector<InvoiceChargeDraft> &charges, InvoiceKind kind) const;

private:
    QString m_companyStateCode;
    bool m_gstOff;
};

} // namespace tarsin
