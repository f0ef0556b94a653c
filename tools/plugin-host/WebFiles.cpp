/*
 * Maps a URL path to a page file built in under the :/web/ resource prefix and returns its bytes
 * with a content type. webFile joins the path to the prefix, cleans it, refuses any name that no
 * longer starts with the prefix, then reads the resource; contentTypeOf picks the type from a
 * fixed table by the name's lowercased suffix.
 */
#include "WebFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>

namespace {

const char *contentTypeOf(const QString &fileName)
{
    // Keys are lowercase suffixes without the dot; the table is built once, on the first call.
    static const std::map<QString, const char *> types{
        {QStringLiteral("html"), "text/html; charset=utf-8"},
        {QStringLiteral("css"), "text/css; charset=utf-8"},
        {QStringLiteral("js"), "text/javascript; charset=utf-8"},
        {QStringLiteral("mjs"), "text/javascript; charset=utf-8"},
        {QStringLiteral("json"), "application/json"},
        {QStringLiteral("svg"), "image/svg+xml"},
        {QStringLiteral("png"), "image/png"},
        {QStringLiteral("ico"), "image/x-icon"},
    };
    // The suffix is what follows the last dot, so "app.min.JS" gives "js"; a name with no dot
    // gives an empty suffix and falls to the default.
    const auto found = types.find(QFileInfo(fileName).suffix().toLower());
    return found == types.end() ? "application/octet-stream" : found->second;
}

} // namespace

std::optional<WebFile> webFile(const std::string &urlPath)
{
    const QString path = QString::fromStdString(urlPath);
    // "/" becomes ":/web/index.html" and "/docs/" ":/web/docs/index.html"; cleanPath folds ".."
    // away, so "/../x" ends outside :/web/ and is refused below.
    const QString name =
        QDir::cleanPath(QStringLiteral(":/web/") +
                        (path.endsWith(u'/') ? path + QStringLiteral("index.html") : path));
    // ".." would otherwise reach resources that are not the page's.
    if (!name.startsWith(QLatin1String(":/web/")))
        return std::nullopt;
    QFile file(name);
    // isFile turns down a folder, so "/docs" without the slash gives nothing.
    if (!QFileInfo(name).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return WebFile{file.readAll(), contentTypeOf(name)};
}
