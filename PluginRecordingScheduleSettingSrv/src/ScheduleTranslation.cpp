// Time cards into the client's schedule content document and the summary of
// the schedule in force. Pure: reads only its arguments, runs on whichever
// thread delivers the control's completion.

#include "PluginRecordingScheduleSettingSrv.h"

#include "FixedSchedule.h"
#include "RecordingScheduleSettingConstants.h"
#include "TimecardReadings.h"
#include "TriggerTable.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

using namespace PluginRecordingScheduleSettingCommon;
using namespace TimecardReadings;

namespace {

// An element that may repeat, read as frames are: a missing or empty one
// still counts as one entry, an empty map.
QList<QVariant> atLeastOne(const QVariant &value)
{
    QList<QVariant> list = asList(value);
    if (list.isEmpty())
        list.append(QVariant());
    return list;
}

QLatin1String boolText(bool value)
{
    return value ? QLatin1String("true") : QLatin1String("false");
}

QString hoursText(double seconds)
{
    return QString::number(seconds / 3600.0, 'g', 6);
}

bool needsEscaping(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c == QLatin1Char('"') || c == QLatin1Char('\\') ||
            c.isSurrogate())
            return true;
    }
    return false;
}

// The mode as a JSON string with its quotes. Escaped: a mode holding '"',
// '\' or a control character would otherwise end the string early or make
// the whole document unreadable. The modes in use come out unchanged.
QString quotedMode(const QString &mode)
{
    if (!needsEscaping(mode))
        return QLatin1Char('"') + mode + QLatin1Char('"');
    const QByteArray array = QJsonDocument(QJsonArray{mode}).toJson(QJsonDocument::Compact);
    // "[" + the string + "]"
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Day runs of a frame as (Left, Right): only a day exactly one more than the
// one before extends a run. Kept in 64 bits so that saturated day numbers at
// the ends of int still give their neighbours without overflow.
std::vector<std::pair<qint64, qint64>> dayRuns(const QVariant &days)
{
    std::vector<std::pair<qint64, qint64>> runs;
    for (const QVariant &entry : atLeastOne(days)) {
        const qint64 day = dayNumber(entry.toMap().value(TimecardKey::AttrBegin));
        if (!runs.empty() && day == runs.back().second + 1)
            runs.back().second = day;
        else
            runs.emplace_back(day - 1, day);
    }
    return runs;
}

// Each row of the trigger table as a time card's map names it, and as the
// document writes it for either value, made once: a document of many event
// frames would otherwise make them again for every frame.
struct RowTexts
{
    QString element;
    std::array<QString, 2> entry; // "\"key\":false", "\"key\":true"
};
using TriggerValues = std::array<const QVariant *, Triggers::Rows.size()>;

const std::array<RowTexts, Triggers::Rows.size()> &rowTexts()
{
    static const auto texts = [] {
        std::array<RowTexts, Triggers::Rows.size()> made;
        for (std::size_t i = 0; i < made.size(); ++i) {
            const Triggers::Row &row = Triggers::Rows[i];
            const QString key = QLatin1Char('"') + row.key + QLatin1String("\":");
            made[i] = {row.element, {key + QLatin1String("false"), key + QLatin1String("true")}};
        }
        return made;
    }();
    return texts;
}

// The rows in the order in which a time card's map sorts their elements.
const std::array<std::size_t, Triggers::Rows.size()> &rowsByElement()
{
    static const auto order = [] {
        std::array<std::size_t, Triggers::Rows.size()> rows;
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i] = i;
        std::sort(rows.begin(), rows.end(), [](std::size_t a, std::size_t b) {
            return rowTexts()[a].element < rowTexts()[b].element;
        });
        return rows;
    }();
    return order;
}

// Each row's value in an event frame, null where the frame has no element:
// one walk over the sorted map beside the rows sorted alike.
TriggerValues triggerValues(const QVariantMap &mapping)
{
    TriggerValues values{};
    auto it = mapping.cbegin();
    for (const std::size_t row : rowsByElement()) {
        const QString &element = rowTexts()[row].element;
        while (it != mapping.cend() && it.key() < element)
            ++it;
        if (it == mapping.cend())
            break;
        if (it.key() == element)
            values[row] = &it.value();
    }
    return values;
}

// The (Top, Bottom) texts of a frame's intervals, in hours.
std::vector<std::pair<QString, QString>> intervals(const QVariant &entries)
{
    std::vector<std::pair<QString, QString>> texts;
    for (const QVariant &interval : atLeastOne(entries)) {
        const QVariantMap bounds = interval.toMap();
        texts.emplace_back(hoursText(number(bounds.value(TimecardKey::AttrBegin))),
                           hoursText(number(bounds.value(TimecardKey::AttrEnd))));
    }
    return texts;
}

// One rectangle per day run and interval, each followed by a comma. Appended
// in place and grown ahead, doubling: a document of many event frames runs
// to tens of megabytes, and growing it rectangle by rectangle spends the
// time copying it.
void appendRectangles(QString &document, const std::vector<std::pair<qint64, qint64>> &runs,
                      const std::vector<std::pair<QString, QString>> &intervals,
                      const QString &mode, const QString &triggers)
{
    const qsizetype perRectangle = 96 + mode.size() + triggers.size();
    const qsizetype needed =
        document.size() + qsizetype(runs.size() * intervals.size()) * perRectangle;
    if (needed > document.capacity())
        document.reserve(std::max(needed, 2 * document.capacity()));
    for (const auto &[left, right] : runs) {
        const QString leftText = QString::number(left);
        const QString rightText = QString::number(right);
        for (const auto &[top, bottom] : intervals) {
            document += QLatin1String("{\"Bottom\":");
            document += bottom;
            document += QLatin1String(",\"Left\":");
            document += leftText;
            document += QLatin1String(",\"RecordingMode\":");
            document += mode;
            document += QLatin1String(",\"Right\":");
            document += rightText;
            document += QLatin1String(",\"Top\":");
            document += top;
            document += triggers;
            document += QLatin1String("},");
        }
    }
}

// What an event frame's trigger elements hold, as where the texts' characters
// lie and how many there are: texts that share their characters are equal.
// Empty when a value is not a text.
using TriggerTexts = std::array<std::pair<const QChar *, qsizetype>, Triggers::Rows.size()>;

std::optional<TriggerTexts> triggerTexts(const TriggerValues &values)
{
    TriggerTexts texts{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!values[i])
            continue;
        if (values[i]->typeId() != QMetaType::QString)
            return std::nullopt;
        const QString &text = *static_cast<const QString *>(values[i]->constData());
        texts[i] = {text.constData(), text.size()};
    }
    return texts;
}

// The recording states that follow "di", made once for each of the eight
// ways the digital input mask reads: a reply of many time cards would
// otherwise make them again for each.
const QString &digitalInputText(int mode)
{
    static const auto texts = [] {
        std::array<QString, 8> made;
        for (std::size_t i = 0; i < made.size(); ++i)
            made[i] = QLatin1String(",\"traditional\":") + boolText((i & 4) != 0) +
                      QLatin1String(",\"recordingStateTrigger\":") + boolText((i & 2) != 0) +
                      QLatin1String(",\"recordingStateNormal\":") + boolText((i & 1) != 0);
        return made;
    }();
    return texts[(mode >= 1 ? 4 : 0) + (mode == 1 || mode == 3 ? 2 : 0) +
                 (mode == 2 || mode == 3 ? 1 : 0)];
}

// The row of the table whose element a time card names so.
std::size_t rowOf(const QString &element)
{
    std::size_t row = 0;
    while (row + 1 < Triggers::Rows.size() && Triggers::Rows[row].element != element)
        ++row;
    return row;
}

// The trigger event object of an event frame whose rows hold these values.
QString triggerEvents(const TriggerValues &values)
{
    static const std::size_t digitalInputRow = rowOf(TimecardKey::DigiInput);
    static const std::size_t fallingRow = rowOf(TimecardKey::StopUntilDIFalling);
    static const std::size_t risingRow = rowOf(TimecardKey::StopUntilDIRising);
    // Sized once for every row and its comma: grown entry by entry, the text
    // would be copied over several times.
    static const qsizetype longest = [] {
        qsizetype size = 64 + digitalInputText(3).size();
        for (const RowTexts &row : rowTexts())
            size += row.entry[0].size() + 1;
        return size;
    }();
    const QVariant *digitalInput = values[digitalInputRow];
    const int mode = digitalInput ? integer(*digitalInput) : 0;
    const bool falling = values[fallingRow] && flag(*values[fallingRow]);
    const bool rising = values[risingRow] && flag(*values[risingRow]);

    QString triggers;
    triggers.reserve(longest);
    triggers += QLatin1String(",\"triggerEvents\":{");
    // The rows of one kind in table order; an optional one only when the time
    // card has its element: a server that does not know an analytic leaves
    // it out, and so does the document.
    const auto writeRows = [&](Triggers::Row::Kind kind) {
        for (std::size_t i = 0; i < Triggers::Rows.size(); ++i) {
            if (Triggers::Rows[i].kind != kind)
                continue;
            const QVariant *value = values[i];
            if (kind == Triggers::Row::OptionalFlag && !value)
                continue;
            if (!triggers.endsWith(QLatin1Char('{')))
                triggers += QLatin1Char(',');
            triggers += rowTexts()[i].entry[value && flag(*value) ? 1 : 0];
        }
    };
    writeRows(Triggers::Row::Flag);
    writeRows(Triggers::Row::OptionalFlag);
    triggers += QLatin1String(",\"di\":");
    triggers += boolText(mode >= 1 || falling || rising);
    triggers += digitalInputText(mode);
    writeRows(Triggers::Row::StopFlag);
    triggers += QLatin1Char('}');
    return triggers;
}

} // namespace

QString PluginRecordingScheduleSettingSrv::ParseSchedule(const QList<QVariant> &mappings) const
{
    QString document = QStringLiteral("{\"Rectangles\":[");
    // The trigger events of the last event frame, written again for a frame
    // whose trigger elements hold the very same texts: the converter shares
    // the texts that repeat, and frames mostly repeat their triggers.
    std::optional<TriggerTexts> lastTexts;
    QString lastTriggers;
    for (const QVariant &entry : mappings) {
        const QVariantMap mapping = entry.toMap();
        const QString modeText = text(mapping.value(TimecardKey::RecMode));
        const QString mode = quotedMode(modeText);
        const QVariantMap frame = mapping.value(TimecardKey::Frame).toMap();
        if (text(frame.value(TimecardKey::RepeatMod)) != TimecardKey::Weekly) {
            document += QLatin1String("{\"Bottom\":-1,\"Left\":-1,\"RecordingMode\":") + mode +
                        QLatin1String(",\"Right\":-1,\"Top\":-1},");
            continue;
        }
        QString triggers;
        if (modeText == RecordingMode::Event) {
            const TriggerValues values = triggerValues(mapping);
            std::optional<TriggerTexts> texts = triggerTexts(values);
            if (!texts || texts != lastTexts)
                lastTriggers = triggerEvents(values);
            lastTexts = std::move(texts);
            triggers = lastTriggers;
        }
        appendRectangles(
            document, dayRuns(frame.value(TimecardKey::DayList).toMap().value(TimecardKey::Ele)),
            intervals(frame.value(TimecardKey::Intervals).toMap().value(TimecardKey::Ele)), mode,
            triggers);
    }
    if (document.endsWith(QLatin1Char(',')))
        document.chop(1);
    document += QLatin1String("]}");
    // Grown ahead while written: a reply of many documents would otherwise
    // hold up to twice their size.
    document.squeeze();
    return document;
}

QString PluginRecordingScheduleSettingSrv::GetCustomizeSchedule(const QVariantMap &timecard) const
{
    return ParseSchedule(
        atLeastOne(timecard.value(TimecardKey::Mapping).toMap().value(TimecardKey::Ele)));
}

QVariantMap
PluginRecordingScheduleSettingSrv::ParseScheduleTimecard(const QList<QVariant> &timecards,
                                                         const QList<int> &timecardIds) const
{
    RecordingScheduleType type = Other;
    QString content;
    if (timecardIds.isEmpty()) {
        type = NoSchedule;
    } else if (timecardIds.size() == 1) {
        const int wanted = timecardIds.constFirst();
        for (const QVariant &entry : timecards) {
            const QVariantMap timecard = entry.toMap();
            if (integer(timecard.value(TimecardKey::TmcardID)) != wanted)
                continue;
            if (const FixedSchedule *fixed =
                    FixedSchedule::byTimecardName(text(timecard.value(TimecardKey::Name)))) {
                type = fixed->inForce;
                if (type == Customized)
                    content = GetCustomizeSchedule(timecard);
            }
            break;
        }
    }
    return {{PayloadKey::RecScheduleType, QVariant(static_cast<int>(type))},
            {PayloadKey::CustomizeContent, QVariant(content)}};
}
