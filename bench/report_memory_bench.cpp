// The memory of the reports page on the big book: every report of the registry for the year
// 2024-25, one after another, picked on one reports page in one process as the clerk picks them,
// and the peak resident set of the process (VmHWM) at the end; beside it, as the baseline, the
// peak of a process that shows only the largest of them. Each run is a process of its own (the
// peak of a process never goes down), started by this program on itself; the figures are the
// medians of the runs.
#include "database/app_database.h"
#include "database/app_database_provider.h"
#include "reports/report_registry.h"
#include "reports/reports_screen_state.h"
#include "reports/ui/reports_screen.h"
#include "shared/ist_date.h"
#include "shared/providers/provider_container.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTableView>
#include <QThreadPool>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "big_book.h"
#include "verdict.h"

using namespace tarsin;

namespace {

constexpr double kTargetMb = 400;

void spinUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// One run: the reports page over a copy of the book, each named report shown in turn for the
// year. Prints a line per report and the process's peak at the end.
int showReports(const std::vector<QString> &ids)
{
    bench::BigBook &book = bench::bigBook();
    const QString folder = book.folder();
    ProviderContainer container(std::vector<ProviderOverride>{
        appDatabaseProvider.overrideWith([folder](ProviderContainer &) {
            return std::make_unique<AppDatabase>([folder] { return folder; });
        })});
    QWidget window;
    window.resize(1400, 900);
    window.show();
    auto *screen = new ReportsScreen(container, &window);
    screen->resize(window.size());
    screen->show();
    ReportsScreenState &state = screen->state();
    const auto settle = [&] {
        spinUntil([&] { return state.phase() != ReportsScreenState::Phase::running; });
        QCoreApplication::processEvents();
    };
    settle();
    std::printf("floor rss_kb %lld\n", static_cast<long long>(bench::procStatusKb("VmRSS")));
    state.selectRange(
        {QStringLiteral("Custom"), istMidnightMillis(2024, 4, 1), istMidnightMillis(2025, 4, 1)});
    settle();
    auto *table = screen->findChild<QTableView *>(QStringLiteral("reportTable"));
    for (const QString &id : ids) {
        state.selectReport(id);
        settle();
        std::printf("report %s rows %zu shown %d rss_kb %lld hwm_kb %lld\n", qPrintable(id),
                    state.shownTable().rows.size(), table ? table->model()->rowCount() : -1,
                    static_cast<long long>(bench::procStatusKb("VmRSS")),
                    static_cast<long long>(bench::procStatusKb("VmHWM")));
        std::fflush(stdout);
    }
    std::printf("peak_kb %lld\n", static_cast<long long>(bench::procStatusKb("VmHWM")));
    delete screen;
    container.disposeAll();
    return 0;
}

struct RunResult
{
    double peakMb = 0;
    std::map<QString, std::size_t> rows;
};

// This program again, as a process of its own, showing the reports named.
RunResult runChild(const QStringList &ids)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--show=") + ids.join(QLatin1Char(','))});
    child.waitForFinished(-1);
    RunResult result;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() >= 2 && words[0] == "peak_kb")
            result.peakMb = words[1].toDouble() / 1024.0;
        if (words.size() >= 4 && words[0] == "report")
            result.rows[QString::fromUtf8(words[1])] = words[3].toULongLong();
        if (!line.isEmpty())
            std::printf("  %s\n", line.constData());
    }
    std::fflush(stdout);
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || result.peakMb == 0)
        qFatal("A run of the reports failed (exit code %d)", child.exitCode());
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--show=", 7) == 0) {
            QApplication app(argc, argv);
            std::vector<QString> ids;
            for (const QString &id : QString::fromUtf8(argv[i] + 7).split(QLatin1Char(',')))
                ids.push_back(id);
            return showReports(ids);
        }
    }
    QCoreApplication app(argc, argv);
    // Each run of every report takes the better part of a minute: three unless asked.
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0)
            runs = std::max(1, std::atoi(argv[i] + 7));
    }
    QStringList every;
    for (const ReportDefinition &definition : allReportDefinitions())
        every << definition.id;

    std::vector<double> allPeaks;
    std::vector<double> onePeaks;
    QString largest;
    for (int run = 0; run < runs; ++run) {
        std::printf("run %d of %d: every report in turn\n", run + 1, runs);
        const RunResult all = runChild(every);
        allPeaks.push_back(all.peakMb);
        if (largest.isEmpty()) {
            std::size_t most = 0;
            for (const auto &[id, rows] : all.rows) {
                if (rows > most) {
                    most = rows;
                    largest = id;
                }
            }
        }
        std::printf("run %d of %d: %s alone\n", run + 1, runs, qPrintable(largest));
        onePeaks.push_back(runChild({largest}).peakMb);
    }
    bench::printFigureHeading("Peak resident memory of the reports page (MB)");
    std::printf("%lld reports of 2024-25 in turn; baseline: %s alone; medians of %d runs each\n",
                static_cast<long long>(every.size()), qPrintable(largest), runs);
    bench::printFigure("every report in turn, one process", bench::median(allPeaks),
                       bench::median(onePeaks), kTargetMb);
    return 0;
}
