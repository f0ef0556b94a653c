#pragma once

#include <QProcess>

// recording-server on a free loopback port, serving a database file; its URL
// is the first line it prints. SIGKILLed when destroyed.
class RecordingServerProcess
{
public:
    explicit RecordingServerProcess(const QString &database, const QStringList &options = {});
    ~RecordingServerProcess();
    // Never process group 0, the test's own, once the server has ended.
    void signal(int signal);

    QProcess process;
    QString url;
    int port = 0;
};
