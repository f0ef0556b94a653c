#pragma once

#include "ServerOptions.h"

#include <QString>

#include <memory>
#include <optional>

class Listening;

namespace httplib {
class Server;
}

// The recording server's HTTP face:
//   POST /exchange/<Command>  body: the XML message; 200, X-Response-Code, the answer XML
//   GET /health               200 {"status": "ok", "timecards": N}
// Any other path 404, another method 405, a body over the limit 413. A
// request that does not parse, or stalls longer than the read time-out, is
// closed; it holds one worker meanwhile, never the others.
class HttpFront final
{
public:
    explicit HttpFront(const ServerOptions &options);
    ~HttpFront();
    HttpFront(const HttpFront &) = delete;
    HttpFront &operator=(const HttpFront &) = delete;

    // Binds the address; the base URL ("http://127.0.0.1:41235/"), or none
    // when the address cannot be used.
    std::optional<QString> bind();
    // Serves until stop(); the workers have finished every exchange taken
    // and closed their connections to the database when it returns.
    void serve();
    // From any thread: stops accepting; serve() returns once the exchanges
    // in flight are answered.
    void stop();

private:
    ServerOptions m_options;
    std::unique_ptr<httplib::Server> m_http;
    std::unique_ptr<Listening> m_listening;
};
