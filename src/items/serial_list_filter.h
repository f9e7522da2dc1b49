#pragma once

#include "database/tables/item_tables.h"

#include <QString>

#include <vector>

namespace tarsin {

enum class SerialStatusTone { success, primary, error, muted };

// The badge of a serial's status: "In stock", "Sold", "Returned", or the stored text itself.
struct SerialStatusBadgeText
{
    QString text;
    SerialStatusTone tone;
};
SerialStatusBadgeText serialStatusBadge(const QString &status);

// The serials whose number contains the query, ignoring case and blanks around the query.
std::vector<ItemSerial> filterSerials(const std::vector<ItemSerial> &serials, const QString &query);

// "No serial matches "…"." for a query that matched nothing.
QString noSerialMatchesText(const QString &query);

} // namespace tarsin
