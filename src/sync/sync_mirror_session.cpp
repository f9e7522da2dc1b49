#include "sync/sync_mirror_session.h"

#include "database/app_database.h"
#include "database/migrations/kept_balances.h"
#include "database/migrations/perf_indexes.h"
#include "shared/app_log.h"
#include "sync/sync_database.h"
#include "sync/sync_local_writer.h"
#include "sync/sync_upload_connector.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QPointer>
#include <QScopeGuard>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <span>

namespace tarsin {

namespace {

std::int64_t intOfSyncMirrorSession(const SqlValue *v)
{
    if (v == nullptr)
        return 0;
    if (const auto *n = std::get_if<std::int64_t>(v))
        return *n;
    if (const auto *s = std::get_if<QString>(v))
        return s->toLongLong();
    return 0;
}

QString textOfSyncMirrorSession(const SqlValue *v)
{
    if (v == nullptr)
        return {};
    if (const auto *s = std::get_if<QString>(v))
        return *s;
    if (const auto *n = std::get_if<std::int64_t>(v))
        return QString::number(*n);
    return {};
}

bool sameValueSyncMirrorSession(const SqlValue &a, const SqlValue &b)
{
    if (a == b)
        return true;
    if (isNull(a) || isNull(b))
        return false;
    return textOfSyncMirrorSession(&a) == textOfSyncMirrorSession(&b);
}

// What one pull pass did on the worker.
struct PullResult
{
    std::vector<SyncValues> deferred;
    std::vector<QString> settled;                     // uuids of deferred rows no longer deferred
    std::vector<std::pair<QString, QString>> refused; // uuid, why: set aside
    std::vector<QString> cleared;                     // uuids once set aside that came in now
    // Settlements of an advance beyond what it holds (uuid, why), and those that fit again.
    std::vector<std::pair<QString, QString>> refusedSettlements;
    std::vector<QString> settlementsBack;
};

// A NULL where the book's column may not hold one keeps the local value (a new row: the
// default); every other NULL travels, so that a value cleared on one device is cleared on all.
SyncValues withoutNulls(const SyncValues &values, const std::set<QString> &notNull)
{
    SyncValues out;
    for (const auto &[key, value] : values) {
        if (!isNull(value) || !notNull.contains(key))
            out.emplace_back(key, value);
    }
    return out;
}

std::set<QString> notNullColumns(Connection &connection, const QString &table)
{
    std::set<QString> columns;
    // The table name comes from the constant list of mirrored tables.
    for (const SqlRow &column :
         connection.query(QStringLiteral("SELECT name, \"notnull\" AS required FROM "
                                         "pragma_table_info(?)"),
                          {table})) {
        if (column.intValue("required") != 0)
            columns.insert(column.text("name"));
    }
    return columns;
}

using ReceivedAside = std::map<QString, std::set<QString>>;

PullResult applyOnWorker(Connection &connection, const QString &table,
                         std::span<const SyncValues> rows, const QSet<QString> &waiting,
                         const QString &ownDevice, std::shared_ptr<const std::set<QString>> refused,
                         std::shared_ptr<const ReceivedAside> receivedAside, bool bulk)
{
    // A bulk pull's slices are not flushed to the disk one by one: a power cut can lose only
    // the last of them, whose notes the sync file still holds (they are forgotten after the
    // pull's last write, which flushes the log with every slice before it), and every other
    // write of the book is flushed as always.
    std::optional<SqlValue> synchronous;
    if (bulk) {
        synchronous = connection.queryValue(QStringLiteral("PRAGMA synchronous"));
        connection.execute(QStringLiteral("PRAGMA synchronous = NORMAL"));
    }
    const auto restoreSynchronous = qScopeGuard([&] {
        if (synchronous)
            connection.execute(QStringLiteral("PRAGMA synchronous = ") +
                               QString::number(std::get<std::int64_t>(*synchronous)));
    });
    PullResult result;
    static const std::set<QString> kNone;
    const auto asideOf = [&](const QString &syncTable) -> const std::set<QString> & {
        if (!receivedAside)
            return kNone;
        auto it = receivedAside->find(syncTable);
        return it == receivedAside->end() ? kNone : it->second;
    };
    const std::set<QString> &asideHere = asideOf(remoteTableName(table));
    const std::set<QString> &asideBills = asideOf(QStringLiteral("invoices"));
    SyncLocalWriter writer(connection, ownDevice);
    writer.setRefusedRows(std::move(refused));
    connection.transaction([&] {
        writer.pauseCapture();
        // Usually none: then no row needs looking up there.
        const bool anyPurged =
            connection.queryOne(QStringLiteral("SELECT 1 FROM sync_purged_rows LIMIT 1"))
                .has_value();
        const std::set<QString> notNull = notNullColumns(connection, table);
        for (const SyncValues &row : rows) {
            const QString uuid = textOfSyncMirrorSession(findValue(row, "uuid"));
            try {
                SyncValues merged = withoutNulls(row, notNull);
                bool deferred = false;
                for (const MirrorReference &reference : mirrorReferences()) {
                    if (table != QLatin1String(reference.table))
                        continue;
                    const QString parentUuid =
                        textOfSyncMirrorSession(findValue(row, reference.uuidColumn));
                    const QString idColumn = QString::fromLatin1(reference.idColumn);
                    if (parentUuid.isEmpty()) {
                        setValue(merged, idColumn, std::monostate{});
                        continue;
                    }
                    const auto id = writer.localIdForUuid(
                        QString::fromLatin1(reference.parentTable), parentUuid);
                    if (!id && reference.required) {
                        deferred = true;
                        break;
                    }
                    setValue(merged, idColumn, id ? SqlValue(*id) : SqlValue());
                }
                // Purged here and not yet removed on the sync side: it must not come back.
                const bool purged =
                    anyPurged &&
                    connection
                        .queryOne(QStringLiteral("SELECT 1 FROM sync_purged_rows WHERE uuid = ?"),
                                  {uuid})
                        .has_value();
                if (purged) {
                    if (waiting.contains(uuid))
                        result.settled.push_back(uuid);
                } else if (deferred) {
                    result.deferred.push_back(row);
                } else {
                    std::optional<QString> refusal = writer.closedYearRefusal(table, merged);
                    const QString bill =
                        textOfSyncMirrorSession(findValue(merged, "source_invoice_uuid"));
                    if (!refusal && table == QLatin1String("stock_movements") && !bill.isEmpty() &&
                        asideBills.contains(bill))
                        refusal = QStringLiteral("Its bill %1 is set aside here.").arg(bill);
                    if (refusal)
                        throw std::runtime_error(refusal->toStdString());
                    writer.writeRemoteRowLocally(table, merged);
                    if (!uuid.isEmpty() && waiting.contains(uuid))
                        result.settled.push_back(uuid);
                    if (asideHere.contains(uuid))
                        result.cleared.push_back(uuid);
                }
            } catch (const std::exception &error) {
                // One row the book cannot take is set aside; the others still come in.
                result.refused.emplace_back(uuid, QString::fromUtf8(error.what()));
                if (waiting.contains(uuid))
                    result.settled.push_back(uuid);
            }
        }
        writer.finishDerivedValues();
        writer.resumeCapture();
        // Captured as this device's own edits: they travel like a delete made here.
        writer.followBillsToTheBin();
        result.refusedSettlements = writer.takeRefusedSettlements();
        result.settlementsBack = writer.takeSettlementsBack();
    });
    return result;
}

// Whether two versions of a sync row say the same; a bill's paid amount and status are worked
// out on each device and only whether it is a draft counts.
bool sameContent(const QString &syncTable, const SyncValues &row, const SqlRow &existing)
{
    const bool isInvoice = syncTable == QLatin1String("invoices");
    for (const auto &[key, value] : row) {
        if (key == QLatin1String("id") || key == QLatin1String(kVersionDeviceColumn))
            continue;
        if (isInvoice && key == QLatin1String("paid_paise"))
            continue;
        if (isInvoice && key == QLatin1String("status")) {
            const bool draft = textOfSyncMirrorSession(&value) == QLatin1String("draft");
            if (draft != (existing.text("status") == QLatin1String("draft")))
                return false;
            continue;
        }
        if (!sameValueSyncMirrorSession(value, existing.value(key)))
            return false;
    }
    return true;
}

enum class PushOutcome { wrote, same, older };

// Writes this device's version of the row when the sync file lacks it, or holds an older
// version that says something else. A newer version there (`older`: the local one is older)
// is the pull's to bring into the book.
PushOutcome writeRemoteRow(SyncDatabase &remote, const QString &syncTable, SyncValues row,
                           const QString &ownDevice)
{
    setValue(row, QString::fromLatin1(kVersionDeviceColumn), ownDevice);
    const QString id = textOfSyncMirrorSession(findValue(row, "id"));
    const auto existing = remote.queryOne(
        QStringLiteral("SELECT * FROM ") + syncTable + QStringLiteral(" WHERE id = ?"), {id});
    if (!existing) {
        QStringList columns;
        QStringList marks;
        SqlArgs args;
        for (const auto &[key, value] : row) {
            columns << key;
            marks << QStringLiteral("?");
            args.push_back(value);
        }
        remote.execute(QStringLiteral("INSERT INTO ") + syncTable + QStringLiteral(" (") +
                           columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                           marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                       args);
        return PushOutcome::wrote;
    }
    if (isOlderVersion(intOfSyncMirrorSession(findValue(row, "updated_at_ms")), ownDevice,
                       intOfSyncMirrorSession(existing->find("updated_at_ms")),
                       textOfSyncMirrorSession(existing->find(kVersionDeviceColumn))))
        return PushOutcome::older;
    if (sameContent(syncTable, row, *existing))
        return PushOutcome::same;
    QStringList sets;
    SqlArgs args;
    for (const auto &[key, value] : row) {
        if (key == QLatin1String("id"))
            continue;
        sets << key + QStringLiteral(" = ?");
        args.push_back(value);
    }
    args.push_back(id);
    remote.execute(QStringLiteral("UPDATE ") + syncTable + QStringLiteral(" SET ") +
                       sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE id = ?"),
                   args);
    return PushOutcome::wrote;
}

// The rows the core changes are noted by triggers on its data tables; the mirror's own
// writes are forgotten again in the same transaction.
// Makes (on) or drops (off) the triggers that note the rows the core writes.
void notePulledRows(SyncDatabase &remote, bool on)
{
    for (const QString &local : mirroredTables()) {
        // Only names from the constant list reach the statements.
        const QString syncTable = remoteTableName(local);
        const QString data = QStringLiteral("ps_data__") + syncTable;
        if (!remote.queryOne(
                QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
                {data}))
            continue;
        for (const char *event : {"INSERT", "UPDATE", "DELETE"}) {
            const QString name = QStringLiteral("sync_pulled_") + syncTable + QLatin1Char('_') +
                                 QString::fromLatin1(event).toLower();
            if (!on) {
                remote.execute(QStringLiteral("DROP TRIGGER IF EXISTS ") + name);
                continue;
            }
            const QString row = QLatin1String(event) == QLatin1String("DELETE")
                                    ? QStringLiteral("OLD")
                                    : QStringLiteral("NEW");
            remote.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS ") + name +
                           QStringLiteral(" AFTER ") + QString::fromLatin1(event) +
                           QStringLiteral(" ON ") + data +
                           QStringLiteral(" BEGIN INSERT INTO sync_pulled_changes (table_name, "
                                          "id) VALUES ('") +
                           syncTable + QStringLiteral("', ") + row + QStringLiteral(".id); END"));
        }
    }
}

// Whether the core's data tables hold no row yet: a first download is to come.
bool holdsNoSyncRows(SyncDatabase &remote)
{
    for (const QString &local : mirroredTables()) {
        const QString data = QStringLiteral("ps_data__") + remoteTableName(local);
        if (remote.queryOne(
                QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
                {data}) &&
            remote.queryOne(QStringLiteral("SELECT 1 FROM ") + data + QStringLiteral(" LIMIT 1")))
            return false;
    }
    return true;
}

// The rows the core changes are noted by triggers on its data tables; the mirror's own
// writes are forgotten again in the same transaction. A sync file that holds no row yet
// notes none ("unnoted"): its first download, the whole shop, would note every row one by
// one, and the first pull after it reads every row instead. True when that is so.
bool ensurePullTracking(SyncDatabase &remote)
{
    ensurePulledChangesTable(remote);
    // A pull reads the notes table by table.
    remote.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS sync_pulled_changes_by_table ON "
                                  "sync_pulled_changes (table_name, seq)"));
    remote.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS sync_mirror_state (key TEXT PRIMARY KEY, value TEXT)"));
    const bool unnoted = holdsNoSyncRows(remote);
    remote.transaction([&] {
        notePulledRows(remote, !unnoted);
        if (unnoted)
            remote.execute(QStringLiteral(
                "INSERT OR REPLACE INTO sync_mirror_state (key, value) VALUES ('unnoted', '1')"));
        else
            remote.execute(QStringLiteral("DELETE FROM sync_mirror_state WHERE key = 'unnoted'"));
    });
    return unnoted;
}

// Ends the unnoted spell before a full pull: every row the core writes from here on is noted,
// and the full pull reads every row written before. The rows the sync file holds.
std::int64_t startNotingPulledRows(SyncDatabase &remote)
{
    std::int64_t rows = 0;
    remote.transaction([&] {
        notePulledRows(remote, true);
        remote.execute(QStringLiteral("DELETE FROM sync_mirror_state WHERE key = 'unnoted'"));
        for (const QString &local : mirroredTables()) {
            const QString data = QStringLiteral("ps_data__") + remoteTableName(local);
            if (remote.queryOne(
                    QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
                    {data}))
                rows += std::get<std::int64_t>(
                    remote.queryOne(QStringLiteral("SELECT count(*) AS n FROM ") + data)
                        ->value("n"));
        }
    });
    return rows;
}

std::int64_t lastPulledSeq(SyncDatabase &remote);

// Forgets the notes up to `upToSeq`. When that is all of them (a first pull's hundreds of
// thousands), without a condition: SQLite then frees the table's pages whole instead of
// taking each note out of the table and its index.
void forgetPulledChanges(SyncDatabase &remote, std::int64_t upToSeq)
{
    remote.transaction([&] {
        if (lastPulledSeq(remote) <= upToSeq)
            remote.execute(QStringLiteral("DELETE FROM sync_pulled_changes"));
        else
            remote.execute(QStringLiteral("DELETE FROM sync_pulled_changes WHERE seq <= ?"),
                           {upToSeq});
    });
}

std::int64_t lastPulledSeq(SyncDatabase &remote)
{
    return std::get<std::int64_t>(
        remote
            .queryOne(QStringLiteral("SELECT COALESCE(MAX(seq), 0) AS s FROM sync_pulled_changes"))
            ->value("s"));
}

// Rows handed from one worker to the other are written in slices of this many, or of the
// larger number in a bulk pull (fewer commits; the book's other work waits a little longer).
constexpr std::size_t kApplySlice = 5000;
constexpr std::size_t kBulkApplySlice = 20000;
// A pull of at least this many noted rows is a bulk pull (see startBulkPull).
constexpr std::int64_t kBulkPullRows = 50000;
// The book's page cache during a bulk pull, in KiB.
constexpr int kBulkCacheKib = 256 * 1024;

// Drops a big batch of rows on the book's worker: freeing hundreds of thousands of values
// would hold up the UI thread for a good part of a second.
template <class T> void releaseOnWorker(AppDatabase &local, T value)
{
    if (!value)
        return;
    local.run([held = std::move(value)](Connection &) mutable { held = {}; });
}

// One batch of noted local changes: the rows (by local table, in the walk's order) and the
// last note it covers.
struct PushBatch
{
    std::int64_t lastSeq = 0;
    std::vector<std::pair<QString, std::vector<SqlRow>>> rows;
    std::set<QString> refusedSettlements; // set aside here, sent live as they were
};

constexpr int kPushBatch = 5000;

PushBatch readNotedRows(Connection &c, std::int64_t afterSeq)
{
    PushBatch batch;
    SyncLocalWriter writer(c);
    std::map<QString, std::vector<QString>> byTable;
    std::set<std::pair<QString, QString>> seen;
    for (const auto &[seq, table, uuid] : writer.notedChanges(afterSeq, kPushBatch)) {
        batch.lastSeq = seq;
        if (seen.insert({table, uuid}).second)
            byTable[table].push_back(uuid);
    }
    for (const QString &table : mirroredTables()) {
        auto it = byTable.find(table);
        if (it == byTable.end())
            continue;
        // The table name comes from the constant list, never from the note.
        const QString one =
            QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE uuid = ?");
        std::vector<SqlRow> rows;
        rows.reserve(it->second.size());
        for (const QString &uuid : it->second) {
            if (auto row = c.queryOne(one, {uuid}))
                rows.push_back(std::move(*row));
        }
        if (table == QLatin1String("payment_allocations"))
            batch.refusedSettlements = writer.refusedSettlements();
        batch.rows.emplace_back(table, std::move(rows));
    }
    return batch;
}

// Rows the core changed since the last pull, by local table in the walk's order; malformed
// ones apart with their reason.
struct PulledBatch
{
    std::int64_t lastSeq = 0;
    bool more = false; // notes of the same table are left after lastSeq
    std::shared_ptr<const std::set<QString>> refused; // uuids of set-aside uploads
    std::shared_ptr<const ReceivedAside> receivedAside;
    std::vector<std::pair<QString, std::shared_ptr<std::vector<SyncValues>>>> rows;
    std::vector<std::tuple<QString, QString, QString>> malformed; // sync table, id, why
};

constexpr int kPullBatch = 20000;

QString dataTableOf(const QString &syncTable)
{
    return QStringLiteral("ps_data__") + syncTable;
}

std::shared_ptr<const std::set<QString>> refusedRows(SyncDatabase &remote)
{
    ensureSetAsideTable(remote);
    auto uuids = std::make_shared<std::set<QString>>();
    for (const SqlRow &row : remote.query(
             QStringLiteral("SELECT DISTINCT row_id FROM sync_set_aside WHERE op <> 'receive'")))
        uuids->insert(row.text("row_id"));
    return uuids;
}

std::shared_ptr<const ReceivedAside> receivedAsideRows(SyncDatabase &remote)
{
    auto rows = std::make_shared<ReceivedAside>();
    // Settlements beyond their advance are decided again at every pull on their own.
    for (const SqlRow &row : remote.query(
             QStringLiteral("SELECT table_name, row_id FROM sync_set_aside WHERE op = 'receive' "
                            "AND table_name <> 'payment_allocations'")))
        (*rows)[row.text("table_name")].insert(row.text("row_id"));
    return rows;
}

// The rows of a sync table that `where` picks, read from the core's data table with each row's
// JSON parsed once (its view would take the JSON apart once per column), oldest version first;
// the malformed ones apart.
// Gives the last rowid read.
std::int64_t readDataRows(SyncDatabase &remote, const QString &syncTable, const QString &where,
                          const SqlArgs &args, PulledBatch &batch)
{
    std::int64_t lastRowid = 0;
    auto rows = std::make_shared<std::vector<SyncValues>>();
    RemoteRowsToLocal convert(syncTable);
    QString why;
    remote.eachRow(QStringLiteral("SELECT rowid, id, data FROM ") + dataTableOf(syncTable) + where,
                   args, [&](const SyncDatabase::RowBytes &row) {
                       lastRowid = std::max(lastRowid, row.integer(0));
                       const std::string_view idBytes = row.text(1);
                       const QString id =
                           QString::fromUtf8(idBytes.data(), qsizetype(idBytes.size()));
                       std::string_view data = row.text(2);
                       // Bytes that are not UTF-8 are read as every other text is, made valid
                       // first.
                       QByteArray valid;
                       if (!QByteArrayView(data.data(), qsizetype(data.size())).isValidUtf8()) {
                           valid = QString::fromUtf8(data.data(), qsizetype(data.size())).toUtf8();
                           data = std::string_view(valid.constData(), std::size_t(valid.size()));
                       }
                       if (auto values = convert.convertData(id, data, &why))
                           rows->push_back(std::move(*values));
                       else
                           batch.malformed.emplace_back(syncTable, id, why);
                   });
    const auto versionOf = [](const SyncValues &values) {
        const SqlValue *time = findValue(values, "updated_at");
        const auto *n = time ? std::get_if<std::int64_t>(time) : nullptr;
        return n ? *n : std::numeric_limits<std::int64_t>::min();
    };
    std::stable_sort(rows->begin(), rows->end(), [&](const SyncValues &a, const SyncValues &b) {
        return versionOf(a) < versionOf(b);
    });
    batch.rows.emplace_back(localTableName(syncTable), std::move(rows));
    return lastRowid;
}

// The rows of the sync table after `afterRowid` in the core's data table, at most kPullBatch,
// the malformed ones apart; lastSeq is the last rowid read (0 when none was left).
std::shared_ptr<PulledBatch> readTableRows(SyncDatabase &remote, const QString &syncTable,
                                           std::int64_t afterRowid)
{
    auto batch = std::make_shared<PulledBatch>();
    batch->refused = refusedRows(remote);
    batch->receivedAside = receivedAsideRows(remote);
    batch->lastSeq =
        readDataRows(remote, syncTable, QStringLiteral(" WHERE rowid > ? ORDER BY rowid LIMIT ?"),
                     {afterRowid, std::int64_t(kPullBatch)}, *batch);
    batch->more =
        batch->rows.front().second->size() + batch->malformed.size() >= std::size_t(kPullBatch);
    return batch;
}

// The noted rows of one table after `afterSeq` up to `upToSeq`, at most kPullBatch notes: a
// pull takes the tables in the walk's order, so a parent is in the book before its children
// however the service ordered them (lines before their bills would wait in memory, and be
// tried again after every batch).
PulledBatch readPulledRows(SyncDatabase &remote, const QString &table, std::int64_t afterSeq,
                           std::int64_t upToSeq)
{
    PulledBatch batch;
    batch.refused = refusedRows(remote);
    batch.receivedAside = receivedAsideRows(remote);
    const QString syncTable = remoteTableName(table);
    const auto nth = remote.queryOne(
        QStringLiteral("SELECT seq FROM sync_pulled_changes WHERE table_name = ? AND seq > ? AND "
                       "seq <= ? ORDER BY seq LIMIT 1 OFFSET ?"),
        {syncTable, afterSeq, upToSeq, std::int64_t(kPullBatch - 1)});
    if (nth) {
        batch.lastSeq = nth->intValue("seq");
        batch.more =
            remote
                .queryOne(QStringLiteral("SELECT 1 FROM sync_pulled_changes WHERE "
                                         "table_name = ? AND seq > ? AND seq <= ? LIMIT 1"),
                          {syncTable, batch.lastSeq, upToSeq})
                .has_value();
    } else {
        const auto last = remote.queryOne(
            QStringLiteral("SELECT max(seq) AS upto FROM sync_pulled_changes WHERE table_name = ? "
                           "AND seq > ? AND seq <= ?"),
            {syncTable, afterSeq, upToSeq});
        if (!last || isNull(last->value("upto")))
            return batch;
        batch.lastSeq = last->intValue("upto");
    }
    // One statement for the noted rows, not two per row: an initial download notes every row
    // of the shop.
    readDataRows(remote, syncTable,
                 QStringLiteral(" WHERE id IN (SELECT id FROM sync_pulled_changes WHERE "
                                "table_name = ? AND seq > ? AND seq <= ?)"),
                 {syncTable, afterSeq, batch.lastSeq}, batch);
    return batch;
}

void logMalformed(const QString &syncTable, const QString &id, const QString &why)
{
    appLog(QStringLiteral("sync mirror: set aside a received row ") + syncTable + QLatin1Char('/') +
           id + QStringLiteral(" — ") + why);
}

// A batch's malformed rows, each logged, as the rows to set aside (id, why).
std::vector<std::pair<QString, QString>> loggedMalformedRows(const PulledBatch &batch)
{
    std::vector<std::pair<QString, QString>> rows;
    for (const auto &[syncTable, id, why] : batch.malformed) {
        logMalformed(syncTable, id, why);
        rows.emplace_back(id, why);
    }
    return rows;
}

} // namespace

SyncMirrorSession::SyncMirrorSession(AppDatabase &local, SyncDatabase &remote, QString orgId,
                                     QString series, QString deviceId, QObject *parent)
    : QObject(parent)
    , m_local(local)
    , m_remote(remote)
    , m_orgId(std::move(orgId))
    , m_series(std::move(series))
    , m_deviceId(std::move(deviceId))
    , m_bulkPullRows(kBulkPullRows)
{
}

SyncMirrorSession::~SyncMirrorSession()
{
    stopMirrorSession();
}

void SyncMirrorSession::reportError(const QString &where, const std::exception &error)
{
    appLog(QStringLiteral("sync mirror"), QString::fromUtf8(error.what()), where);
}

QCoro::Task<bool> SyncMirrorSession::startMirrorSession()
{
    if (m_running)
        co_return true;
    // The owner may delete the session at any await (a stop): nothing touches it after that.
    QPointer<SyncMirrorSession> self(this);
    m_running = true;
    m_busy = true;
    try {
        auto tracking = m_local.run([](Connection &c) {
            c.transaction([&] {
                SyncLocalWriter writer(c);
                writer.ensureChangeTracking();
                writer.shareSeededRows();
                // A session stopped in a bulk pull with the book left open left them missing;
                // when they are there this only looks.
                createPerfIndexes(c);
                keepBalances(c);
            });
        });
        co_await tracking;
        if (!self || !m_running)
            co_return false;
        auto arming = m_remote.run([](SyncDatabase &remote) {
            const bool unnoted = ensurePullTracking(remote);
            return std::pair(
                remote
                    .queryOne(QStringLiteral("SELECT 1 FROM sync_mirror_state WHERE key = 'armed'"))
                    .has_value(),
                unnoted);
        });
        const auto [armed, unnoted] = co_await arming;
        m_unnoted = unnoted;
        if (!self || !m_running)
            co_return false;
        if (!armed) {
            // A sync file that has never had this book's rows: every row is a change to send.
            auto noting = m_local.run(
                [](Connection &c) { c.transaction([&] { SyncLocalWriter(c).noteAllRows(); }); });
            co_await noting;
            if (!self || !m_running)
                co_return false;
            auto marking = m_remote.run([](SyncDatabase &remote) {
                remote.execute(QStringLiteral(
                    "INSERT OR REPLACE INTO sync_mirror_state (key, value) VALUES ('armed', '1')"));
            });
            co_await marking;
            if (!self || !m_running)
                co_return false;
        }
        auto step1 = pushChanges();
        co_await step1;
        if (!self || !m_running)
            co_return false;
        auto step2 = pullAllTables();
        co_await step2;
        if (!self || !m_running)
            co_return false;
    } catch (const std::exception &error) {
        if (!self)
            co_return false;
        m_running = false;
        m_busy = false;
        reportError(QStringLiteral("start"), error);
        co_return false;
    }
    m_localChanges = connect(&m_local, &AppDatabase::tablesChanged, this,
                             [this](const QSet<QString> &tables) { requestPush(tables); });
    m_busy = false;
    drain();
    co_return true;
}

void SyncMirrorSession::stopMirrorSession()
{
    if (std::exchange(m_bulk, false))
        endBulkPull();
    m_running = false;
    disconnect(m_localChanges);
    m_deferred.clear();
    m_pendingPush = false;
    m_pendingPull = false;
}

void SyncMirrorSession::requestMirrorPull()
{
    if (!m_running)
        return;
    m_pendingPull = true;
    drain();
}

void SyncMirrorSession::requestPush(const QSet<QString> &tables)
{
    if (!m_running)
        return;
    for (const QString &table : tables) {
        if (mirroredTables().contains(table)) {
            m_pendingPush = true;
            drain();
            return;
        }
    }
}

void SyncMirrorSession::drain()
{
    if (m_busy || !m_running)
        return;
    runQueue();
}

QCoro::Task<void> SyncMirrorSession::runQueue()
{
    QPointer<SyncMirrorSession> self(this);
    m_busy = true;
    while (self && m_running && (m_pendingPush || m_pendingPull)) {
        try {
            if (m_pendingPush) {
                m_pendingPush = false;
                auto step3 = pushChanges();
                co_await step3;
            } else {
                m_pendingPull = false;
                auto step4 = pullChanges();
                co_await step4;
            }
        } catch (const std::exception &error) {
            if (self)
                reportError(QStringLiteral("task"), error);
        }
    }
    if (!self)
        co_return;
    m_busy = false;
    emit idle();
}

QCoro::Task<void> SyncMirrorSession::pushPurges()
{
    QPointer<SyncMirrorSession> self(this);
    auto purgesFuture = m_local.run([](Connection &c) { return SyncLocalWriter(c).purgedRows(); });
    const auto purges = co_await purgesFuture;
    if (!self || purges.empty())
        co_return;
    auto removing = m_remote.run([purges](SyncDatabase &remote) {
        remote.transaction([&] {
            const std::int64_t before = lastPulledSeq(remote);
            for (const auto &purge : purges) {
                const QString &table = std::get<1>(purge);
                const qsizetype known = mirroredTables().indexOf(table);
                if (known < 0)
                    continue;
                // Only names from the constant list reach the statement.
                const QString syncTable = remoteTableName(mirroredTables().at(known));
                remote.execute(QStringLiteral("DELETE FROM ") + syncTable +
                                   QStringLiteral(" WHERE id = ?"),
                               {std::get<2>(purge)});
            }
            remote.execute(QStringLiteral("DELETE FROM sync_pulled_changes WHERE seq > ?"),
                           {before});
        });
    });
    co_await removing;
    if (!self)
        co_return;
    const std::int64_t last = std::get<0>(purges.back());
    auto forget = m_local.run([last](Connection &c) { SyncLocalWriter(c).forgetPurgedRows(last); });
    co_await forget;
    if (self)
        emit pushed();
}

QCoro::Task<void> SyncMirrorSession::pushChanges()
{
    QPointer<SyncMirrorSession> self(this);
    auto purging = pushPurges();
    co_await purging;
    if (!self)
        co_return;
    bool wrote = false;
    while (self && m_running) {
        auto reading = m_local.run([](Connection &c) { return readNotedRows(c, 0); });
        auto batch = std::make_shared<PushBatch>(co_await reading);
        reading = {}; // its copy of the rows must not be the last, freed on the UI thread
        if (!self)
            co_return;
        if (batch->lastSeq == 0)
            break;
        // Only a device without a series of its own sends the company profile.
        const bool sendProfile = m_series.isEmpty();
        auto writing = m_remote.run([batch, sendProfile, orgId = m_orgId,
                                     device = m_deviceId](SyncDatabase &remote) {
            bool pullAfter = false;
            bool any = false;
            remote.transaction([&] {
                const std::int64_t before = lastPulledSeq(remote);
                // An edit here whose version is older than the one the sync file holds: the
                // newer one must still reach the book.
                std::vector<std::pair<QString, QString>> takeNewer;
                for (const auto &[table, rows] : batch->rows) {
                    if (table == QLatin1String("company_profile") && !sendProfile)
                        continue;
                    const QString syncTable = remoteTableName(table);
                    for (const SqlRow &row : rows) {
                        auto converted = localRowToRemote(table, row, orgId);
                        if (!converted)
                            continue;
                        if (batch->refusedSettlements.contains(row.text("uuid")))
                            setValue(*converted, QStringLiteral("deleted_at_ms"), std::monostate{});
                        const QString id = textOfSyncMirrorSession(findValue(*converted, "id"));
                        switch (writeRemoteRow(remote, syncTable, std::move(*converted), device)) {
                        case PushOutcome::wrote:
                            any = true;
                            break;
                        case PushOutcome::older:
                            takeNewer.emplace_back(syncTable, id);
                            break;
                        case PushOutcome::same:
                            break;
                        }
                    }
                }
                // The mirror's own writes are not rows the core applied.
                remote.execute(QStringLiteral("DELETE FROM sync_pulled_changes WHERE seq > ?"),
                               {before});
                for (const auto &[syncTable, id] : takeNewer) {
                    remote.execute(QStringLiteral("INSERT INTO sync_pulled_changes (table_name, "
                                                  "id) VALUES (?, ?)"),
                                   {syncTable, id});
                }
                pullAfter = !takeNewer.empty();
            });
            return std::pair(any, pullAfter);
        });
        const auto [any, pullAfter] = co_await writing;
        if (!self)
            co_return;
        wrote = wrote || any;
        if (pullAfter)
            m_pendingPull = true;
        // A settlement or advance changed here (a bill voided with its settlements, say) can
        // make room for one set aside, as the pull of the same change does on the others.
        std::set<QString> advances;
        for (const auto &[table, rows] : batch->rows) {
            const bool settlements = table == QLatin1String("payment_allocations");
            if (!settlements && table != QLatin1String("payments"))
                continue;
            for (const SqlRow &row : rows)
                advances.insert(row.text(settlements ? "payment_uuid" : "uuid"));
        }
        if (!advances.empty()) {
            auto settling = m_local.run([advances](Connection &c) {
                return c.transaction([&] {
                    SyncLocalWriter writer(c);
                    writer.pauseCapture();
                    writer.settleAdvancesAgain(advances);
                    writer.finishDerivedValues();
                    writer.resumeCapture();
                    return std::pair(writer.takeRefusedSettlements(), writer.takeSettlementsBack());
                });
            });
            auto [refused, back] = co_await settling;
            if (!self)
                co_return;
            if (!refused.empty() || !back.empty()) {
                auto noting = noteRefusedSettlements(std::move(refused), std::move(back));
                co_await noting;
                if (!self)
                    co_return;
            }
        }
        const std::int64_t last = batch->lastSeq;
        releaseOnWorker(m_local, std::move(batch));
        auto forget =
            m_local.run([last](Connection &c) { SyncLocalWriter(c).forgetNotedChanges(last); });
        co_await forget;
    }
    if (self && wrote)
        emit pushed();
}

QCoro::Task<void> SyncMirrorSession::pullChanges()
{
    QPointer<SyncMirrorSession> self(this);
    if (m_unnoted) {
        // The first download noted nothing: every row it wrote is read instead.
        auto noting =
            m_remote.run([](SyncDatabase &remote) { return startNotingPulledRows(remote); });
        const std::int64_t rows = co_await noting;
        if (!self)
            co_return;
        m_unnoted = false;
        if (rows >= m_bulkPullRows) {
            auto starting = startBulkPull();
            co_await starting;
            if (!self)
                co_return;
        }
        auto pulling = pullAllTables();
        co_await pulling;
        co_return;
    }
    auto step7 = retryDeferredRows();
    co_await step7;
    if (!self)
        co_return;
    // Notes made after this are the next pull's. Rows set aside for a closed year are tried
    // again each time: the year may have been reopened meanwhile.
    auto noting = m_remote.run([](SyncDatabase &remote) {
        ensureSetAsideTable(remote);
        remote.execute(
            QStringLiteral("INSERT INTO sync_pulled_changes (table_name, id) SELECT "
                           "table_name, row_id FROM sync_set_aside WHERE op = "
                           "'receive' AND (reason LIKE ? OR reason LIKE ?)"),
            {QString(QString::fromLatin1(kClosedYearReason).section(QLatin1Char('%'), 0, 0) +
                     QLatin1Char('%')),
             QStringLiteral("Its bill % is set aside here.")});
        const std::int64_t upTo = lastPulledSeq(remote);
        // The notes are mostly of different rows: their count tells a bulk pull.
        const std::int64_t notes = std::get<std::int64_t>(
            remote.queryOne(QStringLiteral("SELECT count(*) AS n FROM sync_pulled_changes"))
                ->value("n"));
        return std::pair(upTo, notes);
    });
    const auto [upToSeq, notes] = co_await noting;
    if (!self || upToSeq == 0)
        co_return;
    if (notes >= m_bulkPullRows) {
        auto starting = startBulkPull();
        co_await starting;
        if (!self)
            co_return;
    }
    const auto readNotes = [this, upToSeq](const QString &table, std::int64_t afterSeq) {
        return m_remote.run([table, afterSeq, upToSeq](SyncDatabase &remote) {
            return std::make_shared<PulledBatch>(readPulledRows(remote, table, afterSeq, upToSeq));
        });
    };
    // The next notes, of this table or the next one, are read from the sync file while these
    // rows go into the book; the reads need no parent in the book, only the writes do.
    const QStringList &tables = mirroredTables();
    QFuture<std::shared_ptr<PulledBatch>> next = readNotes(tables.first(), 0);
    for (qsizetype i = 0; i < tables.size() && m_running;) {
        const QString table = tables.at(i);
        QFuture<std::shared_ptr<PulledBatch>> reading = std::exchange(next, {});
        std::shared_ptr<PulledBatch> batch = co_await reading;
        reading = {};
        if (!self)
            co_return;
        if (batch->more)
            next = readNotes(table, batch->lastSeq);
        else if (++i < tables.size())
            next = readNotes(tables.at(i), 0);
        if (batch->lastSeq == 0)
            continue;
        m_refused = batch->refused;
        m_receivedAside = batch->receivedAside;
        if (!batch->malformed.empty()) {
            auto aside = setAsideReceived(loggedMalformedRows(*batch), remoteTableName(table));
            co_await aside;
            if (!self)
                co_return;
        }
        auto applying = applyRows(table, std::move(batch->rows.front().second));
        co_await applying;
        if (!self)
            co_return;
    }
    if (!m_running)
        co_return;
    auto retry = retryDeferredRows();
    co_await retry;
    if (!self || !m_running)
        co_return;
    if (m_bulk) {
        // Before the notes go: this write also flushes every slice of the pull to the disk.
        auto ending = endBulkPull();
        co_await ending;
        if (!self || !m_running)
            co_return;
    }
    auto forget = m_remote.run(
        [upToSeq = upToSeq](SyncDatabase &remote) { forgetPulledChanges(remote, upToSeq); });
    co_await forget;
}

QCoro::Task<void> SyncMirrorSession::pullAllTables()
{
    QPointer<SyncMirrorSession> self(this);
    // Every row is read below: the notes so far are covered by it.
    auto noting = m_remote.run([](SyncDatabase &remote) { return lastPulledSeq(remote); });
    const std::int64_t coveredSeq = co_await noting;
    if (!self)
        co_return;
    auto step7 = retryDeferredRows();
    co_await step7;
    if (!self)
        co_return;
    const QStringList &wanted = mirroredTables();
    const auto readRows = [this](const QString &table, std::int64_t afterRowid) {
        const QString syncTable = remoteTableName(table);
        return m_remote.run([syncTable, afterRowid](SyncDatabase &remote) {
            return readTableRows(remote, syncTable, afterRowid);
        });
    };
    // The next rows, of this table or the next one, are read from the sync file while these
    // are written into the book: each file has a worker of its own.
    QFuture<std::shared_ptr<PulledBatch>> next = readRows(wanted.first(), 0);
    for (qsizetype i = 0; i < wanted.size() && m_running;) {
        const QString table = wanted.at(i);
        QFuture<std::shared_ptr<PulledBatch>> reading = std::exchange(next, {});
        std::shared_ptr<PulledBatch> batch = co_await reading;
        reading = {}; // the future's copy of the rows would be freed here, on the UI thread
        if (!self)
            co_return;
        const bool tableDone = !batch->more;
        if (!tableDone)
            next = readRows(table, batch->lastSeq);
        else if (i + 1 < wanted.size())
            next = readRows(wanted.at(i + 1), 0);
        m_refused = batch->refused;
        m_receivedAside = batch->receivedAside;
        if (!batch->malformed.empty()) {
            auto aside = setAsideReceived(loggedMalformedRows(*batch), remoteTableName(table));
            co_await aside;
            if (!self)
                co_return;
        }
        auto step8 = applyRows(table, std::move(batch->rows.front().second));
        co_await step8;
        // A stop during the write deleted the session: the retry must not start on it.
        if (!self)
            co_return;
        if (!tableDone)
            continue;
        ++i;
        auto step9 = retryDeferredRows();
        co_await step9;
        if (!self)
            co_return;
    }
    if (!m_running)
        co_return;
    if (m_bulk) {
        // Before the notes go: this write also flushes every slice of the pull to the disk.
        auto ending = endBulkPull();
        co_await ending;
        if (!self || !m_running)
            co_return;
    }
    auto forget = m_remote.run(
        [coveredSeq](SyncDatabase &remote) { forgetPulledChanges(remote, coveredSeq); });
    co_await forget;
}

QCoro::Task<void> SyncMirrorSession::setAsideReceived(std::vector<std::pair<QString, QString>> rows,
                                                      QString syncTable)
{
    auto writing = m_remote.run([rows = std::move(rows), syncTable](SyncDatabase &remote) {
        ensureSetAsideTable(remote);
        bool changed = false;
        remote.transaction([&] {
            const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
            // Listed once while it lasts: a full pull meets the same row again.
            for (const auto &[id, why] : rows) {
                if (remote.queryOne(QStringLiteral("SELECT 1 FROM sync_set_aside WHERE op = "
                                                   "'receive' AND table_name = ? AND row_id = ? "
                                                   "AND reason = ?"),
                                    {syncTable, id, why}))
                    continue;
                remote.execute(QStringLiteral("DELETE FROM sync_set_aside WHERE op = 'receive' AND "
                                              "table_name = ? AND row_id = ?"),
                               {syncTable, id});
                remote.execute(
                    QStringLiteral("INSERT INTO sync_set_aside (op, table_name, row_id, data, "
                                   "reason, set_aside_at) VALUES ('receive', ?, ?, NULL, ?, ?)"),
                    {syncTable, id, why, now});
                changed = true;
            }
        });
        return changed;
    });
    QPointer<SyncMirrorSession> self(this);
    const bool changed = co_await writing;
    // The engine counts the set-aside changes again when it next looks at its queue; only a
    // change of the list asks it to, or rows set aside again at every pull would go round.
    if (self && changed)
        emit pushed();
}

QCoro::Task<void> SyncMirrorSession::clearReceived(std::vector<QString> uuids, QString syncTable)
{
    auto writing = m_remote.run([uuids = std::move(uuids), syncTable](SyncDatabase &remote) {
        remote.transaction([&] {
            for (const QString &uuid : uuids) {
                remote.execute(QStringLiteral("DELETE FROM sync_set_aside WHERE op = 'receive' AND "
                                              "table_name = ? AND row_id = ?"),
                               {syncTable, uuid});
            }
        });
    });
    QPointer<SyncMirrorSession> self(this);
    co_await writing;
    if (self)
        emit pushed(); // the engine counts the set-aside changes again
}

QCoro::Task<void>
SyncMirrorSession::noteRefusedSettlements(std::vector<std::pair<QString, QString>> refused,
                                          std::vector<QString> back)
{
    for (const auto &[uuid, why] : refused)
        appLog(QStringLiteral("sync mirror: set aside a settlement beyond its advance: ") + uuid +
               QStringLiteral(" (") + why + QLatin1Char(')'));
    auto writing = m_remote.run([refused = std::move(refused),
                                 back = std::move(back)](SyncDatabase &remote) {
        ensureSetAsideTable(remote);
        remote.transaction([&] {
            const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
            // Decided again at every pull that touches the advance: listed once while it lasts.
            for (const auto &[uuid, why] : refused) {
                remote.execute(
                    QStringLiteral("INSERT INTO sync_set_aside (op, table_name, row_id, data, "
                                   "reason, set_aside_at) SELECT 'receive', "
                                   "'payment_allocations', ?1, NULL, ?2, ?3 WHERE NOT EXISTS "
                                   "(SELECT 1 FROM sync_set_aside WHERE op = 'receive' AND "
                                   "table_name = 'payment_allocations' AND row_id = ?1)"),
                    {uuid, why, now});
            }
            for (const QString &uuid : back) {
                remote.execute(QStringLiteral("DELETE FROM sync_set_aside WHERE op = 'receive' AND "
                                              "table_name = 'payment_allocations' AND row_id = ?"),
                               {uuid});
            }
        });
    });
    QPointer<SyncMirrorSession> self(this);
    co_await writing;
    // The engine counts the set-aside changes again when it next looks at its queue.
    if (self)
        emit pushed();
}

QCoro::Task<void> SyncMirrorSession::startBulkPull()
{
    m_bulk = true;
    auto suspending = m_local.run([](Connection &c) {
        c.transaction([&] {
            suspendKeptBalances(c);
            dropPerfIndexesOn(c, mirroredTables());
        });
        // The uuid indexes of a whole shop's bills, lines and movements take new keys all over
        // them: with a cache that holds them, no page is read from the file twice.
        const SqlValue cache = c.queryValue(QStringLiteral("PRAGMA cache_size"));
        c.execute(QStringLiteral("PRAGMA cache_size = -%1").arg(kBulkCacheKib));
        return std::get<std::int64_t>(cache);
    });
    QPointer<SyncMirrorSession> self(this);
    const std::int64_t cache = co_await suspending;
    if (self)
        m_bookCacheSize = cache;
}

QCoro::Task<void> SyncMirrorSession::endBulkPull()
{
    m_bulk = false;
    auto making = m_local.run([cache = std::exchange(m_bookCacheSize, 0)](Connection &c) {
        c.transaction([&] {
            createPerfIndexes(c);
            keepBalances(c);
        });
        if (cache != 0)
            c.execute(QStringLiteral("PRAGMA cache_size = %1").arg(cache));
    });
    co_await making;
}

QCoro::Task<void> SyncMirrorSession::applyRows(QString localTable, Rows rows)
{
    if (rows->empty())
        co_return;
    QPointer<SyncMirrorSession> self(this);
    QSet<QString> waiting;
    if (auto it = m_deferred.find(localTable); it != m_deferred.end()) {
        for (const auto &[uuid, row] : it->second)
            waiting.insert(uuid);
    }
    // In slices, each its own transaction: the book's other work (the screens' reads, a sale
    // at the counter) waits for one slice at most, not for the whole table.
    const std::size_t sliceRows = m_bulk ? kBulkApplySlice : kApplySlice;
    for (std::size_t begin = 0; begin < rows->size(); begin += sliceRows) {
        const std::span<const SyncValues> slice =
            std::span(*rows).subspan(begin, std::min(sliceRows, rows->size() - begin));
        auto future =
            m_local.run([localTable, rows, slice, waiting, device = m_deviceId, refused = m_refused,
                         aside = m_receivedAside, bulk = m_bulk](Connection &c) {
                return applyOnWorker(c, localTable, slice, waiting, device, refused, aside, bulk);
            });
        PullResult result = co_await future;
        if (!self)
            co_return;
        auto &deferred = m_deferred[localTable];
        for (const QString &uuid : result.settled)
            deferred.erase(uuid);
        // Moved, not copied: a slice may defer thousands of rows, and this runs on the UI thread.
        for (SyncValues &row : result.deferred) {
            const QString uuid = textOfSyncMirrorSession(findValue(row, "uuid"));
            if (!uuid.isEmpty())
                deferred[uuid] = std::move(row);
        }
        if (deferred.empty())
            m_deferred.erase(localTable);
        if (!result.refusedSettlements.empty() || !result.settlementsBack.empty()) {
            auto noting = noteRefusedSettlements(std::move(result.refusedSettlements),
                                                 std::move(result.settlementsBack));
            co_await noting;
            if (!self)
                co_return;
        }
        if (!result.cleared.empty()) {
            auto clearing = clearReceived(std::move(result.cleared), remoteTableName(localTable));
            co_await clearing;
            if (!self)
                co_return;
        }
        if (!result.refused.empty()) {
            const QString syncTable = remoteTableName(localTable);
            for (const auto &[uuid, why] : result.refused)
                logMalformed(syncTable, uuid, why);
            auto aside = setAsideReceived(std::move(result.refused), syncTable);
            co_await aside;
            if (!self)
                co_return;
        }
    }
    releaseOnWorker(m_local, std::move(rows));
}

QCoro::Task<void> SyncMirrorSession::retryDeferredRows()
{
    QPointer<SyncMirrorSession> self(this);
    QStringList tables;
    for (const auto &[table, rows] : m_deferred)
        tables << table;
    for (const QString &table : tables) {
        if (!self)
            co_return;
        auto it = m_deferred.find(table);
        if (it == m_deferred.end())
            continue;
        auto rows = std::make_shared<std::vector<SyncValues>>();
        for (const auto &[uuid, row] : it->second)
            rows->push_back(row);
        auto step10 = applyRows(table, Rows(std::move(rows)));
        co_await step10;
    }
}

int SyncMirrorSession::deferredCount() const
{
    int count = 0;
    for (const auto &[table, rows] : m_deferred)
        count += static_cast<int>(rows.size());
    return count;
}

} // namespace tarsin
