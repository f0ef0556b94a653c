#include "HttpFront.h"

#include "Answers.h"
#include "BoundedBody.h"
#include "ExchangeWorkers.h"
#include "ListenAddress.h"
#include "Listening.h"
#include "RecordingServer.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

// Enough workers for several hosts, each keeping a few connections alive.
constexpr std::size_t kWorkers = 32;
// A client that sends nothing for this long in the middle of a request is cut off.
constexpr time_t kReadTimeoutSeconds = 3;
constexpr time_t kWriteTimeoutSeconds = 5;
// An idle kept-alive connection holds a worker; it is closed after this.
constexpr time_t kKeepAliveSeconds = 2;
constexpr std::size_t kKeepAliveRequests = 1000;

// Not "application/xml" exactly: the library then leaves the answer
// uncompressed, which on a local network costs less than compressing it.
const char *const kXml = "application/xml; charset=utf-8";
const char *const kJson = "application/json";

void answerExchange(const httplib::Request &request, const httplib::ContentReader &reader,
                    httplib::Response &response, const ServerOptions &options)
{
    const std::optional<std::string> bytes = readBoundedBody(reader, response, options.maxBody);
    if (!bytes)
        return;
    const QString command = QString::fromStdString(request.matches[1].str());
    // A body that is not UTF-8 is not well-formed XML: refused as the server
    // refuses any such message, never read with replacement characters.
    // Stateless: a sequence cut off at the end is an error, not held back
    // for input that never comes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                     QStringConverter::Flag::Stateless);
    const QString body = decoder(QByteArrayView(bytes->data(), bytes->size()));
    const ServerAnswer answer =
        decoder.hasError()
            ? refusalAnswer({ServerCode::MalformedXml, u"the body is not UTF-8"_s}, options.layout)
            : ExchangeWorkers::current().handle(command, body);
    response.status = 200;
    response.set_header("X-Response-Code", answer.code.toStdString());
    response.set_content(answer.content.toStdString(), kXml);
}

void answerHealth(httplib::Response &response)
{
    const Result<qint64> count = ExchangeWorkers::current().timecardCount();
    QJsonObject health;
    if (count.refused()) {
        response.status = 503;
        health.insert(u"status", u"failing"_s);
        health.insert(u"reason", count.refusal().reason);
    } else {
        response.status = 200;
        health.insert(u"status", u"ok"_s);
        health.insert(u"timecards", *count);
    }
    response.set_content(QJsonDocument(health).toJson(QJsonDocument::Compact).toStdString(), kJson);
}

void methodNotAllowed(httplib::Response &response, const char *allowed)
{
    response.status = 405;
    response.set_header("Allow", allowed);
}

} // namespace

HttpFront::HttpFront(const ServerOptions &options)
    : m_options(options)
    , m_http(std::make_unique<httplib::Server>())
    , m_listening(std::make_unique<Listening>(*m_http))
{
    httplib::Server &http = *m_http;
    const AnswerLayout layout = options.layout;
    const QString path = options.databaseFile;
    http.new_task_queue = [path, layout] { return new ExchangeWorkers(kWorkers, path, layout); };
    http.set_payload_max_length(options.maxBody);
    http.set_read_timeout(kReadTimeoutSeconds);
    http.set_write_timeout(kWriteTimeoutSeconds);
    http.set_keep_alive_timeout(kKeepAliveSeconds);
    http.set_keep_alive_max_count(kKeepAliveRequests);
    http.set_tcp_nodelay(true);
    const std::string exchange = R"(/exchange/([^/]+))";
    const std::string health = "/health";
    http.Post(exchange, [options](const httplib::Request &request, httplib::Response &response,
                                  const httplib::ContentReader &reader) {
        answerExchange(request, reader, response, options);
    });
    http.Get(health,
             [](const httplib::Request &, httplib::Response &response) { answerHealth(response); });
    const auto onlyPost = [](const httplib::Request &, httplib::Response &response) {
        methodNotAllowed(response, "POST");
    };
    const auto onlyGet = [](const httplib::Request &, httplib::Response &response) {
        methodNotAllowed(response, "GET");
    };
    http.Get(exchange, onlyPost).Put(exchange, onlyPost).Patch(exchange, onlyPost);
    http.Delete(exchange, onlyPost).Options(exchange, onlyPost);
    http.Post(health, onlyGet).Put(health, onlyGet).Patch(health, onlyGet);
    http.Delete(health, onlyGet).Options(health, onlyGet);
    http.set_exception_handler([](const httplib::Request &, httplib::Response &response,
                                  const std::exception_ptr &) { response.status = 500; });
}

HttpFront::~HttpFront() = default;

std::optional<QString> HttpFront::bind()
{
    return bindAlone(*m_http, ListenAddress{m_options.host, m_options.port});
}

void HttpFront::serve()
{
    m_listening->serve();
}

void HttpFront::stop()
{
    m_listening->stop();
}
