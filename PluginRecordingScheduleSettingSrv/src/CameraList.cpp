#include "CameraList.h"

#include "RecordingScheduleSettingConstants.h"
#include "TimecardReadings.h"

#include <utility>

using namespace PluginRecordingScheduleSettingCommon;

namespace {

QString textOf(const QVariant &camera, const QString &key)
{
    // Read in place: a copy of the map for each look would cost more than
    // the look itself, and removals look at every camera of a time card.
    if (camera.typeId() == QMetaType::QVariantMap)
        return static_cast<const QVariantMap *>(camera.constData())->value(key).toString();
    return camera.toMap().value(key).toString();
}

} // namespace

CameraList CameraList::of(const QVariant &cameras)
{
    return CameraList(TimecardReadings::asList(cameras));
}

CameraList CameraList::onTimecard(const QMap<QString, QVariant> &timecard)
{
    const QVariant cameras = timecard.value(TimecardKey::CamList).toMap().value(TimecardKey::Cam);
    CameraList list = of(cameras);
    if (list.m_cameras.size() == 1 && !TimecardReadings::isList(cameras) &&
        list.m_cameras.constFirst().toMap().isEmpty())
        list.m_cameras.clear();
    return list;
}

CameraList &CameraList::merge(const QList<QVariant> &cameras)
{
    QSet<QString> held = names();
    for (const QVariant &camera : cameras) {
        const QString name = textOf(camera, TimecardKey::Name);
        if (held.contains(name))
            continue;
        held.insert(name);
        m_cameras.append(camera);
    }
    return *this;
}

CameraList &CameraList::remove(const QList<QVariant> &gone)
{
    // One pass over the held cameras: searched once per camera gone, a
    // removal of thousands of cameras would take minutes.
    QSet<std::pair<QString, QString>> removed;
    removed.reserve(gone.size());
    for (const QVariant &camera : gone)
        removed.insert({textOf(camera, TimecardKey::Name), textOf(camera, TimecardKey::GrpID)});
    m_cameras.removeIf([&](const QVariant &held) {
        return removed.contains(
            {textOf(held, TimecardKey::Name), textOf(held, TimecardKey::GrpID)});
    });
    return *this;
}

QSet<QString> CameraList::names() const
{
    QSet<QString> names;
    names.reserve(m_cameras.size());
    for (const QVariant &camera : m_cameras)
        names.insert(textOf(camera, TimecardKey::Name));
    return names;
}
