#pragma once

#include <QString>

#include <memory>

struct sqlite3;

namespace tarsin {

// A database file opened read-only beside the application's database layer, with the
// defensive settings a file of unknown origin needs: no trust in its schema, no extension
// loading, no writes. Throws DatabaseError when SQLite cannot open it.
class SqliteCandidate final
{
public:
    explicit SqliteCandidate(const QString &path);
    ~SqliteCandidate();
    SqliteCandidate(const SqliteCandidate &) = delete;
    SqliteCandidate &operator=(const SqliteCandidate &) = delete;

    // "PRAGMA integrity_check" gave "ok" in the first column of its first row.
    bool integrityCheckPasses();
    // "PRAGMA user_version".
    int userVersion();
    // A table of that name in sqlite_master.
    bool hasTable(const QString &name);
    // The engine's compacted copy of the file (VACUUM INTO) at a new path: one consistent
    // snapshot, taken beside any writer of the file (WAL lets it).
    void vacuumInto(const QString &target);

private:
    sqlite3 *m_db = nullptr;
};

} // namespace tarsin
