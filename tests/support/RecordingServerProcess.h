#pragma once

#include <QProcess>
#include <QStringList>

// recording-server as a process of its own on loopback, started on a free
// port; the test fails when it does not print its URL. Killed when destroyed.
class RecordingServerProcess
{
public:
    RecordingServerProcess(const QString &program, const QString &databasePath,
                           const QStringList &options = {});
    ~RecordingServerProcess();
    RecordingServerProcess(const RecordingServerProcess &) = delete;
    RecordingServerProcess &operator=(const RecordingServerProcess &) = delete;

    // The first line it printed, e.g. "http://127.0.0.1:41235/".
    const QString &url() const { return m_url; }
    int port() const { return m_port; }
    void signal(int signal);
    // The exit status once it has ended; -1 when it did not end in time or
    // ended by a signal.
    int exitStatus();

private:
    QProcess m_process;
    QString m_url;
    int m_port = 0;
};
