#include "shared/invalid_argument_error.h"
#include "support/sync_service_stand_in.h"
#include "support/sync_test_tokens.h"
#include "support/temp_app_folder.h"
#include "support/wait.h"
#include "sync/sync_database.h"
#include "sync/sync_engine.h"
#include "sync/sync_upload_connector.h"

#include <QCoro/QCoroTask>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace tarsin {
namespace {

// These ids have the canonical uuid form. The connector sets a row with any other id aside before
// a request is made.
const QString kParty = QStringLiteral("2b1f9a1e-0000-4000-8000-000000000001");
const QString kParty2 = QStringLiteral("2b1f9a1e-0000-4000-8000-000000000002");

// Runs a coroutine to its end from ordinary test code and hands back its result, or throws again
// what it threw, so EXPECT_THROW works around a call to it.
template <class T> T run(QCoro::Task<T> task)
{
    std::optional<std::exception_ptr> failure;
    // An optional cannot hold void, so a void task uses bool as a filler and its value is never
    // returned.
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    bool done = false;
    // The coroutine reaches the locals through the lambda's captures, so the lambda is kept in a
    // named variable that outlives it. Calling a temporary lambda here would leave the captures
    // dangling at the first suspension.
    auto wrapper = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                result = true;
            } else {
                result = co_await std::move(task);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        // Set after the try block, so a failed task ends the wait just as a finished one does.
        done = true;
    };
    auto running = wrapper();
    EXPECT_TRUE(test::spinUntil([&] { return done; }, 20000));
    if (failure)
        std::rethrow_exception(*failure);
    if constexpr (!std::is_void_v<T>)
        return *result;
}

// The order of the members matters. The writer needs the service's address and the tokens, and the
// connector needs the writer and the list its callback fills, so each is declared after what it
// uses. Members are destroyed in reverse, which lets go of the database before its folder.
class UploadTest : public ::testing::Test
{
protected:
    UploadTest()
    {
        // The body runs after the writer and connector are built, which works because the database
        // is passed to each call and not held by the connector.
        tokens.token = test::shopToken(QStringLiteral("tok-1"));
        service.acceptToken(tokens.token, tokens.userId);
        db = SyncEngine::openSyncDatabase(folder.path());
    }

    // Outside a transaction each call is a transaction of its own, and so needs its own upload.
    // The shop is always org-1, which the token tests rely on.
    void addParty(const QString &id, const QString &name)
    {
        db->execute(QStringLiteral("INSERT INTO parties (id, name, org_id, updated_at_ms) "
                                   "VALUES (?, ?, 'org-1', 7)"),
                    {id, name});
    }
    // True means a queued transaction was dealt with, even if its rows were set aside; false means
    // the queue was empty. Looping until false drains it.
    bool upload() { return run(connector.uploadQueuedChanges(*db)); }

    test::TempAppFolder folder;
    test::SyncServiceStandIn service;
    test::TestSyncTokens tokens;
    std::unique_ptr<SyncDatabase> db;
    SyncRestWriter writer{service.url(), QStringLiteral("client-key"), tokens};
    std::vector<DeadLetteredOp> dead;
    SyncUploadConnector connector{writer, [this](const DeadLetteredOp &op) { dead.push_back(op); }};
};

TEST_F(UploadTest, PutIsAnUpsertByShopAndUuidWithoutId)
{
    addParty(kParty, QStringLiteral("Ravi & Sons"));
    EXPECT_TRUE(upload());
    EXPECT_FALSE(upload());
    ASSERT_EQ(service.restRequestLines().size(), 1);
    EXPECT_EQ(service.restRequestLines()[0], "POST /rest/v1/parties?on_conflict=org_id,uuid");
    // An ordered_json keeps the keys as they were sent, so begin() is the first key of the
    // request. A plain json object would sort them.
    const nlohmann::ordered_json body = service.restBodies()[0];
    EXPECT_EQ(body.begin().key(), "uuid");
    EXPECT_EQ(body["uuid"], kParty.toStdString());
    EXPECT_FALSE(body.contains("id"));
    EXPECT_EQ(body["org_id"], "org-1");
    EXPECT_EQ(service.row(QStringLiteral("parties"), kParty)->at("name"), "Ravi & Sons");
    EXPECT_EQ(db->pendingUploadCount(), 0);
}

// A patch carries only the changed columns; the upload sends the whole row as it is now, so
// the server never holds a mixture of two versions. A delete goes by the uuid filter.
TEST_F(UploadTest, APatchIsSentAsTheWholeRowAndDeleteGoesByUuidFilter)
{
    addParty(kParty, QStringLiteral("A"));
    db->execute(QStringLiteral("UPDATE parties SET phone = '98450' WHERE id = ?"), {kParty});
    // The insert and the update are two transactions, so both are drained here. The next update is
    // then alone in the queue, and the last request belongs to it.
    upload();
    while (upload()) {
    }
    // This patch does not touch phone, yet 98450 must be in the request, which proves that the row
    // is read again at upload time.
    db->execute(QStringLiteral("UPDATE parties SET name = 'B', updated_at_ms = 8, "
                               "updated_by_device = 'dev-a' WHERE id = ?"),
                {kParty});
    while (upload()) {
    }
    const auto &lines = service.restRequestLines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.back(), "POST /rest/v1/parties?on_conflict=org_id,uuid");
    const nlohmann::ordered_json body = service.restBodies().back();
    EXPECT_EQ(body["name"], "B");
    EXPECT_EQ(body["phone"], "98450");
    EXPECT_EQ(body["org_id"], "org-1");
    EXPECT_EQ(body["updated_by_device"], "dev-a");
    EXPECT_EQ(service.row(QStringLiteral("parties"), kParty)->at("phone"), "98450");

    db->execute(QStringLiteral("DELETE FROM parties WHERE id = ?"), {kParty});
    while (upload()) {
    }
    EXPECT_EQ(service.restRequestLines().back(),
              "DELETE /rest/v1/parties?uuid=eq." + kParty.toUtf8());
    EXPECT_FALSE(service.row(QStringLiteral("parties"), kParty));
}

// A refusal about the session, not the row, stops the upload with a message and sets nothing
// aside: the backend lacks a column of this version, or the token does not name the shop.
TEST_F(UploadTest, ASessionRefusalStopsTheUploadAndKeepsEveryChange)
{
    // A status of 0 means the service is not told to refuse the row; the token alone causes the
    // refusal in those cases.
    struct Case
    {
        const char *name;
        int status;
        QString code;
        QString token;
    };
    const Case cases[] = {
        {"column missing on the server", 400, QStringLiteral("PGRST204"), {}},
        {"table missing on the server", 404, QStringLiteral("PGRST205"), {}},
        {"token without the shop claim", 0, {}, test::shopToken(QStringLiteral("t"), QString())},
        {"token of another shop",
         0,
         {},
         test::shopToken(QStringLiteral("t"), QStringLiteral("org-2"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Deleting the rows queues deletes of its own, so ps_crud has to be cleared second. The
        // other way round, the count of 2 below would be wrong.
        db->execute(QStringLiteral("DELETE FROM parties"));
        db->execute(QStringLiteral("DELETE FROM ps_crud"));
        dead.clear();
        if (c.status != 0)
            service.refuseRow(kParty, c.status, c.code);
        const QString kept = tokens.token;
        if (!c.token.isEmpty()) {
            tokens.token = c.token;
            // The service is told to accept the token, so the refusal comes from the shop and not
            // from a failed sign-in: the rows say org-1 while the token says org-2 or nothing. The
            // name is compared as a std::string because two char pointers would compare addresses.
            service.acceptToken(c.token, QStringLiteral("other-user"),
                                c.name == std::string("token of another shop")
                                    ? QStringLiteral("org-2")
                                    : QString());
        }
        // One transaction puts both rows in the same upload. If the first were dropped on refusal,
        // the count would be 1 and not 2.
        db->transaction([&] {
            addParty(kParty, QStringLiteral("first"));
            addParty(kParty2, QStringLiteral("second"));
        });
        EXPECT_THROW(upload(), SyncSessionRefusedError);
        EXPECT_TRUE(dead.empty());
        EXPECT_EQ(db->pendingUploadCount(), 2);
        EXPECT_EQ(setAsideCount(*db), 0);
        // The token and the refusal are both put back, so one case cannot decide the outcome of
        // the next.
        tokens.token = kept;
        service.refuseRow(kParty, 0, QString());
    }
}

// "Send again": a set-aside change goes up again as its row is now, and leaves the list.
TEST_F(UploadTest, SendAgainUploadsTheSetAsideRowAsItIsNow)
{
    service.refuseRow(kParty, 409, QStringLiteral("23505"));
    addParty(kParty, QStringLiteral("first"));
    // The only row was refused, yet the upload reports true: setting a change aside counts as
    // dealing with it, so it does not block the queue.
    EXPECT_TRUE(upload());
    ASSERT_EQ(setAsideCount(*db), 1);
    ASSERT_EQ(setAsideChanges(*db).front().rowId, kParty);
    EXPECT_FALSE(service.row(QStringLiteral("parties"), kParty));

    // Still refused: set aside again, with the reason.
    EXPECT_EQ(run(connector.resendSetAside(*db)), 0);
    EXPECT_EQ(setAsideCount(*db), 1);

    // A status of 0 lifts the refusal set above.
    service.refuseRow(kParty, 0, QString());
    db->execute(
        QStringLiteral("UPDATE parties SET name = 'mended', updated_at_ms = 9 WHERE id = ?"),
        {kParty});
    // The update queued a patch of its own. It is thrown away so that the new name can reach the
    // service only through the resend.
    db->execute(QStringLiteral("DELETE FROM ps_crud"));
    EXPECT_EQ(run(connector.resendSetAside(*db)), 1);
    EXPECT_EQ(setAsideCount(*db), 0);
    EXPECT_EQ(service.row(QStringLiteral("parties"), kParty)->at("name"), "mended");
}

TEST_F(UploadTest, RefusedRowsAreSetAsideAndTheRestGoesOn)
{
    struct Case
    {
        int status;
        QString code;
        bool setAside;
    };
    // The code decides as well as the status: 403 with 42501 sets the row aside, while 403 with
    // 403 keeps it queued. Answers that may pass with time (408, 429, 500) must not cost the user
    // a change, so they throw.
    const Case cases[] = {
        {409, QStringLiteral("23505"), true}, {403, QStringLiteral("42501"), true},
        {422, QStringLiteral("422"), true},   {408, QStringLiteral("408"), false},
        {429, QStringLiteral("429"), false},  {500, QStringLiteral("500"), false},
        {403, QStringLiteral("403"), false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        db->execute(QStringLiteral("DELETE FROM ps_crud"));
        dead.clear();
        service.refuseRow(kParty, c.status, c.code);
        // The refused row is written first, so the arrival of the second row shows that the upload
        // went on past the refusal.
        db->transaction([&] {
            addParty(kParty, QStringLiteral("refused"));
            addParty(kParty2, QStringLiteral("fine"));
        });
        if (c.setAside) {
            EXPECT_TRUE(upload());
            ASSERT_EQ(dead.size(), 1u);
            EXPECT_EQ(dead[0].id, kParty);
            EXPECT_TRUE(dead[0].toString().startsWith(
                QStringLiteral("DeadLetteredOp(put parties/") + kParty +
                QStringLiteral(" — permanently rejected: ")));
            EXPECT_TRUE(service.row(QStringLiteral("parties"), kParty2));
            EXPECT_EQ(db->pendingUploadCount(), 0);
            // The set-aside list is not emptied between cases, so the newest entry is the one this
            // case made.
            const auto kept = db->queryOne(
                QStringLiteral("SELECT reason, row_id FROM sync_set_aside ORDER BY id DESC"));
            ASSERT_TRUE(kept);
            EXPECT_EQ(kept->text("row_id"), kParty);
            EXPECT_TRUE(kept->text("reason").contains(c.code));
        } else {
            EXPECT_THROW(upload(), SyncRestError);
            EXPECT_TRUE(dead.empty());
            // The second row stays queued too: the throw keeps the whole transaction, and a later
            // upload tries both again.
            EXPECT_EQ(db->pendingUploadCount(), 2);
        }
        db->execute(QStringLiteral("DELETE FROM parties"));
    }
}

TEST_F(UploadTest, ForeignTablesAndIdsAreSetAsideWithoutARequest)
{
    // Two separate statements make two transactions, hence the two uploads below, and the dead
    // list follows their order. The first has a table that is not mirrored, the second an id that
    // is no uuid.
    db->execute(QStringLiteral("INSERT INTO orgs (id, name) VALUES ('org-1', 'x')"));
    addParty(QStringLiteral("x&uuid=neq.*"), QStringLiteral("bad id"));
    EXPECT_TRUE(upload());
    EXPECT_TRUE(upload());
    EXPECT_EQ(service.restWrites(), 0);
    ASSERT_EQ(dead.size(), 2u);
    EXPECT_EQ(dead[0].table, QStringLiteral("orgs"));
    EXPECT_EQ(dead[0].error, QStringLiteral("not a mirrored sync table"));
    EXPECT_EQ(dead[1].error, QStringLiteral("row id is not a canonical uuid"));
    EXPECT_EQ(
        db->queryOne(QStringLiteral("SELECT count(*) AS n FROM sync_set_aside"))->intValue("n"), 2);
}

TEST_F(UploadTest, FilterValuesAreEncodedNotPasted)
{
    // The writer is called directly because the connector would set such an id aside. Pasted as it
    // is, the & would start a second uuid filter and the # would cut off the rest of the address.
    const QString hostile = QStringLiteral("a&uuid=neq.x%26#frag");
    run(writer.restDeleteByUuid(QStringLiteral("parties"), hostile));
    const QByteArray line = service.restRequestLines().value(0);
    EXPECT_FALSE(line.contains("#"));
    const QUrl sent(QString::fromUtf8(line.mid(line.indexOf(' ') + 1)));
    const QUrlQuery query(sent);
    // Exactly one uuid value must come back, equal to the original text. The %26 in it has to
    // survive as three characters, which holds only if the percent sign was encoded too.
    EXPECT_EQ(query.allQueryItemValues(QStringLiteral("uuid"), QUrl::FullyDecoded),
              QStringList{QStringLiteral("eq.") + hostile});
}

TEST_F(UploadTest, ExpiredSessionRefreshesAndRetries)
{
    addParty(kParty, QStringLiteral("A"));
    // The token in use is revoked while the next one is already accepted, so a single refresh is
    // enough for the same upload to succeed.
    service.revokeToken(tokens.token);
    tokens.nextToken = test::shopToken(QStringLiteral("tok-2"));
    service.acceptToken(tokens.nextToken, tokens.userId);
    EXPECT_TRUE(upload());
    EXPECT_EQ(tokens.refreshes, 1);
    EXPECT_TRUE(dead.empty());
    EXPECT_TRUE(service.row(QStringLiteral("parties"), kParty));

    // A refresh that fails leaves the change queued, never set aside.
    addParty(kParty2, QStringLiteral("B"));
    // This revokes the token the first refresh brought in. Only the second party is still queued,
    // because the first was sent above.
    service.revokeToken(test::shopToken(QStringLiteral("tok-2")));
    EXPECT_THROW(upload(), SyncRestError);
    EXPECT_TRUE(dead.empty());
    EXPECT_EQ(db->pendingUploadCount(), 1);
}

TEST(SyncEndpoint, HttpsOnlyExceptLoopback)
{
    struct Case
    {
        const char *url;
        bool accepted;
    };
    const Case cases[] = {{"https://sync.example.com", true},
                          {"http://127.0.0.1:8080", true},
                          {"http://localhost:1", true},
                          {"http://[::1]:9", true},
                          {"http://sync.example.com", false},
                          {"http://10.0.0.1", false},
                          {"ftp://sync.example.com", false},
                          {"not a url", false},
                          {"https://", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        const QUrl url(QString::fromLatin1(c.url));
        if (c.accepted) {
            EXPECT_NO_THROW(checkSyncEndpointUrl(url));
        } else {
            // The catch is written out to check the message too. ADD_FAILURE is reached only when
            // the call returns without throwing.
            try {
                checkSyncEndpointUrl(url);
                ADD_FAILURE() << "accepted";
            } catch (const InvalidArgumentError &error) {
                EXPECT_EQ(error.message(),
                          QStringLiteral("PowerSync endpoint must be a valid URL"));
            }
        }
    }
    test::TestSyncTokens tokens;
    // Without a token there are no credentials and no exception, so the caller can tell signed out
    // from a bad address.
    EXPECT_FALSE(loadSyncCredentials(QUrl(QStringLiteral("https://x.example")), tokens));
    tokens.token = QStringLiteral("t");
    const auto credentials = loadSyncCredentials(QUrl(QStringLiteral("https://x.example")), tokens);
    ASSERT_TRUE(credentials);
    EXPECT_EQ(credentials->token, QStringLiteral("t"));
    EXPECT_EQ(credentials->userId, QStringLiteral("user-1"));
}

} // namespace
} // namespace tarsin
