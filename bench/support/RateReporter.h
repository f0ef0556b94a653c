#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>

// The console table as usual, and the items a second of each benchmark and
// thread count kept, so that a program can print its ratios after the run.
class RateReporter final : public benchmark::ConsoleReporter
{
public:
    RateReporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const auto rate = run.counters.find("items_per_second");
            if (!run.error_occurred && run.run_type == Run::RT_Iteration &&
                rate != run.counters.end())
                m_perSecond[{run.run_name.function_name, run.threads}] = rate->second;
        }
    }

    // Items a second of one benchmark on a number of threads; 0 when it did not run.
    double rate(const std::string &name, int64_t threads) const
    {
        const auto found = m_perSecond.find({name, threads});
        return found == m_perSecond.end() ? 0 : found->second;
    }

private:
    std::map<std::pair<std::string, int64_t>, double> m_perSecond;
};

// Runs the benchmarks the command line names, reporting through reporter;
// false, after saying so, when it holds an argument no benchmark knows.
inline bool runReported(int &argc, char **argv, RateReporter &reporter)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}
