// recording-server as a process on loopback through a plain HTTP client:
// statuses, codes, limits and bad connections as a client sees them, the file
// after. Its answers byte for byte are plugin-host's transcripts over HTTP.

#include "RecordingServerProcess.h"
#include "RunSql.h"

#include <httplib.h>

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const std::string kRead = "<GetRecTmcard><TmcardAll>true</TmcardAll></GetRecTmcard>";
const std::string kOneCard = R"({"status":"ok","timecards":1})";
const std::string kNotUtf8 =
    "200 1 <Error><Code>1</Code><Reason>the body is not UTF-8</Reason></Error>";

// A time card of this name in an insert, or in `command` with `head` before the name.
std::string timeCard(const std::string &name, const std::string &command = "InsRecTmcard",
                     const std::string &head = "")
{
    return "<" + command + "><Tmcard>" + head + "<Name>" + name + "</Name><Mapping/></Tmcard></" +
           command + ">";
}

// "status code body" as the client saw it.
std::string seen(const httplib::Result &r)
{
    return r ? std::to_string(r->status) + " " + r->get_header_value("X-Response-Code") + " " +
                   r->body
             : "no answer";
}
std::string post(int port, const std::string &command, const std::string &body)
{
    return seen(httplib::Client("127.0.0.1", port).Post("/exchange/" + command, body, "text/xml"));
}
std::string health(int port)
{
    return seen(httplib::Client("127.0.0.1", port).Get("/health"));
}

// Bytes no client would send: the first part, `between`, the rest; what came
// back until the server closed the connection, at most 6 s.
std::string raw(int port, const std::string &first, const std::function<void()> &between,
                const std::string &rest = {})
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{AF_INET, htons(static_cast<quint16>(port)), {htonl(INADDR_LOOPBACK)}, {}};
    EXPECT_EQ(::connect(s, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);
    ::send(s, first.data(), first.size(), MSG_NOSIGNAL);
    between();
    ::send(s, rest.data(), rest.size(), MSG_NOSIGNAL);
    std::string reply;
    char buffer[4096];
    ssize_t got = 1;
    for (pollfd in{s, POLLIN, 0}; got > 0 && ::poll(&in, 1, 6000) > 0;)
        reply.append(buffer, std::max<ssize_t>(got = ::recv(s, buffer, sizeof buffer, 0), 0));
    ::close(s);
    return got > 0 ? "still open: " + reply : reply;
}

// One server with a body limit of 1 KiB; no row changes its time cards, and
// a bad connection holds one worker, not the server.
TEST(Served, RequestsAreAnsweredAndBadConnectionsRefusedWithoutAChange)
{
    QTemporaryDir dir;
    RecordingServerProcess server(dir.filePath("db"), {"--max-body", "1024"});
    httplib::Client client("127.0.0.1", server.port);
    const std::string big = timeCard(std::string(1000, 'n'));
    const auto chunked = [&](const std::string &command, const std::string &body) {
        return seen(client.Post(
            "/exchange/" + command,
            [&](std::size_t, httplib::DataSink &sink) {
                return sink.write(body.data(), body.size()) && (sink.done(), true);
            },
            "text/xml"));
    };
    const std::string requests[][3] = {
        // name, what the client saw, what it should see
        {"health counts the time cards", health(server.port), "200  " + kOneCard},
        {"body that is not UTF-8 is refused with code 1",
         post(server.port, "GetRecTmcard", "\xff" + kRead), kNotUtf8},
        {"body ending inside a UTF-8 sequence is refused with code 1",
         post(server.port, "GetRecTmcard", kRead + "\xc3"), kNotUtf8},
        {"insert over the body limit is refused", post(server.port, "InsRecTmcard", big), "413  "},
        {"chunked insert over the body limit is refused", chunked("InsRecTmcard", big), "413  "},
        {"exchange by GET is not allowed", seen(client.Get("/exchange/GetRecTmcard")), "405  "},
        {"health by POST is not allowed", seen(client.Post("/health", kRead, "text/xml")), "405  "},
        {"other path is not found", seen(client.Get("/exchange/")), "404  "},
    };
    for (const auto &[name, got, expected] : requests)
        EXPECT_EQ(got, expected) << name;

    const auto othersServed = [&] {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(health(server.port), "200  " + kOneCard);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s); // within the 3 s read time-out
    };
    for (const auto &[name, bytes] : std::vector<std::pair<const char *, std::string>>{
             {"garbage bytes", "\x16\x03\x01\x02garbage\r\n\r\n"},
             {"header line of 100 KiB",
              "GET /health HTTP/1.1\r\nX-Long: " + std::string(100 << 10, 'a') + "\r\n\r\n"},
             {"request stalling half way",
              "POST /exchange/InsRecTmcard HTTP/1.1\r\nContent-Length: 400\r\n\r\n" +
                  timeCard("stalled").substr(0, 100)}})
        EXPECT_EQ(raw(server.port, bytes, othersServed).substr(0, 12), "HTTP/1.1 400") << name;
    EXPECT_EQ(health(server.port), "200  " + kOneCard);

    // Not a second server sharing the port's connections.
    const QString address = "127.0.0.1:" + QString::number(server.port);
    QProcess second;
    second.start(RECORDING_SERVER_FILE, {"--db", dir.filePath("db"), "--listen", address});
    EXPECT_TRUE(second.waitForFinished(10000) && second.exitCode() == 2);
    EXPECT_EQ(second.readAllStandardError(),
              "recording-server: cannot listen on " + address + "\n");
}

TEST(Clients, EightAtOnceAreEachAnsweredAndOfTheirUpdatesAtOneRevisionOneWins)
{
    QTemporaryDir dir;
    RecordingServerProcess server(dir.filePath("db"));
    std::vector<std::map<std::string, int>> answers(8); // each client's, by "status code"
    std::atomic<int> ready{0};
    std::vector<std::thread> clients;
    for (auto &tally : answers) {
        clients.emplace_back([&, name = std::to_string(clients.size())] {
            for (++ready; ready < 8;)
                std::this_thread::yield();
            const std::string update =
                timeCard(name, "UpdRecTmcard", "<Revision>1</Revision><TmcardID>1</TmcardID>");
            ++tally["update " + post(server.port, "UpdRecTmcard", update).substr(0, 5)];
            for (int i = 0; i < 50; ++i)
                ++tally[post(server.port, i % 5 ? "GetRecTmcard" : "InsRecTmcard",
                             i % 5 ? kRead : timeCard(name))
                            .substr(0, 5)];
        });
    }
    std::map<std::string, int> all;
    for (std::size_t c = 0; c < clients.size(); ++c) {
        clients[c].join();
        for (const auto &[answer, count] : answers[c])
            all[answer] += count;
    }
    EXPECT_EQ(all, (std::map<std::string, int>{
                       {"200 0", 400}, {"update 200 0", 1}, {"update 200 7", 7}}));
    EXPECT_EQ(health(server.port), R"(200  {"status":"ok","timecards":81})");
}

// SIGTERM while an exchange is half sent: the server stops accepting, carries
// the exchange out and answers it, then exits 0.
TEST(Lifecycle, SigtermFinishesTheExchangeInFlight)
{
    QTemporaryDir dir;
    const QString db = dir.filePath("db");
    RecordingServerProcess server(db);
    const std::string body = timeCard("late"), head = "POST /exchange/InsRecTmcard HTTP/1.1\r\n";
    const std::string reply = raw(
        server.port,
        head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, 50),
        [&] {
            std::this_thread::sleep_for(1s);
            server.signal(SIGTERM);
            for (int i = 0; i < 250 && health(server.port) != "no answer"; ++i)
                std::this_thread::sleep_for(20ms);
            EXPECT_EQ(health(server.port), "no answer"); // no longer accepting
        },
        body.substr(50));
    EXPECT_EQ(reply.substr(0, 15), "HTTP/1.1 200 OK") << reply;
    EXPECT_NE(reply.find("X-Response-Code: 0\r\n"), std::string::npos) << reply;
    EXPECT_TRUE(server.process.waitForFinished(10000) &&
                server.process.exitStatus() == QProcess::NormalExit);
    EXPECT_EQ(server.process.exitCode(), 0);
    EXPECT_EQ(sqlValue(db, "SELECT count(*) FROM tmcard WHERE name = 'late'"), "1");
    EXPECT_EQ(sqlValue(db, "SELECT count(*) FROM tmcard"), "2");
}

} // namespace
