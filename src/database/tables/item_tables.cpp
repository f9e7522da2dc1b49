/*
 * Gives the item and stock tables declared in the header their definitions, one macro line per
 * table, by expanding the same column lists a second time.
 */
#include "database/tables/item_tables.h"

#include "records/record_ops.h"

namespace tarsin {

// The table, record and companion names and the column list must agree with the table's
// TARSIN_DECLARE_TABLE line; the SQL table name is given only there.
TARSIN_DEFINE_TABLE(ItemsTable, Item, ItemsCompanion, TARSIN_COLUMNS_ITEMS)
TARSIN_DEFINE_TABLE(ItemCategoriesTable, ItemCategory, ItemCategoriesCompanion,
                    TARSIN_COLUMNS_ITEM_CATEGORIES)
TARSIN_DEFINE_TABLE(ItemCustomFieldDefsTable, ItemCustomFieldDef, ItemCustomFieldDefsCompanion,
                    TARSIN_COLUMNS_ITEM_CUSTOM_FIELD_DEFS)
TARSIN_DEFINE_TABLE(ItemCustomFieldValuesTable, ItemCustomFieldValue,
                    ItemCustomFieldValuesCompanion, TARSIN_COLUMNS_ITEM_CUSTOM_FIELD_VALUES)
TARSIN_DEFINE_TABLE(ItemBatchesTable, ItemBatch, ItemBatchesCompanion, TARSIN_COLUMNS_ITEM_BATCHES)
TARSIN_DEFINE_TABLE(ItemSerialsTable, ItemSerial, ItemSerialsCompanion, TARSIN_COLUMNS_ITEM_SERIALS)
TARSIN_DEFINE_TABLE(GodownsTable, Godown, GodownsCompanion, TARSIN_COLUMNS_GODOWNS)
TARSIN_DEFINE_TABLE(StockMovementsTable, StockMovement, StockMovementsCompanion,
                    TARSIN_COLUMNS_STOCK_MOVEMENTS)

} // namespace tarsin
