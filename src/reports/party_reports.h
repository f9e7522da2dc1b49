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
    std::int64_t receivablePaise = 0; // sales bills less what was paid on them
    std::int64_t payablePaise = 0;    // purchase bills likewise
    std::int64_t openingPaise = 0;    // signed: positive when the party owes the shop
    // The party's balance as the parties list, ledger and statement show it (signed like the
    // opening); what neither the bills nor the opening explain is money paid on account and
    // not yet set against a bill.
    std::int64_t balancePaise = 0;

    std::int64_t billsNetPaise() const { return receivablePaise - payablePaise; }
    std::int64_t unallocatedPaise() const { return balancePaise - openingPaise - billsNetPaise(); }
};

struct PartySalePurchaseRow
{
    std::int64_t partyId = 0;
    QString partyName;
    std::int64_t saleTotalPaise = 0;
    std::int64_t purchaseTotalPaise = 0;
};

// Receivables and payables ageing, all-party balances and sale/purchase by party. The
// balances and the ageing totals are each party's balance as the parties list shows it:
// the bills, the opening balance and the payments on account not set against a bill.
std::vector<ReportDefinition> partyReportDefinitions();

std::vector<OutstandingInvoiceRow> loadOutstandingInvoices(Connection &c);
std::vector<PartyBalanceRow> loadPartyBalances(Connection &c);
std::vector<PartySalePurchaseRow> loadPartySalePurchase(Connection &c, std::int64_t fromMillis,
                                                        std::int64_t toMillis);

// Receivables: the parties whose balance is above zero; payables: below. The buckets hold
// the bills of that side by age; the party's other bills, opening and unallocated payments
// have their own columns, so the total is the party's balance.
ReportTable buildAgingTable(const std::vector<OutstandingInvoiceRow> &rows,
                            const std::vector<PartyBalanceRow> &balances, std::int64_t asOfMillis,
                            const QString &note, bool receivables);
ReportTable buildPartyBalancesTable(const std::vector<PartyBalanceRow> &rows, const QString &note);
ReportTable buildSalePurchaseByPartyTable(const std::vector<PartySalePurchaseRow> &rows,
                                          const QString &note);

} // namespace tarsin
