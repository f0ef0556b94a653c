// recording-server: the simulated recording server served over HTTP/1.1.

#include "DefaultDatabase.h"
#include "HttpFront.h"
#include "RecordingServer.h"
#include "ServerOptions.h"
#include "StopSignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

// Usage errors and a database, seed file or address that cannot be used.
constexpr int kExitUsage = 2;

int fail(const QString &message)
{
    std::fprintf(stderr, "recording-server: %s\n", qPrintable(message));
    return kExitUsage;
}

// Opens the database as every worker will, and seeds it; why not, or nothing.
std::optional<QString> prepareDatabase(const ServerOptions &options)
{
    RecordingServer server(options.databaseFile, options.layout);
    if (const Refusal refusal = server.open(); refusal.refused())
        return refusal.reason;
    if (options.seedFile.isEmpty())
        return std::nullopt;
    QFile file(options.seedFile);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: %2").arg(options.seedFile, file.errorString());
    if (const Refusal refusal = server.seed(QString::fromUtf8(file.readAll())); refusal.refused())
        return QStringLiteral("%1: %2").arg(options.seedFile, refusal.text());
    return std::nullopt;
}

int run(int argc, char *argv[])
{
    // First: every thread started from here on leaves the signals to it.
    StopSignals stopSignals;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("recording-server"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RECORDING_SERVER_VERSION));

    const std::variant<ServerOptions, UsageError> parsed =
        parseServerOptions(QCoreApplication::arguments());
    if (const auto *error = std::get_if<UsageError>(&parsed))
        return fail(error->message);
    const ServerOptions &options = std::get<ServerOptions>(parsed);
    if (options.databaseFile == defaultDatabaseFile())
        QDir().mkpath(QFileInfo(options.databaseFile).absolutePath());
    if (const std::optional<QString> failure = prepareDatabase(options))
        return fail(*failure);

    HttpFront front(options);
    const std::optional<QString> url = front.bind();
    if (!url)
        return fail(QStringLiteral("cannot listen on %1:%2").arg(options.host).arg(options.port));
    std::printf("%s\n", qPrintable(*url));
    std::fflush(stdout);

    stopSignals.start([&front] { front.stop(); });
    front.serve();
    // The waiting thread may still be inside front.stop().
    stopSignals.finish();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    try {
        return run(argc, argv);
    } catch (const std::exception &error) {
        // Threads that cannot be started, memory that cannot be had.
        std::fprintf(stderr, "recording-server: %s\n", error.what());
        return 1;
    }
}
