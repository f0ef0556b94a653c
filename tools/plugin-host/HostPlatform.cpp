/*
 * Builds the pieces of one run in a fixed order and tears them down in reverse. The plug-in
 * library is loaded, then a tunnel to the server is opened, then the plug-in is initialised with
 * framework tools built on that tunnel. Each step reads the options copied in at construction and
 * returns a message on failure, and start() stops at the first one. stop() resets the library, the
 * framework and the tunnel in that order, and the destructor calls it again; by then the pointers
 * are empty, so the second call finds no log and returns nothing.
 */
#include "HostPlatform.h"

#include "DefaultDatabase.h"
#include "ExchangeLog.h"
#include "IPluginObjectBase.h"
#include "LocalFrameworkTools.h"
#include "LocalTunnel.h"
#include "NetworkTunnel.h"
#include "PluginLibrary.h"
#include "RecordingScheduleSettingConstants.h"

#include <QDir>
#include <QFileInfo>

HostPlatform::HostPlatform(const HostOptions &options) : m_options(options)
{}

HostPlatform::~HostPlatform()
{
    stop();
}

std::optional<Failure> HostPlatform::stop()
{
    // The log is taken before the tunnel is reset, and the shared pointer keeps it alive. Records
    // the tunnel writes while it shuts down can then still be checked for a write failure after
    // the tunnel is gone.
    const std::shared_ptr<const ExchangeLog> log = m_tunnel ? m_tunnel->exchangeLog() : nullptr;
    m_library.reset();
    m_framework.reset();
    m_tunnel.reset();
    if (const std::optional<QString> failure = log ? log->writeFailure() : std::nullopt)
        return Failure{*failure};
    return std::nullopt;
}

std::optional<Failure> HostPlatform::loadPlugin()
{
    m_library = std::make_unique<PluginLibrary>(m_options.pluginFile,
                                                QStringLiteral(PLUGIN_SERVER_INTERFACE_IID),
                                                PluginRecordingScheduleSettingCommon::PluginId);
    if (m_library->load())
        return std::nullopt;
    return Failure{QStringLiteral("the plug-in does not load: %1").arg(m_library->errorString())};
}

std::optional<Failure> HostPlatform::startTunnel()
{
    // The layout and the fault text are both checked before any tunnel exists, so a bad option
    // leaves nothing started.
    const HostResult<AnswerLayout> layout = answerLayout(m_options);
    if (!layout)
        return Failure{layout.error()};
    if (const std::optional<QString> reason = TunnelCore::faultTextError(m_options.faults))
        return Failure{QStringLiteral("--faults: %1").arg(*reason)};

    TunnelOptions tunnelOptions;
    tunnelOptions.faults = m_options.faults;
    tunnelOptions.faultSeed = m_options.faultSeed;
    tunnelOptions.exchangeLogPath = m_options.exchangesFile;
    // A non-empty server URL selects the network tunnel; an empty one gives the local tunnel over
    // a backend on the database file.
    if (!m_options.serverUrl.isEmpty())
        m_tunnel = std::make_unique<NetworkTunnel>(QUrl(m_options.serverUrl), tunnelOptions);
    else
        m_tunnel = std::make_unique<LocalTunnel>(
            recordingServerBackend(databasePath(m_options), *layout), tunnelOptions);
    if (!m_tunnel->IsConnected())
        return Failure{
            QStringLiteral("the server does not start: %1").arg(m_tunnel->errorString())};
    return std::nullopt;
}

std::optional<Failure> HostPlatform::initialisePlugin()
{
    // The framework is given the tunnel's raw pointer, and stop() resets the framework before the
    // tunnel it points at.
    m_framework = std::make_unique<LocalFrameworkTools>(m_tunnel.get());
    if (plugin()->InitialPluginBase(m_framework.get()))
        return std::nullopt;
    return Failure{QStringLiteral("the plug-in refused to initialise")};
}

std::optional<Failure> HostPlatform::start()
{
    if (std::optional<Failure> failure = loadPlugin())
        return failure;
    if (std::optional<Failure> failure = startTunnel())
        return failure;
    return initialisePlugin();
}

IPluginObjectBase *HostPlatform::plugin() const
{
    return m_library ? m_library->plugin() : nullptr;
}

QString databasePath(const HostOptions &options)
{
    if (!options.databaseFile.isEmpty())
        return options.databaseFile;
    QString file = defaultDatabaseFile();
    // Only the default file's folder is created, and whether mkpath succeeded is not checked; a
    // --db value is returned unchanged without touching the file system.
    QDir().mkpath(QFileInfo(file).absolutePath());
    return file;
}

HostResult<AnswerLayout> answerLayout(const HostOptions &options)
{
    if (const std::optional<AnswerLayout> layout = parseAnswerLayout(options.answerLayout))
        return *layout;
    return Failure{QStringLiteral("--answer-layout takes compact, indented or crlf, not \"%1\"")
                       .arg(options.answerLayout)};
}
