/*
 * Supplies the definitions for the payment, account and expense tables by expanding the column
 * lists of the header again.
 */
#include "database/tables/money_tables.h"

#include "records/record_ops.h"

namespace tarsin {

// Every table declared in the header has its line here. A new table needs both, with the same type
// names and the same list.
TARSIN_DEFINE_TABLE(PaymentsTable, Payment, PaymentsCompanion, TARSIN_COLUMNS_PAYMENTS)
TARSIN_DEFINE_TABLE(MoneyAccountsTable, MoneyAccount, MoneyAccountsCompanion,
                    TARSIN_COLUMNS_MONEY_ACCOUNTS)
TARSIN_DEFINE_TABLE(AccountTransactionsTable, AccountTransaction, AccountTransactionsCompanion,
                    TARSIN_COLUMNS_ACCOUNT_TRANSACTIONS)
TARSIN_DEFINE_TABLE(PaymentAllocationsTable, PaymentAllocation, PaymentAllocationsCompanion,
                    TARSIN_COLUMNS_PAYMENT_ALLOCATIONS)
TARSIN_DEFINE_TABLE(ExpenseCategoriesTable, ExpenseCategory, ExpenseCategoriesCompanion,
                    TARSIN_COLUMNS_EXPENSE_CATEGORIES)
TARSIN_DEFINE_TABLE(ExpensesTable, Expense, ExpensesCompanion, TARSIN_COLUMNS_EXPENSES)

} // namespace tarsin
