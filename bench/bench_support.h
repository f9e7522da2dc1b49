#pragma once

// What the benchmark programs share: waiting on the database worker, a console reporter that
// keeps every repetition's time per iteration and counters so main can print their medians side
// by side, the timing of the UI thread's events, and running the selected benchmarks, repeated,
// under a QCoreApplication.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFuture>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace tarsin::bench {

// Blocks without running the event loop, so the waiting thread costs nothing while measured.
// A benchmark that waits so takes its iteration count from the clock (UseRealTime): the
// waiting thread's own processor time is next to none.
template <class T> T wait(QFuture<T> future)
{
    future.waitForFinished();
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

// The same, moving the result out, for the reads whose screen takes its result (the reports).
template <class T> T take(QFuture<T> future)
{
    future.waitForFinished();
    return future.takeResult();
}

// Runs the event loop while waiting, for benchmarks whose results arrive as queued signals.
template <class T> T waitServingEvents(QFuture<T> future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

// The processor time of the whole program, every thread, in milliseconds: on a loaded machine
// the work itself, apart from the time spent waiting for a processor or for the disk.
// Kilobytes of a field of /proc/self/status ("VmRSS", "VmHWM").
inline std::int64_t procStatusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').front().toLongLong();
    }
    return 0;
}

inline double processCpuMillis()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Sets the counter "cpuMs" to the program's processor time per iteration of the benchmark
// loop that runs while it lives.
class CpuCounter final
{
public:
    explicit CpuCounter(benchmark::State &state)
        : m_state(state)
        , m_start(processCpuMillis())
    {
    }
    ~CpuCounter()
    {
        if (m_state.iterations() > 0)
            m_state.counters["cpuMs"] =
                (processCpuMillis() - m_start) / static_cast<double>(m_state.iterations());
    }
    CpuCounter(const CpuCounter &) = delete;
    CpuCounter &operator=(const CpuCounter &) = delete;

private:
    benchmark::State &m_state;
    double m_start;
};

// Every benchmark runs this many times unless the command line names its own count; the
// figures printed are the medians, which one run slowed by the machine does not move.
inline constexpr int kRepetitions = 5;

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Keeps the figures of every repetition under the benchmark's name and arguments, as in
// "chequeRegister/100000", without the suffixes of its options (iterations, real time).
class RecordingReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.error_occurred)
                continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += '/' + run.run_name.args;
            m_seconds[name].push_back(run.real_accumulated_time /
                                      static_cast<double>(run.iterations));
            for (const auto &[counterName, counter] : run.counters)
                m_counters[name][counterName].push_back(counter.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Median over the repetitions of the seconds per iteration; 0 when it did not run.
    double seconds(const std::string &benchmark) const
    {
        const auto it = m_seconds.find(benchmark);
        return it == m_seconds.end() ? 0.0 : median(it->second);
    }
    // Median over the repetitions of a counter's value.
    double counter(const std::string &benchmark, const std::string &name) const
    {
        const auto it = m_counters.find(benchmark);
        if (it == m_counters.end())
            return 0.0;
        const auto value = it->second.find(name);
        return value == it->second.end() ? 0.0 : median(value->second);
    }

private:
    std::map<std::string, std::vector<double>> m_seconds;
    std::map<std::string, std::map<std::string, std::vector<double>>> m_counters;
};

// Times every event the UI thread handles, so a benchmark can ask for the longest one. Over
// QCoreApplication, or QApplication for the benchmarks of screens.
template <class Application> class TimedEventsApplication final : public Application
{
public:
    using Application::Application;

    static TimedEventsApplication &instance()
    {
        return *static_cast<TimedEventsApplication *>(QCoreApplication::instance());
    }

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (QThread::currentThread() != this->thread() || m_depth > 0)
            return Application::notify(receiver, event);
        ++m_depth;
        QElapsedTimer timer;
        timer.start();
        const qint64 cpuBefore = threadCpuNanos();
        // Read before the event is handled: it may delete the receiver.
        const char *className = receiver->metaObject()->className();
        const int type = event->type();
        const bool handled = Application::notify(receiver, event);
        if (const qint64 spent = timer.nsecsElapsed(); spent > longest) {
            longest = spent;
            longestCpu = threadCpuNanos() - cpuBefore;
            // The thread's own processor time beside it tells work from waiting to be scheduled.
            longestEvent = QStringLiteral("%1, event %2, %3 ms on the processor")
                               .arg(QLatin1String(className))
                               .arg(type)
                               .arg(double(threadCpuNanos() - cpuBefore) / 1e6, 0, 'f', 1);
        }
        --m_depth;
        return handled;
    }

    // Nanoseconds; a benchmark sets it to 0 before the work it watches.
    qint64 longest = 0;
    // The UI thread's own processor time in that event, nanoseconds.
    qint64 longestCpu = 0;
    // Whose event it was, to say where to look.
    QString longestEvent;

private:
    static qint64 threadCpuNanos()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }

    int m_depth = 0;
};

using TimedApplication = TimedEventsApplication<QCoreApplication>;

// Hands the command line to Google Benchmark, with this many repetitions unless the command
// line names its own count.
inline void initialize(int argc, char **argv, int defaultRepetitions = kRepetitions)
{
    // Kept for the life of the program: the library may hold on to the arguments.
    static std::vector<char *> args;
    static std::string repetitions;
    repetitions = "--benchmark_repetitions=" + std::to_string(defaultRepetitions);
    args.assign(argv, argv + argc);
    const bool counted = std::any_of(args.begin(), args.end(), [](const char *arg) {
        return std::strncmp(arg, "--benchmark_repetitions", 23) == 0;
    });
    if (!counted)
        args.push_back(repetitions.data());
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
}

inline void runBenchmarks(int argc, char **argv, benchmark::BenchmarkReporter *reporter = nullptr)
{
    QCoreApplication app(argc, argv);
    initialize(argc, argv);
    if (reporter)
        benchmark::RunSpecifiedBenchmarks(reporter);
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

} // namespace tarsin::bench
