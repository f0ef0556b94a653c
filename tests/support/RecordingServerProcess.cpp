/*
 * Starts the recording server on a loopback port the system picks and reads back the URL it prints
 * first, deriving the port from it. Destruction kills the server and waits for it to end.
 */
#include "RecordingServerProcess.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

RecordingServerProcess::RecordingServerProcess(const QString &database, const QStringList &options)
{
    process.start(QStringLiteral(RECORDING_SERVER_FILE),
                  QStringList{u"--db"_s, database, u"--listen"_s, u"127.0.0.1:0"_s} + options);
    while (!process.canReadLine() && process.waitForReadyRead(10000)) {
    }
    const QByteArray line = process.readLine();
    url = QString::fromUtf8(line.trimmed());
    EXPECT_TRUE(line.startsWith("http://127.0.0.1:") && line.endsWith("/\n"))
        << line.toStdString() << process.readAllStandardError().toStdString();
    port = url.mid(17).chopped(1).toInt();
}

RecordingServerProcess::~RecordingServerProcess()
{
    signal(SIGKILL);
    process.waitForFinished();
}

void RecordingServerProcess::signal(int signal)
{
    if (process.processId() != 0)
        ::kill(pid_t(process.processId()), signal);
}
