/* The private SQLite of the sync database: see sync_sqlite.h. */
#define SQLITE_API static
/* These settings act only because they stand before the include of sqlite3.c. This one makes a
   double-quoted name that matches no column an error instead of a string literal. */
#define SQLITE_DQS 0
#define SQLITE_DEFAULT_FOREIGN_KEYS 0
/* Serialized mode: SQLite guards each connection with its own mutex. */
#define SQLITE_THREADSAFE 1
#include "sqlite3.c"

#include <stdint.h>

/* Never defined, so callers can hold only pointers; DB and ST cast them back to the SQLite types. */
typedef struct TarsinSyncDb TarsinSyncDb;
typedef struct TarsinSyncStmt TarsinSyncStmt;

#define DB(p) ((sqlite3 *)(p))
#define ST(p) ((sqlite3_stmt *)(p))

/* The handle is passed out even on failure, since SQLite usually creates one that carries the
   error message. The caller must close it in that case too. */
int tarsin_sync_open(const char *path, TarsinSyncDb **db)
{
    sqlite3 *handle = 0;
    int rc = sqlite3_open_v2(path, &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 0);
    *db = (TarsinSyncDb *)handle;
    /* A locked database is retried for up to 5000 ms before a call gives SQLITE_BUSY. */
    if (rc == SQLITE_OK)
        sqlite3_busy_timeout(handle, 5000);
    return rc;
}
/* With statements still open, close_v2 defers the real close until the last one is finalized. */
int tarsin_sync_close(TarsinSyncDb *db) { return sqlite3_close_v2(DB(db)); }
const char *tarsin_sync_errmsg(TarsinSyncDb *db) { return sqlite3_errmsg(DB(db)); }
int tarsin_sync_load_extension(TarsinSyncDb *db, const char *file, const char *entry,
                               char **error)
{
    int rc = sqlite3_db_config(DB(db), SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, (int *)0);
    if (rc != SQLITE_OK)
        return rc;
    rc = sqlite3_load_extension(DB(db), file, entry, error);
    /* Switched off again whether or not the load succeeded; rc keeps the load's own result. A
       message left in error is released with tarsin_sync_free. */
    sqlite3_db_config(DB(db), SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, (int *)0);
    return rc;
}
void tarsin_sync_free(void *p) { sqlite3_free(p); }
/* Runs every statement in sql up to the first error; without a callback, result rows are dropped. */
int tarsin_sync_exec(TarsinSyncDb *db, const char *sql, char **error)
{
    return sqlite3_exec(DB(db), sql, 0, 0, error);
}
int tarsin_sync_prepare(TarsinSyncDb *db, const char *sql, int bytes, TarsinSyncStmt **stmt)
{
    /* Only the first statement is compiled and the tail is discarded: "SELECT 1; SELECT 2"
       prepares just the first. Blank text gives success with a null statement. */
    return sqlite3_prepare_v2(DB(db), sql, bytes, (sqlite3_stmt **)stmt, 0);
}
int tarsin_sync_step(TarsinSyncStmt *stmt) { return sqlite3_step(ST(stmt)); }
int tarsin_sync_finalize(TarsinSyncStmt *stmt) { return sqlite3_finalize(ST(stmt)); }
int tarsin_sync_bind_null(TarsinSyncStmt *stmt, int i) { return sqlite3_bind_null(ST(stmt), i); }
/* Bind indexes start at 1, column indexes at 0. */
int tarsin_sync_bind_int64(TarsinSyncStmt *stmt, int i, int64_t v)
{
    return sqlite3_bind_int64(ST(stmt), i, v);
}
int tarsin_sync_bind_double(TarsinSyncStmt *stmt, int i, double v)
{
    return sqlite3_bind_double(ST(stmt), i, v);
}
int tarsin_sync_bind_text(TarsinSyncStmt *stmt, int i, const char *text, int bytes)
{
    /* SQLITE_TRANSIENT makes SQLite copy the bytes before returning, so the caller may free its
       buffer at once. */
    return sqlite3_bind_text(ST(stmt), i, text, bytes, SQLITE_TRANSIENT);
}
int tarsin_sync_bind_blob(TarsinSyncStmt *stmt, int i, const void *data, int bytes)
{
    /* A null pointer binds NULL, so an empty blob needs a non-null pointer with a length of 0. */
    return sqlite3_bind_blob(ST(stmt), i, data, bytes, SQLITE_TRANSIENT);
}
int tarsin_sync_column_count(TarsinSyncStmt *stmt) { return sqlite3_column_count(ST(stmt)); }
const char *tarsin_sync_column_name(TarsinSyncStmt *stmt, int i)
{
    return sqlite3_column_name(ST(stmt), i);
}
/* Ask for the type before reading the value: a read that converts the column leaves its type
   undefined. */
int tarsin_sync_column_type(TarsinSyncStmt *stmt, int i) { return sqlite3_column_type(ST(stmt), i); }
int64_t tarsin_sync_column_int64(TarsinSyncStmt *stmt, int i)
{
    return sqlite3_column_int64(ST(stmt), i);
}
double tarsin_sync_column_double(TarsinSyncStmt *stmt, int i)
{
    return sqlite3_column_double(ST(stmt), i);
}
const unsigned char *tarsin_sync_column_text(TarsinSyncStmt *stmt, int i)
{
    /* The pointer lasts until the next step, finalize or converting read of the column; copy the
       text before then. */
    return sqlite3_column_text(ST(stmt), i);
}
const void *tarsin_sync_column_blob(TarsinSyncStmt *stmt, int i)
{
    return sqlite3_column_blob(ST(stmt), i);
}
int tarsin_sync_column_bytes(TarsinSyncStmt *stmt, int i) { return sqlite3_column_bytes(ST(stmt), i); }
/* Nonzero outside a transaction, 0 between BEGIN and its COMMIT or ROLLBACK. */
int tarsin_sync_autocommit(TarsinSyncDb *db) { return sqlite3_get_autocommit(DB(db)); }
const char *tarsin_sync_version(void) { return sqlite3_libversion(); }
