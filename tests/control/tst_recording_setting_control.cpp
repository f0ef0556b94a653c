// RecordingSettingControl through its interface, against a scripted tunnel: the bytes
// sent for given inputs, the requests made, and the one completion each operation gives.
#include "RecordingScheduleSettingConstants.h"
#include "RecordingSettingControl.h"
#include "TestLog.h"
#include "TestTunnel.h"
#include "WholeWeek.h"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

namespace {

using Answer = TestTunnel::Answer;

// The control as the plug-in owns it: shared, reached through its interface.
QSharedPointer<IRecordingSettingControl> makeControl(IKoltTunnelClient *tunnel)
{
    // The concrete control is created shared and handed back as its interface. SendPath depends on
    // this: it drops its own reference after starting an operation, then uses a weak pointer to
    // see whether pending requests keep the control alive.
    return QSharedPointer<RecordingSettingControl>::create(tunnel);
}

// Builds one camera entry in the form the control takes it, a map of "Name" and "GrpID". The
// expected request bodies below carry the same group under RecGrpID instead.
QVariant camera(const QString &name, const QString &group)
{
    return QMap<QString, QVariant>{{"Name", name}, {"GrpID", group}};
}

// What the completions handed out were called with, and how often.
struct Done
{
    // Counting every call lets a test tell apart no completion, exactly one, and more than one. ok
    // and flag keep only the values of the latest call.
    int calls = 0;
    bool ok = false, flag = false;

    // A completion of (ok, flag) followed by values of these types.
    template <typename... Values> std::function<void(bool, bool, Values...)> take()
    {
        // The lambda captures this, so the Done must outlive any completion still to be delivered,
        // and each test keeps it on its stack past delivery. The trailing Values are accepted and
        // ignored, so one Done serves every completion signature, for example take<const QString
        // &>() for AddSchedule.
        return [this](bool ok_, bool flag_, Values...) {
            ++calls;
            ok = ok_;
            flag = flag_;
        };
    }
};

using Send = std::function<bool(IRecordingSettingControl &, Done &)>;

// clang-format off
const QString Removal = "RecordingSettingControl::HdlrRmvDefTimecardCameraList, HdlrRmvDefTimecardCameraList failed.";
// Every composed frame carries this range and repeat frequency right after Holiday, and the
// expected bodies compare it character for character.
const QString Period = "<Range><Period><TmS>2016-03-29 00:00:00.000</TmS><TmE>2035-01-01 00:00:00.000</TmE></Period><End>false</End></Range><RepeatFreq>1</RepeatFreq>";
// Zero is the interval expected when a rectangle gives no Top or Bottom, as in the rows that set
// only Left and Right.
const QString Zero = R"(<Ele B="0" E="0"/>)";
const QString Continuous = "<RecMode>Continuous</RecMode>";
const QString Event = "<RecMode>Event</RecMode><Motion>0</Motion><ContMotNum>1</ContMotNum>";
// The 29 plain trigger elements after DigiInput, none of them set.
const QString Rest = "<PIR>0</PIR><Tampering>0</Tampering><PPTZTrigger>0</PPTZTrigger><StopUntilDIFalling>0</StopUntilDIFalling><StopUntilDIRising>0</StopUntilDIRising><LineDetection>0</LineDetection><FieldDetection>0</FieldDetection><Loitering>0</Loitering><CrowdDetection>0</CrowdDetection><MissingObject>0</MissingObject><AbandonObject>0</AbandonObject><FaceDetection>0</FaceDetection><ZoneDetection>0</ZoneDetection><SmartTracking>0</SmartTracking><RunningDetection>0</RunningDetection><ParkingViolationDetection>0</ParkingViolationDetection><RestrictedZoneDetection>0</RestrictedZoneDetection><TemperatureThresholdWarning>0</TemperatureThresholdWarning><TemperatureThresholdAlarm>0</TemperatureThresholdAlarm><TemperatureDifferenceWarning>0</TemperatureDifferenceWarning><TemperatureDifferenceAlarm>0</TemperatureDifferenceAlarm><TemperatureRiseWarning>0</TemperatureRiseWarning><TemperatureRiseAlarm>0</TemperatureRiseAlarm><TemperatureSectionAlarm>0</TemperatureSectionAlarm><ThermalIntrusion>0</ThermalIntrusion><ThermalMultiLoitering>0</ThermalMultiLoitering><FireSpotDetection>0</FireSpotDetection><SmokerDetection>0</SmokerDetection><SmokeAndFlameDetection>0</SmokeAndFlameDetection>";
// With every key true, the matching row expects Motion 1, DigiInput 3 and each element of Rest
// turned from 0 to 1. The other rows show that the trigger state alone gives 1 and the normal
// state alone gives 2, so both together give 3.
const QString EveryKey = R"({"motion":true,"di":true,"traditional":true,"recordingStateTrigger":true,"recordingStateNormal":true,"pir":true,"tampering":true,"pptz":true,"activatedToNormal":true,"normalToActivated":true,"lineDetection":true,"fieldDetection":true,"loitering":true,"crowdDetection":true,"missingObject":true,"abandonObject":true,"faceDetection":true,"zoneDetection":true,"smartTracking":true,"runningDetection":true,"parkingViolationDetection":true,"restrictedZoneDetection":true,"temperatureThresholdWarning":true,"temperatureThresholdAlarm":true,"temperatureDifferenceWarning":true,"temperatureDifferenceAlarm":true,"temperatureRiseWarning":true,"temperatureRiseAlarm":true,"temperatureSectionAlarm":true,"thermalIntrusion":true,"thermalMultiLoitering":true,"fireSpotDetection":true,"smokerDetection":true,"smokeAndFlameDetection":true})";

// One composed time frame.
QString ele(const QString &days, const QString &interval, const QString &modeAndTriggers) { return "<Ele><Frame><Name>Customize time frame</Name><DLMod>SingleDay</DLMod><RepeatMod>Weekly</RepeatMod><DayList>" + days + "</DayList><Intervals>" + interval + "</Intervals><Holiday>false</Holiday>" + Period + "</Frame>" + modeAndTriggers + "</Ele>"; }
// A new card goes out with Revision 0 and TmcardID 0. The camera list, when given, sits after
// Mapping and before the Tmcard end tag, and an empty default leaves no CamList element at all.
QString insert(const QString &name, const QString &mapping, const QString &cameraList = {}) { return "<InsRecTmcard><Tmcard><Revision>0</Revision><TmcardID>0</TmcardID><Name>" + name + "</Name><Mapping>" + mapping + "</Mapping>" + cameraList + "</Tmcard></InsRecTmcard>"; }
// Revision 5 and TmcardID 2 are fixed here, so an update row matches only if it passes those
// values, as Summary and the literal maps do.
QString update(const QString &name, const QString &mapping, const QString &cameraList) { return "<UpdRecTmcard><Tmcard><Revision>5</Revision><TmcardID>2</TmcardID><Name>" + name + "</Name><Mapping>" + mapping + "</Mapping>" + cameraList + "</Tmcard></UpdRecTmcard>"; }
// C_1 to C_n, in recording group 1.
QList<QVariant> cameras(int n) { QList<QVariant> list; for (int i = 1; i <= n; ++i) list << camera(QStringLiteral("C_%1").arg(i), "1"); return list; }

// Time card 3 as the server answers a read of it, and as it goes back.
const QString Head = "<Tmcard><Revision>7</Revision><TmcardID>3</TmcardID><Name>50%1 off</Name><Mapping><Ele>x</Ele></Mapping>";
// A camera removal first sends this read of card 3 and only afterwards sends the card back, so
// Read3 opens every expected removal body.
const QString Read3 = "<GetRecTmcard><TmcardID>3</TmcardID></GetRecTmcard>";
// Three lists C_1 to C_3 in groups 1 to 3 under GrpID, as the server answers. Kept13 is what
// remains after removing C_2, written with RecGrpID, so the rows check the tag rename as well as
// the removal.
const QString Three = "<CamList><Cam><Name>C_1</Name><GrpID>1</GrpID></Cam><Cam><Name>C_2</Name><GrpID>2</GrpID></Cam><Cam><Name>C_3</Name><GrpID>3</GrpID></Cam></CamList>";
const QString Kept13 = "<CamList><Cam><Name>C_1</Name><RecGrpID>1</RecGrpID></Cam><Cam><Name>C_3</Name><RecGrpID>3</RecGrpID></Cam></CamList>";
// New9 is the only camera list expected after the cameras are replaced with C_9 in group 4,
// whatever list the card held before.
const QString New9 = "<CamList><Cam><Name>C_9</Name><RecGrpID>4</RecGrpID></Cam></CamList>";
// Another request created the default continuous time card (2, with C_6) first.
const QString Taken = "RecordingSettingControl::HdlrTunnelReqCallback, HdlrTunnelReqCallback failed: success:1, reqRespCode:9";
// After code 9 the control sends this read of every card. The second default-card row answers it
// with an empty result, and the control then fails the completion without sending another insert.
const QString ReadAll = "<GetRecTmcard><TmcardAll>true</TmcardAll></GetRecTmcard>";
// Won is the card found by that read: ID 2, revision 5, holding C_6 in group 1. The first
// default-card row expects it sent back under the whole-week continuous mapping, with the given
// C_2 first and C_6 after it.
const QString Won = "<GetRecTmcardRes><Tmcard><Revision>5</Revision><TmcardID>2</TmcardID><Name>KOLT2 Default Continuous Recording</Name><Mapping/><CamList><Cam><Name>C_6</Name><GrpID>1</GrpID></Cam></CamList></Tmcard></GetRecTmcardRes>";
const QString C2 = "<CamList><Cam><Name>C_2</Name><RecGrpID>1</RecGrpID></Cam></CamList>";
// answer and back frame the same Head and camera list, one as a read result and one as the update
// sent back. after places elements behind the camera list so rows can check that they survive.
QString answer(const QString &cameraList, const QString &after = {}) { return "<GetRecTmcardRes>" + Head + cameraList + after + "</Tmcard></GetRecTmcardRes>"; }
QString back(const QString &cameraList, const QString &after = {}) { return "<UpdRecTmcard>" + Head + cameraList + after + "</Tmcard></UpdRecTmcard>"; }
// clang-format on

// AddSchedule "S" with one rectangle of these fields (recording "Continuous"
// unless they name a mode), or with this document.
Send add(const QString &fields)
{
    // "Continuous" is put in front only when the fields name no RecordingMode, so the day and hour
    // rows need not repeat it. For example, add(R"("Left":6,"Right":7)") yields
    // {"Rectangles":[{"RecordingMode":"Continuous","Left":6,"Right":7}]}.
    const QString mode = fields.contains("RecordingMode") ? "" : R"("RecordingMode":"Continuous",)";
    // Text starting with a brace is taken as the whole document. This lets rows pass several
    // rectangles, or text that is not JSON such as "{Rectangles", exactly as written.
    const QString document =
        fields.startsWith('{') ? fields : R"({"Rectangles":[{)" + mode + fields + "}]}";
    // These sends pass an empty completion, so their rows check only the bytes sent and the return
    // value.
    return [document](IRecordingSettingControl &c, Done &) {
        return c.AddSchedule("S", document, {});
    };
}

// One operation run against a tunnel that answers at once, with the bytes it must send, what its
// completion must hear and the last record it must log. An empty bodies means the operation must
// return false and send nothing, and since heard defaults to "" its completion must not run
// either.
struct Row
{
    std::string name;
    Send send;
    QString bodies;      // everything sent, in order
    QString heard = {};  // what the completion heard: "", "ok" or "failed"
    QString record = {}; // the last error record
    QString answer = {}; // the server's answer to the first exchange
    // "0" is the code of an accepted exchange. The default-card rows set "9" so that their insert
    // is refused.
    QString code = "0";  // its result code
    QString then = {};   // the answer to the second exchange
    // gtest prints a failing parameter through PrintTo, and printing just the name keeps the long
    // bodies out of the output.
    friend void PrintTo(const Row &row, std::ostream *out) { *out << row.name; }
};

using Messages = testing::TestWithParam<Row>;

// Every row gets a fresh log, tunnel and control, and the control is reached only through
// row.send.
TEST_P(Messages, GoOutExactlyAsWritten)
{
    const Row &row = GetParam();
    TestLog log;
    TestTunnel tunnel; // answers at once; an empty completion must not be called
    // n counts exchanges. The first is always answered with row.code and row.answer. The second
    // gets code "0" and row.then only when then is set. Any other exchange gets Answer{}. In the
    // fixed-card row, for example, the insert gets code 9, the read of all gets Won, and the
    // update gets Answer{}.
    tunnel.setResponder([&, n = 0](const TestTunnel::Sent &) mutable -> Answer {
        if (++n == 1 || (n == 2 && !row.then.isEmpty()))
            return {true, n == 1 ? row.code : "0", n == 1 ? row.answer : row.then, true};
        return {};
    });
    Done done;
    // The return value must be true exactly when the row expects bytes, so refused input has to
    // both return false and send nothing.
    EXPECT_EQ(row.send(*makeControl(&tunnel), done), !row.bodies.isEmpty());
    QString bodies;
    // Sent bodies are joined in order, so a row lists its exchanges one after another, for example
    // Read3 followed by the card sent back.
    for (const TestTunnel::Sent &sent : tunnel.sent())
        bodies += sent.body;
    EXPECT_EQ(bodies, row.bodies);
    // The call count picks a word: 0 gives "", 1 gives "ok" or "failed" from done.ok, and 2 or
    // more give "more than once". No row expects that last word, so a double completion always
    // fails.
    const char *heard[] = {"", done.ok ? "ok" : "failed", "more than once"};
    EXPECT_EQ(QString(heard[done.calls < 2 ? done.calls : 2]), row.heard);
    // Only the last error record is compared, and an empty log matches a row that sets no record.
    const QStringList records = log.errors();
    EXPECT_EQ(records.isEmpty() ? QString() : records.last(), row.record);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Operations, Messages, testing::Values(
    Row{"day_six_to_seven_is_day_seven", add(R"("Left":6,"Right":7)"), insert("S", ele(R"(<Ele B="7.0"/>)", Zero, Continuous))},
    Row{"equal_bounds_give_no_day", add(R"("Left":3,"Right":3)"), insert("S", ele("", Zero, Continuous))},
    Row{"days_before_the_week_start_at_day_one", add(R"("Left":-5,"Right":2)"), insert("S", ele(R"(<Ele B="1.0"/><Ele B="2.0"/>)", Zero, Continuous))},
    Row{"days_after_the_week_stop_at_day_seven", add(R"("Left":5,"Right":2000000000)"), insert("S", ele(R"(<Ele B="6.0"/><Ele B="7.0"/>)", Zero, Continuous))},
    Row{"bounds_beyond_the_int_range_saturate", add(R"("Left":-1e300,"Right":1e300)"), insert("S", ele(R"(<Ele B="1.0"/><Ele B="2.0"/><Ele B="3.0"/><Ele B="4.0"/><Ele B="5.0"/><Ele B="6.0"/><Ele B="7.0"/>)", Zero, Continuous))},
    Row{"quarter_hours_and_the_end_of_the_day", add(R"("Top":8.25,"Bottom":24)"), insert("S", ele("", R"(<Ele B="29700" E="86400"/>)", Continuous))},
    Row{"six_digit_hours_round_to_the_nearest_second", add(R"("Top":0.333333,"Bottom":23.9997)"), insert("S", ele("", R"(<Ele B="1200" E="86399"/>)", Continuous))},
    Row{"hours_beyond_the_int_range_are_held_to_the_day", add(R"("Top":-1e300,"Bottom":1e300)"), insert("S", ele("", R"(<Ele B="0" E="86400"/>)", Continuous))},
    Row{"hours_past_the_day_are_held_to_it", add(R"("Top":-0.5,"Bottom":24.5)"), insert("S", ele("", R"(<Ele B="0" E="86400"/>)", Continuous))},
    Row{"every_trigger_key_sets_its_element", add(R"("RecordingMode":"Event","triggerEvents":)" + EveryKey), insert("S", ele("", Zero, "<RecMode>Event</RecMode><Motion>1</Motion><ContMotNum>1</ContMotNum><DigiInput>3</DigiInput>" + QString(Rest).replace(">0<", ">1<")))},
    Row{"digital_input_on_its_trigger_state", add(R"("RecordingMode":"Event","triggerEvents":{"di":true,"traditional":true,"recordingStateTrigger":true})"), insert("S", ele("", Zero, Event + "<DigiInput>1</DigiInput>" + Rest))},
    Row{"digital_input_on_its_normal_state", add(R"("RecordingMode":"Event","triggerEvents":{"di":true,"traditional":true,"recordingStateNormal":true})"), insert("S", ele("", Zero, Event + "<DigiInput>2</DigiInput>" + Rest))},
    Row{"digital_input_states_count_only_when_traditional", add(R"("RecordingMode":"Event","triggerEvents":{"di":true,"recordingStateTrigger":true})"), insert("S", ele("", Zero, Event + "<DigiInput>0</DigiInput>" + Rest))},
    Row{"only_the_exact_mode_Event_gets_triggers", add(R"("RecordingMode":"event","triggerEvents":{"motion":true})"), insert("S", ele("", Zero, "<RecMode>event</RecMode>"))},
    Row{"event_without_trigger_events_gets_none", add(R"("RecordingMode":"Event")"), insert("S", ele("", Zero, "<RecMode>Event</RecMode>")), {}, "trigget events map is empty"},
    Row{"two_rectangles_give_two_frames_in_order", add(R"({"Rectangles":[{"RecordingMode":"B"},{"RecordingMode":"A"}]})"), insert("S", ele("", Zero, "<RecMode>B</RecMode>") + ele("", Zero, "<RecMode>A</RecMode>"))},
    Row{"entries_that_are_not_rectangles_with_a_mode_are_skipped", add(R"({"Rectangles":[null,1,"a",{},{"RecordingMode":""},{"RecordingMode":7},{"Right":1,"RecordingMode":"A"}]})"), insert("S", ele(R"(<Ele B="1.0"/>)", Zero, "<RecMode>A</RecMode>"))},
    Row{"document_that_is_not_JSON_sends_no_frame", add("{Rectangles"), insert("S", ""), {}, "Time frames parse error. {Rectangles"},
    Row{"name_and_mode_are_escaped", [](auto &c, Done &) { return c.AddSchedule("A</Name><TmcardID>5</TmcardID><Name>B & co", R"({"Rectangles":[{"RecordingMode":"<R&D>"}]})", {}); }, insert("A&lt;/Name&gt;&lt;TmcardID&gt;5&lt;/TmcardID&gt;&lt;Name&gt;B &amp; co", ele("", Zero, "<RecMode>&lt;R&amp;D&gt;</RecMode>"))},
    Row{"quotes_carriage_return_and_characters_XML_cannot_carry", [](auto &c, Done &) { return c.AddSchedule(QString("'a\"\r") + QChar(1) + QChar(0xD800), "{}", {}); }, insert("&apos;a&quot;&#13;" + QString(2, QChar(0xFFFD)), "")},
    Row{"schedule_update_escapes_every_text_fills_markers_once_and_keeps_cameras_as_given", [](auto &c, Done &) { return c.UpdateSchedule("5'", "2\"", "50%1 off %2", "{}", {camera("C&2", "<3>"), camera("C&1", "<3>")}, {}); }, R"(<UpdRecTmcard><Tmcard><Revision>5&apos;</Revision><TmcardID>2&quot;</TmcardID><Name>50%1 off %2</Name><Mapping></Mapping><CamList>)" R"(<Cam><Name>C&amp;2</Name><RecGrpID>&lt;3&gt;</RecGrpID></Cam><Cam><Name>C&amp;1</Name><RecGrpID>&lt;3&gt;</RecGrpID></Cam></CamList></Tmcard></UpdRecTmcard>)"},
    Row{"customised_time_card_without_cameras_has_no_camera_list", [](auto &c, Done &) { return c.CreateCustomizeTimecard("{}", {}, {}); }, insert("KOLT2 Customize Recording", "")},
    // The insert refused with code 9 once failed the request, its cameras on no time card.
    Row{"fixed_time_card_created_meanwhile_gets_the_cameras_by_one_update", [](auto &c, Done &d) { return c.CreateDefaultContinuousTimecard({camera("C_2", "1")}, d.take()); }, insert("KOLT2 Default Continuous Recording", wholeWeek("Continuous"), C2) + ReadAll + update("KOLT2 Default Continuous Recording", wholeWeek("Continuous"), "<CamList><Cam><Name>C_2</Name><RecGrpID>1</RecGrpID></Cam><Cam><Name>C_6</Name><RecGrpID>1</RecGrpID></Cam></CamList>"), "ok", Taken, {}, "9", Won},
    Row{"fixed_time_card_gone_again_by_the_second_read_is_not_created_again", [](auto &c, Done &d) { return c.CreateDefaultContinuousTimecard({camera("C_2", "1")}, d.take()); }, insert("KOLT2 Default Continuous Recording", wholeWeek("Continuous"), C2) + ReadAll, "failed", Taken, {}, "9", "<GetRecTmcardRes/>"},
    Row{"default_event_time_card", [](auto &c, Done &) { return c.CreateDefaultEventTimecard({}, {}); }, insert("KOLT2 Default Event Recording", wholeWeek("Event"))},
    Row{"camera_given_and_present_stands_once_as_given", [](auto &c, Done &) { return c.UpdateDefaultEventTimecard({{"Revision", "5"}, {"TmcardID", "2"}, {"CamList", QList<QVariant>{camera("C_1", "1"), camera("C_2", "1")}}}, {camera("C_1", "4")}, {}); }, update("KOLT2 Default Event Recording", wholeWeek("Event"), "<CamList><Cam><Name>C_1</Name><RecGrpID>4</RecGrpID></Cam><Cam><Name>C_2</Name><RecGrpID>1</RecGrpID></Cam></CamList>")},
    Row{"camera_given_twice_stands_once", [](auto &c, Done &) { return c.UpdateCustomizeTimecard({{"Revision", "5"}, {"TmcardID", "2"}}, "{}", {camera("C_3", "1"), camera("C_3", "2")}, {}); }, update("KOLT2 Customize Recording", "", "<CamList><Cam><Name>C_3</Name><RecGrpID>1</RecGrpID></Cam></CamList>")},
    Row{"delete_escapes_revision_and_identifier", [](auto &c, Done &) { return c.DeleteSchedule({{"Revision", "<3>"}, {"TmcardID", "4&"}, {"Name", "x"}}, {}); }, "<DelTmcard><Revision>&lt;3&gt;</Revision><TmcardID>4&amp;</TmcardID></DelTmcard>"},
    Row{"delete_without_a_revision_sends_nothing", [](auto &c, Done &) { return c.DeleteSchedule({{"TmcardID", "4"}}, {}); }, ""},
    Row{"removed_camera_leaves_kept_ones_get_RecGrpID", [](auto &c, Done &d) { return c.RemoveTimecardCameraList(3, {camera("C_2", "4")}, d.take()); }, Read3 + back(Kept13), "ok", {}, answer(Three)},
    Row{"removing_every_camera_drops_the_camera_list", [](auto &c, Done &d) { return c.RemoveTimecardCameraList(3, {camera("C_3", "4"), camera("C_1", "4"), camera("C_2", "4")}, d.take()); }, Read3 + back(""), "ok", {}, answer(Three)},
    Row{"names_are_compared_exactly", [](auto &c, Done &d) { return c.RemoveTimecardCameraList(3, {camera("C_1", "4")}, d.take()); }, Read3 + back("<CamList><Cam><Name>C_10</Name><RecGrpID>1</RecGrpID></Cam></CamList>"), "ok", {}, answer("<CamList><Cam><Name>C_10</Name><GrpID>1</GrpID></Cam></CamList>")},
    Row{"white_space_inside_the_camera_list_is_tolerated", [](auto &c, Done &d) { return c.RemoveTimecardCameraList(3, {camera("C_2", "4")}, d.take()); }, Read3 + back("<CamList><Cam><Name>C_1</Name><RecGrpID>1</RecGrpID></Cam></CamList>"), "ok", {}, answer("<CamList>\r\n  <Cam>\n    <Name>C_1</Name>\n    <GrpID>1</GrpID>\n  </Cam>\n  <Cam><Name>C_2</Name> <GrpID>2</GrpID></Cam>\n</CamList>")},
    Row{"any_camera_name_is_kept", [](auto &c, Done &d) { return c.RemoveTimecardCameraList(3, {camera("C_2", "4")}, d.take()); }, Read3 + back("<CamList><Cam><Name>Lobby &amp; Hall</Name><RecGrpID>12</RecGrpID></Cam><Cam><Name>cam-3</Name><RecGrpID>1</RecGrpID></Cam></CamList>"), "ok", {}, answer("<CamList><Cam><Name>Lobby &amp; Hall</Name><GrpID>12</GrpID></Cam><Cam><Name>cam-3</Name><GrpID>1</GrpID><Extra/></Cam></CamList>")},
    Row{"removal_keeps_elements_after_the_camera_list", [](auto &c, Done &d) { return c.RemoveTimecardCameraList(3, {camera("C_2", "4")}, d.take()); }, Read3 + back(Kept13, "<Extra>1</Extra>"), "ok", {}, answer(Three, "<Extra>1</Extra>")},
    Row{"removal_from_a_time_card_without_cameras_sends_it_unchanged", [](auto &c, Done &d) { return c.RemoveTimecardCameraList(3, {camera("C_1", "4")}, d.take()); }, Read3 + back(""), "ok", {}, answer("")},
    Row{"white_space_around_the_answer_is_ignored", [](auto &c, Done &d) { return c.RemoveTimecardCameraList(3, {camera("C_2", "4")}, d.take()); }, Read3 + back(Kept13), "ok", {}, "\r\n " + answer(Three) + " \n"},
    Row{"removal_checks_the_answer_frame", [](auto &c, Done &d) { return c.RemoveTimecardCameraList(3, {camera("C_1", "4")}, d.take()); }, Read3, "failed", Removal, "<InsRecTmcardRes>" + Head + Three + "</Tmcard></InsRecTmcardRes>"},
    Row{"camera_list_that_cannot_be_read_sends_nothing", [](auto &c, Done &d) { return c.RemoveTimecardCameraList(3, {camera("C_1", "4")}, d.take()); }, Read3, "failed", Removal, answer("<!-- <CamList> -->" + Three)},
    // Edited inside the comment, the update was reported done with the real list unchanged.
    Row{"camera_list_inside_a_comment_is_not_taken_for_the_list", [](auto &c, Done &d) { return c.RemoveTimecardCameraList(3, {camera("C_1", "4")}, d.take()); }, Read3, "failed", Removal, answer("<!-- <CamList></CamList> -->" + Three)},
    Row{"failed_read_sends_nothing", [](auto &c, Done &d) { return c.RemoveTimecardCameraList(3, {camera("C_1", "4")}, d.take()); }, Read3, "failed", Removal, "<GetRecTmcardRes>"},
    Row{"cameras_replaced", [](auto &c, Done &d) { return c.UpdateTimecardCameraList(answer(Three), {camera("C_9", "4")}, d.take(), 0); }, back(New9), "ok"},
    Row{"empty_list_removes_the_camera_list", [](auto &c, Done &d) { return c.UpdateTimecardCameraList(answer(Three), {}, d.take(), 0); }, back(""), "ok"},
    Row{"time_card_without_cameras_gets_the_list_last", [](auto &c, Done &d) { return c.UpdateTimecardCameraList(answer(""), {camera("C_9", "4")}, d.take(), 0); }, back(New9), "ok"},
    Row{"update_keeps_elements_after_the_camera_list", [](auto &c, Done &d) { return c.UpdateTimecardCameraList(answer(Three, "<Extra>1</Extra>"), {camera("C_9", "4")}, d.take(), 0); }, back(New9, "<Extra>1</Extra>"), "ok"},
    Row{"declaration_and_white_space_before_the_answer_are_skipped", [](auto &c, Done &d) { return c.UpdateTimecardCameraList("\n<?xml version=\"1.0\"?>\n" + answer(Three), {camera("C_9", "4")}, d.take(), 0); }, back(New9), "ok"},
    Row{"update_checks_the_answer_frame", [](auto &c, Done &d) { return c.UpdateTimecardCameraList("<InsRecTmcardRes>" + Head + "</Tmcard></InsRecTmcardRes>", {}, d.take(), 0); }, ""},
    Row{"update_leaves_a_camera_list_inside_a_comment_alone", [](auto &c, Done &d) { return c.UpdateTimecardCameraList(answer("<!-- <CamList></CamList> -->" + Three), {camera("C_9", "4")}, d.take(), 0); }, ""},
    Row{"unclosed_camera_list_is_refused", [](auto &c, Done &d) { return c.UpdateTimecardCameraList(answer("<CamList><Cam><Name>C_1</Name></Cam>"), {}, d.take(), 0); }, ""},
    Row{"update_from_an_empty_answer_is_refused", [](auto &c, Done &d) { return c.UpdateTimecardCameraList("", {}, d.take(), 0); }, ""}),
    [](const auto &row) { return row.param.name; });
// clang-format on

const QMap<QString, QVariant> Summary{{"Revision", "5"}, {"TmcardID", "2"}};

// One operation in SendPath: the command, time-out and identity its final request must carry, and
// the records its handler logs on failure.
struct Operation
{
    std::string name;
    QString sent;       // the last request: command, time-out, whose identity
    QString handler;    // the answer handler named in its error records
    QString unreadable; // the record when its answer cannot be read; empty: the answer is not read
    Send start;
    friend void PrintTo(const Operation &op, std::ostream *out) { *out << op.name; }
};

using SendPath = testing::TestWithParam<Operation>;

// What the server answers to a request that it accepts.
const QMap<QString, QString> Contents{
    {"GetRecTmcard", answer(Three)},
    {"InsRecTmcard", "<InsRecTmcardRes><TmcardID>42</TmcardID></InsRecTmcardRes>"}};

// Each operation runs four times, with its final request answered as accepted, with a non-zero
// code, as a failed exchange, and with unreadable content. It then runs once against a tunnel that
// refuses the final request, and once with no tunnel at all.
TEST_P(SendPath, OneRequestThenOneCompletionWithTheTunnelsFlag)
{
    const Operation &op = GetParam();
    // The command is the first word of op.sent, for example "UpdRecTmcard" from "UpdRecTmcard
    // 20000 tunnel". The responders use it to tell the final request apart from earlier ones, such
    // as a removal's read.
    const QString command = op.sent.section(' ', 0, 0);
    // By their use below, the fields are ok, code, content and flag. "00" checks that the code is
    // compared as text, not as a number.
    const Answer answers[] = {{true, "0", {}, false},         // accepted
                              {true, "00", {}, true},         // a code other than exactly "0"
                              {false, "0", {}, true},         // a failed exchange
                              {true, "0", "<Tmcard>", true}}; // an answer that cannot be read
    for (const Answer &told : answers) {
        TestLog log;
        // Held keeps every answer until deliverAll, so the test can release its control while
        // requests are still pending.
        TestTunnel tunnel(TestTunnel::Delivery::Held);
        // Earlier requests are answered as the server would, the last one as told.
        tunnel.setResponder([&](const TestTunnel::Sent &sent) {
            // Earlier requests are accepted with the same flag as told, so the flag the completion
            // reports matches told.flag whichever exchange it comes from.
            Answer given = sent.command == command ? told : Answer{true, "0", {}, told.flag};
            // An empty content is filled from Contents by command, giving accepted reads and
            // inserts a well-formed answer. The unreadable case keeps its own "<Tmcard>".
            if (given.content.isEmpty())
                given.content = Contents.value(sent.command);
            return given;
        });
        auto control = makeControl(&tunnel);
        int first = 0, requester = 0;
        // Two ids are set in turn. Operations expected as "requester" must carry the second, and
        // the rest must carry the tunnel's own id.
        control->SetClientID(&first);
        control->SetClientID(&requester); // the last writer wins
        Done done;
        ASSERT_TRUE(op.start(*control, done));
        // The test keeps only a weak pointer, then drops its shared one. The control must stay
        // alive while an answer is held, and be gone once everything is delivered.
        const QWeakPointer<IRecordingSettingControl> watch = control;
        control.reset();
        EXPECT_FALSE(watch.isNull()) << "each request holds its control";
        tunnel.deliverAll();
        EXPECT_TRUE(watch.isNull());

        const TestTunnel::Sent sent = tunnel.sent().last();
        // Any id other than these two reads as "other", which no expected op.sent contains, so a
        // wrong id always fails.
        const char *identity = sent.clientId == &requester       ? "requester"
                               : sent.clientId == tunnel.ownId() ? "tunnel"
                                                                 : "other";
        // For example, removing ten cameras expects "UpdRecTmcard 20000 tunnel", while a
        // camera-list update asking for 9000 ms expects 15000, because below the least time-out
        // the least is sent.
        EXPECT_EQ(QString("%1 %2 %3").arg(sent.command).arg(sent.timeoutMs).arg(identity), op.sent);
        // Every request must name this same fixed plug-in id, with kind 1, no request flag and no
        // extra data.
        EXPECT_EQ(sent.pluginId, "942E5F3F02EE4D7C879BADCD754F983C");
        EXPECT_TRUE(sent.kind == 1 && !sent.requestFlag && sent.extra.isEmpty());
        QStringList records;
        // A failed exchange, or any code but "0", gives one handler record showing success 1 or 0
        // and the code. An accepted answer with content gives the unreadable record, but only for
        // operations that read their answer. An accepted, empty answer logs nothing.
        if (!told.ok || told.code != "0")
            records << QString("RecordingSettingControl::%1, %1 failed: success:%2, reqRespCode:%3")
                           .arg(op.handler, told.ok ? "1" : "0", told.code);
        else if (!told.content.isEmpty() && !op.unreadable.isEmpty())
            records << "RecordingSettingControl::" + op.unreadable;
        EXPECT_EQ(log.errors(), records);
        // Every outcome must give exactly one completion. It reports ok only when no record is
        // expected, and passes the tunnel's flag through unchanged.
        EXPECT_EQ(done.calls, 1);
        EXPECT_EQ(done.ok, records.isEmpty());
        EXPECT_EQ(done.flag, told.flag);
    }
    // Only the final command is refused, so a removal's read still gets Three and its update is
    // what gets refused.
    TestTunnel refusing; // refuses the last request: a removal has sent its read by then
    refusing.setResponder([](auto &) { return Answer{true, "0", answer(Three), true}; });
    refusing.setRefusal([&](const TestTunnel::Sent &sent) { return sent.command == command; });
    Done refused;
    const bool started = op.start(*makeControl(&refusing), refused);
    // started must match whether anything reached the tunnel. When started, the operation still
    // completes exactly once.
    EXPECT_EQ(started, !refusing.sent().isEmpty());
    EXPECT_EQ(refused.calls, started ? 1 : 0) << "once, when the operation has started";
    // A refused operation must report failure, and starting with no tunnel must return false. With
    // ||, the null-tunnel start runs only when refused.ok is false.
    EXPECT_FALSE(refused.ok || op.start(*makeControl(nullptr), refused));
}

// Operations with no handler of their own name this generic handler in their records.
const QString Result = "HdlrTunnelReqCallback";

// clang-format off
INSTANTIATE_TEST_SUITE_P(EveryOperation, SendPath, testing::Values(
    Operation{"read_all", "GetRecTmcard 15000 tunnel", "HdlrTunnelReqGetRecTimecard", "HdlrTunnelReqGetRecTimecard, parse Get Recording Timecard failed.", [](auto &c, Done &d) { return c.GetAllScheduleTimecardInfo(d.take<const QList<QVariant> &, const QString &>()); }},
    Operation{"read_one", "GetRecTmcard 15000 tunnel", "HdlrTunnelReqGetRecTimecard", "HdlrTunnelReqGetRecTimecard, parse Get Recording Timecard failed.", [](auto &c, Done &d) { return c.GetScheduleTimecardInfoById(3, d.take<const QList<QVariant> &, const QString &>()); }},
    Operation{"remove_ten_cameras", "UpdRecTmcard 20000 tunnel", Result, {}, [](auto &c, Done &d) { return c.RemoveTimecardCameraList(3, cameras(10), d.take()); }},
    Operation{"create_default_continuous_with_eight_cameras", "InsRecTmcard 16000 tunnel", Result, {}, [](auto &c, Done &d) { return c.CreateDefaultContinuousTimecard(cameras(8), d.take()); }},
    Operation{"create_default_event_with_seven_cameras", "InsRecTmcard 15000 tunnel", Result, {}, [](auto &c, Done &d) { return c.CreateDefaultEventTimecard(cameras(7), d.take()); }},
    Operation{"create_customised_with_ten_cameras", "InsRecTmcard 15000 tunnel", Result, {}, [](auto &c, Done &d) { return c.CreateCustomizeTimecard("{}", cameras(10), d.take()); }},
    Operation{"update_default_continuous_with_ten_cameras", "UpdRecTmcard 15000 tunnel", Result, {}, [](auto &c, Done &d) { return c.UpdateDefaultContinuousTimecard(Summary, cameras(10), d.take()); }},
    Operation{"update_default_event_with_eight_cameras", "UpdRecTmcard 15000 tunnel", Result, {}, [](auto &c, Done &d) { return c.UpdateDefaultEventTimecard(Summary, cameras(8), d.take()); }},
    Operation{"update_customised_with_ten_cameras", "UpdRecTmcard 15000 tunnel", Result, {}, [](auto &c, Done &d) { return c.UpdateCustomizeTimecard(Summary, "{}", cameras(10), d.take()); }},
    Operation{"add_schedule", "InsRecTmcard 15000 requester", "HdlrAddScheduleCallback", "HdlrAddScheduleCallback, parse InsRecTmcardRes failed.", [](auto &c, Done &d) { return c.AddSchedule("S", "{}", d.take<const QString &>()); }},
    Operation{"update_schedule_with_ten_cameras", "UpdRecTmcard 20000 requester", Result, {}, [](auto &c, Done &d) { return c.UpdateSchedule("5", "2", "S", "{}", cameras(10), d.take()); }},
    Operation{"delete_schedule", "DelTmcard 15000 requester", Result, {}, [](auto &c, Done &d) { return c.DeleteSchedule(Summary, d.take()); }},
    Operation{"camera_list_update_below_the_least_time_out", "UpdRecTmcard 15000 requester", Result, {}, [](auto &c, Done &d) { return c.UpdateTimecardCameraList(answer(Three), {}, d.take(), 9000); }},
    Operation{"camera_list_update_with_a_longer_time_out", "UpdRecTmcard 40000 requester", Result, {}, [](auto &c, Done &d) { return c.UpdateTimecardCameraList(answer(Three), {}, d.take(), 40000); }}),
    [](const auto &op) { return op.param.name; });

// This is the one record expected whenever a read of all goes past any bound.
const QString Unparsed = "RecordingSettingControl::HdlrTunnelReqGetRecTimecard, parse Get Recording Timecard failed.";
QString all(const QString &timecards) { return "<GetRecTmcardRes>" + timecards + "</GetRecTmcardRes>"; }
// The extra elements follow Mapping inside one Tmcard inside the root. So n - 2 nested X elements
// give n levels in all, for example 64 at that bound.
QString card(const QString &mapping, const QString &more = {}) { return all("<Tmcard><Mapping>" + mapping + "</Mapping>" + more + "</Tmcard>"); }
// The frame repeats one day entry and one 0-to-60 interval, since only the counts are bounded.
// frame(64, 1024) holds 64 × 1024 = 65536 rectangles, so at the rectangle bound no empty frame is
// added, and at 65537 one empty frame must push the count over.
QString frame(int days, int intervals, const QString &mode = "Event") { return "<Ele><Frame><RepeatMod>Weekly</RepeatMod><DayList>" + QString(R"(<Ele B="1.0"/>)").repeated(days) + "</DayList><Intervals>" + QString(R"(<Ele B="0" E="60"/>)").repeated(intervals) + "</Intervals></Frame><RecMode>" + mode + "</RecMode></Ele>"; }
// clang-format on

// A read of all answered with answer(n): the bound n is read, n + 1 is not.
struct Bound
{
    // name labels the case, bound is the largest count that must still be read, and answer builds
    // the read result for a given count.
    std::string name;
    int bound;
    std::function<QString(int)> answer;
    friend void PrintTo(const Bound &row, std::ostream *out) { *out << row.name; }
};
using AnswerBounds = testing::TestWithParam<Bound>;

// For each bound n, an answer built with n must be read with an ok completion and no record. Built
// with n + 1, it must fail with Unparsed alone. Either way there is exactly one completion.
TEST_P(AnswerBounds, AtTheBoundIsReadOnePastIsUnreadable)
{
    for (const int n : {GetParam().bound, GetParam().bound + 1}) {
        TestLog log;
        TestTunnel tunnel;
        // Only three fields are given, so the flag keeps its default, and the test checks only ok,
        // the call count and the records.
        tunnel.setResponder([&](auto &) { return Answer{true, "0", GetParam().answer(n)}; });
        Done done;
        ASSERT_TRUE(makeControl(&tunnel)->GetAllScheduleTimecardInfo(
            done.take<const QList<QVariant> &, const QString &>()));
        const bool read = n == GetParam().bound;
        EXPECT_TRUE(done.calls == 1 && done.ok == read) << n;
        EXPECT_EQ(log.errors(), read ? QStringList() : QStringList{Unparsed}) << n;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(ReadAll, AnswerBounds, testing::Values(
    Bound{"time_cards_per_answer", 4096, [](int n) { return all(QString("<Tmcard/>").repeated(n)); }},
    Bound{"time_frames_per_time_card", 4096, [](int n) { return card(QString("<Ele/>").repeated(n)); }},
    Bound{"day_entries_per_time_frame", 64, [](int n) { return card(frame(n, 1)); }},
    Bound{"intervals_per_time_frame", 1024, [](int n) { return card(frame(1, n)); }},
    Bound{"rectangles_per_answer_over_all_time_cards", 65536, [](int n) { return card(frame(64, 1024) + QString("<Ele/>").repeated(n - 65536)); }},
    Bound{"characters_of_a_recording_mode", 64, [](int n) { return card(frame(7, 1, QString("m").repeated(n))); }},
    Bound{"cameras_per_time_card", 65536, [](int n) { return card({}, "<CamList>" + QString("<Cam/>").repeated(n) + "</CamList>"); }},
    Bound{"element_levels_the_root_counted_as_one", 64, [](int n) { return card({}, QString("<X>").repeated(n - 2) + QString("</X>").repeated(n - 2)); }}),
    [](const auto &row) { return row.param.name; });
// clang-format on

// The time-out of a send that goes through the cameras of a time card, for
// the control and the camera-assignment workflow alike. The workflow once
// counted in int, which overflows from 1,073,742 cameras on.
TEST(CameraTimeOut, GrowsWithTheCamerasAndSaturates)
{
    // 8 cameras give 8 × 2000 = 16000, above the least of 15000. 1,073,741 × 2000 = 2,147,482,000
    // still fits in int, but 1,073,742 × 2000 = 2,147,484,000 does not, so the result is held at
    // 2147483647.
    const std::tuple<const char *, qint64, int> rows[] = {
        {"no cameras, or a negative count, get the least time-out", -5, 15000},
        {"eight cameras get 2000 ms each", 8, 16000},
        {"1,073,742 cameras saturate instead of wrapping", 1073742, 2147483647},
        {"the largest count saturates", std::numeric_limits<qint64>::max(), 2147483647}};
    // forCameras takes a qint64 count, so every row, including the largest qint64, reaches it
    // without narrowing.
    for (const auto &[name, cameras, ms] : rows)
        EXPECT_EQ(PluginRecordingScheduleSettingCommon::Timeout::forCameras(cameras), ms) << name;
}

} // namespace
