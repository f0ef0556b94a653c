/*
 * Runs a tunnel's backend on a dedicated thread. The constructor starts that thread, which calls
 * the factory, and waits until it reports through State. SendRequest takes a request through the
 * core and queues its sequence number. runOnBackend queues a closure and blocks until it has run
 * or been released. The loop takes jobs in order, calls the backend without the lock and hands
 * each answer to finish(). Destruction wakes the loop, lets the core answer what is outstanding,
 * releases queued closures unrun, and the backend is destroyed on its own thread.
 */
#include "LocalTunnel.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// A closure from runOnBackend, queued among the requests.
struct Task
{
    // Points at runOnBackend's argument; it stays valid because that caller waits until done is
    // set.
    const std::function<void()> *work = nullptr;
    bool done = false;
    // done releases the waiting caller; ran stays false when the closure was released at shutdown
    // without running.
    bool ran = false;
};

struct Job
{
    quint64 seq = 0;      // a request, or
    Task *task = nullptr; // a closure
};

} // namespace

// The backend thread and its queue; everything else is the core's.
struct LocalTunnel::State
{
    explicit State(LocalTunnel &tunnel) : tunnel(tunnel) {}

    LocalTunnel &tunnel;
    std::mutex mutex;
    std::condition_variable backendWake;
    std::condition_variable changed; // factory ran, task done
    bool factoryRan = false;
    bool connected = false;
    bool stopping = false;
    QString error;
    std::deque<Job> jobs;
    std::thread backendThread;

    void backendLoop(const TunnelBackendFactory &factory);
    TunnelBackend startBackend(const TunnelBackendFactory &factory);
    void carryOut(quint64 seq, const TunnelBackend &backend);
    void releaseQueuedTasks();
};

TunnelBackendFactory recordingServerBackend(const QString &databasePath, AnswerLayout layout,
                                            RecordingServer **server)
{
    // Runs on the backend thread. The server is owned through the shared pointer captured by the
    // backend function, so it lives exactly as long as that function.
    return [databasePath, layout, server]() -> StartedBackend {
        auto owned = std::make_shared<RecordingServer>(databasePath, layout);
        // A refusal yields an empty backend with its reason, which leaves the tunnel disconnected.
        if (const Refusal refusal = owned->open(); refusal.refused())
            return {{}, refusal.reason};
        if (server)
            *server = owned.get();
        return {[owned](const QString &command, const QString &body) {
                    return owned->handle(command, body);
                },
                {}};
    };
}

LocalTunnel::LocalTunnel(TunnelBackendFactory factory, LocalTunnelOptions options)
    : TunnelCore(std::move(options)), m_state(std::make_unique<State>(*this))
{
    State &state = *m_state;
    // When the core's options already failed, no thread is started and open() is not called.
    if (!errorString().isEmpty())
        return;
    state.backendThread =
        std::thread([&state, factory = std::move(factory)] { state.backendLoop(factory); });
    std::unique_lock<std::mutex> lock(state.mutex);
    // connected and error are settled only once the factory has run. open() starts the core's
    // delivery only when error is empty.
    state.changed.wait(lock, [&] { return state.factoryRan; });
    const QString error = state.error;
    lock.unlock();
    open(error);
}

LocalTunnel::~LocalTunnel()
{
    State &state = *m_state;
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        // Set under the lock so the loop's wait predicate cannot miss it.
        state.stopping = true;
    }
    state.backendWake.notify_all();
    state.changed.notify_all();
    // Once stop() returns, a backend call still running finds its entry gone, and finish() logs it
    // as late; join() then waits for that call.
    stop();
    if (state.backendThread.joinable())
        state.backendThread.join();
}

TunnelBackend LocalTunnel::State::startBackend(const TunnelBackendFactory &factory)
{
    StartedBackend started;
    try {
        // A null factory leaves the backend empty, reported as "no backend".
        if (factory)
            started = factory();
    } catch (...) {
        started = {{}, QStringLiteral("the backend could not be created")};
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        connected = static_cast<bool>(started.backend);
        if (!connected)
            error = started.error.isEmpty() ? QStringLiteral("no backend") : started.error;
        factoryRan = true;
    }
    changed.notify_all();
    return std::move(started.backend);
}

void LocalTunnel::State::backendLoop(const TunnelBackendFactory &factory)
{
    TunnelBackend backend = startBackend(factory);
    // With no backend the thread ends at once. The core is not connected, so take() and
    // runOnBackend both refuse.
    if (!backend)
        return;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        backendWake.wait(lock, [&] { return stopping || !jobs.empty(); });
        // Checked before the queue: jobs still queued at shutdown are not carried out.
        if (stopping)
            break;
        const Job job = jobs.front();
        jobs.pop_front();
        // Unlocked while working, so requests and closures can be queued meanwhile.
        lock.unlock();
        if (job.task)
            (*job.task->work)();
        else
            carryOut(job.seq, backend);
        lock.lock();
        if (job.task) {
            // Set under the mutex that runOnBackend's predicate reads.
            job.task->ran = job.task->done = true;
            changed.notify_all();
        }
    }
    lock.unlock();
    releaseQueuedTasks();
    // The backend (and a database connection in it) ends on this thread.
    backend = nullptr;
}

void LocalTunnel::State::carryOut(quint64 seq, const TunnelBackend &backend)
{
    // Nothing when the time-out has passed or an injected fault answers instead; the backend is
    // then not called.
    const std::optional<OutgoingExchange> exchange = tunnel.claim(seq);
    if (!exchange)
        return;
    ServerAnswer answer;
    bool exchanged = true;
    try {
        answer = backend(exchange->command, exchange->body);
    } catch (...) {
        // A throwing backend counts as a failed exchange, delivered as ok false.
        exchanged = false;
    }
    tunnel.finish(*exchange, exchanged, std::move(answer));
}

void LocalTunnel::State::releaseQueuedTasks()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Closures still queued are not run; their callers are released.
        for (const Job &job : jobs) {
            if (job.task)
                job.task->done = true;
        }
        jobs.clear();
    }
    changed.notify_all();
}

bool LocalTunnel::SendRequest(const QString &pluginId, void *clientId, int kind,
                              const QString &command, TunnelRequest &request)
{
    State &state = *m_state;
    // Nothing when there is no handler, the tunnel is disconnected or stopping, the queue is full
    // or a fault refuses it.
    const std::optional<quint64> seq = take(pluginId, clientId, kind, command, request);
    if (!seq)
        return false;
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        state.jobs.push_back({*seq, nullptr});
    }
    state.backendWake.notify_one();
    return true;
}

bool LocalTunnel::runOnBackend(const std::function<void()> &task)
{
    State &state = *m_state;
    Task job;
    job.work = &task;
    std::unique_lock<std::mutex> lock(state.mutex);
    // Checked under the same lock that sets stopping, so no closure is queued after
    // releaseQueuedTasks, where it would never be released.
    if (!state.connected || state.stopping || !task)
        return false;
    state.jobs.push_back({0, &job});
    state.backendWake.notify_one();
    // Returns when the loop has run it or shutdown has released it.
    state.changed.wait(lock, [&] { return job.done; });
    return job.ran;
}
