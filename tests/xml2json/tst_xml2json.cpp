// The converter's tree for answer texts, written as JSON; none when refused.

#include "XML2Json.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// One conversion case: the name labels the test instance, the XML is the input, and an empty json
// means the converter must refuse it.
struct Row
{
    // Used as the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    QString xml;
    QByteArray json;
    // googletest prints a failing parameter through this, so a report shows the row's name instead
    // of the struct's bytes.
    friend void PrintTo(const Row &row, std::ostream *out) { *out << row.name; }
};

// Builds the deep-nesting inputs: repeated("<a>", 3) gives "<a><a><a>".
const auto repeated = [](const char *text, int times) { return QString(text).repeated(times); };

// clang-format off
const Row rows[] = {
    {"root_with_text_is_a_one_key_map_of_a_string", "<a>x</a>", R"({"a":"x"})"},
    {"repeated_tags_are_a_list_in_document_order_other_tags_between", "<a><b>1</b><c>x</c><b>2</b></a>", R"({"a":{"b":["1","2"],"c":"x"}})"},
    {"repeats_among_more_than_eight_distinct_tags_are_still_grouped", "<a><b1/><b2/><b3/><b4/><b5/><b6/><b7/><b8/><b9/><b1>x</b1></a>",
     R"({"a":{"b1":["","x"],"b2":"","b3":"","b4":"","b5":"","b6":"","b7":"","b8":"","b9":""}})"},
    {"attributes_are_at_keys_beside_the_children", "<Ele B=\"0\" E=\"86400\"><x>1</x></Ele>", R"({"Ele":{"@B":"0","@E":"86400","x":"1"}})"},
    {"text_beside_attributes_is_under_hash_text", "<a id=\"7\">x</a>", R"({"a":{"@id":"7","#text":"x"}})"},
    {"mixed_content_joins_its_text_under_hash_text", "<a>Hello <b>x</b> world</a>", R"({"a":{"b":"x","#text":"Hello  world"}})"},
    {"white_space_between_elements_is_layout", "<a>\r\n <b>1</b>\n\t<b>2</b>\n</a>\n", R"({"a":{"b":["1","2"]}})"},
    {"empty_elements_are_empty_strings", "<a><b/><c></c></a>", R"({"a":{"b":"","c":""}})"},
    {"entities_character_references_and_CDATA_are_text", "<a v=\"&lt;&#65;\">&amp;&#x42;<![CDATA[<b>]]></a>", R"({"a":{"@v":"<A","#text":"&B<b>"}})"},
    {"time_card_answer_lists_where_tags_repeat_values_where_lone",
     "<GetRecTmcardRes><Tmcard><TmcardID>1</TmcardID><Mapping><Ele><DayList><Ele B=\"1.0\"/></DayList></Ele></Mapping><CamList><Cam><Name>C_1</Name></Cam></CamList></Tmcard>"
     "<Tmcard><TmcardID>2</TmcardID><Mapping><Ele/><Ele/></Mapping></Tmcard></GetRecTmcardRes>",
     R"({"GetRecTmcardRes":{"Tmcard":[{"TmcardID":"1","Mapping":{"Ele":{"DayList":{"Ele":{"@B":"1.0"}}}},"CamList":{"Cam":{"Name":"C_1"}}},)"
     R"({"TmcardID":"2","Mapping":{"Ele":["",""]}}]}})"},
    {"repeated_maps_and_lists_read_as_written_each_time_one_text_apart",
     "<a><b><c x=\"1\"/><c x=\"1\"><d>t</d></c></b><b><c x=\"1\"/><c x=\"1\"><d>u</d></c></b><b><c x=\"1\"/><c x=\"1\"><d>t</d></c></b><b><c>1</c><c x=\"1\"><d>t</d></c></b></a>",
     R"({"a":{"b":[{"c":[{"@x":"1"},{"@x":"1","d":"t"}]},{"c":[{"@x":"1"},{"@x":"1","d":"u"}]},{"c":[{"@x":"1"},{"@x":"1","d":"t"}]},{"c":["1",{"@x":"1","d":"t"}]}]}})"},
    {"a_thousand_levels_are_read", repeated("<a>", 1000) + 'x' + repeated("</a>", 1000), repeated(R"({"a":)", 1000).toLatin1() + R"("x")" + QByteArray(1000, '}')},
    {"white_space_written_as_a_reference_or_in_CDATA_is_text", "<a><b/>&#x9;<![CDATA[ ]]></a>", R"({"a":{"b":"","#text":"\t "}})"},
    {"a_declared_encoding_is_not_the_texts_own", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\u00e9</a>", R"({"a":"\u00e9"})"},
    {"empty_input_is_refused", "", ""},
    {"versions_other_than_1_0_are_refused", "<?xml version=\"1.1\"?><a/>", ""},
    {"a_name_with_two_prefixes_or_an_empty_part_is_refused", "<a:b:c/>", ""},
    {"unclosed_root_is_refused", "<a><b>1</b>", ""},
    {"any_DTD_is_refused_even_a_harmless_one", "<!DOCTYPE a><a>x</a>", ""},
    {"entities_declared_in_a_DTD_are_refused_before_they_expand", "<!DOCTYPE l [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><l>&b;&b;</l>", ""},
    {"a_thousand_and_one_levels_are_refused", repeated("<a>", 1001) + 'x' + repeated("</a>", 1001), ""},
    {"a_hundred_thousand_unclosed_levels_are_refused", repeated("<a>", 100000), ""},
};
// clang-format on

class Converter : public testing::TestWithParam<Row>
{};

// The actual and expected JSON are compared as documents, not bytes, so the order of an object's
// keys in the expected text does not matter while the order of list items does.
TEST_P(Converter, GivesTheTree)
{
    // An invalid QVariant is the converter's refusal.
    const QVariant tree = XML2Json().parse(GetParam().xml);
    // A refusal becomes empty text, which parses to a null document, the same as the empty
    // expected text of a refused row.
    const QByteArray json =
        tree.isValid() ? QJsonDocument::fromVariant(tree).toJson(QJsonDocument::Compact) : "";
    // Only the first 400 bytes are printed because the thousand-level outputs are long.
    EXPECT_EQ(QJsonDocument::fromJson(json), QJsonDocument::fromJson(GetParam().json))
        << json.left(400).toStdString();
}

// The name generator makes each instance read as Texts/Converter.GivesTheTree/<row name>.
INSTANTIATE_TEST_SUITE_P(Texts, Converter, testing::ValuesIn(rows),
                         [](const auto &info) { return info.param.name; });

// The converter hands a long answer to the reader 32 Ki characters at a
// time: whatever stands across that boundary is read as in one piece.
TEST(LongAnswer, ReadsAsInOnePieceWhateverCrossesTheReadersPortions)
{
    // Each row holds a label, a construct placed at the 32 Ki mark and the text it must read as,
    // e.g. "a\r\nb" reads as "a\nb".
    const std::tuple<const char *, QString, QString> rows[] = {
        {"line end", "a\r\nb", "a\nb"},
        {"entity and character reference", "&amp;&#x42;", "&B"},
        {"surrogate pair", QString::fromUtf8("\xF0\x9F\x98\x80"),
         QString::fromUtf8("\xF0\x9F\x98\x80")},
        {"CDATA", "<![CDATA[<b>]]>", "<b>"}};
    const QString tail = "</a>";
    for (const auto &[name, text, read] : rows) {
        // The construct starts at index pad, so the mark falls anywhere from 12 characters into it
        // to 2 characters before it.
        for (int pad = 32 * 1024 - 12; pad <= 32 * 1024 + 2; ++pad) {
            // Three fewer x's to make room for "<a>", so head.size() == pad.
            const QString head = "<a>" + QString(pad - 3, 'x');
            const QVariant tree = XML2Json().parse(head + text + tail);
            // The element's text is the x's, which is head without "<a>", followed by the
            // construct as read.
            EXPECT_EQ(tree.toMap().value("a").toString(), head.mid(3) + read) << name << " " << pad;
        }
    }
    // Each row holds what follows the root's end tag and whether the document must still be
    // accepted.
    const std::tuple<const char *, QString, bool> ends[] = {
        {"a second root after the boundary is refused", "<b/>", false},
        {"text after the root is refused", "x", false},
        {"white space and a comment after the root are read", " <!-- c -->\n", true}};
    for (const auto &[name, after, valid] : ends) {
        // "</a>" spans pad..pad+3, so across these pads the mark falls from 2 characters into what
        // follows the end tag to 2 characters into the tag itself.
        for (int pad = 32 * 1024 - 6; pad <= 32 * 1024 - 2; ++pad) {
            const QString document = "<a>" + QString(pad - 3, 'x') + "</a>" + after;
            EXPECT_EQ(XML2Json().parse(document).isValid(), valid) << name << " " << pad;
        }
    }
}

} // namespace
