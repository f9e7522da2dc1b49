// Cold start of the program to its first painted main layout, on a database of 10,000
// invoices, beside a bare QApplication that shows one empty window and exits. Each start is
// a fresh process on the offscreen platform; the medians of several starts are printed.

#include "database/app_database.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "verdict.h"

using namespace tarsin;

namespace {

constexpr int kInvoices = 10000;
constexpr int kRuns = 7;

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

void seed(const QString &folder)
{
    AppDatabase db([folder] { return folder; });
    db.transaction([](Connection &c) {
          c.execute(QStringLiteral(
              "INSERT INTO company_profile (uuid, name, state_code, created_at, updated_at) "
              "VALUES ('bench-shop', 'Bench Traders', '33', 1, 1)"));
          for (int i = 1; i <= kInvoices; ++i) {
              const qint64 at = 1'700'000'000'000LL + qint64(i) * 60'000;
              c.execute(QStringLiteral("INSERT INTO invoices (uuid, invoice_number, invoice_date, "
                                       "total_paise, created_at, updated_at) "
                                       "VALUES (?, ?, ?, ?, ?, ?)"),
                        {QStringLiteral("bench-%1").arg(i), QStringLiteral("INV-%1").arg(i), at,
                         qint64(i) * 1000, at, at});
          }
      }).waitForFinished();
    db.close().waitForFinished();
}

double medianMillis(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        process.start(program, args);
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            std::fprintf(stderr, "%s failed (exit %d)\n", qPrintable(program), process.exitCode());
            return -1;
        }
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--bare") == 0)
        return runBare(argc, argv);

    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("data/Tarsin/Tarsin"));
    QDir().mkpath(folder);
    seed(folder);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    const double bare =
        medianMillis(QCoreApplication::applicationFilePath(), {QStringLiteral("--bare")}, env);
    const double tarsin =
        medianMillis(QStringLiteral(TARSIN_BINARY), {QStringLiteral("--quit-after-start")}, env);
    if (bare <= 0 || tarsin <= 0)
        return 1;
    std::printf("bare window:            %8.1f ms (median of %d)\n", bare, kRuns);
    std::printf("tarsin, %d invoices: %8.1f ms (median of %d)\n", kInvoices, tarsin, kRuns);
    bench::printFigureHeading("medians, ms");
    bench::printRatio("start to the first painted window", tarsin, bare, 3);
    return 0;
}
