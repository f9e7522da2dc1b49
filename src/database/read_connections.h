#pragma once

#include "database/connection.h"

#include <QFuture>
#include <QMutex>
#include <QString>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace tarsin {

// How a long read meets the file: every statement in one snapshot, or each statement on its
// own (VACUUM INTO, which is a snapshot by itself and refuses to run inside a transaction).
enum class ReadScope { Snapshot, PerStatement };

// Read-only connections on the database file, for the long reads (reports, exports, backup
// copies, big aggregates) that would otherwise queue the user's short reads and writes behind
// them on the worker. WAL lets them read beside the worker's writes; each read sees one
// snapshot of the file. They open only after the worker has opened the file (adoption, restore
// swap, upgrade), never write, and take no part in change tracking.
class ReadConnections final
{
public:
    using Job = std::function<void(Connection &)>;
    using Done = std::function<void(std::exception_ptr)>;

    static constexpr int kThreads = 2;

    ReadConnections();
    ~ReadConnections();
    ReadConnections(const ReadConnections &) = delete;
    ReadConnections &operator=(const ReadConnections &) = delete;

    // The worker's file, once its opening succeeded. Any thread.
    void setPath(const QString &path);
    bool isOpen() const;

    // Runs job on a pool thread with an idle connection (a new one when none is idle), after
    // `opened` (the worker's opening) finished; its failure fails the job the same way.
    void start(QFuture<void> opened, ReadScope scope, Job job, Done done);

    // Waits for the reads under way, then closes every connection; later reads fail.
    void shutdown();

private:
    void runJob(QFuture<void> opened, ReadScope scope, const Job &job);
    std::unique_ptr<Connection> take();
    void giveBack(std::unique_ptr<Connection> connection);

    QThreadPool m_pool;
    mutable QMutex m_mutex;
    QString m_path;
    bool m_closed = false;
    std::vector<std::unique_ptr<Connection>> m_idle;
};

} // namespace tarsin
