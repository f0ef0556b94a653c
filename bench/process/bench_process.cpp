// "GetAllScheduleRecInfo" as a client meets it: a plugin-host process that
// loads the plug-in, reads every time card of a server database, translates
// them and prints the reply, against `plugin-host dump` of the same database
// (the server's read and the answer's text alone). Each time card has 10
// time frames (every other one "Event" with 11 triggers) and 50 cameras.
// Besides the times, the peak resident memory of each process is reported
// (peak_MiB, through /usr/bin/time), with an idle process for reference; the summary after the
// table gives what the request holds per byte of the answer.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

const char *const Triggers[] = {"Motion",         "ContMotNum", "DigiInput",     "PIR",
                                "Tampering",      "PPTZTrigger", "LineDetection", "FieldDetection",
                                "Loitering",      "FaceDetection", "SmokeAndFlameDetection"};

QByteArray answer(int timecards)
{
    QByteArray xml = "<GetRecTmcardRes>";
    int camera = 0;
    for (int id = 2; id < timecards + 2; ++id) {
        xml += "<Tmcard><Revision>1</Revision><TmcardID>" + QByteArray::number(id) +
               "</TmcardID><Name>Schedule " + QByteArray::number(id) + "</Name><Mapping>";
        for (int e = 0; e < 10; ++e) {
            xml += "<Ele><Frame><Name>Customize time frame</Name><DLMod>SingleDay</DLMod>"
                   "<RepeatMod>Weekly</RepeatMod><DayList>";
            for (int d = 1; d <= 7; ++d) {
                if ((d + e) % 3 != 0)
                    xml += "<Ele B=\"" + QByteArray::number(d) + ".0\"/>";
            }
            xml += "</DayList><Intervals><Ele B=\"" + QByteArray::number(e * 7200) + "\" E=\"" +
                   QByteArray::number(e * 7200 + 3600) +
                   "\"/></Intervals><Holiday>false</Holiday><Range><Period><TmS>2016-03-29 "
                   "00:00:00.000</TmS><TmE>2035-01-01 00:00:00.000</TmE></Period><End>false</End>"
                   "</Range><RepeatFreq>1</RepeatFreq></Frame>";
            const bool event = e % 2 == 1;
            xml += event ? "<RecMode>Event</RecMode>" : "<RecMode>Continuous</RecMode>";
            for (int t = 0; event && t < int(std::size(Triggers)); ++t)
                xml += QByteArray("<") + Triggers[t] + '>' + QByteArray::number((e + t) % 2) +
                       "</" + Triggers[t] + '>';
            xml += "</Ele>";
        }
        xml += "</Mapping><CamList>";
        for (int c = 0; c < 50; ++c, ++camera)
            xml += "<Cam><Name>C_" + QByteArray::number(camera) + "</Name><GrpID>" +
                   QByteArray::number(c % 4) + "</GrpID></Cam>";
        xml += "</CamList></Tmcard>";
    }
    return xml + "</GetRecTmcardRes>";
}

struct Outcome
{
    bool ok = false;
    long peakKiB = 0;
};

// Runs plugin-host with the arguments, its output to /dev/null, under
// /usr/bin/time for its peak memory: the peak that wait4 reports for a child
// of this process includes this process's own, which the child started from.
Outcome runHost(const std::vector<std::string> &arguments, const QString &peakFile)
{
    std::vector<std::string> words{"/usr/bin/time", "-f", "%M", "-o", peakFile.toStdString(),
                                   PLUGIN_HOST_FILE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid)
        return {};
    QFile peak(peakFile);
    if (!peak.open(QIODevice::ReadOnly))
        return {};
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, peak.readAll().trimmed().toLong()};
}

// A seeded database per size, made once.
struct Database
{
    QTemporaryDir folder;
    QString file;
    qint64 answerBytes = 0;
};

const Database &database(int timecards)
{
    static std::map<int, Database> made;
    auto found = made.find(timecards);
    if (found != made.end())
        return found->second;
    Database &db = made[timecards];
    const QByteArray xml = answer(timecards);
    db.answerBytes = xml.size();
    const QString seed = db.folder.filePath(QStringLiteral("seed.xml"));
    QFile out(seed);
    if (out.open(QIODevice::WriteOnly))
        out.write(xml);
    out.close();
    db.file = db.folder.filePath(QStringLiteral("server.sqlite"));
    runHost({"--db", db.file.toStdString(), "seed", seed.toStdString()},
            db.folder.filePath(QStringLiteral("peak")));
    return db;
}

std::map<std::string, double> peaks; // MiB by command and size, "dump/1000"

void runCommand(benchmark::State &state, const std::string &label,
                const std::vector<std::string> &command)
{
    const Database &db = database(static_cast<int>(state.range(0)));
    std::vector<std::string> arguments{"--db", db.file.toStdString()};
    arguments.insert(arguments.end(), command.begin(), command.end());
    long peak = 0;
    for (auto _ : state) {
        const Outcome outcome = runHost(arguments, db.folder.filePath(QStringLiteral("peak")));
        if (!outcome.ok) {
            state.SkipWithError("plugin-host failed");
            return;
        }
        peak = std::max(peak, outcome.peakKiB);
    }
    state.counters["peak_MiB"] = double(peak) / 1024;
    state.counters["answer_MB"] = double(db.answerBytes) / 1e6;
    peaks[label + '/' + std::to_string(state.range(0))] = double(peak) / 1024;
}

void BM_ProcessAllScheduleRecInfo(benchmark::State &state)
{
    runCommand(state, "GetAllScheduleRecInfo", {"request", "GetAllScheduleRecInfo"});
}

void BM_ProcessScheduleRecInfo(benchmark::State &state)
{
    runCommand(state, "GetScheduleRecInfo", {"request", "GetScheduleRecInfo"});
}

void BM_ProcessDump(benchmark::State &state)
{
    runCommand(state, "dump", {"dump"});
}

// A command the plug-in answers at once: what loading costs.
void BM_ProcessIdle(benchmark::State &state)
{
    runCommand(state, "idle", {"request", "Nothing"});
}

void sizes(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Arg(100)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ProcessIdle)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessDump)->Apply(sizes);
BENCHMARK(BM_ProcessAllScheduleRecInfo)->Apply(sizes);
BENCHMARK(BM_ProcessScheduleRecInfo)->Apply(sizes);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double idle = peaks["idle/1000"];
    const double answerMiB = double(database(1000).answerBytes) / (1024 * 1024);
    for (const char *name : {"dump/1000", "GetAllScheduleRecInfo/1000", "GetScheduleRecInfo/1000"}) {
        const auto found = peaks.find(name);
        if (found != peaks.end() && idle > 0)
            std::printf("%s: peak %.0f MiB, idle %.0f MiB: %.1f bytes held per byte of answer\n",
                        name, found->second, idle, (found->second - idle) / answerMiB);
    }
    return 0;
}
