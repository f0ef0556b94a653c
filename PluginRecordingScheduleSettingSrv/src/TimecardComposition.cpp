// Turning what a client sends into the fragments of a time card: the schedule
// content document into Mapping elements, a camera list into a CamList
// element. Pure text work on the caller's thread; nothing is sent from here.
#include "RecordingSettingControl.h"

#include "ClientInput.h"
#include "RecordingScheduleSettingConstants.h"
#include "TimecardTemplate.h"
#include "TraceLog.h"
#include "TriggerTable.h"

#include <QCborMap>
#include <QCborValue>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

using namespace PluginRecordingScheduleSettingCommon;

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr QLatin1String DigitalInputKey = "di"_L1;
constexpr QLatin1String TraditionalKey = "traditional"_L1;
constexpr QLatin1String RecordingStateTriggerKey = "recordingStateTrigger"_L1;
constexpr QLatin1String RecordingStateNormalKey = "recordingStateNormal"_L1;

constexpr int FirstDay = 1;
constexpr int LastDay = 7;
constexpr double SecondsPerHour = 3600.0;
constexpr double HoursPerDay = 24.0;

// Saturated: a cast of NaN or of a value beyond the int range is undefined.
int saturatedInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(std::round(value));
}

// A document value read as an integer: numbers round to the nearest, as
// the variant's own reading does, but saturate instead of wrapping.
int integerOf(const QJsonValue &value)
{
    if (value.isDouble())
        return saturatedInt(value.toDouble());
    const qlonglong number = value.toVariant().toLongLong();
    return static_cast<int>(std::clamp<qlonglong>(number, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

// A document value read as a number: a text or a boolean as the variant reads it.
double numberOf(const QJsonValue &value)
{
    return value.isDouble() ? value.toDouble() : value.toVariant().toDouble();
}

// The day entries for the day numbers first+1 to last. Only the grid's seven
// columns: a client's Right of 2000000000 would otherwise build gigabytes of
// day entries.
void appendDays(QString &out, int first, int last)
{
    static const std::array<QString, LastDay + 1> entries = [] {
        std::array<QString, LastDay + 1> texts;
        for (int day = FirstDay; day <= LastDay; ++day)
            texts[day] = TimecardTemplate::filled(Template::DayEntry, {QString::number(day)});
        return texts;
    }();
    const qint64 from = std::max<qint64>(qint64(first) + 1, FirstDay);
    const qint64 to = std::min<qint64>(last, LastDay);
    for (qint64 day = from; day <= to; ++day)
        out.append(entries[day]);
}

// Held to the day: a Bottom of 24.5 would otherwise end past midnight, and
// one of 1e308 would read back as hour 596523. Rounded to the nearest second:
// the document's hours carry six significant digits, and truncation would
// move 00:20:00 to 00:19:59 on every read and save.
int secondsOf(double hours)
{
    return saturatedInt(std::clamp(std::isnan(hours) ? 0.0 : hours, 0.0, HoursPerDay) *
                        SecondsPerHour);
}

// The decimal digits of a number of seconds held to the day, without a text
// of its own for each.
class Digits
{
public:
    explicit Digits(int seconds)
    {
        auto value = static_cast<unsigned>(std::max(seconds, 0));
        do {
            m_digits[--m_first] = char16_t(u'0' + value % 10);
            value /= 10;
        } while (value != 0);
    }
    QStringView view() const { return QStringView(m_digits.data() + m_first, Size - m_first); }

private:
    static constexpr qsizetype Size = 10;
    std::array<char16_t, Size> m_digits{};
    qsizetype m_first = Size;
};

void appendInterval(QString &out, double beginHours, double endHours)
{
    static const TimecardTemplate::Pattern pattern(Template::IntervalEntry);
    pattern.appendFilled(
        out, {Digits(secondsOf(beginHours)).view(), Digits(secondsOf(endHours)).view()});
}

// The trigger elements of an event time frame: every element is written
// whatever the client's trigger event object holds, its value "1" or "0"
// from its key ("DigiInput" the mask of the digital input keys, "ContMotNum"
// always "1"). A key is read as the variant's boolean: absent, false, 0, "",
// "0" and "false" are off. Keys the table does not name are ignored.
class TriggerWriter
{
public:
    static const TriggerWriter &instance()
    {
        static const TriggerWriter writer;
        return writer;
    }

    // What a trigger event object sets: bit n for row n of the table, the
    // digital input mask above them.
    using Settings = quint64;

    Settings settingsOf(const QJsonObject &triggers) const
    {
        // Walked once: the object holds a few of the table's keys, and
        // looking up each of them in turn would cost more than the writing.
        Settings on = 0;
        std::array<bool, DigitalInputKeys> digitalInput{};
        for (auto it = triggers.begin(); it != triggers.end(); ++it) {
            const auto found = m_keys.constFind(it.key());
            if (found == m_keys.cend())
                continue;
            const bool value = it.value().toVariant().toBool();
            if (*found < 0)
                digitalInput[size_t(-*found - 1)] = value;
            else if (value)
                on |= Settings(1) << *found;
        }
        // "di" and "traditional" both on, then the recording states as bits 1 and 2.
        const Settings mode = digitalInput[0] && digitalInput[1]
                                  ? (digitalInput[2] ? 1 : 0) + (digitalInput[3] ? 2 : 0)
                                  : 0;
        return on | mode << Triggers::Rows.size();
    }

    void append(QString &out, Settings settings) const
    {
        for (size_t row = 0; row < Triggers::Rows.size(); ++row) {
            switch (Triggers::Rows[row].kind) {
            case Triggers::Row::MotionCount:
                out.append(m_texts[row][1]);
                break;
            case Triggers::Row::DigitalInput:
                out.append(m_digitalInput[settings >> Triggers::Rows.size()]);
                break;
            default:
                out.append(m_texts[row][settings >> row & 1]);
            }
        }
    }

    // The characters every trigger element takes, each value one digit.
    qsizetype longest() const { return m_longest; }

private:
    static constexpr size_t DigitalInputKeys = 4;

    TriggerWriter()
    {
        const auto element = [](QLatin1String name, const QString &value) {
            return QLatin1Char('<') + name + QLatin1Char('>') + value + QLatin1String("</") + name +
                   QLatin1Char('>');
        };
        for (size_t row = 0; row < Triggers::Rows.size(); ++row) {
            const Triggers::Row &r = Triggers::Rows[row];
            m_texts[row][0] = element(r.element, QStringLiteral("0"));
            m_texts[row][1] = element(r.element, QStringLiteral("1"));
            m_longest += m_texts[row][1].size();
            if (r.key.size() > 0)
                m_keys.insert(r.key, int(row));
            if (r.kind == Triggers::Row::DigitalInput) {
                for (int mode = 0; mode < int(m_digitalInput.size()); ++mode)
                    m_digitalInput[size_t(mode)] = element(r.element, QString::number(mode));
            }
        }
        const std::array<QLatin1String, DigitalInputKeys> keys{
            DigitalInputKey, TraditionalKey, RecordingStateTriggerKey, RecordingStateNormalKey};
        for (size_t i = 0; i < keys.size(); ++i)
            m_keys.insert(keys[i], -int(i) - 1);
    }

    // A key of the table to its row; the digital input keys to -1 to -4.
    QHash<QString, int> m_keys;
    std::array<std::array<QString, 2>, Triggers::Rows.size()> m_texts;
    std::array<QString, 4> m_digitalInput;
    qsizetype m_longest = 0;
};

// One rectangle of the document, read once: its numbers as the element takes
// them, its mode as a text and escaped.
struct Rectangle
{
    // Empty for an entry that is no rectangle. A rectangle is an object with
    // a mode: anything else (null, a number, a text, an empty object) would
    // become a time frame with no mode.
    QString mode;
    QString escapedMode;
    int left = 0;
    int right = 0;
    double top = 0;
    double bottom = 0;
    // An event's trigger event object as read, and the rectangle to read it
    // from as an object when its settings are needed.
    QCborValue triggers;
    QJsonObject object;
};

// The modes of one document as read, each with its text and the text
// escaped: a schedule has a mode or two, and every rectangle would otherwise
// make both texts again. Past a few modes, each is made where it stands.
class Modes
{
public:
    void textsOf(const QCborValue &mode, QString &text, QString &escaped)
    {
        for (const Known &known : m_known) {
            if (known.value == mode) {
                text = known.text;
                escaped = known.escaped;
                return;
            }
        }
        text = mode.toString();
        // Escaped: a mode with '<' would otherwise end the element.
        escaped = TimecardTemplate::escaped(text);
        if (m_known.size() < Kept)
            m_known.push_back({mode, text, escaped});
    }

private:
    static constexpr size_t Kept = 4;
    struct Known
    {
        QCborValue value;
        QString text;
        QString escaped;
    };
    std::vector<Known> m_known;
};

// Looked up by key rather than walked: a walk makes a text of every key.
// Looked up in the same data read as a map: its lookups compare the parser's
// ASCII keys as they are, where the object's decode them character by
// character at twice the cost.
Rectangle rectangleOf(const QJsonValue &entry, Modes &modes)
{
    Rectangle rectangle;
    const QJsonObject object = entry.toObject();
    const QCborMap map = QCborMap::fromJsonObject(object);
    const QCborValue mode = map.value(DocKey::RecordingMode);
    if (!mode.isString())
        return rectangle;
    modes.textsOf(mode, rectangle.mode, rectangle.escapedMode);
    rectangle.left = integerOf(map.value(DocKey::Left).toJsonValue());
    rectangle.right = integerOf(map.value(DocKey::Right).toJsonValue());
    rectangle.top = numberOf(map.value(DocKey::Top).toJsonValue());
    rectangle.bottom = numberOf(map.value(DocKey::Bottom).toJsonValue());
    if (rectangle.mode == RecordingMode::Event) {
        rectangle.triggers = map.value(DocKey::TriggerEvents);
        rectangle.object = object;
    }
    return rectangle;
}

// The most characters the Mapping element of a rectangle with this mode can
// take: seven day entries, the widest interval, the mode escaped at its
// longest, and every trigger element of an event.
qsizetype elementBound(const QString &mode)
{
    if (mode.isEmpty())
        return 0;
    static const qsizetype fixed = [] {
        const QString widest = TimecardTemplate::filled(
            Template::MappingElement,
            {TimecardTemplate::filled(
                 Template::Frame,
                 {Template::CustomizeFrameName,
                  TimecardTemplate::filled(Template::DayEntry, {QString::number(LastDay)})
                      .repeated(LastDay),
                  TimecardTemplate::filled(Template::IntervalEntry,
                                           {QString::number(int(HoursPerDay * SecondsPerHour)),
                                            QString::number(int(HoursPerDay * SecondsPerHour))})}),
             QString(), QString()});
        return widest.size();
    }();
    // "&quot;" is the longest escape: six characters for one.
    constexpr qsizetype LongestEscape = 6;
    return fixed + mode.size() * LongestEscape +
           (mode == RecordingMode::Event ? TriggerWriter::instance().longest() : 0);
}

} // namespace

void RecordingSettingControl::ComposeScheRecTimeframeMsg(QString &out, const QString &content) const
{
    const std::optional<QJsonObject> document = ClientInput::timeframes(content);
    if (!document)
        return;
    const QJsonValue rectangles = document->value(DocKey::Rectangles);
    if (!rectangles.isArray())
        return;

    // The Mapping element with its frame and the frame's name filled in
    // once; left to fill: %1 days, %2 interval, %3 mode, %4 triggers.
    static const TimecardTemplate::Pattern elementPattern(TimecardTemplate::filled(
        Template::MappingElement,
        {TimecardTemplate::filled(Template::Frame, {Template::CustomizeFrameName, u"%1", u"%2"}),
         u"%3", u"%4"}));
    const QJsonArray list = rectangles.toArray();
    // Sized once: grown piecemeal, a large schedule's mapping would be
    // copied over and over, and the body is megabytes for thousands of
    // rectangles.
    std::vector<Rectangle> read;
    read.reserve(size_t(list.size()));
    qsizetype bound = out.size();
    Modes modes;
    for (const QJsonValue entry : list) {
        read.push_back(rectangleOf(entry, modes));
        bound += elementBound(read.back().mode);
    }
    out.reserve(bound);

    // Kept across the rectangles, so that each fragment is built without a
    // fresh allocation.
    QString days;
    QString interval;
    // The last trigger elements written: rectangles of one schedule mostly
    // share their triggers, and the elements are then not written again.
    QString triggers;
    std::optional<TriggerWriter::Settings> written;
    QCborValue writtenEvents;
    for (const Rectangle &rectangle : read) {
        const QString &modeText = rectangle.mode;
        if (modeText.isEmpty())
            continue;
        days.resize(0);
        appendDays(days, rectangle.left, rectangle.right);
        interval.resize(0);
        appendInterval(interval, rectangle.top, rectangle.bottom);
        const QCborValue &events = rectangle.triggers;
        const bool hasEvents = events.isMap() && !events.toMap().isEmpty();
        if (modeText == RecordingMode::Event && !hasEvents)
            TRACE_ERROR("trigget events map is empty");
        std::optional<TriggerWriter::Settings> settings;
        if (hasEvents) {
            // An object the same as the last one read sets the same
            // triggers; compared as read, without a text of each key.
            if (!written || events != writtenEvents) {
                settings = TriggerWriter::instance().settingsOf(
                    rectangle.object.value(DocKey::TriggerEvents).toObject());
                writtenEvents = events;
            } else {
                settings = written;
            }
        }
        if (settings && settings != written) {
            triggers.resize(0);
            TriggerWriter::instance().append(triggers, *settings);
            written = settings;
        }
        elementPattern.appendFilled(
            out, {days, interval, rectangle.escapedMode, settings ? triggers : QStringView()});
    }
}

QString RecordingSettingControl::ComposeCamRecGrpListMsg(const QList<QVariant> &cameras) const
{
    if (cameras.isEmpty())
        return {};
    static const std::pair<QStringView, QStringView> frame =
        TimecardTemplate::around(Template::CameraList, 1);
    QString list;
    list.append(frame.first);
    for (const QVariant &camera : cameras) {
        const bool first = list.size() == frame.first.size();
        const QMap<QString, QVariant> entry = camera.toMap();
        TimecardTemplate::appendCamera(list, entry.value(TimecardKey::Name).toString(),
                                       entry.value(TimecardKey::GrpID).toString());
        // Sized once from the first entry: a list of thousands of cameras
        // would otherwise be copied over and over as it grows.
        if (first)
            list.reserve(list.size() * cameras.size() * 5 / 4 + frame.second.size());
    }
    return list.append(frame.second);
}
