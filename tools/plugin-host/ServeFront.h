#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class HostPlatform;
struct ListenAddress;

class Listening;

namespace httplib {
class Server;
}

// plugin-host serve's HTTP face, on the plug-in of a started platform:
//   POST /api/v1/request  {"command": NAME, "payload": VALUE} → 200 and the
//                         reply line plugin-host request prints; 504 when no
//                         reply comes within the reply time-out
//   GET /api/v1/health    {"status": "ok"}
//   GET /, /FILE          the web page's files
// Every /api/ call carries "Authorization: Bearer TOKEN" (401 otherwise). A
// body over 8 MiB is answered 413, a request that is not one 400, another
// path 404, another method 405, and any request from a page of another
// origin 403. Each connection is one requester to the plug-in: its identity
// is the connection's number, counted from 1 in the order they come.
class ServeFront final
{
public:
    ServeFront(HostPlatform &platform, QByteArray token);
    ~ServeFront();
    ServeFront(const ServeFront &) = delete;
    ServeFront &operator=(const ServeFront &) = delete;

    // Binds the address; the base URL ("http://127.0.0.1:7381/"), or none
    // when the address cannot be used.
    std::optional<QString> bind(const ListenAddress &address);
    // Serves until stop(); every request taken has been answered when it
    // returns.
    void serve();
    // From any thread: stops accepting; serve() returns once the requests
    // in flight are answered.
    void stop();

private:
    struct Routes;
    std::unique_ptr<Routes> m_routes;
    std::unique_ptr<httplib::Server> m_http;
    std::unique_ptr<Listening> m_listening;
};
