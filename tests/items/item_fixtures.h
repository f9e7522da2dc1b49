#pragma once

#include "database/connection.h"
#include "database/tables/item_tables.h"
#include "items/item_repository.h"
#include "support/fixed_clock.h"

#include <QString>

#include <functional>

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

} // namespace tarsin::test
