#pragma once

#include "sync/sync_actions.h"
#include "sync/sync_auth.h"

#include <QCoro/QCoroTimer>
#include <QStringList>
#include <QTimer>

#include <chrono>

namespace tarsin::test {

// Stands in for the sync controller behind the screens: each operation publishes what the
// controller would and records its call. While `hold` is set an operation stays busy until
// release() lets the waiting ones finish.
class FakeSyncActions final : public SyncActions
{
public:
    FakeSyncActions()
    {
        m_release.setSingleShot(true);
        live.setValue(SyncState{});
    }

    LiveValue<SyncState> live;
    QStringList calls;
    bool hold = false;
    std::optional<QString> failure; // the message the next operations fail with
    QString series = QStringLiteral("B");

    const LiveValue<SyncState> &state() const override { return live; }
    SyncState current() const { return live.value().value_or(SyncState{}); }
    void publish(const SyncStateChanges &changes)
    {
        live.setValue(copySyncState(current(), changes));
    }
    void release() { m_release.start(0); }

    QCoro::Task<bool> sendSignInCode(QString email) override
    {
        calls << QStringLiteral("send ") + email;
        co_await begin();
        co_return finish({});
    }
    QCoro::Task<bool> verifySignInCode(QString code, QString email) override
    {
        calls << QStringLiteral("verify ") + code + QLatin1Char(' ') + email;
        co_await begin();
        SyncStateChanges signedIn;
        signedIn.session =
            SyncSession{QStringLiteral("token"), QString(), QStringLiteral("u1"), email};
        co_return finish(signedIn);
    }
    QCoro::Task<> signOutOfSync() override
    {
        calls << QStringLiteral("signOut");
        co_await begin();
        live.setValue(SyncState{});
    }
    QCoro::Task<bool> enableSync() override
    {
        calls << QStringLiteral("enable");
        SyncStateChanges progress;
        progress.bootstrapProgress = BootstrapProgress{0, 1, 0, 0};
        publish(progress);
        co_await begin();
        SyncStateChanges enabled;
        enabled.enabled = true;
        enabled.orgId = QStringLiteral("org-1");
        enabled.series = series;
        enabled.clearProgress = true;
        co_return finish(enabled);
    }
    QCoro::Task<bool> disableSync(ServerCopyRetention retention) override
    {
        calls << QStringLiteral("disable ") + serverCopyRetentionWireName(retention);
        co_await begin();
        SyncState off;
        off.message = failure;
        live.setValue(off);
        co_return !failure;
    }
    QCoro::Task<> relinkSyncDevice() override
    {
        calls << QStringLiteral("relink");
        co_return;
    }

private:
    QCoro::Task<> begin()
    {
        SyncStateChanges busy;
        busy.busy = true;
        busy.clearMessage = true;
        publish(busy);
        if (hold) {
            // On the timer itself, not on its signal: QCoro's wait on a signal hands the
            // private-signal argument on as a null reference.
            if (!m_release.isActive())
                m_release.start(std::chrono::hours(1));
            co_await m_release;
        }
    }
    bool finish(SyncStateChanges changes)
    {
        changes.busy = false;
        if (failure) {
            changes = SyncStateChanges{};
            changes.busy = false;
            changes.message = *failure;
            changes.clearProgress = true;
        }
        publish(changes);
        return !failure;
    }

    QTimer m_release;
};

// The provider's object: the container disposes it, the fake stays with the test.
class ForwardingSyncActions final : public SyncActions
{
public:
    explicit ForwardingSyncActions(SyncActions &to)
        : m_to(to)
    {
    }
    const LiveValue<SyncState> &state() const override { return m_to.state(); }
    QCoro::Task<bool> sendSignInCode(QString email) override { return m_to.sendSignInCode(email); }
    QCoro::Task<bool> verifySignInCode(QString code, QString email) override
    {
        return m_to.verifySignInCode(code, email);
    }
    QCoro::Task<> signOutOfSync() override { return m_to.signOutOfSync(); }
    QCoro::Task<bool> enableSync() override { return m_to.enableSync(); }
    QCoro::Task<bool> disableSync(ServerCopyRetention retention) override
    {
        return m_to.disableSync(retention);
    }
    QCoro::Task<> relinkSyncDevice() override { return m_to.relinkSyncDevice(); }

private:
    SyncActions &m_to;
};

// An account that is never asked anything: the screens reach it only through the controller.
class IdleSyncAuth final : public SyncAuth
{
public:
    QCoro::Task<SyncAuthResult> requestEmailOtp(QString) override { co_return SyncAuthSuccess{}; }
    QCoro::Task<SyncAuthResult> verifyEmailOtp(QString, QString) override
    {
        co_return SyncAuthSuccess{};
    }
    QCoro::Task<std::optional<SyncSession>> refreshSyncSession() override
    {
        co_return std::nullopt;
    }
    QCoro::Task<> signOutBackend() override { co_return; }
};

} // namespace tarsin::test
