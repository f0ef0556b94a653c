#include "NetworkTunnel.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

TunnelOptions withAddress(TunnelOptions options, const QUrl &server)
{
    options.serverAddress = server.toString();
    return options;
}

} // namespace

// The network thread: everything Qt Network touches lives and dies there.
// Requests reach it through the queue under the mutex; the event
// dispatcher's wakeUp() only wakes it.
struct NetworkTunnel::State
{
    State(NetworkTunnel &tunnel, const QUrl &server) : tunnel(tunnel), server(server) {}

    NetworkTunnel &tunnel;
    const QUrl server;
    std::atomic<bool> reached{true};

    std::mutex mutex;
    std::condition_variable running;
    bool started = false;
    bool stopping = false;
    QAbstractEventDispatcher *dispatcher = nullptr;
    std::vector<quint64> queued;
    std::thread thread;

    // Under the mutex.
    void wake()
    {
        if (dispatcher)
            dispatcher->wakeUp();
    }

    // Network thread.
    struct InFlight
    {
        OutgoingExchange exchange;
        bool timedOut = false; // aborted at its time-out: the core answered it
    };
    void loop();
    QNetworkReply *post(QNetworkAccessManager &manager, const OutgoingExchange &exchange) const;
    void answered(QNetworkReply *reply, const OutgoingExchange &exchange);
};

NetworkTunnel::NetworkTunnel(const QUrl &server, TunnelOptions options)
    : TunnelCore(withAddress(std::move(options), server))
    , m_state(std::make_unique<State>(*this, server))
{
    if (!errorString().isEmpty())
        return;
    State &state = *m_state;
    state.thread = std::thread([&state] { state.loop(); });
    std::unique_lock<std::mutex> lock(state.mutex);
    state.running.wait(lock, [&] { return state.started; });
    const bool hasLoop = state.dispatcher != nullptr;
    lock.unlock();
    open(hasLoop ? QString() : u"no event loop for the network thread"_s);
}

NetworkTunnel::~NetworkTunnel()
{
    State &state = *m_state;
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        state.stopping = true;
        state.wake();
    }
    stop();
    if (state.thread.joinable())
        state.thread.join();
}

void NetworkTunnel::State::loop()
{
    QEventLoop events; // gives this thread its event dispatcher
    QNetworkAccessManager manager;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        dispatcher = QAbstractEventDispatcher::instance();
        started = true;
    }
    running.notify_all();
    if (!QAbstractEventDispatcher::instance())
        return;
    // One connection for every reply and one timer for every time-out, both
    // living as long as the loop: a connection made per reply is freed by
    // Qt Network's own thread when it lets go of the reply, so what the
    // connection held (the exchange's texts) would be freed outside our
    // synchronisation.
    std::map<QNetworkReply *, InFlight> inFlight;
    std::vector<QNetworkReply *> ended;
    const QMetaObject::Connection finished = QObject::connect(
        &manager, &QNetworkAccessManager::finished, &manager, [&](QNetworkReply *reply) {
            const auto it = inFlight.find(reply);
            if (it == inFlight.end())
                return;
            if (!it->second.timedOut)
                answered(reply, it->second.exchange);
            inFlight.erase(it);
            ended.push_back(reply);
        });
    QTimer expiry;
    expiry.setSingleShot(true);
    const auto armExpiry = [&] {
        std::optional<std::chrono::steady_clock::time_point> next;
        for (const auto &item : inFlight) {
            if (!item.second.timedOut && (!next || item.second.exchange.deadline < *next))
                next = item.second.exchange.deadline;
        }
        if (!next) {
            expiry.stop();
            return;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            *next - std::chrono::steady_clock::now());
        expiry.start(std::max<qint64>(0, left.count()));
    };
    // At the time-out the core has delivered ok false; the exchange is given
    // up so that a server that never answers holds no connection.
    QObject::connect(&expiry, &QTimer::timeout, &expiry, [&] {
        const auto now = std::chrono::steady_clock::now();
        std::vector<QNetworkReply *> due;
        for (auto &item : inFlight) {
            if (!item.second.timedOut && item.second.exchange.deadline <= now) {
                item.second.timedOut = true;
                due.push_back(item.first);
            }
        }
        for (QNetworkReply *reply : due)
            reply->abort(); // finished comes from inside abort()
        armExpiry();
    });
    for (;;) {
        std::vector<quint64> taken;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (stopping)
                break;
            taken.swap(queued);
        }
        for (const quint64 seq : taken) {
            std::optional<OutgoingExchange> exchange = tunnel.claim(seq);
            if (exchange) {
                QNetworkReply *reply = post(manager, *exchange);
                inFlight[reply] = InFlight{std::move(*exchange), false};
            }
        }
        if (!taken.empty())
            armExpiry();
        events.processEvents(QEventLoop::WaitForMoreEvents);
        // Deleted here, outside the signal that ended them.
        qDeleteAll(ended);
        ended.clear();
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        dispatcher = nullptr;
    }
    // Their handlers had ok false from the core's shutdown already.
    QObject::disconnect(finished);
    for (const auto &item : inFlight) {
        item.first->abort();
        delete item.first;
    }
}

QNetworkReply *NetworkTunnel::State::post(QNetworkAccessManager &manager,
                                          const OutgoingExchange &exchange) const
{
    QUrl url = server;
    QString path = url.path(QUrl::FullyDecoded);
    if (!path.endsWith(u'/'))
        path += u'/';
    url.setPath(path + u"exchange/"_s + exchange.command, QUrl::DecodedMode);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/xml; charset=utf-8"_s);
    return manager.post(request, exchange.body.toUtf8());
}

void NetworkTunnel::State::answered(QNetworkReply *reply, const OutgoingExchange &exchange)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reached = status != 0;
    const QByteArray code = reply->rawHeader("X-Response-Code");
    const bool ok = reply->error() == QNetworkReply::NoError && status == 200 &&
                    reply->hasRawHeader("X-Response-Code");
    if (!ok) {
        tunnel.finish(exchange, false, {});
        return;
    }
    tunnel.finish(exchange, true, {QString::fromUtf8(code), QString::fromUtf8(reply->readAll())});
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
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.queued.push_back(*seq);
    state.wake();
    return true;
}
