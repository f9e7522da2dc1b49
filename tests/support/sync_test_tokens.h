#pragma once

#include "support/sync_account_stand_in.h"
#include "sync/sync_upload_connector.h"

#include <QString>

namespace tarsin::test {

// A token that names the shop in its org_id claim, as the backend's tokens do; `tag` tells the
// tokens of several devices apart.
inline QString shopToken(const QString &tag, const QString &orgId = QStringLiteral("org-1"))
{
    nlohmann::json claims = {{"sub", "user-1"}, {"tag", tag.toStdString()}};
    if (!orgId.isEmpty())
        claims["org_id"] = orgId.toStdString();
    return unsignedToken(QByteArray::fromStdString(claims.dump()));
}

// A signed-in session the test makes itself: a token, a user id, and an optional next token
// that a refresh moves to.
class TestSyncTokens final : public SyncTokenSource
{
public:
    QString token;
    QString userId = QStringLiteral("user-1");
    QString nextToken;
    int refreshes = 0;

    std::optional<QString> currentSyncAccessToken() override
    {
        if (token.isEmpty())
            return std::nullopt;
        return token;
    }
    std::optional<QString> currentSyncUserId() override { return userId; }
    QCoro::Task<bool> refreshSyncSession() override
    {
        ++refreshes;
        if (nextToken.isEmpty())
            co_return false;
        token = std::exchange(nextToken, QString());
        co_return true;
    }
};

} // namespace tarsin::test
