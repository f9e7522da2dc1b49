#pragma once

#include "database/sql_arg.h"
#include "records/sql_row.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tarsin {

class SqlCursor;
struct TableInfo;

// The one SQLite connection, used only on the database worker. It caches prepared
// statements, knows which tables each statement reads and writes, and reports the tables
// that a committed write changed.
class Connection final
{
public:
    enum class Mode { ReadWrite, ReadOnly };
    // ReadOnly opens an existing file for reading only: any write fails with SQLITE_READONLY.
    explicit Connection(const QString &path, Mode mode = Mode::ReadWrite);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Runs a statement to its end; returns the number of rows it changed.
    int execute(const QString &sql, const SqlArgs &args = {});
    // Runs several ;-separated statements without arguments (schema text, pragmas).
    void executeScript(const QString &sql);
    std::vector<SqlRow> query(const QString &sql, const SqlArgs &args = {});
    std::optional<SqlRow> queryOne(const QString &sql, const SqlArgs &args = {});
    // The first column of the first row, or NULL.
    SqlValue queryValue(const QString &sql, const SqlArgs &args = {});

    // Reads every result row into a record of `table`; `next` hands out the storage for the
    // next record. The typed wrapper is select<Table>().
    void readRecords(const QString &sql, const SqlArgs &args, const TableInfo &table,
                     void *(*next)(void *context), void *context);

    // Hands each result row to `row` in place (SqlCursor, by column position), for long reads
    // straight into a list's own structs: no row of variants is built. Unlike the free
    // forEachRow, the statement is cached and its tables count for live queries.
    void eachRow(const QString &sql, const SqlArgs &args,
                 const std::function<void(const SqlCursor &)> &row);

    template <class Table>
    std::vector<typename Table::Row> select(const QString &sql, const SqlArgs &args = {})
    {
        std::vector<typename Table::Row> rows;
        readRecords(sql, args, Table::info(), &appendRow<typename Table::Row>, &rows);
        return rows;
    }

    std::int64_t lastInsertRowId() const;

    // The updated_at of a new row of `table` written now: the wall clock, or, for a table the
    // sync capture stamps, the version its trigger would give it (past the book's version
    // clock while the capture runs), so that the trigger need not write the row a second time.
    std::int64_t versionStamp(const char *table);
    // The tables whose capture triggers stamp versions from the book's version clock.
    void stampVersionsOf(const QStringList &tables);

    // BEGIN IMMEDIATE ... COMMIT at the outer level, a savepoint inside another transaction;
    // rolled back when f throws, and the exception goes on to the caller.
    template <class F> auto transaction(F &&f) -> decltype(f())
    {
        begin();
        try {
            if constexpr (std::is_void_v<decltype(f())>) {
                f();
                commit();
            } else {
                auto result = f();
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }
    bool isInTransaction() const { return m_depth > 0; }

    // Tables read by the statements run while tracking is on (for live queries).
    void startReadTracking(QSet<QString> *sink) { m_readSink = sink; }
    void stopReadTracking() { m_readSink = nullptr; }

    // Called on the worker after a commit (or an autocommit write) with the changed tables.
    void setCommitListener(std::function<void(const QSet<QString> &)> listener)
    {
        m_commitListener = std::move(listener);
    }

    // Test and maintenance hook: the raw handle (for sqlite3 calls kept in .cpp files).
    sqlite3 *handle() const { return m_db; }

private:
    struct Statement;
    Statement &prepare(const QString &sql);
    void bind(Statement &statement, const SqlArgs &args);
    void afterStatement(Statement &statement, int changes);
    void begin();
    void commit();
    void rollback();
    [[noreturn]] void fail(const QString &sql) const;

    template <class Row> static void *appendRow(void *context)
    {
        return &static_cast<std::vector<Row> *>(context)->emplace_back();
    }

    static int authorizer(void *self, int action, const char *a, const char *b, const char *,
                          const char *);
    static void updateHook(void *self, int, const char *, const char *table, long long);
    static void rollbackHook(void *self);
    void clearPendingWrites();

    sqlite3 *m_db = nullptr;
    struct QStringHash
    {
        std::size_t operator()(const QString &s) const { return qHash(s); }
    };
    std::unordered_map<QString, std::unique_ptr<Statement>, QStringHash> m_cache;
    Statement *m_preparing = nullptr;
    QSet<QString> *m_readSink = nullptr;
    QSet<QString> m_pendingWrites;
    std::string m_lastWrittenTable; // the last table the update hook put in m_pendingWrites
    std::function<void(const QSet<QString> &)> m_commitListener;
    int m_depth = 0;
    QSet<QByteArray> m_versionedTables;
};

} // namespace tarsin
