#include "NetworkTunnel.h"

#include <httplib.h>

#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

// Exchanges in flight at once, each on a connection and a thread of its own;
// more wait in the queue (and time out there, never sent).
constexpr std::size_t kConnections = 6;
// recording-server closes a connection idle for 2 s. One idle longer than
// this is closed here first, so that an exchange never goes out on a
// connection the server is closing at that moment.
constexpr std::chrono::milliseconds kIdleReuse{1000};

// Breaks off the exchange in flight on the client's connection, from another
// thread; used only when the tunnel ends. Kept out of line: the library takes
// its socket lock inside itself and releases it in a tail call that returns
// here, which ThreadSanitizer, told to ignore the library's own calls,
// reports as an unlock without a lock (tests/tsan.supp names this function).
[[gnu::noinline]] void stopHttpClient(httplib::ClientImpl &client)
{
    client.stop();
}

TunnelOptions withAddress(TunnelOptions options, const QUrl &server)
{
    options.serverAddress = server.toString();
    return options;
}

// The path of "<URL>exchange/<Command>", percent-encoded.
std::string exchangePath(const QUrl &server, const QString &command)
{
    QUrl url = server;
    QString path = url.path(QUrl::FullyDecoded);
    if (!path.endsWith(u'/'))
        path += u'/';
    url.setPath(path + u"exchange/"_s + command, QUrl::DecodedMode);
    return url.path(QUrl::FullyEncoded).toStdString();
}

} // namespace

// The connections and their threads. Each thread owns one HTTP client and
// carries out one exchange at a time on it, blocking: the answer comes back
// on the thread that sent the request, with no event loop between.
struct NetworkTunnel::State
{
    struct Connection
    {
        // Replaced, on its thread, when idle too long: the old one closes
        // its connection as it goes.
        std::unique_ptr<httplib::ClientImpl> client;
        Clock::time_point lastUsed;
        // Set, then aborting checked, before each exchange: the tunnel's
        // end stops the clients that are in the middle of one.
        std::atomic<bool> inFlight{false};
        // Under the state's mutex: the request handed to this connection.
        std::optional<quint64> job;
        std::condition_variable wake;
    };

    State(NetworkTunnel &tunnel, const QUrl &server) : tunnel(tunnel), server(server) {}

    NetworkTunnel &tunnel;
    const QUrl server;
    std::atomic<bool> reached{true};
    // Set before the clients are stopped: a socket made after that is shut
    // at once, so no exchange starts once the tunnel is going.
    std::atomic<bool> aborting{false};

    std::mutex mutex;
    bool stopping = false;
    // Requests no connection was free for, and the free connections, the
    // last one freed on top: a request goes to the connection used last, so
    // that one client at a time keeps to one connection and one server
    // thread, instead of waking each in turn.
    std::deque<quint64> queued;
    std::vector<Connection *> idle;
    std::vector<std::unique_ptr<Connection>> connections;
    std::vector<std::thread> threads;

    // What finish() is given; nothing when the core answered already.
    struct Answered
    {
        bool exchanged = false;
        ServerAnswer answer;
    };
    void work(Connection &connection);
    std::optional<Answered> carryOut(Connection &connection, const OutgoingExchange &exchange);
    std::unique_ptr<httplib::ClientImpl> newClient();
};

std::unique_ptr<httplib::ClientImpl> NetworkTunnel::State::newClient()
{
    auto client =
        std::make_unique<httplib::ClientImpl>(server.host().toStdString(), server.port(80));
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    client->set_socket_options([this](socket_t socket) {
        if (aborting)
            ::shutdown(socket, SHUT_RDWR);
    });
    return client;
}

NetworkTunnel::NetworkTunnel(const QUrl &server, TunnelOptions options)
    : TunnelCore(withAddress(std::move(options), server))
    , m_state(std::make_unique<State>(*this, server))
{
    if (!errorString().isEmpty())
        return;
    State &state = *m_state;
    for (std::size_t i = 0; i < kConnections; ++i) {
        state.connections.push_back(std::make_unique<State::Connection>());
        state.connections.back()->client = state.newClient();
    }
    for (const auto &connection : state.connections) {
        state.idle.push_back(connection.get());
        state.threads.emplace_back([&state, &connection = *connection] { state.work(connection); });
    }
    open();
}

NetworkTunnel::~NetworkTunnel()
{
    State &state = *m_state;
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        state.stopping = true;
    }
    for (const auto &connection : state.connections)
        connection->wake.notify_one();
    // Every request not yet answered gets ok false; the exchanges in flight
    // are then broken off rather than waited for.
    stop();
    state.aborting = true;
    for (const auto &connection : state.connections) {
        if (connection->inFlight)
            stopHttpClient(*connection->client);
    }
    for (std::thread &thread : state.threads)
        thread.join();
}

void NetworkTunnel::State::work(Connection &connection)
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        if (!connection.job && !queued.empty()) {
            connection.job = queued.front();
            queued.pop_front();
        }
        connection.wake.wait(lock, [&] { return stopping || connection.job; });
        if (stopping)
            return;
        const quint64 seq = *connection.job;
        connection.job.reset();
        lock.unlock();
        std::optional<Answered> answered;
        const std::optional<OutgoingExchange> exchange = tunnel.claim(seq);
        if (exchange)
            answered = carryOut(connection, *exchange);
        lock.lock();
        // Free again before the answer goes out, so that the next request
        // the answer's handler sends comes back to this connection.
        if (queued.empty())
            idle.push_back(&connection);
        if (answered) {
            lock.unlock();
            tunnel.finish(*exchange, answered->exchanged, std::move(answered->answer));
            lock.lock();
        }
    }
}

std::optional<NetworkTunnel::State::Answered>
NetworkTunnel::State::carryOut(Connection &connection, const OutgoingExchange &exchange)
{
    const Clock::time_point start = Clock::now();
    if (connection.lastUsed != Clock::time_point() && start - connection.lastUsed > kIdleReuse)
        connection.client = newClient();
    httplib::ClientImpl &client = *connection.client;
    // Given up at its time-out: the connection is closed, so a server that
    // never answers holds nothing. The client waits in whole milliseconds,
    // so one more lets it give up only once the core has answered.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                          std::max(Clock::duration::zero(), exchange.deadline - start)) +
                      std::chrono::milliseconds(1);
    client.set_connection_timeout(left);
    client.set_read_timeout(left);
    client.set_write_timeout(left);
    const QByteArray body = exchange.body.toUtf8();
    connection.inFlight = true;
    if (aborting) {
        connection.inFlight = false;
        return std::nullopt;
    }
    const httplib::Result result =
        client.Post(exchangePath(server, exchange.command), body.constData(),
                    static_cast<std::size_t>(body.size()), "application/xml; charset=utf-8");
    connection.inFlight = false;
    connection.lastUsed = Clock::now();
    if (!result) {
        // Broken off at its time-out or by the tunnel's end: the core has
        // answered it already, there is nothing to add.
        if (connection.lastUsed >= exchange.deadline || aborting)
            return std::nullopt;
        reached = false;
        return Answered{false, {}};
    }
    reached = true;
    const httplib::Response &response = *result;
    if (response.status != 200 || !response.has_header("X-Response-Code"))
        return Answered{false, {}};
    return Answered{
        true,
        {QString::fromStdString(response.get_header_value("X-Response-Code")),
         QString::fromUtf8(response.body.data(), static_cast<qsizetype>(response.body.size()))}};
}

bool NetworkTunnel::IsConnected() const
{
    return TunnelCore::IsConnected() && m_state->reached;
}

bool NetworkTunnel::SendRequest(const QString &pluginId, void *clientId, int kind,
                                const QString &command, TunnelRequest &request)
{
    const std::optional<quint64> seq = take(pluginId, clientId, kind, command, request);
    if (!seq)
        return false;
    State &state = *m_state;
    std::unique_lock<std::mutex> lock(state.mutex);
    if (state.idle.empty()) {
        state.queued.push_back(*seq);
        return true;
    }
    State::Connection &connection = *state.idle.back();
    state.idle.pop_back();
    connection.job = *seq;
    lock.unlock();
    connection.wake.notify_one();
    return true;
}
