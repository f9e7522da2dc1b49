#pragma once

#include "reports/report_model.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

class Connection;

struct LowStockRow
{
    QString itemName;
    std::optional<QString> unit;
    std::int64_t currentStockMilli = 0;
    std::int64_t thresholdMilli = 0;
    std::int64_t purchasePricePaise = 0;
};

struct ItemProfile
{
    QString name;
    std::optional<QString> unit;
    std::optional<QString> hsnCode;
    std::int64_t taxRateBps = 0;
    std::int64_t currentStockMilli = 0;
    std::int64_t openingStockMilli = 0;
    std::int64_t purchasePricePaise = 0;
    std::int64_t salePricePaise = 0;
    std::optional<std::int64_t> lowStockThresholdMilli;
    bool isService = false;
};

struct ItemTradeTotals
{
    std::int64_t soldQuantityMilli = 0;
    std::int64_t saleAmountPaise = 0;
    std::int64_t purchasedQuantityMilli = 0;
    std::int64_t purchaseAmountPaise = 0;
};

struct StockLedgerMovement
{
    std::int64_t createdAt = 0;
    QString movementType;
    std::int64_t baseQuantityMilli = 0;
};

struct ItemStockLedger
{
    QString itemName;
    std::int64_t openingStockMilli = 0;
    std::int64_t currentStockMilli = 0;
    std::vector<StockLedgerMovement> movements; // created before the period's end
    // The movements created at or after the period's end, summed: not listed, but the item's
    // current stock includes them, so the reconciliation must too.
    std::int64_t laterQuantityMilli = 0;
};

// Stock summary at purchase and at sale value, stock detail, low stock and item detail.
std::vector<ReportDefinition> itemStockReportDefinitions();

// (quantity × price + 500) / 1000, truncated toward zero.
std::int64_t stockValuePaise(std::int64_t quantityMilli, std::int64_t pricePaise);

std::vector<LowStockRow> loadLowStockRows(Connection &c);
std::optional<ItemProfile> loadItemProfile(Connection &c, std::int64_t itemId);
ItemStockLedger loadItemStockLedger(Connection &c, std::int64_t itemId, std::int64_t toMillis);
ItemTradeTotals loadItemTradeTotals(Connection &c, std::int64_t itemId, std::int64_t fromMillis,
                                    std::int64_t toMillis);

// Every stocked item with its quantity, read straight into the report's cells.
ReportTable runStockSummary(Connection &c, const QString &note, bool atSaleValue);
ReportTable buildLowStockTable(const std::vector<LowStockRow> &rows, const QString &note);
ReportTable buildStockDetailTable(const ItemStockLedger &ledger, std::int64_t fromMillis,
                                  std::int64_t toMillis, const QString &note);
ReportTable buildItemDetailTable(const std::vector<StockLedgerMovement> &movements,
                                 const std::optional<ItemProfile> &profile,
                                 const ItemTradeTotals &totals, std::int64_t fromMillis,
                                 std::int64_t toMillis, const QString &note);
ReportTable emptyReportTable(const QString &title, const QString &note);

} // namespace tarsin
