/*
 * Writes the recording server's XML answers into a QString through XmlOut: a refusal as <Error>
 * with code and reason, a list of time cards under <GetRecTmcardRes>, or a root holding integer
 * leaves. Each writer starts, ends and finishes its elements in order, in the layout the caller
 * chose.
 */
#include "Answers.h"

#include "XmlOut.h"

namespace {

void writeTimecard(XmlOut &out, const Timecard &card)
{
    out.start(u"Tmcard");
    out.leaf(u"Revision", QString::number(card.revision));
    out.leaf(u"TmcardID", QString::number(card.id));
    out.leaf(u"Name", card.name);
    out.start(u"Mapping");
    // The mapping goes in through content() rather than leaf(), matching the parser, which reads
    // it back with copyContent().
    out.content(card.mapping);
    out.end(u"Mapping");
    // A card without cameras gets no <CamList> element at all.
    if (!card.cameras.empty()) {
        out.start(u"CamList");
        for (const Camera &camera : card.cameras) {
            out.start(u"Cam");
            out.leaf(u"Name", camera.name);
            out.leaf(u"GrpID", QString::number(camera.group));
            out.end(u"Cam");
        }
        out.end(u"CamList");
    }
    out.end(u"Tmcard");
}

} // namespace

ServerAnswer refusalAnswer(const Refusal &refusal, AnswerLayout layout)
{
    QString content;
    XmlOut out(&content, layout);
    out.start(u"Error");
    out.leaf(u"Code", serverCodeText(refusal.code));
    out.leaf(u"Reason", refusal.reason);
    out.end(u"Error");
    out.finish();
    // The code's text serves both as the answer's status and as the <Code> leaf.
    return {serverCodeText(refusal.code), content};
}

QString timecardsAnswer(const std::vector<Timecard> &cards, AnswerLayout layout)
{
    // Room for the compact answer at once, so that a large read is not
    // copied again each time the text grows.
    qsizetype size = 64;
    for (const Timecard &card : cards) {
        // E.g. one card named "A" with a 10-character mapping and one camera "c": 64 + 128 + 1 +
        // 10 + 48 + 1 = 252 characters reserved.
        size += 128 + card.name.size() + card.mapping.size();
        for (const Camera &camera : card.cameras)
            size += 48 + camera.name.size();
    }
    QString content;
    content.reserve(size);
    XmlOut out(&content, layout);
    // Always a start and an end tag: readers cut the answer at both.
    out.start(u"GetRecTmcardRes");
    for (const Timecard &card : cards)
        writeTimecard(out, card);
    out.end(u"GetRecTmcardRes");
    out.finish();
    return content;
}

QString fieldsAnswer(QStringView root, std::initializer_list<std::pair<QStringView, qint64>> fields,
                     AnswerLayout layout)
{
    QString content;
    XmlOut out(&content, layout);
    out.start(root);
    for (const auto &field : fields)
        out.leaf(field.first, QString::number(field.second));
    out.end(root);
    out.finish();
    return content;
}
