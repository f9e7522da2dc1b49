/*
 * Exercises the small per-device stores: the secure key store, the sync registration file and the
 * sync kill switch. The file tests write raw contents to the path the store names and read them
 * through the store, so they fix how malformed or absent files are treated, then check what the
 * store itself writes.
 */
#include "platform/secure_store.h"
#include "support/temp_app_folder.h"
#include "sync/sync_device_files.h"

#include <QCoro/QCoroTask>
#include <QFile>

#include <gtest/gtest.h>

#include "backup_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

// Opening for writing truncates, so each case replaces the one before. The file closes on return,
// which puts the bytes in place before the store reads them.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(SecureStoreTest, ReadsWritesAndRemovesWithAbsentKeysNoError)
{
    InMemorySecureStore store;
    // An absent key reads as no value, not as an error.
    EXPECT_EQ(QCoro::waitFor(store.read(QStringLiteral("tarsin.drive.refresh_token.v1"))),
              std::nullopt);
    QCoro::waitFor(store.remove(QStringLiteral("absent")));
    QCoro::waitFor(store.write(QStringLiteral("k"), QStringLiteral("one")));
    // A second write to the same key replaces the value.
    QCoro::waitFor(store.write(QStringLiteral("k"), QStringLiteral("two")));
    EXPECT_EQ(QCoro::waitFor(store.read(QStringLiteral("k"))), QStringLiteral("two"));
    QCoro::waitFor(store.remove(QStringLiteral("k")));
    EXPECT_EQ(QCoro::waitFor(store.read(QStringLiteral("k"))), std::nullopt);
}

TEST(SecureStoreTest, PlatformFailureReachesTheCallerUnchanged)
{
    InMemorySecureStore store;
    store.setFailure(QStringLiteral("The collection is locked"));
    try {
        // The failure has to come out as an exception, and waitOrThrow carries it from the
        // coroutine to this catch.
        waitOrThrow(store.write(QStringLiteral("k"), QStringLiteral("v")));
        FAIL() << "no failure";
    } catch (const SecureStoreError &error) {
        // The platform's message must arrive word for word, with nothing added.
        EXPECT_STREQ(error.what(), "The collection is locked");
    }
    // A failed write leaves nothing behind in the store.
    EXPECT_TRUE(store.values().isEmpty());
}

TEST(SyncRegistrationStoreTest, ReadsOnlyUsableRegistrations)
{
    struct Case
    {
        const char *content;
        std::optional<SyncRegistration> expected;
    };
    // org_id decides: it must be a non-empty string inside a JSON object, or there is no
    // registration. The series is optional, and a missing one or a number such as 7 becomes an
    // empty string instead of spoiling the registration.
    const Case cases[] = {
        {R"({"org_id":"org-1","series":"B"})", SyncRegistration{"org-1", "B"}},
        {R"({"org_id":"org-1"})", SyncRegistration{"org-1", ""}},
        {R"({"org_id":"org-1","series":7})", SyncRegistration{"org-1", ""}},
        {R"({"org_id":"","series":"B"})", std::nullopt},
        {R"({"org_id":5})", std::nullopt},
        {R"(["org-1"])", std::nullopt},
        {"not json", std::nullopt},
    };
    TempAppFolder folder;
    // The store is given a function that refers to the folder, so the folder is declared first and
    // outlives it.
    SyncRegistrationStore store([&] { return folder.path(); });
    EXPECT_EQ(store.readSyncRegistration(), std::nullopt);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        writeFile(store.syncRegistrationFile(), c.content);
        EXPECT_EQ(store.readSyncRegistration(), c.expected);
    }
}

TEST(SyncRegistrationStoreTest, WritesReadsBackAndDeletesEvenWhenAbsent)
{
    TempAppFolder folder;
    SyncRegistrationStore store([&] { return folder.path(); });
    // Nothing has been written yet, and deleting must still go through quietly.
    store.deleteSyncRegistration();
    const SyncRegistration registration{QStringLiteral("org-9"), QStringLiteral("")};
    store.writeSyncRegistration(registration);
    QFile file(store.syncRegistrationFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // An empty series is written out as an empty string and not left out of the file.
    EXPECT_EQ(file.readAll(), QByteArray(R"({"org_id":"org-9","series":""})"));
    EXPECT_EQ(store.loadSyncRegistration(), registration);
    EXPECT_EQ(registration.toString(),
              QStringLiteral("SyncRegistration(orgId: org-9, series: \"\")"));
    store.deleteSyncRegistration();
    EXPECT_FALSE(QFile::exists(store.syncRegistrationFile()));
    // The file is already gone, so this checks that clearing also accepts its absence.
    store.clearSyncRegistration();
}

TEST(SyncKillSwitchStoreTest, ReadsTheFlagStrictly)
{
    struct Case
    {
        const char *content;
        std::optional<bool> expected;
    };
    // White space around the digit is ignored, but only 1 and 0 count. Other text or an empty file
    // gives no value, which callers can tell apart from a switch that is off.
    const Case cases[] = {
        {"1", true}, {"1\n", true}, {" 0 ", false}, {"true", std::nullopt}, {"", std::nullopt},
    };
    TempAppFolder folder;
    SyncKillSwitchStore store([&] { return folder.path(); });
    EXPECT_EQ(store.readKillSwitchFlag(), std::nullopt);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        writeFile(store.killSwitchFile(), c.content);
        EXPECT_EQ(store.readKillSwitchFlag(), c.expected);
    }
    store.writeKillSwitchFlag(false);
    EXPECT_EQ(store.readKillSwitchFlag(), false);
    // Writing true over false checks that the earlier flag is replaced.
    store.writeKillSwitchFlag(true);
    EXPECT_EQ(store.readKillSwitchFlag(), true);
}
