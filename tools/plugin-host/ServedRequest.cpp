#include "ServedRequest.h"

#include "IPluginObjectBase.h"

#include <exception>
#include <memory>

std::variant<ReplyCollector::Reply, Unanswered> sendAndWait(IPluginObjectBase &plugin,
                                                            const HostRequest &request,
                                                            const RequestSenderInfo &sender,
                                                            std::chrono::milliseconds timeout)
{
    // One collector per request, owned by its reply function as much as by
    // this caller, so that a late reply never reaches a freed one.
    auto replies = std::make_shared<ReplyCollector>();
    ResponseCallback reply = [replies, record = replies->replyFunction(0)](
                                 bool flag, const QString &code, const QString &text,
                                 const QVariant &data) { record(flag, code, text, data); };
    QString thrown;
    try {
        plugin.Request(request.command, request.payload, sender, std::move(reply));
    } catch (const std::exception &e) {
        thrown = QStringLiteral("the plug-in threw: %1").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        thrown = QStringLiteral("the plug-in threw");
    }
    // A plug-in that threw may still have replied first; it will not later.
    const std::optional<ReplyCollector::Reply> first =
        replies->waitForFirst(0, thrown.isEmpty() ? timeout : std::chrono::milliseconds(0));
    if (first)
        return *first;
    if (!thrown.isEmpty())
        return Unanswered{true, thrown};
    return Unanswered{false, QStringLiteral("no reply within %1 ms").arg(timeout.count())};
}
