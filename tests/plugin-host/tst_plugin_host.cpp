// plugin-host driven as a process, as tools drive it: each case of the
// transcript files under data/ (their format: data/README.md) must print
// exactly what the file shows, the worked examples and commands also through
// --server against a recording-server process.

#include "RecordingServerProcess.h"
#include "RunSql.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

QString readText(const QString &fileName)
{
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
    return QString::fromUtf8(file.readAll());
}

// A step's arguments: words split at spaces, but a word that begins with
// "{", "[", "<" or "'" takes the rest of the line, single quotes removed.
QStringList words(const QString &line)
{
    static const QRegularExpression word(u"['{\\[<].*|[^ ]+"_s);
    QStringList result;
    for (auto it = word.globalMatch(line); it.hasNext();) {
        const QString found = it.next().captured();
        result << (found.startsWith(u'\'') ? found.mid(1, found.size() - 2) : found);
    }
    return result;
}

// Paths that differ from build to build, written by name in the transcripts.
const std::vector<std::pair<QString, QString>> Places = {
    {u"$MISBEHAVING"_s, QStringLiteral(MISBEHAVING_PLUGIN_FILE)},
    {u"$OTHER_LIBRARY"_s, QStringLiteral(OTHER_LIBRARY_FILE)},
    {u"$HOST"_s, QStringLiteral(PLUGIN_HOST_FILE)},
    {u"$DATA"_s, QStringLiteral(TEST_DATA_DIR)},
};

// Arguments pass through QProcess as text, so bytes that are not UTF-8 are
// written \xNN and made by bash's printf.
const QRegularExpression EscapedByte(uR"(\\x[0-9A-Fa-f]{2})"_s);
const char *const ShellBytes =
    R"sh(p=$1; shift; n=$#; for w; do set -- "$@" "$(printf '%b' "$w")"; done; shift $n; exec "$p" "$@")sh";

class HostRun
{
public:
    // Over HTTP, each run is given --server with a recording-server on the
    // run's database; a seed step starts that server with --seed instead, and
    // a run's --answer-layout restarts it with that layout.
    explicit HostRun(bool overHttp = false) : m_overHttp(overHttp) {}

    // Runs one step and gives its part of the transcript.
    QString step(QString arguments, const QString &input)
    {
        for (const auto &[name, place] : Places)
            arguments.replace(name, place);
        arguments.replace(u"$TMP"_s, m_dir.path());
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_DATA_HOME"_s, m_dir.path());
        environment.remove(u"QIRNLOG_FILE"_s);
        process.setProcessEnvironment(environment);
        QStringList given = words(arguments);
        if (!given.isEmpty() && given.first().startsWith(u'>'))
            process.setStandardOutputFile(given.takeFirst().mid(1));
        if (m_overHttp && given.value(0) == u"seed"_s) {
            startServer({u"--seed"_s, given.value(1)});
            return QString();
        }
        if (m_overHttp && given.value(0) == u"--answer-layout"_s)
            startServer({given.takeFirst(), given.takeFirst()});
        if (m_overHttp && !m_server)
            startServer({});
        if (m_overHttp)
            given = QStringList{u"--server"_s, m_server->url} + given;
        // A run against a server names no database of its own.
        const QStringList database =
            given.contains(u"--server"_s)
                ? QStringList()
                : QStringList{u"--db"_s, m_dir.filePath(u"server.sqlite"_s)};
        const QStringList all =
            database + QStringList{u"--exchanges"_s, m_dir.filePath(u"exchanges.jsonl"_s)} + given;
        if (arguments.contains(EscapedByte))
            process.start(u"/bin/bash"_s, QStringList{u"-c"_s, QString::fromUtf8(ShellBytes),
                                                      u"sh"_s, QStringLiteral(PLUGIN_HOST_FILE)} +
                                              all);
        else
            process.start(QStringLiteral(PLUGIN_HOST_FILE), all);
        process.write(input.toUtf8());
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(120000)) << arguments.toStdString();
        QString text = QString::fromUtf8(process.readAllStandardOutput());
        for (const QString &line : QString::fromUtf8(process.readAllStandardError()).split(u'\n'))
            text += line.isEmpty() ? QString() : "! "_L1 + line + u'\n';
        text += exchanges();
        const int status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        text += status == 0 ? QString() : u"= %1\n"_s.arg(status);
        text.replace(m_dir.path(), u"$TMP"_s);
        for (const auto &[name, place] : Places)
            text.replace(place, name);
        return text;
    }

    // Copies data/NAME into the run's folder, where a run may change it.
    void copy(const QString &name)
    {
        EXPECT_TRUE(QFile::copy(QStringLiteral(TEST_DATA_DIR "/") + name, m_dir.filePath(name)))
            << name.toStdString();
    }

private:
    void startServer(const QStringList &options)
    {
        m_server.reset();
        m_server =
            std::make_unique<RecordingServerProcess>(m_dir.filePath(u"server.sqlite"_s), options);
    }

    QString exchanges()
    {
        QFile file(m_dir.filePath(u"exchanges.jsonl"_s));
        QString text;
        if (!file.open(QIODevice::ReadOnly))
            return text;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QJsonObject e = QJsonDocument::fromJson(line).object();
            if (!e.isEmpty())
                text += u">> %1 %2 %3\n<< %4%5\n"_s.arg(
                    e["ownIdentity"_L1].toBool() ? u"own"_s : e["identity"_L1].toString(),
                    e["command"_L1].toString(), e["body"_L1].toString(), e["outcome"_L1].toString(),
                    e["code"_L1].toString().isEmpty() ? QString()
                                                      : u" "_s + e["code"_L1].toString());
        }
        file.remove();
        return text;
    }

    QTemporaryDir m_dir;
    const bool m_overHttp;
    std::unique_ptr<RecordingServerProcess> m_server; // ends before the folder
};

struct Case
{
    std::string name;
    QString text;
    bool overHttp = false;
};

// The cases of one transcript file, each after a "## name" line.
std::vector<Case> casesOf(const char *fileName)
{
    std::vector<Case> cases;
    const QString text =
        readText(QDir(QStringLiteral(TEST_DATA_DIR)).filePath(QString::fromUtf8(fileName)));
    for (const QString &part : text.split(u"## "_s, Qt::SkipEmptyParts)) {
        const qsizetype end = part.indexOf(u'\n');
        cases.push_back({part.left(end).replace(u' ', u'_').toStdString(), part.mid(end + 1)});
    }
    return cases;
}

// The cases that apply to a recording-server process: not those of the
// embedded server's own files or demo.
std::vector<Case> overHttp(std::vector<Case> cases)
{
    std::vector<Case> kept;
    for (Case &c : cases) {
        if (!QRegularExpression(u"^(\\$ demo|\\+ )"_s, QRegularExpression::MultilineOption)
                 .match(c.text)
                 .hasMatch())
            kept.push_back({std::move(c.name), std::move(c.text), true});
    }
    return kept;
}

class Transcript : public testing::TestWithParam<Case>
{};

TEST_P(Transcript, PrintsExactlyWhatTheFileShows)
{
    HostRun run(GetParam().overHttp);
    QString actual;
    for (const QString &step : ('\n' + GetParam().text).split(u"\n$ "_s, Qt::SkipEmptyParts)) {
        if (step.startsWith("\n+ "_L1)) { // "+ NAME" lines before the first run
            for (const QString &line : step.mid(1).split(u'\n')) {
                actual += line + u'\n';
                run.copy(line.mid(2));
            }
            continue;
        }
        const QStringList lines = step.split(u'\n');
        actual += "$ "_L1 + lines.first() + u'\n';
        QString input;
        for (const QString &line : lines) {
            if (line.startsWith("| "_L1)) {
                actual += line + u'\n';
                input += line.mid(2) + u'\n';
            }
        }
        actual += run.step(lines.first(), input);
    }
    EXPECT_EQ(actual.toStdString(), GetParam().text.trimmed().append(u'\n').toStdString());
}

const auto caseName = [](const testing::TestParamInfo<Case> &info) { return info.param.name; };
#define TRANSCRIPTS(suite, file)                                                                   \
    INSTANTIATE_TEST_SUITE_P(suite, Transcript, testing::ValuesIn(casesOf(file)), caseName)
TRANSCRIPTS(WorkedExamples, "examples.txt");
TRANSCRIPTS(Commands, "commands.txt");
TRANSCRIPTS(Usage, "usage.txt");
TRANSCRIPTS(Failures, "failures.txt");
INSTANTIATE_TEST_SUITE_P(WorkedExamplesOverHttp, Transcript,
                         testing::ValuesIn(overHttp(casesOf("examples.txt"))), caseName);
INSTANTIATE_TEST_SUITE_P(CommandsOverHttp, Transcript,
                         testing::ValuesIn(overHttp(casesOf("commands.txt"))), caseName);

// A session of writes, each adding a time card named PREFIX1 to PREFIXcount.
QByteArray addingSession(const QByteArray &prefix, int count)
{
    QByteArray session;
    for (int i = 1; i <= count; ++i)
        session +=
            R"({"command": "AddSchedule", "payload": {"ScheduleName": ")" + prefix +
            QByteArray::number(i) +
            R"(", "timeframes": "{\"Rectangles\":[{\"Bottom\":18,\"Left\":0,\"RecordingMode\":\"Continuous\",\"Right\":5,\"Top\":8}]}"}})"
            "\n";
    return session;
}

// plugin-host running a session against a server, its input written.
std::unique_ptr<QProcess> hostSession(const QString &url, const QByteArray &session)
{
    auto host = std::make_unique<QProcess>();
    host->start(QStringLiteral(PLUGIN_HOST_FILE),
                {u"--server"_s, url, u"--reply-timeout"_s, u"20000"_s, u"session"_s});
    host->write(session);
    host->closeWriteChannel();
    return host;
}

// Two hosts write to one server, interleaved, until it is SIGKILLed in the
// middle of their sessions. Every request gets exactly one reply, "-1" where
// its exchange failed, and each host ends with status 0. The database is
// whole and each time card stands once: those answered "0", and at most one
// a host's cut exchange left. A server restarted on it serves the next request.
TEST(SharedServer, TwoHostsWritingThenKilledEachRequestHasOneReplyAndEachTimeCardStandsOnce)
{
    constexpr int Writes = 300;
    QTemporaryDir dir;
    const QString database = dir.filePath(u"server.sqlite"_s);
    auto server = std::make_unique<RecordingServerProcess>(database);
    std::unique_ptr<QProcess> hosts[] = {hostSession(server->url, addingSession("A", Writes)),
                                         hostSession(server->url, addingSession("B", Writes))};
    QByteArray replies[2];
    for (int h = 0; h < 2; ++h) // both are writing
        while (replies[h].count('\n') < 20 && hosts[h]->waitForReadyRead(20000))
            replies[h] += hosts[h]->readAllStandardOutput();
    server->signal(SIGKILL);
    int answered = 0, failed = 0;
    for (int h = 0; h < 2; ++h) {
        ASSERT_TRUE(hosts[h]->waitForFinished(60000));
        EXPECT_EQ(hosts[h]->exitCode(), 0) << hosts[h]->readAllStandardError().toStdString();
        replies[h] += hosts[h]->readAllStandardOutput();
        EXPECT_EQ(replies[h].count('\n'), Writes) << "one reply per request";
        answered += int(replies[h].count(R"("code": "0")"));
        failed += int(replies[h].count(R"("code": "-1")"));
    }
    EXPECT_EQ(answered + failed, 2 * Writes);
    EXPECT_GT(failed, 0) << "the kill came in the middle of the sessions";
    server.reset();
    EXPECT_EQ(sqlValue(database, u"PRAGMA integrity_check"_s), u"ok"_s);
    const QString added = u"FROM tmcard WHERE name GLOB '[A-Z][0-9]*'"_s;
    EXPECT_EQ(sqlValue(database, "SELECT COUNT(*) - COUNT(DISTINCT name) "_L1 + added), u"0"_s);
    const int stored = sqlValue(database, "SELECT COUNT(*) "_L1 + added).toInt();
    EXPECT_GE(stored, answered);
    EXPECT_LE(stored, answered + 2);

    server = std::make_unique<RecordingServerProcess>(database);
    const std::unique_ptr<QProcess> after = hostSession(server->url, addingSession("Z", 1));
    ASSERT_TRUE(after->waitForFinished(20000));
    EXPECT_TRUE(after->readAllStandardOutput().contains(R"("code": "0")"));
}

// The README's session example is the real one: the input file and what the
// transcript case of that name prints (exchanges aside) stand in the README.
TEST(Readme, SessionExampleMatchesTheRealOutput)
{
    const QString readme = readText(QStringLiteral(SOURCE_ROOT "/tools/plugin-host/README.md")) +
                           readText(QStringLiteral(SOURCE_ROOT "/README.md"));
    QString shown = readText(QStringLiteral(TEST_DATA_DIR "/session.jsonl"));
    for (const Case &c : casesOf("commands.txt"))
        shown += c.name == "README_session_example" ? c.text : QString();
    for (const QString &line : shown.split(u'\n')) {
        const bool notShown =
            line.isEmpty() || QStringList{u"$ "_s, u">>"_s, u"<<"_s}.contains(line.left(2));
        EXPECT_TRUE(notShown || readme.contains(line)) << line.toStdString();
    }
}

} // namespace
