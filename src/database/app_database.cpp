#include "database/app_database.h"

#include "database/database_error.h"
#include "database/database_file_steps.h"
#include "database/machine_fault_of.h"
#include "shared/app_support_directory.h"
#include "shared/machine_fault.h"
#include "shared/user_facing_error.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include <sqlite3.h>

namespace tarsin {

AppDatabase::AppDatabase(std::function<QString()> folder, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
{
    // SQLite counts every allocation under a global mutex unless told so before its first
    // use; nothing here reads the counts, and a big write allocates for every row.
    static const bool uncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    Q_UNUSED(uncounted);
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
        Connection &connection = openOnWorker();
        // A book deleted or moved away under the open connection would take every later
        // commit into a file no start finds again, without a word.
        if (!m_bookPath.isEmpty() && !QFileInfo::exists(m_bookPath))
            throw MachineFaultError(QFileInfo(m_dataFolder).isDir() ? MachineFault::MissingBook
                                                                    : MachineFault::MissingFolder,
                                    m_dataFolder, FaultMoment::Saving);
        job(connection);
    } catch (const DatabaseError &refused) {
        error = std::current_exception();
        // A staged restore set query_only: the user is told why the write was refused.
        if (refused.primaryCode() == SQLITE_READONLY && m_connection &&
            writesRefused(*m_connection))
            error = std::make_exception_ptr(
                InvalidStateError(QString::fromUtf8(restorePendingRefusal)));
        else if (const auto fault = machineFaultOf(refused, m_dataFolder))
            error = std::make_exception_ptr(
                MachineFaultError(*fault, m_dataFolder, FaultMoment::Saving));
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
        m_dataFolder = folder;
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(QLatin1StringView(fileName));
        std::unique_ptr<Connection> connection;
        try {
            connection = openDatabaseFolder(folder);
        } catch (const DatabaseError &failed) {
            // "unable to open database file" says nothing a shop can act on.
            if (const auto fault = machineFaultOf(failed, folder))
                throw MachineFaultError(*fault, folder, FaultMoment::Opening);
            throw;
        }
        connection->setCommitListener([this](const QSet<QString> &tables) {
            QMetaObject::invokeMethod(
                this, [this, tables] { notifyChanged(tables); }, Qt::QueuedConnection);
        });
        m_connection = std::move(connection);
        m_bookPath = path;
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
