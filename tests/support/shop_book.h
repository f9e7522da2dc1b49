#pragma once

#include "database/connection.h"

#include <QString>

#include <cstdint>

namespace tarsin::test {

// A small book of a grocery shop in Bengaluru with the names a real one has: long ones, and
// ones in Kannada, Hindi and Tamil script. Sales, purchases, a return, payments, an estimate
// converted and one open, expenses, a recurring template, deleted records in the recycle bin,
// all in June 2025 (the clock the screens should run at is kToday, 10:00 IST on 15 June).
struct ShopBook
{
    static std::int64_t today();
    static std::int64_t now();

    std::int64_t customerId = 0; // the party with the most bills
    std::int64_t saleId = 0;     // a sale with several lines and a charge
    std::int64_t purchaseId = 0;
    std::int64_t openEstimateId = 0;
    std::int64_t convertedEstimateId = 0;
    std::int64_t templateId = 0;
    QString bankUuid;

    // Writes the book through the program's own stores; one transaction.
    static ShopBook fill(Connection &c);
};

} // namespace tarsin::test
