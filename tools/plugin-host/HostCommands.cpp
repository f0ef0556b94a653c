/*
 * Runs the plugin-host commands once the command line has been read. runHostCommand dispatches on
 * the command word. request and session build HostRequests and run them through a RequestRunner on
 * a started HostPlatform. seed works on the server's database directly on this thread, and so does
 * dump unless --server is given, when it goes through a NetworkTunnel. raw sends one XML message
 * through the platform's tunnel and collects the answer in a RawAnswer. Results are written with
 * printLine and problems with printError; the commands shown return ExitUsage for input and setup
 * problems and ExitReplies when an answer is missing or repeated.
 */
#include "HostCommands.h"

#include "HostCommandLine.h"
#include "HostExit.h"
#include "HostOutput.h"
#include "HostPlatform.h"
#include "HostRequest.h"
#include "JsonValues.h"
#include "NetworkTunnel.h"
#include "RecordingScheduleSettingConstants.h"
#include "RecordingServer.h"
#include "RequestRunner.h"
#include "Requesters.h"

#include <QFile>
#include <QXmlStreamReader>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Reads a whole file, or standard input for "-".
HostResult<QByteArray> readInput(const QString &fileName)
{
    QFile file;
    // The comma expression names the file and then opens it, so both branches give one bool.
    const bool opened = fileName == QLatin1String("-")
                            ? file.open(stdin, QIODevice::ReadOnly)
                            : (file.setFileName(fileName), file.open(QIODevice::ReadOnly));
    if (!opened)
        return Failure{QStringLiteral("%1: %2").arg(fileName, file.errorString())};
    return file.readAll();
}

// The runner's status goes through stopPlatform, so a failure while stopping can still change the
// exit status.
int runRequests(const HostOptions &options, const std::vector<HostRequest> &requests)
{
    HostPlatform platform(options);
    if (const std::optional<Failure> failure = platform.start()) {
        printError(failure->message);
        return ExitUsage;
    }
    RequestRunner runner(platform);
    runner.run(requests);
    return stopPlatform(platform, runner.finish());
}

// The reason an <Error> answer gives, or the whole answer when it has none.
QString refusalReason(const QString &content)
{
    // Takes the text of the first Reason element at any depth; content that is not XML, or has no
    // Reason, falls through to the trimmed whole.
    QXmlStreamReader xml(content);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            xml.name() == QLatin1String("Reason"))
            return xml.readElementText();
    }
    return content.trimmed();
}

// Opens the server's database on this thread, for the commands that work on
// it without the plug-in.
HostResult<std::shared_ptr<RecordingServer>> openServer(const HostOptions &options)
{
    // The layout is checked before the database is touched.
    const HostResult<AnswerLayout> layout = answerLayout(options);
    if (!layout)
        return Failure{layout.error()};
    auto server = std::make_shared<RecordingServer>(databasePath(options), *layout);
    // The refusal is scoped to this if statement; only its reason goes into the message.
    if (const Refusal refusal = server->open(); refusal.refused())
        return Failure{
            QStringLiteral("the server's database does not open: %1").arg(refusal.reason)};
    return server;
}

// The one answer of a raw exchange, which the tunnel delivers on its thread.
class RawAnswer
{
public:
    // Every call counts, but only the first answer's values are kept; runRaw uses the count to
    // spot a second answer.
    TunnelResponseHandler handler()
    {
        return [this](bool ok, const QString &, const QString &, const QString &code,
                      const QString &content, bool) {
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                if (m_count++ == 0) {
                    m_ok = ok;
                    m_code = code;
                    m_content = content;
                }
            }
            // Notified after the lock is released, so a woken waiter need not block on the mutex
            // again.
            m_answered.notify_all();
        };
    }

    // True once at least one answer has arrived, including one that came before wait was called;
    // the predicate also covers spurious wake-ups.
    bool wait(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_answered.wait_for(lock, timeout, [this] { return m_count > 0; });
    }

    // The JSON line is built by hand with each value compact-encoded; before any answer it would
    // show false and empty strings.
    QByteArray line() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        using JsonValues::compact;
        return "{\"ok\": " + compact(m_ok) + ", \"code\": " + compact(m_code) +
               ", \"content\": " + compact(m_content) + '}';
    }

    int count() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }

    // The server's answer, when the exchange succeeded.
    std::optional<ServerAnswer> serverAnswer() const
    {
        // Only the tunnel's ok flag is tested, so an answer whose code is a refusal is still
        // returned here.
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_ok ? std::optional<ServerAnswer>(ServerAnswer{m_code, m_content}) : std::nullopt;
    }

private:
    // mutable so that the const readers can lock it.
    mutable std::mutex m_mutex;
    std::condition_variable m_answered;
    int m_count = 0;
    bool m_ok = false;
    QString m_code;
    QString m_content;
};

// How much longer than its own time-out the host waits for the tunnel to
// answer a raw exchange before it counts the answer as missing.
constexpr std::chrono::milliseconds RawAnswerGrace{5000};

// The server's answer to a read of every time card: on this thread's own
// connection to the database, or through the network tunnel to --server (not
// logged among the exchanges: a dump never was).
HostResult<ServerAnswer> readAllTimeCards(const HostOptions &options)
{
    const QString command = QStringLiteral("GetRecTmcard");
    const QString body = QStringLiteral("<GetRecTmcard><TmcardAll>true</TmcardAll></GetRecTmcard>");
    // No --server: the embedded database is opened on this thread.
    if (options.serverUrl.isEmpty()) {
        const HostResult<std::shared_ptr<RecordingServer>> server = openServer(options);
        if (!server)
            return Failure{server.error()};
        return (*server)->handle(command, body);
    }
    RawAnswer answer; // outlives the tunnel, which may answer as it stops
    NetworkTunnel tunnel{QUrl(options.serverUrl)};
    TunnelRequest request;
    request.timeoutMs = options.replyTimeoutMs;
    request.body = body;
    request.onResponse = answer.handler();
    // The wait happens only when the tunnel took the request, for the reply time-out plus the
    // grace, e.g. 60000 + 5000 = 65000 ms by default.
    const bool answered =
        tunnel.SendRequest(PluginRecordingScheduleSettingCommon::PluginId, tunnel.GetClientID(), 1,
                           command, request) &&
        answer.wait(std::chrono::milliseconds(options.replyTimeoutMs) + RawAnswerGrace);
    // No answer and an answer with ok false both end in the failure below.
    if (const std::optional<ServerAnswer> read = answered ? answer.serverAnswer() : std::nullopt)
        return *read;
    return Failure{
        QStringLiteral("the server at %1 did not answer the dump's read").arg(options.serverUrl)};
}

} // namespace

// A failure to stop turns ExitOk into ExitReplies but keeps any other status the command already
// had.
int stopPlatform(HostPlatform &platform, int status)
{
    const std::optional<Failure> failure = platform.stop();
    if (!failure)
        return status;
    printError(failure->message);
    return status == ExitOk ? ExitReplies : status;
}

// Any word not matched above runs the demo; readCommand has admitted only the table's words, so
// that word is demo.
int runHostCommand(const HostOptions &options)
{
    const QString &command = options.command;
    if (command == QLatin1String("request"))
        return runRequest(options);
    if (command == QLatin1String("session"))
        return runSession(options);
    if (command == QLatin1String("seed"))
        return runSeed(options);
    if (command == QLatin1String("dump"))
        return runDump(options);
    if (command == QLatin1String("raw"))
        return runRaw(options);
    if (command == QLatin1String("serve"))
        return runServe(options);
    return runDemo(options);
}

// request takes one or two arguments, so at(0) exists.
int runRequest(const HostOptions &options)
{
    HostRequest request;
    request.command = options.arguments.at(0);
    if (options.arguments.size() > 1) {
        // rawArguments holds the same trailing arguments as arguments, so index 1 is the payload
        // in both.
        const HostResult<QJsonValue> payload = JsonValues::parse(options.rawArguments.at(1));
        if (!payload) {
            printError(QStringLiteral("PAYLOAD is not JSON: %1").arg(payload.error()));
            return ExitUsage;
        }
        // With no PAYLOAD argument, request.payload keeps its default.
        request.payload = payload->toVariant();
    }
    return runRequests(options, {request});
}

int runSession(const HostOptions &options)
{
    // session's FILE is optional; without it the session is read from standard input.
    const QString fileName =
        options.arguments.isEmpty() ? QStringLiteral("-") : options.arguments.first();
    const HostResult<QByteArray> text = readInput(fileName);
    if (!text) {
        printError(text.error());
        return ExitUsage;
    }
    const HostResult<std::vector<HostRequest>> requests = readSession(*text);
    if (!requests) {
        // Names "standard input" rather than "-" in the message.
        printError(QStringLiteral("%1: %2").arg(
            fileName == QLatin1String("-") ? QStringLiteral("standard input") : fileName,
            requests.error()));
        return ExitUsage;
    }
    return runRequests(options, *requests);
}

int runSeed(const HostOptions &options)
{
    const HostResult<QByteArray> xml = readInput(options.arguments.first());
    if (!xml) {
        printError(xml.error());
        return ExitUsage;
    }
    const HostResult<std::shared_ptr<RecordingServer>> server = openServer(options);
    if (!server) {
        printError(server.error());
        return ExitUsage;
    }
    // QString::fromUtf8 turns bytes that are not UTF-8 into U+FFFD before the server sees the
    // text.
    if (const Refusal refusal = (*server)->seed(QString::fromUtf8(*xml)); refusal.refused()) {
        printError(QStringLiteral("%1: %2").arg(options.arguments.first(), refusal.text()));
        return ExitUsage;
    }
    return ExitOk;
}

int runDump(const HostOptions &options)
{
    const HostResult<ServerAnswer> read = readAllTimeCards(options);
    if (!read) {
        printError(read.error());
        return ExitUsage;
    }
    const ServerAnswer &answer = *read;
    // A refusal printed as the dump would pass for a server without time cards.
    if (answer.code != QLatin1String("0")) {
        printError(QStringLiteral("the server refused the dump: code %1: %2")
                       .arg(answer.code, refusalReason(answer.content)));
        return ExitUsage;
    }
    QByteArray text = answer.content.toUtf8();
    // Only one trailing newline is removed; other trailing white space is printed as it is.
    if (text.endsWith('\n'))
        text.chop(1);
    printLine(text);
    return ExitOk;
}

int runRaw(const HostOptions &options)
{
    // Outlives the platform, whose tunnel answers a late exchange as it stops.
    RawAnswer answer;
    // Only the tunnel is started: raw goes round the plug-in.
    HostPlatform platform(options);
    if (const std::optional<Failure> failure = platform.startTunnel()) {
        printError(failure->message);
        return ExitUsage;
    }
    TunnelRequest request;
    request.timeoutMs = options.replyTimeoutMs;
    request.body = options.arguments.at(1);
    request.onResponse = answer.handler();
    // COMMAND and BODY are arguments 0 and 1, since raw takes exactly two; the identity comes from
    // --client.
    const bool taken = platform.tunnel().SendRequest(PluginRecordingScheduleSettingCommon::PluginId,
                                                     Requesters::identityOf(options.client), 1,
                                                     options.arguments.at(0), request);
    if (!taken) {
        printError(QStringLiteral("the tunnel did not take the request"));
        return ExitReplies;
    }
    if (!answer.wait(std::chrono::milliseconds(options.replyTimeoutMs) + RawAnswerGrace)) {
        printError(QStringLiteral("no answer within %1 ms").arg(options.replyTimeoutMs));
        return ExitReplies;
    }
    // The first answer is printed before the check for a second, so output has it even when the
    // status is ExitReplies.
    printLine(answer.line());
    // Gives a late duplicate answer up to the grace period to arrive and be counted.
    platform.tunnel().waitIdle(RawAnswerGrace);
    if (answer.count() > 1) {
        printError(QStringLiteral("%1 answers to one request").arg(answer.count()));
        return ExitReplies;
    }
    // Reached only with exactly one answer; stopping can still turn ExitOk into ExitReplies.
    return stopPlatform(platform, ExitOk);
}
