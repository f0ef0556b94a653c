#include "RecordingServerProcess.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>

RecordingServerProcess::RecordingServerProcess(const QString &program, const QString &databasePath,
                                               const QStringList &options)
{
    m_process.start(program,
                    QStringList{QStringLiteral("--db"), databasePath, QStringLiteral("--listen"),
                                QStringLiteral("127.0.0.1:0")} +
                        options);
    while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
    }
    m_url = QString::fromUtf8(m_process.readLine()).trimmed();
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral(R"(^http://127\.0\.0\.1:(\d+)/$)")).match(m_url);
    EXPECT_TRUE(match.hasMatch()) << "first line: " << m_url.toStdString() << "\nstandard error: "
                                  << m_process.readAllStandardError().toStdString();
    m_port = match.captured(1).toInt();
}

RecordingServerProcess::~RecordingServerProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        signal(SIGKILL);
        m_process.waitForFinished(10000);
    }
}

void RecordingServerProcess::signal(int signal)
{
    ::kill(static_cast<pid_t>(m_process.processId()), signal);
}

int RecordingServerProcess::exitStatus()
{
    if (!m_process.waitForFinished(10000) || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}
