#pragma once

#include <atomic>

namespace httplib {
class Server;
}

// The listening loop of a bound server and its stop, from any thread. The
// library's own stop does nothing until the loop runs: a stop signal that
// came between the bind and the loop (a SIGTERM as soon as the URL was
// printed) would be lost and the service would run on.
class Listening final
{
public:
    explicit Listening(httplib::Server &server) : m_server(server) {}

    // Serves until stop(); returns at once when stop() came first.
    void serve();
    // Stops accepting; serve() returns once the requests in flight are
    // answered. Waits until serve() is listening or has returned, so
    // serve() must be called.
    void stop();

private:
    httplib::Server &m_server;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_served{false};
};
