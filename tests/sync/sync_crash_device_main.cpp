// A sync device in a child process for the SIGKILL test: opens the book and the sync file in
// the given folder, connects to the stand-in service and runs the mirror; in "write" mode it
// also adds parties, one transaction each, printing "wrote <n>" after each commit. It runs
// until it is killed.
#include "database/app_database.h"
#include "database/change_set_writer.h"
#include "database/tables/all_tables.h"
#include "sync/sync_database.h"
#include "sync/sync_engine.h"
#include "sync/sync_mirror_session.h"
#include "sync/sync_upload_connector.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

using namespace tarsin;

namespace {

class FixedTokens final : public SyncTokenSource
{
public:
    explicit FixedTokens(QString token)
        : m_token(std::move(token))
    {
    }
    std::optional<QString> currentSyncAccessToken() override { return m_token; }
    std::optional<QString> currentSyncUserId() override { return QStringLiteral("owner"); }
    QCoro::Task<bool> refreshSyncSession() override { co_return false; }

private:
    QString m_token;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 5)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QUrl url(QString::fromLocal8Bit(argv[2]));
    FixedTokens tokens(QString::fromLocal8Bit(argv[3]));
    const bool write = QByteArray(argv[4]) == "write";

    AppDatabase local([folder] { return folder; });
    auto remote = SyncEngine::openSyncDatabase(folder);
    SyncRestWriter writer(url, QStringLiteral("key"), tokens);
    SyncUploadConnector connector(writer);
    SyncEngine engine(*remote, url, tokens, connector);
    engine.setBackoff(20, 100);
    SyncMirrorSession mirror(local, *remote, QStringLiteral("org-1"), QString());
    QObject::connect(&mirror, &SyncMirrorSession::pushed, &engine, &SyncEngine::triggerUpload);
    QObject::connect(&engine, &SyncEngine::syncCompleted, &mirror,
                     &SyncMirrorSession::requestMirrorPull);
    engine.connectSyncEngine();
    auto started = mirror.startMirrorSession();
    std::printf("started\n");
    std::fflush(stdout);

    int written = 0;
    QTimer writes;
    QObject::connect(&writes, &QTimer::timeout, &app, [&] {
        const int n = ++written;
        local
            .run([n](Connection &c) {
                PartiesCompanion party;
                party.name = QStringLiteral("Crash party %1").arg(n);
                insert(c, party);
            })
            .then(&app, [n] {
                std::printf("wrote %d\n", n);
                std::fflush(stdout);
            });
    });
    if (write)
        writes.start(20);
    return app.exec();
}
