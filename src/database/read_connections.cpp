#include "database/read_connections.h"

#include "shared/user_facing_error.h"

#include <QMutexLocker>

namespace tarsin {

ReadConnections::ReadConnections()
{
    m_pool.setObjectName(QStringLiteral("database readers"));
    m_pool.setMaxThreadCount(kThreads);
}

ReadConnections::~ReadConnections()
{
    shutdown();
}

void ReadConnections::setPath(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_path = path;
}

bool ReadConnections::isOpen() const
{
    QMutexLocker lock(&m_mutex);
    return !m_path.isEmpty() && !m_closed;
}

void ReadConnections::start(QFuture<void> opened, ReadScope scope, Job job, Done done)
{
    m_pool.start([this, opened = std::move(opened), scope, job = std::move(job),
                  done = std::move(done)]() mutable {
        // Nothing may escape the pool thread: every failure goes to the caller's future.
        std::exception_ptr error;
        try {
            runJob(opened, scope, job);
        } catch (...) {
            error = std::current_exception();
        }
        done(error);
    });
}

void ReadConnections::runJob(QFuture<void> opened, ReadScope scope, const Job &job)
{
    // Rethrows the opening's failure, as the worker's own jobs would.
    opened.waitForFinished();
    std::unique_ptr<Connection> connection = take();
    if (scope == ReadScope::PerStatement) {
        job(*connection); // a failed statement leaves no transaction open
        giveBack(std::move(connection));
        return;
    }
    // One snapshot for every statement of the read, as the worker's serial jobs gave.
    connection->execute(QStringLiteral("BEGIN"));
    try {
        job(*connection);
        connection->execute(QStringLiteral("COMMIT"));
    } catch (...) {
        // The read's own failure is the one reported; a connection that cannot end its
        // transaction is dropped instead of going back to the idle ones.
        bool ended = true;
        try {
            connection->execute(QStringLiteral("ROLLBACK"));
        } catch (...) {
            ended = false;
        }
        if (ended)
            giveBack(std::move(connection));
        throw;
    }
    giveBack(std::move(connection));
}

std::unique_ptr<Connection> ReadConnections::take()
{
    QString path;
    {
        QMutexLocker lock(&m_mutex);
        if (m_closed || m_path.isEmpty())
            throw InvalidStateError(QStringLiteral("The database has been closed."));
        if (!m_idle.empty()) {
            std::unique_ptr<Connection> connection = std::move(m_idle.back());
            m_idle.pop_back();
            return connection;
        }
        path = m_path;
    }
    auto connection = std::make_unique<Connection>(path, Connection::Mode::ReadOnly);
    connection->execute(QStringLiteral("PRAGMA busy_timeout=5000;"));
    connection->execute(QStringLiteral("PRAGMA cache_size=-32768;"));
    return connection;
}

void ReadConnections::giveBack(std::unique_ptr<Connection> connection)
{
    QMutexLocker lock(&m_mutex);
    if (!m_closed)
        m_idle.push_back(std::move(connection));
}

void ReadConnections::shutdown()
{
    {
        QMutexLocker lock(&m_mutex);
        m_closed = true;
    }
    m_pool.waitForDone();
    QMutexLocker lock(&m_mutex);
    m_idle.clear();
}

} // namespace tarsin
