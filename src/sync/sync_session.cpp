/*
 * Keeps the sign-in session as one JSON text under a single secure-store key, and reads the org id
 * out of its access token. Saving and reading meet only in the four member names, so a name
 * changed on one side loses that field for sessions already stored. JSON is parsed without
 * exceptions, so malformed text ends as none, while an exception from the store passes through the
 * co_await to the caller.
 */
#include "sync/sync_session.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

namespace tarsin {

namespace {

// A missing member and one of another type, such as a number or null, both give an empty string;
// the type check keeps get() from throwing.
QString stringMember(const nlohmann::json &object, const char *name)
{
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                 : QString();
}

} // namespace

QCoro::Task<std::optional<SyncSession>> SyncSessionStore::readSyncSession()
{
    auto reading = m_store.read(kSyncSessionKey);
    const std::optional<QString> stored = co_await reading;
    if (!stored || stored->isEmpty())
        co_return std::nullopt;
    // With false as the last argument a syntax error yields a discarded value instead of an
    // exception, and is_object() is false for it.
    const nlohmann::json json = nlohmann::json::parse(stored->toStdString(), nullptr, false);
    if (!json.is_object())
        co_return std::nullopt;
    SyncSession session{stringMember(json, "access_token"), stringMember(json, "refresh_token"),
                        stringMember(json, "user_id"), stringMember(json, "email")};
    // Only the access token is required; the other three fields may come back empty.
    if (session.accessToken.isEmpty())
        co_return std::nullopt;
    co_return session;
}

QCoro::Task<> SyncSessionStore::saveSyncSession(SyncSession session)
{
    nlohmann::ordered_json json;
    json["access_token"] = session.accessToken.toStdString();
    json["refresh_token"] = session.refreshToken.toStdString();
    json["user_id"] = session.userId.toStdString();
    json["email"] = session.email.toStdString();
    const QString value = QString::fromStdString(json.dump());
    auto writing = m_store.write(kSyncSessionKey, value);
    co_await writing;
}

QCoro::Task<> SyncSessionStore::deleteSyncSession()
{
    auto removing = m_store.remove(kSyncSessionKey);
    co_await removing;
}

std::optional<QString> orgIdFromSession(const SyncSession &session)
{
    // A token has the form header.payload.signature: "a.b" stops here, while "a..c" passes with an
    // empty payload and then fails as JSON.
    const QList<QByteArray> parts = session.accessToken.toLatin1().split('.');
    if (parts.size() != 3)
        return std::nullopt;
    // Without the abort flag Qt would skip invalid characters and decode the rest. The signature
    // is not checked here.
    const QByteArray::FromBase64Result payload = QByteArray::fromBase64Encoding(
        parts[1], QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!payload)
        return std::nullopt;
    const nlohmann::json json =
        nlohmann::json::parse(payload.decoded.toStdString(), nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    const QString orgId = stringMember(json, "org_id");
    if (orgId.isEmpty())
        return std::nullopt;
    return orgId;
}

} // namespace tarsin
