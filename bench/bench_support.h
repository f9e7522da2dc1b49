#pragma once

// What the benchmark programs share: waiting on the database worker, a console reporter that
// keeps each run's time per iteration and counters so main can print figures side by side, and
// running the selected benchmarks under a QCoreApplication.

#include <QCoreApplication>
#include <QFuture>

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace tarsin::bench {

// Blocks without running the event loop, so the waiting thread costs nothing while measured.
template <class T> T wait(QFuture<T> future)
{
    future.waitForFinished();
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

// Runs the event loop while waiting, for benchmarks whose results arrive as queued signals.
template <class T> T waitServingEvents(QFuture<T> future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

class RecordingReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            m_seconds[run.benchmark_name()] =
                run.real_accumulated_time / static_cast<double>(run.iterations);
            for (const auto &[name, counter] : run.counters)
                m_counters[run.benchmark_name()][name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Seconds per iteration of a benchmark, 0 when it did not run (filtered out).
    double seconds(const std::string &benchmark) const
    {
        const auto it = m_seconds.find(benchmark);
        return it == m_seconds.end() ? 0.0 : it->second;
    }
    double counter(const std::string &benchmark, const std::string &name) const
    {
        const auto it = m_counters.find(benchmark);
        if (it == m_counters.end())
            return 0.0;
        const auto value = it->second.find(name);
        return value == it->second.end() ? 0.0 : value->second;
    }

private:
    std::map<std::string, double> m_seconds;
    std::map<std::string, std::map<std::string, double>> m_counters;
};

inline void runBenchmarks(int argc, char **argv, benchmark::BenchmarkReporter *reporter = nullptr)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (reporter)
        benchmark::RunSpecifiedBenchmarks(reporter);
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

} // namespace tarsin::bench
