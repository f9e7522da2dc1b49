/*
 * Describes the item catalogue, its stock and its custom fields as column lists, from which the
 * macros at the end declare each table with its record and companion types. A list row gives the
 * field type, the C++ field name, the SQL column name, a default written as SQL text and, last, an
 * extra SQL clause. The Opt types mark columns that may be null; nullptr stands for no default or
 * no clause. Each list takes the macro to apply as its parameter X, so the declaration and the
 * definition expand the same rows in the same order and can't drift apart.
 */
#pragma once

#include "records/table_definition.h"

namespace tarsin {

// The catalogue. current_stock_milli is only ever moved by signed increments, in the same
// transaction as the stock movement it belongs to.
#define TARSIN_COLUMNS_ITEMS(X)                                                                    \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(Text, name, "name", nullptr, None, nullptr)                                                  \
    X(OptText, hsnCode, "hsn_code", nullptr, None, nullptr)                                        \
    X(Text, unit, "unit", "'pcs'", None, nullptr)                                                  \
    X(OptText, secondaryUnit, "secondary_unit", nullptr, None, nullptr)                            \
    X(Int, conversionFactorMilli, "conversion_factor_milli", "0", None, nullptr)                   \
    X(Int, taxRateBps, "tax_rate_bps", "0", None, nullptr)                                         \
    X(Int, cessRateBps, "cess_rate_bps", "0", None, nullptr)                                       \
    X(Bool, priceIsInclusive, "price_is_inclusive", "1", None, nullptr)                            \
    X(Int, salePricePaise, "sale_price_paise", "0", None, nullptr)                                 \
    X(Int, purchasePricePaise, "purchase_price_paise", "0", None, nullptr)                         \
    X(Int, openingStockMilli, "opening_stock_milli", "0", None, nullptr)                           \
    X(Int, currentStockMilli, "current_stock_milli", "0", None, nullptr)                           \
    X(Int, lowStockThresholdMilli, "low_stock_threshold_milli", "0", None, nullptr)                \
    X(Bool, isService, "is_service", "0", None, nullptr)                                           \
    X(OptText, categoryUuid, "category_uuid", nullptr, None, nullptr)                              \
    X(OptText, barcode, "barcode", nullptr, None, nullptr)                                         \
    X(OptInt, wholesalePricePaise, "wholesale_price_paise", nullptr, None, nullptr)                \
    X(OptInt, wholesaleMinQtyMilli, "wholesale_min_qty_milli", nullptr, None, nullptr)             \
    X(Bool, trackBatches, "track_batches", "0", None, nullptr)                                     \
    X(Bool, trackSerials, "track_serials", "0", None, nullptr)                                     \
    X(OptText, imagePath, "image_path", nullptr, None, nullptr)

// Items point here through category_uuid, a nullable text column with no REFERENCES clause, so an
// item may have no category and the column itself doesn't make the database check that the
// category exists. Code that removes a category has to allow for items that still name it. In all
// these lists the backslashes join the rows into one line before comments are stripped, so a //
// note placed inside a list would swallow the rows after it.
#define TARSIN_COLUMNS_ITEM_CATEGORIES(X)                                                          \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(Text, name, "name", nullptr, None, nullptr)

// The extra item fields the user defines; values are kept as text whatever the field type.
#define TARSIN_COLUMNS_ITEM_CUSTOM_FIELD_DEFS(X)                                                   \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(Text, name, "name", nullptr, None, nullptr)                                                  \
    X(Text, fieldType, "field_type", nullptr, None, nullptr)                                       \
    X(Bool, showOnInvoice, "show_on_invoice", "0", None, nullptr)                                  \
    X(Int, sortOrder, "sort_order", "0", None, nullptr)

// A value ties an item to a field definition. field_uuid must be filled but has no REFERENCES
// clause, while item_id is a foreign key that may be null, with a nullable item_uuid beside it, so
// a reader can't count on either item column alone. Batches and serials differ: there item_id is
// required. Because values are text, a number entered as 12 is held as the string 12, and code
// that sorts or adds such values must convert them first: compared as text, 9 comes after 12.
#define TARSIN_COLUMNS_ITEM_CUSTOM_FIELD_VALUES(X)                                                 \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(OptInt, itemId, "item_id", nullptr, None, "REFERENCES items (id)")                           \
    X(OptText, itemUuid, "item_uuid", nullptr, None, nullptr)                                      \
    X(Text, fieldUuid, "field_uuid", nullptr, None, nullptr)                                       \
    X(Text, value, "value", nullptr, None, nullptr)

// qty_milli is the sum of the movements that name the batch, kept by increments.
#define TARSIN_COLUMNS_ITEM_BATCHES(X)                                                             \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(Int, itemId, "item_id", nullptr, None, "REFERENCES items (id)")                              \
    X(OptText, itemUuid, "item_uuid", nullptr, None, nullptr)                                      \
    X(Text, batchNo, "batch_no", nullptr, None, nullptr)                                           \
    X(OptInt, mfgDateUtcMillis, "mfg_date_utc_millis", nullptr, None, nullptr)                     \
    X(OptInt, expDateUtcMillis, "exp_date_utc_millis", nullptr, None, nullptr)                     \
    X(OptInt, mrpPaise, "mrp_paise", nullptr, None, nullptr)                                       \
    X(Int, qtyMilli, "qty_milli", "0", None, nullptr)

// One row per physical unit; serials name invoices, not invoice lines.
#define TARSIN_COLUMNS_ITEM_SERIALS(X)                                                             \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(Int, itemId, "item_id", nullptr, None, "REFERENCES items (id)")                              \
    X(OptText, itemUuid, "item_uuid", nullptr, None, nullptr)                                      \
    X(Text, serialNo, "serial_no", nullptr, None, nullptr)                                         \
    X(Text, status, "status", "'in_stock'", None, nullptr)                                         \
    X(OptText, sourcePurchaseUuid, "source_purchase_uuid", nullptr, None, nullptr)                 \
    X(OptText, saleInvoiceUuid, "sale_invoice_uuid", nullptr, None, nullptr)

// Neither items nor batches have a godown column; only a stock movement names one, and its
// godown_uuid may be null. The stock of one godown therefore has to be summed from the journal:
// movements of 5000 and -2000 in base_quantity_milli leave 3000, which is 3 base units. Movements
// without a godown belong to no such sum, so the godown totals can come to less or more than the
// item's current stock. is_default starts at 0, so a new godown doesn't become the default unless
// the writer says so.
#define TARSIN_COLUMNS_GODOWNS(X)                                                                  \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(Text, name, "name", nullptr, None, nullptr)                                                  \
    X(Int, sortOrder, "sort_order", "0", None, nullptr)                                            \
    X(Bool, isDefault, "is_default", "0", None, nullptr)

// The stock journal: rows are only added, corrections are new rows of the opposite sign.
#define TARSIN_COLUMNS_STOCK_MOVEMENTS(X)                                                          \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(Text, itemUuid, "item_uuid", nullptr, None, nullptr)                                         \
    X(Int, baseQuantityMilli, "base_quantity_milli", nullptr, None, nullptr)                       \
    X(Text, movementType, "movement_type", nullptr, None, nullptr)                                 \
    X(OptText, sourceInvoiceUuid, "source_invoice_uuid", nullptr, None, nullptr)                   \
    X(OptText, reason, "reason", nullptr, None, nullptr)                                           \
    X(OptText, batchUuid, "batch_uuid", nullptr, None, nullptr)                                    \
    X(OptText, godownUuid, "godown_uuid", nullptr, None, nullptr)

// The list names are passed without parentheses, so the preprocessor leaves them alone until the
// table macro applies them to a macro of its own. The quoted name is the SQL table name, and it
// has to stay in step with the REFERENCES clauses: batches, serials and custom field values spell
// out items (id), so renaming that table means changing those strings too. The id they refer to
// isn't in the item list itself and has to come from TARSIN_COMMON_COLUMNS. Text defaults carry
// their own SQL quotes, as in 'in_stock', while numbers and flags are bare.
TARSIN_DECLARE_TABLE(ItemsTable, Item, ItemsCompanion, "items", TARSIN_COLUMNS_ITEMS)
TARSIN_DECLARE_TABLE(ItemCategoriesTable, ItemCategory, ItemCategoriesCompanion, "item_categories",
                     TARSIN_COLUMNS_ITEM_CATEGORIES)
TARSIN_DECLARE_TABLE(ItemCustomFieldDefsTable, ItemCustomFieldDef, ItemCustomFieldDefsCompanion,
                     "item_custom_field_defs", TARSIN_COLUMNS_ITEM_CUSTOM_FIELD_DEFS)
TARSIN_DECLARE_TABLE(ItemCustomFieldValuesTable, ItemCustomFieldValue,
                     ItemCustomFieldValuesCompanion, "item_custom_field_values",
                     TARSIN_COLUMNS_ITEM_CUSTOM_FIELD_VALUES)
TARSIN_DECLARE_TABLE(ItemBatchesTable, ItemBatch, ItemBatchesCompanion, "item_batches",
                     TARSIN_COLUMNS_ITEM_BATCHES)
TARSIN_DECLARE_TABLE(ItemSerialsTable, ItemSerial, ItemSerialsCompanion, "item_serials",
                     TARSIN_COLUMNS_ITEM_SERIALS)
TARSIN_DECLARE_TABLE(GodownsTable, Godown, GodownsCompanion, "godowns", TARSIN_COLUMNS_GODOWNS)
TARSIN_DECLARE_TABLE(StockMovementsTable, StockMovement, StockMovementsCompanion, "stock_movements",
                     TARSIN_COLUMNS_STOCK_MOVEMENTS)

} // namespace tarsin
