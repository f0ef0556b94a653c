#pragma once

#include <atomic>
#include <functional>
#include <thread>

// SIGTERM and SIGINT handed over to a thread of their own: the constructor
// blocks both in the calling thread, and every thread started after it
// inherits the mask, so only the waiting thread ever takes them (sigwait)
// and may then call anything, where a signal handler could call almost
// nothing. Construct it first in main, before any other thread starts.
class StopSignals final
{
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    // Calls onStop once, on the waiting thread, when the first signal comes.
    void start(std::function<void()> onStop);
    // Ends the waiting thread, once onStop has returned if it was called; no
    // signal calls onStop after this.
    void finish();

private:
    std::atomic<bool> m_closing{false};
    std::thread m_waiter;
};
