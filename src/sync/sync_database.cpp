#include "sync/sync_database.h"

#include "database/database_error.h"
#include "platform/trusted_library_file.h"
#include "shared/app_log.h"
#include "sync/sync_core_library.h"
#include "sync/sync_schema.h"
#include "sync/sync_sqlite.h"
#include "sync/sync_upload_connector.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QObject>
#include <QScopeGuard>
#include <QThread>

#include <atomic>

namespace tarsin {

namespace {

std::atomic<int> openDatabases{0};

// A library runs with all the user's rights: only a file that nobody else could have put
// or changed there is loaded.
void loadCore(TarsinSyncDb *db)
{
    const QString path = syncCoreLibraryPath();
    if (const std::optional<QString> refusal = untrustedLibraryReason(path))
        throw DatabaseError(1, QStringLiteral("Could not load the sync client core: ") + *refusal);
    const QByteArray core = QFile::encodeName(path);
    char *error = nullptr;
    if (tarsin_sync_load_extension(db, core.constData(), "sqlite3_powersync_init", &error) !=
        TARSIN_SYNC_OK) {
        const QString message = QString::fromUtf8(error != nullptr ? error : "unknown failure");
        tarsin_sync_free(error);
        throw DatabaseError(1, QStringLiteral("Could not load the sync client core: ") + message);
    }
}

struct Statement
{
    TarsinSyncStmt *handle = nullptr;
    ~Statement() { tarsin_sync_finalize(handle); }
};

void bindAllSyncDatabase(TarsinSyncStmt *stmt, const SqlArgs &args)
{
    int i = 1;
    for (const SqlArg &arg : args) {
        const SqlValue &v = arg.value();
        if (const auto *n = std::get_if<std::int64_t>(&v)) {
            tarsin_sync_bind_int64(stmt, i, *n);
        } else if (const auto *d = std::get_if<double>(&v)) {
            tarsin_sync_bind_double(stmt, i, *d);
        } else if (const auto *s = std::get_if<QString>(&v)) {
            const QByteArray utf8 = s->toUtf8();
            tarsin_sync_bind_text(stmt, i, utf8.constData(), static_cast<int>(utf8.size()));
        } else if (const auto *b = std::get_if<QByteArray>(&v)) {
            tarsin_sync_bind_blob(stmt, i, b->constData(), static_cast<int>(b->size()));
        } else {
            tarsin_sync_bind_null(stmt, i);
        }
        ++i;
    }
}

SqlValue columnValueSyncDatabase(TarsinSyncStmt *stmt, int i)
{
    switch (tarsin_sync_column_type(stmt, i)) {
    case TARSIN_SYNC_INTEGER:
        return tarsin_sync_column_int64(stmt, i);
    case TARSIN_SYNC_FLOAT:
        return tarsin_sync_column_double(stmt, i);
    case TARSIN_SYNC_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(tarsin_sync_column_text(stmt, i)),
                                 tarsin_sync_column_bytes(stmt, i));
    case TARSIN_SYNC_BLOB:
        return QByteArray(static_cast<const char *>(tarsin_sync_column_blob(stmt, i)),
                          tarsin_sync_column_bytes(stmt, i));
    default:
        return std::monostate{};
    }
}

} // namespace

SyncDatabase::SyncDatabase(QString path)
    : m_path(std::move(path))
    , m_worker(new QThread)
    , m_workerContext(new QObject)
{
    m_worker->setObjectName(QStringLiteral("sync database"));
    m_workerContext->moveToThread(m_worker);
    m_worker->start();
    ++openDatabases;
}

SyncDatabase::~SyncDatabase()
{
    // Jobs still queued fail at once; the one running ends before the connection closes.
    m_alive.reset();
    m_closing = true;
    QMetaObject::invokeMethod(
        m_workerContext, [worker = m_worker] { worker->quit(); }, Qt::QueuedConnection);
    m_worker->wait();
    delete m_workerContext;
    delete m_worker;
    if (m_db != nullptr)
        tarsin_sync_close(m_db);
    --openDatabases;
}

void SyncDatabase::post(std::function<void()> job)
{
    QMetaObject::invokeMethod(m_workerContext, std::move(job), Qt::QueuedConnection);
}

void SyncDatabase::throwClosed()
{
    throw DatabaseError(21, QStringLiteral("The sync database is closed."));
}

int SyncDatabase::openCount()
{
    return openDatabases;
}

std::unique_ptr<SyncDatabase> SyncDatabase::open(const QString &path)
{
    std::unique_ptr<SyncDatabase> db(new SyncDatabase(path));
    const QByteArray file = QFile::encodeName(path);
    const int rc = tarsin_sync_open(file.constData(), &db->m_db);
    if (rc != TARSIN_SYNC_OK)
        db->fail(rc, QStringLiteral("open"));
    loadCore(db->m_db);
    db->execute(QStringLiteral("PRAGMA journal_mode = WAL"));
    // A first download writes the whole shop into the oplog and the data tables, whose pages
    // are read again for every row: the default 2 MiB cache would read them from the disk.
    db->execute(QStringLiteral("PRAGMA cache_size = -65536"));
    // Each row the core writes into a data table fires our note of it, so the write keeps a
    // statement journal; past 64 KiB SQLite would move it to a temporary file.
    db->execute(QStringLiteral("PRAGMA temp_store = MEMORY"));
    db->transaction([&] {
        db->query(QStringLiteral("SELECT powersync_init()"));
        db->query(QStringLiteral("SELECT powersync_replace_schema(?)"),
                  {QString::fromStdString(syncDatabaseSchema().dump())});
    });
    return db;
}

void SyncDatabase::fail(int code, const QString &sql) const
{
    const QString message = m_db != nullptr ? QString::fromUtf8(tarsin_sync_errmsg(m_db))
                                            : QStringLiteral("out of memory");
    throw DatabaseError(code, message, sql);
}

std::vector<SqlRow> SyncDatabase::query(const QString &sql, const SqlArgs &args)
{
    const std::lock_guard<std::recursive_mutex> hold(m_lock);
    const QByteArray utf8 = sql.toUtf8();
    Statement stmt;
    int rc =
        tarsin_sync_prepare(m_db, utf8.constData(), static_cast<int>(utf8.size()), &stmt.handle);
    if (rc != TARSIN_SYNC_OK)
        fail(rc, sql);
    bindAllSyncDatabase(stmt.handle, args);
    std::vector<SqlRow> rows;
    const int count = tarsin_sync_column_count(stmt.handle);
    auto names = std::make_shared<std::vector<QString>>();
    for (int i = 0; i < count; ++i)
        names->push_back(QString::fromUtf8(tarsin_sync_column_name(stmt.handle, i)));
    while ((rc = tarsin_sync_step(stmt.handle)) == TARSIN_SYNC_ROW) {
        std::vector<SqlValue> values;
        values.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            values.push_back(columnValueSyncDatabase(stmt.handle, i));
        rows.emplace_back(names, std::move(values));
    }
    if (rc != TARSIN_SYNC_DONE)
        fail(rc, sql);
    return rows;
}

std::int64_t SyncDatabase::RowBytes::integer(int column) const
{
    return tarsin_sync_column_int64(static_cast<TarsinSyncStmt *>(m_stmt), column);
}

std::string_view SyncDatabase::RowBytes::text(int column) const
{
    auto *stmt = static_cast<TarsinSyncStmt *>(m_stmt);
    const auto *bytes = reinterpret_cast<const char *>(tarsin_sync_column_text(stmt, column));
    if (bytes == nullptr)
        return {};
    return std::string_view(bytes, std::size_t(tarsin_sync_column_bytes(stmt, column)));
}

void SyncDatabase::eachRow(const QString &sql, const SqlArgs &args,
                           const std::function<void(const RowBytes &)> &row)
{
    const std::lock_guard<std::recursive_mutex> hold(m_lock);
    const QByteArray utf8 = sql.toUtf8();
    Statement stmt;
    int rc =
        tarsin_sync_prepare(m_db, utf8.constData(), static_cast<int>(utf8.size()), &stmt.handle);
    if (rc != TARSIN_SYNC_OK)
        fail(rc, sql);
    bindAllSyncDatabase(stmt.handle, args);
    const RowBytes bytes(stmt.handle);
    while ((rc = tarsin_sync_step(stmt.handle)) == TARSIN_SYNC_ROW)
        row(bytes);
    if (rc != TARSIN_SYNC_DONE)
        fail(rc, sql);
}

int SyncDatabase::execute(const QString &sql, const SqlArgs &args)
{
    const std::lock_guard<std::recursive_mutex> hold(m_lock);
    query(sql, args);
    return static_cast<int>(queryOne(QStringLiteral("SELECT changes() AS n"))->intValue("n"));
}

std::optional<SqlRow> SyncDatabase::queryOne(const QString &sql, const SqlArgs &args)
{
    auto rows = query(sql, args);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

void SyncDatabase::begin()
{
    query(QStringLiteral("BEGIN IMMEDIATE"));
}

void SyncDatabase::commit()
{
    query(QStringLiteral("COMMIT"));
}

void SyncDatabase::rollback()
{
    if (tarsin_sync_autocommit(m_db) == 0)
        tarsin_sync_exec(m_db, "ROLLBACK", nullptr);
}

nlohmann::json SyncDatabase::controlOnce(const QString &command, const SqlArg &payload)
{
    const auto row =
        queryOne(QStringLiteral("SELECT powersync_control(?, ?) AS r"), {command, payload});
    const QString text = row ? row->text("r") : QString();
    if (text.isEmpty())
        return nlohmann::json::array();
    return nlohmann::json::parse(text.toStdString());
}

nlohmann::json SyncDatabase::controlLineText(const QByteArray &line)
{
    // Bytes that are not UTF-8 go the way of every other text, made valid on the way.
    if (!QByteArrayView(line).isValidUtf8())
        return controlOnce(QStringLiteral("line_text"), SqlArg(QString::fromUtf8(line)));
    // A line of the stream is about 1 MiB: handed over as it came, not turned into UTF-16 and
    // back.
    static const QByteArray kSql = QByteArrayLiteral("SELECT powersync_control('line_text', ?)");
    Statement stmt;
    int rc =
        tarsin_sync_prepare(m_db, kSql.constData(), static_cast<int>(kSql.size()), &stmt.handle);
    if (rc != TARSIN_SYNC_OK)
        fail(rc, QString::fromLatin1(kSql));
    tarsin_sync_bind_text(stmt.handle, 1, line.constData(), static_cast<int>(line.size()));
    rc = tarsin_sync_step(stmt.handle);
    if (rc != TARSIN_SYNC_ROW && rc != TARSIN_SYNC_DONE)
        fail(rc, QString::fromLatin1(kSql));
    const auto *text = rc == TARSIN_SYNC_ROW
                           ? reinterpret_cast<const char *>(tarsin_sync_column_text(stmt.handle, 0))
                           : nullptr;
    if (text == nullptr || *text == '\0')
        return nlohmann::json::array();
    return nlohmann::json::parse(
        std::string_view(text, std::size_t(tarsin_sync_column_bytes(stmt.handle, 0))));
}

nlohmann::json SyncDatabase::control(const QString &command, const std::optional<QString> &payload)
{
    return transaction([&] { return controlOnce(command, payload ? SqlArg(*payload) : SqlArg()); });
}

namespace {

// The core takes a row whose data is not a JSON object (an array, a number) as nothing at all:
// such rows are noted here as set aside, so that they are counted and shown instead of
// vanishing. A line holds them only where an op's data string does not open an object.
void setAsideRowsThatAreNoObject(SyncDatabase &db, const QByteArray &line)
{
    static const QByteArray kData = QByteArrayLiteral("\"data\":\"");
    bool suspect = false;
    for (qsizetype at = line.indexOf(kData); at >= 0; at = line.indexOf(kData, at + 1)) {
        const qsizetype next = at + kData.size();
        if (next < line.size() && line.at(next) != '{') {
            suspect = true;
            break;
        }
    }
    if (!suspect)
        return;
    const auto parsed = nlohmann::json::parse(line.toStdString(), nullptr, false);
    const nlohmann::json *ops = nullptr;
    if (parsed.is_object() && parsed.contains("data") && parsed["data"].is_object() &&
        parsed["data"].contains("data") && parsed["data"]["data"].is_array())
        ops = &parsed["data"]["data"];
    if (ops == nullptr)
        return;
    ensureSetAsideTable(db);
    for (const nlohmann::json &op : *ops) {
        if (!op.is_object() || !op.contains("data") || !op["data"].is_string() ||
            !op.contains("object_type") || !op["object_type"].is_string() ||
            !op.contains("object_id") || !op["object_id"].is_string())
            continue;
        const auto data = nlohmann::json::parse(op["data"].get<std::string>(), nullptr, false);
        if (data.is_object())
            continue;
        const QString table = QString::fromStdString(op["object_type"].get<std::string>());
        const QString id = QString::fromStdString(op["object_id"].get<std::string>());
        appLog(QStringLiteral("sync mirror: set aside a received row ") + table + QLatin1Char('/') +
               id + QStringLiteral(" — the row's data is not a JSON object"));
        db.execute(QStringLiteral("DELETE FROM sync_set_aside WHERE op = 'receive' AND "
                                  "table_name = ? AND row_id = ?"),
                   {table, id});
        db.execute(QStringLiteral("INSERT INTO sync_set_aside (op, table_name, row_id, data, "
                                  "reason, set_aside_at) VALUES ('receive', ?, ?, NULL, ?, ?)"),
                   {table, id, QStringLiteral("the row's data is not a JSON object"),
                    QDateTime::currentMSecsSinceEpoch()});
    }
}

} // namespace

nlohmann::json SyncDatabase::controlLines(const std::vector<QByteArray> &lines,
                                          const std::function<bool()> &keepGoing)
{
    const std::lock_guard<std::recursive_mutex> hold(m_lock);
    // What the lines write is the service's to send again: a power cut may lose the last
    // batches (the log is written in order, so only a tail of them, and the core resumes from
    // what it holds) but never leaves the file damaged. Without a flush to the disk at each
    // batch, and a checkpoint only every 64 MiB of log, a first download waits far less for
    // the disk. Every other write still reaches the disk when it commits, with these batches
    // before it.
    query(QStringLiteral("PRAGMA synchronous = NORMAL"));
    query(QStringLiteral("PRAGMA wal_autocheckpoint = 16384"));
    // Also after a batch that failed, and without throwing from the guard.
    const auto restore = qScopeGuard([this] {
        tarsin_sync_exec(m_db, "PRAGMA wal_autocheckpoint = 1000; PRAGMA synchronous = FULL",
                         nullptr);
    });
    return transaction([&] {
        nlohmann::json all = nlohmann::json::array();
        for (const QByteArray &line : lines) {
            if (keepGoing && !keepGoing())
                break;
            setAsideRowsThatAreNoObject(*this, line);
            nlohmann::json instructions = controlLineText(line);
            bool closing = false;
            for (auto &instruction : instructions) {
                closing = closing || instruction.contains("CloseSyncStream");
                // A status replaces the one just before it: only the latest of a run tells
                // anything, and thousands of them would be handled one by one on the UI thread.
                if (instruction.contains("UpdateSyncStatus") && !all.empty() &&
                    all.back().contains("UpdateSyncStatus"))
                    all.back() = std::move(instruction);
                else
                    all.push_back(std::move(instruction));
            }
            if (closing)
                break;
        }
        return all;
    });
}

std::int64_t SyncDatabase::pendingUploadCount()
{
    const auto row = queryOne(QStringLiteral("SELECT count(*) AS n FROM ps_crud"));
    return row ? row->intValue("n") : 0;
}

QString SyncDatabase::probeCore()
{
    TarsinSyncDb *db = nullptr;
    const int rc = tarsin_sync_open(":memory:", &db);
    const auto closing = qScopeGuard([db] { tarsin_sync_close(db); });
    if (rc != TARSIN_SYNC_OK)
        throw DatabaseError(rc, QStringLiteral("Could not open a sync connection."));
    loadCore(db);
    TarsinSyncStmt *stmt = nullptr;
    const QByteArray sql("SELECT powersync_rs_version()");
    QString version;
    if (tarsin_sync_prepare(db, sql.constData(), static_cast<int>(sql.size()), &stmt) ==
            TARSIN_SYNC_OK &&
        tarsin_sync_step(stmt) == TARSIN_SYNC_ROW)
        version =
            QString::fromUtf8(reinterpret_cast<const char *>(tarsin_sync_column_text(stmt, 0)));
    tarsin_sync_finalize(stmt);
    if (version.isEmpty())
        throw DatabaseError(1, QStringLiteral("The sync client core did not answer."));
    return version;
}

QString SyncDatabase::coreVersion()
{
    const auto row = queryOne(QStringLiteral("SELECT powersync_rs_version() AS v"));
    return row ? row->text("v") : QString();
}

} // namespace tarsin
