#pragma once

#include "sync/sync_schema.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <tuple>
#include <utility>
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

// The uuid of the shop's Cash account on every device of the shop. Each book seeds a Cash
// account of its own; were each to travel under its own uuid, every device would end with one
// Cash account per device and the drawer's money split between them.
// How far ahead of the server's clock a version may be: one further ahead is refused, so that
// one device with a wrong clock cannot hold a row for ever.
inline constexpr std::int64_t kFutureVersionLimitMs = 24LL * 60 * 60 * 1000;
// The reason a received row dated in a closed year is set aside with; %1 is the year's label.
inline constexpr const char *kClosedYearReason =
    "Dated in the financial year %1, which this book has closed: it is kept aside until the "
    "year is reopened here or the row is corrected on the device that sent it.";
// The longest text a received row may carry in a column (a year's snapshot aside).
inline constexpr qsizetype kMaxReceivedText = 64 * 1024;
inline constexpr const char *kShopCashAccountUuid = "00000000-0000-4000-8000-00000000ca5e";
// The uuid of a seeded expense category on every device of the shop, from its name.
QString seededCategoryUuid(const QString &name);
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

// Which version of a row stays when a pulled one meets the local one. `pulledNewer` is the
// outcome of the version order (pulledIsNewer).
InvoiceMergeOutcome mergeInvoiceRow(const SqlRow &local, const SyncValues &pulled,
                                    bool pulledNewer);
DocumentMergeOutcome mergeDocumentRow(const SqlRow &local, const SyncValues &pulled,
                                      bool pulledNewer);
// Version order: (updated_at, then the writing device's id, in plain code-unit order).
bool isOlderVersion(std::int64_t aTime, const QString &aDevice, std::int64_t bTime,
                    const QString &bDevice);

// Whether a pulled version replaces the local row. A local change still waiting to be pushed
// is this device's version (its time, this device's id); any other local row is a version the
// server already holds, so the pulled one (the server's newest) replaces it unless the local
// time is later.
bool pulledIsNewer(std::int64_t localTime, bool localPending, const QString &ownDevice,
                   std::int64_t pulledTime, const QString &pulledDevice);

// Writes pulled rows into the local database by the per-table rules, on the database
// worker inside the caller's transaction. Identifiers come from the constant tables only.
class SyncLocalWriter final
{
public:
    explicit SyncLocalWriter(Connection &connection, QString ownDevice = {});

    // Why a received bill, payment or stock movement may not come in: it would write into a
    // financial year this book has closed (its date, or the date it replaces, inside it). A
    // row that would change nothing here passes.
    std::optional<QString> closedYearRefusal(const QString &localTable, const SyncValues &merged);
    // Whether the row counts as applied. A row the book cannot hold (an id that is not a uuid,
    // a text beyond any field's size, a value a column refuses) throws, to be set aside. `merged`
    // holds the local values plus reference ids and the pulled version's device
    // (kVersionDeviceColumn), which is never stored.
    bool writeRemoteRowLocally(const QString &localTable, const SyncValues &merged);

    // Local change capture. Triggers on the mirrored tables note every insert and update in
    // sync_local_changes (a sequence, the table, the uuid) unless a pull is writing; the push
    // reads the notes in order and forgets them once the sync file holds the rows.
    void ensureChangeTracking();
    // Gives the rows every book seeds the uuids they have on every device of the shop, with
    // every row that names them, before they travel: the Cash account (kShopCashAccountUuid;
    // payments, expenses and account movements) and the seeded expense categories not yet
    // edited (seededCategoryUuid; expenses). A seeded row never edited takes the oldest version
    // (time 0), so that a new device's seeded row never outweighs an edit made on another
    // device. Call it inside a transaction, after ensureChangeTracking, so that the changed
    // rows are noted for the push.
    void shareSeededRows();
    // Notes every row of every mirrored table, for a sync file that holds none of them yet.
    void noteAllRows();
    // The highest version this device has seen or written (sync_version_clock): every local
    // edit is stamped above it. Made from the book's rows when missing.
    void ensureVersionClock();
    // Raises it to a pulled version (one from further than a day ahead counts as that far),
    // and puts it back to the wall clock when a wrong clock had set it further.
    void raiseVersionClock(std::int64_t seen);
    // A payment or settlement that arrived live against a bill in the bin (taken offline on one
    // device while another deleted the bill) goes into the bin with it, as on one device: the
    // same mark as the bill, so that restoring the bill restores it. Call it after
    // resumeCapture, so that the change travels as this device's edit.
    void followBillsToTheBin();
    // Pauses the triggers for the rest of the caller's transaction (a pull writing).
    void pauseCapture();
    // Ends the pause and notes again the rows whose local version won a merge, so that the
    // push sends them again. Call it before the transaction commits.
    void resumeCapture();
    // Noted changes after `afterSeq`, oldest first, at most `limit`: (seq, table, uuid).
    std::vector<std::tuple<std::int64_t, QString, QString>> notedChanges(std::int64_t afterSeq,
                                                                         int limit);
    void forgetNotedChanges(std::int64_t upToSeq);
    // Rows whose change the backend refused for good: a local version that wins a merge is not
    // sent again on its own (only "Send again" does), or it would go round for ever.
    void setRefusedRows(std::shared_ptr<const std::set<QString>> uuids)
    {
        m_refused = std::move(uuids);
    }

    std::optional<std::int64_t> localIdForUuid(const QString &table, const QString &uuid);
    // The stock of the items and the payment status of the bills the written rows touched,
    // worked out once each after a batch of rows rather than once per row. Call it before the
    // batch's transaction commits.
    void finishDerivedValues();
    void recomputeItemStock(const QString &itemUuid);
    void linkOrphanPayments(const QString &invoiceUuid);
    void recomputeInvoicePaymentStatus(std::int64_t invoiceId, bool forced);
    // Settlements of one advance made offline on several devices can together take more than
    // the advance holds. Every device then keeps the same ones, the earliest (created_at, then
    // uuid) while they fit, and sets the others aside: they stay in the sync rows as sent, but
    // count for nothing in this book (deleted_at set to their own updated_at, listed in
    // sync_refused_allocations) until an earlier one goes and they fit again.
    // The settlements refused after the last batch, as (uuid, reason), and those back in.
    std::vector<std::pair<QString, QString>> takeRefusedSettlements()
    {
        return std::exchange(m_refusedSettlements, {});
    }
    std::vector<QString> takeSettlementsBack() { return std::exchange(m_settlementsBack, {}); }
    // Decides again, at the next finishDerivedValues, which settlements of these advances fit.
    void settleAdvancesAgain(const std::set<QString> &paymentUuids)
    {
        m_advancesToSettle.insert(paymentUuids.begin(), paymentUuids.end());
    }
    // The settlements set aside here: the push sends them as they were sent, live.
    std::set<QString> refusedSettlements();

    // Purged rows (removed for good after a soft delete) are noted by triggers, so that the
    // push removes their sync-side rows too and no later pull brings them back.
    void ensurePurgeTracking();
    void noteInvoiceStatusByUuid(const QString &invoiceUuid);
    // The noted purges as (local table, uuid), oldest first, with their note ids.
    std::vector<std::tuple<std::int64_t, QString, QString>> purgedRows();
    void forgetPurgedRows(std::int64_t upToId);

private:
    void checkReceivedRow(const SyncValues &merged);
    void shareCashAccount();
    void shareSeededCategories();
    bool isPending(const QString &table, const QString &uuid);
    // The pulled version replaced the local row: a change noted here is void.
    void dropPending(const QString &table, const QString &uuid);
    void noteAgain(const QString &table, const QString &uuid);
    bool applyLww(const QString &table, const SqlRow &local, const SyncValues &merged);
    void noteAllocationsOfPayment(const QString &paymentUuid);
    void settleAdvance(const QString &paymentUuid);
    void ensureRefusedSettlementsTable();
    bool applyTombstoneChange(const QString &table, const SqlRow &local, const SyncValues &merged);
    bool applyRemoteCompanyProfile(SyncValues merged);
    void updateLocalRow(const QString &table, const SyncValues &values, std::int64_t id);
    bool insertLocalRowIfAbsent(const QString &table, const SyncValues &values);
    void noteItemStock(const QString &itemUuid);
    void noteStockDelta(const QString &itemUuid, std::int64_t quantityMilli);
    void noteInvoiceStatus(std::int64_t invoiceId, bool forced);

    Connection &m_connection;
    QString m_ownDevice;
    std::map<QString, std::set<QString>> m_pending; // by table, loaded once per table
    std::vector<std::pair<QString, QString>> m_noteAgain;
    std::optional<std::set<QString>> m_closedYears; // labels, read at the first dated row
    std::set<QString> m_billsToFollow; // uuids of bills a pulled row deleted or was paid on
    std::int64_t m_seenVersion = 0;    // the highest pulled version since the last resume
    std::shared_ptr<const std::set<QString>> m_refused;
    std::set<QString> m_stockToRecompute;
    std::map<QString, std::int64_t> m_stockDeltas;    // item uuid, milli-units of new movements
    std::map<std::int64_t, bool> m_statusToRecompute; // invoice id, forced
    std::set<QString> m_advancesToSettle;             // payment uuids
    std::vector<std::pair<QString, QString>> m_refusedSettlements;
    std::vector<QString> m_settlementsBack;
    bool m_refusedTableReady = false;
    // The last insert's statement, by its table and columns.
    struct
    {
        QString table;
        std::vector<QString> columns;
        QString sql;
    } m_insert;
    std::map<std::pair<QString, QString>, std::int64_t> m_knownIds; // (table, uuid): id
};

} // namespace tarsin
