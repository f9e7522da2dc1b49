#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tarsin {

// One row of an items CSV file, already validated by the import: texts trimmed, numbers in
// their stored units, GST one of the slabs.
struct ItemImportRow
{
    QString name;
    std::optional<QString> hsnCode;
    QString unit;
    std::int64_t taxRateBps = 0;
    std::int64_t salePricePaise = 0;
    std::int64_t purchasePricePaise = 0;
    std::int64_t openingStockMilli = 0;
    std::int64_t lowStockThresholdMilli = 0;
    bool isService = false;
    std::optional<QString> categoryName;
};

} // namespace tarsin
