#include "ServedRequest.h"

#include "IPluginObjectBase.h"
#include "ReplyLine.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// Where the reply function leaves the reply's line for the waiting thread.
// The line is made on the thread that replied, from the reply as the
// plug-in gave it, so that only a byte array of this request's own crosses
// threads, moved: the reply's data stays shared with the plug-in's copies,
// which its own thread lets go of.
struct Handover
{
    std::mutex mutex;
    std::condition_variable replied;
    std::optional<QByteArray> line;
};

} // namespace

std::variant<QByteArray, Unanswered> sendAndWait(IPluginObjectBase &plugin,
                                                 const HostRequest &request,
                                                 const RequestSenderInfo &sender,
                                                 std::chrono::milliseconds timeout)
{
    // Owned by the reply function as much as by this caller, so that a late
    // reply never reaches a freed one.
    auto handover = std::make_shared<Handover>();
    ResponseCallback reply = [handover, command = request.command](bool flag, const QString &code,
                                                                   const QString &text,
                                                                   const QVariant &data) {
        QByteArray line = replyLine(command, ReplyCollector::Reply{flag, code, text, data});
        {
            const std::lock_guard<std::mutex> lock(handover->mutex);
            if (handover->line)
                return; // a second reply: the first stands
            handover->line = std::move(line);
        }
        handover->replied.notify_all();
    };
    QString thrown;
    try {
        plugin.Request(request.command, request.payload, sender, std::move(reply));
    } catch (const std::exception &e) {
        thrown = QStringLiteral("the plug-in threw: %1").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        thrown = QStringLiteral("the plug-in threw");
    }
    // A plug-in that threw may still have replied first; it will not later.
    std::unique_lock<std::mutex> lock(handover->mutex);
    if (handover->replied.wait_for(lock, thrown.isEmpty() ? timeout : std::chrono::milliseconds(0),
                                   [&] { return handover->line.has_value(); }))
        return std::move(*handover->line);
    if (!thrown.isEmpty())
        return Unanswered{true, thrown};
    return Unanswered{false, QStringLiteral("no reply within %1 ms").arg(timeout.count())};
}
