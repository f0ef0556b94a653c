// "UpdateCamRecSchedule" with one entry of N cameras, against
// "DefaultContinousSchedule" with the same N cameras in the same run. Both
// run through Request and the real control on a tunnel that answers at once
// from fixed texts, so the figures are the plug-in's own work: reading a time
// card answer that lists the N cameras, changing the camera list, composing
// the update. The baseline reads them on the default continuous time card
// and writes them back; the removal reads them and writes none; the
// addition reads none and writes them. Each should grow linearly with the
// cameras: at N and N/10 the per-camera cost stays the same.

#include "BenchTunnel.h"
#include "IFrameworkTools.h"
#include "PluginRecordingScheduleSettingSrv.h"
#include "RecordingScheduleSettingConstants.h"
#include "RequestSenderInfo.h"

#include <benchmark/benchmark.h>

using namespace PluginRecordingScheduleSettingCommon;

namespace {

QString cameraElements(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("<Cam><Name>C_%1</Name><GrpID>1</GrpID></Cam>").arg(i);
    return text;
}

QString timecardXml(int id, const QString &name, const QString &cameras)
{
    return QStringLiteral("<Tmcard><Revision>1</Revision><TmcardID>%1</TmcardID><Name>%2</Name>"
                          "<Mapping></Mapping>%3</Tmcard>")
        .arg(QString::number(id), name,
             cameras.isEmpty() ? QString() : QStringLiteral("<CamList>%1</CamList>").arg(cameras));
}

QString answerOf(const QString &timecards)
{
    return QStringLiteral("<GetRecTmcardRes>") + timecards + QStringLiteral("</GetRecTmcardRes>");
}

// Time card 5 holds the N cameras, time card 6 none; a read of all finds the
// default continuous time card holding the N cameras and no other time card
// holding any, so "DefaultContinousSchedule" is one read and one update.
// Every other message is answered with success.
class FixedTunnel final : public BenchTunnel
{
public:
    explicit FixedTunnel(int cameras)
        : m_full(answerOf(timecardXml(5, QStringLiteral("Five"), cameraElements(cameras))))
        , m_empty(answerOf(timecardXml(6, QStringLiteral("Six"), QString())))
        , m_all(answerOf(timecardXml(2, TimecardName::DefaultContinuous, cameraElements(cameras)) +
                         timecardXml(6, QStringLiteral("Six"), QString())))
    {}

    bool SendRequest(const QString &, void *, int, const QString &command,
                     TunnelRequest &request) override
    {
        QString content;
        if (command == TunnelCommand::GetRecTmcard) {
            if (request.body.contains(QStringLiteral("TmcardAll")))
                content = m_all;
            else
                content = request.body.contains(QStringLiteral("<TmcardID>5<")) ? m_full : m_empty;
        }
        request.onResponse(true, QString(), QString(), QStringLiteral("0"), content, false);
        return true;
    }

private:
    QString m_full;
    QString m_empty;
    QString m_all;
};

struct Framework final : IFrameworkTools
{
    IKoltTunnelClient *tunnel = nullptr;
    IKoltTunnelClient *GetTunnelClient() override { return tunnel; }
};

QVariantList cameraEntries(int count)
{
    QVariantList list;
    list.reserve(count);
    for (int i = 0; i < count; ++i)
        list << QVariantMap{{TimecardKey::Name, QStringLiteral("C_%1").arg(i)},
                            {TimecardKey::GrpID, QStringLiteral("1")}};
    return list;
}

void run(benchmark::State &state, const QString &command, const QVariantMap &payload)
{
    FixedTunnel tunnel(int(state.range(0)));
    Framework framework;
    framework.tunnel = &tunnel;
    PluginRecordingScheduleSettingSrv plugin;
    plugin.InitialPluginBase(&framework);
    int succeeded = 0;
    for (auto _ : state) {
        plugin.Request(command, payload, RequestSenderInfo{},
                       [&succeeded](bool, const QString &code, const QString &, const QVariant &) {
                           succeeded += code == ResultCode::Success;
                       });
    }
    if (succeeded != state.iterations())
        state.SkipWithError("a request failed or was not answered");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

QVariantMap entry(const QString &timecardId, int cameras)
{
    return {{PayloadKey::ScheduleID, timecardId}, {PayloadKey::CamIDList, cameraEntries(cameras)}};
}

void BM_DefaultContinousSchedule(benchmark::State &state)
{
    run(state, Command::DefaultContinousSchedule,
        {{PayloadKey::CamRecGroupList, cameraEntries(int(state.range(0)))}});
}

// Every camera of time card 5 taken off it.
void BM_UpdateCamRecScheduleRemove(benchmark::State &state)
{
    run(state, Command::UpdateCamRecSchedule,
        {{PayloadKey::ScheduleRmvCam,
          QVariantList{entry(QStringLiteral("5"), int(state.range(0)))}}});
}

// The cameras put on time card 6, which holds none.
void BM_UpdateCamRecScheduleAdd(benchmark::State &state)
{
    run(state, Command::UpdateCamRecSchedule,
        {{PayloadKey::ScheduleAddCam,
          QVariantList{entry(QStringLiteral("6"), int(state.range(0)))}}});
}

} // namespace

BENCHMARK(BM_DefaultContinousSchedule)->Arg(1600)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateCamRecScheduleRemove)->Arg(1600)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateCamRecScheduleAdd)->Arg(1600)->Arg(16000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
