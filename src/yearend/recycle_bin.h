#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace tarsin {

class Connection;

// The kinds of record the recycle bin holds, in the order of its tabs.
enum class RecycleBinType : std::uint8_t { invoice, payment, party, item, expense, template_ };

// "invoice", "payment", "party", "item", "expense", "template".
QString recycleBinTypeText(RecycleBinType type);

// One soft-deleted record as the bin lists it.
struct RecycleBinEntry
{
    RecycleBinType type = RecycleBinType::invoice;
    std::int64_t id = 0;
    QString title;
    QString subtitle;
    std::int64_t deletedAt = 0;

    bool operator==(const RecycleBinEntry &) const = default;
};

// Every soft-deleted record of the six kinds, newest deletion first, read as narrow rows in
// one query.
std::vector<RecycleBinEntry> readRecycleBinEntries(Connection &connection);

// The entries of one kind, in the same order.
std::vector<RecycleBinEntry> readRecycleBinEntries(Connection &connection, RecycleBinType type);

} // namespace tarsin
