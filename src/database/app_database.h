#pragma once

#include "database/connection.h"
#include "database/live_query.h"
#include "database/read_connections.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>

namespace tarsin {

class Migrations;

// The one database of the process. A worker thread owns the one connection; every access is
// a function run there, answered through a QFuture. The file is opened at the first call with
// the full opening sequence; an opening that fails stays failed for the run.
class AppDatabase final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppDatabase)

public:
    static constexpr int schemaVersion = 33;
    static constexpr const char *fileName = "tarsin.sqlite";

    // The folder is asked for at the opening; by default ensureAppSupportDirectory().
    explicit AppDatabase(std::function<QString()> folder = {}, QObject *parent = nullptr);
    ~AppDatabase() override;

    template <class F> auto run(F &&f) -> QFuture<std::invoke_result_t<F, Connection &>>
    {
        using R = std::invoke_result_t<F, Connection &>;
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        post(
            [promise, fn = std::forward<F>(f)](Connection &connection) mutable {
                if constexpr (std::is_void_v<R>)
                    fn(connection);
                else
                    promise->addResult(fn(connection));
            },
            [promise](std::exception_ptr error) {
                if (error)
                    promise->setException(error);
                promise->finish();
            });
        return future;
    }

    // One BEGIN IMMEDIATE ... COMMIT around f; rolled back when f throws.
    template <class F> auto transaction(F &&f) -> QFuture<std::invoke_result_t<F, Connection &>>
    {
        return run([fn = std::forward<F>(f)](Connection &connection) mutable {
            return connection.transaction([&] { return fn(connection); });
        });
    }

    // A long read (a report, an export, a backup copy, a big aggregate) on a read-only
    // connection of its own beside the worker, so that it never holds up the user's short
    // reads and writes. Every statement of f reads one snapshot of the file; a write fails
    // (SQLITE_READONLY) and nothing f does reaches the change tracking.
    template <class F>
    auto read(F &&f, ReadScope scope = ReadScope::Snapshot)
        -> QFuture<std::invoke_result_t<F, Connection &>>
    {
        using R = std::invoke_result_t<F, Connection &>;
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        postRead(
            scope,
            [promise, fn = std::forward<F>(f)](Connection &connection) mutable {
                if constexpr (std::is_void_v<R>)
                    fn(connection);
                else
                    promise->addResult(fn(connection));
            },
            [promise](std::exception_ptr error) {
                if (error)
                    promise->setException(error);
                promise->finish();
            });
        return future;
    }

    // A live query owned by `parent` (or the caller, when parent is null).
    template <class F> auto watch(F &&f, QObject *parent = nullptr)
    {
        using R = std::invoke_result_t<F, Connection &>;
        auto *query =
            new LiveQuery<R>(*this, std::function<R(Connection &)>(std::forward<F>(f)), parent);
        registerLiveQuery(query);
        return query;
    }

    // Ends every live query, then closes the connection and stops the worker.
    QFuture<void> close();
    bool isClosed() const { return m_closed; }

signals:
    // After each commit that changed tables, on the UI thread.
    void tablesChanged(const QSet<QString> &tables);

private:
    friend class LiveQueryBase;
    using Job = std::function<void(Connection &)>;
    using Done = std::function<void(std::exception_ptr)>;
    void post(Job job, Done done);
    void postRead(ReadScope scope, Job job, Done done);
    void runJob(const Job &job, const Done &done);
    Connection &openOnWorker();
    void registerLiveQuery(LiveQueryBase *query);
    void unregisterLiveQuery(LiveQueryBase *query);
    void notifyChanged(const QSet<QString> &tables);

    std::function<QString()> m_folder;
    QThread m_thread;
    QObject *m_workerContext = nullptr;       // lives in m_thread
    std::unique_ptr<Connection> m_connection; // worker-only
    std::exception_ptr m_openError;           // worker-only
    QString m_dataFolder;                     // worker-only: where the book is
    QString m_bookPath;                       // worker-only: the open book's file
    bool m_openAttempted = false;             // worker-only
    bool m_closed = false;
    QList<LiveQueryBase *> m_liveQueries;
    std::unique_ptr<ReadConnections> m_readers = std::make_unique<ReadConnections>();
};

} // namespace tarsin
