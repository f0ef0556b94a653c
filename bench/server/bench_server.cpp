// Requests per second through the local tunnel and the recording server,
// against the server called directly and against the bare SQLite statements
// that a read and a write come down to, all on the same kind of database
// (one file, WAL, synchronous NORMAL) in the same run. Wall-clock time: the
// tunnel's work happens on its own threads. Then the same read from a
// recording-server process through the network tunnel against the local
// tunnel on the same file, with 1, 2 and 8 clients at once; the figures that
// compare them are printed after the table.

#include "LocalTunnel.h"
#include "NetworkTunnel.h"
#include "RateReporter.h"
#include "RecordingServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

constexpr int kCameras = 10;

const QString kMapping = QStringLiteral(
    "<Ele><Frame><Name>Customize time frame</Name><DLMod>SingleDay</DLMod>"
    "<RepeatMod>Weekly</RepeatMod><DayList><Ele B=\"1.0\"/><Ele B=\"2.0\"/><Ele B=\"3.0\"/>"
    "<Ele B=\"4.0\"/><Ele B=\"5.0\"/></DayList><Intervals><Ele B=\"28800\" E=\"64800\"/>"
    "</Intervals><Holiday>false</Holiday><Range><Period><TmS>2016-03-29 00:00:00.000</TmS>"
    "<TmE>2035-01-01 00:00:00.000</TmE></Period><End>false</End></Range>"
    "<RepeatFreq>1</RepeatFreq></Frame><RecMode>Continuous</RecMode></Ele>");

QString cameraList()
{
    QString list;
    for (int i = 0; i < kCameras; ++i)
        list +=
            QStringLiteral("<Cam><Name>C_%1</Name><RecGrpID>%2</RecGrpID></Cam>").arg(i).arg(i % 3);
    return QStringLiteral("<CamList>%1</CamList>").arg(list);
}

// The server's state for every benchmark: the default card and card 2.
QString seedDocument()
{
    QString cams;
    for (int i = 0; i < kCameras; ++i)
        cams += QStringLiteral("<Cam><Name>C_%1</Name><GrpID>%2</GrpID></Cam>").arg(i).arg(i % 3);
    return QStringLiteral("<GetRecTmcardRes><Tmcard><Revision>1</Revision><TmcardID>2</TmcardID>"
                          "<Name>Lobby</Name><Mapping>%1</Mapping><CamList>%2</CamList></Tmcard>"
                          "</GetRecTmcardRes>")
        .arg(kMapping, cams);
}

const QString kReadBody = QStringLiteral("<GetRecTmcard><TmcardID>2</TmcardID></GetRecTmcard>");

// The plug-in's update body with its revision left to fill: only the
// revision changes between one write and the next.
const QString kUpdateTemplate =
    QStringLiteral("<UpdRecTmcard><Tmcard><Revision>%1</Revision><TmcardID>2</TmcardID>"
                   "<Name>Lobby</Name><Mapping>%2</Mapping>%3</Tmcard></UpdRecTmcard>")
        .arg(QStringLiteral("%1"), kMapping, cameraList());

QString updateBody(qint64 revision)
{
    return kUpdateTemplate.arg(revision);
}

// Sends one request and waits for its answer on the caller's thread.
class Waiter
{
public:
    TunnelResponseHandler handler()
    {
        return [this](bool ok, const QString &, const QString &, const QString &code,
                      const QString &, bool) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_ok = ok && code == QLatin1String("0");
            m_done = true;
            m_changed.notify_one();
        };
    }
    bool wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_done; });
        m_done = false;
        return m_ok;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    bool m_ok = false;
};

bool roundTrip(IKoltTunnelClient &tunnel, Waiter &waiter, const QString &command,
               const QString &body)
{
    TunnelRequest request;
    request.body = body;
    request.onResponse = waiter.handler();
    if (!tunnel.SendRequest(QStringLiteral("bench"), tunnel.GetClientID(), 1, command, request))
        return false;
    return waiter.wait();
}

struct TunnelSetup
{
    QTemporaryDir dir;
    RecordingServer *server = nullptr;
    LocalTunnel tunnel{recordingServerBackend(dir.filePath(QStringLiteral("bench.db")),
                                              AnswerLayout::Compact, &server)};
    TunnelSetup()
    {
        tunnel.runOnBackend([this] { server->seed(seedDocument()); });
    }
};

void BM_TunnelRead(benchmark::State &state)
{
    TunnelSetup setup;
    Waiter waiter;
    for (auto _ : state) {
        if (!roundTrip(setup.tunnel, waiter, QStringLiteral("GetRecTmcard"), kReadBody))
            state.SkipWithError("read failed");
    }
    state.SetItemsProcessed(state.iterations());
}

// 64 requests in flight at once: the tunnel's queue keeps the server busy.
void BM_TunnelReadPipelined(benchmark::State &state)
{
    TunnelSetup setup;
    const auto ignore = [](bool, const QString &, const QString &, const QString &, const QString &,
                           bool) {};
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) {
            TunnelRequest request;
            request.body = kReadBody;
            request.onResponse = ignore;
            setup.tunnel.SendRequest(QStringLiteral("bench"), nullptr, 1,
                                     QStringLiteral("GetRecTmcard"), request);
        }
        setup.tunnel.waitIdle();
    }
    state.SetItemsProcessed(state.iterations() * 64);
}

void BM_TunnelWrite(benchmark::State &state)
{
    TunnelSetup setup;
    Waiter waiter;
    qint64 revision = 1;
    for (auto _ : state) {
        if (!roundTrip(setup.tunnel, waiter, QStringLiteral("UpdRecTmcard"),
                       updateBody(revision++)))
            state.SkipWithError("update failed");
    }
    state.SetItemsProcessed(state.iterations());
}

struct ServerSetup
{
    QTemporaryDir dir;
    RecordingServer server{dir.filePath(QStringLiteral("bench.db"))};
    ServerSetup()
    {
        server.open();
        server.seed(seedDocument());
    }
};

void BM_ServerRead(benchmark::State &state)
{
    ServerSetup setup;
    for (auto _ : state) {
        const ServerAnswer answer = setup.server.handle(QStringLiteral("GetRecTmcard"), kReadBody);
        benchmark::DoNotOptimize(answer.content.size());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ServerWrite(benchmark::State &state)
{
    ServerSetup setup;
    qint64 revision = 1;
    for (auto _ : state) {
        if (setup.server.handle(QStringLiteral("UpdRecTmcard"), updateBody(revision++)).code !=
            QLatin1String("0"))
            state.SkipWithError("update failed");
    }
    state.SetItemsProcessed(state.iterations());
}

// The bare statements on a database the server created: no XML either way,
// each statement prepared once, as the server keeps them, on a connection
// set up as the server's (its camera rows' owner checked on each insert).
struct SqlSetup
{
    ServerSetup server;
    QSqlDatabase db;
    SqlSetup()
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-sql"));
        db.setDatabaseName(server.server.databasePath());
        db.open();
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        pragma.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    }
    ~SqlSetup()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("bench-sql"));
    }
};

void BM_SqlRead(benchmark::State &state)
{
    SqlSetup setup;
    QSqlQuery begin(setup.db);
    QSqlQuery commit(setup.db);
    QSqlQuery card(setup.db);
    QSqlQuery cams(setup.db);
    begin.prepare(QStringLiteral("BEGIN"));
    commit.prepare(QStringLiteral("COMMIT"));
    card.prepare(
        QStringLiteral("SELECT id, revision, name, mapping FROM tmcard WHERE id = ? ORDER BY id"));
    cams.prepare(QStringLiteral("SELECT tmcard_id, name, grp_id FROM cam WHERE tmcard_id = ? ORDER "
                                "BY tmcard_id, position"));
    for (auto _ : state) {
        begin.exec();
        card.bindValue(0, 2);
        card.exec();
        while (card.next())
            benchmark::DoNotOptimize(card.value(3).toString().size());
        cams.bindValue(0, 2);
        cams.exec();
        while (cams.next())
            benchmark::DoNotOptimize(cams.value(1).toString().size());
        card.finish();
        cams.finish();
        if (!commit.exec())
            state.SkipWithError("commit failed");
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SqlWrite(benchmark::State &state)
{
    SqlSetup setup;
    QSqlQuery begin(setup.db);
    QSqlQuery commit(setup.db);
    QSqlQuery check(setup.db);
    QSqlQuery update(setup.db);
    QSqlQuery clear(setup.db);
    QSqlQuery insert(setup.db);
    begin.prepare(QStringLiteral("BEGIN IMMEDIATE"));
    commit.prepare(QStringLiteral("COMMIT"));
    check.prepare(QStringLiteral("SELECT revision FROM tmcard WHERE id = ?"));
    update.prepare(
        QStringLiteral("UPDATE tmcard SET revision = ?, name = ?, mapping = ? WHERE id = ?"));
    clear.prepare(QStringLiteral("DELETE FROM cam WHERE tmcard_id = ?"));
    insert.prepare(
        QStringLiteral("INSERT INTO cam (tmcard_id, position, name, grp_id) VALUES (?, ?, ?, ?)"));
    qint64 revision = 1;
    for (auto _ : state) {
        begin.exec();
        check.bindValue(0, 2);
        check.exec();
        check.next();
        check.finish();
        update.bindValue(0, ++revision);
        update.bindValue(1, QStringLiteral("Lobby"));
        update.bindValue(2, kMapping);
        update.bindValue(3, 2);
        update.exec();
        clear.bindValue(0, 2);
        clear.exec();
        for (int i = 0; i < kCameras; ++i) {
            insert.bindValue(0, 2);
            insert.bindValue(1, i);
            insert.bindValue(2, QStringLiteral("C_%1").arg(i));
            insert.bindValue(3, i % 3);
            insert.exec();
        }
        if (!commit.exec())
            state.SkipWithError("commit failed");
    }
    state.SetItemsProcessed(state.iterations());
}

// One hand-over between two threads: a std::mutex and a
// std::condition_variable, nothing else.
class Baton
{
public:
    void pass()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_passed = true;
        }
        m_changed.notify_one();
    }
    // False once stopped.
    bool take()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_passed || m_stopped; });
        m_passed = false;
        return !m_stopped;
    }
    void stop()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
        }
        m_changed.notify_one();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_passed = false;
    bool m_stopped = false;
};

// The floor under BM_TunnelRead: the same read carried by the hand-overs a
// tunnel cannot do without, caller to server thread to delivery thread to
// caller, and nothing else.
void BM_BareHandOverRead(benchmark::State &state)
{
    QTemporaryDir dir;
    Baton toServer;
    Baton toDelivery;
    Baton toCaller;
    ServerAnswer answer;
    std::thread server([&] {
        RecordingServer recordingServer(dir.filePath(QStringLiteral("bench.db")));
        recordingServer.open();
        recordingServer.seed(seedDocument());
        toCaller.pass();
        while (toServer.take()) {
            answer = recordingServer.handle(QStringLiteral("GetRecTmcard"), kReadBody);
            toDelivery.pass();
        }
    });
    std::thread delivery([&] {
        while (toDelivery.take()) {
            benchmark::DoNotOptimize(answer.content.size());
            toCaller.pass();
        }
    });
    toCaller.take();
    for (auto _ : state) {
        toServer.pass();
        toCaller.take();
    }
    toServer.stop();
    toDelivery.stop();
    server.join();
    delivery.join();
    state.SetItemsProcessed(state.iterations());
}

// A read of a time card whose mapping holds n frames nested 60 levels deep
// (the server stores up to 64, the answer's own three included), in one
// layout; an item is one frame. The indented answer costs what its text
// does, never the square of the depth.
void readDeepTimecard(benchmark::State &state, AnswerLayout layout)
{
    constexpr int kDepth = 60;
    QString frame;
    for (int level = 0; level < kDepth; ++level)
        frame += QStringLiteral("<Ele B=\"%1\">").arg(level);
    frame += QStringLiteral("deep");
    for (int level = 0; level < kDepth; ++level)
        frame += QStringLiteral("</Ele>");
    QTemporaryDir dir;
    RecordingServer server(dir.filePath(QStringLiteral("bench.db")), layout);
    server.open();
    const Refusal refusal = server.seed(
        QStringLiteral("<GetRecTmcardRes><Tmcard><Revision>1</Revision><TmcardID>2</TmcardID>"
                       "<Name>Deep</Name><Mapping>%1</Mapping></Tmcard></GetRecTmcardRes>")
            .arg(frame.repeated(static_cast<qsizetype>(state.range(0)))));
    if (refusal.refused())
        state.SkipWithError("seed refused");
    for (auto _ : state) {
        const ServerAnswer answer = server.handle(QStringLiteral("GetRecTmcard"), kReadBody);
        benchmark::DoNotOptimize(answer.content.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DeepReadIndented(benchmark::State &state)
{
    readDeepTimecard(state, AnswerLayout::Indented);
}

void BM_DeepReadCompact(benchmark::State &state)
{
    readDeepTimecard(state, AnswerLayout::Compact);
}

// A recording-server process on loopback, seeded as the other benchmarks'
// server, and a local tunnel on the same file (WAL: both read side by side),
// shared by the client threads of the two benchmarks below.
struct ReadServers
{
    QTemporaryDir dir;
    QProcess process;
    std::unique_ptr<NetworkTunnel> http;
    std::unique_ptr<LocalTunnel> local;

    ReadServers()
    {
        const QString seed = dir.filePath(QStringLiteral("seed.xml"));
        QFile file(seed);
        if (file.open(QIODevice::WriteOnly))
            file.write(seedDocument().toUtf8());
        file.close();
        const QString db = dir.filePath(QStringLiteral("bench.db"));
        process.start(QStringLiteral(RECORDING_SERVER_FILE),
                      {QStringLiteral("--db"), db, QStringLiteral("--listen"),
                       QStringLiteral("127.0.0.1:0"), QStringLiteral("--seed"), seed});
        while (!process.canReadLine() && process.waitForReadyRead(10000)) {
        }
        http =
            std::make_unique<NetworkTunnel>(QUrl(QString::fromUtf8(process.readLine().trimmed())));
        local = std::make_unique<LocalTunnel>(recordingServerBackend(db));
    }
    ~ReadServers()
    {
        http.reset();
        local.reset();
        process.terminate();
        process.waitForFinished(10000);
    }
};
ReadServers *readServers = nullptr;

void readThrough(benchmark::State &state, IKoltTunnelClient &tunnel)
{
    Waiter waiter;
    for (auto _ : state) {
        if (!roundTrip(tunnel, waiter, QStringLiteral("GetRecTmcard"), kReadBody)) {
            state.SkipWithError("read failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ClientsReadLocally(benchmark::State &state)
{
    readThrough(state, *readServers->local);
}

void BM_ClientsReadOverHttp(benchmark::State &state)
{
    readThrough(state, *readServers->http);
}

} // namespace

BENCHMARK(BM_SqlRead)->UseRealTime();
BENCHMARK(BM_ServerRead)->UseRealTime();
BENCHMARK(BM_TunnelRead)->UseRealTime();
BENCHMARK(BM_BareHandOverRead)->UseRealTime();
BENCHMARK(BM_TunnelReadPipelined)->UseRealTime();
BENCHMARK(BM_SqlWrite)->UseRealTime();
BENCHMARK(BM_ServerWrite)->UseRealTime();
BENCHMARK(BM_TunnelWrite)->UseRealTime();
BENCHMARK(BM_DeepReadCompact)->Arg(100)->Arg(1000)->UseRealTime();
BENCHMARK(BM_DeepReadIndented)->Arg(100)->Arg(1000)->UseRealTime();
BENCHMARK(BM_ClientsReadLocally)->Threads(1)->Threads(2)->Threads(8)->UseRealTime();
BENCHMARK(BM_ClientsReadOverHttp)->Threads(1)->Threads(2)->Threads(8)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv); // for QProcess
    ReadServers servers;
    readServers = &servers;
    RateReporter reporter;
    if (!runReported(argc, argv, reporter))
        return 1;
    const double local = reporter.rate("BM_ClientsReadLocally", 1);
    const double http = reporter.rate("BM_ClientsReadOverHttp", 1);
    if (local > 0 && http > 0)
        std::printf("HTTP adds to one read, 1 client: %.0f us (at most 150 wanted)\n",
                    1e6 / http - 1e6 / local);
    for (const char *name : {"BM_ClientsReadLocally", "BM_ClientsReadOverHttp"}) {
        if (const double one = reporter.rate(name, 1); one > 0 && reporter.rate(name, 8) > 0)
            std::printf("%s, reads a second of 2 and 8 clients against 1: %.2f, %.2f\n", name,
                        reporter.rate(name, 2) / one, reporter.rate(name, 8) / one);
    }
    return 0;
}
