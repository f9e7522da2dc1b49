#pragma once

#include "reports/report_model.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tarsin {

class Connection;

// Each party's bills of one side still open, by age: 0–30, 31–60, 61–90 and over 90 days.
using AgedBills = std::unordered_map<std::int64_t, std::array<std::int64_t, 4>>;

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

// The bills open on the receivables (or payables) side at `asOfMillis`, in this side's sign.
AgedBills loadAgedBills(Connection &c, std::int64_t asOfMillis, bool receivables);
std::vector<PartyBalanceRow> loadPartyBalances(Connection &c);
std::vector<PartySalePurchaseRow> loadPartySalePurchase(Connection &c, std::int64_t fromMillis,
                                                        std::int64_t toMillis);

// Receivables: the parties whose balance is above zero; payables: below. The buckets hold
// the bills of that side by age; the party's other bills, opening and unallocated payments
// have their own columns, so the total is the party's balance.
ReportTable buildAgingTable(const AgedBills &buckets, const std::vector<PartyBalanceRow> &balances,
                            const QString &note, bool receivables);
ReportTable buildPartyBalancesTable(const std::vector<PartyBalanceRow> &rows, const QString &note);
ReportTable buildSalePurchaseByPartyTable(const std::vector<PartySalePurchaseRow> &rows,
                                          const QString &note);

} // namespace tarsin
