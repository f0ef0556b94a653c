#include "XML2Json.h"

#include "VariantTreeBuilder.h"

#include <expat.h>

#include <cstring>
#include <memory>
#include <string_view>

namespace {

// Characters encoded and handed to the parser at a time: the answer is never
// copied whole, whatever its size.
constexpr qsizetype ChunkSize = qsizetype(32) * 1024;

struct ParserDeleter
{
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using Parser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter>;

bool isLayout(const char *text, int length)
{
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return false;
    }
    return true;
}

// A name with a prefix has it once, and neither part empty ("ns:Tag"):
// names are kept as written, but an answer with "a:b:c" or "ns:" is refused
// as ill-formed.
bool isQualifiedName(const char *name)
{
    const char *const colon = std::strchr(name, ':');
    return !colon || (colon != name && colon[1] != '\0' && !std::strchr(colon + 1, ':'));
}

// The parser's events, given to the tree builder as UTF-8.
class Reader
{
public:
    explicit Reader(XML_Parser parser) : m_parser(parser)
    {
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &Reader::onStart, &Reader::onEnd);
        XML_SetCharacterDataHandler(parser, &Reader::onText);
        XML_SetCdataSectionHandler(parser, &Reader::onCdataStart, &Reader::onCdataEnd);
        // Answers come from another process: a DTD could declare entities
        // that expand without bound or point outside, so any DTD makes the
        // answer invalid. Without one, an entity other than the predefined
        // ones is undeclared, which the parser reports as an error.
        XML_SetStartDoctypeDeclHandler(parser, &Reader::onDoctype);
        XML_SetXmlDeclHandler(parser, &Reader::onDeclaration);
    }

    bool failed() const { return m_failed; }
    QVariant takeResult() { return m_builder.takeResult(); }

private:
    static Reader &of(void *data) { return *static_cast<Reader *>(data); }

    static void onStart(void *data, const XML_Char *name, const XML_Char **attributes)
    {
        Reader &reader = of(data);
        if (!reader.start(name, attributes))
            reader.fail();
    }
    static void onEnd(void *data, const XML_Char *) { of(data).m_builder.endElement(); }
    static void onText(void *data, const XML_Char *text, int length)
    {
        Reader &reader = of(data);
        // White space in a CDATA section or written as a character reference
        // ("&#x9;") is written on purpose: it is text, not layout.
        const bool layout = !reader.m_inCdata && isLayout(text, length) && !reader.isReference();
        reader.m_builder.characters(std::string_view(text, std::size_t(length)), layout);
    }
    static void onCdataStart(void *data)
    {
        Reader &reader = of(data);
        reader.m_inCdata = true;
        // Even an empty section is text of the element.
        reader.m_builder.characters({}, false);
    }
    static void onCdataEnd(void *data) { of(data).m_inCdata = false; }
    static void onDoctype(void *data, const XML_Char *, const XML_Char *, const XML_Char *, int)
    {
        of(data).fail();
    }

    // Only XML 1.0 is read: other versions change what characters and
    // line ends mean.
    static void onDeclaration(void *data, const XML_Char *version, const XML_Char *, int)
    {
        if (version && qstrcmp(version, "1.0") != 0)
            of(data).fail();
    }

    // Whether the current event is a character reference, as written.
    bool isReference() const
    {
        int offset = 0;
        int size = 0;
        const char *const input = XML_GetInputContext(m_parser, &offset, &size);
        return input && offset < size && input[offset] == '&';
    }

    void fail()
    {
        m_failed = true;
        XML_StopParser(m_parser, XML_FALSE);
    }

    bool start(const char *name, const char **attributes)
    {
        if (!isQualifiedName(name))
            return false;
        for (const char **attribute = attributes; *attribute; attribute += 2) {
            if (!isQualifiedName(*attribute))
                return false;
        }
        return m_builder.startElement(name, attributes);
    }

    XML_Parser m_parser;
    VariantTreeBuilder m_builder;
    bool m_inCdata = false;
    bool m_failed = false;
};

} // namespace

QVariant XML2Json::parse(const QString &xml) const
{
    // Given as text, the answer keeps the encoding it has: a declaration
    // naming another one changes nothing. Tags are taken as written
    // ("ns:Tag"), and an xmlns declaration is an ordinary attribute.
    const Parser parser(XML_ParserCreate("UTF-8"));
    if (!parser)
        return {};
    Reader reader(parser.get());
    QByteArray chunk;
    qsizetype offset = 0;
    do {
        qsizetype end = qMin(offset + ChunkSize, xml.size());
        // A surrogate pair stays whole: each half alone would be encoded as
        // a replacement character.
        if (end < xml.size() && xml.at(end - 1).isHighSurrogate())
            ++end;
        chunk = QStringView(xml).sliced(offset, end - offset).toUtf8();
        offset = end;
        const bool last = offset == xml.size();
        if (XML_Parse(parser.get(), chunk.constData(), int(chunk.size()), last) != XML_STATUS_OK ||
            reader.failed())
            return {};
    } while (offset < xml.size());
    return reader.takeResult();
}
