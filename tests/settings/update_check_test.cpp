/*
 * Follows the update check from version text through the feed's JSON and the HTTP fetch to the
 * status provider. Parsing is tested with tables of cases, while fetches use real loopback
 * sockets, served either by a server with prepared answers or by EndlessFeed on its own thread. A
 * failed fetch gives an empty optional whatever the cause, so the tests also read the captured
 * console to tell quiet outcomes from reported ones. The captured lines live in one shared list,
 * so a test holds one ConsoleCapture at a time and creates it before the first fetch.
 */
#include "app/update_check.h"
#include "app/update_check_providers.h"
#include "app/update_check_source.h"
#include "settings/settings_providers.h"
#include "shared/providers/provider_container.h"
#include "support/loopback_http_server.h"
#include "support/wait.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace tarsin;

namespace {

// Qt takes a plain function as message handler, which cannot carry an object, so the lines are
// kept in a global.
QStringList g_console;

void recordConsole(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_console.append(message);
}

// The debug console while it lives.
class ConsoleCapture final
{
public:
    // The previous handler is kept so that the destructor can put it back. The list is cleared
    // because it still holds the lines of an earlier capture.
    ConsoleCapture()
        : m_previous(qInstallMessageHandler(recordConsole))
    {
        g_console.clear();
    }
    ~ConsoleCapture() { qInstallMessageHandler(m_previous); }
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;
    // This refers to the live list, so lines logged after the call show up in it too.
    const QStringList &lines() const { return g_console; }

private:
    QtMessageHandler m_previous;
};

// Malformed text makes parse() throw, so this helper is for well-formed feeds; broken JSON is
// tested through the fetch instead.
nlohmann::json json(const char *text)
{
    return nlohmann::json::parse(text);
}

// The source is local, so the wait must finish before it goes out of scope. waitFor keeps the
// event loop running meanwhile, which the network reply needs.
std::optional<RemoteVersionInfo> fetch(test::LoopbackHttpServer &server)
{
    HttpUpdateSource source(server.url(QStringLiteral("/version.json")));
    return QCoro::waitFor(source.fetchVersionInfo());
}

// A feed on its own thread that streams an endless answer without a length as fast as the
// client takes it, until the client hangs up: what a wrong or hostile address may send.
class EndlessFeed final
{
public:
    EndlessFeed()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays zero, so the system picks a free one at bind; getsockname then reads back
        // which it was.
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 1);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        // The thread starts last, because serve() uses the listener. A client that connects before
        // accept() is reached waits in the listen queue.
        m_thread = std::thread([this] { serve(); });
    }
    // On Linux the shutdown wakes an accept() that is still waiting, so the join also ends when no
    // client ever connected. With a client, the join waits until sending fails or reaches the cap.
    ~EndlessFeed()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    EndlessFeed(const EndlessFeed &) = delete;
    EndlessFeed &operator=(const EndlessFeed &) = delete;

    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/version.json").arg(m_port));
    }
    // The counter is atomic because the test reads it while the feed's thread may still be adding
    // to it.
    qint64 sent() const { return m_sent; }

private:
    void serve()
    {
        const int peer = ::accept(m_listener, nullptr, nullptr);
        if (peer < 0)
            return;
        // The request is read once and its content ignored, since each client gets the same
        // answer.
        char request[4096];
        (void)::recv(peer, request, sizeof request, 0);
        // Without a Content-Length the body ends only when the connection closes, and the JSON
        // string stays open, so the client cannot tell from the header how much will come.
        // MSG_NOSIGNAL turns a send to a closed peer into an error instead of a signal that would
        // end the test process.
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                "Connection: close\r\n\r\n{\"version\":\"1.0\",\"notes\":\"";
        (void)::send(peer, head.constData(), std::size_t(head.size()), MSG_NOSIGNAL);
        // A chunk is 65536 bytes, so the first one together with the opening JSON already passes
        // the bound named in the expected message.
        const QByteArray chunk(64 * 1024, 'a');
        // At most 1 GB, so a client that never hangs up cannot keep the test running.
        while (m_sent < (qint64(1) << 30)) {
            // The send blocks while the socket buffers are full, so the client's reading sets the
            // pace. A result of zero or less means the client is gone.
            const ssize_t n =
                ::send(peer, chunk.constData(), std::size_t(chunk.size()), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            m_sent += n;
        }
        ::close(peer);
    }

    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<qint64> m_sent = 0;
    std::thread m_thread;
};

// Linux gives ru_maxrss in kilobytes. It is a high-water mark that never falls, so the difference
// of two readings also catches memory that was freed again in between.
long peakResidentKb()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

TEST(UpdateCheckTest, ParsesVersions)
{
    struct Case
    {
        const char *text;
        QList<qint64> parts; // empty: nothing
    };
    // A leading v of either case and outer spaces are dropped, as is what follows a plus or a
    // dash. Reading stops at the first part that is not a number: 1.2.x.4 gives 1 and 2, not 4,
    // and 1..2 stops at the gap. Without a first number there is no version.
    const Case cases[] = {
        {"1.4.2", {1, 4, 2}},
        {"v1.4.2+17", {1, 4, 2}},
        {"2.0.0-beta.3", {2, 0, 0}},
        {"1.2.x.4", {1, 2}},
        {" V3 ", {3}},
        {"abc", {}},
        {"", {}},
        {"dev", {}},
        {"1..2", {1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto version = parseAppVersion(QString::fromLatin1(c.text));
        if (c.parts.isEmpty()) {
            EXPECT_FALSE(version);
            continue;
        }
        ASSERT_TRUE(version);
        EXPECT_EQ(version->parts, c.parts);
    }
    // Both results are dereferenced unchecked, so the texts compared here must parse.
    auto cmp = [](const char *a, const char *b) {
        return compareAppVersions(*parseAppVersion(QString::fromLatin1(a)),
                                  *parseAppVersion(QString::fromLatin1(b)));
    };
    // Missing parts count as zero, and parts compare as numbers, which puts 10 after 9.
    EXPECT_EQ(cmp("1.2", "1.2.0"), 0);
    EXPECT_GT(cmp("1.10", "1.9"), 0);
    EXPECT_LT(cmp("1.3.9", "1.4.0"), 0);
    EXPECT_EQ(parseAppVersion(QStringLiteral("v1.4.2"))->toString(), QStringLiteral("1.4.2"));
}

TEST(UpdateCheckTest, AcceptsOnlyAFeedWithVersionAndUrl)
{
    struct Case
    {
        const char *feed;
        const char *running;
        bool available;
        const char *latest;
        const char *notes; // "" none
    };
    // Version and url must be strings with more than blanks in them, otherwise the feed counts as
    // nothing. Notes are optional, so blank ones or a number are dropped without losing the
    // update. A running version that does not parse, such as dev, is never offered one. The latest
    // version is shown as the feed wrote it, trimmed, so v2.0.0-rc1 keeps its v and suffix.
    const Case cases[] = {
        {R"({"version":"1.4.0","url":"x"})", "1.3.9", true, "1.4.0", ""},
        {R"({"version":"1.4","url":"x"})", "1.4.0", false, "", ""},
        {R"({"version":"1.4.0"})", "1.3.9", false, "", ""},
        {R"({"version":"1.4.0","url":"  "})", "1.3.9", false, "", ""},
        {R"({"version":"v2.0.0-rc1","url":"x","notes":"  "})", "1.9.3", true, "v2.0.0-rc1", ""},
        {R"({"version":" 2.1 ","url":"x","notes":" Faster reports "})", "2.0", true, "2.1",
         "Faster reports"},
        {R"({"version":"2.1","url":"x","notes":5})", "2.0", true, "2.1", ""},
        {R"({"version":2,"url":"x"})", "1.0", false, "", ""},
        {R"(["1.4.0"])", "1.0", false, "", ""},
        {R"({"version":"1.4.0","url":"x"})", "dev", false, "", ""},
        {R"({"version":"beta","url":"x"})", "1.0", false, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.feed);
        const UpdateStatus status =
            updateStatusFor(QString::fromLatin1(c.running), parseVersionInfo(json(c.feed)));
        EXPECT_EQ(status.available, c.available);
        if (!c.available) {
            // The whole status must be the default one, so a refused feed leaves no version or
            // notes behind.
            EXPECT_EQ(status, UpdateStatus{});
            continue;
        }
        EXPECT_EQ(status.latestVersion, QString::fromLatin1(c.latest));
        // The first character decides: an empty text in the table expects no notes at all rather
        // than an empty string.
        EXPECT_EQ(status.notes,
                  *c.notes ? std::optional(QString::fromLatin1(c.notes)) : std::nullopt);
    }
}

TEST(UpdateCheckTest, FetchesTheFeedOverHttp)
{
    test::LoopbackHttpServer server;
    ConsoleCapture console;

    server.setResponse({200, R"({"version":"1.4.0","url":"https://x","notes":"Fixes"})", {}, 0});
    const auto info = fetch(server);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->version, QStringLiteral("1.4.0"));
    EXPECT_EQ(info->notes, QStringLiteral("Fixes"));
    EXPECT_TRUE(server.lastRequest().startsWith("GET /version.json HTTP/1.1"));

    // The body is read in the charset the answer declares.
    server.setResponse({200,
                        "{\"version\":\"1.5\",\"url\":\"x\",\"notes\":\"Caf\xe9\"}",
                        {{"Content-Type", "application/json; charset=ISO-8859-1"}},
                        0});
    // The byte E9 is é in ISO-8859-1 but not valid UTF-8 on its own, so reading the body as UTF-8
    // would not give this text.
    EXPECT_EQ(fetch(server)->notes, QStringLiteral("Caf\u00e9"));

    // Answers other than 200 are no information, and quiet.
    for (int status : {304, 500, 404}) {
        SCOPED_TRACE(status);
        // The body is a valid feed with a higher version, so the status code alone makes the fetch
        // come back empty.
        server.setResponse({status, R"({"version":"9.0","url":"x"})", {}, 0});
        EXPECT_FALSE(fetch(server));
    }
    EXPECT_TRUE(console.lines().isEmpty()) << console.lines().join(QLatin1Char('\n')).toStdString();

    server.setResponse({200, "{\"version\": \"1.4.0\",", {}, 0});
    EXPECT_FALSE(fetch(server));
    // The console was still empty before this fetch, so the one line belongs to the broken JSON.
    ASSERT_EQ(console.lines().size(), 1);
    EXPECT_TRUE(console.lines().constFirst().startsWith(QStringLiteral("Update check skipped: ")));
}

TEST(UpdateCheckTest, AnAnswerBeyondTheBoundIsAborted)
{
    test::LoopbackHttpServer server;
    ConsoleCapture console;
    // The fixed text around the notes is 40 bytes. Notes 64 bytes short of the bound therefore
    // make a body 24 bytes below it.
    const auto answer = [](qsizetype notes) -> QByteArray {
        QByteArray body(R"({"version":"1.4.0","url":"x","notes":")");
        body += QByteArray(notes, 'a');
        body += R"("})";
        return body;
    };
    // Just inside the bound is read; a megabyte is refused without being parsed.
    server.setResponse({200, answer(HttpUpdateSource::kMaxAnswerBytes - 64), {}, 0});
    ASSERT_TRUE(fetch(server));
    server.setResponse({200, answer(1 << 20), {}, 0});
    EXPECT_FALSE(fetch(server));
    // One line for two fetches: the answer inside the bound logged nothing.
    ASSERT_EQ(console.lines().size(), 1);
    EXPECT_TRUE(console.lines().constFirst().contains(QStringLiteral("longer than 65536 bytes")));
}

// The answer is taken as it arrives, so the client never holds much more than the bound however
// fast a feed sends; the network thread is not let to buffer ahead of it.
TEST(UpdateCheckTest, AnEndlessAnswerIsCutAtTheBoundWithoutFillingTheMemory)
{
    ConsoleCapture console;
    EndlessFeed feed;
    const long before = peakResidentKb();
    // Locals are destroyed in reverse order, so the source goes before the feed, whose destructor
    // waits for the sending thread.
    HttpUpdateSource source(feed.url());
    EXPECT_FALSE(QCoro::waitFor(source.fetchVersionInfo()));
    const long grownMb = (peakResidentKb() - before) / 1024;
    // The feed runs in this same process, so its chunk counts as well. The 16 MB leave room for
    // that and for Qt, yet are far below the 1 GB the feed is ready to send.
    EXPECT_LT(grownMb, 16) << feed.sent() << " bytes were sent";
    ASSERT_EQ(console.lines().size(), 1);
    EXPECT_TRUE(console.lines().constFirst().contains(QStringLiteral("longer than 65536 bytes")));
}

TEST(UpdateCheckTest, ASlowFeedTimesOutAfterSixSeconds)
{
    test::LoopbackHttpServer server;
    ConsoleCapture console;
    // The answer is held back for 7000 ms and would be valid, so a fetch without the limit would
    // succeed. The upper bound of 6900 ms shows that the client gave up before the answer came.
    server.setResponse({200, R"({"version":"9.0","url":"x"})", {}, 7000});
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(fetch(server));
    EXPECT_GE(clock.elapsed(), 5000);
    EXPECT_LT(clock.elapsed(), 6900);
    ASSERT_EQ(console.lines().size(), 1);
    EXPECT_TRUE(console.lines().constFirst().startsWith(QStringLiteral("Update check skipped: ")));
    EXPECT_TRUE(console.lines().constFirst().contains(QStringLiteral("6000 ms")));
}

TEST(UpdateCheckTest, StatusProviderComparesWithTheRunningVersion)
{
    test::LoopbackHttpServer server;
    server.setResponse({200, R"({"version":"1.4.0","url":"x"})", {}, 0});
    struct Case
    {
        bool enabled;
        const char *running;
        bool available;
    };
    const Case cases[] = {{true, "1.3.9", true},
                          {true, "1.4.0", false},
                          {false, "1.3.9", false},
                          {true, "dev", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.running);
        // The server is shared by the cases, so requests are counted as a difference.
        const int before = server.requestCount();
        // Each case gets its own container, since a provider's value is kept once built. The
        // overrides refer to the loop's case, so the container must not outlive the iteration.
        ProviderContainer container({
            updateCheckEnabledProvider.overrideWith(
                [&](ProviderContainer &) { return std::make_unique<bool>(c.enabled); }),
            appVersionProvider.overrideWith([&](ProviderContainer &) {
                auto v = std::make_unique<LiveValue<QString>>();
                v->setValue(QString::fromLatin1(c.running));
                return v;
            }),
            updateSourceProvider.overrideWith([&](ProviderContainer &) {
                return std::make_unique<HttpUpdateSource>(server.url(QStringLiteral("/v.json")));
            }),
        });
        auto &status = container.read(updateStatusProvider);
        ASSERT_TRUE(test::spinUntil([&] { return !status.isLoading(); }));
        EXPECT_EQ(status.value()->available, c.available);
        // A disabled check must not touch the network at all. The version dev still costs one
        // request, although its answer leads to no offer.
        EXPECT_EQ(server.requestCount() - before, c.enabled ? 1 : 0);
        container.disposeAll();
    }
}
