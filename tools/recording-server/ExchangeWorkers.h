#pragma once

#include "AnswerLayout.h"

#include <httplib.h>

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class RecordingServer;

// The HTTP server's workers: each connection is served on one of them, and
// each worker owns a RecordingServer of its own on the one database file (a
// Qt Sql connection belongs to the thread that made it). Reads run side by
// side; writes take SQLite's write lock one at a time.
class ExchangeWorkers final : public httplib::TaskQueue
{
public:
    ExchangeWorkers(std::size_t count, QString databasePath, AnswerLayout layout);
    // Joins the workers, each closing its database connection.
    ~ExchangeWorkers() override;
    ExchangeWorkers(const ExchangeWorkers &) = delete;
    ExchangeWorkers &operator=(const ExchangeWorkers &) = delete;

    void enqueue(std::function<void()> job) override;
    // Runs every job already queued, then ends the workers.
    void shutdown() override;

    // The recording server of the worker running the caller; opened on its
    // first use. Only from inside a job.
    static RecordingServer &current();

private:
    void work();

    const QString m_databasePath;
    const AnswerLayout m_layout;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
