#pragma once

#include "database/app_database.h"
#include "support/temp_app_folder.h"
#include "support/wait.h"

#include <QSemaphore>

#include <memory>

namespace tarsin::test {

// A real database file in a temporary application folder, opened the way the program opens it.
class TestDatabase final
{
public:
    TestDatabase()
        : m_db(std::make_unique<AppDatabase>([path = m_folder.path()] { return path; }))
    {
    }

    AppDatabase &db() { return *m_db; }
    const TempAppFolder &folder() const { return m_folder; }
    QString databasePath() const { return m_folder.filePath(QStringLiteral("tarsin.sqlite")); }

    // Runs f on the worker and waits for it (rethrowing its failure).
    template <class F> auto run(F &&f) { return await(m_db->run(std::forward<F>(f))); }

    void reopen()
    {
        await(m_db->close());
        m_db = std::make_unique<AppDatabase>([path = m_folder.path()] { return path; });
    }

private:
    TempAppFolder m_folder;
    std::unique_ptr<AppDatabase> m_db;
};

// Keeps the database worker busy until released, so a test can look at a screen while its
// write is still queued; otherwise a fast worker can finish before the screen is looked at.
class WorkerHold final
{
public:
    explicit WorkerHold(AppDatabase &db)
        : m_done(db.run([this](Connection &) {
            m_started.release();
            m_gate.acquire();
        }))
    {
        m_started.acquire();
    }
    ~WorkerHold() { release(); }
    WorkerHold(const WorkerHold &) = delete;
    WorkerHold &operator=(const WorkerHold &) = delete;

    void release()
    {
        if (m_released)
            return;
        m_released = true;
        m_gate.release();
        m_done.waitForFinished();
    }

private:
    QSemaphore m_started;
    QSemaphore m_gate;
    bool m_released = false;
    QFuture<void> m_done;
};

} // namespace tarsin::test
