#pragma once

#include "sync/sync_network.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tarsin {

class SyncDatabase;
struct SyncQueuedOp;
struct DeadLetteredOp;
// Refused operations with the raw queue entry each came from.
using SetAsideList = std::vector<std::pair<DeadLetteredOp, QString>>;

// Where the signed-in session's token comes from. The account Parts give the real one;
// tests make their own token.
class SyncTokenSource
{
public:
    virtual ~SyncTokenSource() = default;
    virtual std::optional<QString> currentSyncAccessToken() = 0;
    virtual std::optional<QString> currentSyncUserId() = 0;
    // Exchanges the refresh token for a new session; false when that is not possible.
    virtual QCoro::Task<bool> refreshSyncSession() = 0;
};

struct SyncCredentials
{
    QUrl endpoint;
    QString token;
    std::optional<QString> userId;
};

// Hosted services are reached over https only; plain http is accepted for loopback
// addresses, where the tests' stand-ins run. Fails with an InvalidArgumentError.
void checkSyncEndpointUrl(const QUrl &endpoint, const QString &what = QStringLiteral("PowerSync"));
bool isLoopbackUrl(const QUrl &url);

// The credentials for the sync service, or none without a token.
std::optional<SyncCredentials> loadSyncCredentials(const QUrl &endpoint, SyncTokenSource &tokens);

// A REST write the backend refused: its HTTP status and error code text (the SQLSTATE from
// the body, else the status as text).
class SyncRestError final : public std::runtime_error
{
public:
    SyncRestError(int status, QString code, const QString &message)
        : std::runtime_error(message.toStdString())
        , m_status(status)
        , m_code(std::move(code))
    {
    }
    int status() const { return m_status; }
    const QString &code() const { return m_code; }

private:
    int m_status;
    QString m_code;
};

// The backend refused the session, not a row (a missing column, a sign-in without the shop):
// the upload stops with this message and every change stays queued.
class SyncSessionRefusedError final : public std::runtime_error
{
public:
    explicit SyncSessionRefusedError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// Whether the backend refused this one row for good: an integrity violation (SQLSTATE class
// 23), a row refused by the access rules (42501), or a 400 / 422 about the row. Every other
// failure, an expired session among them, leaves the change queued.
bool isFatalUploadError(const std::exception &failure);

// The backend's REST tables. The table must be a mirrored sync table (checked by the
// caller); values are bound into the query through QUrlQuery, never pasted. A 401 refreshes
// the session once and retries.
class SyncRestWriter final
{
public:
    SyncRestWriter(QUrl backend, QString clientKey, SyncTokenSource &tokens);
    ~SyncRestWriter();

    // values: the JSON object of the body.
    QCoro::Task<void> restUpsertByUuid(QString table, QString values);
    QCoro::Task<void> restUpdateByUuid(QString table, QString id, QString values);
    QCoro::Task<void> restDeleteByUuid(QString table, QString id);

    std::optional<QString> currentToken() { return m_tokens.currentSyncAccessToken(); }

private:
    QCoro::Task<void> send(QByteArray method, QUrl url, QByteArray body, bool upsert);

    QUrl m_backend;
    QString m_clientKey;
    SyncTokenSource &m_tokens;
    SyncRequests m_requests;
};

// An operation set aside because the backend refused it for good.
struct DeadLetteredOp
{
    QString op; // put, patch or delete
    QString table;
    QString id;
    QString error;

    QString toString() const;
};

void logDeadLetteredOp(const DeadLetteredOp &op);

// Sends the upload queue (ps_crud) of the sync database to the backend's tables, one
// transaction at a time. Set-aside operations are kept in the sync database's
// "sync_set_aside" table with their reason, and logged; nothing is dropped silently.
class SyncUploadConnector final
{
public:
    SyncUploadConnector(SyncRestWriter &writer,
                        std::function<void(const DeadLetteredOp &)> deadLetter = logDeadLetteredOp);

    // Uploads the next queued transaction; false when the queue was empty. A failure that is
    // not a refusal of the row propagates and the transaction stays queued whole.
    QCoro::Task<bool> uploadQueuedChanges(SyncDatabase &db);
    // Uploads until the queue is empty.
    QCoro::Task<void> uploadAll(SyncDatabase &db);
    // Sends the set-aside changes again, each as its row is now; those refused again are set
    // aside again with the new reason. How many were sent.
    QCoro::Task<int> resendSetAside(SyncDatabase &db);

private:
    // Sends the operations in order; the ones the backend refused for good, or none when the
    // file closed meanwhile. A session refusal or a failure to reach the backend propagates.
    QCoro::Task<std::optional<SetAsideList>> sendOps(const std::vector<SyncQueuedOp> &ops,
                                                     std::weak_ptr<const void> alive);

    SyncRestWriter &m_writer;
    std::function<void(const DeadLetteredOp &)> m_deadLetter;
};

// The set-aside table, created on first use.
void ensureSetAsideTable(SyncDatabase &db);

// The notes of the rows the core changed, read by the mirror's pull.
void ensurePulledChangesTable(SyncDatabase &db);

// One set-aside change, for the status dialog.
struct SetAsideChange
{
    std::int64_t id = 0;
    QString op; // put, patch, delete, or receive for a received row the book could not take
    QString table;
    QString rowId;
    QString reason;
    std::int64_t setAsideAt = 0;
};
std::vector<SetAsideChange> setAsideChanges(SyncDatabase &db);
std::int64_t setAsideCount(SyncDatabase &db);

bool isCanonicalUuid(const QString &text);

} // namespace tarsin
