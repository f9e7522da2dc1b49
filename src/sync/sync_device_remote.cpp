/*
 * Registers and unlinks this device by posting JSON to two backend functions, and turns the
 * answers into results or exceptions with text for the user. Each remote works out its function's
 * address once and shares a BackendFunctionCaller with its running calls. The caller reports just
 * a status and a body; the remote decides what they mean. No HTTP status becomes the "could not
 * reach" text, a status other than 200 becomes the reply's own error text or a fallback, and 200
 * counts as success.
 */
#include "sync/sync_device_remote.h"

#include "platform/hosted_backend_client.h"
#include "sync/sync_backend.h"
#include "sync/sync_upload_connector.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace tarsin {

namespace {

constexpr int kTimeoutMillisSyncDeviceRemote = 20000;

// Deletion waits for the event loop, because the coroutine may be resumed from the reply's own
// finished signal, where a direct delete would destroy the object that is still emitting.
struct ReplyDeleterSyncDeviceRemote
{
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

// A body that is not a JSON object counts as an empty one.
nlohmann::json replyObject(const QByteArray &body)
{
    nlohmann::json json = nlohmann::json::parse(body.toStdString(), nullptr, false);
    return json.is_object() ? json : nlohmann::json::object();
}

// A missing (or null) member reads as empty; one of another type fails the call.
QString stringMemberSyncDeviceRemote(const nlohmann::json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return {};
    if (!it->is_string())
        throw std::runtime_error(std::string("reply member ") + name + " is not a string");
    return QString::fromStdString(it->get<std::string>());
}

// Like the string reader, absent and null give the default, here false, and another type throws.
bool boolMember(const nlohmann::json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return false;
    if (!it->is_boolean())
        throw std::runtime_error(std::string("reply member ") + name + " is not a bool");
    return it->get<bool>();
}

// The reply's "error" text when it has one.
QString errorText(const nlohmann::json &object, const QString &otherwise)
{
    const auto it = object.find("error");
    // A mistyped "error" is passed over rather than thrown, so a refusal still ends in readable
    // text.
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                 : otherwise;
}

QByteArray bodyOf(const nlohmann::ordered_json &json)
{
    return QByteArray::fromStdString(json.dump());
}

} // namespace

QUrl backendFunctionUrl(const QUrl &backend, const QString &function)
{
    QUrl url = backend;
    QString path = url.path();
    // Avoids a double slash: a base path of "/api/" gives
    // "/api/functions/v1/register-sync-device", and an empty one gives
    // "/functions/v1/register-sync-device".
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/functions/v1/") + function);
    // A null string removes the query altogether, so nothing in the backend's own address is
    // passed on to the function.
    url.setQuery(QString());
    return url;
}

BackendFunctionCaller::BackendFunctionCaller(QUrl functionUrl, QString clientKey)
    : m_url(std::move(functionUrl))
    , m_key(std::move(clientKey))
{
    // Checked at construction, so a refused address fails before a token or key is sent to it.
    checkSyncEndpointUrl(m_url, QStringLiteral("Backend"));
}

BackendFunctionCaller::~BackendFunctionCaller() = default;

// The arguments are taken by value because the coroutine outlives the calling expression;
// references could dangle after the first wait.
QCoro::Task<BackendFunctionCaller::Reply>
BackendFunctionCaller::call(QString accessToken, QByteArray body, QString unreachable)
{
    QNetworkRequest request(m_url);
    request.setRawHeader("content-type", "application/json");
    request.setRawHeader("authorization", "Bearer " + accessToken.toUtf8());
    request.setRawHeader("apikey", m_key.toUtf8());
    // Qt aborts the request when no data moves for this long (20 seconds), so the wait below
    // cannot hang on a silent server.
    request.setTransferTimeout(kTimeoutMillisSyncDeviceRemote);
    QPointer<QNetworkReply> reply = m_requests.track(syncNetwork().post(request, body));
    co_await reply.data();
    // The pointer is null when the reply was destroyed during the wait. This is not a
    // UserFacingError, so the remotes' handlers let it pass instead of showing it as a connection
    // problem.
    if (!reply)
        throw std::runtime_error("backend function call abandoned");
    const std::unique_ptr<QNetworkReply, ReplyDeleterSyncDeviceRemote> owned(reply.data());
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The attribute is missing when no HTTP answer came, as after a failed connection. A 500 does
    // have a status and goes back as an ordinary Reply.
    if (!status.isValid())
        throw UserFacingError(unreachable);
    co_return Reply{status.toInt(), reply->readAll()};
}

HttpRegisterSyncDeviceRemote::HttpRegisterSyncDeviceRemote(const QUrl &backend, QString clientKey)
    : m_caller(std::make_shared<BackendFunctionCaller>(
          backendFunctionUrl(backend, QStringLiteral("register-sync-device")),
          std::move(clientKey)))
{
}

QCoro::Task<RegisterSyncDeviceResult>
HttpRegisterSyncDeviceRemote::registerSyncDevice(QString accessToken, QString deviceId,
                                                 QString platform)
{
    // Kept by this call, so the remote may go while the request is out.
    const std::shared_ptr<BackendFunctionCaller> caller = m_caller;
    nlohmann::ordered_json body;
    body["deviceFingerprint"] = deviceId.toStdString();
    body["platform"] = platform.toStdString();
    BackendFunctionCaller::Reply reply;
    try {
        auto calling = caller->call(accessToken, bodyOf(body), kCouldNotReachTarsin);
        reply = co_await calling;
    } catch (const UserFacingError &unreachable) {
        // Rethrown as the type used for a refusal, so both reach the caller as one exception type
        // with text to show.
        throw RegisterSyncDeviceException(unreachable.message());
    }
    const nlohmann::json json = replyObject(reply.body);
    // The body is parsed before this test because a refusal carries its reason there.
    if (reply.status != 200)
        throw RegisterSyncDeviceException(errorText(json, kCouldNotEnableSync));
    // A missing or null member arrives as an empty string and is not refused here, so whoever
    // saves the registration has to check orgId first.
    RegisterSyncDeviceResult result{stringMemberSyncDeviceRemote(json, "orgId"),
                                    stringMemberSyncDeviceRemote(json, "series")};
    // Called for the type check alone: the values are dropped, but a deviceId that is a number,
    // say, still fails the call.
    stringMemberSyncDeviceRemote(json, "deviceId");
    boolMember(json, "orgCreated");
    co_return result;
}

HttpUnlinkSyncDeviceRemote::HttpUnlinkSyncDeviceRemote(const QUrl &backend, QString clientKey)
    : m_caller(std::make_shared<BackendFunctionCaller>(
          backendFunctionUrl(backend, QStringLiteral("unlink-sync-device")), std::move(clientKey)))
{
}

QCoro::Task<UnlinkSyncDeviceResult>
HttpUnlinkSyncDeviceRemote::unlinkSyncDevice(QString accessToken, QString deviceId,
                                             ServerCopyRetention retention)
{
    // Holds the caller for the length of the call, even if this remote is destroyed while waiting.
    const std::shared_ptr<BackendFunctionCaller> caller = m_caller;
    nlohmann::ordered_json body;
    body["deviceFingerprint"] = deviceId.toStdString();
    body["retention"] = serverCopyRetentionWireName(retention).toStdString();
    BackendFunctionCaller::Reply reply;
    try {
        auto calling = caller->call(accessToken, bodyOf(body), kCouldNotReachTarsin);
        reply = co_await calling;
    } catch (const UserFacingError &unreachable) {
        throw UnlinkSyncDeviceException(unreachable.message());
    }
    const nlohmann::json json = replyObject(reply.body);
    if (reply.status != 200)
        throw UnlinkSyncDeviceException(errorText(json, kCouldNotTurnOffSync));
    // Nothing is read from a successful answer; the status alone confirms the unlinking.
    co_return UnlinkSyncDeviceResult{};
}

const Provider<RegisterSyncDeviceRemote> registerSyncDeviceRemoteProvider(
    QStringLiteral("registerSyncDeviceRemoteProvider"),
    [](ProviderContainer &) -> std::unique_ptr<RegisterSyncDeviceRemote> {
        // Address and key are taken when the remote is built, so a later change in the client
        // would not reach it.
        const HostedBackendClient &client = initializedBackendClient();
        return std::make_unique<HttpRegisterSyncDeviceRemote>(client.backendUrl(),
                                                              client.publishableKey());
    });

const Provider<UnlinkSyncDeviceRemote> unlinkSyncDeviceRemoteProvider(
    QStringLiteral("unlinkSyncDeviceRemoteProvider"),
    [](ProviderContainer &) -> std::unique_ptr<UnlinkSyncDeviceRemote> {
        const HostedBackendClient &client = initializedBackendClient();
        return std::make_unique<HttpUnlinkSyncDeviceRemote>(client.backendUrl(),
                                                            client.publishableKey());
    });

} // namespace tarsin
