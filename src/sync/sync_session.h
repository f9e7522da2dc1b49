#pragma once

#include "platform/secure_store.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace tarsin {

// The sign-in session kept for sync. Lives only in the secure store, never in the database,
// a log or a plain file.
struct SyncSession
{
    QString accessToken; // never empty in a stored session
    QString refreshToken;
    QString userId;
    QString email;

    bool operator==(const SyncSession &) const = default;
};

inline const QString kSyncSessionKey = QStringLiteral("tarsin.sync.session.v1");

// The session as one JSON object under kSyncSessionKey of a secure store.
class SyncSessionStore final
{
public:
    explicit SyncSessionStore(SecureStore &store)
        : m_store(store)
    {
    }

    // None for an absent, empty or unreadable value or one without an access token; a
    // failure of the store itself is passed on.
    QCoro::Task<std::optional<SyncSession>> readSyncSession();
    QCoro::Task<> saveSyncSession(SyncSession session);
    QCoro::Task<> deleteSyncSession();

private:
    SecureStore &m_store;
};

// The "org_id" claim of the session's access token, when it carries a non-empty one. Only
// routes requests: the backend decides access on the verified token.
std::optional<QString> orgIdFromSession(const SyncSession &session);

} // namespace tarsin
