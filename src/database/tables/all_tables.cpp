/*
 * Gathers the table descriptors into one static array and hands out a span over it.
 * columnsReferringTo walks this list, so a table left out of it would not be searched for
 * references before a purge.
 */
#include "database/tables/all_tables.h"

#include <array>

namespace tarsin {

std::span<const TableInfo *const> allTables()
{
    // Being static, the array outlives the call, as the span needs. Its size is written by hand:
    // raise 31 with each added table, since an extra entry does not compile and a missing one
    // leaves a null pointer at the end.
    static const std::array<const TableInfo *, 31> tables{
        &CompanyProfileTable::info(),
        &PartiesTable::info(),
        &ItemsTable::info(),
        &InvoicesTable::info(),
        &InvoiceLinesTable::info(),
        &InvoiceChargesTable::info(),
        &PaymentsTable::info(),
        &DocumentCountersTable::info(),
        &DeviceSeriesCountersTable::info(),
        &StockMovementsTable::info(),
        &MoneyAccountsTable::info(),
        &AccountTransactionsTable::info(),
        &PaymentAllocationsTable::info(),
        &ItemCategoriesTable::info(),
        &ItemBatchesTable::info(),
        &ItemSerialsTable::info(),
        &ExpenseCategoriesTable::info(),
        &ExpensesTable::info(),
        &ItemCustomFieldDefsTable::info(),
        &ItemCustomFieldValuesTable::info(),
        &InvoiceTemplatesTable::info(),
        &InvoiceTemplateLinesTable::info(),
        &PartyGroupsTable::info(),
        &PartyCustomFieldDefsTable::info(),
        &PartyCustomFieldValuesTable::info(),
        &GodownsTable::info(),
        &DocumentsTable::info(),
        &DocumentLinesTable::info(),
        &DocumentLinksTable::info(),
        &DocumentChargesTable::info(),
        &FyClosuresTable::info(),
    };
    return tables;
}

} // namespace tarsin
