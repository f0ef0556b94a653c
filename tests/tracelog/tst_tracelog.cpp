// The trace-log library as plugin-host's plug-in reaches it, and the plug-in's
// own trace facility. Tests named *Threads* carry the label "threads".

#include "TestLog.h"
#include "TraceLog.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// The records of a trace text, each without its time stamp and origin.
QStringList traceRecords(const QByteArray &text)
{
    // Captures the module name and level after the time stamp and drops the file:line origin, so
    // "2024-01-01T00:00:00.000Z Mod 2 w.cpp:3 text" becomes "Mod 2 text".
    static const QRegularExpression stampAndOrigin(
        R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (\S+ \d+) \S+:\d+ )",
        QRegularExpression::MultilineOption);
    // Splitting on newlines with empty parts skipped gives one entry per record and an empty list
    // for empty text.
    return QString::fromUtf8(text).replace(stampAndOrigin, "\\1 ").split('\n', Qt::SkipEmptyParts);
}

// How the plug-in finds the library, and how QIRNLOG_FILE and QIRNLOG_LEVEL
// configure it, seen in the records of a request with unreadable time frames.
struct HostRow
{
    const char *name;
    // KEY=value pairs; "log" is a file in a temporary folder, "library" the
    // library's folder.
    const char *environment;
    QStringList records;
    bool alone = false; // the plug-in copied to a folder without the library
    // Sent as the request's timeframes value; the expected records show it after "Time frames
    // parse error.".
    QString timeframes = "x";
    friend void PrintTo(const HostRow &row, std::ostream *out) { *out << row.name; }
};

using PluginInHost = testing::TestWithParam<HostRow>;

TEST_P(PluginInHost, TracesThroughTheLibraryWhenItIsThere)
{
    const HostRow &row = GetParam();
    QTemporaryDir dir;
    QString plugin = RECSCHED_PLUGIN;
    // Rows with alone set run a copy in the temporary folder instead of the built plug-in.
    if (row.alone) {
        ASSERT_TRUE(QFile::copy(RECSCHED_PLUGIN, plugin = dir.filePath("plugin.so")));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Inherited settings are dropped so each row's outcome depends only on its own environment
    // string.
    for (const char *key : {"QIRNLOG_FILE", "QIRNLOG_LEVEL", "LD_LIBRARY_PATH"})
        env.remove(key);
    const QMap<QString, QString> places{{"log", dir.filePath("log")},
                                        {"library", QFileInfo(QIRNLOG_LIBRARY).absolutePath()}};
    // Each pair is split at '='; a value naming a place becomes its path, any other passes as
    // written, so QIRNLOG_FILE=log points at the temporary folder's log file.
    for (const QString &pair : QString(row.environment).split(' ', Qt::SkipEmptyParts))
        env.insert(pair.section('=', 0, 0),
                   places.value(pair.section('=', 1), pair.section('=', 1)));
    const QJsonObject payload{{"ScheduleName", "A"}, {"timeframes", row.timeframes}};
    QProcess host;
    host.setProcessEnvironment(env);
    host.start(PLUGIN_HOST, {"--db", dir.filePath("db"), "--plugin", plugin, "request",
                             "AddSchedule", QJsonDocument(payload).toJson()});
    ASSERT_TRUE(host.waitForFinished(60000));
    EXPECT_EQ(host.exitCode(), 0);
    QFile log(dir.filePath("log"));
    // With QIRNLOG_FILE=stderr the records come from the host's standard error, otherwise from the
    // log file, where a file never written counts as no records.
    const QByteArray text = env.value("QIRNLOG_FILE") == "stderr" ? host.readAllStandardError()
                            : log.open(QIODevice::ReadOnly)       ? log.readAll()
                                                                  : QByteArray();
    EXPECT_EQ(traceRecords(text), row.records);
}

const QString kModule = "RecordingScheduleSettingSrv ";
const QStringList kError = {kModule + "2 Time frames parse error. x"};
// Format directives, a newline followed by a forged record header, and control characters. The
// expected record keeps all of it on one line, with newline, CR, tab, backslash and escape written
// as escape sequences.
const QString kForged = "%n%s\n2024-01-01T00:00:00.000Z Forged 2 y:1 z\r\t\\\x1b";
const QStringList kForgedRecord = {
    kModule +
    R"(2 Time frames parse error. %n%s\n2024-01-01T00:00:00.000Z Forged 2 y:1 z\r\t\\\x1b)"};

const QString kCut(20000, 'x');
// "Time frames parse error. " is 25 characters, so the message after the level is cut at 16384
// characters: 16359 of the client's, then the marker.
const QStringList kCutRecord = {kModule + "2 Time frames parse error. " + kCut.left(16384 - 25) +
                                "...(cut)"};

// clang-format off
const HostRow hostRows[] = {
    {"nothing_set_writes_nothing", "", {}},
    {"file_at_the_default_level_2", "QIRNLOG_FILE=log", kError},
    {"unreadable_level_is_the_default", "QIRNLOG_FILE=log QIRNLOG_LEVEL=verbose", kError},
    {"level_1_keeps_errors_out", "QIRNLOG_FILE=log QIRNLOG_LEVEL=1", {}},
    {"unwritable_path_writes_nothing", "QIRNLOG_FILE=/nonexistent/log QIRNLOG_LEVEL=5", {}},
    {"stderr_at_the_default_level", "QIRNLOG_FILE=stderr", kError},
    {"plugin_without_the_library_writes_nothing", "QIRNLOG_FILE=log QIRNLOG_LEVEL=5", {}, true},
    {"library_found_on_the_library_path", "QIRNLOG_FILE=log QIRNLOG_LEVEL=2 LD_LIBRARY_PATH=library", kError, true},
    {"client_text_cannot_forge_or_split_a_record", "QIRNLOG_FILE=log QIRNLOG_LEVEL=2", kForgedRecord, false, kForged},
    {"client_text_over_16_KiB_is_cut_and_marked", "QIRNLOG_FILE=log QIRNLOG_LEVEL=2", kCutRecord, false, kCut},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(QirnLogUtl, PluginInHost, testing::ValuesIn(hostRows),
                         [](const auto &info) { return info.param.name; });

TEST(QirnLogUtl, ExportsOnlyTheGlobalObjectFunction)
{
    QLibrary library(QIRNLOG_LIBRARY);
    EXPECT_NE(library.resolve("LogTrace_GetGlobalObject"), nullptr);
    // The mangled name is TraceLogger::registerModule(const char *); it must not resolve, so only
    // the C entry point is exported.
    EXPECT_EQ(library.resolve("_ZN11TraceLogger14registerModuleEPKc"), nullptr);
}

// Each writer also writes once more after each record, and once after a
// refused filter call: neither may appear, whatever the other threads asked.
TEST(QirnLogUtlThreads, ConcurrentWritersGiveWholeLinesOnlyAfterTheirOwnFilterCall)
{
    // The library reads its configuration when the process starts.
    const QString path = qEnvironmentVariable("QIRNLOG_FILE");
    if (path.isEmpty())
        GTEST_SKIP() << "CTest runs it with QIRNLOG_FILE set";
    // Truncates the log so only this test's records are counted.
    ASSERT_TRUE(QFile::resize(path, 0));
    LogTraceObject *log = nullptr;
    reinterpret_cast<LogTraceGetGlobalObjectFn>(
        QLibrary::resolve(QIRNLOG_LIBRARY, "LogTrace_GetGlobalObject"))(0, &log);
    ASSERT_NE(log, nullptr);
    std::int32_t module = 0;
    // Registration yields the module number that goes into the selector's upper bits.
    log->registerModule(log->context, 0, "Mod", &module);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([log, module, t] {
            const std::string filler(300, static_cast<char>('a' + t));
            for (int i = 0; i < 2000; ++i) {
                // The write runs only when the level 2 filter call accepts, so it belongs to that
                // call.
                if (log->filter(log->context, module << 8 | 2, 0, "w.cpp", t) == 0)
                    log->write(log->context, "%d %s", i, filler.c_str());
                log->write(log->context, "a second write for one filter call");
                // A level 5 call must be refused here; the write that then follows must leave
                // nothing.
                if (log->filter(log->context, module << 8 | 5, 0, "w.cpp", t) != 0)
                    log->write(log->context, "after a refused filter call");
            }
        });
    }
    for (std::thread &writer : writers)
        writer.join();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList records = traceRecords(file.readAll());
    // Only the accepted level 2 calls leave records: 4 threads × 2000 = 8000 lines.
    ASSERT_EQ(records.size(), 4 * 2000);
    // A line passes only as one writer's whole record: level 2, its counter and 300 of its own
    // letter. Interleaved or split writes fail the match.
    const QRegularExpression whole("^Mod 2 \\d+ (a{300}|b{300}|c{300}|d{300})$");
    for (const QString &record : records)
        ASSERT_TRUE(whole.match(record).hasMatch()) << record.toStdString();
}

int g_line = 0;

void traced(int value)
{
    // __LINE__ + 1 is the TRACE_SCOPE line; the error record's line is one further.
    g_line = __LINE__ + 1;
    TRACE_SCOPE("Sample::traced");
    TRACE_ERROR("%s, failed with %d", "Sample::traced", value);
    // Leaving by exception must still produce the scope's Leave record.
    throw std::runtime_error("left by an exception");
}

// A refused filter call comes before any argument is evaluated.
TEST(TraceFacility, ScopeAndErrorRecordsCarryModuleLevelAndOriginARefusedOneEvaluatesNothing)
{
    TestLog log;
    EXPECT_THROW(traced(3), std::runtime_error);
    log.refuseAll = true;
    int evaluated = 0;
    // Refused, so the arguments, ++evaluated among them, must never be evaluated.
    TRACE_ERROR("%d", ++evaluated);
    EXPECT_EQ(evaluated, 0);
    const QList<TestLog::Record> records = log.records();
    // Enter, the error and Leave; the refused call adds none.
    ASSERT_EQ(records.size(), 3);
    const auto expect = [&](int i, std::uint32_t selector, int line, const char *text) {
        EXPECT_EQ(records[i].selector, selector);
        EXPECT_EQ(records[i].sourceFile, __FILE__);
        EXPECT_EQ(records[i].sourceLine, line);
        EXPECT_EQ(records[i].text, text);
    };
    expect(0, 7 << 8 | 5, g_line, "Sample::traced, Enter");
    expect(1, 7 << 8 | 2, g_line + 1, "Sample::traced, failed with 3");
    expect(2, 7 << 8 | 5, 0, "Sample::traced, Leave");
}

} // namespace
