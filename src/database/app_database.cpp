#include "database/app_database.h"

#include "database/migrations/perf_indexes.h"
#include "database/migrations/schema_creation.h"
#include "database/migrations/schema_upgrade.h"
#include "shared/app_support_directory.h"
#include "shared/user_facing_error.h"

#include <QDir>
#include <QMetaObject>

#if __has_include("database/database_file_steps.h")
#include "database/database_file_steps.h"
#define TARSIN_HAS_FILE_STEPS 1
#endif

namespace tarsin {

AppDatabase::AppDatabase(std::function<QString()> folder, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
{
    m_thread.setObjectName(QStringLiteral("database"));
    m_workerContext = new QObject;
    m_workerContext->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_workerContext, &QObject::deleteLater);
    m_thread.start();
}

AppDatabase::~AppDatabase()
{
    for (LiveQueryBase *query : std::as_const(m_liveQueries))
        query->close();
    m_liveQueries.clear();
    m_readers->shutdown();
    // Close on the worker, then wait: the connection must never outlive its thread.
    if (m_thread.isRunning()) {
        QMetaObject::invokeMethod(
            m_workerContext, [this] { m_connection.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
}

void AppDatabase::post(Job job, Done done)
{
    if (m_closed) {
        done(std::make_exception_ptr(
            InvalidStateError(QStringLiteral("The database has been closed."))));
        return;
    }
    QMetaObject::invokeMethod(
        m_workerContext,
        [this, job = std::move(job), done = std::move(done)] { runJob(job, done); },
        Qt::QueuedConnection);
}

void AppDatabase::postRead(ReadScope scope, Job job, Done done)
{
    if (m_closed) {
        done(std::make_exception_ptr(
            InvalidStateError(QStringLiteral("The database has been closed."))));
        return;
    }
    // Until the worker has opened the file (adoption, restore swap, upgrade) no reader may.
    QFuture<void> opened =
        m_readers->isOpen() ? QtFuture::makeReadyFuture() : run([](Connection &) {});
    m_readers->start(std::move(opened), scope, std::move(job), std::move(done));
}

void AppDatabase::runJob(const Job &job, const Done &done)
{
    // Nothing may escape the worker's event loop: every failure goes to the caller's future.
    std::exception_ptr error;
    try {
        job(openOnWorker());
    } catch (...) {
        error = std::current_exception();
    }
    done(error);
}

Connection &AppDatabase::openOnWorker()
{
    if (m_connection)
        return *m_connection;
    if (m_openError)
        std::rethrow_exception(m_openError);
    if (m_openAttempted)
        throw InvalidStateError(QStringLiteral("The database has been closed."));
    m_openAttempted = true;
    try {
        const QString folder = m_folder ? m_folder() : ensureAppSupportDirectory();
        QDir().mkpath(folder);
#ifdef TARSIN_HAS_FILE_STEPS
        prepareDatabaseFolder(folder);
#endif
        const QString path = QDir(folder).filePath(QLatin1StringView(fileName));
        auto connection = std::make_unique<Connection>(path);
        connection->execute(QStringLiteral("PRAGMA journal_mode=WAL;"));
        connection->execute(QStringLiteral("PRAGMA busy_timeout=5000;"));
        // 64 MiB of pages instead of SQLite's 2: a year's indexes stay in memory, and a big
        // write (a pull from another device, an import) does not spill pages mid-transaction.
        connection->execute(QStringLiteral("PRAGMA cache_size=-65536;"));
        const auto stored =
            std::get<std::int64_t>(connection->queryValue(QStringLiteral("PRAGMA user_version")));
        const int version = static_cast<int>(stored);
        if (version == 0)
            onCreate(*connection);
        else if (version != schemaVersion)
            onUpgrade(*connection, version, schemaVersion);
        createPerfIndexes(*connection);
        beforeOpen(*connection);
        if (version != schemaVersion)
            connection->execute(QStringLiteral("PRAGMA user_version = %1;").arg(schemaVersion));
        connection->setCommitListener([this](const QSet<QString> &tables) {
            QMetaObject::invokeMethod(
                this, [this, tables] { notifyChanged(tables); }, Qt::QueuedConnection);
        });
        m_connection = std::move(connection);
        m_readers->setPath(path);
    } catch (...) {
        m_openError = std::current_exception();
        throw;
    }
    return *m_connection;
}

QFuture<void> AppDatabase::close()
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    for (LiveQueryBase *query : std::as_const(m_liveQueries))
        query->close();
    m_liveQueries.clear();
    if (m_closed) {
        promise->finish();
        return future;
    }
    m_closed = true;
    QMetaObject::invokeMethod(
        m_workerContext,
        [this, promise] {
            m_readers->shutdown();
            m_connection.reset();
            m_openAttempted = true; // a closed database is never reopened
            promise->finish();
        },
        Qt::QueuedConnection);
    return future;
}

void AppDatabase::registerLiveQuery(LiveQueryBase *query)
{
    m_liveQueries.append(query);
    query->start();
}

void AppDatabase::unregisterLiveQuery(LiveQueryBase *query)
{
    m_liveQueries.removeOne(query);
}

void AppDatabase::notifyChanged(const QSet<QString> &tables)
{
    emit tablesChanged(tables);
    const auto queries = m_liveQueries;
    for (LiveQueryBase *query : queries)
        query->tablesChanged(tables);
}

} // namespace tarsin
