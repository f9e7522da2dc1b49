#pragma once

#include "database/app_database.h"
#include "support/temp_app_folder.h"
#include "support/wait.h"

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

} // namespace tarsin::test
