/*
 * Collects the build's three sync values and decides, without sending any request, whether they
 * can be used. The key's verdict comes from its text alone, and isConfigured joins that verdict to
 * a blank check on each value.
 */
#include "sync/sync_account_settings.h"

#include <QByteArray>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace tarsin {

bool SyncAccountSettings::isConfigured() const
{
    return !backendUrl.trimmed().isEmpty() && !clientKey.trimmed().isEmpty() &&
           !syncEndpoint.trimmed().isEmpty() && !clientKeyRefusal(clientKey);
}

std::optional<QString> clientKeyRefusal(const QString &key)
{
    // Quotes round the key (a build setting written with them) and letter case change
    // nothing of what the backend takes it for.
    QString trimmed = key.trimmed();
    // Each turn peels one matching pair of quotes and trims again, so "'abc'" ends as abc. The
    // size check keeps a lone quote from counting as both ends.
    while (trimmed.size() >= 2 &&
           (trimmed.front() == QLatin1Char('"') || trimmed.front() == QLatin1Char('\'')) &&
           trimmed.back() == trimmed.front())
        trimmed = trimmed.sliced(1, trimmed.size() - 2).trimmed();
    if (trimmed.startsWith(QLatin1StringView("sb_secret_"), Qt::CaseInsensitive))
        return QStringLiteral("The sync client key is a secret key (sb_secret_...); build with "
                              "the publishable key.");
    const QStringList parts = trimmed.split(QLatin1Char('.'));
    // Anything without exactly two dots is not read as a JWT and passes, even an empty key, so
    // callers check for blanks themselves.
    if (parts.size() != 3)
        return std::nullopt;
    // A JWT: its payload names the role the backend grants whoever sends it.
    const auto decoded = QByteArray::fromBase64Encoding(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // Exceptions are off: bad JSON gives a discarded value and bad base64 a null one. Neither is
    // an object, so both end in the refusal below.
    const nlohmann::json payload =
        decoded ? nlohmann::json::parse(decoded.decoded.toStdString(), nullptr, false)
                : nlohmann::json();
    const auto role = payload.is_object() ? payload.find("role") : payload.end();
    if (payload.is_object() && role != payload.end() && role->is_string() && *role == "anon")
        return std::nullopt;
    return QStringLiteral("The sync client key is a token whose role is not \"anon\" (a "
                          "service key); build with the public anon key.");
}

SyncAccountSettings syncBuildSettings()
{
    return {QStringLiteral(TARSIN_SYNC_BACKEND_URL), QStringLiteral(TARSIN_SYNC_CLIENT_KEY),
            QStringLiteral(TARSIN_SYNC_ENDPOINT)};
}

} // namespace tarsin
