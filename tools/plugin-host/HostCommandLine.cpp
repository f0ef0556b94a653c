/*
 * Turns plugin-host's command line into HostOptions, or into a Failure message for standard error.
 * One QCommandLineParser, held by HostParser, reads the options that come before the command word
 * and keeps the word and everything after it as positional arguments. readCommand checks the word
 * and its argument count against the commands() table, readServeOptions parses serve's trailing
 * options with a parser of its own, and readOptions adds the option values, checking the numbers
 * and the --server combinations. The argv bytes of the command's arguments are kept beside the
 * decoded strings.
 */
#include "HostCommandLine.h"

#include "HostRequest.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <limits>
#include <map>

namespace {

// Each command word with the least and most arguments it takes.
struct Arity
{
    // Inclusive bounds on the number of arguments after the command word.
    int least;
    int most;
    // Shown in the usage message when the count falls outside least..most.
    const char *usage;
};

// A function-local static, so the table is built on first use; lookups match the command word
// exactly, case included.
const std::map<QString, Arity> &commands()
{
    static const std::map<QString, Arity> table{
        {QStringLiteral("request"), {1, 2, "request NAME [PAYLOAD]"}},
        {QStringLiteral("session"), {0, 1, "session [FILE]"}},
        {QStringLiteral("seed"), {1, 1, "seed FILE"}},
        {QStringLiteral("dump"), {0, 0, "dump"}},
        {QStringLiteral("raw"), {2, 2, "raw COMMAND BODY"}},
        {QStringLiteral("demo"), {0, 0, "demo"}},
        {QStringLiteral("serve"), {0, 4, "serve [--listen HOST:PORT] [--token-file FILE]"}},
    };
    return table;
}

// Given to the parser as its description, so --help prints it above the option list.
const char *const Description = R"(Loads the recording schedule plug-in and runs requests against a
simulated recording server on this machine.

Commands:
  request NAME [PAYLOAD]  one request; PAYLOAD is JSON text (any JSON value;
                          absent means no payload)
  session [FILE]          JSON Lines from FILE or standard input, one request
                          per line: {"command": NAME, "payload": VALUE,
                          "client": N} ("payload" and "client" optional)
  seed FILE               replace the server's time cards with those of a
                          GetRecTmcardRes XML file
  dump                    print the server's time cards as the GetRecTmcardRes
                          answer to a read of all
  raw COMMAND BODY        send one XML message to the server through the
                          tunnel, bypassing the plug-in; prints
                          {"ok": B, "code": C, "content": XML}
  demo                    a short, explained session against a fresh,
                          temporary server (--db does not apply)
  serve [--listen HOST:PORT] [--token-file FILE]
                          serve the plug-in over HTTP and a web page (default
                          127.0.0.1:7381, port 0 picks a free one); the first
                          line printed is the page's URL with its token

Each reply is one JSON line on standard output:
  {"command": NAME, "flag": B, "code": "0"|"-1", "text": T, "data": D}
Exit status: 0 when every request got exactly one reply, whatever its code;
3 when a request got no reply in time or more than one, or output could not
be written; 2 for usage errors, unreadable files, JSON that does not parse, a
plug-in that does not load and a dump the server refuses.
Options go before the command.

Faults (--faults) are comma-separated, e.g. "latency=50ms,refuse=0.1,fail@3";
the local tunnel's README lists them all.)";

// toLongLong fails on empty text, non-digits and values beyond qint64, and the bounds are
// inclusive: "0" with least 1 gives the mistake message, "1" gives 1.
HostResult<qint64> wholeNumber(const QString &text, qint64 least, qint64 most, const char *mistake)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < least || value > most)
        return Failure{QString::fromUtf8(mistake)};
    return value;
}

// The options plugin-host takes, known to one parser.
struct HostParser
{
    HostParser();

    // Declared before the options because members are initialised in declaration order and help
    // and version are made by calling addHelpOption and addVersionOption on this parser.
    QCommandLineParser parser;
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // Options with no default: parser.value gives an empty string when they are not given, and
    // isSet tells the two cases apart.
    const QCommandLineOption plugin{
        QStringLiteral("plugin"),
        QStringLiteral("Plug-in library (default: the one beside the program)."),
        QStringLiteral("FILE")};
    const QCommandLineOption db{QStringLiteral("db"),
                                QStringLiteral("The server's database (default: a file in the "
                                               "user's data location, created on first use)."),
                                QStringLiteral("FILE")};
    const QCommandLineOption server{
        QStringLiteral("server"),
        QStringLiteral("A running recording-server to use instead of the embedded one, e.g. "
                       "http://127.0.0.1:7380/ (--db, --answer-layout, seed and demo are "
                       "then the server's own)."),
        QStringLiteral("URL")};
    const QCommandLineOption exchanges{QStringLiteral("exchanges"),
                                       QStringLiteral("Append every tunnel exchange as one JSON "
                                                      "line (command, identity, timeout, body, "
                                                      "ok, code, content)."),
                                       QStringLiteral("FILE")};
    // Defaults to "compact", so value() is never empty; isSet is still false when it is not given,
    // which is what serverMistake checks.
    const QCommandLineOption layout{
        QStringLiteral("answer-layout"),
        QStringLiteral("compact | indented | crlf (the server's answer layout)."),
        QStringLiteral("L"), QStringLiteral("compact")};
    const QCommandLineOption faults{QStringLiteral("faults"),
                                    QStringLiteral("The tunnel's fault injection (see above)."),
                                    QStringLiteral("FAULTS")};
    const QCommandLineOption seedFaults{
        QStringLiteral("seed-faults"),
        QStringLiteral("Seed of the fault injection's random choices."), QStringLiteral("N"),
        QStringLiteral("1")};
    const QCommandLineOption replyTimeout{
        QStringLiteral("reply-timeout"),
        QStringLiteral("How long to wait for each reply, in milliseconds."), QStringLiteral("MS"),
        QStringLiteral("60000")};
    const QCommandLineOption client{QStringLiteral("client"),
                                    QStringLiteral("Default requester client identity."),
                                    QStringLiteral("N"), QStringLiteral("1")};
    // No default: traceLevel in HostOptions stays unset unless this is given.
    const QCommandLineOption traceLevel{
        QStringLiteral("trace-level"),
        QStringLiteral("Write the plug-in's trace records up to level N to standard error."),
        QStringLiteral("N")};
};

HostParser::HostParser()
{
    parser.setApplicationDescription(QString::fromUtf8(Description));
    // Everything after the command word is its arguments: a payload such as
    // -1 is JSON, not an option.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    parser.addOptions({plugin, db, server, exchanges, layout, faults, seedFaults, replyTimeout,
                       client, traceLevel});
    parser.addPositionalArgument(
        QStringLiteral("command"),
        QStringLiteral("request, session, seed, dump, raw, demo or serve."),
        QStringLiteral("<command> [args]"));
}

// The command word and its arguments, checked against the table of commands.
HostResult<HostOptions> readCommand(const QStringList &positional)
{
    // Reached when only options were given.
    if (positional.isEmpty())
        return Failure{QStringLiteral("no command given; see --help")};
    HostOptions options;
    options.command = positional.first();
    options.arguments = positional.mid(1);
    const auto found = commands().find(options.command);
    if (found == commands().end())
        return Failure{QStringLiteral("unknown command \"%1\"; see --help").arg(options.command)};
    // serve's arguments are its own options, so only they may begin with "--".
    const bool ownOptions = options.command == QLatin1String("serve");
    for (const QString &argument : options.arguments) {
        // Only words that begin with "--" and are longer than that count as misplaced options: a
        // lone "--" or "-1" passes, so "request NAME -1" sends the payload -1.
        if (!ownOptions && argument.startsWith(QLatin1String("--")) && argument.size() > 2)
            return Failure{QStringLiteral("options go before the command: %1").arg(argument)};
    }
    const Arity arity = found->second;
    // E.g. "raw X" gives one argument against raw's 2..2 and fails with "usage: plugin-host
    // [options] raw COMMAND BODY".
    if (options.arguments.size() < arity.least || options.arguments.size() > arity.most)
        return Failure{QStringLiteral("usage: plugin-host [options] %1").arg(arity.usage)};
    return options;
}

// serve's own options, which follow the command word.
HostResult<HostOptions> readServeOptions(HostOptions options)
{
    // A separate parser that knows only --listen and --token-file, so the global options are
    // unknown here.
    QCommandLineParser parser;
    const QCommandLineOption listen{QStringLiteral("listen"), QString(),
                                    QStringLiteral("HOST:PORT")};
    const QCommandLineOption tokenFile{QStringLiteral("token-file"), QString(),
                                       QStringLiteral("FILE")};
    parser.addOptions({listen, tokenFile});
    // Built from the table so the message matches the help text.
    const Failure usage{QStringLiteral("usage: plugin-host [options] %1")
                            .arg(commands().at(QStringLiteral("serve")).usage)};
    // parse treats its first element as the program name, hence the "serve" put in front of the
    // arguments.
    if (!parser.parse(QStringList{QStringLiteral("serve")} + options.arguments))
        return Failure{QStringLiteral("%1; %2").arg(parser.errorText(), usage.message)};
    // A bare word after serve, such as "serve x", is neither option nor value.
    if (!parser.positionalArguments().isEmpty())
        return usage;
    // When --listen is absent the default already in HostOptions stays.
    if (parser.isSet(listen))
        options.listen = parser.value(listen);
    // "--token-file=" names no file; when the option is absent the value is empty, meaning no
    // token file.
    if (parser.isSet(tokenFile) && parser.value(tokenFile).isEmpty())
        return Failure{QStringLiteral("--token-file takes a file name")};
    options.tokenFile = parser.value(tokenFile);
    return options;
}

// Why --server cannot be taken with the rest of the command line: what
// belongs to the embedded server is the running server's own.
std::optional<QString> serverMistake(const QCommandLineParser &parser, const HostParser &host,
                                     const HostOptions &options)
{
    const QUrl url(parser.value(host.server), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty())
        return QStringLiteral("--server takes an http URL such as http://127.0.0.1:7380/, not "
                              "\"%1\"")
            .arg(parser.value(host.server));
    // Only options given explicitly are refused; --answer-layout's default does not count.
    if (parser.isSet(host.db))
        return QStringLiteral("--db does not apply with --server: the database is the server's");
    if (parser.isSet(host.layout))
        return QStringLiteral(
            "--answer-layout does not apply with --server: give it to recording-server");
    if (options.command == QLatin1String("seed"))
        return QStringLiteral("seed does not apply with --server: start recording-server with "
                              "--seed FILE");
    if (options.command == QLatin1String("demo"))
        return QStringLiteral("demo does not apply with --server: it runs a server of its own");
    return std::nullopt;
}

// The plug-in beside the program, as built; else where an installed
// plugin-host has it, relative to itself, so that an unpacked package works
// wherever it lies.
QString defaultPlugin()
{
    // Both candidates are resolved against the program's own directory, not the working directory.
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString beside = programDir.filePath(QStringLiteral(PLUGIN_HOST_DEFAULT_PLUGIN));
    // The macros are string literals joined at compile time into one relative path, which
    // cleanPath normalises.
    const QString installed = QDir::cleanPath(programDir.filePath(
        QStringLiteral(PLUGIN_HOST_INSTALLED_PLUGIN_DIR "/" PLUGIN_HOST_DEFAULT_PLUGIN)));
    // The installed path is used only when nothing lies beside the program and the installed file
    // exists; when neither exists the beside path is returned, so the later load failure names it.
    return QFileInfo::exists(beside) || !QFileInfo::exists(installed) ? beside : installed;
}

// The options' values, added to the command's.
HostResult<HostOptions> readOptions(const HostParser &host, HostOptions options)
{
    const QCommandLineParser &parser = host.parser;
    options.pluginFile = parser.isSet(host.plugin) ? parser.value(host.plugin) : defaultPlugin();
    // Empty when not given; answerLayout is "compact" then.
    options.databaseFile = parser.value(host.db);
    options.exchangesFile = parser.value(host.exchanges);
    options.answerLayout = parser.value(host.layout);
    options.faults = parser.value(host.faults);
    // The --server checks come before the number checks, so a --server mistake is reported first.
    if (parser.isSet(host.server)) {
        if (std::optional<QString> mistake = serverMistake(parser, host, options))
            return Failure{*mistake};
        options.serverUrl = parser.value(host.server);
    }

    // An empty optional means the text is not taken as a client number.
    const std::optional<qint64> clientId = clientNumber(parser.value(host.client));
    const bool traced = parser.isSet(host.traceLevel);
    // All four numbers are parsed before any is checked; the loop below then reports them in a
    // fixed order.
    const HostResult<qint64> seed =
        wholeNumber(parser.value(host.seedFaults), 0, std::numeric_limits<qint64>::max(),
                    "--seed-faults takes a whole number of 0 or more");
    // The top bound is qint32's maximum so that the int cast below keeps the value.
    const HostResult<qint64> timeout =
        wholeNumber(parser.value(host.replyTimeout), 1, std::numeric_limits<qint32>::max(),
                    "--reply-timeout takes a whole number of milliseconds, 1 or more");
    const HostResult<qint64> client =
        clientId ? HostResult<qint64>(*clientId)
                 : Failure{QStringLiteral("--client takes a whole number from 0 to 2^53")};
    // When --trace-level is absent, 0 stands in only to pass the check and is never stored.
    const HostResult<qint64> level = traced
                                         ? wholeNumber(parser.value(host.traceLevel), 0, 255,
                                                       "--trace-level takes a level from 0 to 255")
                                         : HostResult<qint64>(0);
    // In this order: the first mistake is the one reported.
    for (const HostResult<qint64> *number : {&seed, &timeout, &client, &level}) {
        if (!*number)
            return Failure{number->error()};
    }
    // The seed was checked to be 0 or more, so the unsigned value equals it.
    options.faultSeed = static_cast<quint64>(*seed);
    options.replyTimeoutMs = static_cast<int>(*timeout);
    options.client = *client;
    // Left unset when --trace-level is absent, so tracing stays off.
    if (traced)
        options.traceLevel = static_cast<int>(*level);
    return options;
}

} // namespace

// Help and version are handled before the command is checked, so "--help" alone works without a
// command word.
HostResult<HostOptions> parseHostCommandLine(const QCoreApplication &app,
                                             const QByteArrayList &rawArguments)
{
    HostParser host;
    // Unknown options and options missing their values fail here with Qt's own message.
    if (!host.parser.parse(app.arguments()))
        return Failure{host.parser.errorText()};
    // showHelp and showVersion end the process and do not return.
    if (host.parser.isSet(host.help))
        host.parser.showHelp(0);
    if (host.parser.isSet(host.version))
        host.parser.showVersion();
    HostResult<HostOptions> command = readCommand(host.parser.positionalArguments());
    if (!command)
        return command;
    // Everything from the command word on is positional: the arguments are
    // the last ones given.
    command->rawArguments = rawArguments.mid(rawArguments.size() - command->arguments.size());
    // serve's options are read before the global ones, so a serve mistake is reported ahead of a
    // bad --client.
    if (command->command == QLatin1String("serve")) {
        command = readServeOptions(std::move(*command));
        if (!command)
            return command;
    }
    // The command's fields are moved in and the global options are added on top.
    return readOptions(host, std::move(*command));
}
