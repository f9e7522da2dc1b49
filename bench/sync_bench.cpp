// Cloud sync at shop scale against the loopback stand-in of the sync service, which runs on a
// thread of its own so that its work is not counted as the program's:
// - the initial pull of the big book's rows (100,000 bills, about 500,000 rows in all, put on
//   the stand-in as the first device's mirror would send them) into an empty device: until the
//   sync file holds them and until the mirror has merged them into the empty book; beside
//   inserting the same rows into a plain SQLite file in one transaction;
// - the upload of 10,000 queued changes, beside posting the same 10,000 bodies to the stand-in
//   in a plain loop.
// The longest event the UI thread handled meanwhile is a counter of each. Prints the medians
// side by side at the end.
#include "database/app_database.h"
#include "shared/uuid.h"
#include "support/sync_service_stand_in.h"
#include "sync/sync_database.h"
#include "sync/sync_engine.h"
#include "sync/sync_local_writer.h"
#include "sync/sync_mirror_session.h"
#include "sync/sync_schema.h"
#include "sync/sync_upload_connector.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>

#include "bench_support.h"
#include "big_book.h"
#include "verdict.h"

using namespace tarsin;
using tarsin::bench::BigBook;
using tarsin::bench::TimedApplication;

namespace {

constexpr int kUploads = 10'000;
// With the shop's claim, as the backend's tokens carry it: the stand-in refuses writes without.
const QString kToken = QStringLiteral("eyJhbGciOiJub25lIn0.") +
                       QString::fromLatin1(QByteArrayLiteral(R"({"sub":"owner","org_id":"org-1"})")
                                               .toBase64(QByteArray::Base64UrlEncoding |
                                                         QByteArray::OmitTrailingEquals)) +
                       QStringLiteral(".c2ln");
const QString kOrg = QStringLiteral("org-1");

class BenchTokens final : public SyncTokenSource
{
public:
    std::optional<QString> currentSyncAccessToken() override { return kToken; }
    std::optional<QString> currentSyncUserId() override { return QStringLiteral("owner"); }
    QCoro::Task<bool> refreshSyncSession() override { co_return false; }
};

// The stand-in on its own thread; every call waits for it there.
class ServiceThread final
{
public:
    ServiceThread()
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        call([this] {
            m_service = new test::SyncServiceStandIn();
            m_service->acceptToken(kToken, QStringLiteral("owner"));
            m_url = m_service->url();
        });
    }
    ~ServiceThread()
    {
        call([this] { delete m_service; });
        m_thread.quit();
        m_thread.wait();
    }
    ServiceThread(const ServiceThread &) = delete;
    ServiceThread &operator=(const ServiceThread &) = delete;

    template <class F> void call(F f)
    {
        QMetaObject::invokeMethod(&m_context, std::move(f), Qt::BlockingQueuedConnection);
    }
    test::SyncServiceStandIn &service() { return *m_service; }
    const QUrl &url() const { return m_url; }

private:
    QThread m_thread;
    QObject m_context;
    test::SyncServiceStandIn *m_service = nullptr;
    QUrl m_url;
};

// One sync row of the first device: its sync table, id and the JSON of its other columns.
struct ShopRow
{
    QString table;
    QString id;
    nlohmann::ordered_json data;
};

nlohmann::ordered_json jsonOf(const SqlValue &value)
{
    if (const auto *n = std::get_if<std::int64_t>(&value))
        return *n;
    if (const auto *d = std::get_if<double>(&value))
        return *d;
    if (const auto *s = std::get_if<QString>(&value))
        return s->toStdString();
    return nullptr;
}

// The big book's rows as the first device's mirror push turns them into sync rows.
const std::vector<ShopRow> &shopRows()
{
    static const std::vector<ShopRow> rows = [] {
        std::vector<ShopRow> out;
        // TARSIN_BENCH_SYNC_BILLS=10000 takes the small book (for a profile run).
        AppDatabase &db =
            bench::bigBook(qEnvironmentVariableIntValue("TARSIN_BENCH_SYNC_BILLS")).db();
        // As the first device's session starts: its seeded rows take the shop's uuids.
        bench::wait(db.run(
            [](Connection &c) { c.transaction([&] { SyncLocalWriter(c).shareSeededRows(); }); }));
        for (const QString &table : mirroredTables()) {
            // Only names of the constant list reach the statement.
            const auto local = bench::wait(db.run([table](Connection &c) {
                return c.query(QStringLiteral("SELECT * FROM ") + table);
            }));
            const QString syncTable = remoteTableName(table);
            for (const SqlRow &row : local) {
                const auto remote = localRowToRemote(table, row, kOrg);
                if (!remote)
                    continue;
                ShopRow shop{syncTable, QString(), nlohmann::ordered_json::object()};
                for (const auto &[key, value] : *remote) {
                    if (key == QLatin1String("id"))
                        shop.id = std::get<QString>(value);
                    else
                        shop.data[key.toStdString()] = jsonOf(value);
                }
                out.push_back(std::move(shop));
            }
        }
        return out;
    }();
    return rows;
}

// The stand-in holding the whole shop, made once.
ServiceThread &bigShopService()
{
    static ServiceThread *service = [] {
        auto *made = new ServiceThread();
        const auto &rows = shopRows();
        made->call([made, &rows] {
            std::map<QString, std::vector<std::pair<QString, nlohmann::ordered_json>>> byTable;
            for (const ShopRow &row : rows)
                byTable[row.table].push_back({row.id, row.data});
            for (const auto &[table, tableRows] : byTable)
                made->service().seedRows(table, tableRows);
        });
        return made;
    }();
    return *service;
}

// An empty device: a new book and a new sync file with its engine, not connected yet.
struct Device
{
    explicit Device(const QUrl &url)
        : local([path = dir.path()] { return path; })
        , remote(SyncEngine::openSyncDatabase(dir.path()))
        , writer(url, QStringLiteral("key"), tokens)
        , connector(writer)
        , engine(*remote, url, tokens, connector)
    {
        engine.setBackoff(100, 1000);
    }
    ~Device()
    {
        engine.disconnectSyncEngine();
        local.close().waitForFinished();
    }

    QTemporaryDir dir;
    AppDatabase local;
    BenchTokens tokens;
    std::unique_ptr<SyncDatabase> remote;
    SyncRestWriter writer;
    SyncUploadConnector connector;
    SyncEngine engine;
};

// Sleeps between events: processEvents with a time limit would spin the UI thread and take
// a core from the workers being measured. The tick wakes the loop to look again.
void serveUntil(const std::function<bool()> &done)
{
    QTimer tick;
    tick.start(50);
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void initialPull(benchmark::State &state)
{
    const auto &rows = shopRows();
    ServiceThread &service = bigShopService();
    std::int64_t invoices = 0;
    for (const ShopRow &row : rows)
        invoices += row.table == QLatin1String("invoices");
    qint64 &longest = TimedApplication::instance().longest;
    for (auto _ : state) {
        Device device(service.url());
        SyncMirrorSession mirror(device.local, *device.remote, kOrg, QString());
        QObject::connect(&mirror, &SyncMirrorSession::pushed, &device.engine,
                         &SyncEngine::triggerUpload);
        QObject::connect(&device.engine, &SyncEngine::syncCompleted, &mirror,
                         &SyncMirrorSession::requestMirrorPull);
        bool started = false;
        auto start = [&]() -> QCoro::Task<void> {
            co_await mirror.startMirrorSession();
            started = true;
        };
        auto task = start();
        serveUntil([&] { return started; });

        longest = 0;
        const auto begin = std::chrono::steady_clock::now();
        double engineSeconds = 0;
        QObject::connect(&device.engine, &SyncEngine::syncCompleted, &device.engine, [&] {
            if (engineSeconds == 0)
                engineSeconds = secondsSince(begin);
        });
        device.engine.connectSyncEngine();
        std::int64_t pulled = 0;
        while (pulled < invoices) {
            serveUntil([&] { return engineSeconds > 0 && mirror.isIdle(); });
            pulled = bench::wait(device.local.run([](Connection &c) {
                return c.queryOne(QStringLiteral("SELECT count(*) AS n FROM invoices"))
                    ->intValue("n");
            }));
            if (pulled < invoices) {
                bool waited = false;
                QTimer::singleShot(50, [&] { waited = true; });
                serveUntil([&] { return waited; });
            }
        }
        const double total = secondsSince(begin);
        state.SetIterationTime(total);
        state.counters["engine_s"] = engineSeconds;
        state.counters["worst_event_ms"] = double(longest) / 1e6;
        state.counters["rows"] = double(rows.size());
        std::fprintf(stderr, "  pull: longest UI event %.1f ms (%s)\n", double(longest) / 1e6,
                     qPrintable(TimedApplication::instance().longestEvent));
    }
}
BENCHMARK(initialPull)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// The same rows into a plain SQLite file, one transaction, one prepared statement.
void initialPullBare(benchmark::State &state)
{
    const auto &rows = shopRows();
    std::vector<std::string> texts;
    texts.reserve(rows.size());
    for (const ShopRow &row : rows)
        texts.push_back(row.data.dump());
    for (auto _ : state) {
        QTemporaryDir dir;
        sqlite3 *db = nullptr;
        sqlite3_open(QDir(dir.path()).filePath(QStringLiteral("bare.sqlite")).toUtf8(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db,
                     "CREATE TABLE rows (type TEXT NOT NULL, id TEXT NOT NULL, data TEXT, "
                     "PRIMARY KEY (type, id))",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO rows VALUES (?, ?, ?)", -1, &insert, nullptr);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const QByteArray table = rows[i].table.toUtf8();
            const QByteArray id = rows[i].id.toUtf8();
            sqlite3_bind_text(insert, 1, table.constData(), int(table.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, texts[i].data(), int(texts[i].size()), SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
}
BENCHMARK(initialPullBare)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

nlohmann::ordered_json uploadRow(int n)
{
    return {{"name", "Upload party " + std::to_string(n)},
            {"org_id", kOrg.toStdString()},
            {"updated_at_ms", n},
            {"created_at_ms", n}};
}

void upload(benchmark::State &state)
{
    qint64 &longest = TimedApplication::instance().longest;
    for (auto _ : state) {
        ServiceThread service;
        Device device(service.url());
        device.remote->transaction([&] {
            for (int n = 1; n <= kUploads; ++n) {
                SqlArgs args{newUuidV7(),
                             QString::fromStdString(uploadRow(n)["name"].get<std::string>()), kOrg,
                             std::int64_t(n), std::int64_t(n)};
                device.remote->execute(
                    QStringLiteral("INSERT INTO parties (id, name, org_id, updated_at_ms, "
                                   "created_at_ms) VALUES (?, ?, ?, ?, ?)"),
                    args);
            }
        });
        longest = 0;
        const auto begin = std::chrono::steady_clock::now();
        device.engine.connectSyncEngine();
        serveUntil([&] {
            const auto &s = device.engine.snapshot();
            return s.phase == SyncPhase::synced && s.pending == 0;
        });
        state.SetIterationTime(secondsSince(begin));
        state.counters["worst_event_ms"] = double(longest) / 1e6;
        std::fprintf(stderr, "  upload: longest UI event %.1f ms (%s)\n", double(longest) / 1e6,
                     qPrintable(TimedApplication::instance().longestEvent));
        int stored = 0;
        service.call([&] { stored = service.service().rowCount(QStringLiteral("parties")); });
        if (stored != kUploads)
            state.SkipWithError("not every change reached the stand-in");
    }
}
BENCHMARK(upload)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// The same bodies posted one after another with a plain loop.
void uploadBare(benchmark::State &state)
{
    for (auto _ : state) {
        ServiceThread service;
        QNetworkAccessManager network;
        QUrl url = service.url();
        url.setPath(QStringLiteral("/rest/v1/parties"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("on_conflict"), QStringLiteral("uuid"));
        url.setQuery(query);
        const auto begin = std::chrono::steady_clock::now();
        for (int n = 1; n <= kUploads; ++n) {
            nlohmann::ordered_json body = {{"uuid", newUuidV7().toStdString()}};
            const nlohmann::ordered_json row = uploadRow(n);
            for (const auto &[key, value] : row.items())
                body[key] = value;
            QNetworkRequest request(url);
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              QStringLiteral("application/json"));
            request.setRawHeader("Authorization", "Bearer " + kToken.toUtf8());
            QNetworkReply *reply = network.post(request, QByteArray::fromStdString(body.dump()));
            serveUntil([&] { return reply->isFinished(); });
            reply->deleteLater();
        }
        state.SetIterationTime(secondsSince(begin));
    }
}
BENCHMARK(uploadBare)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    TimedApplication application(argc, argv);
    // Each repetition pulls the whole shop, minutes on the big book: three give the median.
    bench::initialize(argc, argv, 3);
    bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\ncloud sync, 100,000 bills (%.0f rows), medians in s\n",
                reporter.counter("initialPull", "rows"));
    std::printf("  of the pull, %.1f s in the sync file; %d changes uploaded\n",
                reporter.counter("initialPull", "engine_s"), kUploads);
    bench::printFigureHeading("medians, s (ms for UI events)");
    bench::printFigure("initial pull, beside a plain insert", reporter.seconds("initialPull"),
                       reporter.seconds("initialPullBare"), 60);
    bench::printRatio("initial pull, times the plain insert", reporter.seconds("initialPull"),
                      reporter.seconds("initialPullBare"), 4);
    bench::printFigure("upload, beside plain posts", reporter.seconds("upload"),
                       reporter.seconds("uploadBare"), 30);
    bench::printFigure("longest UI event, pull", reporter.counter("initialPull", "worst_event_ms"),
                       0, 16);
    bench::printFigure("longest UI event, upload", reporter.counter("upload", "worst_event_ms"), 0,
                       16);
    return 0;
}
