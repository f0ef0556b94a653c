/*
 * Blocks SIGTERM and SIGINT at construction and waits for them on one thread started by start().
 * finish() sets the closing flag and then wakes that thread with its own SIGINT, so that wake-up
 * never calls onStop.
 */
#include "StopSignals.h"

#include <csignal>

#include <pthread.h>

namespace {

sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

} // namespace

StopSignals::StopSignals()
{
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

StopSignals::~StopSignals()
{
    finish();
}

void StopSignals::finish()
{
    // Nothing to end when start() was never called or the thread was already joined.
    if (!m_waiter.joinable())
        return;
    m_closing = true;
    // Aimed at the waiting thread, where it is blocked: sigwait takes it.
    pthread_kill(m_waiter.native_handle(), SIGINT);
    m_waiter.join();
}

void StopSignals::start(std::function<void()> onStop)
{
    m_waiter = std::thread([this, onStop = std::move(onStop)] {
        const sigset_t set = stopSignals();
        int signal = 0;
        sigwait(&set, &signal);
        if (!m_closing)
            onStop();
    });
}
