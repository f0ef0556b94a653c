// Composition and camera-list edits against the bare work on the same input
// in the same run (the document's parse and one write of the body's length;
// one reader pass over the answer): each subject should stay a small
// constant factor of its baseline, at 1,000 as at 10,000 items (linear, no
// rescans or repeated copies).
#include "BenchTunnel.h"
#include "RecordingSettingControl.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

// Takes every request and answers it at once with success; keeps only the
// size of the last body so that the work cannot be optimised away.
class SinkTunnel final : public BenchTunnel
{
public:
    bool SendRequest(const QString &, void *, int, const QString &, TunnelRequest &request) override
    {
        lastSize = request.body.size();
        request.onResponse(true, {}, {}, QStringLiteral("0"), {}, false);
        return true;
    }
    qsizetype lastSize = 0;
};

// The camera removal handler, reached as its read answer would reach it.
class RecordingSettingControlTest
{
public:
    static void removeFrom(RecordingSettingControl &control, const QList<QVariant> &removal,
                           const QString &answer, ControlResultCallback done)
    {
        control.HdlrRmvDefTimecardCameraList(true, false, {}, removal, answer, std::move(done));
    }
};

namespace {

QString scheduleDocument(int rectangles)
{
    QJsonArray list;
    for (int i = 0; i < rectangles; ++i) {
        list.append(QJsonObject{
            {"Left", i % 7},
            {"Right", i % 7 + 1},
            {"Top", (i % 24) / 1.5},
            {"Bottom", 23.9997},
            {"RecordingMode", i % 2 ? "Event" : "Continuous"},
            {"triggerEvents", QJsonObject{{"motion", true}, {"di", true}, {"traditional", true}}},
        });
    }
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"Rectangles", list}}).toJson(QJsonDocument::Compact));
}

QString timecardAnswer(int cameras)
{
    QString list;
    for (int i = 0; i < cameras; ++i)
        list +=
            QStringLiteral("\n  <Cam><Name>C_%1</Name><GrpID>%2</GrpID></Cam>").arg(i).arg(i % 9);
    return "<GetRecTmcardRes><Tmcard><Revision>7</Revision><TmcardID>3</TmcardID>"
           "<Name>Lobby</Name><Mapping></Mapping><CamList>" +
           list + "\n</CamList></Tmcard></GetRecTmcardRes>";
}

QList<QVariant> cameraEntries(int count, int step)
{
    QList<QVariant> list;
    for (int i = 0; i < count; i += step)
        list << QMap<QString, QVariant>{{"Name", QStringLiteral("C_%1").arg(i)}, {"GrpID", "1"}};
    return list;
}

// The floor no composer can go under: the document parsed, and a text of
// the composed body's length written once into fresh memory.
void BaselineJsonParse(benchmark::State &state)
{
    const QString document = scheduleDocument(int(state.range(0)));
    SinkTunnel tunnel;
    RecordingSettingControl control(&tunnel);
    control.AddSchedule(QStringLiteral("Lobby & Hall"), document, {});
    const QString output(tunnel.lastSize, QLatin1Char('x'));
    for (auto _ : state) {
        const QJsonDocument parsed = QJsonDocument::fromJson(document.toUtf8());
        QString body;
        body.append(output);
        benchmark::DoNotOptimize(parsed.isObject());
        benchmark::DoNotOptimize(body.data());
    }
}

void ComposeSchedule(benchmark::State &state)
{
    const QString document = scheduleDocument(int(state.range(0)));
    SinkTunnel tunnel;
    RecordingSettingControl control(&tunnel);
    for (auto _ : state) {
        control.AddSchedule(QStringLiteral("Lobby & Hall"), document, {});
        benchmark::DoNotOptimize(tunnel.lastSize);
    }
    state.counters["bodyChars"] = double(tunnel.lastSize);
}

void BaselineXmlPass(benchmark::State &state)
{
    const QString answer = timecardAnswer(int(state.range(0)));
    for (auto _ : state) {
        QXmlStreamReader reader(answer);
        int elements = 0;
        while (!reader.atEnd())
            elements += reader.readNext() == QXmlStreamReader::StartElement;
        benchmark::DoNotOptimize(elements);
    }
}

// A tenth of the cameras removed: 1,000 of 10,000 at the largest size.
void RemoveCameras(benchmark::State &state)
{
    const int cameras = int(state.range(0));
    const QString answer = timecardAnswer(cameras);
    const QList<QVariant> removal = cameraEntries(cameras, 10);
    SinkTunnel tunnel;
    RecordingSettingControl control(&tunnel);
    for (auto _ : state) {
        RecordingSettingControlTest::removeFrom(control, removal, answer, [](bool, bool) {});
        benchmark::DoNotOptimize(tunnel.lastSize);
    }
}

void ReplaceCameraList(benchmark::State &state)
{
    const int cameras = int(state.range(0));
    const QString answer = timecardAnswer(cameras);
    const QList<QVariant> given = cameraEntries(cameras, 1);
    SinkTunnel tunnel;
    RecordingSettingControl control(&tunnel);
    for (auto _ : state) {
        control.UpdateTimecardCameraList(
            answer, given, [](bool, bool) {}, 0);
        benchmark::DoNotOptimize(tunnel.lastSize);
    }
}

} // namespace

// At N and N/10: the per-item cost should not grow with the size.
BENCHMARK(BaselineJsonParse)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(ComposeSchedule)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BaselineXmlPass)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(RemoveCameras)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReplaceCameraList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
