#pragma once

#include "sync/sync_schema.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace tarsin {

class Connection;

// A reference worked out on the way down: the local id of the parent with that uuid.
struct MirrorReference
{
    const char *table;
    const char *uuidColumn;
    const char *idColumn;
    const char *parentTable;
    bool required;
};

std::span<const MirrorReference> mirrorReferences();
bool isTombstoneOnlyTable(const QString &localTable);

enum class InvoiceMergeOutcome {
    noop,
    applyVoidOrDerived,
    applyLwwDraft,
    applyRestore,
    rejectImmutable
};
enum class LineMergeOutcome { applyTombstone, noop, rejectImmutable };
enum class DocumentMergeOutcome { noop, applyTombstone, applyWholeRow, reject };

InvoiceMergeOutcome mergeInvoiceRow(const SqlRow &local, const SyncValues &pulled);
DocumentMergeOutcome mergeDocumentRow(const SqlRow &local, const SyncValues &pulled);
// Version order: (updated_at, uuid).
bool isOlderVersion(std::int64_t aTime, const QString &aUuid, std::int64_t bTime,
                    const QString &bUuid);

// Writes pulled rows into the local database by the per-table rules, on the database
// worker inside the caller's transaction. Identifiers come from the constant tables only.
class SyncLocalWriter final
{
public:
    explicit SyncLocalWriter(Connection &connection);

    // Whether the row counts as applied. `merged` holds the local values plus reference ids.
    bool writeRemoteRowLocally(const QString &localTable, const SyncValues &merged);

    std::optional<std::int64_t> localIdForUuid(const QString &table, const QString &uuid);
    // The stock of the items and the payment status of the bills the written rows touched,
    // worked out once each after a batch of rows rather than once per row. Call it before the
    // batch's transaction commits.
    void finishDerivedValues();
    void recomputeItemStock(const QString &itemUuid);
    void linkOrphanPayments(const QString &invoiceUuid);
    void recomputeInvoicePaymentStatus(std::int64_t invoiceId, bool forced);
    bool hasUnclearedCheque(std::int64_t invoiceId);

    // Purged rows (removed for good after a soft delete) are noted by triggers, so that the
    // push removes their sync-side rows too and no later pull brings them back.
    void ensurePurgeTracking();
    // The noted purges as (local table, uuid), oldest first, with their note ids.
    std::vector<std::tuple<std::int64_t, QString, QString>> purgedRows();
    void forgetPurgedRows(std::int64_t upToId);

private:
    bool applyTombstoneChange(const QString &table, const SqlRow &local, const SyncValues &merged);
    bool applyRemoteCompanyProfile(SyncValues merged);
    void updateLocalRow(const QString &table, const SyncValues &values, std::int64_t id);
    bool insertLocalRowIfAbsent(const QString &table, const SyncValues &values);
    void noteItemStock(const QString &itemUuid);
    void noteStockDelta(const QString &itemUuid, std::int64_t quantityMilli);
    void noteInvoiceStatus(std::int64_t invoiceId, bool forced);

    Connection &m_connection;
    std::set<QString> m_stockToRecompute;
    std::map<QString, std::int64_t> m_stockDeltas;    // item uuid, milli-units of new movements
    std::map<std::int64_t, bool> m_statusToRecompute; // invoice id, forced
};

} // namespace tarsin
