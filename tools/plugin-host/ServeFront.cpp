/*
 * Serves the plug-in over HTTP with cpp-httplib. Every routed method ends in Routes::answer, which
 * reads the body within the size limit, refuses foreign origins, and separates API paths, which
 * need the bearer token, from the static web files. An API request body is parsed as one request
 * object and sent to the plug-in. The reply line, or the reason it got none, becomes the HTTP
 * answer. Each connection is numbered as it is queued on the worker pool, and that number is kept
 * per thread and names the requester for every request on the connection. bind() fills in the
 * allowed origins, so it runs before serve().
 */
#include "ServeFront.h"

#include "BoundedBody.h"
#include "HostPlatform.h"
#include "HostRequest.h"
#include "IPluginObjectBase.h"
#include "ListenAddress.h"
#include "Listening.h"
#include "Requesters.h"
#include "ServeToken.h"
#include "ServedRequest.h"
#include "WebFiles.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Enough workers for a page and a few scripts at once, each request holding
// one while the plug-in works on it.
constexpr std::size_t Workers = 32;
// 8 MiB. It is both the library's payload limit and the limit readBoundedBody enforces, and the
// error texts name the same figure.
constexpr std::size_t MaxBody = std::size_t(8) << 20;
// Slow or idle clients are dropped after these seconds, which frees their worker for another
// connection.
constexpr time_t ReadTimeoutSeconds = 5;
constexpr time_t WriteTimeoutSeconds = 5;
constexpr time_t KeepAliveSeconds = 5;
// A client keeps its identity as long as its connection: not cut after the
// library's default of five requests.
constexpr std::size_t KeepAliveRequests = 1000;

const char *const Json = "application/json";
const std::string ApiPrefix = "/api/";
const std::string RequestPath = "/api/v1/request";
const std::string HealthPath = "/api/v1/health";

// The connection that the calling worker serves: each connection is one job
// of the pool, from accept to close.
thread_local qint64 t_connection = 0;

// The library's pool, each connection numbered as it is queued.
class NumberedConnections final : public httplib::ThreadPool
{
public:
    using ThreadPool::ThreadPool;

    // Numbers are taken when a job is queued and start at 1. The worker sets its thread-local
    // number before running the job, so every handler on that connection reads the same value.
    void enqueue(std::function<void()> job) override
    {
        ThreadPool::enqueue([number = ++m_count, job = std::move(job)] {
            t_connection = number;
            job();
        });
    }

private:
    std::atomic<qint64> m_count{0};
};

void answerJson(httplib::Response &response, int status, const QJsonObject &object)
{
    response.status = status;
    response.set_content(QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString(), Json);
}

void answerError(httplib::Response &response, int status, const QString &error)
{
    answerJson(response, status, QJsonObject{{u"error"_s, error}});
}

// A 405 must list the accepted methods, so they go both in the Allow header and in the error text.
void notAllowed(httplib::Response &response, const char *allowed)
{
    response.set_header("Allow", allowed);
    answerError(response, 405, u"method not allowed; this path takes %1"_s.arg(allowed));
}

} // namespace

struct ServeFront::Routes
{
    HostPlatform &platform;
    const QByteArray token;
    // "http://127.0.0.1:7381" once bound, and on loopback the same port
    // named "localhost", which names no other machine.
    std::vector<std::string> origins;

    void answer(const httplib::Request &request, httplib::Response &response,
                const httplib::ContentReader *reader) const;
    void answerApi(const httplib::Request &request, httplib::Response &response,
                   const std::string &body) const;
    void answerRequest(const httplib::Request &request, httplib::Response &response,
                       const std::string &body) const;
    static void answerFile(const httplib::Request &request, httplib::Response &response);
};

void ServeFront::Routes::answer(const httplib::Request &request, httplib::Response &response,
                                const httplib::ContentReader *reader) const
{
    // Read first, held to the limit, so that whatever the answer the
    // connection stays in step with its client.
    std::string body;
    // Only methods routed through withBody pass a reader. GET, HEAD and OPTIONS arrive without one
    // and keep an empty body.
    if (reader) {
        std::optional<std::string> read = readBoundedBody(*reader, response, MaxBody);
        // readBoundedBody has already set the status, 413 when the body exceeds MaxBody, and the
        // message is chosen from it.
        if (!read) {
            answerError(response, response.status,
                        response.status == 413 ? u"the body is over 8 MiB"_s
                                               : u"the body could not be read"_s);
            return;
        }
        body = std::move(*read);
    }
    // A page of another origin gets nothing; no header here lets a browser
    // share an answer across origins.
    if (request.has_header("Origin") &&
        std::find(origins.begin(), origins.end(), request.get_header_value("Origin")) ==
            origins.end()) {
        answerError(response, 403, u"requests from other origins are refused"_s);
        return;
    }
    // Only same-origin or origin-less preflights get here, since foreign origins were refused
    // above. No token is needed for OPTIONS.
    if (request.method == "OPTIONS") {
        response.status = 204;
        response.set_header("Allow", "GET, HEAD, POST, OPTIONS");
        return;
    }
    // Any path under /api/, even an unknown one, goes to the API side. It then gets the token
    // check and a JSON 404 instead of a file lookup.
    if (request.path.compare(0, ApiPrefix.size(), ApiPrefix) == 0)
        answerApi(request, response, body);
    else if (request.method == "GET" || request.method == "HEAD")
        answerFile(request, response);
    else
        notAllowed(response, "GET, HEAD");
}

void ServeFront::Routes::answerApi(const httplib::Request &request, httplib::Response &response,
                                   const std::string &body) const
{
    // The token is checked before the path, so without it even an unknown API path answers 401,
    // not 404.
    if (!bearerMatches(QByteArray::fromStdString(request.get_header_value("Authorization")),
                       token)) {
        response.set_header("WWW-Authenticate", "Bearer");
        answerError(response, 401, u"a valid \"Authorization: Bearer TOKEN\" is needed"_s);
        return;
    }
    // Every API answer, errors below included, is marked not to be stored; files are given
    // no-cache instead.
    response.set_header("Cache-Control", "no-store");
    if (request.path == RequestPath) {
        if (request.method == "POST")
            answerRequest(request, response, body);
        else
            notAllowed(response, "POST");
    } else if (request.path == HealthPath) {
        if (request.method == "GET" || request.method == "HEAD")
            answerJson(response, 200, QJsonObject{{u"status"_s, u"ok"_s}});
        else
            notAllowed(response, "GET, HEAD");
    } else {
        answerError(response, 404, u"no such path"_s);
    }
}

void ServeFront::Routes::answerRequest(const httplib::Request &request, httplib::Response &response,
                                       const std::string &body) const
{
    // With WithoutClient, a "client" key is an unknown-key error, because over HTTP the connection
    // decides the client.
    const HostResult<HostRequest> read =
        readRequest(QByteArray::fromStdString(body), RequestKeys::WithoutClient);
    if (!read) {
        answerError(response, 400, read.error());
        return;
    }
    RequestSenderInfo sender;
    // Every request on one connection has the same t_connection and so the same identity from
    // Requesters. A new connection gets a new number, even from the same browser.
    sender.clientId = Requesters::identityOf(t_connection);
    sender.userName = u"connection %1"_s.arg(t_connection);
    sender.address = QString::fromStdString(request.remote_addr);
    const auto outcome = sendAndWait(*platform.plugin(), *read, sender,
                                     std::chrono::milliseconds(platform.options().replyTimeoutMs));
    if (const auto *line = std::get_if<QByteArray>(&outcome)) {
        response.status = 200;
        response.set_content(line->toStdString(), Json);
        return;
    }
    const Unanswered &unanswered = std::get<Unanswered>(outcome);
    // A plug-in that threw gives 500; any other unanswered outcome gives 504.
    answerError(response, unanswered.threw ? 500 : 504, unanswered.reason);
}

void ServeFront::Routes::answerFile(const httplib::Request &request, httplib::Response &response)
{
    const std::optional<WebFile> file = webFile(request.path);
    if (!file) {
        answerError(response, 404, u"no such file"_s);
        return;
    }
    response.status = 200;
    // no-cache lets a browser keep the file but revalidate it before each use.
    response.set_header("Cache-Control", "no-cache");
    response.set_content(file->content.toStdString(), file->contentType);
}

ServeFront::ServeFront(HostPlatform &platform, QByteArray token)
    : m_routes(new Routes{platform, std::move(token), {}})
    , m_http(std::make_unique<httplib::Server>())
    , m_listening(std::make_unique<Listening>(*m_http))
{
    httplib::Server &http = *m_http;
    // The library builds its task queue through this factory, so every accepted connection passes
    // through NumberedConnections::enqueue and gets its number.
    http.new_task_queue = [] { return new NumberedConnections(Workers); };
    http.set_payload_max_length(MaxBody);
    http.set_read_timeout(ReadTimeoutSeconds);
    http.set_write_timeout(WriteTimeoutSeconds);
    http.set_keep_alive_timeout(KeepAliveSeconds);
    http.set_keep_alive_max_count(KeepAliveRequests);
    http.set_tcp_nodelay(true);

    // The handlers hold a reference to the routes, not a copy, so they see the origins that bind()
    // sets later.
    const Routes &routes = *m_routes;
    const std::string any = ".*";
    const auto plain = [&routes](const httplib::Request &request, httplib::Response &response) {
        routes.answer(request, response, nullptr);
    };
    const auto withBody = [&routes](const httplib::Request &request, httplib::Response &response,
                                    const httplib::ContentReader &reader) {
        routes.answer(request, response, &reader);
    };
    // cpp-httplib answers HEAD through the Get handlers, which is why answer() tests for HEAD
    // although no Head route is added.
    http.Get(any, plain).Options(any, plain);
    // The other methods are routed anyway, so that answer() reads their body before refusing them.
    http.Post(any, withBody).Put(any, withBody).Patch(any, withBody).Delete(any, withBody);
    http.set_post_routing_handler([](const httplib::Request &, httplib::Response &response) {
        response.set_header("X-Content-Type-Options", "nosniff");
        // Scripts, styles and everything else from this server only: no
        // inline script runs, whatever a reply's text holds.
        response.set_header("Content-Security-Policy",
                            "default-src 'self'; base-uri 'self'; form-action 'self'; "
                            "frame-ancestors 'self'");
    });
    // What the library refuses before any route sees it: a request that
    // does not parse, a body over the limit, an unknown method.
    http.set_error_handler([](const httplib::Request &, httplib::Response &response) {
        // A body that is already set is kept. Only the library's own bare refusals get a JSON
        // error here.
        if (response.body.empty())
            answerError(response, response.status,
                        response.status == 413
                            ? u"the body is over 8 MiB"_s
                            : u"the request was refused (HTTP %1)"_s.arg(response.status));
    });
    http.set_exception_handler(
        [](const httplib::Request &, httplib::Response &response, const std::exception_ptr &) {
            // The exception itself is not passed on to the client.
            answerError(response, 500, u"the request could not be answered"_s);
        });
}

ServeFront::~ServeFront() = default;

std::optional<QString> ServeFront::bind(const ListenAddress &address)
{
    // The origin is the bound URL without its last character.
    std::optional<QString> url = bindAlone(*m_http, address);
    if (!url)
        return url;
    const QString origin = url->chopped(1);
    m_routes->origins = {origin.toStdString()};
    const QString host = QUrl(origin).host();
    if (host == "127.0.0.1"_L1 || host == "::1"_L1)
        m_routes->origins.push_back(
            u"http://localhost:%1"_s.arg(QUrl(origin).port()).toStdString());
    return url;
}

void ServeFront::serve()
{
    m_listening->serve();
}

void ServeFront::stop()
{
    // This may run on the stop-signal thread while serve() is still running on another thread.
    m_listening->stop();
}
