// Any command with any payload through the plug-in's Request, against a
// tunnel whose answers come from the input too. Checked on every input: the
// request gets exactly one reply, with the code "0" or "-1", whatever the
// tunnel does.
//
// The input, line by line:
//   the command name
//   the payload as JSON (an empty line: no payload; text that is no JSON
//   goes as a string)
//   how answers come: "at-once" (inside the send), "later" (on this thread
//   after Request returns), "gone" (later, the plug-in deleted first) or
//   "thread" (on the tunnel's own thread)
//   then one step per send, in order, each a header line and the content
//   below it up to the next header:
//     "=refuse"                     the send is refused
//     "=answer OK CODE [flag]"      OK is "ok" or "fail"; CODE any text
// Sends past the last step are refused, so every input does bounded work.

#include "LocalFrameworkTools.h"
#include "PluginRecordingScheduleSettingSrv.h"
#include "ReplyCollector.h"
#include "RequestSenderInfo.h"
#include "TestTunnel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>

namespace {

using namespace Qt::StringLiterals;

struct Step
{
    bool refused = false;
    TestTunnel::Answer answer;
};

enum class Timing { AtOnce, Later, Gone, Thread };

struct Script
{
    QString command;
    QVariant payload;
    Timing timing = Timing::AtOnce;
    std::deque<Step> steps;
};

QVariant payloadOf(const QString &line)
{
    if (line.isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(u"["_s.append(line).append(u']').toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return line;
    return document.array().first().toVariant();
}

Timing timingOf(const QString &line)
{
    if (line == "later"_L1)
        return Timing::Later;
    if (line == "gone"_L1)
        return Timing::Gone;
    if (line == "thread"_L1)
        return Timing::Thread;
    return Timing::AtOnce;
}

Step stepOf(const QString &header)
{
    const QStringList words = header.mid(1).split(u' ', Qt::SkipEmptyParts);
    Step step;
    if (words.value(0) != "answer"_L1) {
        step.refused = true;
        return step;
    }
    step.answer.ok = words.value(1) == "ok"_L1;
    step.answer.code = words.value(2);
    step.answer.flag = words.value(3) == "flag"_L1;
    return step;
}

Script scriptOf(const QString &input)
{
    const QStringList lines = input.split(u'\n');
    Script script;
    script.command = lines.value(0);
    script.payload = payloadOf(lines.value(1));
    script.timing = timingOf(lines.value(2));
    for (qsizetype i = 3; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(u'=')) {
            script.steps.push_back(stepOf(lines.at(i)));
        } else if (!script.steps.empty()) {
            QString &content = script.steps.back().answer.content;
            if (!content.isEmpty())
                content += u'\n';
            content += lines.at(i);
        }
    }
    return script;
}

TestTunnel::Delivery deliveryOf(Timing timing)
{
    switch (timing) {
    case Timing::AtOnce:
        return TestTunnel::Delivery::Immediately;
    case Timing::Later:
    case Timing::Gone:
        return TestTunnel::Delivery::Held;
    case Timing::Thread:
        return TestTunnel::Delivery::OtherThread;
    }
    return TestTunnel::Delivery::Immediately;
}

[[noreturn]] void fail(const char *what, int replies)
{
    std::fprintf(stderr, "%s: %d replies\n", what, replies);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Script script = scriptOf(
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    const Timing timing = script.timing;

    ReplyCollector replies;
    // The steps are taken under the tunnel's lock, one per send, on
    // whichever thread sends.
    auto steps = std::make_shared<std::deque<Step>>(std::move(script.steps));
    auto next = std::make_shared<std::optional<Step>>();
    TestTunnel tunnel(deliveryOf(timing));
    tunnel.setRefusal([steps, next](const TestTunnel::Sent &) {
        if (steps->empty() || steps->front().refused) {
            if (!steps->empty())
                steps->pop_front();
            return true;
        }
        *next = steps->front();
        steps->pop_front();
        return false;
    });
    tunnel.setResponder([next](const TestTunnel::Sent &) { return (*next)->answer; });

    LocalFrameworkTools framework(&tunnel);
    auto plugin = std::make_unique<PluginRecordingScheduleSettingSrv>();
    if (!plugin->InitialPluginBase(&framework))
        fail("initialisation failed", 0);
    plugin->Request(script.command, script.payload, RequestSenderInfo{}, replies.replyFunction(0));
    // Answers that come after the plug-in was deleted still reply, once.
    if (timing == Timing::Gone)
        plugin.reset();
    tunnel.deliverAll();
    tunnel.waitIdle();
    const int count = replies.replyCount(0);
    if (count != 1)
        fail(count == 0 ? "no reply" : "more than one reply", count);
    const QString code = replies.waitForFirst(0, std::chrono::milliseconds(0))->code;
    if (code != "0"_L1 && code != "-1"_L1)
        fail(qPrintable(u"a reply with code \""_s + code + u'"'), count);
    return 0;
}
