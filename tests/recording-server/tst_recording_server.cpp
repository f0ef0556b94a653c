// recording-server as a process on loopback, through a plain HTTP client:
// statuses, codes and answer bytes as a client sees them, the file after.

#include "RecordingServer.h"
#include "RecordingServerProcess.h"
#include "RowName.h"

#include <httplib.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const QString kProgram = QStringLiteral(RECORDING_SERVER_FILE);
const std::string kRead = "<GetRecTmcard><TmcardAll>true</TmcardAll></GetRecTmcard>";
const std::string kOneCard = R"({"status":"ok","timecards":1})";

// Three cameras: a write cut short would leave fewer.
std::string insertBody(const std::string &name)
{
    const std::string cam = "<Cam><Name>c</Name><RecGrpID>0</RecGrpID></Cam>";
    return "<InsRecTmcard><Tmcard><Name>" + name + "</Name><Mapping></Mapping><CamList>" + cam +
           cam + cam + "</CamList></Tmcard></InsRecTmcard>";
}

struct Answer
{
    int status = 0;
    std::string code, body;
};

Answer exchange(httplib::Client &client, const std::string &command, const std::string &body)
{
    const httplib::Result result =
        client.Post("/exchange/" + command, body, "application/xml; charset=utf-8");
    if (!result)
        return {};
    return {result->status, result->get_header_value("X-Response-Code"), result->body};
}

std::string health(int port)
{
    httplib::Client client("127.0.0.1", port);
    const httplib::Result result = client.Get("/health");
    return result ? result->body : "no answer";
}

// A connection that sends bytes as the test says, for what no client sends.
class RawConnection
{
public:
    explicit RawConnection(int port) : m_socket(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<quint16>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    }
    ~RawConnection() { ::close(m_socket); }
    void send(const std::string &bytes)
    {
        ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    // What came back, empty unless the server closed the connection in time.
    std::string replyUntilClosed(std::chrono::milliseconds within)
    {
        std::string reply;
        char buffer[4096];
        const auto deadline = std::chrono::steady_clock::now() + within;
        for (pollfd ready{m_socket, POLLIN, 0}; std::chrono::steady_clock::now() < deadline;) {
            if (::poll(&ready, 1, 50) <= 0)
                continue;
            const ssize_t got = ::recv(m_socket, buffer, sizeof buffer, 0);
            if (got <= 0)
                return reply.empty() ? "closed" : reply;
            reply.append(buffer, static_cast<std::size_t>(got));
        }
        return "still open after " + reply;
    }

private:
    int m_socket;
};

QString sqlValue(const QString &path, const QString &statement)
{
    QString value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), path);
        db.setDatabaseName(path);
        QSqlQuery query(db);
        if (db.open() && query.exec(statement) && query.next())
            value = query.value(0).toString();
    }
    QSqlDatabase::removeDatabase(path);
    return value;
}

struct StartRow
{
    std::string name;
    QStringList options;
    QString error; // the start of standard error; DIR stands for the test's folder
};

class Start : public testing::TestWithParam<StartRow>
{};

TEST_P(Start, EndsWithStatus2AndSaysWhy)
{
    QTemporaryDir dir;
    for (const auto &[name, text] :
         {std::pair{"text.db", "not a database, but text"},
          {"seed.xml", "<GetRecTmcardRes><Tmcard/></GetRecTmcardRes>"}}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) > 0);
    }
    QProcess process;
    process.start(kProgram,
                  QStringList{"--db", dir.filePath("server.db")} +
                      QStringList(GetParam().options).replaceInStrings("DIR", dir.path()));
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_EQ(process.readAllStandardOutput(), "");
    const QString expected = QString(GetParam().error).replace("DIR", dir.path());
    const QString error = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(error.left(expected.size()), expected) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    , Start,
    testing::Values(
        StartRow{"unknown option", {"--port", "1"}, "recording-server: Unknown option 'port'.\n"},
        StartRow{"listen without a port",
                 {"--listen", "localhost"},
                 "recording-server: --listen takes HOST:PORT with a port from 0 to 65535, not "
                 "\"localhost\"\n"},
        StartRow{"port past 65535",
                 {"--listen", "127.0.0.1:65536"},
                 "recording-server: --listen takes HOST:PORT with a port from 0 to 65535, not "
                 "\"127.0.0.1:65536\"\n"},
        StartRow{"unknown answer layout",
                 {"--answer-layout", "pretty"},
                 "recording-server: --answer-layout takes compact, indented or crlf, not "
                 "\"pretty\"\n"},
        StartRow{"body limit of zero",
                 {"--max-body", "0"},
                 "recording-server: --max-body takes a whole number of bytes, 1 or more\n"},
        StartRow{"argument that is no option",
                 {"serve"},
                 "recording-server: unexpected argument \"serve\"; see --help\n"},
        StartRow{"database that is not one",
                 {"--db", "DIR/text.db"},
                 "recording-server: DIR/text.db: not a database: "},
        StartRow{"seed file that is refused",
                 {"--seed", "DIR/seed.xml"},
                 "recording-server: DIR/seed.xml: code 4: "}),
    rowName<StartRow>);

TEST(Exchanges, AnswerAsTheServerInProcessWithTheSameSeedAndLayout)
{
    QTemporaryDir dir;
    const QByteArray seedText = "<GetRecTmcardRes><Tmcard><Revision>3</Revision><TmcardID>5"
                                "</TmcardID><Name>Lobby &amp; hall</Name><Mapping><Ele/></Mapping>"
                                "</Tmcard></GetRecTmcardRes>";
    QFile seed(dir.filePath("seed.xml"));
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly) && seed.write(seedText) > 0);
    seed.close();
    RecordingServerProcess server(kProgram, dir.filePath("http.db"),
                                  {"--seed", seed.fileName(), "--answer-layout", "indented"});
    RecordingServer local(dir.filePath("local.db"), AnswerLayout::Indented);
    ASSERT_FALSE(local.open().refused());
    ASSERT_FALSE(local.seed(QString::fromUtf8(seedText)).refused());
    const std::string update = "<UpdRecTmcard><Tmcard><Revision>3</Revision><TmcardID>5</TmcardID>"
                               "<Name>Hall</Name><Mapping></Mapping></Tmcard></UpdRecTmcard>";
    const struct
    {
        const char *name, *command;
        std::string body;
    } steps[] = {
        {"read of all", "GetRecTmcard", kRead},
        {"insert with cameras", "InsRecTmcard", insertBody("a &lt; b")},
        {"update at the stored revision", "UpdRecTmcard", update},
        {"update at a stale revision", "UpdRecTmcard", update},
        {"delete", "DelTmcard",
         "<DelTmcard><Revision>1</Revision><TmcardID>6</TmcardID></DelTmcard>"},
        {"malformed message", "GetRecTmcard", "<GetRecTmcard>"},
        {"unknown command", "GetAll", kRead},
        {"read of all after", "GetRecTmcard", kRead},
    };
    httplib::Client client("127.0.0.1", server.port());
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        const Answer answer = exchange(client, step.command, step.body);
        const ServerAnswer expected =
            local.handle(QString::fromUtf8(step.command), QString::fromStdString(step.body));
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.code, expected.code.toStdString());
        EXPECT_EQ(answer.body, expected.content.toStdString());
    }
}

// One server for the rows below, with a body limit of 1 KiB; no row may
// change its time cards.
class Served : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>();
        s_server = std::make_unique<RecordingServerProcess>(kProgram, s_dir->filePath("server.db"),
                                                            QStringList{"--max-body", "1024"});
    }
    static void TearDownTestSuite() { s_server.reset(), s_dir.reset(); }
    void TearDown() override { EXPECT_EQ(health(port()), kOneCard); }
    static int port() { return s_server->port(); }

    static std::unique_ptr<QTemporaryDir> s_dir;
    static std::unique_ptr<RecordingServerProcess> s_server;
};
std::unique_ptr<QTemporaryDir> Served::s_dir;
std::unique_ptr<RecordingServerProcess> Served::s_server;

struct RequestRow
{
    std::string name, method, path, body;
    bool chunked;
    int status;
    std::string code, answer;
};

class Requests : public Served, public testing::WithParamInterface<RequestRow>
{};

TEST_P(Requests, AreAnswered)
{
    const RequestRow &row = GetParam();
    httplib::Client client("127.0.0.1", port());
    const auto chunks = [&](std::size_t, httplib::DataSink &sink) {
        sink.write(row.body.data(), row.body.size());
        sink.done();
        return true;
    };
    const httplib::Result result = row.method == "GET" ? client.Get(row.path)
                                   : row.chunked       ? client.Post(row.path, chunks, "text/xml")
                                                 : client.Post(row.path, row.body, "text/xml");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, row.status);
    EXPECT_EQ(result->get_header_value("X-Response-Code"), row.code);
    EXPECT_EQ(result->body, row.answer);
}

const std::string kOversized = insertBody(std::string(1000, 'n'));
const std::string kReadOfSeven = "<GetRecTmcard><TmcardID>7</TmcardID></GetRecTmcard>";

INSTANTIATE_TEST_SUITE_P(
    , Requests,
    testing::Values(
        RequestRow{"health counts the time cards", "GET", "/health", "", false, 200, "", kOneCard},
        RequestRow{"body that is not UTF-8 is refused with code 1", "POST",
                   "/exchange/GetRecTmcard", "\xff" + kRead, false, 200, "1",
                   "<Error><Code>1</Code><Reason>the body is not UTF-8</Reason></Error>"},
        RequestRow{"chunked body within the limit is answered", "POST", "/exchange/GetRecTmcard",
                   kReadOfSeven, true, 200, "0", "<GetRecTmcardRes></GetRecTmcardRes>"},
        RequestRow{"insert over the body limit is refused", "POST", "/exchange/InsRecTmcard",
                   kOversized, false, 413, "", ""},
        RequestRow{"chunked insert over the body limit is refused", "POST",
                   "/exchange/InsRecTmcard", kOversized, true, 413, "", ""},
        RequestRow{"exchange by GET is not allowed", "GET", "/exchange/GetRecTmcard", "", false,
                   405, "", ""},
        RequestRow{"health by POST is not allowed", "POST", "/health", kRead, false, 405, "", ""},
        RequestRow{"exchange without a command is not found", "POST", "/exchange/", kRead, false,
                   404, "", ""},
        RequestRow{"other path is not found", "GET", "/", "", false, 404, "", ""}),
    rowName<RequestRow>);

struct ConnectionRow
{
    std::string name, bytes, reply;
};

class BadConnections : public Served, public testing::WithParamInterface<ConnectionRow>
{};

TEST_P(BadConnections, AreRefusedOrClosedWhileOthersAreServed)
{
    RawConnection bad(port());
    bad.send(GetParam().bytes);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(health(port()), kOneCard);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    const std::string reply = bad.replyUntilClosed(6s);
    EXPECT_EQ(reply.substr(0, GetParam().reply.size()), GetParam().reply) << reply;
}

INSTANTIATE_TEST_SUITE_P(
    , BadConnections,
    testing::Values(
        ConnectionRow{"garbage bytes", "\x16\x03\x01\x02garbage\r\n\r\n", "HTTP/1.1 400"},
        ConnectionRow{"header line of 100 KiB",
                      "GET /health HTTP/1.1\r\nX-Long: " + std::string(100 << 10, 'a') + "\r\n\r\n",
                      "HTTP/1.1 400"},
        ConnectionRow{"request stalling half way",
                      "POST /exchange/InsRecTmcard HTTP/1.1\r\nContent-Length: 400\r\n\r\n" +
                          insertBody("stalled").substr(0, 100),
                      "HTTP/1.1 400"}),
    rowName<ConnectionRow>);

TEST(Clients, EightAtOnceAreEachAnsweredAndOfTheirUpdatesAtOneRevisionOneWins)
{
    QTemporaryDir dir;
    RecordingServerProcess server(kProgram, dir.filePath("server.db"));
    constexpr int kClients = 8, kExchanges = 50;
    std::vector<std::vector<Answer>> answers(kClients);
    std::atomic<int> ready{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", server.port());
            ++ready;
            while (ready < kClients)
                std::this_thread::yield();
            answers[c].push_back(exchange(
                client, "UpdRecTmcard",
                "<UpdRecTmcard><Tmcard><Revision>1</Revision><TmcardID>1</TmcardID><Name>" +
                    std::to_string(c) + "</Name><Mapping></Mapping></Tmcard></UpdRecTmcard>"));
            for (int i = 0; i < kExchanges; ++i)
                answers[c].push_back(i % 5 ? exchange(client, "GetRecTmcard", kRead)
                                           : exchange(client, "InsRecTmcard", insertBody("n")));
        });
    }
    for (std::thread &client : clients)
        client.join();
    std::map<std::string, int> updates;
    for (const std::vector<Answer> &answered : answers) {
        ASSERT_EQ(answered.size(), kExchanges + 1u);
        ++updates[answered.front().code];
        for (std::size_t i = 1; i < answered.size(); ++i)
            EXPECT_EQ(answered[i].status * 10 + answered[i].code.size(), 2001) << answered[i].body;
    }
    EXPECT_EQ(updates, (std::map<std::string, int>{{"0", 1}, {"7", kClients - 1}}));
    EXPECT_EQ(health(server.port()), R"({"status":"ok","timecards":81})");
}

TEST(Lifecycle, SigtermFinishesTheExchangeInFlightStopsAcceptingAndExitsZero)
{
    QTemporaryDir dir;
    RecordingServerProcess server(kProgram, dir.filePath("server.db"));
    const std::string body = insertBody("late");
    RawConnection inFlight(server.port());
    inFlight.send("POST /exchange/InsRecTmcard HTTP/1.1\r\nConnection: close\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, 50));
    std::this_thread::sleep_for(300ms);
    server.signal(SIGTERM);
    for (auto until = std::chrono::steady_clock::now() + 5s;
         health(server.port()) != "no answer" && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(health(server.port()), "no answer");
    inFlight.send(body.substr(50));
    const std::string reply = inFlight.replyUntilClosed(5s);
    EXPECT_EQ(reply.substr(0, 15), "HTTP/1.1 200 OK") << reply;
    EXPECT_NE(reply.find("X-Response-Code: 0\r\n"), std::string::npos) << reply;
    EXPECT_EQ(server.exitStatus(), 0);
    EXPECT_EQ(sqlValue(dir.filePath("server.db"), "SELECT name FROM tmcard WHERE id = 2"), "late");
}

TEST(Lifecycle, KilledAmidWritesLeavesWholeTimeCardsAndServesOnWhenRestarted)
{
    QTemporaryDir dir;
    const QString db = dir.filePath("server.db");
    std::atomic<int> carriedOut{0};
    {
        RecordingServerProcess server(kProgram, db);
        std::vector<std::thread> writers;
        for (int w = 0; w < 4; ++w) {
            writers.emplace_back([&] {
                httplib::Client client("127.0.0.1", server.port());
                while (exchange(client, "InsRecTmcard", insertBody("w")).code == "0")
                    ++carriedOut;
            });
        }
        for (auto until = std::chrono::steady_clock::now() + 10s;
             carriedOut < 40 && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(5ms);
        server.signal(SIGKILL);
        for (std::thread &writer : writers)
            writer.join();
    }
    EXPECT_EQ(sqlValue(db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(sqlValue(db, "SELECT count(*) FROM tmcard t WHERE id > 1 AND "
                           "(SELECT count(*) FROM cam WHERE tmcard_id = t.id) <> 3"),
              "0");
    const int held = sqlValue(db, "SELECT count(*) FROM tmcard").toInt();
    EXPECT_GE(held, carriedOut + 1);
    RecordingServerProcess again(kProgram, db);
    httplib::Client client("127.0.0.1", again.port());
    EXPECT_EQ(exchange(client, "InsRecTmcard", insertBody("after")).code, "0");
    EXPECT_EQ(health(again.port()),
              "{\"status\":\"ok\",\"timecards\":" + std::to_string(held + 1) + "}");
}

} // namespace
