/*
 * Writes XML into a caller's QString in the chosen AnswerLayout. Callers pair start() with end(),
 * or use leaf() and empty(). Each start() pushes a Level onto m_levels, and its hasChildren and
 * hasText flags decide in openTag() and end() whether a line break and indentation come before a
 * tag. Once a level has had text, no further breaks are added inside it, and none before its end
 * tag. Text and attribute values go through appendEscaped(), content() inserts stored compact XML
 * (laid out afresh unless the layout is Compact), and finish() adds the final line end.
 */
#include "XmlOut.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <iterator>

XmlOut::XmlOut(QString *out, AnswerLayout layout) : m_out(out), m_layout(layout)
{}

namespace {

struct Entity
{
    char16_t character;
    QLatin1String text;
};

// A raw CR would be folded into a line end by every reader.
const Entity kEntities[] = {
    {u'&', QLatin1String("&amp;")},   {u'<', QLatin1String("&lt;")},
    {u'>', QLatin1String("&gt;")},    {u'"', QLatin1String("&quot;")},
    {u'\'', QLatin1String("&apos;")}, {u'\r', QLatin1String("&#13;")},
};

} // namespace

namespace {

enum class Place { Text, Attribute };

// Characters written as they are: everything below the surrogates but the
// five markup characters and the controls other than tab and line feed (in
// an attribute those two as well: readers normalise them there).
bool isPlain(char16_t c, Place place)
{
    // Controls always leave the fast path, CR included; in an attribute tab and line feed do too,
    // so that they become &#9; and &#10;.
    if (c < 0x20)
        return place == Place::Text && (c == u'\t' || c == u'\n');
    // Characters from U+D800 up, surrogates and U+E000 to U+FFFF alike, are handled one at a time
    // in appendEscaped().
    return c < 0xD800 && c != u'&' && c != u'<' && c != u'>' && c != u'"' && c != u'\'';
}

// Appends text escaped; runs of plain characters go in at once.
void appendEscaped(QString &out, QStringView text, Place place = Place::Text)
{
    // Example: a<b followed by CR LF, as text, gives a&lt;b&#13; then the line feed as it is; in
    // an attribute the line feed becomes &#10;, and U+0001 becomes U+FFFD in both.
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        qsizetype plainEnd = i;
        while (plainEnd < size && isPlain(text[plainEnd].unicode(), place))
            ++plainEnd;
        out += text.mid(i, plainEnd - i);
        if (plainEnd == size)
            return;
        i = plainEnd;
        const QChar c = text[i];
        const auto entity = std::find_if(std::begin(kEntities), std::end(kEntities),
                                         [c](const Entity &e) { return e.character == c; });
        if (entity != std::end(kEntities)) {
            out += entity->text;
        } else if (c == u'\n' || c == u'\t') {
            out += c == u'\n' ? QLatin1String("&#10;") : QLatin1String("&#9;");
        } else if (c.isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else if (c.isSurrogate() || c.unicode() >= 0xFFFE || c.unicode() < 0x20) {
            // Not a character XML can carry (a reason may quote raw input).
            out += QChar(QChar::ReplacementCharacter);
        } else {
            out += c;
        }
        ++i;
    }
}

} // namespace

QString XmlOut::escaped(QStringView text)
{
    QString result;
    // The result is never shorter than the input.
    result.reserve(text.size());
    appendEscaped(result, text);
    return result;
}

void XmlOut::lineBreak(std::size_t depth)
{
    if (m_layout == AnswerLayout::Compact)
        return;
    // Crlf breaks lines without indenting.
    if (m_layout == AnswerLayout::Crlf) {
        *m_out += QLatin1String("\r\n");
        return;
    }
    *m_out += QLatin1Char('\n');
    // Appended from one run of spaces: no text made per line.
    static constexpr QLatin1String kSpaces("                                                  "
                                           "                                                  ");
    // Two spaces per level, taken from the 100-space literal in chunks: depth 3 adds 6 spaces,
    // depth 60 adds 100 then 20.
    for (auto left = static_cast<qsizetype>(depth) * 2; left > 0; left -= kSpaces.size())
        *m_out += kSpaces.left(std::min(left, kSpaces.size()));
}

void XmlOut::openTag(QStringView name, const QXmlStreamAttributes &attributes, bool isEmpty)
{
    // At top level no break is written, so the output does not begin with a line end.
    if (!m_levels.empty()) {
        Level &parent = m_levels.back();
        // A break here would add white space to the parent's mixed content.
        if (!parent.hasText)
            lineBreak(m_levels.size());
        parent.hasChildren = true;
    }
    *m_out += QLatin1Char('<');
    *m_out += name;
    for (const QXmlStreamAttribute &attribute : attributes) {
        *m_out += QLatin1Char(' ');
        *m_out += attribute.qualifiedName();
        *m_out += QLatin1String("=\"");
        appendEscaped(*m_out, attribute.value(), Place::Attribute);
        *m_out += QLatin1Char('"');
    }
    *m_out += isEmpty ? QLatin1String("/>") : QLatin1String(">");
}

void XmlOut::start(QStringView name, const QXmlStreamAttributes &attributes)
{
    openTag(name, attributes, false);
    // Only start() opens a level; empty() writes a complete tag and pushes nothing.
    m_levels.push_back({});
}

void XmlOut::empty(QStringView name, const QXmlStreamAttributes &attributes)
{
    openTag(name, attributes, true);
}

void XmlOut::text(QStringView text)
{
    if (!m_levels.empty())
        m_levels.back().hasText = true;
    appendEscaped(*m_out, text);
}

// In a layout other than Compact and Crlf, start a, leaf b with 1, end a gives <a>, a line break
// and two spaces, <b>1</b>, a line break, </a>.
void XmlOut::end(QStringView name)
{
    // Copied before pop_back() destroys it; each end() needs an earlier start() still open.
    const Level level = m_levels.back();
    m_levels.pop_back();
    if (level.hasChildren && !level.hasText)
        lineBreak(m_levels.size());
    *m_out += QLatin1String("</");
    *m_out += name;
    *m_out += QLatin1Char('>');
}

void XmlOut::leaf(QStringView name, QStringView text)
{
    start(name);
    // this-> is needed because the parameter text hides the member function.
    this->text(text);
    end(name);
}

void XmlOut::content(const QString &compactXml)
{
    if (compactXml.isEmpty())
        return;
    if (m_layout == AnswerLayout::Compact) {
        if (!m_levels.empty())
            m_levels.back().hasChildren = true;
        *m_out += compactXml;
        return;
    }
    // Laid out again element by element; the stored text is well-formed
    // because the server wrote it, the wrapper only gives it a single root.
    QXmlStreamReader reader(QLatin1String("<c>") + compactXml + QLatin1String("</c>"));
    reader.setNamespaceProcessing(false);
    // Depth 1 is the wrapper, whose start and end tags are skipped so that only its content is
    // written.
    int depth = 0;
    QString pendingName;
    QXmlStreamAttributes pendingAttributes;
    // The same held-back start as in XmlCursor::copyContent(), so stored <x/> tags stay
    // empty-element tags.
    qint64 pendingOffset = -1;
    const auto flushPending = [&] {
        if (pendingOffset < 0)
            return;
        start(pendingName, pendingAttributes);
        pendingOffset = -1;
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            flushPending();
            if (depth++ == 0)
                break;
            pendingName = reader.qualifiedName().toString();
            pendingAttributes = reader.attributes();
            pendingOffset = reader.characterOffset();
            break;
        case QXmlStreamReader::EndElement:
            if (--depth == 0)
                break;
            if (pendingOffset >= 0 && pendingOffset == reader.characterOffset()) {
                empty(pendingName, pendingAttributes);
                pendingOffset = -1;
            } else {
                flushPending();
                // The reader is on the end tag, so its name matches the start() written for it.
                end(reader.qualifiedName());
            }
            break;
        case QXmlStreamReader::Characters:
            flushPending();
            if (depth > 0)
                text(reader.text());
            break;
        default:
            break;
        }
    }
}

void XmlOut::finish()
{
    // Other layouts end the document with one line end of their own kind.
    if (m_layout == AnswerLayout::Compact)
        return;
    *m_out += m_layout == AnswerLayout::Crlf ? QLatin1String("\r\n") : QLatin1String("\n");
}
