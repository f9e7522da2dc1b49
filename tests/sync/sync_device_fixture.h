#pragma once

#include "invoicing/invoicing_fixture.h"
#include "support/sync_service_stand_in.h"
#include "support/sync_test_tokens.h"
#include "support/temp_app_folder.h"
#include "support/wait.h"
#include "sync/sync_database.h"
#include "sync/sync_engine.h"
#include "sync/sync_mirror_session.h"
#include "sync/sync_upload_connector.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace tarsin::test {

// One device: a local book, a sync file and an engine, sharing the stand-in service.
struct Device
{
    // `startNow` false leaves the book to be written before its first session (start()).
    explicit Device(SyncServiceStandIn &service, const QString &token, bool startNow = true)
        : shop()
    {
        tokens.token = shopToken(token);
        service.acceptToken(tokens.token, QStringLiteral("owner"));
        deviceId = QStringLiteral("device-") + token;
        remote = SyncEngine::openSyncDatabase(folder.path());
        writer = std::make_unique<SyncRestWriter>(service.url(), QStringLiteral("key"), tokens);
        connector = std::make_unique<SyncUploadConnector>(*writer);
        engine = std::make_unique<SyncEngine>(*remote, service.url(), tokens, *connector);
        engine->setBackoff(50, 200);
        if (startNow)
            start();
    }
    ~Device() { stop(); }

    void start()
    {
        mirror = std::make_unique<SyncMirrorSession>(shop.db(), *remote, QStringLiteral("org-1"),
                                                     series, deviceId);
        if (bulkPullRows > 0)
            mirror->setBulkPullRows(bulkPullRows);
        QObject::connect(mirror.get(), &SyncMirrorSession::pushed, engine.get(),
                         &SyncEngine::triggerUpload);
        QObject::connect(engine.get(), &SyncEngine::syncCompleted, mirror.get(),
                         &SyncMirrorSession::requestMirrorPull);
        engine->connectSyncEngine();
        // The answer is kept in the coroutine's own frame (an argument, not a capture of this
        // function's locals), so a start that outlasts the wait writes nowhere it should not.
        // A start pulls every table: a big seed under the sanitizers takes a while.
        const auto started = std::make_shared<std::optional<bool>>();
        const auto run = [](SyncMirrorSession *session,
                            std::shared_ptr<std::optional<bool>> into) -> QCoro::Task<void> {
            *into = co_await session->startMirrorSession();
        };
        auto task = run(mirror.get(), started);
        EXPECT_TRUE(spinUntil([&] { return started->has_value(); }, 60000));
        EXPECT_TRUE(started->value_or(false));
    }
    // The device's own letter for its bill numbers, as registration gives every device but the
    // first; set it before start().
    void setSeries(const QString &letter)
    {
        series = letter;
        shop.run([&](Connection &c) {
            c.execute(QStringLiteral("UPDATE company_profile SET device_series = ?"), {letter});
        });
    }
    void stop()
    {
        if (!mirror)
            return;
        mirror.reset();
        engine->disconnectSyncEngine();
    }
    bool settled()
    {
        return mirror->isIdle() && remote->pendingUploadCount() == 0 &&
               engine->snapshot().phase == SyncPhase::synced;
    }

    Shop shop;
    TempAppFolder folder;
    TestSyncTokens tokens;
    QString deviceId;
    QString series;
    // When set before start(), a pull of this many rows already writes as a first pull of a big
    // shop does.
    std::int64_t bulkPullRows = 0;
    std::unique_ptr<SyncDatabase> remote;
    std::unique_ptr<SyncRestWriter> writer;
    std::unique_ptr<SyncUploadConnector> connector;
    std::unique_ptr<SyncEngine> engine;
    std::unique_ptr<SyncMirrorSession> mirror;
};

} // namespace tarsin::test
