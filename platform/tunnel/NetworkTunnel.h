#pragma once

#include "TunnelCore.h"

#include <QUrl>

#include <memory>

// The host's tunnel to a recording-server process: each exchange is a
// "POST /exchange/<Command>" of the message to the server's URL, sent on one
// of a few kept-alive connections, each with a thread of the tunnel's own
// (several exchanges in flight). ok true needs status 200 and an
// "X-Response-Code" header; any other answer, a refused connection or one
// broken in the middle is ok false, once. Nothing is retried: the next
// exchange opens a new connection, so the tunnel is back once the server is.
class NetworkTunnel final : public TunnelCore
{
public:
    // options.serverAddress is replaced by the URL (http only).
    explicit NetworkTunnel(const QUrl &server, TunnelOptions options = {});
    // Refuses new requests, delivers ok false to every request not yet
    // answered and aborts the exchanges in flight.
    ~NetworkTunnel() override;
    NetworkTunnel(const NetworkTunnel &) = delete;
    NetworkTunnel &operator=(const NetworkTunnel &) = delete;

    // Taking requests, and the last exchange that ended reached the server
    // (true before the first). False after a refused or broken connection
    // until an exchange gets through again; requests are taken meanwhile,
    // which is how the tunnel finds the server back.
    bool IsConnected() const override;
    bool SendRequest(const QString &pluginId, void *clientId, int kind, const QString &command,
                     TunnelRequest &request) override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
