#include "TimecardBounds.h"

#include "RecordingScheduleSettingConstants.h"
#include "TimecardReadings.h"

using namespace PluginRecordingScheduleSettingCommon;
using TimecardReadings::asList;

namespace TimecardBounds {
namespace {

QVariant child(const QVariant &element, const QString &key)
{
    return element.toMap().value(key);
}

// Whether no element under value, which stands at level, lies deeper than
// MaxDepth. Attributes and mixed text are keys of the map but no elements;
// the entries of a list are siblings at one level. The walk stops at the
// first level past the bound, so its own depth stays bounded.
bool withinDepth(const QVariant &value, int level)
{
    if (level > MaxDepth)
        return false;
    if (value.typeId() == QMetaType::QVariantList) {
        const QVariantList entries = value.toList();
        for (const QVariant &entry : entries) {
            if (!withinDepth(entry, level))
                return false;
        }
    } else if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap children = value.toMap();
        for (auto it = children.cbegin(); it != children.cend(); ++it) {
            if (it.key().startsWith(QLatin1Char('@')) || it.key() == QLatin1String("#text"))
                continue;
            if (!withinDepth(it.value(), level + 1))
                return false;
        }
    }
    return true;
}

// The rectangles of one frame as the translation may write them, or -1 past
// the frame's own bounds.
qint64 rectanglesOf(const QVariant &mapping)
{
    if (TimecardReadings::text(child(mapping, TimecardKey::RecMode)).size() > MaxModeLength)
        return -1;
    const QVariant frame = child(mapping, TimecardKey::Frame);
    const qsizetype days =
        asList(child(child(frame, TimecardKey::DayList), TimecardKey::Ele)).size();
    const qsizetype intervals =
        asList(child(child(frame, TimecardKey::Intervals), TimecardKey::Ele)).size();
    if (days > MaxDays || intervals > MaxIntervals)
        return -1;
    return qint64(qMax<qsizetype>(days, 1)) * qMax<qsizetype>(intervals, 1);
}

} // namespace

bool withinBounds(const QVariant &answer)
{
    if (!withinDepth(answer, 0))
        return false;
    const QList<QVariant> timecards =
        asList(child(child(answer, TimecardKey::GetRecTmcardRes), TimecardKey::Tmcard));
    if (timecards.size() > MaxTimecards)
        return false;
    qint64 rectangles = 0;
    for (const QVariant &timecard : timecards) {
        if (asList(child(child(timecard, TimecardKey::CamList), TimecardKey::Cam)).size() >
            MaxCameras)
            return false;
        QList<QVariant> frames =
            asList(child(child(timecard, TimecardKey::Mapping), TimecardKey::Ele));
        if (frames.size() > MaxFrames)
            return false;
        // A time card without frames is still written as one rectangle.
        if (frames.isEmpty())
            frames.append(QVariant());
        for (const QVariant &mapping : frames) {
            const qint64 made = rectanglesOf(mapping);
            rectangles += made;
            if (made < 0 || rectangles > MaxRectangles)
                return false;
        }
    }
    return true;
}

} // namespace TimecardBounds
