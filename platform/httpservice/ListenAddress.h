#pragma once

#include <QString>

#include <optional>

namespace httplib {
class Server;
}

// Where a service listens: "HOST:PORT" as given on its command line.
struct ListenAddress
{
    // Brackets of an IPv6 address removed.
    QString host;
    // 0: a free port, chosen when the service binds.
    int port = 0;
};

// Reads "HOST:PORT" ("[::1]:80" too), a port from 0 to 65535; nothing when
// it is not that.
std::optional<ListenAddress> parseListenAddress(const QString &text);

// Binds the server to the address, alone on its port, and gives the base URL
// ("http://127.0.0.1:41235/"), or nothing when the address cannot be used.
// The library's default adds SO_REUSEPORT, with which a second service on
// the same port would silently share its connections; a restart on a port
// left in TIME_WAIT still binds.
std::optional<QString> bindAlone(httplib::Server &server, const ListenAddress &address);
