#pragma once

#include <QString>

// The whole week in one weekly time frame, recording in the given mode, as
// the fixed time cards hold it and a fresh server's time card 1 does.
// clang-format off
inline QString wholeWeek(const QString &mode)
{
    return QStringLiteral(
        R"(<Ele><Frame><Name>Always</Name><Holiday>false</Holiday><RepeatMod>Weekly</RepeatMod><DLMod>SingleDay</DLMod><Intervals><Ele B="0" E="86400"/></Intervals>)"
        R"(<DayList><Ele B="1.0"/><Ele B="2.0"/><Ele B="3.0"/><Ele B="4.0"/><Ele B="5.0"/><Ele B="6.0"/><Ele B="7.0"/></DayList><Range><Period><TmS>2016-03-29 00:00:00.000)"
        R"(</TmS><TmE>2035-01-01 00:00:00.000</TmE></Period><End>false</End></Range><RepeatFreq>1</RepeatFreq></Frame><RecMode>%1</RecMode><AllEvent>true</AllEvent>)"
        R"(<Motion>true</Motion><ContMotNum>1</ContMotNum><DigiInput>3</DigiInput></Ele>)").arg(mode);
}
// clang-format on
