// The fault soak (tests/README.md). RECSCHED_SOAK_SEED replays a run's draws
// (each thread has a generator of its own); which time cards they aim at, how
// the threads interleave and which exchange a fault hits follow timing.

#include "IPluginObjectBase.h"
#include "LocalFrameworkTools.h"
#include "LocalTunnel.h"
#include "PluginLibrary.h"
#include "QtPrinters.h"
#include "RecordingScheduleSettingConstants.h"
#include "ReplyCollector.h"
#include "RequestSenderInfo.h"
#include "XML2Json.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Every kind once among the first exchanges, then at random: most commands
// still succeed.
const QString Faults = u"refuse@2,fail@3,code@4=7,drop@5,reorder@6,latency=0-2ms,refuse=0.01,"
                       u"fail=0.01,drop=0.01,code=0.01:7,reorder=0.03"_s;
constexpr int CommandsPerThreadAndRound = 6;
constexpr int RefusableCommandsPerRound = 2;
// A command is a handful of exchanges, each answered in milliseconds: a
// reply that takes this long is lost.
constexpr std::chrono::seconds ReplyBound{30};

// A command and the payload keys it reads; `bad` names the key whose value
// the plug-in must refuse before it sends any write.
struct Shape
{
    const char *command, *keys, *bad = "";
};

const Shape Shapes[] = {
    {"DefaultContinousSchedule", "camRecGroupList"},
    {"DefaultEventSchedule", "camRecGroupList"},
    {"DefaultNotRecordingSchedule", "camRecGroupList"},
    {"CustomizeSchedule", "timeframes camRecGroupList"},
    {"GetScheduleRecInfo", "camRecGroupList"},
    {"GetCurrentScheduleInfo", ""},
    {"GetAllScheduleRecInfo", "TimeCardID"},
    {"AddSchedule", "ScheduleName timeframes"},
    {"UpdateSchedule", "TimeCardID ScheduleName timeframes camRecGroupList"},
    {"UpdateCamRecSchedule", "scheduleRmvCam scheduleAddCam"},
    // Twice: time cards go as often as they come, so that they do not pile up.
    {"DelSchedule", "TimeCardID"},
    {"DelSchedule", "TimeCardID"},
};

const Shape Refusable[] = {
    {"AddSchedule", "ScheduleName timeframes", "ScheduleName"},
    {"AddSchedule", "ScheduleName timeframes", "timeframes"},
    {"UpdateSchedule", "TimeCardID ScheduleName timeframes camRecGroupList", "TimeCardID"},
    {"UpdateSchedule", "TimeCardID ScheduleName timeframes camRecGroupList", "timeframes"},
    {"CustomizeSchedule", "timeframes camRecGroupList", "timeframes"},
    {"UpdateCamRecSchedule", "scheduleRmvCam scheduleAddCam", "scheduleRmvCam"},
    {"UpdateCamRecSchedule", "scheduleRmvCam scheduleAddCam", "scheduleAddCam"},
    {"DelSchedule", "TimeCardID", "TimeCardID"},
    {"delschedule", "TimeCardID"},
};

struct Command
{
    QString name;
    QVariant payload;
    std::string text() const
    {
        return (name + u' ' + QJsonDocument(QJsonArray{QJsonValue::fromVariant(payload)}).toJson())
            .toStdString();
    }
};

// Draws commands. Camera names come from a pool of five, so that cameras
// really move between time cards; identifiers from those the server held at
// its last read.
class CommandMaker
{
public:
    explicit CommandMaker(quint64 seed) : m_random(seed) {}

    // Now and then, or when asked, a command to refuse.
    Command any(const QStringList &ids, bool refusable = false)
    {
        return refusable || below(10) == 0 ? make(Refusable[below(std::size(Refusable))], ids)
                                           : make(Shapes[below(std::size(Shapes))], ids);
    }

private:
    int below(std::size_t n) { return int(m_random() % n); }
    template <std::size_t N> QString oneOf(const char *const (&texts)[N])
    {
        return QString::fromUtf8(texts[below(N)]);
    }

    Command make(const Shape &shape, const QStringList &ids)
    {
        m_ids = ids.isEmpty() ? QStringList{u"1"_s} : ids;
        QVariantMap payload;
        for (const QString &key : QString::fromLatin1(shape.keys).split(u' ', Qt::SkipEmptyParts)) {
            if (QVariant value = draw(key, key == QLatin1StringView(shape.bad)); value.isValid())
                payload.insert(key, value);
        }
        // No keys: a text, which the plug-in reads as an empty map.
        return {QString::fromLatin1(shape.command),
                payload.isEmpty() ? QVariant(u"oops"_s) : QVariant(payload)};
    }

    QVariant draw(const QString &key, bool bad)
    {
        if (key == "camRecGroupList"_L1)
            return cameras();
        if (key == "timeframes"_L1)
            return bad ? oneOf({"", "{", "[]", "null", "\"oops\"", "42"}) : document();
        if (key == "ScheduleName"_L1)
            return bad ? QVariant()
                       : oneOf({"Lobby", "Yard", "Gate & <dock>", "KOLT2 Customize Recording"});
        if (key == "TimeCardID"_L1)
            return bad ? badId() : liveId();
        // Entries on live time cards and the fixed ones; a bad one anywhere.
        QVariantList entries;
        for (int i = below(3); i > 0; --i)
            entries.append(QVariantMap{{u"scheduleID"_s, below(4) ? liveId() : oneOf({"-2", "-3"})},
                                       {u"camIDList"_s, cameras()}});
        if (bad)
            entries.insert(below(entries.size() + 1),
                           QVariantMap{{u"scheduleID"_s, badId()}, {u"camIDList"_s, cameras()}});
        return entries;
    }

    // A copy of its own, shared with no other thread (see the round).
    QString liveId()
    {
        const QString &id = m_ids.at(below(m_ids.size()));
        return QString(id.constData(), id.size());
    }
    QString badId() { return oneOf({"abc", "", "1.5", "99999999999", "7x"}); }

    // Up to three cameras, drawn with replacement; now and then an entry
    // that is no camera.
    QVariantList cameras()
    {
        QVariantList list;
        for (int i = below(4); i > 0; --i) {
            list.append(below(20) == 0
                            ? QVariant(u"C_1"_s)
                            : QVariantMap{{u"Name"_s, u"C_%1"_s.arg(1 + below(5))},
                                          {u"GrpID"_s, below(4) ? QVariant(u"1"_s) : QVariant(2)}});
        }
        return list;
    }

    // Up to three rectangles, some beyond the grid, some no rectangle at all.
    QString document()
    {
        static const double Hours[] = {0, 6, 12.5, 24, 24.5, -3, 1e308};
        static const double Days[] = {0, 1, 3, 7, 9, -1};
        QJsonArray rectangles;
        for (int i = below(4); i > 0; --i) {
            const bool event = below(2);
            rectangles.append(
                below(8) == 0
                    ? QJsonValue(u"a"_s)
                    : QJsonObject{{u"Top"_s, Hours[below(7)]},
                                  {u"Bottom"_s, Hours[below(7)]},
                                  {u"Left"_s, Days[below(6)]},
                                  {u"Right"_s, Days[below(6)]},
                                  {u"RecordingMode"_s, event ? u"Event"_s : u"Continuous"_s},
                                  {u"triggerEvents"_s, QJsonObject{{u"motion"_s, event}}}});
        }
        return QString::fromUtf8(QJsonDocument(QJsonObject{{u"Rectangles"_s, rectangles}})
                                     .toJson(QJsonDocument::Compact));
    }

    std::mt19937_64 m_random;
    QStringList m_ids;
};

QVariantList asList(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantList)
        return value.toList();
    return value.isValid() ? QVariantList{value} : QVariantList{};
}

quint64 environment(const char *name, quint64 fallback)
{
    bool ok = false;
    const quint64 value = qEnvironmentVariable(name).toULongLong(&ok);
    return ok ? value : fallback;
}

QStringList check(const QVariantMap &card, std::map<QString, qint64> &revisions)
{
    QStringList problems;
    const QString id = card[u"TmcardID"_s].toString();
    bool counted = false, revised = false;
    id.toUInt(&counted);
    const qint64 revision = card[u"Revision"_s].toString().toLongLong(&revised);
    if (!counted || !revised || !card.contains(u"Name"_s) || !card.contains(u"Mapping"_s))
        problems << u"time card not whole: "_s + QJsonDocument::fromVariant(card).toJson();
    QSet<QString> cameras;
    for (const QVariant &camera : asList(card[u"CamList"_s].toMap()[u"Cam"_s])) {
        const QString name = camera.toMap()[u"Name"_s].toString();
        if (cameras.contains(name))
            problems << u"camera %1 stands twice on time card %2"_s.arg(name, id);
        cameras.insert(name);
    }
    qint64 &highest = revisions[id];
    if (revision < highest)
        problems << u"time card %1 went back from revision %2 to %3"_s.arg(id).arg(highest).arg(
            revision);
    highest = std::max(highest, revision);
    return problems;
}

class Soak : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::cout << "soak: " << threads << " threads, " << commands
                  << " commands; RECSCHED_SOAK_SEED=" << seed << " replays the run" << std::endl;
        LocalTunnelOptions options;
        options.faults = Faults;
        options.faultSeed = seed;
        options.exchangeLogPath = m_dir.filePath(u"exchanges.jsonl"_s);
        m_tunnel =
            std::make_unique<LocalTunnel>(recordingServerBackend(m_dir.filePath(u"server.db"_s),
                                                                 AnswerLayout::Compact, &m_server),
                                          options);
        m_framework = std::make_unique<LocalFrameworkTools>(m_tunnel.get());
        m_library = std::make_unique<PluginLibrary>(QStringLiteral(RECSCHED_PLUGIN_FILE),
                                                    QStringLiteral(PLUGIN_SERVER_INTERFACE_IID),
                                                    PluginRecordingScheduleSettingCommon::PluginId);
        ASSERT_TRUE(m_library->load()) << m_library->errorString().toStdString();
        ASSERT_TRUE(m_library->plugin()->InitialPluginBase(m_framework.get()));
    }

    // The one reply, within the bound; then the server's time cards are read.
    void run(const Command &command)
    {
        const int n = ++m_requests;
        m_library->plugin()->Request(
            command.name, command.payload,
            RequestSenderInfo{reinterpret_cast<void *>(quintptr(n)), {}, {}},
            m_replies.replyFunction(n));
        const std::optional<ReplyCollector::Reply> reply = m_replies.waitForFirst(n, ReplyBound);
        ASSERT_TRUE(reply) << "no reply in time to " << command.text();
        ASSERT_TRUE(reply->code == u"0" || reply->code == u"-1") << reply->code.toStdString();
        ++(reply->code == u"0" ? m_succeeded : m_failed);
        for (const QString &problem : read().second)
            ADD_FAILURE() << problem.toStdString() << "\n  seen after the reply to "
                          << command.text();
    }

    // The server's answer to a read of all time cards, and what is wrong in
    // it: a time card that does not parse whole, a camera standing twice on
    // one, a revision lower than one read before. Read and checked on the
    // server's thread between two requests, so each read sees whole writes
    // and the reads are checked in the order the server made them.
    std::pair<QString, QStringList> read()
    {
        std::pair<QString, QStringList> result;
        m_tunnel->runOnBackend([&] {
            result.first = m_server->dump();
            const QVariant tree = XML2Json().parse(result.first);
            if (!tree.isValid())
                result.second << u"the read of all time cards does not parse"_s;
            QStringList ids;
            for (const QVariant &card :
                 asList(tree.toMap()[u"GetRecTmcardRes"_s].toMap()[u"Tmcard"_s])) {
                result.second << check(card.toMap(), m_revisions);
                ids << card.toMap()[u"TmcardID"_s].toString();
            }
            const std::lock_guard<std::mutex> lock(m_idsMutex);
            m_ids = ids;
        });
        return result;
    }

    QStringList liveIds()
    {
        const std::lock_guard<std::mutex> lock(m_idsMutex);
        return m_ids;
    }

    // The commands of the exchanges since the last call; their faults are
    // counted. The log is emptied, or a long run would fill the disk with
    // answers; the tunnel appends, so its next record starts the file again.
    QStringList takeExchanges()
    {
        QFile log(m_dir.filePath(u"exchanges.jsonl"_s));
        EXPECT_TRUE(log.open(QIODevice::ReadWrite));
        QStringList commands;
        while (!log.atEnd()) {
            const QJsonObject record = QJsonDocument::fromJson(log.readLine()).object();
            commands << record[u"command"].toString();
            for (const QString &fault :
                 record[u"faults"].toString().split(u' ', Qt::SkipEmptyParts))
                ++m_faults[fault.section(u':', 0, 0)];
        }
        log.resize(0);
        m_exchanges += commands.size();
        return commands;
    }

    // Run alone: a write among the exchanges until the tunnel is idle is a
    // fault, and so is any change to the time cards.
    void refusedChangesNothing(const Command &command)
    {
        const QString before = read().first;
        run(command);
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(m_tunnel->waitIdle(ReplyBound));
        EXPECT_EQ(m_replies.waitForFirst(m_requests, {})->code, u"-1"_s) << command.text();
        for (const QString &sent : takeExchanges())
            EXPECT_EQ(sent, u"GetRecTmcard"_s) << command.text();
        EXPECT_EQ(read().first, before) << command.text();
    }

    const quint64 seed = environment("RECSCHED_SOAK_SEED", std::random_device()());
    const int commands = int(environment("RECSCHED_SOAK_COMMANDS", RECSCHED_SOAK_COMMANDS_DEFAULT));
    const int threads = std::max(1, int(environment("RECSCHED_SOAK_THREADS", 4)));

    QTemporaryDir m_dir;
    ReplyCollector m_replies;
    std::atomic<int> m_requests = 0, m_succeeded = 0, m_failed = 0;
    std::mutex m_idsMutex;
    QStringList m_ids;
    std::map<QString, qint64> m_revisions; // the server's thread only
    std::map<QString, int> m_faults;
    qsizetype m_exchanges = 0;
    // Destroyed bottom up: the plug-in first, then the tunnel.
    RecordingServer *m_server = nullptr;
    std::unique_ptr<LocalTunnel> m_tunnel;
    std::unique_ptr<LocalFrameworkTools> m_framework;
    std::unique_ptr<PluginLibrary> m_library;
};

// Rounds: every thread runs a few commands, the time cards read after each
// reply. A second reply can come any time after the first, so replies are
// counted at the quiet point that ends a round, once the tunnel is idle.
// Refusable commands run there too, alone: while several run, their
// exchanges cannot be told apart (each goes with the identity of the last
// request), but alone, everything sent until the tunnel is idle is theirs.
TEST_F(Soak, RandomCommandsUnderEveryFaultKindGetOneReplyEachAndKeepTheTimeCardsWhole)
{
    ASSERT_TRUE(read().second.isEmpty());
    std::vector<CommandMaker> makers;
    for (int t = 0; t <= threads; ++t)
        makers.emplace_back(seed + quint64(t) * 0x9E3779B97F4A7C15u);
    const auto started = std::chrono::steady_clock::now();
    while (m_requests < commands && !HasFailure()) {
        // Dropped here, once the tunnel is idle: the plug-in drops its copies
        // of a payload on the tunnel's thread, and ThreadSanitizer cannot see
        // the order that Qt's own reference count gives the last drop.
        std::vector<std::vector<Command>> sent(threads);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([this, &maker = makers[t], &mine = sent[t]] {
                for (int i = 0; i < CommandsPerThreadAndRound && !HasFailure(); ++i)
                    run(mine.emplace_back(maker.any(liveIds())));
            });
        }
        for (std::thread &worker : workers)
            worker.join();
        ASSERT_TRUE(m_tunnel->waitIdle(ReplyBound));
        ASSERT_EQ(m_replies.answeredMoreThanOnce(), std::vector<int>{});
        takeExchanges();
        for (int i = 0; i < RefusableCommandsPerRound && !HasFailure(); ++i)
            refusedChangesNothing(makers[threads].any(liveIds(), true));
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;

    m_library.reset(); // an answer still on its way would come now: none may
    m_tunnel.reset();
    for (int n = 1; n <= m_requests; ++n)
        ASSERT_EQ(m_replies.replyCount(n), 1) << "request " << n;
    std::cout << "soak: " << m_requests << " commands in " << took.count() << " s, "
              << m_requests / took.count() << "/s: " << m_succeeded << " \"0\", " << m_failed
              << " \"-1\"; " << m_exchanges << " exchanges; faults:";
    for (const auto &[kind, count] : m_faults)
        std::cout << ' ' << kind.toStdString() << ' ' << count;
    std::cout << '\n';
    for (const char *kind : {"latency", "refuse", "fail", "drop", "code", "reorder"})
        EXPECT_GT(m_faults[QString::fromLatin1(kind)], 0) << kind << " never hit";
}

} // namespace
