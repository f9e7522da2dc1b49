/*
 * Stores text by key, either through QtKeychain jobs or in a hash. Each keychain call builds one
 * job, awaits its end and then turns the job's error into a result or a SecureStoreError. The
 * in-memory calls check for a set failure first and touch the hash only after that.
 */
#include "platform/secure_store.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace tarsin {

namespace {

// Runs a job to its end; the job deletes itself after finished.
QCoro::Task<> finish(QKeychain::Job *job)
{
    job->setAutoDelete(true);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    co_await finish(job);
    // The job is due for deletion once finished, so its error and text are read here before
    // anything else is awaited.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw SecureStoreError(job->errorString());
    co_return job->textData();
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    co_await finish(job);
    if (job->error() != QKeychain::NoError)
        throw SecureStoreError(job->errorString());
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    co_await finish(job);
    // EntryNotFound counts as success, so removing a key twice gives no error.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw SecureStoreError(job->errorString());
}

void InMemorySecureStore::throwIfFailing() const
{
    if (m_failure)
        throw SecureStoreError(*m_failure);
}

QCoro::Task<std::optional<QString>> InMemorySecureStore::read(QString key)
{
    // Thrown inside the coroutine, so the caller gets it on awaiting the task, as with the
    // keychain store.
    throwIfFailing();
    const auto found = m_values.constFind(key);
    if (found == m_values.constEnd())
        co_return std::nullopt;
    co_return *found;
}

QCoro::Task<> InMemorySecureStore::write(QString key, QString value)
{
    throwIfFailing();
    m_values.insert(key, value);
    co_return;
}

QCoro::Task<> InMemorySecureStore::remove(QString key)
{
    throwIfFailing();
    m_values.remove(key);
    co_return;
}

} // namespace tarsin
