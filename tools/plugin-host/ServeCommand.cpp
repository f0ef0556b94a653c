/*
 * Runs the serve command. It checks the listen address and the token, starts the platform, binds
 * the HTTP front end, prints the URL with its token, and serves until a stop signal arrives.
 * Option and start errors return ExitUsage. Once the platform has started, both exits go through
 * stopPlatform, which reports a failed exchange log.
 */
#include "HostCommands.h"

#include "HostCommandLine.h"
#include "HostExit.h"
#include "HostOutput.h"
#include "HostPlatform.h"
#include "ListenAddress.h"
#include "ServeFront.h"
#include "ServeToken.h"
#include "StopSignals.h"

int runServe(const HostOptions &options)
{
    // First: every thread started from here on (the tunnel's, the HTTP
    // workers) leaves SIGTERM and SIGINT to it.
    StopSignals stopSignals;
    const std::optional<ListenAddress> address = parseListenAddress(options.listen);
    if (!address) {
        printError(
            QStringLiteral("--listen takes HOST:PORT with a port from 0 to 65535, not \"%1\"")
                .arg(options.listen));
        return ExitUsage;
    }
    const HostResult<QByteArray> token = serveToken(options.tokenFile);
    if (!token) {
        printError(token.error());
        return ExitUsage;
    }
    HostPlatform platform(options);
    if (const std::optional<Failure> failure = platform.start()) {
        printError(failure->message);
        return ExitUsage;
    }
    int status = ExitOk;
    {
        ServeFront front(platform, *token);
        const std::optional<QString> url = front.bind(*address);
        if (!url) {
            printError(QStringLiteral("cannot listen on %1").arg(options.listen));
            return stopPlatform(platform, ExitUsage);
        }
        printText(QStringLiteral("%1#token=%2").arg(*url, QString::fromLatin1(*token)));
        // If the URL line could not be written, serving is skipped and the run ends with
        // ExitReplies.
        if (standardOutputFailure())
            status = ExitReplies;
        else {
            // The stop handler only calls front.stop(), which makes serve() return on this thread.
            stopSignals.start([&front] { front.stop(); });
            front.serve();
            // The waiting thread may still be inside front.stop().
            stopSignals.finish();
        }
    }
    return stopPlatform(platform, status);
}
