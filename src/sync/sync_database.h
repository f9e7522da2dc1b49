#pragma once

#include "database/sql_arg.h"
#include "records/sql_row.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <vector>

struct TarsinSyncDb;

namespace tarsin {

// The sync database: a second SQLite file with the sync client core loaded into its one
// connection. The core owns the table views, the upload queue (ps_crud) and the sync protocol
// state (powersync_control); this class runs statements on it and nothing else. Failures are
// DatabaseError values carrying SQLite's codes.
class SyncDatabase final
{
public:
    // Opens (creating) the file, loads the core and declares the sync schema.
    static std::unique_ptr<SyncDatabase> open(const QString &path);
    ~SyncDatabase();
    SyncDatabase(const SyncDatabase &) = delete;
    SyncDatabase &operator=(const SyncDatabase &) = delete;

    const QString &path() const { return m_path; }
    // Sync files open in this process, to show that nothing is left open.
    static int openCount();

    int execute(const QString &sql, const SqlArgs &args = {});
    std::vector<SqlRow> query(const QString &sql, const SqlArgs &args = {});
    std::optional<SqlRow> queryOne(const QString &sql, const SqlArgs &args = {});

    // BEGIN IMMEDIATE ... COMMIT around f; rolled back when f throws.
    template <class F> auto transaction(F &&f)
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

    // One command of the core's sync state machine, in its own transaction; the core's
    // instructions come back as a JSON array.
    nlohmann::json control(const QString &command, const std::optional<QString> &payload = {});

    // Changes waiting in the upload queue.
    std::int64_t pendingUploadCount();

    // The core's version text, for the log.
    QString coreVersion();

private:
    explicit SyncDatabase(QString path);
    void begin();
    void commit();
    void rollback();
    [[noreturn]] void fail(int code, const QString &sql) const;

    QString m_path;
    TarsinSyncDb *m_db = nullptr;
};

} // namespace tarsin
