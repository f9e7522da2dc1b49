/*
 * Describes payments, the accounts they go through, their split over invoices, and expenses, as
 * column lists that are turned into tables at the end. Amounts are whole paise, so 12550 is 125.50
 * rupees and no rounding creeps into sums. Payments, account transactions and expenses each carry
 * an account_uuid, so the movement on an account is spread over all three, on top of its
 * opening_balance_paise. Allocations link a payment to an invoice by uuid. The lists are macros
 * and ignore the namespace, so their names must be unique among all headers included together.
 */
#pragma once

#include "records/table_definition.h"

namespace tarsin {

// Money received or paid, against one invoice or on account (both invoice columns null).
// A bounced cheque stays as a row but counts nowhere.
#define TARSIN_COLUMNS_PAYMENTS(X)                                                                 \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(OptInt, invoiceId, "invoice_id", nullptr, None, "REFERENCES invoices (id)")                  \
    X(OptText, invoiceUuid, "invoice_uuid", nullptr, None, nullptr)                                \
    X(OptInt, partyId, "party_id", nullptr, None, "REFERENCES parties (id)")                       \
    X(OptText, partyUuid, "party_uuid", nullptr, None, nullptr)                                    \
    X(Text, direction, "direction", "'in'", None, nullptr)                                         \
    X(Int, amountPaise, "amount_paise", nullptr, None, nullptr)                                    \
    X(Int, paymentDate, "payment_date", nullptr, None, nullptr)                                    \
    X(Text, method, "method", "'cash'", None, nullptr)                                             \
    X(OptText, reference, "reference", nullptr, None, nullptr)                                     \
    X(OptText, notes, "notes", nullptr, None, nullptr)                                             \
    X(OptText, accountUuid, "account_uuid", nullptr, None, nullptr)                                \
    X(OptText, chequeNumber, "cheque_number", nullptr, None, nullptr)                              \
    X(OptInt, chequeDate, "cheque_date", nullptr, None, nullptr)                                   \
    X(OptText, chequeStatus, "cheque_status", nullptr, None, nullptr)                              \
    X(OptText, chequeDepositAccountUuid, "cheque_deposit_account_uuid", nullptr, None, nullptr)    \
    X(OptInt, clearedAt, "cleared_at", nullptr, None, nullptr)

// Only the last four digits of an account number are kept, never the full number.
#define TARSIN_COLUMNS_MONEY_ACCOUNTS(X)                                                           \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(Text, kind, "kind", "'cash'", None, nullptr)                                                 \
    X(Text, displayName, "display_name", nullptr, None, nullptr)                                   \
    X(OptText, bankName, "bank_name", nullptr, None, nullptr)                                      \
    X(OptText, accountNumberLast4, "account_number_last4", nullptr, None, nullptr)                 \
    X(OptText, ifsc, "ifsc", nullptr, None, nullptr)                                               \
    X(OptText, upiId, "upi_id", nullptr, None, nullptr)                                            \
    X(Int, openingBalancePaise, "opening_balance_paise", "0", None, nullptr)                       \
    X(Bool, isDefault, "is_default", "0", None, nullptr)

// Adjustments and transfers; rows are only added, so a balance can always be recomputed.
#define TARSIN_COLUMNS_ACCOUNT_TRANSACTIONS(X)                                                     \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(Text, txnType, "txn_type", nullptr, None, nullptr)                                           \
    X(Text, accountUuid, "account_uuid", nullptr, None, nullptr)                                   \
    X(OptText, counterAccountUuid, "counter_account_uuid", nullptr, None, nullptr)                 \
    X(Int, amountPaise, "amount_paise", nullptr, None, nullptr)                                    \
    X(Int, txnDate, "txn_date", nullptr, None, nullptr)                                            \
    X(OptText, reason, "reason", nullptr, None, nullptr)

// Parts of an on-account payment that settle particular invoices.
#define TARSIN_COLUMNS_PAYMENT_ALLOCATIONS(X)                                                      \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(Text, paymentUuid, "payment_uuid", nullptr, None, nullptr)                                   \
    X(Text, invoiceUuid, "invoice_uuid", nullptr, None, nullptr)                                   \
    X(Int, amountPaise, "amount_paise", nullptr, None, nullptr)

// Expense and other-income categories share the table, told apart by kind.
#define TARSIN_COLUMNS_EXPENSE_CATEGORIES(X)                                                       \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(Text, kind, "kind", "'expense'", None, nullptr)                                              \
    X(Text, name, "name", nullptr, None, nullptr)

// The GST columns are null unless input tax credit is claimed.
#define TARSIN_COLUMNS_EXPENSES(X)                                                                 \
    TARSIN_COMMON_COLUMNS(X)                                                                       \
    X(Text, kind, "kind", "'expense'", None, nullptr)                                              \
    X(Int, categoryId, "category_id", nullptr, None, "REFERENCES expense_categories (id)")         \
    X(OptText, categoryUuid, "category_uuid", nullptr, None, nullptr)                              \
    X(Int, expenseDate, "expense_date", nullptr, None, nullptr)                                    \
    X(Int, amountPaise, "amount_paise", nullptr, None, nullptr)                                    \
    X(Bool, itcClaimed, "itc_claimed", "0", None, nullptr)                                         \
    X(OptInt, gstRateBps, "gst_rate_bps", nullptr, None, nullptr)                                  \
    X(OptInt, gstPaise, "gst_paise", nullptr, None, nullptr)                                       \
    X(OptText, vendorGstin, "vendor_gstin", nullptr, None, nullptr)                                \
    X(OptText, billNumber, "bill_number", nullptr, None, nullptr)                                  \
    X(Text, paymentMethod, "payment_method", "'cash'", None, nullptr)                              \
    X(OptText, accountUuid, "account_uuid", nullptr, None, nullptr)                                \
    X(OptText, notes, "notes", nullptr, None, nullptr)

// An amount has no default in payments, account transactions, allocations or expenses, so the
// writer has to supply it. An on-account payment of 50000 paise with allocations of 30000 and
// 15000 still has 5000 unallocated. In account transactions only account_uuid is required;
// counter_account_uuid may be null, as an adjustment has no second account to name. The cheque
// columns are nullable too, so other payment methods can leave them out. An expense must have a
// category_id, and rates are in basis points: a gst_rate_bps of 1800 is 18 percent.
TARSIN_DECLARE_TABLE(PaymentsTable, Payment, PaymentsCompanion, "payments", TARSIN_COLUMNS_PAYMENTS)
TARSIN_DECLARE_TABLE(MoneyAccountsTable, MoneyAccount, MoneyAccountsCompanion, "money_accounts",
                     TARSIN_COLUMNS_MONEY_ACCOUNTS)
TARSIN_DECLARE_TABLE(AccountTransactionsTable, AccountTransaction, AccountTransactionsCompanion,
                     "account_transactions", TARSIN_COLUMNS_ACCOUNT_TRANSACTIONS)
TARSIN_DECLARE_TABLE(PaymentAllocationsTable, PaymentAllocation, PaymentAllocationsCompanion,
                     "payment_allocations", TARSIN_COLUMNS_PAYMENT_ALLOCATIONS)
TARSIN_DECLARE_TABLE(ExpenseCategoriesTable, ExpenseCategory, ExpenseCategoriesCompanion,
                     "expense_categories", TARSIN_COLUMNS_EXPENSE_CATEGORIES)
TARSIN_DECLARE_TABLE(ExpensesTable, Expense, ExpensesCompanion, "expenses", TARSIN_COLUMNS_EXPENSES)

} // namespace tarsin
