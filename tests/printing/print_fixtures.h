#pragma once

#include "printing/invoice_document.h"

#include <QString>

#include <cstdint>

namespace tarsin::test {

// A registered shop in Karnataka with a UPI id, as the profile stores it.
CompanyProfileData printingCompany();

// A customer with a GSTIN, address and phone.
Party printingParty(const QString &name = QStringLiteral("Ravi Kumar"));

// One line of `qtyMilli` at `ratePaise`, taxed intra-state at `taxRateBps`; amounts worked
// out as the editor stores them.
InvoiceLine printingLine(const QString &description, std::int64_t qtyMilli, std::int64_t ratePaise,
                         std::int64_t taxRateBps = 1800, std::int64_t discountPaise = 0);

// A sales invoice INV/25-26/0007 of 1 June 2025 with the lines given, totals summed from
// them, for the printing company and party.
InvoiceDocument printingInvoice(std::vector<InvoiceLine> lines);
// The same with `count` lines "Item 1" .. "Item count".
InvoiceDocument printingInvoiceOfLines(int count);

} // namespace tarsin::test
