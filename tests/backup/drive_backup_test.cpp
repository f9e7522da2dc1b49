/*
 * Runs the Drive backup service end to end against local HTTP servers, an in-memory secret store
 * and a temporary app folder. A fixture wires these together and replaces the wait between polls,
 * so a test sets the canned answers first, then runs a sign-in, upload or disconnect to its end.
 * Results are checked in three places: the returned enum, the requests the servers counted, and
 * what was kept. The refresh token is looked for in the secret store, and everything else in the
 * state file, which has its own tests for reading and writing.
 */
#include "platform/secure_store.h"
#include "safety/drive_backup_service.h"
#include "safety/drive_backup_state.h"
#include "support/fixed_clock.h"
#include "support/loopback_http_server.h"
#include "support/temp_app_folder.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tarsin;
using namespace tarsin::test;

namespace {

// Both the fixed clock and the upload calls get this value, so the times in the saved state can be
// compared exactly.
const std::int64_t nowDriveBackup = 1778000000000;
using Response = LoopbackHttpServer::Response;

Response json(int status, const char *body)
{
    return Response{status, QByteArray(body), {}, 0};
}

// A Drive service over loopback servers for the sign-in, the token, the upload and the files.
class DriveFixture
{
public:
    // Passing false leaves the client settings empty, while the endpoints still point at live
    // servers, so a request sent by mistake would be counted.
    explicit DriveFixture(bool configured = true)
        : store([this] { return folder.path(); })
        , service(configured ? DriveBackupConfig{QStringLiteral("client"), QStringLiteral("secret")}
                             : DriveBackupConfig{},
                  DriveEndpoints{deviceServer.url(QStringLiteral("/device/code")),
                                 tokenServer.url(QStringLiteral("/token")),
                                 uploadServer.url(QStringLiteral("/upload/drive/v3/files")),
                                 filesServer.url(QStringLiteral("/drive/v3/files"))},
                  DriveTokenStore(secrets), store, [this](int) -> QCoro::Task<> {
                      // Stands in for the real pause: it ignores the requested seconds and returns
                      // at once, so polling costs no time.
                      ++waits;
                      // The service waits before each poll. Wait 1 leads to a poll with the first
                      // token answer; wait 2 swaps in the new answer just before the second poll
                      // reads it.
                      if (afterFirstWait && waits == 2)
                          tokenServer.setResponse(*afterFirstWait);
                      // Makes the lambda a coroutine. Without it the body would be an ordinary
                      // function that ends without returning its task.
                      co_return;
                  })
    {
        // These defaults let a sign-in or upload get past each step a test does not care about.
        // The token server has none, so a test that reaches it has to set its answer.
        deviceServer.setResponse(json(200, R"({"device_code":"dc","user_code":"ABCD-EFGH",
            "verification_url":"https://www.google.com/device","interval":5,"expires_in":600})"));
        uploadServer.setResponse(json(200, R"({"id":"new"})"));
        filesServer.setResponse(json(200, R"({"files":[]})"));
    }

    QString archive(const QString &name)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // Only the leading ZIP signature is real. The space after \x04 also ends the hex escape; a
        // hex digit there would be read as part of it.
        file.write("PK\x03\x04 archive");
        return path;
    }
    // Reads the secret store directly, not through the service, so a test sees what was really
    // kept; no stored token gives nullopt.
    std::optional<QString> refreshToken()
    {
        return QCoro::waitFor(secrets.read(DriveTokenStore::key));
    }

    // The sign-in is given no time of its own, so the connected time it saves comes from this
    // clock.
    FixedClock clock{nowDriveBackup};
    TempAppFolder folder;
    LoopbackHttpServer deviceServer;
    LoopbackHttpServer tokenServer;
    LoopbackHttpServer uploadServer;
    LoopbackHttpServer filesServer;
    InMemorySecureStore secrets;
    DriveBackupStore store;
    std::optional<Response> afterFirstWait;
    int waits = 0;
    // Declared last because its constructor uses the server addresses, the secrets and the store.
    // Members are built in this order and destroyed in reverse, so the service also goes first.
    DriveBackupService service;
};

} // namespace

// One field of the wrong type voids the whole file: with "lastUploadUtcMillis":"6" even the valid
// "enabled":true is dropped and the default state comes back. A null or absent field just counts
// as not set.
TEST(DriveBackupStateTest, ReadsTheFileByItsRules)
{
    struct Case
    {
        const char *content;
        DriveBackupState expected;
    };
    DriveBackupState full{true, true, 5, 6, QStringLiteral("Drive upload failed")};
    DriveBackupState onlyOn;
    onlyOn.enabled = true;
    const Case cases[] = {
        {R"({"enabled":true,"connected":true,"connectedAtUtcMillis":5,"lastUploadUtcMillis":6,"lastError":"Drive upload failed"})",
         full},
        {R"({"enabled":true,"lastError":null})", onlyOn},
        {R"({"enabled":"yes","connected":true})", {}},
        {R"({"enabled":true,"lastUploadUtcMillis":"6"})", {}},
        {"[true]", {}},
        {"not json", {}},
    };
    TempAppFolder folder;
    DriveBackupStore store([&] { return folder.path(); });
    // Nothing has been written yet, so this covers the missing file, which loads as the default
    // state.
    EXPECT_EQ(store.load(), DriveBackupState{});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        QFile file(store.filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        // Closing flushes the text to disk; load() opens the file by itself and could otherwise
        // read it empty.
        file.close();
        EXPECT_EQ(store.load(), c.expected);
    }
    store.save(DriveBackupState{});
    QFile file(store.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The comparison is byte for byte, so key order, the lack of spaces and writing unset values
    // as null are all part of the expected format.
    EXPECT_EQ(
        file.readAll(),
        QByteArray(
            R"({"enabled":false,"connected":false,"connectedAtUtcMillis":null,"lastUploadUtcMillis":null,"lastError":null})"));
}

// Scheme and host are judged together: https passes for a public host, http passes for the
// loopback addresses in both IPv4 and IPv6 form, and ftp fails even on loopback.
TEST(DriveBackupStateTest, SendsOnlyOverHttpsOrToThisMachine)
{
    const std::pair<const char *, bool> cases[] = {
        {"https://oauth2.googleapis.com/token", true},
        {"http://127.0.0.1:8080/token", true},
        {"http://[::1]:8080/token", true},
        {"http://oauth2.googleapis.com/token", false},
        {"ftp://127.0.0.1/token", false},
        {"not a url", false},
    };
    for (const auto &[url, allowed] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(isAllowedDriveEndpoint(QUrl(QString::fromLatin1(url))), allowed);
    }
}

// The two calls answer differently without settings: connecting is a failure the user asked about,
// while an upload is merely skipped. Neither leaves a state file, so no error is recorded either.
TEST(DriveBackupServiceTest, AnUnconfiguredBuildSendsNothing)
{
    DriveFixture drive(false);
    bool shown = false;
    EXPECT_EQ(QCoro::waitFor(drive.service.connect([&](DriveDeviceCode) { shown = true; })),
              DriveConnectResult::failed);
    EXPECT_EQ(
        QCoro::waitFor(drive.service.uploadBackup(
            drive.archive(QStringLiteral("auto-backup-20260101-000000.zip")), 7, nowDriveBackup)),
        DriveUploadResult::skipped);
    EXPECT_FALSE(shown);
    EXPECT_EQ(drive.deviceServer.requestCount() + drive.uploadServer.requestCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(drive.store.filePath()));
}

TEST(DriveBackupServiceTest, SignsInByDeviceCodeAndKeepsTheTokenInTheSecureStore)
{
    DriveFixture drive;
    drive.tokenServer.setResponse(json(428, R"({"error":"authorization_pending"})"));
    // Has to be set before connect() runs, since the fixture's wait hands it to the token server
    // during the call.
    drive.afterFirstWait =
        json(200, R"({"access_token":"access-1","refresh_token":"refresh-1","expires_in":3600})");
    std::optional<DriveDeviceCode> shown;
    EXPECT_EQ(QCoro::waitFor(drive.service.connect([&](DriveDeviceCode code) { shown = code; })),
              DriveConnectResult::connected);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->userCode, QStringLiteral("ABCD-EFGH"));
    EXPECT_EQ(shown->verificationUrl, QStringLiteral("https://www.google.com/device"));
    EXPECT_EQ(drive.tokenServer.requestCount(), 2); // pending, then granted
    EXPECT_EQ(drive.refreshToken(), QStringLiteral("refresh-1"));
    EXPECT_TRUE(drive.store.load().connected);
    EXPECT_EQ(drive.store.load().connectedAtUtcMillis, nowDriveBackup);
    QFile state(drive.store.filePath());
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    // The state file is plain JSON, so the token must not leak into it; its place is the secret
    // store.
    EXPECT_FALSE(state.readAll().contains("refresh-1"));

    struct Case
    {
        const char *what;
        Response token;
        DriveConnectResult result;
    };
    const Case cases[] = {
        {"declined", json(403, R"({"error":"access_denied"})"), DriveConnectResult::declined},
        {"expired", json(400, R"({"error":"expired_token"})"), DriveConnectResult::expired},
        {"server down", json(500, "{}"), DriveConnectResult::failed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case starts with no token, no state and a wait count of zero, so
        // an earlier outcome cannot hide a later one.
        DriveFixture other;
        other.tokenServer.setResponse(c.token);
        // The callback is empty here, and the sign-in must still run on to the token answer.
        EXPECT_EQ(QCoro::waitFor(other.service.connect({})), c.result);
        EXPECT_EQ(other.refreshToken(), std::nullopt);
        EXPECT_FALSE(other.store.load().connected);
    }
}

TEST(DriveBackupServiceTest, UploadsIntoTheAppFolderKeepsTheNewestAndRecordsFailures)
{
    DriveFixture drive;
    DriveBackupState on;
    on.enabled = true;
    on.connected = true;
    // Puts the service in the signed-in state without a sign-in: the flags go to the state file
    // and the token to the secret store.
    drive.store.save(on);
    QCoro::waitFor(drive.secrets.write(DriveTokenStore::key, QStringLiteral("refresh-1")));
    drive.tokenServer.setResponse(json(200, R"({"access_token":"access-2"})"));
    // The listing is out of order on purpose. With two to keep, the auto-backup names of 3 and 2
    // January stay and 1 January goes; the manual backup has another name pattern and is neither
    // counted nor deleted.
    drive.filesServer.setResponse(json(200, R"({"files":[
        {"id":"new","name":"auto-backup-20260103-000000.zip"},
        {"id":"old","name":"auto-backup-20260101-000000.zip"},
        {"id":"mid","name":"auto-backup-20260102-000000.zip"},
        {"id":"manual","name":"tarsin-backup-2026-01-01-000000.zip"}]})"));

    const QString archive = drive.archive(QStringLiteral("auto-backup-20260103-000000.zip"));
    EXPECT_EQ(QCoro::waitFor(drive.service.uploadBackup(archive, 2, nowDriveBackup)),
              DriveUploadResult::uploaded);
    EXPECT_EQ(drive.uploadServer.requestCount(), 1);
    // This token comes from the token server's answer, so the stored refresh token was exchanged
    // before the upload.
    EXPECT_TRUE(drive.uploadServer.lastRequest().contains("Authorization: Bearer access-2"));
    EXPECT_TRUE(drive.uploadServer.lastRequest().startsWith(
        "POST /upload/drive/v3/files?uploadType=multipart"));
    // The listing, then the deletion of the one archive beyond the two newest.
    EXPECT_EQ(drive.filesServer.requestCount(), 2);
    // The trailing space ends the request path, so the id must be exactly "old" and not merely
    // begin with it.
    EXPECT_TRUE(drive.filesServer.lastRequest().startsWith("DELETE /drive/v3/files/old "));
    EXPECT_EQ(drive.store.load().lastUploadUtcMillis, nowDriveBackup);

    drive.uploadServer.setResponse(json(500, "{}"));
    drive.clock.advance(60000);
    EXPECT_EQ(QCoro::waitFor(drive.service.uploadBackup(archive, 2, nowDriveBackup)),
              DriveUploadResult::failed);
    const DriveBackupState failed = drive.store.load();
    EXPECT_EQ(failed.lastError, QStringLiteral("Drive upload failed: HTTP 500"));
    // A failed upload records its error but keeps the time of the last one that worked.
    EXPECT_EQ(failed.lastUploadUtcMillis, nowDriveBackup);
    EXPECT_TRUE(QFileInfo::exists(archive));
    // An archive that cannot be read is named, and nothing is sent.
    const QString gone = archive + QStringLiteral(".gone");
    EXPECT_EQ(QCoro::waitFor(drive.service.uploadBackup(gone, 2, now)), DriveUploadResult::failed);
    EXPECT_EQ(drive.store.load().lastError, QStringLiteral("Could not read the backup ") + gone);
    // One accepted upload and one answered with 500 make two; the unreadable archive adds none.
    EXPECT_EQ(drive.uploadServer.requestCount(), 2);

    QCoro::waitFor(drive.service.disconnect());
    const DriveBackupState off = drive.store.load();
    EXPECT_FALSE(off.enabled);
    EXPECT_FALSE(off.connected);
    EXPECT_EQ(off.lastError, std::nullopt);
    // Disconnecting clears the switches, the error and the token, but the time of the last upload
    // is kept as history.
    EXPECT_EQ(off.lastUploadUtcMillis, nowDriveBackup);
    EXPECT_EQ(drive.refreshToken(), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(drive.service.uploadBackup(archive, 2, nowDriveBackup)),
              DriveUploadResult::skipped);
}
