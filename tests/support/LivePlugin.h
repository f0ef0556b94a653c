#pragma once

#include "LocalFrameworkTools.h"
#include "LocalTunnel.h"
#include "PluginRecordingScheduleSettingSrv.h"
#include "ReplyCollector.h"
#include "RequestSenderInfo.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The plug-in as a host runs it, on a local tunnel to the simulated recording
// server on a fresh SQLite file; answers come on the tunnel's threads.
class LivePlugin
{
public:
    struct Sent
    {
        QString command, body;
        int timeoutMs = 0;
    };

    LivePlugin()
    {
        LocalTunnelOptions options;
        options.exchangeLogPath = m_dir.filePath(QStringLiteral("exchanges.jsonl"));
        m_tunnel = std::make_unique<LocalTunnel>(
            recordingServerBackend(databasePath(), AnswerLayout::Compact, &m_server), options);
        m_framework = std::make_unique<LocalFrameworkTools>(m_tunnel.get());
        EXPECT_TRUE(m_plugin.InitialPluginBase(m_framework.get()));
    }
    // Replaces the server's time cards with those of a "GetRecTmcardRes" text.
    void seed(const QString &getRecTmcardRes)
    {
        Refusal refusal;
        m_tunnel->runOnBackend([&] { refusal = m_server->seed(getRecTmcardRes); });
        ASSERT_FALSE(refusal.refused()) << refusal.text().toStdString();
    }
    QString databasePath() const { return m_dir.filePath(QStringLiteral("server.db")); }
    // The server's answer to a read of all time cards.
    QString dump()
    {
        QString text;
        m_tunnel->runOnBackend([&] { text = m_server->dump(); });
        return text;
    }
    // The one reply, after every exchange it started; none or a second fails the test.
    ReplyCollector::Reply request(const QString &command, const QVariant &payload)
    {
        const int number = ++m_requests;
        m_plugin.Request(command, payload, RequestSenderInfo{}, m_replies.replyFunction(number));
        // Completions run in the tunnel's handlers: once it is idle, every reply is in.
        m_tunnel->waitIdle();
        EXPECT_EQ(m_replies.replyCount(number), 1) << command.toStdString();
        return m_replies.waitForFirst(number, std::chrono::milliseconds(0))
            .value_or(ReplyCollector::Reply{});
    }
    // What was sent, in order (each step waits for the last), from the exchange log.
    QList<Sent> sent() const
    {
        QList<Sent> result;
        QFile log(m_dir.filePath(QStringLiteral("exchanges.jsonl")));
        log.open(QIODevice::ReadOnly); // none yet: nothing sent
        while (!log.atEnd()) {
            const QJsonObject line = QJsonDocument::fromJson(log.readLine()).object();
            result.append({line[u"command"].toString(), line[u"body"].toString(),
                           line[u"timeoutMs"].toInt()});
        }
        return result;
    }

private:
    // Destroyed bottom up: the plug-in, then the tunnel, which ends what is on its way.
    QTemporaryDir m_dir;
    ReplyCollector m_replies;
    int m_requests = 0;
    RecordingServer *m_server = nullptr;
    std::unique_ptr<LocalTunnel> m_tunnel;
    std::unique_ptr<LocalFrameworkTools> m_framework;
    PluginRecordingScheduleSettingSrv m_plugin;
};
