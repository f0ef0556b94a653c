// plugin-host serve as a process on loopback through a plain HTTP client:
// statuses and bodies as a client sees them, the exchanges the plug-in sent,
// several clients at once, a stop and a time-out with a request in flight.

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Written into the token file, and sent by client() as the bearer token unless another one is
// given.
const std::string Token = "s3cret-token";
const char *const Seed = TEST_DATA_DIR "/seed.xml";

// plugin-host serve on a free loopback port, with the token file given and
// an exchange log; its URL and token read from its first line. SIGKILLed
// when destroyed.
class ServeProcess
{
public:
    // Global options such as --db and --exchanges come before "serve", and the serve options after
    // it. Port 0 lets the system pick a free port, which the first output line then reports.
    ServeProcess(const QTemporaryDir &dir, const QStringList &options)
    {
        // The token is written with a trailing newline; a failed open or write fails the test but
        // does not stop it.
        QFile tokenFile(dir.filePath("token"));
        EXPECT_TRUE(tokenFile.open(QIODevice::WriteOnly) &&
                    tokenFile.write(QByteArray::fromStdString(Token + "\n")) > 0);
        tokenFile.close();
        // The host's stderr goes to the test's own stderr, so its messages show up in the test
        // log.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(PLUGIN_HOST_FILE, QStringList{"--db", dir.filePath("db"), "--exchanges",
                                                    dir.filePath("exchanges.jsonl")} +
                                            options +
                                            QStringList{"serve", "--listen", "127.0.0.1:0",
                                                        "--token-file", dir.filePath("token")});
        // Waits until a whole line is buffered, or until 10 s pass with no data.
        while (!process.canReadLine() && process.waitForReadyRead(10000)) {
        }
        const std::string line = process.readLine().trimmed().toStdString();
        EXPECT_EQ(line.substr(0, 17), "http://127.0.0.1:") << line;
        EXPECT_EQ(line.substr(line.find("/#")), "/#token=" + Token) << line;
        port = std::stoi(line.substr(17));
    }
    ~ServeProcess()
    {
        // The host is SIGKILLed only if it is still running; a test that already stopped it just
        // has it reaped.
        if (process.state() != QProcess::NotRunning)
            ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished();
    }

    // A 20 s read time-out covers the requests held by a fault. Keep-alive keeps one Client on one
    // connection, which the Clients test relies on because identities are per connection. An empty
    // token sends no Authorization header at all.
    httplib::Client client(const std::string &token = Token) const
    {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(20s);
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        if (!token.empty())
            client.set_default_headers({{"Authorization", "Bearer " + token}});
        return client;
    }

    QProcess process;
    int port = 0;
};

QTemporaryDir seededFolder()
{
    QTemporaryDir dir;
    // Runs plugin-host seed into the folder's db; every test that uses this starts from the same
    // seeded database.
    EXPECT_EQ(QProcess::execute(PLUGIN_HOST_FILE, {"--db", dir.filePath("db"), "seed", Seed}), 0);
    return dir;
}

// "status body" as the client saw it.
std::string seen(const httplib::Result &r)
{
    // A failed connection or a missing answer gives "no answer" instead of a status.
    return r ? std::to_string(r->status) + " " + r->body : "no answer";
}

std::string ask(httplib::Client &client, const std::string &body)
{
    return seen(client.Post("/api/v1/request", body, "application/json"));
}
// Lets a temporary client, such as serve.client(), be passed straight in.
std::string ask(httplib::Client &&client, const std::string &body)
{
    return ask(client, body);
}

// The command and requester identity of each exchange the plug-in sent, as
// logged.
std::vector<std::pair<std::string, std::string>> exchangesSent(const QTemporaryDir &dir)
{
    QFile log(dir.filePath("exchanges.jsonl"));
    std::vector<std::pair<std::string, std::string>> sent;
    // A missing log gives an empty list. Empty lines, such as the one after the final newline, are
    // skipped.
    if (log.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : log.readAll().split('\n')) {
            const QJsonDocument exchange = QJsonDocument::fromJson(line);
            if (!line.isEmpty())
                sent.emplace_back(exchange["command"].toString().toStdString(),
                                  exchange["identity"].toString().toStdString());
        }
    }
    return sent;
}

std::string error(const std::string &status, const std::string &message)
{
    // The expected error body in compact JSON. For example, error("404", "no such path") is 404
    // {"error":"no such path"}.
    return status + " " +
           QJsonDocument(QJsonObject{{"error", QString::fromStdString(message)}})
               .toJson(QJsonDocument::Compact)
               .toStdString();
}

// One server; every refused row first, none of which reaches the plug-in.
TEST(Api, RefusesWhatIsNotARequestOfItsOwnPageAndServesThePage)
{
    QTemporaryDir dir = seededFolder();
    ServeProcess serve(dir, {});
    httplib::Client client = serve.client(), anonymous = serve.client({});
    const std::string own = "http://127.0.0.1:" + std::to_string(serve.port);
    // 8 MiB plus one byte, the smallest body over the limit.
    const std::string big(std::size_t(8 << 20) + 1, ' ');
    // Sends the body through a content provider, so the request carries no length, and the size
    // limit has to hold for chunked bodies too.
    const auto chunked = [&](const std::string &body) {
        return seen(client.Post(
            "/api/v1/request",
            [&](std::size_t, httplib::DataSink &sink) {
                return sink.write(body.data(), body.size()) && (sink.done(), true);
            },
            "application/json"));
    };
    // Sends a request with an Origin header to the health path. Every answer, refused or not, must
    // lack all Access-Control- headers. r is dereferenced, so the server must answer.
    const auto from = [&](const std::string &origin, const char *method) {
        httplib::Request request;
        request.method = method;
        request.path = "/api/v1/health";
        request.headers = {{"Origin", origin}};
        const httplib::Result r = client.send(request);
        for (const auto &[name, value] : r->headers)
            EXPECT_NE(name.substr(0, 15), "Access-Control-") << name;
        return seen(r);
    };
    const std::string unauthorised =
        error("401", "a valid \"Authorization: Bearer TOKEN\" is needed");
    // Every request is sent while this array is built, before any comparison.
    const std::string requests[][3] = {
        // name, what the client saw, what it should see
        {"health needs no more than the token", seen(client.Get("/api/v1/health")),
         R"(200 {"status":"ok"})"},
        {"no token", seen(anonymous.Get("/api/v1/health")), unauthorised},
        {"no token for a request", ask(anonymous, R"({"command": "GetScheduleRecInfo"})"),
         unauthorised},
        {"wrong token of the same length", seen(serve.client("s3cret-tokeN").Get("/api/v1/health")),
         unauthorised},
        {"the token's beginning", seen(serve.client("s3cret").Get("/api/v1/health")), unauthorised},
        {"no token for an unknown path", seen(anonymous.Get("/api/v2/x")), unauthorised},
        {"not JSON", ask(client, "GetScheduleRecInfo"),
         error("400", "illegal number at character 0")},
        {"not an object", ask(client, R"(["GetScheduleRecInfo"])"),
         error("400", "a request is a JSON object")},
        {"no command", ask(client, R"({"payload": {}})"),
         error("400", "\"command\" must be a string")},
        {"command not a string", ask(client, R"({"command": 1})"),
         error("400", "\"command\" must be a string")},
        {"a client of its own", ask(client, R"({"command": "GetScheduleRecInfo", "client": 2})"),
         error("400", "unknown key \"client\"")},
        {"misspelt payload", ask(client, R"({"command": "AddSchedule", "paylaod": {}})"),
         error("400", "unknown key \"paylaod\"")},
        {"command given twice", ask(client, R"({"command": "DelSchedule", "command": "x"})"),
         error("400", "key \"command\" given twice")},
        {"body over 8 MiB", ask(client, big), error("413", "the body is over 8 MiB")},
        {"chunked body over 8 MiB", chunked(big), error("413", "the body is over 8 MiB")},
        {"unknown API path", seen(client.Get("/api/v1/requests")), error("404", "no such path")},
        {"unknown file", seen(client.Get("/no-such-page.js")), error("404", "no such file")},
        {"a file outside the page", seen(client.Get("/../../etc/passwd")),
         error("404", "no such file")},
        {"request by GET", seen(client.Get("/api/v1/request")),
         error("405", "method not allowed; this path takes POST")},
        {"health by POST", seen(client.Post("/api/v1/health", "{}", "application/json")),
         error("405", "method not allowed; this path takes GET, HEAD")},
        {"page by POST", seen(client.Post("/", "{}", "application/json")),
         error("405", "method not allowed; this path takes GET, HEAD")},
        {"another origin", from("http://evil.example", "GET"),
         error("403", "requests from other origins are refused")},
        {"another port of this host", from("http://127.0.0.1:1", "GET"),
         error("403", "requests from other origins are refused")},
        {"preflight from another origin", from("http://evil.example", "OPTIONS"),
         error("403", "requests from other origins are refused")},
        {"own origin", from(own, "GET"), R"(200 {"status":"ok"})"},
        {"preflight gets no permission", from(own, "OPTIONS"), "204 "},
    };
    for (const auto &[name, got, expected] : requests)
        EXPECT_EQ(got, expected) << name;
    // None of the requests above, successful ones included, may have made the plug-in send an
    // exchange.
    EXPECT_TRUE(exchangesSent(dir).empty());

    // The page is asked for without a token and must still be served.
    const httplib::Result page = anonymous.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<html"), std::string::npos);
    const std::multimap<std::string, std::string> expectedHeaders{
        {"Content-Type", "text/html; charset=utf-8"},
        {"Cache-Control", "no-cache"},
        {"X-Content-Type-Options", "nosniff"},
        {"Content-Security-Policy", "default-src 'self'; base-uri 'self'; form-action 'self'; "
                                    "frame-ancestors 'self'"}};
    for (const auto &[name, value] : expectedHeaders)
        EXPECT_EQ(page->get_header_value(name.c_str()), value) << name;
}

// Each family's commands through serve and through plugin-host request, one
// after the other on two copies of one seeded database: the same lines.
TEST(Api, RepliesAreTheLinesPluginHostRequestPrints)
{
    // Both folders are seeded alike and get the same commands in the same order, so each reply
    // meets the same state. For example, the second DelSchedule of 8 finds the card already gone
    // on both sides.
    QTemporaryDir served = seededFolder(), asked = seededFolder();
    ServeProcess serve(served, {});
    httplib::Client client = serve.client();
    const std::pair<std::string, std::string> requests[] = {
        {"GetScheduleRecInfo", ""},
        {"GetCurrentScheduleInfo", ""},
        {"GetAllScheduleRecInfo", ""},
        {"AddSchedule",
         R"({"ScheduleName": "Lobby", "timeframes": "{\"Rectangles\":[{\"Bottom\":18,\"Left\":0,\"RecordingMode\":\"Continuous\",\"Right\":5,\"Top\":8}]}"})"},
        {"UpdateCamRecSchedule",
         R"({"TimeCardID": "8", "camRecGroupList": [{"Name": "C_3", "GrpID": "1"}]})"},
        {"DefaultEventSchedule", R"({"camRecGroupList": [{"Name": "C_7", "GrpID": "2"}]})"},
        {"DefaultNotRecordingSchedule", R"({"camRecGroupList": [{"Name": "C_1", "GrpID": "1"}]})"},
        {"DelSchedule", R"({"TimeCardID": "8"})"},
        {"DelSchedule", R"({"TimeCardID": "8"})"},
        {"GetAllScheduleRecInfo", "null"},
        {"NoSuchCommand", "[1, \"two\"]"},
    };
    for (const auto &[command, payload] : requests) {
        // A new plugin-host process for each command, all working on the one asked database.
        QProcess host;
        host.start(
            PLUGIN_HOST_FILE,
            QStringList{"--db", asked.filePath("db"), "request", QString::fromStdString(command)} +
                (payload.empty() ? QStringList{} : QStringList{QString::fromStdString(payload)}));
        ASSERT_TRUE(host.waitForFinished(30000));
        const std::string line = host.readAllStandardOutput().trimmed().toStdString();
        // The payload is inserted as raw JSON. An empty payload leaves out the key, and "null" or
        // an array is sent as written.
        const std::string body = "{\"command\": \"" + command + "\"" +
                                 (payload.empty() ? "" : ", \"payload\": " + payload) + "}";
        // The HTTP reply must be status 200 followed by exactly the line the request command
        // printed.
        EXPECT_EQ(ask(client, body), "200 " + line) << command << " " << payload;
    }
}

// Eight clients on connections of their own, ten reads and one insert
// each: every request answered with its own reply, and the inserts sent
// with the identities of the connections (numbered from 1; the plug-in keeps
// the last requester's, so two may share one).
TEST(Clients, EightAtOnceEachGetEveryReply)
{
    QTemporaryDir dir = seededFolder();
    ServeProcess serve(dir, {});
    // The reply each of the 80 reads in the threads must equal.
    const std::string expected =
        ask(serve.client(), R"({"command": "GetScheduleRecInfo"})"); // connection 1
    ASSERT_EQ(expected.substr(0, 4), "200 ");
    std::atomic<int> answered{0}, added{0}, ready{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < 8; ++c) {
        clients.emplace_back([&, c] {
            httplib::Client client = serve.client();
            // A spin barrier, so all eight clients start sending at once.
            for (++ready; ready < 8;)
                std::this_thread::yield();
            for (int i = 0; i < 10; ++i)
                answered += ask(client, R"({"command": "GetScheduleRecInfo"})") == expected;
            const std::string add =
                ask(client, R"({"command": "AddSchedule", "payload": {"ScheduleName": "C)" +
                                std::to_string(c) + R"(", "timeframes": "{}"}})");
            // Only inserts answered with code "0" are counted.
            added += add.find(R"("code": "0")") != std::string::npos;
        });
    }
    for (std::thread &client : clients)
        client.join();
    EXPECT_EQ(answered, 80);
    EXPECT_EQ(added, 8);
    std::set<std::string> inserters;
    for (const auto &[command, identity] : exchangesSent(dir))
        if (command == "InsRecTmcard")
            inserters.insert(identity);
    // The identities of connections 2 to 9, written in hex. std::includes needs sorted ranges,
    // which std::set gives, and single hex digits sort as numbers do. More than one identity must
    // appear, and every one must be among these.
    const std::set<std::string> connections{"0x2", "0x3", "0x4", "0x5", "0x6", "0x7", "0x8", "0x9"};
    EXPECT_GT(inserters.size(), 1U);
    EXPECT_TRUE(
        std::includes(connections.begin(), connections.end(), inserters.begin(), inserters.end()));
}

// The first exchange held for a second by the tunnel: with the reply
// time-out shorter, a 504 and the late reply dropped; with it longer, a stop
// meanwhile answers the request and ends with status 0.
TEST(InFlight, LateReplyIs504AndAStopAnswersFirst)
{
    {
        QTemporaryDir dir = seededFolder();
        // With a 300 ms reply time-out, the request is answered 504 long before the held exchange
        // replies.
        ServeProcess serve(dir, {"--faults", "latency@1=1s", "--reply-timeout", "300"});
        httplib::Client client = serve.client();
        EXPECT_EQ(ask(client, R"({"command": "GetScheduleRecInfo"})"),
                  error("504", "no reply within 300 ms"));
        // The sleep lets the late reply arrive before the next request, so it cannot be taken as
        // that request's answer.
        std::this_thread::sleep_for(1s); // the late reply comes and goes
        // The answer must be this DelSchedule's own, not the dropped reply to the read.
        EXPECT_EQ(
            ask(client, R"({"command": "DelSchedule", "payload": {"TimeCardID": "9"}})"),
            R"(200 {"command": "DelSchedule", "flag": true, "code": "-1", "text": "", "data": null})");
    }
    QTemporaryDir dir = seededFolder();
    // No --reply-timeout here, so the request waits for the held exchange.
    ServeProcess serve(dir, {"--faults", "latency@1=1s"});
    std::string reply;
    std::thread asking(
        [&] { reply = ask(serve.client(), R"({"command": "GetScheduleRecInfo"})"); });
    // Sent 300 ms in, while the first exchange is still held, so the stop comes with the request
    // in flight.
    std::this_thread::sleep_for(300ms);
    ::kill(pid_t(serve.process.processId()), SIGTERM);
    // Returns only once the request has an answer or its 20 s read time-out ends.
    asking.join();
    EXPECT_EQ(reply.substr(0, 36), R"(200 {"command": "GetScheduleRecInfo")");
    ASSERT_TRUE(serve.process.waitForFinished(10000));
    EXPECT_EQ(serve.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(serve.process.exitCode(), 0);
}

// Without --token-file the token is made once, kept for the user alone and
// used again. Each run is stopped as soon as it has printed its URL, which
// once left it running: the stop came before it listened.
TEST(Token, IsMadeOnceAndKeptForTheUserAlone)
{
    QTemporaryDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // XDG_CONFIG_HOME points into the temporary folder, so the kept token is written under it and
    // not in the user's own configuration.
    environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    const QString kept = dir.filePath("config/plugin-host/token");
    std::vector<std::string> urls;
    for (int run = 0; run < 2; ++run) {
        QProcess serve;
        serve.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        serve.setProcessEnvironment(environment);
        serve.start(PLUGIN_HOST_FILE,
                    {"--db", dir.filePath("db"), "serve", "--listen", "127.0.0.1:0"});
        // Waits for the first output, the URL line; the process is then stopped at once.
        ASSERT_TRUE(serve.waitForReadyRead(10000));
        urls.push_back(serve.readLine().trimmed().toStdString());
        // terminate sends SIGTERM, and the run must still end with code 0.
        serve.terminate();
        EXPECT_TRUE(serve.waitForFinished(10000) && serve.exitCode() == 0);
    }
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string token = file.readAll().trimmed().toStdString();
    // The kept token is 64 characters once its surrounding whitespace is trimmed.
    EXPECT_EQ(token.size(), 64U);
    // Both runs must print the one token kept in the file, so the second run reused it.
    EXPECT_EQ(urls[0].substr(urls[0].find('#')), "#token=" + token);
    EXPECT_EQ(urls[1].substr(urls[1].find('#')), "#token=" + token);
    // Read and write for the owner only, with no group or other permission bits.
    EXPECT_EQ(file.permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

} // namespace
