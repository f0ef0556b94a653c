#pragma once

#include <QByteArray>

#include <optional>
#include <string>

// The web page's files, built into plugin-host as Qt resources under :/web/.
struct WebFile
{
    QByteArray content;
    // By the file's extension; application/octet-stream for one not known.
    const char *contentType;
};

// The file that a URL path names ("/" is index.html), or nothing when there
// is none; a path that climbs out of the page's folder names none.
std::optional<WebFile> webFile(const std::string &urlPath);
