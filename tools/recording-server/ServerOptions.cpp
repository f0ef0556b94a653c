/*
 * Turns the recording server's command line into ServerOptions or a UsageError text. The options
 * are declared on a QCommandLineParser, then checked in a fixed order: parse errors, --help and
 * --version, stray positional arguments, then each value (database, listen address, answer layout,
 * seed file, body limit), returning at the first bad one. Defaults come from the options' default
 * values, except the database, whose default is computed by defaultDatabaseFile().
 */
#include "ServerOptions.h"

#include "DefaultDatabase.h"
#include "ListenAddress.h"

#include <QCommandLineParser>

#include <limits>

namespace {

// The text --help prints above the option list; a raw string keeps its line layout as written.
const char *const Description = R"(Serves the simulated recording server over HTTP/1.1.

  POST /exchange/<Command>  the XML message as the body; answers 200 with the
                            server's response code in X-Response-Code and the
                            answer XML as the body
  GET /health               {"status":"ok","timecards":N}

The first line on standard output is the base URL it listens on.
SIGTERM or SIGINT: stops accepting, finishes the exchanges in flight, exits 0.
Exit status 2: a usage error, or a database, seed file or address that cannot
be used.)";

} // namespace

std::variant<ServerOptions, UsageError> parseServerOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(Description));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // No default value is given here, so an absent --db yields nothing and the default is filled
    // in below.
    const QCommandLineOption db{
        QStringLiteral("db"),
        QStringLiteral("The database (default: plugin-host's, %1).").arg(defaultDatabaseFile()),
        QStringLiteral("FILE")};
    const QCommandLineOption listen{QStringLiteral("listen"),
                                    QStringLiteral("Address to listen on; port 0 picks a free "
                                                   "port (default 127.0.0.1:7380)."),
                                    QStringLiteral("HOST:PORT"), QStringLiteral("127.0.0.1:7380")};
    const QCommandLineOption layout{
        QStringLiteral("answer-layout"),
        QStringLiteral("compact | indented | crlf (the server's answer layout)."),
        QStringLiteral("L"), QStringLiteral("compact")};
    const QCommandLineOption seed{
        QStringLiteral("seed"),
        QStringLiteral("Replace the time cards with those of a GetRecTmcardRes XML file first."),
        QStringLiteral("FILE")};
    const QCommandLineOption maxBody{
        QStringLiteral("max-body"),
        QStringLiteral("Largest request body taken, in bytes (default 16777216); a larger one "
                       "is answered 413."),
        QStringLiteral("BYTES"), QStringLiteral("16777216")};
    parser.addOptions({db, listen, layout, seed, maxBody});

    // parse, unlike process, does not exit on an unknown option or a missing value, so the
    // parser's message comes back as a UsageError.
    if (!parser.parse(arguments))
        return UsageError{parser.errorText()};
    // showHelp and showVersion print and exit the process; neither returns.
    if (parser.isSet(help))
        parser.showHelp(0);
    if (parser.isSet(version))
        parser.showVersion();
    // "recording-server extra" is refused with: unexpected argument "extra"; see --help.
    if (!parser.positionalArguments().isEmpty())
        return UsageError{QStringLiteral("unexpected argument \"%1\"; see --help")
                              .arg(parser.positionalArguments().first())};

    ServerOptions options;
    options.databaseFile = parser.isSet(db) ? parser.value(db) : defaultDatabaseFile();
    // "--db=" gives an empty value, which names no file.
    if (options.databaseFile.isEmpty())
        return UsageError{QStringLiteral("--db takes a file name")};
    const std::optional<ListenAddress> address = parseListenAddress(parser.value(listen));
    if (!address)
        return UsageError{QStringLiteral("--listen takes HOST:PORT with a port from 0 to 65535, "
                                         "not \"%1\"")
                              .arg(parser.value(listen))};
    options.host = address->host;
    options.port = address->port;
    const std::optional<AnswerLayout> answerLayout = parseAnswerLayout(parser.value(layout));
    if (!answerLayout)
        return UsageError{QStringLiteral("--answer-layout takes compact, indented or crlf, not "
                                         "\"%1\"")
                              .arg(parser.value(layout))};
    options.layout = *answerLayout;
    // An unset --seed has no default and gives an empty name, meaning no seeding; only a given but
    // empty name is refused.
    options.seedFile = parser.value(seed);
    if (parser.isSet(seed) && options.seedFile.isEmpty())
        return UsageError{QStringLiteral("--seed takes a file name")};
    bool ok = false;
    // toLongLong fails on anything not a whole number, such as "16M", and on values beyond qint64;
    // 0 and negatives fail the bound, so "--max-body 1024" gives 1024 and "0" is refused.
    const qint64 bytes = parser.value(maxBody).toLongLong(&ok);
    if (!ok || bytes < 1)
        return UsageError{QStringLiteral("--max-body takes a whole number of bytes, 1 or more")};
    // bytes is at least 1 here, so the cast never sees a negative.
    options.maxBody = static_cast<std::size_t>(bytes);
    return options;
}
