/*
 * Wraps one SQLite connection: statements are prepared once per SQL text, run with bound
 * arguments, and watched for the tables they touch. While a statement is compiled, the authorizer
 * notes the tables it reads or deletes from; while it runs, the update hook notes the tables
 * written. After a statement, its reads go to the read sink, and the writes go to the commit
 * listener once no transaction is open; a full rollback drops them. Neither the handle nor this
 * bookkeeping is locked, so a connection must be used by one thread at a time. SQLite failures
 * leave as DatabaseError.
 */
#include "database/connection.h"

#include "database/database_error.h"
#include "database/sql_cursor.h"
#include "records/record_ops.h"
#include "records/table_info.h"
#include "shared/clock.h"

#include <sqlite3.h>

#include <algorithm>

namespace tarsin {

// SQLite has no boolean storage class, so true and false become the integers 1 and 0. The empty
// field value becomes an empty SqlValue, which bind() sends as NULL.
SqlArg::SqlArg(const FieldValue &v)
{
    std::visit(
        [this](const auto &x) {
            using VConnection = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<VConnection, std::monostate>)
                m_value = SqlValue{};
            else if constexpr (std::is_same_v<VConnection, bool>)
                m_value = static_cast<std::int64_t>(x ? 1 : 0);
            else
                m_value = x;
        },
        v);
}

// A duplicate primary key has an extended code of its own, so both are tested. The primary code
// would not do: it is the same for every kind of constraint.
bool DatabaseError::isUniqueViolation() const
{
    return m_extendedCode == SQLITE_CONSTRAINT_UNIQUE ||
           m_extendedCode == SQLITE_CONSTRAINT_PRIMARYKEY;
}

bool DatabaseError::isForeignKeyViolation() const
{
    return m_extendedCode == SQLITE_CONSTRAINT_FOREIGNKEY;
}

// A compiled statement with the table names its compilation revealed. The sets are filled once,
// during prepare(), and serve every later run from the cache.
struct Connection::Statement
{
    sqlite3_stmt *handle = nullptr;
    QSet<QString> reads;
    QSet<QString> deletes; // DELETE may skip the update hook (truncate optimisation)
    // Passed to each row that query() builds, so the names are decoded once per statement and not
    // once per row.
    std::shared_ptr<const std::vector<QString>> names;
    // After a failed prepare the handle is still null, and finalizing null does nothing.
    ~Statement() { sqlite3_finalize(handle); }
};

namespace {

// Resets a statement and clears its bindings on every way out of a use.
class StatementUse final
{
public:
    explicit StatementUse(sqlite3_stmt *statement)
        : m_statement(statement)
    {
    }
    ~StatementUse()
    {
        // A statement that was stepped but not reset refuses new bindings, so its next use from
        // the cache would fail. The return code is ignored because it only repeats the error of
        // the last step.
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    StatementUse(const StatementUse &) = delete;
    StatementUse &operator=(const StatementUse &) = delete;

private:
    sqlite3_stmt *m_statement;
};

// Goes by the storage class of the value at hand, not the declared column type, since an ordinary
// SQLite column can hold any class. NULL falls to the default and gives an empty value.
SqlValue columnValue(sqlite3_stmt *statement, int i)
{
    switch (sqlite3_column_type(statement, i)) {
    case SQLITE_INTEGER:
        return static_cast<std::int64_t>(sqlite3_column_int64(statement, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, i);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, i)),
                                 sqlite3_column_bytes(statement, i));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, i)),
                          sqlite3_column_bytes(statement, i));
    default:
        return {};
    }
}

} // namespace

Connection::Connection(const QString &path, Mode mode)
{
    const int flags =
        mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int rc =
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite normally hands back a handle even when opening fails, and the message and system
    // error must be read from it before it is closed. Closing has to happen here, as the
    // destructor does not run when a constructor throws.
    if (rc != SQLITE_OK) {
        const QString message =
            m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        const int systemErrno = m_db ? sqlite3_system_errno(m_db) : 0;
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DatabaseError(rc, message, QString(), systemErrno);
    }
    // The unique and foreign key tests on DatabaseError depend on these detailed codes.
    sqlite3_extended_result_codes(m_db, 1);
    // A restored or adopted file is not trusted to run native code.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // Set before any statement is prepared, since the table names are collected only during
    // compilation. The callbacks keep this object's address, so it must stay in place while the
    // handle is open.
    sqlite3_set_authorizer(m_db, &Connection::authorizer, this);
    sqlite3_update_hook(m_db, &Connection::updateHook, this);
    sqlite3_rollback_hook(m_db, &Connection::rollbackHook, this);
}

Connection::~Connection()
{
    // Statements go first: sqlite3_close refuses with SQLITE_BUSY while one is still alive, and
    // the file would stay open.
    m_cache.clear();
    sqlite3_close(m_db);
}

// Permits every action and only takes notes. For a read or a delete, SQLite passes the table's
// name as the first text argument.
int Connection::authorizer(void *self, int action, const char *a, const char *, const char *,
                           const char *)
{
    auto *connection = static_cast<Connection *>(self);
    Statement *statement = connection->m_preparing;
    // SQLite also calls this for scripts and when it recompiles a statement after a schema change.
    // No statement is being prepared by this class then, so there is nowhere to put the name. Some
    // actions carry no name at all.
    if (!statement || !a)
        return SQLITE_OK;
    if (action == SQLITE_READ)
        statement->reads.insert(QString::fromUtf8(a));
    else if (action == SQLITE_DELETE)
        statement->deletes.insert(QString::fromUtf8(a));
    return SQLITE_OK;
}

void Connection::updateHook(void *self, int, const char *, const char *table, long long)
{
    // Called for every row: a bulk write names the same table each time, and one entry is
    // enough, so the set is touched only when the table differs from the last one.
    auto *connection = static_cast<Connection *>(self);
    if (connection->m_lastWrittenTable == table)
        return;
    connection->m_lastWrittenTable = table;
    connection->m_pendingWrites.insert(QString::fromUtf8(table));
}

// Also runs when SQLite ends a transaction by itself after a serious error, such as a full disk,
// so undone writes are not announced later.
void Connection::rollbackHook(void *self)
{
    static_cast<Connection *>(self)->clearPendingWrites();
}

// Both must be cleared together. If the last table stayed at "items" while the set was emptied,
// the next write to "items" would look already noted and would not be announced.
void Connection::clearPendingWrites()
{
    m_pendingWrites.clear();
    m_lastWrittenTable.clear();
}

// Replaces the earlier list. Names are kept as UTF-8 bytes so that versionStamp() can look up a C
// string without converting it.
void Connection::stampVersionsOf(const QStringList &tables)
{
    m_versionedTables.clear();
    for (const QString &table : tables)
        m_versionedTables.insert(table.toUtf8());
}

// Gives the current time, or one more than the stored clock version when that is higher, so the
// stamp exceeds the stored version even if the system clock was set back. With a stored version of
// 1000, a time of 990 gives 1001 and a time of 2000 gives 2000. Tables outside the list get the
// plain time.
std::int64_t Connection::versionStamp(const char *table)
{
    const std::int64_t now = nowUtcMillis();
    // The capture leaves the oldest version (a seeded row) and every row written while it is
    // paused as it was written.
    if (now <= 0 || m_versionedTables.isEmpty() ||
        !m_versionedTables.contains(QByteArray::fromRawData(table, qstrlen(table))))
        return now;
    // While the capture is paused the condition is false and no row comes back, so the step ends
    // with SQLITE_DONE and the plain time is returned.
    static const QString sql = QStringLiteral(
        "SELECT version FROM sync_version_clock WHERE id = 1 AND (SELECT paused FROM "
        "sync_capture_state WHERE id = 1) = 0");
    Statement *statement = nullptr;
    try {
        statement = &prepare(sql);
    } catch (const DatabaseError &) {
        // The capture's tables went with a rolled-back transaction, and its triggers with them.
        m_versionedTables.clear();
        // With the list now empty, later stamps skip the lookup until stampVersionsOf() fills it
        // again.
        return now;
    }
    // afterStatement() is not called for this lookup, so the clock tables do not show up among the
    // tables a caller has read.
    StatementUse use(statement->handle);
    const int rc = sqlite3_step(statement->handle);
    if (rc == SQLITE_ROW)
        return std::max<std::int64_t>(now, sqlite3_column_int64(statement->handle, 0) + 1);
    if (rc != SQLITE_DONE)
        fail(sql);
    return now;
}

// Reads the handle's last error, so it must run before any other SQLite call on this connection
// replaces it. In the callers the exception is built before StatementUse resets the statement.
void Connection::fail(const QString &sql) const
{
    throw DatabaseError(sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)),
                        sql, sqlite3_system_errno(m_db));
}

// The cache is keyed by the whole SQL text, so changing values belong in the arguments; written
// into the text, each one would add another entry. Entries are held by pointer, so a returned
// reference stays valid while other statements are added. Only the first statement of a text is
// compiled; several go through executeScript().
Connection::Statement &Connection::prepare(const QString &sql)
{
    if (auto it = m_cache.find(sql); it != m_cache.end())
        return *it->second;
    auto statement = std::make_unique<Statement>();
    m_preparing = statement.get();
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), static_cast<int>(utf8.size()),
                                      SQLITE_PREPARE_PERSISTENT, &statement->handle, nullptr);
    // Cleared before a failure can throw, or the authorizer would later write into a destroyed
    // statement. A statement that fails to compile is not cached.
    m_preparing = nullptr;
    if (rc != SQLITE_OK)
        fail(sql);
    auto names = std::make_shared<std::vector<QString>>();
    const int count = sqlite3_column_count(statement->handle);
    for (int i = 0; i < count; ++i)
        names->push_back(QString::fromUtf8(sqlite3_column_name(statement->handle, i)));
    statement->names = std::move(names);
    return *m_cache.emplace(sql, std::move(statement)).first->second;
}

// Arguments are matched by position, counted from 1. One too many fails with a range error; one
// too few leaves its mark NULL, because the previous use cleared the bindings.
void Connection::bind(Statement &statement, const SqlArgs &args)
{
    sqlite3_stmt *h = statement.handle;
    int index = 1;
    for (const SqlArg &arg : args) {
        const SqlValue &v = arg.value();
        int rc = SQLITE_OK;
        if (const auto *i = std::get_if<std::int64_t>(&v)) {
            rc = sqlite3_bind_int64(h, index, *i);
        } else if (const auto *d = std::get_if<double>(&v)) {
            rc = sqlite3_bind_double(h, index, *d);
        } else if (const auto *s = std::get_if<QString>(&v)) {
            const QByteArray utf8 = s->toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which is needed because the
            // UTF-8 buffer is gone before the statement is stepped.
            rc = sqlite3_bind_text64(h, index, utf8.constData(),
                                     static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
        } else if (const auto *b = std::get_if<QByteArray>(&v)) {
            rc = sqlite3_bind_blob64(h, index, b->constData(),
                                     static_cast<sqlite3_uint64>(b->size()), SQLITE_TRANSIENT);
        } else {
            rc = sqlite3_bind_null(h, index);
        }
        if (rc != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_sql(h)));
        ++index;
    }
}

// Runs after a statement has finished without error. The read sink, when set, collects the tables
// of every such statement, which tells its owner what the result depends on.
void Connection::afterStatement(Statement &statement, int changes)
{
    if (m_readSink)
        m_readSink->unite(statement.reads);
    // The names noted at compile time stand in for the missing hook calls, but only if rows were
    // really removed: a DELETE that matched nothing announces nothing.
    if (changes > 0 && !statement.deletes.isEmpty())
        m_pendingWrites.unite(statement.deletes);
    // Autocommit is off between BEGIN and COMMIT, so three writes in a transaction are announced
    // together after the COMMIT, while a single write outside one is announced at once. The set is
    // emptied before the listener is called, so anything it runs here starts with a fresh set.
    if (sqlite3_get_autocommit(m_db) && !m_pendingWrites.isEmpty()) {
        const QSet<QString> changed = std::exchange(m_pendingWrites, {});
        m_lastWrittenTable.clear();
        if (m_commitListener)
            m_commitListener(changed);
    }
}

int Connection::execute(const QString &sql, const SqlArgs &args)
{
    Statement &statement = prepare(sql);
    StatementUse use(statement.handle);
    bind(statement, args);
    int rc;
    while ((rc = sqlite3_step(statement.handle)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(sql);
    // sqlite3_changes keeps the count of the last write, so a read-only statement would otherwise
    // report the rows of an earlier one.
    const int changes = sqlite3_stmt_readonly(statement.handle) ? 0 : sqlite3_changes(m_db);
    afterStatement(statement, changes);
    return changes;
}

// Runs several statements in a row without arguments or the cache. If one fails, those before it
// stay in effect unless a transaction surrounds the script. afterStatement() is not called, so
// noted writes wait for the next statement that finishes outside a transaction.
void Connection::executeScript(const QString &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : "");
        sqlite3_free(error);
        throw DatabaseError(sqlite3_extended_errcode(m_db), message, sql,
                            sqlite3_system_errno(m_db));
    }
}

// Holds the whole result in memory; eachRow() is the way to go through a large one.
std::vector<SqlRow> Connection::query(const QString &sql, const SqlArgs &args)
{
    Statement &statement = prepare(sql);
    StatementUse use(statement.handle);
    bind(statement, args);
    std::vector<SqlRow> rows;
    const int count = static_cast<int>(statement.names->size());
    int rc;
    while ((rc = sqlite3_step(statement.handle)) == SQLITE_ROW) {
        std::vector<SqlValue> values;
        values.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            values.push_back(columnValue(statement.handle, i));
        rows.emplace_back(statement.names, std::move(values));
    }
    if (rc != SQLITE_DONE)
        fail(sql);
    afterStatement(statement, sqlite3_stmt_readonly(statement.handle) ? 0 : sqlite3_changes(m_db));
    return rows;
}

// Reads the full result before taking its first row, so a query that can match many rows should
// carry its own LIMIT 1.
std::optional<SqlRow> Connection::queryOne(const QString &sql, const SqlArgs &args)
{
    auto rows = query(sql, args);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

// No row and a NULL in the first column give the same empty value, so a caller cannot tell them
// apart.
SqlValue Connection::queryValue(const QString &sql, const SqlArgs &args)
{
    auto row = queryOne(sql, args);
    return row && row->size() > 0 ? row->at(0) : SqlValue{};
}

namespace {

// The cast is unchecked: the value's type must be exactly that of the field. A std::int64_t for a
// nullable column is written through a std::optional<std::int64_t> pointer, so a plain int would
// write the wrong type.
template <class T> void storeField(void *field, bool nullable, T &&value)
{
    if (nullable)
        *static_cast<std::optional<std::decay_t<T>> *>(field) = std::forward<T>(value);
    else
        *static_cast<std::decay_t<T> *>(field) = std::forward<T>(value);
}

// Stores a value of the column's own kind, or a NULL of a nullable column, straight into its
// field; false for anything else (a value to convert, a NULL where none may be), which the
// general reader handles.
bool readInPlace(sqlite3_stmt *statement, int i, const ColumnInfo &column, void *field)
{
    switch (sqlite3_column_type(statement, i)) {
    case SQLITE_NULL:
        if (!column.nullable)
            return false;
        if (column.type == ColumnType::Integer)
            static_cast<std::optional<std::int64_t> *>(field)->reset();
        else if (column.type == ColumnType::Text)
            static_cast<std::optional<QString> *>(field)->reset();
        else
            static_cast<std::optional<bool> *>(field)->reset();
        return true;
    case SQLITE_INTEGER:
        if (column.type == ColumnType::Text)
            return false;
        // A column that is neither Integer nor Text is held as bool, as in the NULL case above;
        // any number but 0 reads as true.
        if (column.type == ColumnType::Integer)
            storeField(field, column.nullable,
                       static_cast<std::int64_t>(sqlite3_column_int64(statement, i)));
        else
            storeField(field, column.nullable, sqlite3_column_int64(statement, i) != 0);
        return true;
    case SQLITE_TEXT:
        if (column.type != ColumnType::Text)
            return false;
        storeField(
            field, column.nullable,
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, i)),
                              sqlite3_column_bytes(statement, i)));
        return true;
    default:
        return false;
    }
}

} // namespace

// Fills records whose type is unknown here. For each row, next supplies the address of a record
// that must match the table description, and the column entries write into it, directly through
// rowField where possible and otherwise through rowSet. The context is passed on untouched.
void Connection::readRecords(const QString &sql, const SqlArgs &args, const TableInfo &table,
                             void *(*next)(void *context), void *context)
{
    Statement &statement = prepare(sql);
    StatementUse use(statement.handle);
    bind(statement, args);
    // Column positions are looked up once per query, not once per row.
    std::vector<int> positions;
    for (const ColumnInfo &column : table.columns) {
        // Stays -1 when the query does not return the column. For table columns id and name, a
        // query selecting name, id gives the positions 1 and 0. If two result columns share a
        // name, the first one counts.
        int position = -1;
        for (std::size_t i = 0; i < statement.names->size(); ++i) {
            if ((*statement.names)[i] == QLatin1StringView(column.sqlName)) {
                position = static_cast<int>(i);
                break;
            }
        }
        positions.push_back(position);
    }
    int rc;
    while ((rc = sqlite3_step(statement.handle)) == SQLITE_ROW) {
        void *record = next(context);
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const ColumnInfo &column = table.columns[c];
            if (positions[c] >= 0 && column.rowField &&
                readInPlace(statement.handle, positions[c], column, column.rowField(record)))
                continue;
            // The slower path, for columns without a direct field and values that need converting.
            // An absent column leaves the value empty, which becomes null in a nullable field and
            // an error in any other.
            FieldValue value;
            if (positions[c] >= 0) {
                const int i = positions[c];
                const int type = sqlite3_column_type(statement.handle, i);
                if (type == SQLITE_INTEGER && column.type == ColumnType::Integer) {
                    value = static_cast<std::int64_t>(sqlite3_column_int64(statement.handle, i));
                } else if (type == SQLITE_TEXT && column.type == ColumnType::Text) {
                    value = QString::fromUtf8(
                        reinterpret_cast<const char *>(sqlite3_column_text(statement.handle, i)),
                        sqlite3_column_bytes(statement.handle, i));
                } else if (type != SQLITE_NULL) {
                    value = convertStoredValue(column.type, columnValue(statement.handle, i));
                }
            }
            if (!column.nullable && std::holds_alternative<std::monostate>(value)) {
                throw RecordReadError(std::string("Null check operator used on a null value: ") +
                                      table.sqlName + "." + column.sqlName);
            }
            column.rowSet(record, std::move(value));
        }
    }
    if (rc != SQLITE_DONE)
        fail(sql);
    afterStatement(statement, 0);
}

// The one cursor shows whatever row the statement is on, so the callback must copy what it wants
// to keep. It must not run the same SQL on this connection, because the cache would hand it this
// very statement in the middle of its run.
void Connection::eachRow(const QString &sql, const SqlArgs &args,
                         const std::function<void(const SqlCursor &)> &row)
{
    Statement &statement = prepare(sql);
    StatementUse use(statement.handle);
    bind(statement, args);
    const SqlCursor cursor(statement.handle);
    int rc;
    while ((rc = sqlite3_step(statement.handle)) == SQLITE_ROW)
        row(cursor);
    if (rc != SQLITE_DONE)
        fail(sql);
    afterStatement(statement, sqlite3_stmt_readonly(statement.handle) ? 0 : sqlite3_changes(m_db));
}

std::int64_t Connection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

// Transactions nest: the outermost is a real one, the inner ones are savepoints named by depth, so
// the second begin() opens tarsin_sp_1. IMMEDIATE takes the write lock at the start, so a
// transaction that reads first cannot be refused the lock at its first write. The depth rises only
// after success.
void Connection::begin()
{
    if (m_depth == 0)
        execute(QStringLiteral("BEGIN IMMEDIATE"));
    else
        execute(QStringLiteral("SAVEPOINT tarsin_sp_%1").arg(m_depth));
    ++m_depth;
}

void Connection::commit()
{
    const int level = m_depth - 1;
    if (level == 0)
        execute(QStringLiteral("COMMIT"));
    else
        execute(QStringLiteral("RELEASE tarsin_sp_%1").arg(level));
    // Lowered only after success: when a COMMIT fails, the depth still names the open level, and
    // rollback() acts on that one.
    m_depth = level;
}

void Connection::rollback()
{
    const int level = m_depth - 1;
    // Lowered first, so the count is right even if the rollback itself fails.
    m_depth = level;
    try {
        if (level == 0) {
            // SQLite may already have ended the transaction after a serious error, and a ROLLBACK
            // without one is itself an error.
            if (!sqlite3_get_autocommit(m_db))
                execute(QStringLiteral("ROLLBACK"));
            clearPendingWrites();
        } else {
            // ROLLBACK TO undoes the changes but leaves the savepoint open; the RELEASE after it
            // closes that level.
            execute(QStringLiteral("ROLLBACK TO tarsin_sp_%1").arg(level));
            execute(QStringLiteral("RELEASE tarsin_sp_%1").arg(level));
        }
    } catch (const DatabaseError &) {
        // The original failure matters more to the caller than a failed rollback.
    }
}

} // namespace tarsin
