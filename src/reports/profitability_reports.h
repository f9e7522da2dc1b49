#pragma once

#include "reports/report_model.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

class Connection;

struct BillProfitRow
{
    QString invoiceNumber;
    std::int64_t invoiceDate = 0;
    QString invoiceType;
    std::optional<QString> partyName;
    std::int64_t revenuePaise = 0;
    std::optional<std::int64_t> costPaise;
    std::optional<std::int64_t> profitPaise;
    std::optional<std::int64_t> marginBps;
    bool costUnknown = false;
};

struct ItemProfitRow
{
    QString itemName;
    std::optional<QString> unit;
    std::int64_t netQuantityMilli = 0;
    std::int64_t revenuePaise = 0;
    std::optional<std::int64_t> costPaise;
    std::optional<std::int64_t> profitPaise;
    std::optional<std::int64_t> marginBps;
};

struct ProfitAndLossSummary
{
    std::int64_t netSalesPaise = 0;
    std::int64_t cogsPaise = 0;
    std::optional<std::int64_t> unknownCostRevenuePaise;
    // The taxable value of the charges billed on sales; null when it sums to 0.
    std::optional<std::int64_t> chargesIncomePaise;
    std::int64_t grossProfitPaise = 0;
    std::optional<std::int64_t> expensesPaise;
    std::optional<std::int64_t> otherIncomePaise;
    std::int64_t netProfitPaise = 0;
};

// Bill-wise profit, item-wise profit and the simple P&L, costed at today's purchase prices:
// for a GST-registered shop without the input tax it claims (an inclusive price loses its GST
// and cess, claimed expenses their GST), for any other shop as paid. Charges billed on sales
// (freight, packing) are income of the bill and of the P&L.
std::vector<ReportDefinition> profitabilityReportDefinitions();

// (sign × quantity × price + 500) / 1000, truncated toward zero; the 500 is added after the
// sign, so a return of 333 thousandths at 100 paise costs -32 paise.
std::int64_t lineCostPaise(bool isReturn, std::int64_t baseQuantityMilli, std::int64_t pricePaise);

std::vector<BillProfitRow> loadBillProfitRows(Connection &c, std::int64_t fromMillis,
                                              std::int64_t toMillis);
std::vector<ItemProfitRow> loadItemProfitRows(Connection &c, std::int64_t fromMillis,
                                              std::int64_t toMillis);
ProfitAndLossSummary loadProfitAndLoss(Connection &c, std::int64_t fromMillis,
                                       std::int64_t toMillis);

ReportTable buildBillProfitTable(const std::vector<BillProfitRow> &rows, const QString &note);
ReportTable buildItemProfitTable(const std::vector<ItemProfitRow> &rows, const QString &note);
ReportTable buildProfitAndLossTable(const ProfitAndLossSummary &summary, const QString &note);

} // namespace tarsin
