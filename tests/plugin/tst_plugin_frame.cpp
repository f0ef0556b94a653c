// The plug-in as a host sees it: the built file loaded through QPluginLoader
// (nothing of its code is linked in), its trace records read from the file
// that the real trace-log library beside it writes.

#include "IPluginObjectBase.h"
#include "IResponser.h"
#include "LocalFrameworkTools.h"
#include "QtPrinters.h"
#include "ReplyCollector.h"
#include "RequestSenderInfo.h"
#include "RowName.h"
#include "TestTunnel.h"

#include <QFile>
#include <QJsonObject>
#include <QPluginLoader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Counts every call to Respond; each EntryPoints row expects zero, so any entry point that answers
// through the blocking responser fails the test.
struct CountingResponser final : IResponser
{
    int calls = 0;
    void Respond(bool, const QString &, const QString &, const QVariant &) override { ++calls; }
};

// Nothing skips a step. NoTools, NoTunnel and Tunnel must stay consecutive and in this order,
// because initialise indexes its array by call - NoTools.
enum Call { Nothing, NoTools, NoTunnel, Tunnel, Request, Block, Subscribe, Unsubscribe, Delete };

class Frame : public ::testing::Test
{
protected:
    // The library reads its configuration when the plug-in loads it.
    static void SetUpTestSuite()
    {
        // QIRNLOG_LEVEL is set to "5" because every traced row expects level-5 records in the
        // file.
        qputenv("QIRNLOG_FILE", logFile().toLocal8Bit());
        qputenv("QIRNLOG_LEVEL", "5");
        // A failed load aborts the suite's setup, and errorString tells why the file did not load.
        ASSERT_TRUE(loader().load()) << loader().errorString().toStdString();
    }
    // A function-local static, so SetUpTestSuite and every test share one loader, and the file
    // stays loaded from test to test.
    static QPluginLoader &loader()
    {
        static QPluginLoader loader(QStringLiteral(RECSCHED_PLUGIN_FILE));
        return loader;
    }
    static QString logFile()
    {
        // The directory lives until the process ends, so every call returns the same path and the
        // path stays valid for the whole suite.
        static const QTemporaryDir dir;
        return dir.filePath(u"trace.log"_s);
    }
    // "level text" of each record written since the test began.
    static QStringList records()
    {
        // If the file cannot be opened, readAll yields nothing and the result is an empty list.
        QFile file(logFile());
        QStringList result;
        file.open(QIODevice::ReadOnly);
        // Each line keeps its third space-separated field and everything from the fifth field on.
        // For example, "a b 5 c X::Y, Enter" becomes "5 X::Y, Enter".
        for (const QString &line :
             QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
            result << line.section(u' ', 2, 2) + u' ' + line.section(u' ', 4);
        return result;
    }

    // Truncating the file before each test means records() sees only lines written since the test
    // began.
    void SetUp() override { QFile::resize(logFile(), 0); }
    // The next test gets a new plug-in object.
    void TearDown() override { delete loader().instance(); }

    // The call must be NoTools, NoTunnel or Tunnel, and callers skip Nothing. Tunnel gives index
    // Tunnel - NoTools = 2, which is &tools with a tunnel. NoTunnel passes tools whose tunnel is
    // null. NoTools passes no tools at all.
    bool initialise(int call)
    {
        IFrameworkTools *const given[] = {nullptr, &noTunnel, &tools};
        return plugin()->InitialPluginBase(given[call - NoTools]);
    }
    // This is null if the instance is not an IPluginObjectBase; LoadsAsTheHostLoadsIt checks that
    // it is not.
    IPluginObjectBase *plugin() { return qobject_cast<IPluginObjectBase *>(loader().instance()); }

    // These are fixture members, so each test gets a fresh tunnel, both tool sets and a new
    // collector. Replies are kept under id 1 for a row's Request and id 2 for the closing query.
    TestTunnel tunnel;
    LocalFrameworkTools tools{&tunnel};
    LocalFrameworkTools noTunnel{nullptr};
    ReplyCollector replies;
};

TEST_F(Frame, LoadsAsTheHostLoadsIt)
{
    // The metadata comes from the plug-in file, which is compared field by field with what a host
    // looks up.
    const QJsonObject metaData = loader().metaData();
    EXPECT_EQ(metaData[u"IID"_s].toString(), u"com.NORAVEL.PluginServer.PluginInterface"_s);
    EXPECT_EQ(metaData[u"className"_s].toString(), u"PluginRecordingScheduleSettingSrv"_s);
    EXPECT_EQ(metaData[u"MetaData"_s].toObject(),
              (QJsonObject{{u"PluginID"_s, u"942E5F3F02EE4D7C879BADCD754F983C"_s}}));
    EXPECT_NE(plugin(), nullptr) << "the instance is an IPluginObjectBase";
}

struct EntryPoint
{
    const char *name;
    Call initialisation;
    Call call;
    // The expected records(), compared before the closing query runs, so that query's trace is
    // never part of them.
    QStringList records;
    // The commands the tunnel holds after the closing query. This is Query only when
    // initialisation found a tunnel.
    QStringList sentByAQueryAfter;
    QString command = {}; // what a Request row asks
    // Only the row name is printed, so gtest output names the failing row.
    friend void PrintTo(const EntryPoint &row, std::ostream *os) { *os << row.name; }
};

class EntryPoints : public Frame, public ::testing::WithParamInterface<EntryPoint>
{};

// Initialisation succeeds exactly when there is a tunnel, which then takes
// the requests; the blocking operations do nothing but trace. A request the
// plug-in cannot serve is answered at once with true, "-1" and nothing sent:
// without a control, requests once went nowhere.
TEST_P(EntryPoints, TraceAnswerWhatTheyCannotServeAtOnceAndLeaveTheTunnelInUse)
{
    const EntryPoint &row = GetParam();
    CountingResponser responser;
    IPluginObjectBase *const p = plugin();
    // initialise must return true for Tunnel and false for both failing kinds.
    if (row.initialisation != Nothing) {
        EXPECT_EQ(initialise(row.initialisation), row.initialisation == Tunnel);
    }
    if (row.call == Request)
        p->Request(row.command, QVariantMap{{u"TimeCardID"_s, u"5"_s}}, {},
                   replies.replyFunction(1));
    if (row.call == Block)
        p->RequestBlock(u"GetScheduleRecInfo"_s, QVariant(), RequestSenderInfo{}, responser);
    if (row.call == Subscribe)
        p->SubscribeEventBlock(u"e"_s, u"f"_s, QVariant(), RequestSenderInfo{}, responser);
    if (row.call == Unsubscribe)
        p->UnsubscribeEventBlock(u"e"_s, QVariant(), responser);
    // The object is deleted during the test so its destructor's trace is in the file before
    // records() reads it.
    if (row.call == Delete)
        delete p;
    EXPECT_EQ(records(), row.records);
    EXPECT_EQ(responser.calls, 0);
    if (row.call == Request) {
        // The count is checked before any waiting, so the answer must already have arrived inside
        // the Request call itself.
        ASSERT_EQ(replies.replyCount(1), 1);
        const ReplyCollector::Reply reply = *replies.waitForFirst(1, {});
        EXPECT_TRUE(reply.flag && reply.code == u"-1" && reply.text.isEmpty() &&
                    !reply.data.isValid());
        EXPECT_TRUE(tunnel.sent().isEmpty());
    }
    // This query, with reply id 2, shows whether the tunnel from initialisation is still in use
    // after the row's call.
    plugin()->Request(u"GetScheduleRecInfo"_s, QVariant(), RequestSenderInfo{},
                      replies.replyFunction(2));
    EXPECT_EQ(tunnel.commands(), row.sentByAQueryAfter);
}

// Builds the Enter and Leave pair at level 5. For example, traced("Request") gives "5
// PluginRecordingScheduleSettingSrv::Request, Enter" and the matching ", Leave".
QStringList traced(const char *function)
{
    const QString name = u"5 PluginRecordingScheduleSettingSrv::"_s + QLatin1String(function);
    return {name + u", Enter"_s, name + u", Leave"_s};
}

// Both failing initialisations write the same three lines: a level-2 record between Enter and
// Leave.
const QStringList NoTunnelRecords{
    u"5 PluginRecordingScheduleSettingSrv::InitialPluginBase, Enter"_s,
    u"2 PluginRecordingScheduleSettingSrv::InitialPluginBase, Tunnel client get null."_s,
    u"5 PluginRecordingScheduleSettingSrv::InitialPluginBase, Leave"_s};
// The closing GetScheduleRecInfo query reaches the tunnel as this single command.
const QStringList Query{u"GetRecTmcard"_s};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Frame, EntryPoints, ::testing::Values(
    EntryPoint{"initialisation_without_tools_fails", NoTools, Nothing, NoTunnelRecords, {}},
    EntryPoint{"initialisation_without_a_tunnel_fails", NoTunnel, Nothing, NoTunnelRecords, {}},
    EntryPoint{"initialisation_with_a_tunnel", Tunnel, Nothing, traced("InitialPluginBase"), Query},
    EntryPoint{"request_block", Nothing, Block, traced("RequestBlock"), {}},
    EntryPoint{"subscribe_event_block", Nothing, Subscribe, traced("SubscribeEventBlock"), {}},
    EntryPoint{"unsubscribe_event_block", Nothing, Unsubscribe, traced("UnsubscribeEventBlock"), {}},
    EntryPoint{"deletion", Nothing, Delete, traced("~PluginRecordingScheduleSettingSrv"), {}},
    EntryPoint{"another_letter_case_is_unknown", Tunnel, Request, traced("InitialPluginBase") + traced("Request"), Query, u"delschedule"_s},
    EntryPoint{"continuous_spelt_right_is_unknown", Tunnel, Request, traced("InitialPluginBase") + traced("Request"), Query, u"DefaultContinuousSchedule"_s},
    EntryPoint{"a_query_before_initialisation", Nothing, Request, traced("Request"), {}, u"GetScheduleRecInfo"_s},
    EntryPoint{"a_deletion_before_initialisation", Nothing, Request, traced("Request"), {}, u"DelSchedule"_s},
    EntryPoint{"a_change_after_failed_initialisation", NoTunnel, Request, NoTunnelRecords + traced("Request"), {}, u"AddSchedule"_s}),
    rowName<EntryPoint>);
// clang-format on

} // namespace
