// The operations that change time cards on the recording server, and the
// lookups of the plug-in's own time cards by their fixed names.
#include "RecordingSettingControl.h"

#include "CameraList.h"
#include "FixedSchedule.h"
#include "RecordingScheduleSettingConstants.h"
#include "TimecardAnswerText.h"
#include "TimecardTemplate.h"

#include <QXmlStreamReader>

#include <algorithm>

using namespace PluginRecordingScheduleSettingCommon;
using namespace Qt::Literals::StringLiterals;
using TimecardTemplate::escaped;
using TimecardTemplate::filled;

namespace {

// A time card message whose "Mapping" content (marker %mappingMarker of
// pattern) writeMapping writes into the body in place: a schedule's mapping
// may run to megabytes, and filled in as an argument it would be copied once
// more.
template <typename WriteMapping>
QString bodyWithMapping(QStringView pattern, int mappingMarker,
                        std::initializer_list<QStringView> args, WriteMapping writeMapping)
{
    const auto [before, after] = TimecardTemplate::around(pattern, mappingMarker);
    QString body;
    // The same arguments fill both halves, so a marker before the mapping and one after it resolve
    // from one list; the entry at the mapping marker's place is left empty by every caller here,
    // since writeMapping writes that content.
    TimecardTemplate::appendFilled(body, before, args);
    writeMapping(body);
    TimecardTemplate::appendFilled(body, after, args);
    return body;
}

// From the argument lists below: the insert template takes the name at %1, the mapping at %2 and
// the camera list at %3; the update template takes revision, identifier and name at %1 to %3, the
// mapping at %4 and the camera list at %5.
constexpr int InsertMappingMarker = 2;
constexpr int UpdateMappingMarker = 4;

} // namespace

// Inserts a new time card with no cameras, the name escaped and the mapping composed from content;
// the answer reaches done through BindTimecardId.
bool RecordingSettingControl::AddSchedule(const QString &name, const QString &content,
                                          TimecardIdCallback done)
{
    // Without a tunnel nothing is sent and done is never called; the false return is the caller's
    // only answer.
    if (!m_tunnel)
        return false;
    const QString body =
        bodyWithMapping(Template::InsertTimecard, InsertMappingMarker, {escaped(name), {}, {}},
                        [&](QString &out) { ComposeScheRecTimeframeMsg(out, content); });
    return Send(TunnelCommand::InsRecTmcard, body, Timeout::Minimum, Identity::Requester,
                BindTimecardId(std::move(done)));
}

// Both the fixed and the customize time cards come through here; perCamera scales the timeout with
// the number of distinct cameras, otherwise the minimum is used.
bool RecordingSettingControl::InsertFixedTimecard(const FixedSchedule &fixed,
                                                  const QString &content,
                                                  const QList<QVariant> &cameras, bool perCamera,
                                                  ControlResultCallback done)
{
    if (!m_tunnel)
        return false;
    // Each camera once: a client's list that names one twice would otherwise
    // stand twice on the new time card.
    const QList<QVariant> held = CameraList().merge(cameras).entries();
    const QString body =
        bodyWithMapping(Template::InsertTimecard, InsertMappingMarker,
                        {fixed.timecardName, {}, ComposeCamRecGrpListMsg(held)},
                        [&](QString &out) { AppendMappingOf(out, fixed, content); });
    // Refused with FixedNameTaken, the request lost a race with another one
    // that created the time card between its read and this insert.
    TunnelResponseHandler handler = [this, &fixed, content, held, done = std::move(done)](
                                        bool ok, const QString &status, const QString &detail,
                                        const QString &code, const QString &answer, bool flag) {
        // Only an accepted answer with the FixedNameTaken code takes the join path; any other
        // answer reaches the caller's completion unchanged.
        ControlResultCallback then = done;
        if (ok && code == ServerResponse::FixedNameTaken && done)
            then = [this, &fixed, content, held, done](bool, bool refusedFlag) {
                JoinFixedTimecard(fixed, content, held, refusedFlag, done);
            };
        HdlrTunnelReqCallback(ok, status, detail, code, answer, flag, then);
    };
    return Send(TunnelCommand::InsRecTmcard, body,
                perCamera ? Timeout::forCameras(held.size()) : Timeout::Minimum, Identity::Tunnel,
                std::move(handler));
}

// Reads every time card, picks the one holding the fixed name, and updates it with the cameras
// this request wanted, merged with those already on it, so the request that lost the race still
// lands its cameras.
void RecordingSettingControl::JoinFixedTimecard(const FixedSchedule &fixed, const QString &content,
                                                const QList<QVariant> &cameras, bool flag,
                                                ControlResultCallback done)
{
    const auto join = [this, &fixed, content, cameras, done](bool ok, bool readFlag,
                                                             const QList<QVariant> &timecards,
                                                             const QString &) {
        // A failed read gives an empty map, and so does a read in which no card has that name;
        // both end as a failure below.
        const QMap<QString, QVariant> winner =
            ok ? GetTimecardInfoByName(timecards, fixed.timecardName) : QMap<QString, QVariant>();
        // UpdateFixedTimecard returns false only when there is no tunnel or the send is refused,
        // and then done is never called by it, so it is called here.
        if (winner.isEmpty() || !UpdateFixedTimecard(fixed, winner, content, cameras, done))
            done(false, readFlag);
    };
    // The read was not sent, so join never runs; the flag of the refused insert is passed on.
    if (!GetAllScheduleTimecardInfo(join))
        done(false, flag);
}

bool RecordingSettingControl::CreateCustomizeTimecard(const QString &content,
                                                      const QList<QVariant> &cameras,
                                                      ControlResultCallback done)
{
    // Only the customize card carries client content; the two default cards below pass empty
    // content and rely on the fixed schedule's own mapping.
    return InsertFixedTimecard(FixedSchedule::customize(), content, cameras, false,
                               std::move(done));
}

bool RecordingSettingControl::CreateDefaultContinuousTimecard(const QList<QVariant> &cameras,
                                                              ControlResultCallback done)
{
    return InsertFixedTimecard(FixedSchedule::continuous(), QString(), cameras, true,
                               std::move(done));
}

bool RecordingSettingControl::CreateDefaultEventTimecard(const QList<QVariant> &cameras,
                                                         ControlResultCallback done)
{
    return InsertFixedTimecard(FixedSchedule::event(), QString(), cameras, true, std::move(done));
}

// Unlike the fixed cards, the client's revision, identifier and name are escaped, and the camera
// list replaces the card's current one rather than adding to it.
bool RecordingSettingControl::UpdateSchedule(const QString &revision, const QString &timecardId,
                                             const QString &name, const QString &content,
                                             const QList<QVariant> &cameras,
                                             ControlResultCallback done)
{
    if (!m_tunnel)
        return false;
    // Each camera once: a client's list that names one twice would otherwise
    // stand twice on the time card.
    const QList<QVariant> held = CameraList().merge(cameras).entries();
    const QString body = bodyWithMapping(
        Template::UpdateTimecard, UpdateMappingMarker,
        {escaped(revision), escaped(timecardId), escaped(name), {}, ComposeCamRecGrpListMsg(held)},
        [&](QString &out) { ComposeScheRecTimeframeMsg(out, content); });
    // The timeout grows with the number of distinct cameras in held, not with the length of the
    // client's list.
    return Send(TunnelCommand::UpdRecTmcard, body, Timeout::forCameras(held.size()),
                Identity::Requester, BindResult(std::move(done)));
}

// A fixed schedule that carries its own mapping text writes it as it stands and ignores content;
// one with an empty mapping composes it from content.
void RecordingSettingControl::AppendMappingOf(QString &out, const FixedSchedule &fixed,
                                              const QString &content) const
{
    if (fixed.mapping.isEmpty())
        ComposeScheRecTimeframeMsg(out, content);
    else
        out.append(fixed.mapping);
}

bool RecordingSettingControl::UpdateFixedTimecard(const FixedSchedule &fixed,
                                                  const QMap<QString, QVariant> &summary,
                                                  const QString &content,
                                                  const QList<QVariant> &cameras,
                                                  ControlResultCallback done)
{
    if (!m_tunnel)
        return false;
    // The caller's cameras come first, then those already on the card; merge keeps each camera
    // once, so a camera on both lists is written a single time.
    const QList<QVariant> merged =
        CameraList()
            .merge(cameras)
            .merge(TransContentAsList(summary.value(TimecardKey::CamList)))
            .entries();
    // Revision and identifier come from the summary that GetTimecardInfoByName built; an empty
    // string there is sent as it is.
    const QString body =
        bodyWithMapping(Template::UpdateTimecard, UpdateMappingMarker,
                        {escaped(summary.value(TimecardKey::Revision).toString()),
                         escaped(summary.value(TimecardKey::TmcardID).toString()),
                         fixed.timecardName,
                         {},
                         ComposeCamRecGrpListMsg(merged)},
                        [&](QString &out) { AppendMappingOf(out, fixed, content); });
    return Send(TunnelCommand::UpdRecTmcard, body, Timeout::Minimum, Identity::Tunnel,
                BindResult(std::move(done)));
}

bool RecordingSettingControl::UpdateCustomizeTimecard(const QMap<QString, QVariant> &summary,
                                                      const QString &content,
                                                      const QList<QVariant> &cameras,
                                                      ControlResultCallback done)
{
    return UpdateFixedTimecard(FixedSchedule::customize(), summary, content, cameras,
                               std::move(done));
}

bool RecordingSettingControl::UpdateDefaultContinuousTimecard(
    const QMap<QString, QVariant> &summary, const QList<QVariant> &cameras,
    ControlResultCallback done)
{
    return UpdateFixedTimecard(FixedSchedule::continuous(), summary, QString(), cameras,
                               std::move(done));
}

bool RecordingSettingControl::UpdateDefaultEventTimecard(const QMap<QString, QVariant> &summary,
                                                         const QList<QVariant> &cameras,
                                                         ControlResultCallback done)
{
    return UpdateFixedTimecard(FixedSchedule::event(), summary, QString(), cameras,
                               std::move(done));
}

bool RecordingSettingControl::DeleteSchedule(const QMap<QString, QVariant> &timecard,
                                             ControlResultCallback done)
{
    const QString revision = timecard.value(TimecardKey::Revision).toString();
    const QString timecardId = timecard.value(TimecardKey::TmcardID).toString();
    // A card without a revision or an identifier is never sent for deletion, and done is not
    // called.
    if (revision.isEmpty() || timecardId.isEmpty())
        return false;
    const QString body = filled(Template::DeleteTimecard, {escaped(revision), escaped(timecardId)});
    return Send(TunnelCommand::DelTmcard, body, Timeout::Minimum, Identity::Requester,
                BindResult(std::move(done)));
}

bool RecordingSettingControl::UpdateTimecardCameraList(const QString &answer,
                                                       const QList<QVariant> &cameras,
                                                       ControlResultCallback done, int timeoutMs)
{
    // An empty answer, or one not framed as a single GetRecTmcardRes, returns false before
    // anything is sent.
    if (!m_tunnel || answer.isEmpty() || !done)
        return false;
    std::optional<QString> timecard = TimecardAnswerText::timecardOf(answer);
    if (!timecard)
        return false;
    const TimecardAnswerText::CameraListPlace place = TimecardAnswerText::cameraListIn(*timecard);
    std::optional<QString> body;
    // Replace and Insert both write the given cameras as a whole new list; Insert has a length of
    // 0, so nothing of the card is cut and the list goes in before "</Tmcard>".
    switch (place.kind) {
    case TimecardAnswerText::CameraListPlace::Replace:
    case TimecardAnswerText::CameraListPlace::Insert:
        body = CameraListUpdateBody(*timecard, place.start, place.length,
                                    ComposeCamRecGrpListMsg(cameras));
        break;
    case TimecardAnswerText::CameraListPlace::Unchanged:
        // A card with no place for a camera list goes back as the server sent it, and the cameras
        // passed in are not written.
        body = CameraListUpdateBody(*timecard, 0, 0, QString());
        break;
    case TimecardAnswerText::CameraListPlace::Unreadable:
        return false;
    }
    if (!body)
        return false;
    // A caller's timeout below the minimum is raised to it.
    return Send(TunnelCommand::UpdRecTmcard, *body, std::max(timeoutMs, Timeout::Minimum),
                Identity::Requester, BindResult(std::move(done)));
}

// Wraps the time card text in the update frame and swaps the span [start, start + length) for
// cameraList; a length of 0 with an empty list returns the card unedited but still checked.
std::optional<QString>
RecordingSettingControl::CameraListUpdateBody(const QString &timecard, qsizetype start,
                                              qsizetype length, const QString &cameraList) const
{
    static const std::pair<QStringView, QStringView> frame =
        TimecardTemplate::around(Template::UpdateTimecardText, 1);
    const QStringView open = frame.first;
    const QStringView close = frame.second;
    const QStringView before = QStringView(timecard).left(start);
    const QStringView after = QStringView(timecard).mid(start + length);
    const auto bodyWith = [&](QStringView list) {
        QString body;
        body.reserve(open.size() + before.size() + list.size() + after.size() + close.size());
        body.append(open).append(before).append(list).append(after).append(close);
        return body;
    };
    // The server's text is checked around an empty camera list standing in
    // for ours: the server must never get a half-edited answer, and reading
    // the whole body would read every camera once more. The stand-in must
    // read as an element of its own, not as text inside a comment or a
    // section; then any well-formed element in its place keeps the body
    // well-formed, and the camera list is ours, escaped throughout.
    // A list found inside a comment would otherwise be edited there, and the
    // update reported done with the time card's real list unchanged.
    const bool edited = length > 0 || !cameraList.isEmpty();
    const QString standIn = edited ? u"<CamList/>"_s : QString();
    const QString probe = bodyWith(standIn);
    const qsizetype standInEnd = open.size() + before.size() + standIn.size();
    QXmlStreamReader reader(probe);
    bool standsAlone = !edited;
    while (!reader.atEnd()) {
        // Markup inside a comment or a CDATA section is never reported as a StartElement, so only
        // a real element ending exactly at that offset counts.
        if (reader.readNext() == QXmlStreamReader::StartElement &&
            reader.characterOffset() == standInEnd && reader.name() == TimecardKey::CamList)
            standsAlone = true;
    }
    // A parse error anywhere in the body also refuses the update, so the server is never sent text
    // it could not read.
    if (reader.hasError() || !standsAlone)
        return std::nullopt;
    // The unedited body is the probe itself and is not built a second time.
    return edited ? bodyWith(cameraList) : probe;
}

// Each card whose name matches overwrites the one before, so when names repeat the last one wins;
// a match always sets revision and identifier, so an empty result means no card had that name.
QMap<QString, QVariant>
RecordingSettingControl::GetTimecardInfoByName(const QList<QVariant> &timecards,
                                               const QString &name) const
{
    QMap<QString, QVariant> summary;
    for (const QVariant &entry : timecards) {
        const QMap<QString, QVariant> timecard = entry.toMap();
        if (timecard.value(TimecardKey::Name).toString() != name)
            continue;
        summary.insert(TimecardKey::Revision, timecard.value(TimecardKey::Revision).toString());
        summary.insert(TimecardKey::TmcardID, timecard.value(TimecardKey::TmcardID).toString());
        const QVariant cameraList = timecard.value(TimecardKey::CamList);
        // The camera list is taken only when it parsed as a map holding "Cam"; an empty or absent
        // list leaves the key out, and callers then merge nothing from it.
        if (cameraList.typeId() == QMetaType::QVariantMap &&
            cameraList.toMap().contains(TimecardKey::Cam))
            summary.insert(TimecardKey::CamList,
                           TransContentAsList(cameraList.toMap().value(TimecardKey::Cam)));
    }
    return summary;
}

QMap<QString, QVariant>
RecordingSettingControl::GetDefaultContinousTimecardInfo(const QList<QVariant> &timecards)
{
    // The three lookups below differ only in the fixed name they pass.
    return GetTimecardInfoByName(timecards, FixedSchedule::continuous().timecardName);
}

QMap<QString, QVariant>
RecordingSettingControl::GetDefaultEventTimecardInfo(const QList<QVariant> &timecards)
{
    return GetTimecardInfoByName(timecards, FixedSchedule::event().timecardName);
}

QMap<QString, QVariant>
RecordingSettingControl::GetCustomizeTimecardInfo(const QList<QVariant> &timecards)
{
    return GetTimecardInfoByName(timecards, FixedSchedule::customize().timecardName);
}
