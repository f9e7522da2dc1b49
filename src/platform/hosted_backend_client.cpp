/*
 * Signs a user in to a hosted backend with a one-time email code and keeps the resulting session.
 * The public calls build a JSON body and send it through post(), which returns the body of a 2xx
 * answer and throws for any other outcome. verifyEmailOtp() and refreshSession() pass that body to
 * takeSession(), which stores the session in m_session; signOut() empties it. The client can be
 * destroyed during a wait, so members are used afterwards only behind a QPointer check.
 */
#include "platform/hosted_backend_client.h"

#include <QCoro/QCoroNetworkReply>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

namespace tarsin {

namespace {

// A session counts as expired this long before its end, so a token handed out is still good
// for the request that carries it.
constexpr std::int64_t kExpiryMarginMillis = 60 * 1000;
// Qt aborts a transfer when no bytes move for this long; it is not a limit on the whole exchange.
constexpr int kTimeoutMillis = 15000;

// deleteLater() is used because the waiting coroutine can resume from inside the reply's own
// signal, where deleting it directly would be unsafe.
struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

// A missing member, a member that is not a string and a value that is not an object all give an
// empty string, so callers need no type checks.
QString textHostedBackendClient(const nlohmann::json &object, const char *name)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                 : QString();
}

// The service's own words, in the members its error replies use over the versions.
QString errorMessage(const QByteArray &body, int status)
{
    // Parsing does not throw here: a body that is not JSON yields a value without members, and the
    // text with the HTTP status is used.
    const nlohmann::json json = nlohmann::json::parse(body.toStdString(), nullptr, false);
    // The first non-empty member wins, so a reply with both "error_description" and "error" shows
    // the description.
    for (const char *member : {"msg", "message", "error_description", "error"}) {
        const QString message = textHostedBackendClient(json, member);
        if (!message.isEmpty())
            return message;
    }
    return QStringLiteral("The sign-in service refused the request (HTTP %1).").arg(status);
}

} // namespace

// With an end at 1,000,000 ms the session counts as expired from 940,000 ms on. A session without
// a known end never does.
bool HostedAuthSession::expiresBy(std::int64_t utcMillis) const
{
    return expiresAtMillis && *expiresAtMillis - kExpiryMarginMillis <= utcMillis;
}

HostedBackendClient::HostedBackendClient(QUrl backend, QString publishableKey, QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_key(std::move(publishableKey))
    , m_network(std::make_unique<QNetworkAccessManager>())
{
}

HostedBackendClient::~HostedBackendClient() = default;

// The parameters are taken by value because they must survive the wait in the coroutine's frame.
QCoro::Task<QByteArray> HostedBackendClient::post(QString path, QByteArray body, QString bearer)
{
    QUrl url = m_backend;
    QString base = url.path();
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // The query is split off because setPath() would encode the question mark as part of the path.
    // Without one, indexOf() gives -1 and left(-1) returns the whole path.
    const qsizetype query = path.indexOf(QLatin1Char('?'));
    url.setPath(base + path.left(query));
    if (query >= 0)
        url.setQuery(QUrlQuery(path.mid(query + 1)));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("apikey", m_key.toUtf8());
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    request.setTransferTimeout(kTimeoutMillis);
    QPointer<QNetworkReply> reply = m_network->post(request, body);
    co_await reply.data();
    // The client went away meanwhile (its manager took the reply with it): touch nothing.
    if (!reply)
        throw HostedBackendUnreachable("The sign-in request was abandoned.");
    // Takes ownership for every way out below, including the throws.
    const std::unique_ptr<QNetworkReply, ReplyDeleter> owned(reply.data());
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP answer came, for example when the connection was refused.
    if (!status.isValid())
        throw HostedBackendUnreachable(reply->errorString().toStdString());
    const int code = status.toInt();
    const QByteArray answer = reply->readAll();
    if (code >= 200 && code < 300)
        co_return answer;
    // A 503 is treated like an unreachable service, while a 400 becomes a HostedAuthError carrying
    // the service's own message.
    if (code >= 500)
        throw HostedBackendUnreachable("The sign-in service failed (HTTP " + std::to_string(code) +
                                       ").");
    throw HostedAuthError(code, errorMessage(answer, code));
}

std::optional<HostedAuthSession> HostedBackendClient::takeSession(const QByteArray &reply)
{
    const nlohmann::json json = nlohmann::json::parse(reply.toStdString(), nullptr, false);
    HostedAuthSession session;
    session.accessToken = textHostedBackendClient(json, "access_token");
    // Without an access token there is no session, and the stored one stays as it was. Past this
    // point the reply is known to be a JSON object.
    if (session.accessToken.isEmpty())
        return std::nullopt;
    session.refreshToken = textHostedBackendClient(json, "refresh_token");
    if (json.contains("user")) {
        session.userId = textHostedBackendClient(json["user"], "id");
        session.email = textHostedBackendClient(json["user"], "email");
    }
    // The absolute end, in seconds, is preferred. Otherwise the lifetime is added to this device's
    // clock: 3600 gives now plus 3,600,000 ms. With neither, the end stays unset.
    if (json.contains("expires_at") && json["expires_at"].is_number())
        session.expiresAtMillis = json["expires_at"].get<std::int64_t>() * 1000;
    else if (json.contains("expires_in") && json["expires_in"].is_number())
        session.expiresAtMillis =
            QDateTime::currentMSecsSinceEpoch() + json["expires_in"].get<std::int64_t>() * 1000;
    m_session = session;
    return session;
}

QCoro::Task<> HostedBackendClient::requestEmailOtp(QString email)
{
    nlohmann::ordered_json body;
    body["email"] = email.toStdString();
    body["create_user"] = true;
    // Named before the wait: GCC 12 destroys temporaries of an awaited expression twice.
    auto posting =
        post(QStringLiteral("/auth/v1/otp"), QByteArray::fromStdString(body.dump()), QString());
    co_await posting;
}

QCoro::Task<std::optional<HostedAuthSession>> HostedBackendClient::verifyEmailOtp(QString email,
                                                                                  QString code)
{
    QPointer<HostedBackendClient> self(this);
    nlohmann::ordered_json body;
    body["type"] = "email";
    body["email"] = email.toStdString();
    body["token"] = code.toStdString();
    auto posting =
        post(QStringLiteral("/auth/v1/verify"), QByteArray::fromStdString(body.dump()), QString());
    const QByteArray reply = co_await posting;
    // takeSession() writes to m_session, so the client must still exist.
    if (!self)
        throw HostedBackendUnreachable("The sign-in client was closed.");
    co_return takeSession(reply);
}

QCoro::Task<std::optional<HostedAuthSession>>
HostedBackendClient::refreshSession(QString refreshToken)
{
    QPointer<HostedBackendClient> self(this);
    nlohmann::ordered_json body;
    body["refresh_token"] = refreshToken.toStdString();
    auto posting = post(QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
                        QByteArray::fromStdString(body.dump()), QString());
    const QByteArray reply = co_await posting;
    if (!self)
        throw HostedBackendUnreachable("The sign-in client was closed.");
    // A successful refresh replaces the whole stored session, including its refresh token.
    co_return takeSession(reply);
}

QCoro::Task<> HostedBackendClient::signOut()
{
    // The session is forgotten before the request, so this device is signed out even if the
    // request throws, and a second call sends nothing.
    const std::optional<HostedAuthSession> session = std::exchange(m_session, std::nullopt);
    if (!session)
        co_return;
    // Only this device's session ends; the owner's other devices stay signed in.
    auto posting =
        post(QStringLiteral("/auth/v1/logout?scope=local"), QByteArray("{}"), session->accessToken);
    co_await posting;
}

} // namespace tarsin
