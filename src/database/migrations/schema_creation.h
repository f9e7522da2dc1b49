#pragma once

#include <QString>

#include <span>

namespace tarsin {

class Connection;

// One index of the schema; every index is made through createIndexIfColumnsExist so that
// the same groups serve a new file and the upgrade of an older one.
struct IndexDefinition
{
    const char *group;
    const char *name;
    const char *table;
    const char *columns; // comma-separated
    bool unique;
    bool liveRowsOnly;
};

std::span<const IndexDefinition> schemaIndexes();
QString createIndexSql(const IndexDefinition &index);

void createInvoiceIndexes(Connection &connection);
void createCoreUuidIndexes(Connection &connection);
void createStockMovementIndexes(Connection &connection);
void createInvoiceChargeIndexes(Connection &connection);
void createMoneyIndexes(Connection &connection);
void createItemCategoryIndexes(Connection &connection);
void createExpenseIndexes(Connection &connection);
void createItemCustomFieldIndexes(Connection &connection);
void createInvoiceTemplateIndexes(Connection &connection);
void createPartyGroupIndexes(Connection &connection);
void createPartyCustomFieldIndexes(Connection &connection);
void createItemBatchIndexes(Connection &connection);
void createItemSerialIndexes(Connection &connection);
void createGodownIndexes(Connection &connection);
void createDocumentIndexes(Connection &connection);
void createDocumentChargeIndexes(Connection &connection);
void ensurePaymentsInvoiceUuidIndex(Connection &connection);
void createFyClosureIndexes(Connection &connection);

void seedDefaultCashAccount(Connection &connection);
// The expense categories every new book starts with.
std::span<const char *const> seededExpenseCategoryNames();
void seedExpenseCategories(Connection &connection);

// The creation hook (stored version 0) and the statement run at every opening.
void onCreate(Connection &connection);
void beforeOpen(Connection &connection);

} // namespace tarsin
