#include "platform/secure_store.h"
#include "sync/sync_session.h"

#include <QCoro/QCoroTask>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace tarsin;

namespace {

// These run only under tests/platform/with_secret_service.sh (a private D-Bus session with
// gnome-keyring's Secret Service, on a scratch home) or with no session bus at all.
QString mode()
{
    return qEnvironmentVariable("TARSIN_TEST_SECRET_SERVICE");
}

// Files of the scratch home that hold the text as it is: a plain-file fallback would.
QStringList homeFilesHolding(const QString &text)
{
    QStringList found;
    QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text.toUtf8()))
            found.push_back(f.fileName());
    }
    return found;
}

// The store's failure text, or none when the call succeeded.
template <class T> QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<T> call)
{
    try {
        co_await std::move(call);
    } catch (const SecureStoreError &failure) {
        co_return QString::fromUtf8(failure.what());
    }
    co_return std::nullopt;
}

const SyncSession kFirst{QStringLiteral("access-first-7f3a"), QStringLiteral("refresh-first-91c2"),
                         QStringLiteral("user-1"), QStringLiteral("owner@shop.test")};
const SyncSession kSecond{QStringLiteral("access-second-5d0e"),
                          QStringLiteral("refresh-second-22b8"), QStringLiteral("user-1"),
                          QStringLiteral("owner@shop.test")};

TEST(SecretServiceTest, TheSessionIsStoredReadReplacedAndDeletedInTheKeyring)
{
    if (mode() != QLatin1StringView("running"))
        GTEST_SKIP() << "run by with_secret_service.sh";
    KeychainSecureStore secure(QStringLiteral("Tarsin test"));
    SyncSessionStore store(secure);
    EXPECT_EQ(QCoro::waitFor(store.readSyncSession()), std::nullopt);

    QCoro::waitFor(store.saveSyncSession(kFirst));
    EXPECT_EQ(QCoro::waitFor(store.readSyncSession()), kFirst);
    // A second store object (as after a restart) reads the same entry.
    KeychainSecureStore again(QStringLiteral("Tarsin test"));
    EXPECT_EQ(QCoro::waitFor(SyncSessionStore(again).readSyncSession()), kFirst);

    QCoro::waitFor(store.saveSyncSession(kSecond));
    EXPECT_EQ(QCoro::waitFor(store.readSyncSession()), kSecond);
    // The keyring keeps its items encrypted; nothing lands in a file of its own as it is.
    for (const QString &secret :
         {kFirst.accessToken, kFirst.refreshToken, kSecond.accessToken, kSecond.refreshToken})
        EXPECT_EQ(homeFilesHolding(secret), QStringList()) << secret.toStdString();

    QCoro::waitFor(store.deleteSyncSession());
    EXPECT_EQ(QCoro::waitFor(store.readSyncSession()), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(secure.read(kSyncSessionKey)), std::nullopt);
    // Deleting what is gone is no error.
    QCoro::waitFor(store.deleteSyncSession());
}

TEST(NoSecretServiceTest, WithoutAKeyringTheSessionIsRefusedAndWrittenNowhere)
{
    if (mode() != QLatin1StringView("absent"))
        GTEST_SKIP() << "run with no session bus by the platform_no_secret_service test";
    KeychainSecureStore secure(QStringLiteral("Tarsin test"));
    SyncSessionStore store(secure);
    EXPECT_NE(QCoro::waitFor(failureOf(store.saveSyncSession(kFirst))), std::nullopt);
    EXPECT_NE(QCoro::waitFor(failureOf(store.readSyncSession())), std::nullopt);
    EXPECT_EQ(homeFilesHolding(kFirst.accessToken), QStringList());
    EXPECT_EQ(homeFilesHolding(kFirst.refreshToken), QStringList());
}

} // namespace
