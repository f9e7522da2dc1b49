#pragma once

#include "sync/sync_auth.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

#include <stdexcept>

namespace tarsin::test {

// A sign-in without a session: the refresh answers none, after a delay or with a failure.
class FakeSyncAuth final : public SyncAuth
{
public:
    int delayMillis = 0;
    bool fail = false;

    QCoro::Task<SyncAuthResult> requestEmailOtp(QString) override { co_return SyncAuthSuccess{}; }
    QCoro::Task<SyncAuthResult> verifyEmailOtp(QString, QString) override
    {
        co_return SyncAuthSuccess{};
    }
    QCoro::Task<std::optional<SyncSession>> refreshSyncSession() override
    {
        if (delayMillis > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(delayMillis);
            co_await timer;
        }
        if (fail)
            throw std::runtime_error("secure store locked");
        co_return std::nullopt;
    }
    QCoro::Task<> signOutBackend() override { co_return; }
};

} // namespace tarsin::test
