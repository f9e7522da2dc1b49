#pragma once

#include "invoicing/invoice_restore_result.h"
#include "items/items_dao.h"
#include "money/payment_restore_result.h"
#include "shared/list_rows.h"
#include "shared/providers/live_value.h"
#include "shared/providers/provider.h"
#include "yearend/recycle_bin.h"

#include <QFuture>

#include <cstdint>
#include <vector>

namespace tarsin {

class AppDatabase;
class Connection;
class FyLockGuard;

// Lists, restores and purges soft-deleted records. A restore of a dated record passes the
// financial-year lock inside its own transaction; a purge that something still names is
// refused (false), never a raw foreign-key failure.
class RecycleBinService final
{
public:
    explicit RecycleBinService(AppDatabase &db);

    QFuture<std::vector<RecycleBinEntry>> listEntries() const;
    QFuture<bool> purge(RecycleBinType type, std::int64_t id) const;
    QFuture<bool> purgeEntry(const RecycleBinEntry &entry) const;
    // Payments and invoices first, so what only they named goes in the same pass; each
    // record is purged by itself.
    QFuture<int> purgeAll() const;

    // These fail with ClosedFinancialYearException when the record's date is in a closed year.
    QFuture<InvoiceRestoreResult> restoreInvoice(std::int64_t id,
                                                 bool alsoRestoreParty = false) const;
    QFuture<PaymentRestoreResult> restorePayment(std::int64_t id) const;
    QFuture<bool> restoreExpense(std::int64_t id) const;
    QFuture<ItemRestoreResult> restoreItem(std::int64_t id) const;
    QFuture<bool> restoreParty(std::int64_t id) const;
    QFuture<bool> restoreTemplate(std::int64_t id) const;

    // On the worker, in one transaction; false when refused or no longer in the bin.
    static bool purge(Connection &connection, RecycleBinType type, std::int64_t id);
    static int purgeAll(Connection &connection);

private:
    AppDatabase &m_db;
};

extern const Provider<RecycleBinService> recycleBinServiceProvider;
// The bin's entries, newest deletion first, following every change to the six tables.
extern const Provider<LiveValue<ListRows<RecycleBinEntry>>> recycleBinEntriesProvider;

} // namespace tarsin
