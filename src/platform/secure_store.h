#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <optional>
#include <stdexcept>

namespace tarsin {

// A failure of the platform's credential store, with the store's own text.
class SecureStoreError final : public std::runtime_error
{
public:
    explicit SecureStoreError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// Text values under text keys in the platform's credential store. Every call goes to the
// store unchanged: no retry, no log, no file fallback.
class SecureStore
{
public:
    virtual ~SecureStore() = default;

    // The stored text, or none when the key is absent.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Replaces any earlier value of the key.
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing an absent key is no error.
    virtual QCoro::Task<> remove(QString key) = 0;
};

// The desktop's store through QtKeychain (the Secret Service on Linux, the Credential
// Manager on Windows), under one service name.
class KeychainSecureStore final : public SecureStore
{
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("Tarsin"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};

// A store that lives in memory, for tests; a test can make every call fail.
class InMemorySecureStore final : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    void setFailure(std::optional<QString> message) { m_failure = std::move(message); }
    const QHash<QString, QString> &values() const { return m_values; }

private:
    void throwIfFailing() const;

    QHash<QString, QString> m_values;
    std::optional<QString> m_failure;
};

} // namespace tarsin
