// One "GetAllScheduleRecInfo" end to end in one process: the plug-in, the
// local tunnel and the simulated SQLite server, from Request until the reply,
// on a server holding 100 or 1,000 time cards (TimecardCorpus.h; 1,000 make
// an answer of about 6.8 MB). The baseline is the read that the command
// starts, "GetRecTmcard" with TmcardAll, sent through the same local tunnel
// to the same server until its answer is delivered: what remains between the
// two is the plug-in's share (converting the answer, translating the time
// cards, the reply).
//
// Memory: in bench_e2e_heap the program's allocator counts every heap byte
// (HeapCounter.cpp, which replaces malloc, since Qt's strings and lists do
// not use operator new), and each benchmark also reports the highest live
// heap during a request above what was live before it ("peak_bytes"); a heap
// profiler would slow the run severalfold and give the figure only
// afterwards. Counting costs a few per cent of every allocation, more on the
// plug-in's side than on the read's, so the times come from bench_e2e, which
// has NoHeapCounter.cpp instead. Both report the answer's size in bytes
// ("answer_bytes").
//
// `bench_e2e --make-seed FILE N` writes the document of N time cards instead,
// for `plugin-host seed`, so that the process figures of bench/run read the
// same time cards.

#include "HeapCounter.h"
#include "LocalFrameworkTools.h"
#include "LocalTunnel.h"
#include "PluginRecordingScheduleSettingSrv.h"
#include "RequestSenderInfo.h"
#include "TimecardCorpus.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// Waits on the benchmark's thread for a result delivered on the tunnel's.
class Arrival
{
public:
    void deliver(bool ok, qsizetype size)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_ok = ok;
        m_size = size;
        m_done = true;
        m_changed.notify_one();
    }
    // Whether the result was good, and its size; ready for the next one.
    std::pair<bool, qsizetype> wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_done; });
        m_done = false;
        return {m_ok, m_size};
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    bool m_ok = false;
    qsizetype m_size = 0;
};

// The plug-in on a local tunnel to a server seeded with `timecards` cards;
// made once per size and kept for every repetition, since seeding 1,000
// cards takes longer than a measurement.
class Site
{
public:
    explicit Site(int timecards)
        : m_tunnel(
              recordingServerBackend(m_dir.filePath(u"e2e.db"_s), AnswerLayout::Compact, &m_server))
        , m_framework(&m_tunnel)
    {
        const QString corpus = timecardCorpus(timecards);
        m_tunnel.runOnBackend([&] { m_seeded = !m_server->seed(corpus).refused(); });
        m_plugin.InitialPluginBase(&m_framework);
    }

    bool seeded() const { return m_seeded; }
    LocalTunnel &tunnel() { return m_tunnel; }

    // Sends "GetAllScheduleRecInfo"; the reply, with the number of schedules
    // it lists, reaches `arrival`.
    void requestAll(Arrival &arrival)
    {
        m_plugin.Request(
            u"GetAllScheduleRecInfo"_s, QVariant(), RequestSenderInfo{},
            [&arrival](bool, const QString &code, const QString &, const QVariant &data) {
                arrival.deliver(code == u"0", data.toList().size());
            });
    }

    // Sends the read of all time cards past the plug-in; the answer, with
    // its size in bytes (the text is ASCII), reaches `arrival`.
    bool readAll(Arrival &arrival)
    {
        TunnelRequest request;
        request.body = u"<GetRecTmcard><TmcardAll>true</TmcardAll></GetRecTmcard>"_s;
        request.onResponse = [&arrival](bool ok, const QString &, const QString &,
                                        const QString &code, const QString &content, bool) {
            arrival.deliver(ok && code == u"0", content.size());
        };
        return m_tunnel.SendRequest(u"bench"_s, m_tunnel.GetClientID(), 1, u"GetRecTmcard"_s,
                                    request);
    }

private:
    // Destroyed bottom up: the plug-in before the tunnel it was given.
    QTemporaryDir m_dir;
    RecordingServer *m_server = nullptr;
    LocalTunnel m_tunnel;
    LocalFrameworkTools m_framework;
    PluginRecordingScheduleSettingSrv m_plugin;
    bool m_seeded = false;
};

std::map<int, std::unique_ptr<Site>> &sites()
{
    static std::map<int, std::unique_ptr<Site>> made;
    return made;
}

Site &site(int timecards)
{
    std::unique_ptr<Site> &entry = sites()[timecards];
    if (!entry)
        entry = std::make_unique<Site>(timecards);
    return *entry;
}

qsizetype answerBytes(Site &at)
{
    Arrival arrival;
    if (!at.readAll(arrival))
        return 0;
    const auto [ok, size] = arrival.wait();
    return ok ? size : 0;
}

// Runs `send` once per iteration, timed until its result arrives; then waits
// untimed until the tunnel is idle, so that no handler of one iteration runs
// into the next. `expected` is the size each result must have.
template <typename Send>
void measure(benchmark::State &state, Site &at, qsizetype expected, Send send)
{
    const qsizetype answer = answerBytes(at);
    if (answer == 0) {
        state.SkipWithError("the server did not answer the read of all time cards");
        return;
    }
    Arrival arrival;
    std::int64_t peak = 0;
    for (auto _ : state) {
        const std::int64_t before = HeapCounter::live();
        HeapCounter::resetPeak();
        send(arrival);
        const auto [ok, size] = arrival.wait();
        state.PauseTiming();
        at.tunnel().waitIdle();
        peak = std::max(peak, HeapCounter::peak() - before);
        if (!ok || size != (expected < 0 ? answer : expected))
            state.SkipWithError("a result was refused or not whole");
        state.ResumeTiming();
    }
    if (HeapCounter::counting())
        state.counters["peak_bytes"] = double(peak);
    state.counters["answer_bytes"] = double(answer);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_AllScheduleRecInfo(benchmark::State &state)
{
    Site &at = site(int(state.range(0)));
    if (!at.seeded()) {
        state.SkipWithError("the server refused the time cards");
        return;
    }
    measure(state, at, state.range(0), [&](Arrival &arrival) { at.requestAll(arrival); });
}

void BM_ReadAllThroughTunnel(benchmark::State &state)
{
    Site &at = site(int(state.range(0)));
    if (!at.seeded()) {
        state.SkipWithError("the server refused the time cards");
        return;
    }
    measure(state, at, -1, [&](Arrival &arrival) {
        if (!at.readAll(arrival))
            arrival.deliver(false, 0);
    });
}

BENCHMARK(BM_AllScheduleRecInfo)->Arg(100)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAllThroughTunnel)
    ->Arg(100)
    ->Arg(1000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int makeSeed(const char *fileName, const char *timecards)
{
    QFile file(QString::fromLocal8Bit(fileName));
    const int count = QByteArray(timecards).toInt();
    if (count < 1 || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(timecardCorpus(count).toUtf8()) < 0 || !file.flush()) {
        std::fprintf(stderr, "bench_e2e: cannot write %s time cards to %s\n", timecards, fileName);
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--make-seed") == 0)
        return makeSeed(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The plug-ins and tunnels go before the program's statics do.
    sites().clear();
    return 0;
}
