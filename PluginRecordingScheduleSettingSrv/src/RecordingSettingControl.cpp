/*
 * Sends the recording server's time card requests through the tunnel and turns each answer into
 * the caller's completion. Each public operation composes a body, then calls Send with one of the
 * Bind helpers, which wraps the matching answer handler around the caller's completion. Send in
 * turn wraps that handler in a lambda holding a strong reference to the control. Answer handlers
 * first check the transport flag and response code through acceptedOrLogged, then parse the
 * content with the control's converter through answerTree. An empty completion is never called,
 * and nothing is logged for it.
 */
#include "RecordingSettingControl.h"

#include "RecordingScheduleSettingConstants.h"
#include "TimecardBounds.h"
#include "TimecardReadings.h"
#include "TimecardTemplate.h"
#include "TraceLog.h"

using namespace PluginRecordingScheduleSettingCommon;

namespace {

// Passed as the request kind on every send through the tunnel.
constexpr int RequestKind = 1;

// Both must hold: a transport success whose code is anything but ResultCode::Success still counts
// as refused.
bool accepted(bool ok, const QString &responseCode)
{
    return ok && responseCode == ResultCode::Success;
}

// Whether the server accepted a request; otherwise the error record of the
// answer handler named handler.
bool acceptedOrLogged(bool ok, const QString &code, const char *handler)
{
    if (accepted(ok, code))
        return true;
    TRACE_ERROR("RecordingSettingControl::%s, %s failed: success:%d, reqRespCode:%s", handler,
                handler, ok ? 1 : 0, code.toLocal8Bit().constData());
    return false;
}

// The tree of an accepted answer; nothing, after the handler's error record,
// for a refused request, content that does not parse, or a tree that
// readable (when given) turns down.
std::optional<QVariant> answerTree(const XML2Json &converter, bool ok, const QString &code,
                                   const QString &content, const char *handler,
                                   const char *unreadable,
                                   bool (*readable)(const QVariant &) = nullptr)
{
    // A refused request is logged here and never parsed, so it leaves one error record rather than
    // two.
    if (!acceptedOrLogged(ok, code, handler))
        return std::nullopt;
    QVariant tree = converter.parse(content);
    // Without readable, a tree is accepted on parsing alone; with it, a tree that parses but is
    // turned down is handled the same as content that does not parse.
    if (tree.isValid() && !tree.isNull() && (!readable || readable(tree)))
        return tree;
    TRACE_ERROR("RecordingSettingControl::%s, %s", handler, unreadable);
    return std::nullopt;
}

} // namespace

RecordingSettingControl::RecordingSettingControl(IKoltTunnelClient *tunnel) : m_tunnel(tunnel)
{}

// std::atomic cannot be copied, so the client identifier is loaded and stored; the converter is
// not in the list and starts default-constructed in the copy.
RecordingSettingControl::RecordingSettingControl(const RecordingSettingControl &other)
    : IRecordingSettingControl(other)
    , QEnableSharedFromThis<RecordingSettingControl>(other)
    , m_tunnel(other.m_tunnel)
    , m_clientId(other.m_clientId.load())
{}

RecordingSettingControl &RecordingSettingControl::operator=(const RecordingSettingControl &other)
{
    if (this != &other) {
        m_tunnel = other.m_tunnel;
        // Only the tunnel and the client identifier are assigned; the converter keeps its own
        // state.
        m_clientId.store(other.m_clientId.load());
    }
    return *this;
}

RecordingSettingControl::~RecordingSettingControl() = default;

void RecordingSettingControl::SetClientID(void *const clientId)
{
    // Read by every send made with Identity::Requester, which may run on the tunnel's thread.
    m_clientId.store(clientId);
}

bool RecordingSettingControl::Send(const QString &command, const QString &body, int timeoutMs,
                                   Identity identity, TunnelResponseHandler handler)
{
    // Without a tunnel nothing is sent and the completion never runs; the caller learns of it only
    // from the false return.
    if (!m_tunnel)
        return false;
    TunnelRequest request;
    request.flag = false;
    request.timeoutMs = timeoutMs;
    request.body = body;
    // The request holds its control: an owner that replaces or releases the
    // control while answers are on their way would otherwise leave the
    // handler with a dangling control.
    request.onResponse = [keepAlive = sharedFromThis(), handler = std::move(handler)](
                             bool ok, const QString &status, const QString &detail,
                             const QString &responseCode, const QString &content, bool flag) {
        handler(ok, status, detail, responseCode, content, flag);
    };
    // Requester sends carry whatever the last SetClientID stored, which is null until one is set;
    // Tunnel sends carry the tunnel's own identifier.
    void *const clientId =
        identity == Identity::Requester ? m_clientId.load() : m_tunnel->GetClientID();
    return m_tunnel->SendRequest(PluginId, clientId, RequestKind, command, request);
}

TunnelResponseHandler RecordingSettingControl::BindResult(ControlResultCallback done)
{
    // Captures the raw this: it stays valid only because Send stores this handler beside the
    // strong reference it takes to the control.
    return [this, done = std::move(done)](bool ok, const QString &status, const QString &detail,
                                          const QString &code, const QString &content, bool flag) {
        HdlrTunnelReqCallback(ok, status, detail, code, content, flag, done);
    };
}

TunnelResponseHandler RecordingSettingControl::BindTimecardList(TimecardListCallback done)
{
    return [this, done = std::move(done)](bool ok, const QString &status, const QString &detail,
                                          const QString &code, const QString &content, bool flag) {
        HdlrTunnelReqGetRecTimecard(ok, status, detail, code, content, flag, done);
    };
}

TunnelResponseHandler RecordingSettingControl::BindTimecardId(TimecardIdCallback done)
{
    return [this, done = std::move(done)](bool ok, const QString &status, const QString &detail,
                                          const QString &code, const QString &content, bool flag) {
        HdlrAddScheduleCallback(ok, status, detail, code, content, flag, done);
    };
}

bool RecordingSettingControl::GetAllScheduleTimecardInfo(TimecardListCallback done)
{
    return Send(TunnelCommand::GetRecTmcard, Template::GetAllTimecards, Timeout::Minimum,
                Identity::Tunnel, BindTimecardList(std::move(done)));
}

bool RecordingSettingControl::GetScheduleTimecardInfoById(int timecardId, TimecardListCallback done)
{
    // The identifier goes in as its decimal text, so 42 fills the template's slot with "42".
    const QString body =
        TimecardTemplate::filled(Template::GetTimecardById, {QString::number(timecardId)});
    return Send(TunnelCommand::GetRecTmcard, body, Timeout::Minimum, Identity::Tunnel,
                BindTimecardList(std::move(done)));
}

void RecordingSettingControl::HdlrTunnelReqGetRecTimecard(bool ok, const QString &, const QString &,
                                                          const QString &responseCode,
                                                          const QString &content, bool flag,
                                                          TimecardListCallback done)
{
    if (!done)
        return;
    // Past the bounds the answer is unreadable: every reader of the time
    // cards would otherwise build work without limit from what it says.
    const std::optional<QVariant> tree =
        answerTree(m_converter, ok, responseCode, content, "HdlrTunnelReqGetRecTimecard",
                   "parse Get Recording Timecard failed.", &TimecardBounds::withinBounds);
    // On failure the completion still runs once, with an empty list and empty content.
    if (!tree)
        return done(false, flag, {}, QString());
    const QVariant timecards =
        tree->toMap().value(TimecardKey::GetRecTmcardRes).toMap().value(TimecardKey::Tmcard);
    // The raw answer text is handed on beside the list, for callers that read the time card text
    // themselves.
    done(true, flag, TransContentAsList(timecards), content);
}

void RecordingSettingControl::HdlrAddScheduleCallback(bool ok, const QString &, const QString &,
                                                      const QString &responseCode,
                                                      const QString &content, bool flag,
                                                      TimecardIdCallback done)
{
    if (!done)
        return;
    const std::optional<QVariant> tree =
        answerTree(m_converter, ok, responseCode, content, "HdlrAddScheduleCallback",
                   "parse InsRecTmcardRes failed.");
    // An answer without the identifier still counts as success.
    const QVariant created = tree ? tree->toMap().value(TimecardKey::InsRecTmcardRes) : QVariant();
    // Success follows only from whether the answer was accepted and parsed. A missing
    // InsRecTmcardRes or TmcardID gives an empty identifier with success still true.
    done(tree.has_value(), flag, created.toMap().value(TimecardKey::TmcardID).toString());
}

void RecordingSettingControl::HdlrTunnelReqCallback(bool ok, const QString &, const QString &,
                                                    const QString &responseCode, const QString &,
                                                    bool flag, ControlResultCallback done)
{
    if (done)
        done(acceptedOrLogged(ok, responseCode, "HdlrTunnelReqCallback"), flag);
}

QList<QVariant> RecordingSettingControl::TransContentAsList(const QVariant &content)
{
    return TimecardReadings::asList(content);
}
