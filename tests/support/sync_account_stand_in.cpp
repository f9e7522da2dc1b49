/*
 * Plays an account and sync service on the loopback address, keeping its users, codes, tokens and
 * shops in memory. Requests are recorded first and then answered by handle(), which tries canned
 * answers, then the API key, then the path. The usual course is a code by otp, a session by
 * verify, a shop by registering a device, and a refresh whose new token carries the shop's id.
 * Tests can read the same state directly or sign in without any request.
 */
#include "support/sync_account_stand_in.h"

#include "support/stand_in_http.h"

#include <QDateTime>
#include <QUrlQuery>
#include <QUuid>

#include <memory>

namespace tarsin::test {

namespace {

// Gives empty text for a missing name, a value that is not a string, or a body that is no object,
// so handlers need a single check for bad input.
std::string text(const nlohmann::json &object, const char *name)
{
    return object.is_object() && object.contains(name) && object[name].is_string()
               ? object[name].get<std::string>()
               : std::string();
}

QByteArray dump(const nlohmann::json &json)
{
    return QByteArray::fromStdString(json.dump());
}

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

// Has the three dot-separated parts of a JWT, in base64url without padding. The last part is a
// constant, so the token proves nothing about its payload.
QString unsignedToken(const QByteArray &payload)
{
    const auto base64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    return QString::fromLatin1(QByteArray(R"({"alg":"none"})").toBase64(base64) + '.' +
                               payload.toBase64(base64) + ".c2ln");
}

nlohmann::json SyncAccountStandIn::Request::json() const
{
    // With exceptions off, a malformed body becomes a discarded value, which text() reads as
    // having no fields.
    return nlohmann::json::parse(body.toStdString(), nullptr, false);
}

SyncAccountStandIn::SyncAccountStandIn(QObject *parent)
    : QObject(parent)
{
    // Port 0 lets the system choose a free port. It is remembered so that setDown(false) can
    // listen on the same one again.
    m_server.listen(QHostAddress::LocalHost, 0);
    m_port = m_server.serverPort();
    serveStandInRequests(m_server, this, [this](QTcpSocket *socket, const StandInRequest &read) {
        const Request request{read};
        // Recorded before it is handled, so requests that are refused or get a canned answer are
        // listed too.
        m_requests.append(request);
        handle(socket, request);
    });
}

SyncAccountStandIn::~SyncAccountStandIn() = default;

QUrl SyncAccountStandIn::url() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_port);
    return url;
}

QList<SyncAccountStandIn::Request> SyncAccountStandIn::requestsTo(const QString &path) const
{
    QList<Request> found;
    for (const Request &request : m_requests) {
        // Compares the path alone; a query such as grant_type does not matter.
        if (request.url.path() == path)
            found.append(request);
    }
    return found;
}

std::optional<QString> SyncAccountStandIn::sentCode(const QString &email) const
{
    const auto it = m_codes.find(email);
    if (it == m_codes.end())
        return std::nullopt;
    return *it;
}

// Creates the user on first sight, without a shop. The lookups userIdOf and orgIdOf create nobody
// and give an empty result for an unknown email.
SyncAccountStandIn::User &SyncAccountStandIn::userFor(const QString &email)
{
    auto it = m_users.find(email);
    if (it == m_users.end())
        it = m_users.insert(email, User{newUuid(), email, std::nullopt});
    return *it;
}

QString SyncAccountStandIn::userIdOf(const QString &email) const
{
    return m_users.value(email).id;
}

std::optional<QString> SyncAccountStandIn::orgIdOf(const QString &email) const
{
    return m_users.value(email).orgId;
}

// Opens a shop only if the user has none, so repeated calls return the same id.
QString SyncAccountStandIn::openShopFor(const QString &email)
{
    User &user = userFor(email);
    if (!user.orgId) {
        user.orgId = newUuid();
        m_shops.insert(*user.orgId, Shop{});
    }
    return *user.orgId;
}

bool SyncAccountStandIn::isAccessTokenLive(const QString &token) const
{
    return m_accessTokens.contains(token);
}

// Issues a new access and refresh token pair and leaves earlier access tokens live. The lifetime
// is only reported to the client; lookups of a token do not compare it with the clock.
nlohmann::json SyncAccountStandIn::sessionFor(User &user)
{
    // The counter goes into both tokens, so two sessions of one user differ even within the same
    // second.
    ++m_counter;
    nlohmann::ordered_json payload;
    payload["sub"] = user.id.toStdString();
    payload["email"] = user.email.toStdString();
    payload["n"] = m_counter;
    // A session made before the shop was opened lacks org_id; the client has to refresh to get a
    // token that has it.
    if (user.orgId)
        payload["org_id"] = user.orgId->toStdString();
    const QString access = unsignedToken(QByteArray::fromStdString(payload.dump()));
    const QString refresh = QStringLiteral("refresh-%1").arg(m_counter);
    m_accessTokens.insert(access, user.email);
    m_refreshTokens.insert(refresh, user.email);
    // Told before the reply is sent, so the listener knows the token before the client can use it.
    if (m_tokenListener)
        m_tokenListener(access, user.id);
    return {{"access_token", access.toStdString()},
            {"token_type", "bearer"},
            {"expires_in", m_lifetime},
            {"expires_at", QDateTime::currentSecsSinceEpoch() + m_lifetime},
            {"refresh_token", refresh.toStdString()},
            {"user", {{"id", user.id.toStdString()}, {"email", user.email.toStdString()}}}};
}

nlohmann::json SyncAccountStandIn::signIn(const QString &email)
{
    return sessionFor(userFor(email));
}

// Without a status the canned answer is removed and the path behaves normally again.
void SyncAccountStandIn::setCannedAnswer(const QString &path, std::optional<int> status,
                                         QByteArray body)
{
    if (status)
        m_canned.insert(path, {*status, body});
    else
        m_canned.remove(path);
}

// Users, codes, tokens and shops survive an outage; only the listening socket and the open
// connections go.
void SyncAccountStandIn::setDown(bool down)
{
    if (down) {
        // A service that is down keeps no connection open either.
        m_server.close();
        // Accepted sockets are children of the server, which is how they are found. Closing the
        // server alone would leave them connected.
        for (QTcpSocket *socket : m_server.findChildren<QTcpSocket *>())
            socket->abort();
    } else if (!m_server.isListening())
        m_server.listen(QHostAddress::LocalHost, m_port);
}

// Follows the token to an email and the email to a user. Null means a missing header, another
// scheme, or a token that is unknown or logged out.
const SyncAccountStandIn::User *SyncAccountStandIn::bearerUser(const Request &request) const
{
    const QByteArray header = request.headers.value("authorization");
    if (!header.startsWith("Bearer "))
        return nullptr;
    const QString token = QString::fromLatin1(header.mid(7));
    const auto it = m_accessTokens.find(token);
    if (it == m_accessTokens.end())
        return nullptr;
    const auto user = m_users.find(*it);
    return user == m_users.end() ? nullptr : &*user;
}

void SyncAccountStandIn::handle(QTcpSocket *socket, const Request &request)
{
    const QString path = request.url.path();
    // Comes before the key check, so a canned answer is given even to a request without a valid
    // key.
    if (const auto canned = m_canned.find(path); canned != m_canned.end()) {
        answerJson(socket, canned->first, canned->second);
        return;
    }
    if (request.headers.value("apikey") != publishableKey()) {
        answerJson(socket, 401, R"({"message":"Invalid API key"})");
        return;
    }
    const nlohmann::json body = request.json();
    if (path == QLatin1String("/auth/v1/otp")) {
        const QString email = QString::fromStdString(text(body, "email"));
        if (email.isEmpty() || !email.contains(QLatin1Char('@'))) {
            answerJson(socket, 400,
                       R"({"code":400,"error_code":"validation_failed",)"
                       R"("msg":"Unable to validate email address: invalid format"})");
            return;
        }
        userFor(email);
        // Yields six digits, from 100000 to 999999: a counter of 1 gives 107919. A new code
        // replaces the one sent before.
        m_codes.insert(email, QStringLiteral("%1").arg(100000 + (++m_counter * 7919) % 900000));
        answerJson(socket, 200, "{}");
    } else if (path == QLatin1String("/auth/v1/verify")) {
        const QString email = QString::fromStdString(text(body, "email"));
        const QString code = QString::fromStdString(text(body, "token"));
        // A wrong attempt leaves the stored code in place, so the right one still works
        // afterwards.
        if (text(body, "type") != "email" || !m_codes.contains(email) ||
            m_codes.value(email) != code) {
            answerJson(socket, 403,
                       R"({"code":403,"error_code":"otp_expired",)"
                       R"("msg":"Token has expired or is invalid"})");
            return;
        }
        // A code is good for one sign-in.
        m_codes.remove(email);
        answerJson(socket, 200, dump(sessionFor(userFor(email))));
    } else if (path == QLatin1String("/auth/v1/token")) {
        const QString refresh = QString::fromStdString(text(body, "refresh_token"));
        if (QUrlQuery(request.url).queryItemValue(QStringLiteral("grant_type")) !=
                QLatin1String("refresh_token") ||
            !m_refreshTokens.contains(refresh)) {
            answerJson(socket, 400,
                       R"({"code":400,"error_code":"refresh_token_not_found",)"
                       R"("msg":"Invalid Refresh Token: Refresh Token Not Found"})");
            return;
        }
        // Taking the token out makes it single-use: the client must keep the new one from the
        // reply, as sending the old one again gets a 400.
        const QString email = m_refreshTokens.take(refresh);
        answerJson(socket, 200, dump(sessionFor(userFor(email))));
    } else if (path == QLatin1String("/auth/v1/logout")) {
        const User *user = bearerUser(request);
        if (!user) {
            answerJson(socket, 401, R"({"code":401,"msg":"invalid JWT"})");
            return;
        }
        const QString token = QString::fromLatin1(request.headers.value("authorization").mid(7));
        // Ends only the access token that was sent; refresh tokens stay valid.
        m_accessTokens.remove(token);
        answerJson(socket, 204, QByteArray());
    } else if (path == QLatin1String("/functions/v1/register-sync-device")) {
        const User *bearer = bearerUser(request);
        const std::string fingerprint = text(body, "deviceFingerprint");
        if (!bearer) {
            answerJson(socket, 401, R"({"error":"Sign in again to enable sync."})");
            return;
        }
        if (fingerprint.empty() || text(body, "platform") != "desktop") {
            answerJson(socket, 400, R"({"error":"A device fingerprint and platform are needed."})");
            return;
        }
        User &user = m_users[bearer->email];
        // Must be read before openShopFor, which sets orgId and would make this false every time.
        const bool created = !user.orgId;
        const QString orgId = openShopFor(user.email);
        Shop &shop = m_shops[orgId];
        const QString device = QString::fromStdString(fingerprint);
        // A fingerprint seen before keeps its series and device id, so registering again is
        // harmless.
        if (!shop.seriesByDevice.contains(device)) {
            // The first device gets an empty series, the second "B", the third "C"; "A" is not
            // handed out.
            const QString series =
                shop.nextLetter == 0 ? QString() : QString(QChar(u'A' + shop.nextLetter));
            ++shop.nextLetter;
            shop.seriesByDevice.insert(device, series);
            shop.idByDevice.insert(device, newUuid());
        }
        answerJson(socket, 200,
                   dump({{"orgId", orgId.toStdString()},
                         {"deviceId", shop.idByDevice.value(device).toStdString()},
                         {"series", shop.seriesByDevice.value(device).toStdString()},
                         {"orgCreated", created}}));
    } else if (path == QLatin1String("/functions/v1/unlink-sync-device")) {
        const User *bearer = bearerUser(request);
        if (!bearer) {
            answerJson(socket, 401, R"({"error":"Sign in again to turn off sync."})");
            return;
        }
        const std::string retention = text(body, "retention");
        if (retention != "keep_30_days" && retention != "delete_now") {
            answerJson(socket, 400, R"({"error":"Unknown retention."})");
            return;
        }
        nlohmann::json reply = {{"retention", retention}};
        // The LL suffix matters: 30 days are 2,592,000,000 ms, more than a 32-bit int holds. With
        // delete_now the reply has no purge time. Either way the shop and its devices stay as they
        // were.
        if (retention == "keep_30_days")
            reply["purgeAtMs"] = QDateTime::currentMSecsSinceEpoch() + 30LL * 86400000;
        answerJson(socket, 200, dump(reply));
    } else {
        answerJson(socket, 404, R"({"message":"not found"})");
    }
}

} // namespace tarsin::test
