/*
 * Signs the user in to Google Drive by device code and uploads backup archives into the
 * application's hidden folder there. Each request goes through send, which turns the reply into a
 * status, a body and a transport error. connect stores the refresh token and marks the state file
 * connected; uploadBackup needs that mark and the user's switch, then gets an access token from
 * accessToken. The access token is held in memory and shared by sign-in, upload and disconnect.
 * Changes to the state file start from a fresh load, because another call may have saved it during
 * an await.
 */
#include "safety/drive_backup_service.h"

#include "platform/secure_store.h"
#include "safety/backup_service.h"
#include "shared/clock.h"
#include "shared/providers/provider_container.h"
#include "shared/secure_store_provider.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

namespace tarsin {

namespace {

const QByteArray scopeDriveBackupService = "https://www.googleapis.com/auth/drive.appdata";

struct HttpAnswer
{
    int status = 0;
    QByteArray body;
    QString error; // the transport's failure, empty when an answer came
};

struct DeleteLaterDriveBackupService
{
    // The coroutine resumes from the reply's own finished signal, so deleting the reply or its
    // manager right there could destroy an object still emitting. deleteLater puts it off until
    // control is back in the event loop.
    void operator()(QObject *object) const { object->deleteLater(); }
};

// The arguments are taken by value because the coroutine outlives the calling expression; a
// reference to a temporary would dangle after the first suspension.
QCoro::Task<HttpAnswer> send(QByteArray method, QUrl url, QByteArray body, QByteArray type,
                             QByteArray bearer)
{
    HttpAnswer answer;
    // Checked before anything is created, so neither the body nor the bearer token leaves for a
    // refused address. The status stays 0 and the error text is what problemOf reports.
    if (!isAllowedDriveEndpoint(url)) {
        answer.error = QStringLiteral("refused to send to %1").arg(url.toString());
        co_return answer;
    }
    const std::unique_ptr<QNetworkAccessManager, DeleteLaterDriveBackupService> manager(
        new QNetworkAccessManager);
    QNetworkRequest request(url);
    // The check above sees only the first address. Same-origin redirects keep scheme, host and
    // port, so a redirect can't carry the token to another server or down to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    // Two minutes without any bytes moving abort the transfer; a large upload may take longer in
    // total as long as it keeps progressing.
    request.setTransferTimeout(120000);
    if (!type.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, type);
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer);
    QNetworkReply *reply = manager->sendCustomRequest(request, method, body);
    const std::unique_ptr<QNetworkReply, DeleteLaterDriveBackupService> owned(reply);
    co_await reply;
    // Without an HTTP answer the attribute is missing and converts to 0. An answer such as 401 is
    // not a transport failure: error stays empty and the body is kept, since the OAuth error code
    // is read from it.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    if (answer.status == 0)
        answer.error = reply->errorString();
    co_return answer;
}

QByteArray form(std::initializer_list<std::pair<QString, QString>> fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

// An empty, malformed or non-object body becomes an empty object, so the lookups that follow find
// nothing instead of throwing.
nlohmann::json jsonOf(const HttpAnswer &answer)
{
    const nlohmann::json json = nlohmann::json::parse(answer.body.toStdString(), nullptr, false);
    return json.is_object() ? json : nlohmann::json::object();
}

// A missing member and one that is not a string both give an empty text, which lets callers test
// for either with isEmpty.
QString textDriveBackupService(const nlohmann::json &json, const char *name)
{
    const auto found = json.find(name);
    return found != json.end() && found->is_string()
               ? QString::fromStdString(found->get<std::string>())
               : QString();
}

int number(const nlohmann::json &json, const char *name, int fallback)
{
    const auto found = json.find(name);
    return found != json.end() && found->is_number_integer() ? found->get<int>() : fallback;
}

// The transport's text wins when there is one. Otherwise a 400 whose body has "error":
// "invalid_grant" gives "HTTP 400 invalid_grant"; an error member that is an object rather than a
// string leaves just "HTTP 400".
QString problemOf(const HttpAnswer &answer)
{
    if (!answer.error.isEmpty())
        return answer.error;
    const QString error = textDriveBackupService(jsonOf(answer), "error");
    QString problem = QStringLiteral("HTTP ") + QString::number(answer.status);
    if (!error.isEmpty())
        problem += u' ' + error;
    return problem;
}

} // namespace

DriveEndpoints DriveEndpoints::google()
{
    return {QUrl(QStringLiteral("https://oauth2.googleapis.com/device/code")),
            QUrl(QStringLiteral("https://oauth2.googleapis.com/token")),
            QUrl(QStringLiteral("https://www.googleapis.com/upload/drive/v3/files")),
            QUrl(QStringLiteral("https://www.googleapis.com/drive/v3/files"))};
}

// Tokens already saved are found under this exact name, so changing it would make connected users
// appear to have no token.
const QString DriveTokenStore::key = QStringLiteral("tarsin.drive.refresh_token.v1");

DriveTokenStore::DriveTokenStore(SecureStore &store)
    : m_store(store)
{
}

QCoro::Task<std::optional<QString>> DriveTokenStore::read()
{
    QCoro::Task<std::optional<QString>> reading = m_store.read(key);
    co_return co_await std::move(reading);
}

QCoro::Task<> DriveTokenStore::write(QString token)
{
    QCoro::Task<> writing = m_store.write(key, std::move(token));
    co_await std::move(writing);
}

QCoro::Task<> DriveTokenStore::remove()
{
    QCoro::Task<> removing = m_store.remove(key);
    co_await std::move(removing);
}

DriveBackupService::DriveBackupService(DriveBackupConfig config, DriveEndpoints endpoints,
                                       DriveTokenStore tokens, DriveBackupStore store, Wait wait)
    : m_config(std::move(config))
    , m_endpoints(std::move(endpoints))
    , m_tokens(std::move(tokens))
    , m_store(std::move(store))
    , m_wait(std::move(wait))
{
}

// Changes only lastError; the switch, the connection and the times are carried over from the file
// as it is now.
void DriveBackupService::recordError(const QString &message)
{
    DriveBackupState state = m_store.load();
    state.lastError = message;
    m_store.save(state);
}

// Asks for a device code, hands the user's part of it to the callback, then polls until the user
// decides or the code runs out. A declined or expired sign-in is returned without being recorded,
// whereas failed requests also set lastError.
QCoro::Task<DriveConnectResult>
DriveBackupService::connect(std::function<void(DriveDeviceCode)> onDeviceCode)
{
    if (!m_config.isConfigured())
        co_return DriveConnectResult::failed;
    const QByteArray codeRequest =
        form({{QStringLiteral("client_id"), m_config.clientId},
              {QStringLiteral("scope"), QString::fromLatin1(scopeDriveBackupService)}});
    QCoro::Task<HttpAnswer> asking =
        send("POST", m_endpoints.deviceCode, codeRequest, "application/x-www-form-urlencoded", {});
    const HttpAnswer code = co_await std::move(asking);
    const nlohmann::json grant = jsonOf(code);
    const QString deviceCode = textDriveBackupService(grant, "device_code");
    if (code.status != 200 || deviceCode.isEmpty()) {
        recordError(QStringLiteral("Could not reach Google: ") + problemOf(code));
        co_return DriveConnectResult::failed;
    }
    // Google's answer names this member verification_url, the device-flow standard
    // verification_uri; either is accepted.
    QString url = textDriveBackupService(grant, "verification_url");
    if (url.isEmpty())
        url = textDriveBackupService(grant, "verification_uri");
    if (onDeviceCode)
        onDeviceCode(DriveDeviceCode{textDriveBackupService(grant, "user_code"), url});
    // The server's seconds become milliseconds, with at least one second between polls even if it
    // sends 0. An interval of 5 gives 5000, and an expires_in of 1800 puts the deadline 1800000 ms
    // from now. The LL suffix keeps the second product in 64 bits.
    int interval = std::max(1, number(grant, "interval", 5)) * 1000;
    const std::int64_t expiresAt = nowUtcMillis() + number(grant, "expires_in", 1800) * 1000LL;
    const QByteArray pollRequest =
        form({{QStringLiteral("client_id"), m_config.clientId},
              {QStringLiteral("client_secret"), m_config.clientSecret},
              {QStringLiteral("device_code"), deviceCode},
              {QStringLiteral("grant_type"),
               QStringLiteral("urn:ietf:params:oauth:grant-type:device_code")}});
    for (;;) {
        // The wait comes before each poll, the first included, and the deadline is checked after
        // it, so an expired code is not sent once more.
        QCoro::Task<> pause = m_wait(interval);
        co_await std::move(pause);
        if (nowUtcMillis() >= expiresAt)
            co_return DriveConnectResult::expired;
        QCoro::Task<HttpAnswer> polling =
            send("POST", m_endpoints.token, pollRequest, "application/x-www-form-urlencoded", {});
        const HttpAnswer poll = co_await std::move(polling);
        const nlohmann::json tokens = jsonOf(poll);
        const QString error = textDriveBackupService(tokens, "error");
        // A 200 without a refresh token is no success here: later sessions have nothing else from
        // which to get access tokens.
        if (poll.status == 200 && !textDriveBackupService(tokens, "refresh_token").isEmpty()) {
            // The token is stored before the state says connected. If the store throws, the file
            // is left as it was and doesn't claim a connection that has no token behind it.
            QCoro::Task<> storing = m_tokens.write(textDriveBackupService(tokens, "refresh_token"));
            co_await std::move(storing);
            // Holds an empty string when the answer had no access token; accessToken treats that
            // like no token and uses the refresh token.
            m_accessToken = textDriveBackupService(tokens, "access_token");
            DriveBackupState state = m_store.load();
            state.connected = true;
            state.connectedAtUtcMillis = nowUtcMillis();
            state.lastError.reset();
            m_store.save(state);
            co_return DriveConnectResult::connected;
        }
        if (error == QLatin1String("authorization_pending"))
            continue;
        // The longer interval lasts for the rest of the sign-in: after one slow_down 5000 ms
        // becomes 10000, after a second 15000.
        if (error == QLatin1String("slow_down")) {
            interval += 5000;
            continue;
        }
        if (error == QLatin1String("access_denied"))
            co_return DriveConnectResult::declined;
        if (error == QLatin1String("expired_token"))
            co_return DriveConnectResult::expired;
        recordError(QStringLiteral("Could not connect to Google Drive: ") + problemOf(poll));
        co_return DriveConnectResult::failed;
    }
}

// Returns the token in memory if there is one, else trades the stored refresh token for a new one.
// No stored token, a status other than 200 and an answer without a token all give nullopt;
// recording the problem is left to uploadBackup.
QCoro::Task<std::optional<QString>> DriveBackupService::accessToken()
{
    if (m_accessToken && !m_accessToken->isEmpty())
        co_return m_accessToken;
    QCoro::Task<std::optional<QString>> reading = m_tokens.read();
    const std::optional<QString> refresh = co_await std::move(reading);
    if (!refresh)
        co_return std::nullopt;
    const QByteArray request =
        form({{QStringLiteral("client_id"), m_config.clientId},
              {QStringLiteral("client_secret"), m_config.clientSecret},
              {QStringLiteral("refresh_token"), *refresh},
              {QStringLiteral("grant_type"), QStringLiteral("refresh_token")}});
    QCoro::Task<HttpAnswer> asking =
        send("POST", m_endpoints.token, request, "application/x-www-form-urlencoded", {});
    const HttpAnswer answer = co_await std::move(asking);
    const QString token = textDriveBackupService(jsonOf(answer), "access_token");
    if (answer.status != 200 || token.isEmpty())
        co_return std::nullopt;
    m_accessToken = token;
    co_return m_accessToken;
}

QCoro::Task<DriveUploadResult> DriveBackupService::uploadBackup(QString archive, int keep,
                                                                std::int64_t moment)
{
    (void)moment;
    if (!m_config.isConfigured())
        co_return DriveUploadResult::skipped;
    // Being switched off or not connected is a normal state, so it returns skipped and leaves
    // lastError untouched.
    const DriveBackupState state = m_store.load();
    if (!state.enabled || !state.connected)
        co_return DriveUploadResult::skipped;
    QCoro::Task<std::optional<QString>> signing = accessToken();
    const std::optional<QString> token = co_await std::move(signing);
    if (!token) {
        recordError(QStringLiteral(
            "Google Drive sign-in has expired \u2014 disconnect and connect again."));
        co_return DriveUploadResult::failed;
    }
    const QString name = QFileInfo(archive).fileName();
    nlohmann::ordered_json metadata;
    metadata["name"] = name.toStdString();
    metadata["parents"] = nlohmann::ordered_json::array({"appDataFolder"});
    // In the multipart body "--" plus this text opens each part, the JSON metadata first and the
    // zip second, and the same with a trailing "--" closes it. The Content-Type header sent below
    // must carry the same boundary, or the server can't split the parts.
    const QByteArray boundary = "tarsin-backup-boundary";
    const QByteArray head = "--" + boundary +
                            "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n" +
                            QByteArray::fromStdString(metadata.dump()) + "\r\n--" + boundary +
                            "\r\nContent-Type: application/zip\r\n\r\n";
    const QByteArray tail = "\r\n--" + boundary + "--\r\n";
    // The archive is hundreds of megabytes: read and framed on a backup thread, not the UI's.
    auto body = std::make_shared<std::optional<QByteArray>>();
    // The lambda holds its own share of the result, so the storage outlives this coroutine if need
    // be. The optional stays empty when the file can't be opened, and it is read only after the
    // await, when the worker has finished writing.
    QFuture<void> reading = afterArchive([archive, head, tail, body] {
        QFile file(archive);
        if (!file.open(QIODevice::ReadOnly))
            return;
        QByteArray framed;
        // Reserving the full size up front avoids regrowing and copying a buffer of that size
        // while the three pieces are joined.
        framed.reserve(head.size() + qsizetype(file.size()) + tail.size());
        framed.append(head);
        framed.append(file.readAll());
        framed.append(tail);
        *body = std::move(framed);
    });
    co_await reading;
    if (!*body) {
        recordError(QStringLiteral("Could not read the backup %1").arg(archive));
        co_return DriveUploadResult::failed;
    }
    QUrl upload = m_endpoints.upload;
    QUrlQuery query(upload);
    query.addQueryItem(QStringLiteral("uploadType"), QStringLiteral("multipart"));
    upload.setQuery(query);
    QCoro::Task<HttpAnswer> sending =
        send("POST", upload, std::move(**body), "multipart/related; boundary=" + boundary,
             token->toUtf8());
    const HttpAnswer sent = co_await std::move(sending);
    // The server no longer accepts this token. Dropping it makes the next upload go through the
    // refresh token; this one still ends as failed.
    if (sent.status == 401)
        m_accessToken.reset();
    if (sent.status != 200) {
        recordError(QStringLiteral("Drive upload failed: ") + problemOf(sent));
        co_return DriveUploadResult::failed;
    }
    // Loaded again rather than reusing the state from the start, since the user may have changed
    // the switch or disconnected during the long upload, and saving the old copy would undo that.
    DriveBackupState done = m_store.load();
    done.lastUploadUtcMillis = nowUtcMillis();
    done.lastError.reset();
    m_store.save(done);

    // Retention of the automatic archives there; the newest always stays.
    if (name.startsWith(QStringLiteral("auto-backup-"))) {
        QUrl list = m_endpoints.files;
        QUrlQuery listing;
        listing.addQueryItem(QStringLiteral("spaces"), QStringLiteral("appDataFolder"));
        listing.addQueryItem(QStringLiteral("fields"), QStringLiteral("files(id,name)"));
        listing.addQueryItem(QStringLiteral("pageSize"), QStringLiteral("1000"));
        list.setQuery(listing);
        QCoro::Task<HttpAnswer> listingTask = send("GET", list, {}, {}, token->toUtf8());
        const HttpAnswer listed = co_await std::move(listingTask);
        // A failed listing has no "files" member, so the list is empty and nothing is deleted.
        const nlohmann::json files = jsonOf(listed).value("files", nlohmann::json::array());
        std::vector<std::pair<QString, QString>> autos; // name, id
        for (const nlohmann::json &entry : files) {
            const QString entryName = textDriveBackupService(entry, "name");
            if (entryName.startsWith(QStringLiteral("auto-backup-")))
                autos.emplace_back(entryName, textDriveBackupService(entry, "id"));
        }
        // Descending by name puts the newest first only as long as the names after the prefix sort
        // in order of time.
        std::sort(autos.begin(), autos.end(),
                  [](const auto &a, const auto &b) { return b.first < a.first; });
        // With keep 3 and five archives, indexes 3 and 4 are deleted; keep 0 or less acts as 1.
        // The deletions' answers don't change the result, as the upload itself is already done and
        // recorded.
        for (std::size_t i = std::size_t(std::max(keep, 1)); i < autos.size(); ++i) {
            QUrl remove = m_endpoints.files;
            remove.setPath(remove.path() + u'/' + autos[i].second);
            QCoro::Task<HttpAnswer> removing = send("DELETE", remove, {}, {}, token->toUtf8());
            co_await std::move(removing);
        }
    }
    co_return DriveUploadResult::uploaded;
}

// Forgets both tokens before the state is saved, so a removal that throws leaves the file still
// saying connected. The upload is switched off too, and since connect doesn't set enabled,
// connecting again won't resume uploads by itself. The time of the last upload is kept.
QCoro::Task<> DriveBackupService::disconnect()
{
    m_accessToken.reset();
    QCoro::Task<> removing = m_tokens.remove();
    co_await std::move(removing);
    DriveBackupState state = m_store.load();
    state.enabled = false;
    state.connected = false;
    state.connectedAtUtcMillis.reset();
    state.lastError.reset();
    m_store.save(state);
}

const Provider<DriveBackupService> driveBackupServiceProvider(
    QStringLiteral("driveBackupServiceProvider"), [](ProviderContainer &container) {
        // The wait between polls is passed in as a function, so the service doesn't depend on a
        // real clock for it; this one suspends the coroutine and leaves the event loop running.
        return std::make_unique<DriveBackupService>(
            container.read(driveBackupConfigProvider), DriveEndpoints::google(),
            DriveTokenStore(container.read(secureStoreProvider)),
            container.read(driveBackupStoreProvider), [](int millis) -> QCoro::Task<> {
                QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(millis));
                co_await std::move(pause);
            });
    });

} // namespace tarsin
