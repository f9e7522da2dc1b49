#pragma once

#include "database/connection.h"
#include "database/tables/item_tables.h"
#include "items/item_repository.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace tarsin::test {

// A goods item through the catalogue's own create, with the fields tests vary most.
inline Item addItem(Connection &c, const QString &name, std::int64_t openingMilli = 0,
                    const std::function<void(ItemFields &)> &adjust = {})
{
    ItemFields fields;
    fields.name = name;
    fields.openingStockMilli = openingMilli;
    if (adjust)
        adjust(fields);
    return ItemRepository::createItem(c, fields);
}

// Fixes the clock for the test's lifetime.
class FixedClock final
{
public:
    explicit FixedClock(std::int64_t millis);
    ~FixedClock();
    FixedClock(const FixedClock &) = delete;
    FixedClock &operator=(const FixedClock &) = delete;

    void set(std::int64_t millis) { *m_now = millis; }
    void advance(std::int64_t millis) { *m_now += millis; }

private:
    std::shared_ptr<std::atomic<std::int64_t>> m_now; // read on the database worker
};

} // namespace tarsin::test
