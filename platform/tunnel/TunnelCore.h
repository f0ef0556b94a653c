#pragma once

#include "IKoltTunnelClient.h"
#include "ServerCode.h"

#include <QString>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

class ExchangeLog;

struct TunnelOptions
{
    // Requests taken but not yet answered; SendRequest refuses beyond it.
    std::size_t queueBound = 1024;
    // Fault injection, e.g. "latency=50ms,refuse=0.1,fail@3"; see README.md.
    QString faults;
    quint64 faultSeed = 1;
    // When set, every exchange is appended to this file as one JSON line.
    QString exchangeLogPath;
    QString serverAddress = QStringLiteral("local");
};

// One exchange as a transport carries it to the server.
struct OutgoingExchange
{
    quint64 seq = 0;
    QString command;
    QString body;
    std::chrono::steady_clock::time_point deadline;
};

// What every tunnel does, whatever carries its exchanges to the server: takes
// requests up to the queue bound, applies the injected faults, delivers each
// taken request's answer exactly once on a delivery thread of its own (at its
// time-out at the latest, never on the caller's thread, never under a lock),
// drops late answers and writes the exchange log. A tunnel built on it hands
// each taken request to its transport, which carries it out with claim() and
// finish() on any thread of its own.
class TunnelCore : public IKoltTunnelClient
{
public:
    ~TunnelCore() override;
    TunnelCore(const TunnelCore &) = delete;
    TunnelCore &operator=(const TunnelCore &) = delete;

    // Why the tunnel is not connected: a fault text that does not parse, a
    // log that does not open, or what its transport gave. Empty when
    // connected.
    QString errorString() const;

    // Taking requests: opened without error and not shutting down.
    bool IsConnected() const override;
    void *GetClientID() override;
    QString GetServerAddress() const override;

    // Waits until every request taken so far has had its handler called,
    // requests sent by handlers meanwhile included; returns at once when
    // the tunnel is not connected. The timed form is false when the time-out
    // passed first.
    void waitIdle();
    bool waitIdle(std::chrono::milliseconds timeout);

    // The exchange log (closed when no path was given). Destruction writes
    // the last records, so hold it past the tunnel to ask whether every
    // record was written.
    std::shared_ptr<const ExchangeLog> exchangeLog() const;

    // Why a fault text does not parse; nothing when it does. Command lines
    // check their fault text with it before starting.
    static std::optional<QString> faultTextError(const QString &text);

protected:
    // Reads the fault text and opens the exchange log; takes no request
    // before open().
    explicit TunnelCore(TunnelOptions options);
    // Starts taking requests and delivering answers, unless the set-up
    // failed or the transport gives why it cannot reach a server.
    void open(const QString &transportError = {});
    // Refuses new requests, delivers ok false to every request not yet
    // answered and ends the delivery thread; answers after it are logged as
    // late. A tunnel calls it first in its destructor, before it stops the
    // threads that call claim() and finish().
    void stop();

    // SendRequest's common part: the request's number when taken (its
    // handler is then called exactly once), nothing when refused.
    std::optional<quint64> take(const QString &pluginId, void *clientId, int kind,
                                const QString &command, const TunnelRequest &request);
    // The exchange to carry out for a taken request, or nothing when it must
    // not reach the server: its time-out passed or it was delivered already
    // (never carried out then), or an injected fault answers in its place.
    std::optional<OutgoingExchange> claim(quint64 seq);
    // The server's answer to a claimed exchange (exchanged false: it did not
    // reach the server or no answer came). Once per claimed exchange; after
    // the time-out the answer is only logged as late. Taken by value and
    // moved in under the lock, so that the transport's thread holds no share
    // of the texts that the delivery thread frees.
    void finish(const OutgoingExchange &exchange, bool exchanged, ServerAnswer answer);

private:
    struct State;
    TunnelOptions m_options;
    std::unique_ptr<State> m_state;
};
