// "GetScheduleRecInfo", "GetCurrentScheduleInfo" and "GetAllScheduleRecInfo": the
// schedule in force, and the document written from what the time cards hold.

#include "CommandTable.h"

namespace {

// The two commands most rows send. GetAllScheduleRecInfo is used by a single row, so it is written
// there inline.
const QString RecInfo = QStringLiteral("GetScheduleRecInfo");
const QString Current = QStringLiteral("GetCurrentScheduleInfo");

// RecScheduleType stays an int and CustomizeContent a string. The reply is compared as a
// QVariantMap with types included, so a summary without content still expects the key, holding an
// empty string.
QVariant summary(int type, const QString &content = QString())
{
    return QVariantMap{{QStringLiteral("RecScheduleType"), type},
                       {QStringLiteral("CustomizeContent"), content}};
}

// One time frame: day numbers "1.0 2.0", intervals "0,3600 7200,86400".
QString frame(QString days, QString spans, const QString &mode, const QString &more = QString(),
              const QString &repeat = QStringLiteral("Weekly"))
{
    // Spaces separate entries, and values go in unescaped, so rows can write "nan" or "01.0". "1.0
    // 2.0" becomes <Ele B="1.0"/><Ele B="2.0"/>. The parameters are copies because replace edits
    // them in place.
    days = R"(<Ele B=")" + days.replace(" ", R"("/><Ele B=")") + R"("/>)";
    // A comma splits begin from end: "0,3600 7200,86400" becomes <Ele B="0" E="3600"/><Ele
    // B="7200" E="86400"/>. The bounds are seconds of the day, and the rows expect hours back, so
    // 28800 reads as 8 and 1200 as 0.333333.
    spans =
        R"(<Ele B=")" + spans.replace(" ", R"("/><Ele B=")").replace(",", R"(" E=")") + R"("/>)";
    // The mode is element text, so it is escaped. "more" goes in raw after RecMode, which places
    // trigger elements and DigiInput beside Frame. A repeat other than Weekly, such as Daily,
    // makes the rows expect a placeholder rectangle.
    return QStringLiteral("<Ele><Frame><RepeatMod>%1</RepeatMod><DayList>%2</DayList><Intervals>%3"
                          "</Intervals></Frame><RecMode>%4</RecMode>%5</Ele>")
        .arg(repeat, days, spans, mode.toHtmlEscaped(), more);
}

// A query row has no payload, sends exactly one GetRecTmcard(all), leaves the cards unchanged, and
// expects flag true and code "0". Only the expected data and the optional SQL vary.
CommandRow inForce(const char *name, const QString &seed, const QString &command,
                   const QVariant &data, const QStringList &alter = {})
{
    return {name, seed, command, QVariant(), "GetRecTmcard(all)", "", true, "0", data, alter};
}

// The document of the customised time card in force, holding the given mapping.
CommandRow document(const char *name, const QString &mapping, const QString &expected)
{
    // The mapping may be an alias such as "event week" or raw frame XML, which seedDocument writes
    // into Mapping unchanged. The expected type is always 2. Trace: days "1.0 2.0 3.0 5.0" with
    // "0,28800 64800,86400" form the runs 1 to 3 (Left 0, Right 3) and 5 (Left 4, Right 5). Each
    // run is crossed with hours 0 to 8 and 18 to 24, which gives four rectangles.
    return inForce(name, QStringLiteral("#7 KOLT2 Customize Recording {%1} [C_1/1]").arg(mapping),
                   RecInfo, summary(2, expected));
}

// Every event trigger element of a time card, in the order the document writes
// their keys, and the digital input in its normal state.
QString everyTrigger()
{
    // Each line of the literal ends with a space, so splitting on single spaces yields one name
    // per element. The expected triggerEvents keys follow this order.
    const QString names =
        "Motion PIR Tampering PPTZTrigger LineDetection FieldDetection Loitering CrowdDetection "
        "MissingObject AbandonObject FaceDetection ZoneDetection SmartTracking RunningDetection "
        "ParkingViolationDetection RestrictedZoneDetection TemperatureThresholdWarning "
        "TemperatureThresholdAlarm TemperatureDifferenceWarning TemperatureDifferenceAlarm "
        "TemperatureRiseWarning TemperatureRiseAlarm TemperatureSectionAlarm ThermalIntrusion "
        "ThermalMultiLoitering FireSpotDetection SmokerDetection SmokeAndFlameDetection";
    QString elements;
    for (const QString &name : names.split(' '))
        elements += "<" + name + ">true</" + name + ">";
    // DigiInput 2 goes last. With it the row expects di, traditional and recordingStateNormal
    // true, and recordingStateTrigger false.
    return elements + "<DigiInput>2</DigiInput>";
}

// The rectangle of day `day`, hour 0 to 1, of an event frame with only the
// motion trigger element.
QString motionRectangle(int day, bool motion)
{
    // Day d gives Left d - 1 and Right d, so day 3 spans 2 to 3. Only motion varies. The
    // rectangle's keys are alphabetical, and the triggers are in table order.
    return QString(R"({"Bottom":1,"Left":%1,"RecordingMode":"Event","Right":%2,"Top":0,"triggerEvents":{"motion":%3,"pir":false,"tampering":false,"pptz":false,)"
                   R"("lineDetection":false,"fieldDetection":false,"loitering":false,"crowdDetection":false,"missingObject":false,"abandonObject":false,"faceDetection":false,)"
                   R"("di":false,"traditional":false,"recordingStateTrigger":false,"recordingStateNormal":false,"activatedToNormal":false,"normalToActivated":false}})")
        .arg(day - 1).arg(day).arg(motion ? "true" : "false");
}

// The same rectangle as the schedule commands' lobby document, but with keys in the alphabetical
// order the reply writes. CustomizeContent is compared as a string, so key order counts.
const QString Lobby = QStringLiteral(
    R"({"Rectangles":[{"Bottom":18,"Left":0,"RecordingMode":"Continuous","Right":5,"Top":8}]})");
// The default continuous card 1 and the customised card 7 both hold C_1/1. The rows expect RecInfo
// to report the customised content and Current to report type 4.
const QString Both = QStringLiteral(
    "#1 KOLT2 Default Continuous Recording [C_1/1] | #7 KOLT2 Customize Recording {lobby} [C_1/1]");

QVariantMap entry(const QString &id, const QString &name, const QString &content,
                  const QVariantList &cams)
{
    // TimeCardID and Revision are text, and every seeded card has revision 1. Cameras come from
    // cameras(), so GrpID is text too.
    return {{"TimeCardID", id},
            {"ScheduleName", name},
            {"Revision", "1"},
            {"CustomizeContent", content},
            {"CameraList", cams}};
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Queries, Commands, ::testing::Values(
    inForce("fresh server has no schedule in force", "", RecInfo, summary(5)),
    inForce("customised time card beside the default one is in force", Both, RecInfo, summary(2, Lobby)),
    inForce("default time card with cameras counts for the current schedule", Both, Current, summary(4)),
    inForce("cameras only on the default time card are no schedule", "#1 KOLT2 Default Event Recording [C_1/1]", RecInfo, summary(5)),
    inForce("current schedule classifies the default time card by name", "#1 KOLT2 Default Event Recording [C_1/1]", Current, summary(1)),
    inForce("default continuous time card by name", "#3 KOLT2 Default Continuous Recording [C_1/1]", RecInfo, summary(0)),
    inForce("name in other letter case is another schedule", "#3 kolt2 customize recording [C_1/1]", RecInfo, summary(4)),
    inForce("two time cards with cameras are another schedule",
            "#3 KOLT2 Default Event Recording [C_1/1] | #4 KOLT2 Default Event Recording [C_2/1]", RecInfo, summary(4)),
    // Qt reads "4294967297" as 1, the default time card, which would be left out. The
    // server hands out no such identifier now; a file an older server wrote holds it.
    inForce("identifier outside int range is not the default time card", "#2 KOLT2 Customize Recording {lobby} [C_1/1]", RecInfo,
            summary(2, Lobby), {"UPDATE tmcard SET id = 4294967297", "UPDATE cam SET tmcard_id = 4294967297"}),
    document("two day runs by two intervals give four rectangles run by run", frame("1.0 2.0 3.0 5.0", "0,28800 64800,86400", "Continuous"),
             R"({"Rectangles":[{"Bottom":8,"Left":0,"RecordingMode":"Continuous","Right":3,"Top":0},{"Bottom":24,"Left":0,"RecordingMode":"Continuous","Right":3,"Top":18},)"
             R"({"Bottom":8,"Left":4,"RecordingMode":"Continuous","Right":5,"Top":0},{"Bottom":24,"Left":4,"RecordingMode":"Continuous","Right":5,"Top":18}]})"),
    document("days out of order are runs of their own with six digits of hours", frame("3.0 2.0", "1200,86399", "Continuous"),
             R"({"Rectangles":[{"Bottom":23.9997,"Left":2,"RecordingMode":"Continuous","Right":3,"Top":0.333333},)"
             R"({"Bottom":23.9997,"Left":1,"RecordingMode":"Continuous","Right":2,"Top":0.333333}]})"),
    document("default event mapping has the short trigger set", "event week",
             R"({"Rectangles":[{"Bottom":24,"Left":0,"RecordingMode":"Event","Right":7,"Top":0,"triggerEvents":{"motion":true,"pir":false,"tampering":false,"pptz":false,)"
             R"("lineDetection":false,"fieldDetection":false,"loitering":false,"crowdDetection":false,"missingObject":false,"abandonObject":false,"faceDetection":false,)"
             R"("di":true,"traditional":true,"recordingStateTrigger":true,"recordingStateNormal":true,"activatedToNormal":false,"normalToActivated":false}}]})"),
    document("every trigger element present is written in table order", frame("7.0", "0,86400", "Event", everyTrigger()),
             R"({"Rectangles":[{"Bottom":24,"Left":6,"RecordingMode":"Event","Right":7,"Top":0,"triggerEvents":{"motion":true,"pir":true,"tampering":true,"pptz":true,)"
             R"("lineDetection":true,"fieldDetection":true,"loitering":true,"crowdDetection":true,"missingObject":true,"abandonObject":true,"faceDetection":true,)"
             R"("zoneDetection":true,"smartTracking":true,"runningDetection":true,"parkingViolationDetection":true,"restrictedZoneDetection":true,)"
             R"("temperatureThresholdWarning":true,"temperatureThresholdAlarm":true,"temperatureDifferenceWarning":true,"temperatureDifferenceAlarm":true,)"
             R"("temperatureRiseWarning":true,"temperatureRiseAlarm":true,"temperatureSectionAlarm":true,"thermalIntrusion":true,"thermalMultiLoitering":true,)"
             R"("fireSpotDetection":true,"smokerDetection":true,"smokeAndFlameDetection":true,"di":true,"traditional":true,"recordingStateTrigger":false,)"
             R"("recordingStateNormal":true,"activatedToNormal":false,"normalToActivated":false}}]})"),
    // Qt reads "4294967297" as 1: recording in the trigger state.
    document("digital input outside int range is off",
             frame("1.0", "0,3600", "Event", "<DigiInput>4294967297</DigiInput><StopUntilDIRising>1</StopUntilDIRising>"),
             R"({"Rectangles":[{"Bottom":1,"Left":0,"RecordingMode":"Event","Right":1,"Top":0,"triggerEvents":{"motion":false,"pir":false,"tampering":false,"pptz":false,)"
             R"("lineDetection":false,"fieldDetection":false,"loitering":false,"crowdDetection":false,"missingObject":false,"abandonObject":false,"faceDetection":false,)"
             R"("di":true,"traditional":false,"recordingStateTrigger":false,"recordingStateNormal":false,"activatedToNormal":false,"normalToActivated":true}}]})"),
    document("each event frame writes its own triggers, repeated or not", frame("1.0", "0,3600", "Event", "<Motion>1</Motion>") +
             frame("2.0", "0,3600", "Event", "<Motion>1</Motion>") + frame("3.0", "0,3600", "Event", "<Motion>0</Motion>"),
             R"({"Rectangles":[)" + motionRectangle(1, true) + ',' + motionRectangle(2, true) + ',' + motionRectangle(3, false) + "]}"),
    document("numbers with zeros before them, a fraction or a sign read as written", frame("01.0 -0 2.50", "0.00,3600 +7200,086400", "Continuous"),
             R"({"Rectangles":[{"Bottom":1,"Left":0,"RecordingMode":"Continuous","Right":1,"Top":0},{"Bottom":24,"Left":0,"RecordingMode":"Continuous","Right":1,"Top":2},)"
             R"({"Bottom":1,"Left":-1,"RecordingMode":"Continuous","Right":0,"Top":0},{"Bottom":24,"Left":-1,"RecordingMode":"Continuous","Right":0,"Top":2},)"
             R"({"Bottom":1,"Left":1,"RecordingMode":"Continuous","Right":2,"Top":0},{"Bottom":24,"Left":1,"RecordingMode":"Continuous","Right":2,"Top":2}]})"),
    document("frame that does not repeat weekly is a placeholder without triggers", frame("1.0", "0,3600", "Event", "<Motion>1</Motion>", "Daily"),
             R"({"Rectangles":[{"Bottom":-1,"Left":-1,"RecordingMode":"Event","Right":-1,"Top":-1}]})"),
    document("mapping without a time frame is one empty placeholder", "",
             R"({"Rectangles":[{"Bottom":-1,"Left":-1,"RecordingMode":"","Right":-1,"Top":-1}]})"),
    // Read as a list, a text became one empty frame per character.
    document("time frame given as text is one empty placeholder", "<Ele>junk</Ele>",
             R"({"Rectangles":[{"Bottom":-1,"Left":-1,"RecordingMode":"","Right":-1,"Top":-1}]})"),
    document("mode is written as an escaped JSON string", frame("1.0", "0,3600", R"(Con"tin\uous)"),
             R"({"Rectangles":[{"Bottom":1,"Left":0,"RecordingMode":"Con\"tin\\uous","Right":1,"Top":0}]})"),
    document("numbers that are not finite read as 0", frame("nan", "inf,-inf", "Continuous"),
             R"({"Rectangles":[{"Bottom":0,"Left":-1,"RecordingMode":"Continuous","Right":0,"Top":0}]})"),
    document("day numbers saturate", frame("1e10", "0,3600", "Continuous"),
             R"({"Rectangles":[{"Bottom":1,"Left":2147483646,"RecordingMode":"Continuous","Right":2147483647,"Top":0}]})"),
    inForce("every time card is listed with identifier, revision and cameras as text",
            "#1 Default Schedule {continuous week} | #12 Hall {lobby} [C_12/3]", "GetAllScheduleRecInfo",
            QVariantList{entry("1", "Default Schedule", R"({"Rectangles":[{"Bottom":24,"Left":0,"RecordingMode":"Continuous","Right":7,"Top":0}]})", {}),
                         entry("12", "Hall", Lobby, cameras("C_12/3"))})),
    rowName<CommandRow>);
// clang-format on

} // namespace
