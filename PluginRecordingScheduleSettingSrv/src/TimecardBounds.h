#pragma once

// How much of a time card answer ("GetRecTmcardRes") the plug-in reads.
// Every read builds work from what the answer says (a rectangle per day and
// interval of a frame, a camera entry per "Cam"), so each count has a bound
// that no real schedule comes near; an answer past any of them is
// unreadable, as one that does not parse.

#include <QVariant>

namespace TimecardBounds {

// A recording server holds tens of time cards.
inline constexpr int MaxTimecards = 4096;
// Time frames ("Ele" of "Mapping") of one time card: a week cut into one
// frame per quarter hour is 672.
inline constexpr int MaxFrames = 4096;
// Day entries of one frame: a week has 7.
inline constexpr int MaxDays = 64;
// Intervals of one frame: a day has 96 quarter hours.
inline constexpr int MaxIntervals = 1024;
// Rectangles that the schedule content documents of one answer would hold,
// counted as day entries × intervals of each frame (an empty list counting
// as one): nearly a hundred time cards of 672 quarter-hour cells each.
inline constexpr int MaxRectangles = 65536;
// Characters of one recording mode, which every rectangle of its frame
// repeats: the modes in use have at most 10.
inline constexpr int MaxModeLength = 64;
// Cameras ("Cam" of "CamList") of one time card: a server records hundreds.
inline constexpr int MaxCameras = 65536;
// Element levels of the answer, its root counted as one: a real time card
// nests about 8, and the recording server stores nothing deeper than 64.
inline constexpr int MaxDepth = 64;

// Whether the converted answer stays within every bound above.
bool withinBounds(const QVariant &answer);

} // namespace TimecardBounds
