#pragma once

#include "AnswerLayout.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <variant>

// What recording-server was asked to serve, and how.
struct ServerOptions
{
    QString databaseFile;
    // As given, brackets of an IPv6 address removed.
    QString host = QStringLiteral("127.0.0.1");
    // 0: a free port, chosen when the server binds.
    int port = 7380;
    AnswerLayout layout = AnswerLayout::Compact;
    QString seedFile;
    std::size_t maxBody = std::size_t(16) << 20;
};

// A mistake on the command line, worded for standard error.
struct UsageError
{
    QString message;
};

// Reads the command line of the running application. --help and --version
// print and end the process with status 0.
std::variant<ServerOptions, UsageError> parseServerOptions(const QStringList &arguments);
