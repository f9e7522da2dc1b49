// Cold start of the program to its first painted main layout with the home page's figures
// read, on a book of 10,000 bills and on one of 1,000,000 (the same shape: parties, bills with
// and without a party, payments on bills and on account), beside a bare QApplication that
// shows one empty window and exits. Each start is a fresh process on the offscreen platform;
// the medians of several starts are printed, with the growth from the small book to the big,
// by wall time and by the processor time of each start (user and system, all its threads),
// since on a loaded machine a start waits for a processor as much as it works. The three
// kinds of start take turns, round after round. With TARSIN_BENCH_MILLION=1 the starts on the
// benches' big books of 10,000 and 1,000,000 bills (their items, batches, stock and cheques
// too) take their turns beside them. Every home holds a backup of today, so no start takes the
// day's safety backup before it quits.

#include "database/app_database.h"
#include "database/connection.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

#include "big_book.h"
#include "verdict.h"

using namespace tarsin;

namespace {

constexpr int kSmall = 10'000;
constexpr int kLarge = 1'000'000;
constexpr int kRuns = 11;
int g_failedStarts = 0;

// The bare window: exits as soon as its first paint has happened.
class FirstPaint final : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, qApp, [] { QApplication::exit(0); });
        return QObject::eventFilter(watched, event);
    }
};

int runBare(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    FirstPaint filter;
    window.installEventFilter(&filter);
    window.resize(1280, 800);
    window.show();
    return QApplication::exec();
}

// One bill in twenty has no party; one in two is paid in part; one party in ten has paid
// something on account. A party for every twenty bills.
void seed(const QString &folder, int invoices)
{
    AppDatabase db([folder] { return folder; });
    db.transaction([invoices](Connection &c) {
          c.execute(QStringLiteral(
              "INSERT INTO company_profile (uuid, name, state_code, created_at, updated_at) "
              "VALUES ('bench-shop', 'Bench Traders', '33', 1, 1)"));
          const int parties = invoices / 20;
          for (int i = 1; i <= parties; ++i) {
              c.execute(QStringLiteral("INSERT INTO parties (uuid, name, opening_balance_paise, "
                                       "created_at, updated_at) VALUES (?, ?, ?, 1, 1)"),
                        {QStringLiteral("party-%1").arg(i), QStringLiteral("Party %1").arg(i),
                         qint64(i % 7) * 10'000});
              if (i % 10 == 0)
                  c.execute(QStringLiteral("INSERT INTO payments (uuid, party_id, amount_paise, "
                                           "payment_date, created_at, updated_at) "
                                           "VALUES (?, ?, 5000, 1, 1, 1)"),
                            {QStringLiteral("advance-%1").arg(i), qint64(i)});
          }
          for (int i = 1; i <= invoices; ++i) {
              const qint64 at = 1'700'000'000'000LL + qint64(i) * 60'000;
              // 0 stands for no party (NULLIF).
              const qint64 party = i % 20 == 0 ? 0 : qint64(i % parties + 1);
              c.execute(QStringLiteral("INSERT INTO invoices (uuid, invoice_number, invoice_date, "
                                       "party_id, total_paise, paid_paise, created_at, "
                                       "updated_at) VALUES (?, ?, ?, NULLIF(?, 0), ?, ?, ?, ?)"),
                        {QStringLiteral("bench-%1").arg(i), QStringLiteral("INV-%1").arg(i), at,
                         party, qint64(i % 1000) * 1000, qint64(i % 2) * 500, at, at});
              if (i % 2 == 1)
                  c.execute(
                      QStringLiteral("INSERT INTO payments (uuid, invoice_id, party_id, "
                                     "amount_paise, payment_date, created_at, updated_at) "
                                     "VALUES (?, last_insert_rowid(), NULLIF(?, 0), 500, ?, ?, ?)"),
                      {QStringLiteral("pay-%1").arg(i), party, at, at, at});
          }
      }).waitForFinished();
    db.close().waitForFinished();
}

// The processor time of every child waited for so far.
double childrenCpuMillis()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto millis = [](const timeval &t) { return double(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    return millis(usage.ru_utime) + millis(usage.ru_stime);
}

struct Medians
{
    double wall = -1;
    double cpu = -1;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One start of the program; false (and counted) when it failed.
bool timeOneStart(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                  std::vector<double> &times, std::vector<double> &cpu)
{
    const double cpuBefore = childrenCpuMillis();
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        // Counted and left out of the median; the run as a whole then fails.
        std::fprintf(stderr, "%s failed (exit %d)\n", qPrintable(program), process.exitCode());
        ++g_failedStarts;
        return false;
    }
    times.push_back(double(clock.nsecsElapsed()) / 1e6);
    cpu.push_back(childrenCpuMillis() - cpuBefore);
    return true;
}

struct Subject
{
    QString program;
    QStringList args;
    QProcessEnvironment env;
    std::vector<double> times;
    std::vector<double> cpu;

    Medians medians() const
    {
        if (times.empty())
            return {};
        return {median(times), median(cpu)};
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--bare") == 0)
        return runBare(argc, argv);

    QCoreApplication app(argc, argv);
    const auto environmentFor = [](const QTemporaryDir &home) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    };
    // Both books are written first; then each round starts the bare window, the small book
    // and the big one in turn, so that a change of the machine's load during the run falls on
    // all three alike instead of on whichever ran at that moment.
    QTemporaryDir bareHome;
    QTemporaryDir smallHome;
    QTemporaryDir largeHome;
    const auto folderIn = [](const QTemporaryDir &home) {
        const QString folder = home.filePath(QStringLiteral("data/Tarsin/Tarsin"));
        QDir().mkpath(folder);
        QFile status(QDir(folder).filePath(QStringLiteral("backup_status.json")));
        if (!status.open(QIODevice::WriteOnly) ||
            status.write(QStringLiteral("{\"lastBackupUtcMillis\":%1}")
                             .arg(QDateTime::currentMSecsSinceEpoch())
                             .toUtf8()) < 0)
            qFatal("Could not write the backup status of %s", qPrintable(folder));
        return folder;
    };
    const auto bookIn = [&folderIn](const QTemporaryDir &home, int invoices) {
        seed(folderIn(home), invoices);
    };
    bookIn(smallHome, kSmall);
    bookIn(largeHome, kLarge);
    const bool bigBooks = bench::millionAsked();
    QTemporaryDir bigSmallHome;
    QTemporaryDir bigLargeHome;
    if (bigBooks) {
        for (const auto &[home, invoices] :
             {std::pair{&bigSmallHome, kSmall}, std::pair{&bigLargeHome, bench::kMillionBills}}) {
            const QString book = QDir(folderIn(*home)).filePath(QStringLiteral("tarsin.sqlite"));
            if (!QFile::copy(bench::cachedBookFile(invoices), book))
                qFatal("Could not copy the big book into %s", qPrintable(book));
        }
    }
    const QStringList quitAfterStart{QStringLiteral("--quit-after-start")};
    Subject subjects[] = {
        {QCoreApplication::applicationFilePath(),
         {QStringLiteral("--bare")},
         environmentFor(bareHome),
         {},
         {}},
        {QStringLiteral(TARSIN_BINARY), quitAfterStart, environmentFor(smallHome), {}, {}},
        {QStringLiteral(TARSIN_BINARY), quitAfterStart, environmentFor(largeHome), {}, {}},
        {QStringLiteral(TARSIN_BINARY), quitAfterStart, environmentFor(bigSmallHome), {}, {}},
        {QStringLiteral(TARSIN_BINARY), quitAfterStart, environmentFor(bigLargeHome), {}, {}},
    };
    const int kinds = bigBooks ? 5 : 3;
    for (int run = 0; run < kRuns; ++run) {
        for (int kind = 0; kind < kinds; ++kind) {
            Subject &subject = subjects[kind];
            timeOneStart(subject.program, subject.args, subject.env, subject.times, subject.cpu);
        }
    }
    const Medians bare = subjects[0].medians();
    const Medians small = subjects[1].medians();
    const Medians large = subjects[2].medians();
    if (bare.wall <= 0 || small.wall <= 0 || large.wall <= 0)
        return 1;
    const auto print = [](const char *what, const Medians &m) {
        std::printf("%-26s %8.1f ms wall, %8.1f ms processor (medians of %d)\n", what, m.wall,
                    m.cpu, kRuns);
    };
    print("bare window:", bare);
    print("tarsin, 10,000 bills:", small);
    print("tarsin, 1,000,000 bills:", large);
    bench::printFigureHeading("medians, ms");
    bench::printRatio("start to the first painted window", small.wall, bare.wall, 3);
    bench::printRatio("start at 1,000,000 bills beside 10,000", large.wall, small.wall, 1.5);
    bench::printRatio("processor: start beside a bare window", small.cpu, bare.cpu, 3);
    bench::printRatio("processor: 1,000,000 bills beside 10,000", large.cpu, small.cpu, 1.5);
    if (bigBooks) {
        const Medians bigSmall = subjects[3].medians();
        const Medians bigLarge = subjects[4].medians();
        print("tarsin, big book 10,000:", bigSmall);
        print("tarsin, big book 1,000,000:", bigLarge);
        bench::printFigureHeading("the benches' big books, medians, ms");
        bench::printRatio("big book: 1,000,000 bills beside 10,000", bigLarge.wall, bigSmall.wall,
                          1.5);
        bench::printRatio("processor: big book 1,000,000 beside 10,000", bigLarge.cpu, bigSmall.cpu,
                          1.5);
        bench::printRatio("big book of 10,000 beside a bare window", bigSmall.wall, bare.wall, 3);
    }
    if (g_failedStarts > 0) {
        std::printf("%d starts failed\n", g_failedStarts);
        return 1;
    }
    return 0;
}
