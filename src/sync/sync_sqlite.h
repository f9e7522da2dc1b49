#pragma once

// The SQLite build that carries the sync database. The sync client core needs a newer SQLite
// than the system library, so a private copy is compiled with every public function static;
// these wrappers are its only way in, and nothing here clashes with the system library that
// the local database uses.

#include <cstdint>

extern "C" {

struct TarsinSyncDb;
struct TarsinSyncStmt;

enum : int {
    TARSIN_SYNC_OK = 0,
    TARSIN_SYNC_ROW = 100,
    TARSIN_SYNC_DONE = 101,
    TARSIN_SYNC_INTEGER = 1,
    TARSIN_SYNC_FLOAT = 2,
    TARSIN_SYNC_TEXT = 3,
    TARSIN_SYNC_BLOB = 4,
    TARSIN_SYNC_NULL = 5,
};

int tarsin_sync_open(const char *path, TarsinSyncDb **db);
int tarsin_sync_close(TarsinSyncDb *db);
const char *tarsin_sync_errmsg(TarsinSyncDb *db);
// Loads a shared library as an extension through the C call only: the SQL function
// load_extension() stays off.
int tarsin_sync_load_extension(TarsinSyncDb *db, const char *file, const char *entry, char **error);
void tarsin_sync_free(void *p);
int tarsin_sync_exec(TarsinSyncDb *db, const char *sql, char **error);
int tarsin_sync_prepare(TarsinSyncDb *db, const char *sql, int bytes, TarsinSyncStmt **stmt);
int tarsin_sync_step(TarsinSyncStmt *stmt);
int tarsin_sync_finalize(TarsinSyncStmt *stmt);
int tarsin_sync_bind_null(TarsinSyncStmt *stmt, int i);
int tarsin_sync_bind_int64(TarsinSyncStmt *stmt, int i, std::int64_t v);
int tarsin_sync_bind_double(TarsinSyncStmt *stmt, int i, double v);
int tarsin_sync_bind_text(TarsinSyncStmt *stmt, int i, const char *text, int bytes);
int tarsin_sync_bind_blob(TarsinSyncStmt *stmt, int i, const void *data, int bytes);
int tarsin_sync_column_count(TarsinSyncStmt *stmt);
const char *tarsin_sync_column_name(TarsinSyncStmt *stmt, int i);
int tarsin_sync_column_type(TarsinSyncStmt *stmt, int i);
std::int64_t tarsin_sync_column_int64(TarsinSyncStmt *stmt, int i);
double tarsin_sync_column_double(TarsinSyncStmt *stmt, int i);
const unsigned char *tarsin_sync_column_text(TarsinSyncStmt *stmt, int i);
const void *tarsin_sync_column_blob(TarsinSyncStmt *stmt, int i);
int tarsin_sync_column_bytes(TarsinSyncStmt *stmt, int i);
int tarsin_sync_autocommit(TarsinSyncDb *db);
const char *tarsin_sync_version(void);
}
