#pragma once

#include "database/sql_arg.h"
#include "records/sql_row.h"

#include <QFuture>
#include <QPromise>
#include <QString>

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

class QObject;
class QThread;

struct TarsinSyncDb;

namespace tarsin {

// The sync database: a second SQLite file with the sync client core loaded into its one
// connection. The core owns the table views, the upload queue (ps_crud) and the sync protocol
// state (powersync_control); this class runs statements on it and nothing else. Failures are
// DatabaseError values carrying SQLite's codes.
//
// The sync file has a worker thread of its own: the engine and the mirror hand it their
// statements with run(), so that the UI thread never waits for the core's work. The direct
// calls may be made from any thread (tests use them); a lock keeps each statement and each
// transaction whole.
class SyncDatabase final
{
public:
    // Opens (creating) the file, loads the core and declares the sync schema.
    static std::unique_ptr<SyncDatabase> open(const QString &path);
    // Loads the core into a connection of no file and gives its version: the start-up check
    // of an installed program.
    static QString probeCore();
    ~SyncDatabase();
    SyncDatabase(const SyncDatabase &) = delete;
    SyncDatabase &operator=(const SyncDatabase &) = delete;

    const QString &path() const { return m_path; }
    // Sync files open in this process, to show that nothing is left open.
    static int openCount();
    // Expires when the file closes: a coroutine that awaited run() checks it before it goes
    // on, since its owner may have closed the file meanwhile.
    std::weak_ptr<const void> lifetime() const { return m_alive; }

    int execute(const QString &sql, const SqlArgs &args = {});
    std::vector<SqlRow> query(const QString &sql, const SqlArgs &args = {});
    std::optional<SqlRow> queryOne(const QString &sql, const SqlArgs &args = {});
    // Hands each result row to `row` as SQLite holds it, without a row of values: for long
    // reads of big texts, which would otherwise go to UTF-16 and back.
    class RowBytes
    {
    public:
        std::int64_t integer(int column) const;
        // The column's text as UTF-8 (empty for NULL), valid until the next row.
        std::string_view text(int column) const;

    private:
        friend class SyncDatabase;
        explicit RowBytes(void *stmt)
            : m_stmt(stmt)
        {
        }
        void *m_stmt;
    };
    void eachRow(const QString &sql, const SqlArgs &args,
                 const std::function<void(const RowBytes &)> &row);

    // Runs f(*this) on the worker, one job after another in the order given; the result or
    // the failure arrives through the future. Jobs still queued when the file closes fail
    // without running.
    template <class F> auto run(F &&f) -> QFuture<std::invoke_result_t<F, SyncDatabase &>>
    {
        using R = std::invoke_result_t<F, SyncDatabase &>;
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        post([this, promise, fn = std::forward<F>(f)]() mutable {
            try {
                if (m_closing)
                    throwClosed();
                if constexpr (std::is_void_v<R>)
                    fn(*this);
                else
                    promise->addResult(fn(*this));
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

    // BEGIN IMMEDIATE ... COMMIT around f; rolled back when f throws.
    template <class F> auto transaction(F &&f)
    {
        const std::lock_guard<std::recursive_mutex> hold(m_lock);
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
    // Lines of the sync stream fed to the core in one transaction, their instructions in one
    // array (of a run of status updates, the last). Stops before the next line once the core asks
    // to close the stream, or once keepGoing says no.
    nlohmann::json controlLines(const std::vector<QByteArray> &lines,
                                const std::function<bool()> &keepGoing = {});

    // Changes waiting in the upload queue.
    std::int64_t pendingUploadCount();

    // The core's version text, for the log.
    QString coreVersion();

private:
    explicit SyncDatabase(QString path);
    void post(std::function<void()> job);
    [[noreturn]] static void throwClosed();
    nlohmann::json controlOnce(const QString &command, const SqlArg &payload);
    // controlOnce("line_text", line) for one line of the stream.
    nlohmann::json controlLineText(const QByteArray &line);
    void begin();
    void commit();
    void rollback();
    [[noreturn]] void fail(int code, const QString &sql) const;

    QString m_path;
    TarsinSyncDb *m_db = nullptr;
    std::shared_ptr<const void> m_alive = std::make_shared<int>(0);
    std::recursive_mutex m_lock;
    std::atomic<bool> m_closing{false};
    QThread *m_worker = nullptr;
    QObject *m_workerContext = nullptr; // lives in m_worker
};

} // namespace tarsin
