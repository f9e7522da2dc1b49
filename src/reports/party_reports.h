#pragma once

#include "reports/report_model.h"

#include <cstdint>
#include <vector>

namespace tarsin {

class Connection;

struct OutstandingInvoiceRow
{
    std::int64_t partyId = 0;
    QString partyName;
    std::int64_t invoiceDate = 0;
    std::int64_t outstandingPaise = 0; // total − paid, never 0
    QString invoiceType;
};

struct PartyBalanceRow
{
    std::int64_t partyId = 0;
    QString partyName;
    QString partyType;
    std::int64_t receivablePaise = 0;
    std::int64_t payablePaise = 0;
};

struct PartySalePurchaseRow
{
    std::int64_t partyId = 0;
    QString partyName;
    std::int64_t saleTotalPaise = 0;
    std::int64_t purchaseTotalPaise = 0;
};

// Receivables and payables ageing, all-party balances and sale/purchase by party; figures
// come from invoices alone.
std::vector<ReportDefinition> partyReportDefinitions();

std::vector<OutstandingInvoiceRow> loadOutstandingInvoices(Connection &c);
std::vector<PartyBalanceRow> loadPartyBalances(Connection &c);
std::vector<PartySalePurchaseRow> loadPartySalePurchase(Connection &c, std::int64_t fromMillis,
                                                        std::int64_t toMillis);

ReportTable buildAgingTable(const std::vector<OutstandingInvoiceRow> &rows, std::int64_t asOfMillis,
                            const QString &note, bool receivables);
ReportTable buildPartyBalancesTable(const std::vector<PartyBalanceRow> &rows, const QString &note);
ReportTable buildSalePurchaseByPartyTable(const std::vector<PartySalePurchaseRow> &rows,
                                          const QString &note);

} // namespace tarsin
