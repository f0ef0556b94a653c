/*
 * Runs each row of the Commands suite against a live plug-in and folds what happened back into the
 * compact text the rows are written in. seedDocument expands a row's time cards into a
 * GetRecTmcardRes document, and timecardsOf turns the server's dump back into the same form, so
 * the expected cards are compared as a plain string. mappingAliases works in both directions: when
 * seeding, an alias becomes its XML, and when reading back, a mapping equal to that XML becomes
 * the alias. The test seeds the server, runs the row's SQL, sends the command, and then checks the
 * messages, the cards and the reply in turn.
 */
#include "CommandTable.h"

#include "RunSql.h"
#include "WholeWeek.h"

#include <QDebug>
#include <QRegularExpression>

#include <map>

namespace {

// clang-format off
// Mapping texts by the short names the rows use.
const std::map<QString, QString> &mappingAliases()
{
    // Function-local static: the wholeWeek texts are composed once, on first use, and shared by
    // seeding and reading back.
    static const std::map<QString, QString> aliases{
        {"continuous week", wholeWeek("Continuous")},
        {"event week", wholeWeek("Event")},
        // Monday to Friday, 08:00 to 18:00, continuous, as the plug-in composes it.
        {"lobby", R"(<Ele><Frame><Name>Customize time frame</Name><DLMod>SingleDay</DLMod><RepeatMod>Weekly</RepeatMod><DayList><Ele B="1.0"/><Ele B="2.0"/>)"
                  R"(<Ele B="3.0"/><Ele B="4.0"/><Ele B="5.0"/></DayList><Intervals><Ele B="28800" E="64800"/></Intervals><Holiday>false</Holiday><Range><Period>)"
                  R"(<TmS>2016-03-29 00:00:00.000</TmS><TmE>2035-01-01 00:00:00.000</TmE></Period><End>false</End></Range><RepeatFreq>1</RepeatFreq></Frame>)"
                  R"(<RecMode>Continuous</RecMode></Ele>)"}};
    return aliases;
}
// clang-format on

// The types show: QVariant(QString, "12") is not QVariant(int, 12).
std::string shown(const QVariant &data)
{
    QString text;
    // The QDebug is a temporary, so its output is in text once this statement ends.
    QDebug(&text) << data;
    return text.toStdString();
}

QString timecardsOf(const QString &getRecTmcardRes)
{
    // The lazy groups keep each match inside one card. TmcardID, Name and Mapping must follow each
    // other with nothing between them. Because "." stops at line ends, a card written over several
    // lines is not matched at all.
    static const QRegularExpression card(
        "<TmcardID>(\\d+)</TmcardID><Name>(.*?)</Name><Mapping>(.*?)</Mapping>(.*?)</Tmcard>");
    static const QRegularExpression cam("<Cam><Name>(.*?)</Name><GrpID>(.*?)</GrpID></Cam>");
    QStringList parts;
    for (const QRegularExpressionMatch &m : card.globalMatch(getRecTmcardRes)) {
        QString text = "#" + m.captured(1) + " " + m.captured(2);
        QString mapping = m.captured(3);
        // Only an exact match with an alias's whole XML is replaced. Once replaced, the alias text
        // matches no other entry, so a mapping seeded as raw XML reads back as that XML.
        for (const auto &[alias, xml] : mappingAliases())
            mapping = mapping == xml ? alias : mapping;
        text += mapping.isEmpty() ? "" : " {" + mapping + "}";
        QStringList cams;
        // Cameras are looked for only in the rest of this card, in the order the server holds
        // them.
        for (const QRegularExpressionMatch &c : cam.globalMatch(m.captured(4)))
            cams << c.captured(1) + "/" + c.captured(2);
        parts << text + (cams.isEmpty() ? "" : " [" + cams.join(' ') + "]");
    }
    return parts.join(" | ");
}

// An insert names time card 0: it gets no identifier.
QString messagesOf(const QList<LivePlugin::Sent> &sent)
{
    // The first digit must not be 0, so an insert's card 0, or a "05", gives no target and the
    // command stands alone, as in "InsRecTmcard".
    static const QRegularExpression id("<TmcardID>([1-9]\\d*)</TmcardID>");
    QStringList result;
    for (const LivePlugin::Sent &s : sent) {
        const QString target =
            s.body.contains("<TmcardAll>") ? "all" : id.match(s.body).captured(1);
        result << (target.isEmpty() ? s.command : s.command + "(" + target + ")");
    }
    return result.join(", ");
}

} // namespace

QString seedDocument(const QString &timecards)
{
    // "#5 Lobby {lobby} [C_1/1 C_2/2]" gives 5, "Lobby", "lobby" and "C_1/1 C_2/2". "#6 Other"
    // leaves the last two captures empty.
    static const QRegularExpression part(R"(^#(\d+) (.*?)(?: \{(.*)\})?(?: \[(.*)\])?$)");
    QString xml = "<GetRecTmcardRes>";
    for (const QString &text : timecards.split(" | ", Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = part.match(text);
        EXPECT_TRUE(m.hasMatch()) << text.toStdString();
        // Text that is not an alias, whether raw XML or nothing, is written into Mapping as it
        // stands.
        const auto alias = mappingAliases().find(m.captured(3));
        QString cams;
        for (const QVariant &cam : cameras(m.captured(4)))
            cams += "<Cam><Name>" + cam.toMap()["Name"].toString() + "</Name><GrpID>" +
                    cam.toMap()["GrpID"].toString() + "</GrpID></Cam>";
        xml += "<Tmcard><Revision>1</Revision><TmcardID>" + m.captured(1) + "</TmcardID><Name>" +
               m.captured(2) + "</Name><Mapping>" +
               (alias == mappingAliases().end() ? m.captured(3) : alias->second) + "</Mapping>" +
               (cams.isEmpty() ? "" : "<CamList>" + cams + "</CamList>") + "</Tmcard>";
    }
    return xml + "</GetRecTmcardRes>";
}

QVariantList cameras(const QString &namesAndGroups)
{
    QVariantList result;
    // section splits at the first slash and keeps GrpID as text: "C_1/1" gives Name "C_1" and
    // GrpID "1", and a name without a slash gets an empty group.
    for (const QString &cam : namesAndGroups.split(' ', Qt::SkipEmptyParts))
        result << QVariantMap{{"Name", cam.section('/', 0, 0)}, {"GrpID", cam.section('/', 1)}};
    return result;
}

TEST_P(Commands, Answer)
{
    const CommandRow &row = GetParam();
    LivePlugin live;
    if (!row.seed.isEmpty())
        live.seed(seedDocument(row.seed));
    // The SQL runs after seeding and before "before" is read, so its changes count as the starting
    // state.
    runSql(live.databasePath(), row.alter);
    const QString before = timecardsOf(live.dump());
    const ReplyCollector::Reply reply = live.request(row.command, row.payload);
    EXPECT_EQ(messagesOf(live.sent()), row.messages);
    EXPECT_EQ(timecardsOf(live.dump()), row.after.isEmpty() ? before : row.after);
    EXPECT_EQ(reply.flag, row.flag);
    EXPECT_EQ(reply.code, row.code);
    EXPECT_TRUE(reply.text.isEmpty());
    // Compared with == and printed through shown, so a value with the right text but the wrong
    // type fails and shows both types.
    EXPECT_TRUE(reply.data == row.data) << shown(reply.data) << "\nwanted " << shown(row.data);
}
