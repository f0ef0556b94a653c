#pragma once

#include <QString>

// A recording server's time cards at scale, as a "GetRecTmcardRes" document
// that seeds it: `timecards` cards, each with ten one-day time frames (even
// ones continuous, odd ones on events with their trigger elements) and 50
// cameras of its own. Card 1 is the server's default, 2 to 4 carry the three
// fixed names, as on a real site; 1,000 cards make an answer of about 6.8 MB.
inline QString timecardCorpus(int timecards)
{
    constexpr int kFrames = 10;
    constexpr int kCameras = 50;
    const QString frame = QStringLiteral(
        "<Ele><Frame><Name>Customize time frame</Name><Holiday>false</Holiday>"
        "<RepeatMod>Weekly</RepeatMod><DLMod>SingleDay</DLMod><Intervals><Ele B=\"%1\" "
        "E=\"%2\"/></Intervals><DayList><Ele B=\"%3.0\"/></DayList><Range><Period>"
        "<TmS>2016-03-29 00:00:00.000</TmS><TmE>2035-01-01 00:00:00.000</TmE></Period>"
        "<End>false</End></Range><RepeatFreq>1</RepeatFreq></Frame><RecMode>%4</RecMode>%5</Ele>");
    const QString triggers =
        QStringLiteral("<AllEvent>false</AllEvent><Motion>true</Motion><ContMotNum>1</ContMotNum>"
                       "<DigiInput>3</DigiInput>");
    const QString fixedNames[] = {QStringLiteral("Default Schedule"),
                                  QStringLiteral("KOLT2 Default Continuous Recording"),
                                  QStringLiteral("KOLT2 Default Event Recording"),
                                  QStringLiteral("KOLT2 Customize Recording")};

    QString document = QStringLiteral("<GetRecTmcardRes>");
    for (int id = 1; id <= timecards; ++id) {
        document += QStringLiteral("<Tmcard><Revision>1</Revision><TmcardID>%1</TmcardID><Name>%2"
                                   "</Name><Mapping>")
                        .arg(id)
                        .arg(id <= 4 ? fixedNames[id - 1] : QStringLiteral("Schedule %1").arg(id));
        for (int f = 0; f < kFrames; ++f) {
            const bool event = f % 2 == 1;
            const int begin = (f * 3600 + id * 60) % 43200;
            document += frame.arg(begin)
                            .arg(begin + 7200 + f * 1800)
                            .arg(f % 7 + 1)
                            .arg(event ? QStringLiteral("Event") : QStringLiteral("Continuous"),
                                 event ? triggers : QString());
        }
        document += QStringLiteral("</Mapping><CamList>");
        for (int c = 0; c < kCameras; ++c)
            document += QStringLiteral("<Cam><Name>C_%1</Name><GrpID>%2</GrpID></Cam>")
                            .arg((id - 1) * kCameras + c + 1)
                            .arg(c % 4);
        document += QStringLiteral("</CamList></Tmcard>");
    }
    return document + QStringLiteral("</GetRecTmcardRes>");
}
