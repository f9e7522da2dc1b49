#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

namespace tarsin {

// A session of the hosted backend's authentication service. Kept in memory only; whoever
// keeps it longer puts it in the secure store.
struct HostedAuthSession
{
    QString accessToken;
    QString refreshToken;
    QString userId;
    QString email;
    std::optional<std::int64_t> expiresAtMillis; // none when the service gave no lifetime

    // Expired, or within the margin of expiring, at the given moment.
    bool expiresBy(std::int64_t utcMillis) const;
};

// The authentication service answered with a refusal; what() is the service's own text.
class HostedAuthError final : public std::runtime_error
{
public:
    HostedAuthError(int status, const QString &message)
        : std::runtime_error(message.toStdString())
        , m_status(status)
    {
    }
    int status() const { return m_status; }

private:
    int m_status;
};

// No usable answer came back: no connection, a timeout, or a gateway failing (5xx).
class HostedBackendUnreachable final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The hosted backend's authentication calls (the e-mailed one-time code, the refresh-token
// exchange, sign-out) with the client's own live session in memory. The address must already
// have been checked (https, or http on loopback); the key is the publishable one. Nothing
// here logs or writes a token anywhere.
class HostedBackendClient final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HostedBackendClient)

public:
    HostedBackendClient(QUrl backend, QString publishableKey, QObject *parent = nullptr);
    ~HostedBackendClient() override;

    const QUrl &backendUrl() const { return m_backend; }
    const QString &publishableKey() const { return m_key; }

    // Sends a code to the address, creating the account when there is none.
    QCoro::Task<> requestEmailOtp(QString email);
    // The session of a verified e-mail code, which becomes the live one; none when the
    // service answered without a session.
    QCoro::Task<std::optional<HostedAuthSession>> verifyEmailOtp(QString email, QString code);
    // A new session from a refresh token, which becomes the live one.
    QCoro::Task<std::optional<HostedAuthSession>> refreshSession(QString refreshToken);
    // Ends the live session at the service (this device only) and forgets it, whatever the
    // service answered; failures are passed on after the session is forgotten.
    QCoro::Task<> signOut();

    const std::optional<HostedAuthSession> &currentSession() const { return m_session; }

private:
    QCoro::Task<QByteArray> post(QString path, QByteArray body, QString bearer);
    std::optional<HostedAuthSession> takeSession(const QByteArray &reply);

    QUrl m_backend;
    QString m_key;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::optional<HostedAuthSession> m_session;
};

} // namespace tarsin
