/*
 * Checks which decision the sync gate gives for different mixes of registration, kill-switch flag
 * and controller state. The tests put the registration and flag in place first, then build a
 * provider container whose sign-in service is a fake with a settable delay and failure. They read
 * the gate either after the controller has settled or on purpose before that.
 */
#include "shared/providers/provider_container.h"
#include "support/fake_sync_auth.h"
#include "support/temp_app_folder.h"
#include "support/wait.h"
#include "sync/sync_auth.h"
#include "sync/sync_controller.h"
#include "sync/sync_device_files.h"
#include "sync/sync_gate.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tarsin;
using namespace tarsin::test;

namespace {

class SyncGateTest : public ::testing::Test
{
protected:
    ProviderContainer &makeContainer(int delayMillis = 0, bool fail = false)
    {
        // The override captures by value because it runs later, when the container first needs the
        // service and these parameters are gone. A second call destroys the earlier container, so
        // references taken from it must not be used afterwards.
        m_container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            syncAuthProvider.overrideWith([=](ProviderContainer &) {
                auto auth = std::make_unique<FakeSyncAuth>();
                auth->delayMillis = delayMillis;
                auth->fail = fail;
                return auth;
            }),
        });
        return *m_container;
    }
    void writeFlag(const QByteArray &content)
    {
        // Opening for writing empties an existing file, and the bytes are flushed when the QFile
        // goes out of scope, before a test reads the gate.
        QFile file(SyncKillSwitchStore().killSwitchFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    void register_()
    {
        SyncRegistrationStore().writeSyncRegistration({QStringLiteral("org-1"), QString()});
    }
    // The value is dereferenced unchecked, so the gate must hold a decision from its first read,
    // even while the controller is loading.
    SyncGateDecision gate() { return *m_container->read(syncGateProvider).value(); }

    TempAppFolder m_folder;
    std::unique_ptr<ProviderContainer> m_container;
};

TEST_F(SyncGateTest, TheGateOpensOnlyForAnEnabledDeviceWhoseFlagIsOne)
{
    struct Case
    {
        const char *name;
        bool registered;
        std::optional<QByteArray> flag; // none: no file
        SyncGateDecision expected;
    };
    const SyncGateDecision open{true, QString()};
    const SyncGateDecision notEnabled{false, QStringLiteral("not enabled")};
    const SyncGateDecision killed{false, QStringLiteral("kill-switch (server)")};
    const Case cases[] = {
        {"enabled, no flag file", true, std::nullopt, killed},
        {"enabled, flag 1", true, QByteArray("1"), open},
        {"enabled, flag 1 and a line break", true, QByteArray("1\n"), open},
        {"enabled, flag true", true, QByteArray("true"), killed},
        {"enabled, flag 0", true, QByteArray("0"), killed},
        {"not enabled, flag 1", false, QByteArray("1"), notEnabled},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one app folder, so what the previous case left is removed; otherwise the
        // last case would still find a registration.
        QFile::remove(SyncKillSwitchStore().killSwitchFile());
        SyncRegistrationStore().deleteSyncRegistration();
        if (c.registered)
            register_();
        if (c.flag)
            writeFlag(*c.flag);
        ProviderContainer &container = makeContainer();
        // A loading controller reads as "not enabled", so comparing earlier would give the wrong
        // reason for the killed cases.
        ASSERT_TRUE(
            spinUntil([&] { return !container.read(syncControllerProvider).state().isLoading(); }));
        EXPECT_EQ(gate(), c.expected);
    }
}

TEST_F(SyncGateTest, ALoadingOrFailedControllerKeepsTheGateClosed)
{
    register_();
    writeFlag("1");
    // Registration and flag both favour opening, so only the 100 ms delay can explain the closed
    // gate read next.
    makeContainer(100);
    EXPECT_EQ(gate(), (SyncGateDecision{false, QStringLiteral("not enabled")}));
    ASSERT_TRUE(spinUntil([&] { return gate().allowed; }));

    ProviderContainer &failed = makeContainer(0, true);
    ASSERT_TRUE(spinUntil([&] {
        return failed.read(syncControllerProvider).state().state() == LiveValueBase::State::Error;
    }));
    EXPECT_EQ(gate(), (SyncGateDecision{false, QStringLiteral("not enabled")}));
}

TEST_F(SyncGateTest, TurningOffClosesTheGateOnceAndItsValueChangesOnlyWithTheDecision)
{
    register_();
    writeFlag("1");
    ProviderContainer &container = makeContainer();
    SyncController &controller = container.read(syncControllerProvider);
    ASSERT_TRUE(spinUntil([&] { return gate().allowed; }));
    std::vector<SyncGateDecision> seen;
    // Connected after the gate has opened, so that change is not counted. The handler stores the
    // decision as it stands at the signal.
    QObject::connect(&container.read(syncGateProvider), &LiveValueBase::changed,
                     [&] { seen.push_back(gate()); });
    EXPECT_TRUE(QCoro::waitFor(controller.disableSync(ServerCopyRetention::keep30Days)));
    ASSERT_EQ(seen.size(), 1u); // busy, then off: the decision changed once
    EXPECT_EQ(seen[0], (SyncGateDecision{false, QStringLiteral("not enabled")}));
}

} // namespace
