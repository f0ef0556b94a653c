/*
 * Builds the default database path under the user's generic data location; no folder is created
 * here.
 */
#include "DefaultDatabase.h"

#include <QDir>
#include <QStandardPaths>

QString defaultDatabaseFile()
{
    const QDir folder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                      QLatin1String("/plugin-host"));
    return folder.filePath(QStringLiteral("recording-server.sqlite"));
}
