/*
 * Carries out the bin's listing, restoring and purging on the database. The asynchronous methods
 * hand a lambda to AppDatabase and return its future, and the lambda calls the DAO that owns the
 * record's table. Restores go through m_db.transaction, so the lock check and the restore share
 * one transaction; purges go through m_db.run, because the static purge opens a transaction for
 * each record itself.
 */
#include "yearend/recycle_bin_service.h"

#include "database/app_database.h"
#include "database/app_database_provider.h"
#include "database/database_error.h"
#include "database/live_list_provider.h"
#include "database/table_ops.h"
#include "invoicing/invoice_templates_dao.h"
#include "invoicing/invoices_dao.h"
#include "money/expenses_dao.h"
#include "money/payments_dao.h"
#include "parties/parties_dao.h"
#include "safety/fy_lock_guard.h"
#include "shared/providers/provider_container.h"

namespace tarsin {

// The service keeps a reference to the database it is given here, so the database has to outlive
// it.
const Provider<RecycleBinService> recycleBinServiceProvider(
    QStringLiteral("recycleBinServiceProvider"), [](ProviderContainer &c) {
        return std::make_unique<RecycleBinService>(c.read(appDatabaseProvider));
    });

const Provider<LiveValue<ListRows<RecycleBinEntry>>> recycleBinEntriesProvider =
    liveListProvider<RecycleBinEntry>(QStringLiteral("recycleBinEntriesProvider"),
                                      [](Connection &c) { return readRecycleBinEntries(c); });

namespace {

// The stored date of a record, deleted or not, for the lock; none when the row is gone.
std::optional<std::int64_t> storedDate(Connection &c, const char *sql, std::int64_t id)
{
    const auto row = c.queryOne(QString::fromLatin1(sql), {id});
    // The query must name its date column d. A NULL date gives none, just as a missing row does.
    return row ? row->optInt("d") : std::nullopt;
}

// A date in a closed year throws, which ends the transaction before the DAO is called. With no
// stored date nothing is checked, and the DAO's restore has to answer for the missing record.
void assertStoredDateOpen(Connection &c, const char *sql, std::int64_t id)
{
    if (const auto date = storedDate(c, sql, id))
        FyLockGuard::assertDateOpen(c, *date);
}

bool purgeOnce(Connection &c, RecycleBinType type, std::int64_t id)
{
    // There is no default case, so a compiler can warn when a new kind is not handled; a value
    // outside the enum falls through to false.
    switch (type) {
    case RecycleBinType::invoice:
        return InvoicesDao(c).purgeInvoiceInTransaction(id);
    case RecycleBinType::payment:
        return PaymentsDao(c).purgePayment(id);
    case RecycleBinType::party:
        return PartiesDao(c).purgePartyIfUnused(id);
    case RecycleBinType::item:
        return ItemsDao(c).purgeIfUnused(id);
    case RecycleBinType::expense:
        return ExpensesDao(c).purgeExpense(id);
    case RecycleBinType::template_:
        return InvoiceTemplatesDao(c).hardDeleteInTransaction(id);
    }
    return false;
}

} // namespace

RecycleBinService::RecycleBinService(AppDatabase &db)
    : m_db(db)
{
}

bool RecycleBinService::purge(Connection &connection, RecycleBinType type, std::int64_t id)
{
    // The try stands outside the transaction, so a foreign-key failure has already rolled it back
    // by the time it turns into false.
    try {
        // The look-up, the count of what still names the record and the delete are one
        // transaction, so a use added meanwhile is seen by the count.
        return connection.transaction([&] { return purgeOnce(connection, type, id); });
    } catch (const DatabaseError &error) {
        // A use the count does not know of still stops the delete; the record stays.
        if (error.isForeignKeyViolation())
            return false;
        throw;
    }
}

int RecycleBinService::purgeAll(Connection &connection)
{
    // Parties and items come last because other records name them. A deleted party named only by a
    // deleted invoice goes in one pass: the invoice is purged in the second round, so nothing
    // names the party in the fifth.
    static constexpr RecycleBinType order[] = {
        RecycleBinType::payment, RecycleBinType::invoice, RecycleBinType::template_,
        RecycleBinType::expense, RecycleBinType::party,   RecycleBinType::item,
    };
    int count = 0;
    for (RecycleBinType type : order) {
        // Each kind is read in full before its first delete, so purging does not disturb the
        // reading.
        for (const RecycleBinEntry &entry : readRecycleBinEntries(connection, type)) {
            // A refused record is left out of the count and the pass goes on; any other database
            // error ends the pass.
            if (purge(connection, entry.type, entry.id))
                ++count;
        }
    }
    return count;
}

QFuture<std::vector<RecycleBinEntry>> RecycleBinService::listEntries() const
{
    return m_db.run([](Connection &c) { return readRecycleBinEntries(c); });
}

QFuture<bool> RecycleBinService::purge(RecycleBinType type, std::int64_t id) const
{
    // Three arguments pick the static overload. The lambda captures values and not the service, so
    // it does not depend on the service still existing when it runs.
    return m_db.run([type, id](Connection &c) { return purge(c, type, id); });
}

QFuture<bool> RecycleBinService::purgeEntry(const RecycleBinEntry &entry) const
{
    return purge(entry.type, entry.id);
}

QFuture<int> RecycleBinService::purgeAll() const
{
    return m_db.run([](Connection &c) { return purgeAll(c); });
}

// The lock is checked inside the restoring transaction, so a close arriving in between cannot
// let a record reappear inside the closed year.
QFuture<InvoiceRestoreResult> RecycleBinService::restoreInvoice(std::int64_t id,
                                                                bool alsoRestoreParty) const
{
    return m_db.transaction([id, alsoRestoreParty](Connection &c) {
        assertStoredDateOpen(c, "SELECT invoice_date AS d FROM invoices WHERE id = ?", id);
        return InvoicesDao(c).restoreInvoiceInTransaction(id, alsoRestoreParty);
    });
}

QFuture<PaymentRestoreResult> RecycleBinService::restorePayment(std::int64_t id) const
{
    return m_db.transaction([id](Connection &c) {
        assertStoredDateOpen(c, "SELECT payment_date AS d FROM payments WHERE id = ?", id);
        return PaymentsDao(c).restorePayment(id);
    });
}

QFuture<bool> RecycleBinService::restoreExpense(std::int64_t id) const
{
    return m_db.transaction([id](Connection &c) {
        assertStoredDateOpen(c, "SELECT expense_date AS d FROM expenses WHERE id = ?", id);
        return ExpensesDao(c).restoreExpense(id);
    });
}

// This restore and the two below go straight to the DAO without a date check, as the year lock
// works on a record's date.
QFuture<ItemRestoreResult> RecycleBinService::restoreItem(std::int64_t id) const
{
    return m_db.transaction([id](Connection &c) { return ItemsDao(c).restore(id); });
}

QFuture<bool> RecycleBinService::restoreParty(std::int64_t id) const
{
    return m_db.transaction([id](Connection &c) { return PartiesDao(c).restoreParty(id); });
}

QFuture<bool> RecycleBinService::restoreTemplate(std::int64_t id) const
{
    return m_db.transaction(
        [id](Connection &c) { return InvoiceTemplatesDao(c).restoreTemplateInTransaction(id); });
}

} // namespace tarsin
