// The tunnels as a caller sees them: which thread answers and how often,
// what a time-out, a full queue, destruction and each injected fault do, and
// the exchange log's lines; for the network tunnel also what a server that
// is gone, stalls or answers oddly does, and that the tunnel is back once the
// server is.

#include "LocalTunnel.h"
#include "NetworkTunnel.h"
#include "RecordingServerProcess.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::string_literals;

namespace {

QString readAll()
{
    return u"<GetRecTmcard><TmcardAll>true</TmcardAll></GetRecTmcard>"_s;
}

struct Delivery
{
    int tag = 0;
    bool ok = false;
    QString code;
    QString content;
    bool flag = false;
    std::thread::id thread;
};

// A backend that echoes each body with code "0" but holds every call while
// its gate is shut, and a recorder of handler calls. Read calls and asked
// once the tunnel is idle or gone.
struct Script
{
    TunnelResponseHandler handler(int tag)
    {
        return [this, tag](bool ok, auto &, auto &, auto &code, auto &content, bool flag) {
            const std::lock_guard<std::mutex> lock(mutex);
            calls.push_back({tag, ok, code, content, flag, std::this_thread::get_id()});
            changed.notify_all();
        };
    }
    TunnelBackendFactory echo()
    {
        return [this] {
            return StartedBackend{[this](auto &, auto &body) { return answer(body); }, {}};
        };
    }
    ServerAnswer answer(const QString &body)
    {
        std::unique_lock<std::mutex> lock(mutex);
        asked += body.toStdString();
        backend = std::this_thread::get_id();
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
        return {u"0"_s, body};
    }
    void openGate()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    // Waits for this many handler calls and bodies asked.
    void waitFor(std::size_t called, std::size_t bodies = 0)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return calls.size() >= called && asked.size() >= bodies; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    std::vector<Delivery> calls;
    std::string asked; // not QString: Qt frees text out of the race checker's sight
    std::thread::id backend;
};

// The script behind HTTP on a loopback port, answering as recording-server
// does, but command "NoCode" without "X-Response-Code", as no recording-server
// answers. Where the table names its commands and reads what each request
// carried out, only the script can serve. It closes each connection after its
// answer, so that stopping it does not wait for the tunnel's kept-alive
// connections.
class EchoServer
{
public:
    explicit EchoServer(Script &script)
    {
        m_server.set_keep_alive_max_count(1);
        m_server.Post(R"(/exchange/(\w+))", [&script](const httplib::Request &request,
                                                      httplib::Response &response) {
            const ServerAnswer answer = script.answer(QString::fromStdString(request.body));
            if (request.matches[1] != "NoCode")
                response.set_header("X-Response-Code", answer.code.toStdString());
            response.set_content(answer.content.toStdString(), "application/xml; charset=utf-8");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Stopped before it runs, it would run on and never be joined.
        while (m_port > 0 && !m_server.is_running())
            std::this_thread::yield();
    }
    ~EchoServer()
    {
        m_server.stop();
        m_thread.join();
    }
    QUrl url() const { return QUrl(u"http://127.0.0.1:%1/"_s.arg(m_port)); }

private:
    httplib::Server m_server;
    int m_port = -1;
    std::thread m_thread;
};

enum class Transport { Local, Network };

// The script's echo behind either tunnel.
struct Tunnel
{
    Tunnel(Transport transport, Script &script, LocalTunnelOptions options)
    {
        if (transport == Transport::Local) {
            tunnel = std::make_unique<LocalTunnel>(script.echo(), std::move(options));
            return;
        }
        server = std::make_unique<EchoServer>(script);
        tunnel = std::make_unique<NetworkTunnel>(server->url(), std::move(options));
    }
    std::unique_ptr<EchoServer> server;
    std::unique_ptr<TunnelCore> tunnel;
};

std::string sorted(std::string text)
{
    std::sort(text.begin(), text.end());
    return text;
}

bool send(IKoltTunnelClient &tunnel, const QString &command, const QString &body,
          TunnelResponseHandler handler, int timeoutMs = 15000, bool flag = false)
{
    TunnelRequest request{flag, timeoutMs, body, QString(), std::move(handler)};
    return tunnel.SendRequest(u"942E5F3F02EE4D7C879BADCD754F983C"_s,
                              reinterpret_cast<void *>(quintptr(7)), 1, command, request);
}

TEST(LocalTunnel, RecordingServerAnswersComeBackWithEachRequestsFlag)
{
    QTemporaryDir dir;
    RecordingServer *server = nullptr;
    LocalTunnel tunnel(recordingServerBackend(dir.filePath(u"t.db"_s), {}, &server));
    QString dumped;
    ASSERT_TRUE(tunnel.runOnBackend([&] { dumped = server->dump(); }));
    Script script;
    send(tunnel, u"GetRecTmcard"_s, readAll(), script.handler(1), 15000, true);
    send(tunnel, u"DelTmcard"_s, u"<DelTmcard/>"_s, script.handler(2));
    script.waitFor(2);
    const std::vector<Delivery> &calls = script.calls;
    EXPECT_TRUE(calls[0].ok && calls[0].flag && calls[0].code == u"0"_s &&
                calls[0].content == dumped);
    EXPECT_TRUE(calls[1].ok && !calls[1].flag && calls[1].code == u"4"_s)
        << "a refusal by the server is a good exchange";
}

// Right after an answer went out the delivery thread keeps a timer of a
// second and is not woken for a request whose time-out ends later: that
// request, held by the server, still gets ok false at its time-out.
TEST(LocalTunnel, TimeOutBeyondTheIdleDeliveryTimerComesOnTime)
{
    Script script;
    LocalTunnel tunnel(script.echo());
    script.openGate();
    send(tunnel, u"A"_s, u"1"_s, script.handler(1));
    script.waitFor(1);
    {
        const std::lock_guard<std::mutex> lock(script.mutex);
        script.open = false;
    }
    const auto sent = std::chrono::steady_clock::now();
    send(tunnel, u"B"_s, u"2"_s, script.handler(2), 1500);
    std::unique_lock<std::mutex> lock(script.mutex);
    script.changed.wait_for(lock, std::chrono::seconds(5),
                            [&] { return script.calls.size() == 2; });
    const auto elapsed = std::chrono::steady_clock::now() - sent;
    ASSERT_EQ(script.calls.size(), 2U);
    EXPECT_FALSE(script.calls[1].ok);
    EXPECT_TRUE(elapsed >= std::chrono::milliseconds(1500) && elapsed < std::chrono::seconds(3));
    lock.unlock();
    script.openGate();
}

struct FaultRow
{
    const char *behaviour;
    const char *faults;
    const char *outcomes; // per request: r refused, a answered, f ok false, digit: that code
    const char *order;    // the order the taken requests were delivered in
    const char *asked;    // the requests the server carried out
    std::size_t queueBound = 1024;
};

class InjectedFaults : public testing::TestWithParam<std::tuple<Transport, FaultRow>>
{};

// Requests A1, B2, A3 and B4, all sent while the server holds the first one
// it is asked; each has a time-out of 500 ms. The network tunnel has them all
// in flight at once, so the order they reach the server and come back in is
// the local tunnel's only.
TEST_P(InjectedFaults, HitTheRequestsTheySelect)
{
    const auto &[transport, row] = GetParam();
    Script script;
    Tunnel both(transport, script, {row.queueBound, QString::fromUtf8(row.faults), 1, {}, {}});
    TunnelCore &tunnel = *both.tunnel;
    std::string outcomes = "rrrr";
    for (int i = 1; i <= 4; ++i)
        send(tunnel, i % 2 ? u"A"_s : u"B"_s, QString::number(i), script.handler(i), 500);
    script.openGate();
    tunnel.waitIdle();
    std::string order;
    for (const Delivery &call : script.calls) {
        order += char('0' + call.tag);
        outcomes[call.tag - 1] = !call.ok ? 'f' : call.code.at(0).toLatin1();
        EXPECT_TRUE(call.thread != std::this_thread::get_id() && call.thread != script.backend)
            << "answers come on the tunnel's delivery thread";
    }
    std::replace(outcomes.begin(), outcomes.end(), '0', 'a');
    EXPECT_EQ(outcomes, row.outcomes);
    const auto inOrder = [&](const std::string &text) {
        return transport == Transport::Local ? text : sorted(text);
    };
    EXPECT_EQ(inOrder(order), inOrder(row.order));
    EXPECT_EQ(inOrder(script.asked), inOrder(row.asked));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, InjectedFaults,
    testing::Combine(
        testing::Values(Transport::Local, Transport::Network),
        testing::Values(
            FaultRow{"no_faults", "", "aaaa", "1234", "1234"},
            FaultRow{"full_queue_refuses", "", "aarr", "12", "12", 2},
            FaultRow{"refuse_the_second", "refuse@2", "araa", "134", "134"},
            FaultRow{"fail_the_third_without_asking_the_server", "fail@3", "aafa", "1234", "124"},
            FaultRow{"drop_after_the_server_carried_it_out", "drop@1", "faaa", "1234", "1234"},
            FaultRow{"code_for_one_command_without_asking", "code@B=7", "a7a7", "1234", "13"},
            FaultRow{"code_for_the_second_of_a_command", "code@A#2=9", "aa9a", "1234", "124"},
            FaultRow{"range_of_requests", "fail@2-3", "affa", "1234", "14"},
            FaultRow{"from_a_request_on", "refuse@3+", "aarr", "12", "12"},
            FaultRow{"latency_beyond_the_time_out", "latency@4=5s", "aaaf", "1234", "1234"},
            FaultRow{"latency_within_the_time_out", "latency@1=100-200ms", "aaaa", "2341", "1234"},
            FaultRow{"probabilities_drawn_from_the_seed", "refuse=0.2,code=0.4:6", "r6a6", "234",
                     "3"},
            FaultRow{"refuse_wins_over_fail_and_fail_over_code", "code=5,fail@2+,refuse@4", "5ffr",
                     "123", ""},
            FaultRow{"reorder_holds_an_answer_until_a_later_one_went_out", "reorder@2", "aaaa",
                     "1324", "1234"},
            FaultRow{"held_answer_goes_out_when_nothing_else_is_pending", "reorder@4", "aaaa",
                     "1234", "1234"})),
    [](const testing::TestParamInfo<std::tuple<Transport, FaultRow>> &info) {
        return (std::get<0>(info.param) == Transport::Local ? "Local_"s : "Network_"s) +
               std::get<1>(info.param).behaviour;
    });

enum class Peer { Gone, Stopped, Answering, WithoutCode };

struct PeerRow
{
    const char *behaviour;
    Peer peer;
    const char *command;
    bool connectedAfter; // IsConnected once its ok false came
};

class ServerGoneAndBack : public testing::TestWithParam<PeerRow>
{};

// The first exchange, with a time-out of 300 ms, is answered ok false once:
// at once, or at the time-out when the server is stopped. Then, with the
// server restarted on its port or going on, the next exchange is answered.
TEST_P(ServerGoneAndBack, FailsOnceAndTheTunnelIsBackWithTheServer)
{
#if defined(__SANITIZE_THREAD__)
    // These rows start the server from this process. ThreadSanitizer is told
    // to ignore Qt Core's calls here (tests/tsan-qt-network.supp), and the
    // process start inside Qt Core leaves it blind to this thread's locks
    // afterwards, so it reports our own locked state as races. plugin-host's
    // --server rows take the same paths, the server killed included, under
    // ThreadSanitizer in a process of their own.
    GTEST_SKIP() << "starts a process: see the comment";
#endif
    const PeerRow &row = GetParam();
    QTemporaryDir dir;
    Script script;
    script.openGate();
    auto server = std::make_unique<RecordingServerProcess>(dir.filePath(u"db"_s));
    const auto echo =
        row.peer == Peer::WithoutCode ? std::make_unique<EchoServer>(script) : nullptr;
    const QUrl url = echo ? echo->url() : QUrl(server->url);
    if (row.peer == Peer::Gone)
        server.reset();
    if (row.peer == Peer::Stopped)
        server->signal(SIGSTOP);
    NetworkTunnel tunnel(url);
    EXPECT_EQ(tunnel.GetServerAddress(), url.toString());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(send(tunnel, QString::fromUtf8(row.command), readAll(), script.handler(1), 300));
    script.waitFor(1);
    EXPECT_EQ(std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(300),
              row.peer == Peer::Stopped);
    EXPECT_EQ(tunnel.IsConnected(), row.connectedAfter);
    if (row.peer == Peer::Gone)
        server = std::make_unique<RecordingServerProcess>(
            dir.filePath(u"db"_s), QStringList{u"--listen"_s, url.authority()});
    if (row.peer == Peer::Stopped)
        server->signal(SIGCONT);
    ASSERT_TRUE(send(tunnel, u"GetRecTmcard"_s, readAll(), script.handler(2)));
    tunnel.waitIdle();
    ASSERT_EQ(script.calls.size(), 2U) << "one answer each";
    EXPECT_TRUE(!script.calls[0].ok && script.calls[0].code.isEmpty());
    EXPECT_TRUE(script.calls[1].ok && script.calls[1].code == u"0"_s);
    EXPECT_TRUE(tunnel.IsConnected());
}

INSTANTIATE_TEST_SUITE_P(
    Peers, ServerGoneAndBack,
    testing::Values(PeerRow{"refused_connection_fails_at_once", Peer::Gone, "GetRecTmcard", false},
                    PeerRow{"server_that_never_answers_fails_at_the_time_out", Peer::Stopped,
                            "GetRecTmcard", true},
                    PeerRow{"status_other_than_200_fails", Peer::Answering, "No/Such", true},
                    PeerRow{"answer_without_a_response_code_fails", Peer::WithoutCode, "NoCode",
                            true}),
    [](const testing::TestParamInfo<PeerRow> &info) { return std::string(info.param.behaviour); });

// Request 1 is held by the server past its time-out, 2 times out in the
// queue, 3 is still pending when the tunnel is destroyed, 4 is refused: each
// taken one gets ok false once, the late answer to 1 is only logged, and the
// exchange log has one line per exchange, written as its handler is called.
TEST(LocalTunnel, TimeOutsAndDestructionDeliverOkFalseOnceAndTheLogSaysWhy)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(u"exchanges.jsonl"_s);
    Script script;
    auto tunnel = std::make_unique<LocalTunnel>(
        script.echo(), LocalTunnelOptions{1024, u"refuse@4"_s, 1, log, u"local"_s});
    send(*tunnel, u"InsRecTmcard"_s, u"<b>\"1\"</b>"_s, script.handler(1), 300);
    send(*tunnel, u"Queued"_s, u"2"_s, script.handler(2), 100);
    send(*tunnel, u"Pending"_s, u"3"_s, script.handler(3), 15000, true);
    EXPECT_FALSE(send(*tunnel, u"Refused"_s, u"4"_s, script.handler(4)));
    script.waitFor(2, 1);
    // The destructor waits for the backend call in progress: the gate opens
    // once every pending request has had its ok false.
    std::thread destroyer([&] { tunnel.reset(); });
    script.waitFor(3);
    script.openGate();
    destroyer.join();
    std::string order;
    for (const Delivery &call : script.calls)
        order +=
            call.ok || !call.code.isEmpty() || !call.content.isEmpty() ? '?' : char('0' + call.tag);
    EXPECT_EQ(order, "213");
    EXPECT_EQ(script.asked, "<b>\"1\"</b>") << "a time-out in the queue: never carried out";
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(
        QString::fromUtf8(file.readAll())
            .replace(QRegularExpression(u"\"elapsedMs\":\\d+"_s), u"\"elapsedMs\":N"_s)
            .toStdString(),
        R"({"body":"4","code":"","command":"Refused","content":"","elapsedMs":N,"faults":"refuse","flag":false,"identity":"0x7","kind":1,"ok":false,"outcome":"refused","ownIdentity":false,"pluginId":"942E5F3F02EE4D7C879BADCD754F983C","seq":4,"timeoutMs":15000}
{"body":"2","code":"","command":"Queued","content":"","elapsedMs":N,"faults":"","flag":false,"identity":"0x7","kind":1,"ok":false,"outcome":"timeout","ownIdentity":false,"pluginId":"942E5F3F02EE4D7C879BADCD754F983C","seq":2,"timeoutMs":100}
{"body":"<b>\"1\"</b>","code":"","command":"InsRecTmcard","content":"","elapsedMs":N,"faults":"","flag":false,"identity":"0x7","kind":1,"ok":false,"outcome":"timeout","ownIdentity":false,"pluginId":"942E5F3F02EE4D7C879BADCD754F983C","seq":1,"timeoutMs":300}
{"body":"3","code":"","command":"Pending","content":"","elapsedMs":N,"faults":"","flag":true,"identity":"0x7","kind":1,"ok":false,"outcome":"shutdown","ownIdentity":false,"pluginId":"942E5F3F02EE4D7C879BADCD754F983C","seq":3,"timeoutMs":15000}
{"body":"","code":"0","command":"InsRecTmcard","content":"<b>\"1\"</b>","elapsedMs":N,"faults":"","flag":false,"identity":"0x0","kind":0,"ok":false,"outcome":"late","ownIdentity":false,"pluginId":"","seq":1,"timeoutMs":0}
)");
}

// Four sender threads, every kind of fault mixed in, the tunnel destroyed
// while most requests are still pending: each request taken gets exactly one
// handler call, each one refused gets none.
TEST(LocalTunnelUnderLoad, EveryTakenRequestIsAnsweredExactlyOnce)
{
    constexpr std::size_t Senders = 4;
    constexpr std::size_t Each = 1000;
    std::vector<std::atomic<int>> calls(Senders * Each);
    std::vector<char> taken(Senders * Each);
    Script script;
    script.openGate();
    {
        const QString faults =
            u"refuse=0.05,fail=0.05,drop=0.05,code=0.05:7,reorder=0.2,latency@U=0-1ms"_s;
        LocalTunnel tunnel(script.echo(), {256, faults, 1, {}, u"local"_s});
        std::vector<std::thread> senders;
        senders.reserve(Senders);
        for (std::size_t t = 0; t < Senders; ++t) {
            senders.emplace_back([&, t] {
                for (std::size_t i = t * Each; i < (t + 1) * Each; ++i)
                    taken[i] = send(
                        tunnel, i % 3 ? u"G"_s : u"U"_s, QString(),
                        [&, i](bool, auto &, auto &, auto &, auto &, bool) { ++calls[i]; },
                        i % 50 ? 15000 : 0);
            });
        }
        for (std::thread &sender : senders)
            sender.join();
    }
    for (std::size_t i = 0; i < calls.size(); ++i)
        ASSERT_EQ(calls[i].load(), taken[i] ? 1 : 0) << "request " << i;
}

} // namespace
