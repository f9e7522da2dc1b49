#pragma once

#include "support/stand_in_http.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace tarsin::test {

// A loopback stand-in of the hosted backend's sign-in service and its two device functions:
// an e-mailed one-time code (the test reads it with sentCode), its verification into a
// session, the refresh-token exchange (refresh tokens turn over), sign-out, and
// "register-sync-device" / "unlink-sync-device" with one shop per user: the first device
// opens it and keeps the main series, each further device takes the next letter. Access
// tokens are unsigned three-part tokens whose payload carries "sub", "email" and, once the
// user has a shop, "org_id". Faults: a canned answer for one path, or the whole service down.
class SyncAccountStandIn final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncAccountStandIn)

public:
    explicit SyncAccountStandIn(QObject *parent = nullptr);
    ~SyncAccountStandIn() override;

    QUrl url() const;
    static QByteArray publishableKey() { return QByteArrayLiteral("sb_publishable_test"); }

    struct Request : StandInRequest
    {
        nlohmann::json json() const;
    };
    const QList<Request> &requests() const { return m_requests; }
    // The requests to one path, e.g. "/functions/v1/register-sync-device".
    QList<Request> requestsTo(const QString &path) const;

    // The code the latest e-mail to the address carried.
    std::optional<QString> sentCode(const QString &email) const;
    // A session for the user as verifying a code would give it, without a request.
    nlohmann::json signIn(const QString &email);
    QString userIdOf(const QString &email) const;
    std::optional<QString> orgIdOf(const QString &email) const;
    // Gives the user a shop without a device, as another device's registration would.
    QString openShopFor(const QString &email);
    bool isAccessTokenLive(const QString &token) const;
    // Lifetime of the sessions handed out, in seconds.
    void setSessionLifetimeSeconds(int seconds) { m_lifetime = seconds; }

    // Every later request to the path gets this answer instead; an empty status clears it.
    void setCannedAnswer(const QString &path, std::optional<int> status, QByteArray body = {});
    // Closes the listening socket (requests are refused) or opens it again on the same port.
    void setDown(bool down);

    // Called with every access token handed out and its user, e.g. to let the REST stand-in
    // accept it.
    void setTokenListener(std::function<void(const QString &, const QString &)> listener)
    {
        m_tokenListener = std::move(listener);
    }

private:
    struct User
    {
        QString id;
        QString email;
        std::optional<QString> orgId;
    };
    struct Shop
    {
        QMap<QString, QString> seriesByDevice; // fingerprint to series
        QMap<QString, QString> idByDevice;
        int nextLetter = 0;
    };

    void handle(QTcpSocket *socket, const Request &request);
    User &userFor(const QString &email);
    nlohmann::json sessionFor(User &user);
    const User *bearerUser(const Request &request) const;

    QTcpServer m_server;
    quint16 m_port = 0;
    QList<Request> m_requests;
    QMap<QString, User> m_users;             // by e-mail
    QMap<QString, QString> m_codes;          // e-mail to the last code
    QHash<QString, QString> m_accessTokens;  // token to e-mail
    QHash<QString, QString> m_refreshTokens; // token to e-mail
    QMap<QString, Shop> m_shops;             // by org id
    QHash<QString, QPair<int, QByteArray>> m_canned;
    std::function<void(const QString &, const QString &)> m_tokenListener;
    int m_counter = 0;
    int m_lifetime = 3600;
};

// An access token with the given JSON payload, signed with nothing (only its payload is read).
QString unsignedToken(const QByteArray &payload);

} // namespace tarsin::test
