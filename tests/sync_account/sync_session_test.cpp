#include "platform/secure_store.h"
#include "sync/sync_account_settings.h"
#include "sync/sync_session.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

using namespace tarsin;

namespace {

// An access token with the given JSON payload, signed with nothing (only its payload is read).
QString tokenWithPayload(const QByteArray &payload)
{
    const auto base64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    return QString::fromLatin1(QByteArray(R"({"alg":"HS256"})").toBase64(base64) + '.' +
                               payload.toBase64(base64) + ".c2ln");
}

TEST(SyncSessionStoreTest, SavesTheSessionOnlyAsOneSecureStoreValueAndReadsItBack)
{
    InMemorySecureStore secure;
    SyncSessionStore store(secure);
    const SyncSession session{QStringLiteral("access"), QStringLiteral("refresh"),
                              QStringLiteral("user-1"), QStringLiteral("owner@shop.test")};
    QCoro::waitFor(store.saveSyncSession(session));
    ASSERT_EQ(secure.values().keys(), QStringList{QStringLiteral("tarsin.sync.session.v1")});
    EXPECT_EQ(secure.values().value(kSyncSessionKey).toStdString(),
              R"({"access_token":"access","refresh_token":"refresh","user_id":"user-1",)"
              R"("email":"owner@shop.test"})");
    EXPECT_EQ(QCoro::waitFor(store.readSyncSession()), session);

    QCoro::waitFor(store.deleteSyncSession());
    EXPECT_TRUE(secure.values().isEmpty());
    EXPECT_EQ(QCoro::waitFor(store.readSyncSession()), std::nullopt);
}

TEST(SyncSessionStoreTest, ReadsOnlyAStoredValueWithAnAccessToken)
{
    struct Case
    {
        const char *stored;
        std::optional<SyncSession> expected;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"not json", std::nullopt},
        {R"(["access_token","a"])", std::nullopt},
        {R"({"access_token":""})", std::nullopt},
        {R"({"access_token":7,"user_id":"u"})", std::nullopt},
        {R"({"refresh_token":"r"})", std::nullopt},
        // Members of the wrong type read as empty text.
        {R"({"access_token":"a","refresh_token":null,"user_id":5})",
         SyncSession{QStringLiteral("a"), {}, {}, {}}},
        {R"({"access_token":"a","user_id":"u","email":"e"})",
         SyncSession{QStringLiteral("a"), {}, QStringLiteral("u"), QStringLiteral("e")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        InMemorySecureStore secure;
        QCoro::waitFor(secure.write(kSyncSessionKey, QString::fromUtf8(c.stored)));
        SyncSessionStore store(secure);
        EXPECT_EQ(QCoro::waitFor(store.readSyncSession()), c.expected);
    }
}

TEST(SyncSessionStoreTest, AFailingSecureStoreIsPassedOn)
{
    InMemorySecureStore secure;
    secure.setFailure(QStringLiteral("The collection is locked"));
    SyncSessionStore store(secure);
    auto failure = [&]() -> QCoro::Task<QString> {
        try {
            co_await store.readSyncSession();
        } catch (const SecureStoreError &error) {
            co_return QString::fromStdString(error.what());
        }
        co_return QString();
    };
    EXPECT_EQ(QCoro::waitFor(failure()), QStringLiteral("The collection is locked"));
}

TEST(OrgIdFromSessionTest, ReadsTheOrgIdClaimOfTheAccessToken)
{
    struct Case
    {
        const char *name;
        QString token;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"claim present", tokenWithPayload(R"({"sub":"u","org_id":"org-1"})"),
         QStringLiteral("org-1")},
        // "?>" encodes to URL-safe characters ("-", "_") that plain Base64 would not read.
        {"url-safe payload", tokenWithPayload(R"({"org_id":"org-2","n":"??>>"})"),
         QStringLiteral("org-2")},
        {"no claim", tokenWithPayload(R"({"sub":"u"})"), std::nullopt},
        {"empty claim", tokenWithPayload(R"({"org_id":""})"), std::nullopt},
        {"claim not text", tokenWithPayload(R"({"org_id":12})"), std::nullopt},
        {"payload not an object", tokenWithPayload(R"(["org_id"])"), std::nullopt},
        {"payload not json", tokenWithPayload("org_id"), std::nullopt},
        {"two parts", QStringLiteral("abc.def"), std::nullopt},
        {"four parts", tokenWithPayload(R"({"org_id":"o"})") + QStringLiteral(".x"), std::nullopt},
        {"payload not base64", QStringLiteral("a.!!!.c"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(orgIdFromSession(SyncSession{c.token, {}, {}, {}}), c.expected);
    }
}

TEST(SyncAccountSettingsTest, ABuildWithoutABackendShowsSyncAsNotConfigured)
{
    EXPECT_FALSE(syncBuildSettings().isConfigured());
    EXPECT_FALSE((SyncAccountSettings{QStringLiteral("https://b.test"), QStringLiteral("key"),
                                      QStringLiteral(" ")}
                      .isConfigured()));
    EXPECT_TRUE((SyncAccountSettings{QStringLiteral("https://b.test"), QStringLiteral("key"),
                                     QStringLiteral("https://s.test")}
                     .isConfigured()));
}

TEST(SyncAccountSettingsTest, ASecretOrServiceKeyIsRefusedAndNeverCountsAsConfigured)
{
    const struct
    {
        const char *name;
        QString key;
        bool refused;
    } cases[] = {
        {"publishable key", QStringLiteral("sb_publishable_abc123"), false},
        {"anon JWT", tokenWithPayload(R"({"iss":"supabase","role":"anon"})"), false},
        {"secret key", QStringLiteral("sb_secret_abc123"), true},
        {"secret key with blanks", QStringLiteral("  sb_secret_abc123 "), true},
        {"secret key in capitals", QStringLiteral("SB_SECRET_abc123"), true},
        {"secret key in mixed case", QStringLiteral("Sb_Secret_abc123"), true},
        {"secret key in double quotes", QStringLiteral("\"sb_secret_abc123\""), true},
        {"secret key in single quotes", QStringLiteral(" 'SB_secret_abc123' "), true},
        {"service JWT in quotes",
         QLatin1Char('"') + tokenWithPayload(R"({"role":"service_role"})") + QLatin1Char('"'),
         true},
        {"publishable key in quotes", QStringLiteral("\"sb_publishable_abc123\""), false},
        {"service JWT", tokenWithPayload(R"({"iss":"supabase","role":"service_role"})"), true},
        {"JWT without a role", tokenWithPayload(R"({"iss":"supabase"})"), true},
        {"JWT whose payload is no JSON", tokenWithPayload("not json"), true},
        {"JWT whose role is no text", tokenWithPayload(R"({"role":["anon"]})"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clientKeyRefusal(c.key).has_value(), c.refused);
        const SyncAccountSettings settings{QStringLiteral("https://b.test"), c.key,
                                           QStringLiteral("https://s.test")};
        EXPECT_EQ(settings.isConfigured(), !c.refused);
    }
}

} // namespace
