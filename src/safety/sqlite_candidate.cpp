/*
 * Runs a few fixed statements on a database file over a read-only SQLite connection of its own.
 * The constructor opens and restricts the connection, the destructor closes it, and each method in
 * between passes its SQL to one helper that prepares, steps and finalizes. Opening reads little of
 * the file, so one that is no database may fail only at the first statement; callers have to
 * expect DatabaseError from the methods as well as from the constructor.
 */
#include "safety/sqlite_candidate.h"

#include "database/database_error.h"

#include <QFile>

#include <sqlite3.h>

namespace tarsin {

namespace {

// One statement with at most one text argument; calls `row` for each result row and throws
// DatabaseError on any SQLite error, malformed files included.
template <class Row> void eachRow(sqlite3 *db, const char *sql, const QByteArray *argument, Row row)
{
    sqlite3_stmt *statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        throw DatabaseError(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
    }
    if (argument)
        sqlite3_bind_text(statement, 1, argument->constData(), int(argument->size()),
                          SQLITE_TRANSIENT);
    // A callback that returns false stops the loop with rc still SQLITE_ROW, which is why that
    // value counts as success below.
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (!row(statement))
            break;
    }
    const bool failed = rc != SQLITE_ROW && rc != SQLITE_DONE;
    // Finalized before the throw so that a failed statement does not stay open and keep
    // sqlite3_close() from closing the connection.
    sqlite3_finalize(statement);
    if (failed)
        throw DatabaseError(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

} // namespace

SqliteCandidate::SqliteCandidate(const QString &path)
{
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message =
            m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        // SQLite can hand back a handle even when opening fails, and the destructor does not run
        // for a constructor that throws, so it is closed here.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DatabaseError(rc, message);
    }
    sqlite3_extended_result_codes(m_db, 1);
    // A writer's checkpoint can hold the file for a moment.
    sqlite3_busy_timeout(m_db, 5000);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
}

SqliteCandidate::~SqliteCandidate()
{
    sqlite3_close(m_db);
}

bool SqliteCandidate::integrityCheckPasses()
{
    bool ok = false;
    // A sound file gives the single row "ok"; otherwise the first row already describes a problem,
    // so one row decides.
    eachRow(m_db, "PRAGMA integrity_check", nullptr, [&](sqlite3_stmt *statement) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        ok = text && qstrcmp(text, "ok") == 0;
        return false;
    });
    return ok;
}

int SqliteCandidate::userVersion()
{
    // A database that never set its version reports 0.
    int version = 0;
    eachRow(m_db, "PRAGMA user_version", nullptr, [&](sqlite3_stmt *statement) {
        version = sqlite3_column_int(statement, 0);
        return false;
    });
    return version;
}

bool SqliteCandidate::hasTable(const QString &name)
{
    bool found = false;
    const QByteArray utf8 = name.toUtf8();
    eachRow(m_db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?", &utf8,
            [&](sqlite3_stmt *) {
                found = true;
                return false;
            });
    return found;
}

void SqliteCandidate::vacuumInto(const QString &target)
{
    const QByteArray utf8 = target.toUtf8();
    // The statement gives no rows: the whole copy happens in the first step. SQLite refuses a
    // target that already exists with content.
    eachRow(m_db, "VACUUM INTO ?", &utf8, [](sqlite3_stmt *) { return false; });
}

} // namespace tarsin
