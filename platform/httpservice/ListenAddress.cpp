/*
 * Splits "HOST:PORT" text into a host and a port, and binds an httplib server to that pair with
 * only SO_REUSEADDR set, giving back the base URL it answers on. The parser cuts at the last
 * colon, so an unbracketed IPv6 host keeps its inner colons.
 */
#include "ListenAddress.h"

#include <httplib.h>

using namespace Qt::StringLiterals;

std::optional<ListenAddress> parseListenAddress(const QString &text)
{
    // The last colon is used because an IPv6 host holds colons of its own; 0 or -1 means there is
    // no host before it, or no colon at all.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        return std::nullopt;
    QString host = text.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const int port = text.mid(colon + 1).toInt(&ok);
    if (!ok || port < 0 || port > 65535 || host.isEmpty())
        return std::nullopt;
    return ListenAddress{host, port};
}

std::optional<QString> bindAlone(httplib::Server &server, const ListenAddress &address)
{
    server.set_socket_options([](socket_t socket) {
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    const std::string host = address.host.toStdString();
    int port = address.port;
    if (port == 0)
        port = server.bind_to_any_port(host);
    else if (!server.bind_to_port(host, port))
        port = -1;
    if (port <= 0)
        return std::nullopt;
    const QString shownHost =
        address.host.contains(u':') ? u'[' + address.host + u']' : address.host;
    return u"http://%1:%2/"_s.arg(shownHost).arg(port);
}
