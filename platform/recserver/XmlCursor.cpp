/*
 * Reads a request body with QXmlStreamReader, with namespace processing off so names are the
 * qualified names as written. enterRoot() is called first and sets the depth to one. After it,
 * nextChild(), readText(), readInteger() and copyContent() move forward through nextToken(), which
 * keeps m_depth and turns end of input, syntax errors, entity and DTD markup and over-deep nesting
 * into a recorded refusal and NoToken. refuse() keeps only the first refusal, while xmlError()
 * overwrites it so that a malformed body is reported as such. finish() drains the rest so that a
 * late syntax error can still take over.
 */
#include "XmlCursor.h"

#include "XmlOut.h"

namespace {

// True for an empty view as well; used both on a single token's text and on text gathered from
// several tokens in copyContent().
bool isWhiteSpace(QStringView text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

} // namespace

XmlCursor::XmlCursor(const QString &text) : m_reader(text)
{
    m_reader.setNamespaceProcessing(false);
}

// Returns false so a caller can return its result directly, as nextChild() does.
bool XmlCursor::refuse(ServerCode code, const QString &reason)
{
    if (!m_refusal.refused())
        m_refusal = {code, reason};
    return false;
}

bool XmlCursor::xmlError()
{
    // A malformed body outranks whatever was found wrong in it before.
    m_refusal = {ServerCode::MalformedXml, m_reader.errorString().isEmpty()
                                               ? QStringLiteral("not well-formed XML")
                                               : m_reader.errorString()};
    return false;
}

QXmlStreamReader::TokenType XmlCursor::nextToken()
{
    // Running out of input below the root means the body ended before its end tags, so it counts
    // as malformed.
    if (m_reader.atEnd()) {
        xmlError();
        return QXmlStreamReader::NoToken;
    }
    const QXmlStreamReader::TokenType token = m_reader.readNext();
    switch (token) {
    case QXmlStreamReader::Invalid:
        xmlError();
        return QXmlStreamReader::NoToken;
    case QXmlStreamReader::EntityReference:
    case QXmlStreamReader::DTD:
        refuse(ServerCode::MalformedXml, QStringLiteral("unexpected markup"));
        return QXmlStreamReader::NoToken;
    case QXmlStreamReader::StartElement:
        // Depth is raised before the check, so the 65th nested start is refused; m_depth then
        // stays raised, which only finish() reads past, without nextToken().
        if (++m_depth > kMaxDepth) {
            refuse(ServerCode::BadStructure,
                   QStringLiteral("nested deeper than %1 levels").arg(kMaxDepth));
            return QXmlStreamReader::NoToken;
        }
        return token;
    case QXmlStreamReader::EndElement:
        --m_depth;
        return token;
    default:
        return token;
    }
}

bool XmlCursor::enterRoot()
{
    // The XML declaration, comments and processing instructions before the root fall to default
    // and are skipped.
    while (!m_reader.atEnd()) {
        switch (m_reader.readNext()) {
        case QXmlStreamReader::StartElement:
            m_depth = 1;
            return true;
        case QXmlStreamReader::DTD:
            m_refusal = {ServerCode::MalformedXml, QStringLiteral("a DTD is not accepted")};
            return false;
        case QXmlStreamReader::Characters:
            if (!m_reader.isWhitespace())
                return xmlError();
            break;
        case QXmlStreamReader::Invalid:
            return xmlError();
        default:
            break;
        }
    }
    // End of input with no start element at all.
    return xmlError();
}

bool XmlCursor::nextChild()
{
    if (refused())
        return false;
    // Stops on a child's start tag, leaving the cursor there; an EndElement closes the current
    // element, which ends the caller's loop at that level.
    for (;;) {
        switch (nextToken()) {
        case QXmlStreamReader::NoToken:
            return false;
        case QXmlStreamReader::StartElement:
            return true;
        case QXmlStreamReader::EndElement:
            return false;
        case QXmlStreamReader::Characters:
            if (!isWhiteSpace(m_reader.text()))
                return refuse(ServerCode::BadStructure,
                              QStringLiteral("unexpected text \"%1\"")
                                  .arg(m_reader.text().left(40).toString()));
            break;
        default:
            break;
        }
    }
}

std::optional<QString> XmlCursor::readText()
{
    QString text;
    // Copied now because name() refers to the current token, which the loop moves past.
    const QString element = name().toString();
    for (;;) {
        switch (nextToken()) {
        case QXmlStreamReader::NoToken:
            return std::nullopt;
        case QXmlStreamReader::Characters:
            // Character tokens split by a comment are joined, so 1<!--x-->2 reads as 12; an
            // element written as <a/> gives an empty string.
            text += m_reader.text();
            break;
        case QXmlStreamReader::EndElement:
            return text;
        case QXmlStreamReader::StartElement:
            refuse(ServerCode::BadStructure,
                   QStringLiteral("<%1> inside <%2>").arg(name(), element));
            return std::nullopt;
        default:
            break;
        }
    }
}

std::optional<qint64> XmlCursor::readInteger()
{
    const QString element = name().toString();
    const std::optional<QString> text = readText();
    if (!text)
        return std::nullopt;
    // toLongLong fails on empty text, on non-decimal text such as 0x10 and on values outside
    // qint64; it would accept a leading plus, so that is refused separately: " -7 " gives -7, "+7"
    // is refused.
    const QString trimmed = text->trimmed();
    bool ok = false;
    const qint64 number = trimmed.toLongLong(&ok, 10);
    if (!ok || trimmed.startsWith(QLatin1Char('+'))) {
        refuse(
            ServerCode::BadValue,
            QStringLiteral("<%1> is not a decimal integer: \"%2\"").arg(element, text->left(40)));
        return std::nullopt;
    }
    return number;
}

std::optional<QString> XmlCursor::copyContent()
{
    QString xml;
    XmlOut out(&xml, AnswerLayout::Compact);
    // Elements open below the copied one, each with whether it has children
    // yet; white space is kept only as the whole text of a leaf element.
    std::vector<bool> hasChildren{false};
    // Names of elements written with start() and not yet ended; the first hasChildren entry
    // belongs to the copied element itself, which is never in open, so an empty open at an end tag
    // means the copy is done.
    std::vector<QString> open;
    QString pendingName;
    QXmlStreamAttributes pendingAttributes;
    // A start tag is held back until the next token: an end tag at the same character offset means
    // it was written as <x/>, and it is copied that way; -1 means nothing is held.
    qint64 pendingOffset = -1;
    QString pendingText;

    const auto flushStart = [&] {
        if (pendingOffset < 0)
            return;
        out.start(pendingName, pendingAttributes);
        open.push_back(pendingName);
        hasChildren.push_back(false);
        pendingOffset = -1;
    };
    const auto flushText = [&](bool atLeafEnd) {
        if (pendingText.isEmpty())
            return;
        if (!isWhiteSpace(pendingText) || atLeafEnd)
            out.text(pendingText);
        pendingText.clear();
    };

    for (;;) {
        switch (nextToken()) {
        case QXmlStreamReader::NoToken:
            return std::nullopt;
        case QXmlStreamReader::StartElement:
            flushStart();
            // Text before a child element is mixed content, so white space there is dropped.
            flushText(false);
            hasChildren.back() = true;
            pendingName = m_reader.qualifiedName().toString();
            pendingAttributes = m_reader.attributes();
            pendingOffset = m_reader.characterOffset();
            break;
        case QXmlStreamReader::EndElement:
            if (pendingOffset >= 0 && pendingOffset == m_reader.characterOffset()) {
                out.empty(pendingName, pendingAttributes);
                pendingOffset = -1;
                break;
            }
            flushStart();
            // White space survives only as the whole text of a leaf below the copied element: in
            // <a>  </a> the two spaces are kept, while white space beside child elements or
            // directly in the copied element is dropped.
            flushText(!hasChildren.back() && !open.empty());
            // The copied element's own end tag: return without writing it.
            if (open.empty())
                return xml;
            out.end(open.back());
            open.pop_back();
            hasChildren.pop_back();
            break;
        case QXmlStreamReader::Characters:
            flushStart();
            // Appended rather than written, so text split across tokens is judged as one.
            pendingText += m_reader.text();
            break;
        default:
            break;
        }
    }
}

Refusal XmlCursor::finish()
{
    // Drain to the end even after a refusal: a later syntax error decides.
    while (!m_reader.atEnd()) {
        if (m_reader.readNext() == QXmlStreamReader::Invalid) {
            xmlError();
            break;
        }
    }
    // Catches an error the reader hit before finish(), when the loop ran no further; an existing
    // MalformedXml refusal such as "a DTD is not accepted" keeps its message.
    if (m_reader.hasError() && m_refusal.code != ServerCode::MalformedXml)
        xmlError();
    return m_refusal;
}
