// "UpdateCamRecSchedule" and the four default-schedule commands: cameras put
// on time cards and taken off them.

#include "CommandTable.h"

namespace {

// The cameras as "C_1/1 C_2/2", or as the entries themselves.
QVariantMap entry(const QString &id, const QVariant &cams)
{
    // A text is expanded through cameras(). Any other value, such as a list of maps with extra
    // keys or an int group, goes in unchanged. entry("5", "C_1/1") gives scheduleID "5" with
    // camIDList [{Name "C_1", GrpID "1"}].
    return {{"scheduleID", id},
            {"camIDList", cams.typeId() == QMetaType::QString ? cameras(cams.toString()) : cams}};
}

QVariantMap move(const QVariantList &removals, const QVariantList &additions)
{
    // Both keys are present even when one side is empty, as in move({}, additions).
    return {{"scheduleRmvCam", removals}, {"scheduleAddCam", additions}};
}

QVariantMap group(const QString &cams)
{
    // The payload shape of the default-schedule commands: only the camera list, under
    // camRecGroupList.
    return {{"camRecGroupList", cameras(cams)}};
}

// "C_1/1 C_2/1 ..." up to C_count.
QString numbered(int count)
{
    // numbered(3) gives "C_1/1 C_2/1 C_3/1", all in group 1. numbered(0) gives an empty text,
    // which is a card without cameras.
    QStringList cams;
    for (int i = 1; i <= count; ++i)
        cams << QStringLiteral("C_%1/1").arg(i);
    return cams.join(' ');
}

// The exact names of the two fixed time cards. Seeds and expected after texts use them verbatim,
// so any change in spelling or letter case changes what the rows test.
const QString Continuous = "KOLT2 Default Continuous Recording";
const QString Event = "KOLT2 Default Event Recording";

// clang-format off
INSTANTIATE_TEST_SUITE_P(UpdateCamRecSchedule, Commands, ::testing::Values(
    CommandRow{"nothing to do is answered at once", "#5 Five [C_1/1]", "UpdateCamRecSchedule", QVariantMap{{"Other", 1}}, "", "", true, "0"},
    CommandRow{"removals come first, one entry after the other", "#5 Five [C_1/1 C_2/1] | #7 Seven [C_3/2] | #9 Nine [C_4/1]",
               "UpdateCamRecSchedule", move({entry("5", "C_1/1"), entry("7", "C_3/2")}, {entry("9", "C_1/1")}),
               "GetRecTmcard(5), UpdRecTmcard(5), GetRecTmcard(7), UpdRecTmcard(7), GetRecTmcard(9), UpdRecTmcard(9)",
               "#5 Five [C_2/1] | #7 Seven | #9 Nine [C_4/1 C_1/1]", false, "0"},
    CommandRow{"camera the time card holds is not added again", "#9 Nine [C_1/1]", "UpdateCamRecSchedule", move({}, {entry("9", "C_1/3 C_2/2 C_2/2")}),
               "GetRecTmcard(9), UpdRecTmcard(9)", "#9 Nine [C_1/1 C_2/2]", false, "0"},
    CommandRow{"camera standing twice is removed entirely", "#5 Five [C_1/1 C_2/2 C_1/1]", "UpdateCamRecSchedule", move({entry("5", "C_1/1")}, {}),
               "GetRecTmcard(5), UpdRecTmcard(5)", "#5 Five [C_2/2]", false, "0"},
    // Compared whole, a client's entry matched only when it held the server's keys alone.
    CommandRow{"removal matches by name and group only, the group read as text", "#5 Five [C_1/1 C_2/2]", "UpdateCamRecSchedule",
               move({entry("5", QVariantList{QVariantMap{{"Name", "C_1"}, {"GrpID", 1}, {"Model", "X"}}})}, {}),
               "GetRecTmcard(5), UpdRecTmcard(5)", "#5 Five [C_2/2]", false, "0"},
    // Matched one camera at a time against the whole list, the removal grew with the square of the cameras.
    CommandRow{"twenty thousand cameras move in one entry each way", "#5 Five [" + numbered(20000) + "] | #6 Six", "UpdateCamRecSchedule",
               move({entry("5", numbered(20000))}, {entry("6", numbered(20000))}),
               "GetRecTmcard(5), UpdRecTmcard(5), GetRecTmcard(6), UpdRecTmcard(6)", "#5 Five | #6 Six [" + numbered(20000) + "]", false, "0"},
    CommandRow{"camera of another group stays", "#5 Five [C_1/1 C_2/2]", "UpdateCamRecSchedule", move({entry("5", "C_1/2")}, {}),
               "GetRecTmcard(5), UpdRecTmcard(5)", "", false, "0"},
    // Checked first, so that no time card is left half moved.
    CommandRow{"identifier of letters anywhere is refused before anything is sent", "#5 Five [C_1/1]", "UpdateCamRecSchedule",
               move({entry("5", "C_1/1")}, {entry("x", "C_1/1")}), "", "", true, "-1"},
    // Creating it again would leave two time cards of the same name.
    CommandRow{"-2 adds to the existing default event time card", "#4 " + Event + " {event week} [C_1/1] | #6 Other", "UpdateCamRecSchedule",
               move({}, {entry("-2", "C_5/1 C_5/1")}), "GetRecTmcard(all), GetRecTmcard(4), UpdRecTmcard(4)",
               "#4 " + Event + " {event week} [C_1/1 C_5/1] | #6 Other", false, "0"},
    CommandRow{"-3 creates the default continuous time card when missing, each camera once", "#6 Other", "UpdateCamRecSchedule",
               move({}, {entry("-3", "C_5/1 C_5/1")}), "GetRecTmcard(all), InsRecTmcard",
               "#6 Other | #7 " + Continuous + " {continuous week} [C_5/1]", false, "0"}),
    rowName<CommandRow>);

// Card numbers follow from the seeds. An empty seed leaves the fresh server's card 1, so a card
// created there becomes #2, and a card created after #2 becomes #3. In the customised row the
// timeframes equal the lobby rectangle, so the stored mapping reads back as the lobby alias, and
// the new cameras stand before the C_9/1 the card already held. In the last row an update is sent,
// yet the empty after text means timecardsOf shows no change.
INSTANTIATE_TEST_SUITE_P(DefaultSchedules, Commands, ::testing::Values(
    // A missing fixed time card is created with the cameras given, each once.
    CommandRow{"camera named twice stands once on a new fixed time card", "", "DefaultContinousSchedule", group("C_20/1 C_21/1 C_20/1"),
               "GetRecTmcard(all), InsRecTmcard", "#1 Default Schedule {continuous week} | #2 " + Continuous + " {continuous week} [C_20/1 C_21/1]", false, "0"},
    CommandRow{"existing fixed time card gets the cameras before its own, each once", "#2 " + Continuous + " [C_3/1 C_1/1]", "DefaultContinousSchedule",
               group("C_1/1 C_2/1"), "GetRecTmcard(all), UpdRecTmcard(2)", "#2 " + Continuous + " {continuous week} [C_1/1 C_2/1 C_3/1]", false, "0"},
    // Left on another time card, a camera would go on recording by it too.
    CommandRow{"camera is taken off every other time card before it joins the default event schedule", "#2 " + Continuous + " [C_1/1 C_2/1]",
               "DefaultEventSchedule", group("C_1/1"), "GetRecTmcard(all), GetRecTmcard(2), UpdRecTmcard(2), GetRecTmcard(all), InsRecTmcard",
               "#2 " + Continuous + " [C_2/1] | #3 " + Event + " {event week} [C_1/1]", false, "0"},
    CommandRow{"customised schedule takes the time frames, and the cameras off other time cards",
               "#3 Lobby [C_2/1 C_4/1] | #5 KOLT2 Customize Recording [C_9/1] | #6 Hall [C_1/1]", "CustomizeSchedule",
               QVariantMap{{"timeframes", R"({"Rectangles":[{"Left":0,"Right":5,"Top":8,"Bottom":18,"RecordingMode":"Continuous"}]})"},
                           {"camRecGroupList", cameras("C_1/1 C_2/1")}},
               "GetRecTmcard(all), GetRecTmcard(3), UpdRecTmcard(3), GetRecTmcard(6), UpdRecTmcard(6), GetRecTmcard(all), UpdRecTmcard(5)",
               "#3 Lobby [C_4/1] | #5 KOLT2 Customize Recording {lobby} [C_1/1 C_2/1 C_9/1] | #6 Hall", false, "0"},
    CommandRow{"customised schedule from a document that is not a JSON object sends nothing", "#5 KOLT2 Customize Recording [C_9/1]",
               "CustomizeSchedule", QVariantMap{{"timeframes", "{"}, {"camRecGroupList", cameras("C_1/1")}}, "", "", true, "-1"},
    CommandRow{"not recording takes the cameras off every time card with cameras in turn", "#1 Default [C_1/1 C_2/1] | #3 Lobby [C_1/1] | #4 Empty",
               "DefaultNotRecordingSchedule", group("C_1/1"), "GetRecTmcard(all), GetRecTmcard(1), UpdRecTmcard(1), GetRecTmcard(3), UpdRecTmcard(3)",
               "#1 Default [C_2/1] | #3 Lobby | #4 Empty", false, "0"},
    CommandRow{"not recording without camera lists rewrites time card 1", "", "DefaultNotRecordingSchedule", group("C_1/1"),
               "GetRecTmcard(all), GetRecTmcard(1), UpdRecTmcard(1)", "", false, "0"}),
    rowName<CommandRow>);
// clang-format on

// 2000 ms per camera held before a removal or after an addition; at least 15000 ms.
TEST(UpdateCamRecSchedule, TimeOutGrowsWithTheCamerasOfTheTimeCard)
{
    LivePlugin live;
    // Card 5 holds ten cameras, enough to lift its update timeouts above the 15000 ms floor. Card
    // 6 holds one, which stays at the floor.
    live.seed(seedDocument("#5 Ten [C_1/1 C_2/1 C_3/1 C_4/1 C_5/1 C_6/1 C_7/1 C_8/1 C_9/1 C_10/1] "
                           "| #6 Six [C_1/1]"));
    // Removals from two cards plus an addition to card 5. Because removals go first, card 5 is
    // read and updated once before card 6 and once after it.
    live.request("UpdateCamRecSchedule",
                 move({entry("5", "C_1/1 C_2/1 C_3/1"), entry("6", "C_1/1")},
                      {entry("5", "C_11/1 C_12/1 C_13/1 C_14/1")}));
    // One timeout per sent message, in the order the messages were sent.
    QList<int> timeouts;
    for (const LivePlugin::Sent &sent : live.sent())
        timeouts << sent.timeoutMs;
    // Traced: Get 5 is 15000. Upd 5 (removal) has ten cameras held before, so 20000. Get 6 is
    // 15000. Upd 6 has one camera, 2000, raised to 15000. Get 5 is 15000. Upd 5 (addition) has 10
    // - 3 + 4 = 11 cameras held after, so 22000.
    EXPECT_EQ(timeouts, (QList<int>{15000, 20000, 15000, 15000, 15000, 22000}));
}

} // namespace
