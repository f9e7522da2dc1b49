#include "sync/sync_mirror_session.h"

#include "database/app_database.h"
#include "shared/app_log.h"
#include "sync/sync_database.h"
#include "sync/sync_local_writer.h"

#include <QCoro/QCoroFuture>
#include <QStringList>

#include <mutex>
#include <span>

namespace tarsin {

// Pulled rows' versions, by uuid: written by the pull's job on the book's worker, read and
// emptied by the push's job on the sync file's worker. Tasks run one at a time, so the lock is
// only ever briefly contended.
struct SyncMirrorSession::Echoes
{
    std::mutex lock;
    QHash<QString, std::int64_t> versions;

    // Whether the row is the one a pull just wrote; its entry goes either way.
    bool takeEcho(const QString &uuid, std::int64_t updatedAt)
    {
        const std::lock_guard<std::mutex> hold(lock);
        auto found = versions.find(uuid);
        if (found == versions.end())
            return false;
        const bool same = found.value() == updatedAt;
        versions.erase(found);
        return same;
    }
};

namespace {

std::int64_t intOf(const SqlValue *v)
{
    if (v == nullptr)
        return 0;
    if (const auto *n = std::get_if<std::int64_t>(v))
        return *n;
    if (const auto *s = std::get_if<QString>(v))
        return s->toLongLong();
    return 0;
}

QString textOf(const SqlValue *v)
{
    if (v == nullptr)
        return {};
    if (const auto *s = std::get_if<QString>(v))
        return *s;
    if (const auto *n = std::get_if<std::int64_t>(v))
        return QString::number(*n);
    return {};
}

bool sameValue(const SqlValue &a, const SqlValue &b)
{
    if (a == b)
        return true;
    if (isNull(a) || isNull(b))
        return false;
    return textOf(&a) == textOf(&b);
}

// What one pull pass did on the worker.
struct PullResult
{
    std::vector<SyncValues> deferred;
    std::vector<QString> settled; // uuids of deferred rows no longer deferred
    std::int64_t watermark = -1;  // highest updated_at applied or deferred
    std::optional<QString> failure;
};

// A row whose NULL would break a NOT NULL column takes the local default instead; only
// deleted_at must be able to travel as NULL (a restore).
SyncValues withoutNulls(const SyncValues &values)
{
    SyncValues out;
    for (const auto &[key, value] : values) {
        if (!isNull(value) || key == QLatin1String("deleted_at"))
            out.emplace_back(key, value);
    }
    return out;
}

template <class EchoMap>
PullResult applyOnWorker(Connection &connection, const QString &table,
                         std::span<const SyncValues> rows, EchoMap &echoMap,
                         const QSet<QString> &waiting)
{
    PullResult result;
    std::vector<std::pair<QString, std::int64_t>> echoes; // uuid, updated_at
    SyncLocalWriter writer(connection);
    connection.transaction([&] {
        // Usually none: then no row needs looking up there.
        const bool anyPurged =
            connection.queryOne(QStringLiteral("SELECT 1 FROM sync_purged_rows LIMIT 1"))
                .has_value();
        for (const SyncValues &row : rows) {
            const std::int64_t updatedAt = intOf(findValue(row, "updated_at"));
            try {
                SyncValues merged = withoutNulls(row);
                bool deferred = false;
                for (const MirrorReference &reference : mirrorReferences()) {
                    if (table != QLatin1String(reference.table))
                        continue;
                    const QString parentUuid = textOf(findValue(row, reference.uuidColumn));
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
                const QString uuid = textOf(findValue(row, "uuid"));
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
                    const bool written = writer.writeRemoteRowLocally(table, merged);
                    if (!uuid.isEmpty()) {
                        if (waiting.contains(uuid))
                            result.settled.push_back(uuid);
                        if (written)
                            echoes.emplace_back(uuid, updatedAt);
                    }
                }
                result.watermark = std::max(result.watermark, updatedAt);
            } catch (const std::exception &error) {
                // Rows applied before it stay; the watermark stops before this one.
                result.failure = QString::fromUtf8(error.what());
                break;
            }
        }
        writer.finishDerivedValues();
    });
    const std::lock_guard<std::mutex> hold(echoMap.lock);
    for (const auto &[uuid, updatedAt] : echoes)
        echoMap.versions.insert(uuid, updatedAt);
    return result;
}

// Writes the row when it is new or differs; whether it wrote.
bool writeRemoteRow(SyncDatabase &remote, const QString &syncTable, const SyncValues &row)
{
    const SqlValue *idValue = findValue(row, "id");
    const QString id = textOf(idValue);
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
        return true;
    }
    SyncValues values = row;
    if (syncTable == QLatin1String("invoices") &&
        intOf(existing->find("updated_at_ms")) == intOf(findValue(row, "updated_at_ms"))) {
        // The server's payment state of an unchanged version stays.
        for (const char *column : {"paid_paise", "status"}) {
            const SqlValue *server = existing->find(column);
            if (findValue(values, column) != nullptr && server != nullptr && !isNull(*server))
                setValue(values, QString::fromLatin1(column), *server);
        }
    }
    QStringList sets;
    SqlArgs args;
    bool differs = false;
    for (const auto &[key, value] : values) {
        if (key == QLatin1String("id"))
            continue;
        sets << key + QStringLiteral(" = ?");
        args.push_back(value);
        if (!sameValue(value, existing->value(key)))
            differs = true;
    }
    if (!differs)
        return false;
    args.push_back(id);
    remote.execute(QStringLiteral("UPDATE ") + syncTable + QStringLiteral(" SET ") +
                       sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE id = ?"),
                   args);
    return true;
}

// Rows handed from one worker to the other are written in slices of this many.
constexpr std::size_t kApplySlice = 5000;

// Drops a big batch of rows on the book's worker: freeing hundreds of thousands of values
// would hold up the UI thread for a good part of a second.
template <class T> void releaseOnWorker(AppDatabase &local, T value)
{
    if (!value)
        return;
    local.run([held = std::move(value)](Connection &) mutable { held = {}; });
}

// The local rows a push sends, and the highest version among the rows it skipped as echoes
// of a pull.
struct PushRead
{
    std::shared_ptr<const std::vector<SqlRow>> rows;
    std::int64_t echoMark = -1;
};

template <class EchoMap>
PushRead readChangedRows(Connection &c, const QString &table, std::int64_t watermark, EchoMap &echo)
{
    // The table name comes from the constant list of mirrored tables. Only the keys first:
    // after a pull nearly every changed row is its echo, and those are never read whole.
    const QString where = QStringLiteral(" FROM ") + table +
                          QStringLiteral(" WHERE updated_at > ? ORDER BY updated_at");
    PushRead read;
    std::vector<std::int64_t> ids;
    bool skipped = false;
    for (const SqlRow &key :
         c.query(QStringLiteral("SELECT id, uuid, updated_at") + where, {watermark})) {
        const std::int64_t u = key.intValue("updated_at");
        if (echo.takeEcho(key.text("uuid"), u)) {
            read.echoMark = std::max(read.echoMark, u);
            skipped = true;
            continue;
        }
        ids.push_back(key.intValue("id"));
    }
    auto rows = std::make_shared<std::vector<SqlRow>>();
    if (!skipped) {
        if (!ids.empty())
            *rows = c.query(QStringLiteral("SELECT *") + where, {watermark});
    } else {
        rows->reserve(ids.size());
        const QString one =
            QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE id = ?");
        for (const std::int64_t id : ids) {
            if (auto row = c.queryOne(one, {id}))
                rows->push_back(std::move(*row));
        }
    }
    read.rows = std::move(rows);
    return read;
}

struct PushResult
{
    std::int64_t mark = -1;
    bool wrote = false;
};

} // namespace

SyncMirrorSession::SyncMirrorSession(AppDatabase &local, SyncDatabase &remote, QString orgId,
                                     QString series, QObject *parent)
    : QObject(parent)
    , m_local(local)
    , m_remote(remote)
    , m_orgId(std::move(orgId))
    , m_series(std::move(series))
    , m_echo(std::make_shared<Echoes>())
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
        auto tracking =
            m_local.run([](Connection &c) { SyncLocalWriter(c).ensurePurgeTracking(); });
        co_await tracking;
        if (!self || !m_running)
            co_return false;
        auto step1 = pushAllTables();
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
    m_running = false;
    disconnect(m_localChanges);
    m_deferred.clear();
    m_echo = std::make_shared<Echoes>(); // jobs still running keep the old one
    m_pendingPush.clear();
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
    bool any = false;
    for (const QString &table : tables) {
        if (mirroredTables().contains(table)) {
            m_pendingPush.insert(table);
            any = true;
        }
    }
    if (any)
        drain();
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
    while (self && m_running && (!m_pendingPush.isEmpty() || m_pendingPull)) {
        try {
            if (!m_pendingPush.isEmpty()) {
                const QSet<QString> tables = std::exchange(m_pendingPush, {});
                auto step3 = pushTables(tables);
                co_await step3;
            } else {
                m_pendingPull = false;
                auto step4 = pullAllTables();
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

QCoro::Task<void> SyncMirrorSession::pushAllTables()
{
    const QStringList &all = mirroredTables();
    auto step5 = pushTables(QSet<QString>(all.begin(), all.end()));
    co_await step5;
}

QCoro::Task<void> SyncMirrorSession::pullAllTables()
{
    const QStringList &all = mirroredTables();
    auto step6 = pullTables(QSet<QString>(all.begin(), all.end()));
    co_await step6;
}

QCoro::Task<void> SyncMirrorSession::pushTables(QSet<QString> tables)
{
    QPointer<SyncMirrorSession> self(this);
    bool wrote = false;
    auto purgesFuture = m_local.run([](Connection &c) { return SyncLocalWriter(c).purgedRows(); });
    const auto purges = co_await purgesFuture;
    if (!self)
        co_return;
    if (!purges.empty()) {
        auto removing = m_remote.run([purges](SyncDatabase &remote) {
            remote.transaction([&] {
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
            });
        });
        co_await removing;
        if (!self)
            co_return;
        const std::int64_t last = std::get<0>(purges.back());
        auto forget =
            m_local.run([last](Connection &c) { SyncLocalWriter(c).forgetPurgedRows(last); });
        co_await forget;
        if (!self)
            co_return;
        wrote = true;
    }
    for (const QString &table : mirroredTables()) {
        if (!tables.contains(table))
            continue;
        // Only a device without a series of its own sends the company profile.
        if (table == QLatin1String("company_profile") && !m_series.isEmpty())
            continue;
        const std::int64_t watermark = m_pushWatermarks.value(table, -1);
        auto reading = m_local.run([table, watermark, echo = m_echo](Connection &c) {
            return readChangedRows(c, table, watermark, *echo);
        });
        PushRead read = co_await reading;
        reading = {}; // its copy of the rows must not be the last, freed on the UI thread
        if (!self)
            co_return;
        if (read.rows->empty()) {
            if (read.echoMark > watermark)
                m_pushWatermarks.insert(table, read.echoMark);
            continue;
        }
        auto writing = m_remote.run([rows = read.rows, table,
                                     start = std::max(watermark, read.echoMark),
                                     orgId = m_orgId](SyncDatabase &remote) {
            const QString syncTable = remoteTableName(table);
            PushResult result{start, false};
            remote.transaction([&] {
                for (const SqlRow &row : *rows) {
                    const auto converted = localRowToRemote(table, row, orgId);
                    if (!converted)
                        continue;
                    result.wrote = writeRemoteRow(remote, syncTable, *converted) || result.wrote;
                    result.mark = std::max(result.mark, row.intValue("updated_at"));
                }
            });
            return result;
        });
        releaseOnWorker(m_local, std::move(read.rows));
        const PushResult result = co_await writing;
        if (!self)
            co_return;
        wrote = wrote || result.wrote;
        m_pushWatermarks.insert(table, result.mark);
    }
    if (wrote)
        emit pushed();
}

QCoro::Task<void> SyncMirrorSession::pullTables(QSet<QString> tables)
{
    QPointer<SyncMirrorSession> self(this);
    auto step7 = retryDeferredRows();
    co_await step7;
    QStringList wanted;
    for (const QString &table : mirroredTables()) {
        if (tables.contains(table))
            wanted << table;
    }
    const auto readTable = [this](const QString &table) {
        const QString syncTable = remoteTableName(table);
        const std::int64_t watermark = m_pullWatermarks.value(table, -1);
        return m_remote.run([syncTable, watermark](SyncDatabase &remote) {
            const auto remoteRows = remote.query(
                QStringLiteral("SELECT * FROM ") + syncTable +
                    QStringLiteral(" WHERE COALESCE(updated_at_ms, 0) >= ? ORDER BY updated_at_ms"),
                {watermark});
            auto rows = std::make_shared<std::vector<SyncValues>>();
            rows->reserve(remoteRows.size());
            RemoteRowsToLocal convert(syncTable);
            for (const SqlRow &row : remoteRows)
                rows->push_back(convert.convert(row));
            return Rows(std::move(rows));
        });
    };
    QFuture<Rows> next;
    if (!wanted.isEmpty())
        next = readTable(wanted.first());
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        QFuture<Rows> reading = std::exchange(next, QFuture<Rows>());
        Rows rows = co_await reading;
        reading = {}; // the future's copy of the rows would be freed here, on the UI thread
        if (!self)
            co_return;
        // The next table is read from the sync file while this one is written into the book:
        // each file has a worker of its own.
        if (i + 1 < wanted.size())
            next = readTable(wanted.at(i + 1));
        auto step8 = applyRows(wanted.at(i), std::move(rows));
        co_await step8;
        // A stop during the write deleted the session: the retry must not start on it.
        if (!self)
            co_return;
        auto step9 = retryDeferredRows();
        co_await step9;
        if (!self)
            co_return;
    }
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
    for (std::size_t begin = 0; begin < rows->size(); begin += kApplySlice) {
        const std::span<const SyncValues> slice =
            std::span(*rows).subspan(begin, std::min(kApplySlice, rows->size() - begin));
        auto future = m_local.run([localTable, rows, slice, waiting, echo = m_echo](Connection &c) {
            return applyOnWorker(c, localTable, slice, *echo, waiting);
        });
        const PullResult result = co_await future;
        if (!self)
            co_return;
        auto &deferred = m_deferred[localTable];
        for (const QString &uuid : result.settled)
            deferred.erase(uuid);
        for (const SyncValues &row : result.deferred) {
            const QString uuid = textOf(findValue(row, "uuid"));
            if (!uuid.isEmpty())
                deferred[uuid] = row;
        }
        if (deferred.empty())
            m_deferred.erase(localTable);
        if (result.watermark > m_pullWatermarks.value(localTable, -1))
            m_pullWatermarks.insert(localTable, result.watermark);
        if (result.failure)
            throw std::runtime_error(result.failure->toStdString());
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
