#pragma once

#include "database/tables/document_tables.h"
#include "database/tables/invoice_tables.h"
#include "database/tables/item_tables.h"
#include "database/tables/money_tables.h"
#include "database/tables/numbering_tables.h"
#include "database/tables/party_tables.h"

#include <span>

namespace tarsin {

// Every table in registry order, the order in which a new database creates them.
std::span<const TableInfo *const> allTables();

} // namespace tarsin
