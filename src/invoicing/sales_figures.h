#pragma once

#include <QString>

#include <cstdint>

namespace tarsin {

class Connection;

// The IST day and month around an instant, each as [start, end) in UTC milliseconds.
struct SalesWindows
{
    std::int64_t todayStart = 0;
    std::int64_t tomorrowStart = 0;
    std::int64_t monthStart = 0;
    std::int64_t nextMonthStart = 0;
};
SalesWindows salesWindowsAt(std::int64_t nowMillis);

// What the day's and month's trade add up to over the live sales invoices and credit notes.
// Credit notes (negative totals) lower the totals but are not counted. The dues are the
// parties' balances, which the home page reads apart (readDashboardReceivables).
struct SalesFigures
{
    std::int64_t todayPaise = 0;
    std::int64_t todayCount = 0;
    std::int64_t monthPaise = 0;
    std::int64_t monthCount = 0;
    std::int64_t receivablesPaise = 0;

    bool operator==(const SalesFigures &) const = default;
};
SalesFigures readSalesFigures(Connection &connection, const SalesWindows &windows);
// Its statement: the day's and month's figures (today's window twice, then the month's).
const QString &salesFiguresSql();

} // namespace tarsin
