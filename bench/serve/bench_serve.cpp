// Requests a second through plugin-host serve: "GetScheduleRecInfo" on a
// seeded database from 1 and 8 clients, each on a kept-alive connection of
// its own, against the same request path inside this process (the plug-in
// loaded as serve loads it, on a local tunnel to a copy of the database),
// which is serve without HTTP. Wall-clock time: the work happens on the
// tunnel's and the server's threads. The ratios are printed after the table.

#include "HostPlatform.h"
#include "RateReporter.h"
#include "RequestSenderInfo.h"
#include "Requesters.h"
#include "ServedRequest.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

const std::string Token = "bench";
const std::string Body = R"({"command": "GetScheduleRecInfo"})";

QString seededDatabase(const QTemporaryDir &dir, const QString &name)
{
    const QString db = dir.filePath(name);
    QProcess::execute(
        QStringLiteral(PLUGIN_HOST_FILE),
        {QStringLiteral("--db"), db, QStringLiteral("seed"), QStringLiteral(SEED_FILE)});
    return db;
}

// plugin-host serve on one copy of the seeded database, and the platform
// that serve runs on, started in this process on another copy.
struct Subjects
{
    QTemporaryDir dir;
    QProcess serve;
    int port = 0;
    std::unique_ptr<HostPlatform> platform;

    Subjects()
    {
        QFile token(dir.filePath(QStringLiteral("token")));
        if (token.open(QIODevice::WriteOnly))
            token.write(QByteArray::fromStdString(Token));
        token.close();
        serve.start(QStringLiteral(PLUGIN_HOST_FILE),
                    {QStringLiteral("--db"), seededDatabase(dir, QStringLiteral("served.db")),
                     QStringLiteral("serve"), QStringLiteral("--listen"),
                     QStringLiteral("127.0.0.1:0"), QStringLiteral("--token-file"),
                     token.fileName()});
        while (!serve.canReadLine() && serve.waitForReadyRead(10000)) {
        }
        port = serve.readLine().mid(17).split('/').first().toInt();

        HostOptions options;
        options.pluginFile = QStringLiteral(PLUGIN_FILE);
        options.databaseFile = seededDatabase(dir, QStringLiteral("inprocess.db"));
        options.answerLayout = QStringLiteral("compact");
        platform = std::make_unique<HostPlatform>(options);
        if (const std::optional<Failure> failure = platform->start())
            std::fprintf(stderr, "bench_serve: %s\n", qPrintable(failure->message));
    }
    ~Subjects()
    {
        platform.reset();
        serve.terminate();
        serve.waitForFinished(10000);
    }
};
Subjects *subjects = nullptr;

void BM_InProcess(benchmark::State &state)
{
    HostRequest request;
    request.command = QStringLiteral("GetScheduleRecInfo");
    RequestSenderInfo sender;
    sender.clientId = Requesters::identityOf(state.thread_index() + 1);
    for (auto _ : state) {
        const auto reply =
            sendAndWait(*subjects->platform->plugin(), request, sender, std::chrono::seconds(60));
        if (!std::holds_alternative<QByteArray>(reply)) {
            state.SkipWithError("no reply");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Served(benchmark::State &state)
{
    httplib::Client client("127.0.0.1", subjects->port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    client.set_default_headers({{"Authorization", "Bearer " + Token}});
    for (auto _ : state) {
        const httplib::Result result = client.Post("/api/v1/request", Body, "application/json");
        if (!result || result->status != 200) {
            state.SkipWithError("no reply");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_InProcess)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_Served)->Threads(1)->Threads(8)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    Subjects running;
    subjects = &running;
    RateReporter reporter;
    if (!runReported(argc, argv, reporter))
        return 1;
    for (const int clients : {1, 8}) {
        const double inProcess = reporter.rate("BM_InProcess", clients);
        const double served = reporter.rate("BM_Served", clients);
        if (inProcess > 0 && served > 0)
            std::printf("%d client(s): %.0f requests/s served, %.2f of the same path in "
                        "process (%.0f/s); HTTP adds %.0f us a request\n",
                        clients, served, served / inProcess, inProcess,
                        1e6 / served - 1e6 / inProcess);
    }
    return 0;
}
