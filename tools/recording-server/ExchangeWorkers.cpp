/*
 * Runs a fixed pool of threads that take jobs from one shared queue. Each thread builds its own
 * RecordingServer when it starts and publishes it through a thread_local pointer, so current(),
 * called inside a job, reaches the server of the thread running it. enqueue pushes under the mutex
 * and wakes one worker. shutdown sets the stop flag and joins; workers keep draining until the
 * queue is empty before they leave.
 */
#include "ExchangeWorkers.h"

#include "RecordingServer.h"

#include <cstdio>

namespace {

// Null on every thread that is not inside work().
thread_local RecordingServer *t_server = nullptr;

} // namespace

ExchangeWorkers::ExchangeWorkers(std::size_t count, QString databasePath, AnswerLayout layout)
    : m_databasePath(std::move(databasePath)), m_layout(layout)
{
    // The threads start here and read the members declared before m_threads, which is why
    // m_threads is declared last.
    m_threads.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        m_threads.emplace_back([this] { work(); });
}

ExchangeWorkers::~ExchangeWorkers()
{
    shutdown();
}

void ExchangeWorkers::enqueue(std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void ExchangeWorkers::shutdown()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // The joinable check makes the destructor's call a no-op after an explicit shutdown.
    for (std::thread &thread : m_threads) {
        if (thread.joinable())
            thread.join();
    }
}

RecordingServer &ExchangeWorkers::current()
{
    RecordingServer &server = *t_server;
    // A failed open is retried on the next call, printing the reason again each time.
    if (!server.isOpen()) {
        // A server that does not open answers every exchange with code 8.
        if (const Refusal refusal = server.open(); refusal.refused())
            std::fprintf(stderr, "recording-server: %s\n", qPrintable(refusal.reason));
    }
    return server;
}

void ExchangeWorkers::work()
{
    RecordingServer server(m_databasePath, m_layout);
    t_server = &server;
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // With m_stopping set, a worker still takes jobs; only an empty queue ends the loop.
            if (m_jobs.empty())
                break;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Run outside the lock so other workers can take jobs meanwhile.
        job();
    }
    t_server = nullptr;
}
