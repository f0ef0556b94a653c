#include "ServeToken.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <array>

namespace {

constexpr int TokenBytes = 32;

// The first line of a file, trimmed; the reason when it cannot be read.
HostResult<QByteArray> firstLine(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{QStringLiteral("%1: %2").arg(fileName, file.errorString())};
    return file.readLine().trimmed();
}

QByteArray newToken()
{
    std::array<quint32, TokenBytes / sizeof(quint32)> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char *>(words.data()), TokenBytes).toHex();
}

// The token kept for this user, made on the first start.
HostResult<QByteArray> keptToken()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const QString fileName = QDir(folder).filePath(QStringLiteral("token"));
    if (QFileInfo::exists(fileName)) {
        HostResult<QByteArray> token = firstLine(fileName);
        if (!token || !token->isEmpty())
            return token;
        QFile::remove(fileName); // emptied by hand: made anew
    }
    if (!QDir().mkpath(folder))
        return Failure{QStringLiteral("%1: cannot create the folder").arg(folder)};
    // Created readable by the owner alone before a byte is in it, and only
    // if absent, so that of two first starts at once both use one token.
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return file.exists() ? firstLine(fileName)
                             : Failure{QStringLiteral("%1: %2").arg(fileName, file.errorString())};
    const QByteArray token = newToken();
    if (file.write(token + '\n') != token.size() + 1 || !file.flush())
        return Failure{QStringLiteral("%1: %2").arg(fileName, file.errorString())};
    return token;
}

} // namespace

HostResult<QByteArray> serveToken(const QString &tokenFile)
{
    if (tokenFile.isEmpty())
        return keptToken();
    HostResult<QByteArray> token = firstLine(tokenFile);
    if (token && token->isEmpty())
        return Failure{QStringLiteral("%1: the token file's first line is empty").arg(tokenFile)};
    return token;
}

bool bearerMatches(const QByteArray &authorization, const QByteArray &token)
{
    const QByteArray expected = "Bearer " + token;
    // Every byte of the expected value is compared, whatever the length given.
    unsigned difference = authorization.size() == expected.size() ? 0U : 1U;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const char given = i < authorization.size() ? authorization.at(i) : '\0';
        difference |= static_cast<unsigned char>(given ^ expected.at(i));
    }
    return difference == 0;
}
